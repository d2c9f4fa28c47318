"""A VISA client we did not write (Debian's pyvisa, ctypes backend) against libvisasim.so
with the built-in station, or against the loader forwarding to it. With DMM_VISA_TRACE set,
the loader's trace of the session is checked too. Exits 77 (skipped) where pyvisa is absent."""
import math
import os
import re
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
    if os.environ.get("DMM_VISA_TRACE"):
        check_trace(os.environ["DMM_VISA_TRACE"], identity)


def check_trace(path, identity):
    """The calls pyvisa made, one line each, in the documented format."""
    with open(path, encoding="ascii") as f:
        lines = f.read().splitlines()
    os.remove(path)
    mine = "%d " % os.getpid()
    header = [n for n, line in enumerate(lines) if line.startswith(mine + "# visaload: calls the VISA library ")]
    assert header, "no header line of this process"
    calls = [line for line in lines[header[-1] + 1:] if line.startswith(mine)]
    field = r' [a-z]+=("([^"\\]|\\.)*"(\.\.\.)?|[^ "]+)'
    form = re.compile(r"^[0-9]+ [0-9]+\.[0-9]{6} [0-9]+\.[0-9]{6} vi[A-Za-z]+(%s)* -> [A-Z_]+ 0x[0-9A-F]{8}(%s)*$" % (field, field))
    for line in calls:
        assert form.match(line), line
    text = "\n".join(calls)
    assert re.search(r' viWrite vi=0x[0-9A-F]{8} count=7 data="\*IDN\?\\r\\n" -> VI_SUCCESS ', text), text
    assert ' data="%s\\n"' % identity.strip() in text, text
    assert ' viOpen rm=' in text and 'name="VXI0::99::INSTR"' in text and "-> VI_ERROR_RSRC_NFOUND 0xBFFF0011" in text, text
    print(len(calls), "calls traced")


if __name__ == "__main__":
    main(sys.argv[1])
