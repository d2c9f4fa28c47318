"""A VISA client we did not write (Debian's pyvisa, ctypes backend) against libvisasim.so
with the built-in station. Exits 77 (skipped) where pyvisa is absent."""
import math
import sys

try:
    import pyvisa
    from pyvisa import constants
    from pyvisa.resources import MessageBasedResource
except ImportError as e:
    print(f"skipped: pyvisa is not installed for {sys.executable} ({e})")
    sys.exit(77)


def main(library):
    rm = pyvisa.ResourceManager(library)
    found = rm.list_resources("?*VXI[0-9]*::?*INSTR")
    assert found == ("VXI0::0::INSTR", "VXI0::24::INSTR", "VXI0::40::INSTR", "VXI0::64::INSTR"), found

    # VXI instruments open as register-based by default; the multimeters talk SCPI.
    dmm = rm.open_resource("VXI0::24::INSTR", resource_pyclass=MessageBasedResource)
    dmm.read_termination = "\n"
    identity = dmm.query("*IDN?")
    assert identity.startswith("VXM,VK-9,"), identity
    assert dmm.get_visa_attribute(constants.VI_ATTR_SLOT) == 3
    assert dmm.get_visa_attribute(constants.VI_ATTR_MODEL_CODE) == 324
    reading = float(dmm.query("READ?"))
    assert math.isclose(reading, 1.234567, abs_tol=1e-3), reading
    assert dmm.query("SYST:ERR?") == '+0,"No error"'
    dmm.close()

    try:
        rm.open_resource("VXI0::99::INSTR")
    except pyvisa.errors.VisaIOError as e:
        assert e.error_code == constants.StatusCode.error_resource_not_found, e
    else:
        raise AssertionError("a missing resource opened")
    rm.close()
    print("pyvisa", pyvisa.__version__, "talked to", library, ":", identity.strip(), reading)


if __name__ == "__main__":
    main(sys.argv[1])
