"""Runs pyvisa's own resource-manager tests (Debian's python3-pyvisa) against libvisasim.so
with the station they expect. Every test must run and pass: a skip or a deselection fails
too. Exits 77 (skipped) where pytest, pyvisa or that test file is absent."""
import os
import sys

SUITE = "/usr/lib/python3/dist-packages/pyvisa/testsuite/keysight_assisted_tests/test_resource_manager.py"

try:
    import pytest
    import pyvisa  # noqa: F401
except ImportError as e:
    print(f"skipped: {e} for {sys.executable}")
    sys.exit(77)


class Outcomes:
    """Counts what pytest did with each test."""

    def __init__(self):
        self.passed, self.other = 0, []

    def pytest_runtest_logreport(self, report):
        if report.when == "call" and report.passed:
            self.passed += 1
        elif report.skipped or report.failed:
            self.other.append(f"{report.nodeid}: {report.outcome} in {report.when}")

    def pytest_deselected(self, items):
        self.other.extend(f"{item.nodeid}: deselected" for item in items)


def main(library, station, workdir):
    if not os.path.exists(SUITE):
        print(f"skipped: {SUITE} is absent")
        return 77
    # The suite finds its library through PYVISA_LIBRARY and runs only where this is set.
    os.environ.update(PYVISA_LIBRARY=library, DMM_STATION=station, PYVISA_KEYSIGHT_VIRTUAL_INSTR="1")
    os.environ.pop("DMM_VISA_LIBRARY", None)
    outcomes = Outcomes()
    status = pytest.main(["-q", "-p", "no:cacheprovider", "-c", os.devnull, "--rootdir", workdir, SUITE],
                         plugins=[outcomes])
    for line in outcomes.other:
        print(line)
    print(f"{outcomes.passed} passed, {len(outcomes.other)} not passed")
    return 0 if status == 0 and outcomes.passed > 0 and not outcomes.other else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
