"""The LAN library (through pyvisa's ctypes backend) against dmm-station with the station of
lan_station.yaml, in a network namespace: discovery, attributes, STB, clear, trigger, a lock
that pyvisa-py holds, a timeout and the link after it, and, last, the server killed in the
middle of a reading. Then the same call script through our library and through pyvisa-py
gives the same bytes and statuses.
  station_client.py LIBVISALAN STATION_PID"""
import os
import signal
import sys
import threading
import time
import warnings

import pyvisa
from pyvisa import constants
from pyvisa.resources import MessageBasedResource

S = constants.StatusCode
INSTR = "TCPIP0::127.0.0.1::gpib0,9,3::INSTR"


def expect(condition, what):
    if not condition:
        raise AssertionError(what)


def status_of(call):
    """The status a call gives: its own on success, the error's on failure."""
    try:
        result = call()
    except pyvisa.errors.VisaIOError as e:
        return S(e.error_code)
    return result[1] if isinstance(result, tuple) else result


def same_calls(rm):
    """One call script, as (call, bytes or value, status) steps."""
    lib = rm.visalib
    inst = rm.open_resource(INSTR, resource_pyclass=MessageBasedResource)
    inst.timeout = 2000
    s = inst.session
    steps = []

    def step(name, call):
        try:
            value, status = call()
        except pyvisa.errors.VisaIOError as e:
            value, status = None, S(e.error_code)
        steps.append((name, value, S(status).name))

    for text in (b"*RST\n", b"*IDN?\n"):
        step("write " + text.decode().strip(), lambda t=text: lib.write(s, t))
    step("read 256", lambda: lib.read(s, 256))
    step("write CONF:VOLT:DC 10;:READ?", lambda: lib.write(s, b"CONF:VOLT:DC 10;:READ?\n"))
    step("read 4", lambda: lib.read(s, 4))
    step("read rest", lambda: lib.read(s, 256))
    step("write BOGUS", lambda: lib.write(s, b"BOGUS:COMMAND\n"))
    step("stb", lambda: lib.read_stb(s))
    step("write SYST:ERR?", lambda: lib.write(s, b"SYST:ERR?\n"))
    step("read error", lambda: lib.read(s, 256))
    step("stb after", lambda: lib.read_stb(s))
    step("write *IDN? again", lambda: lib.write(s, b"*IDN?\n"))
    step("clear", lambda: (None, lib.clear(s)))
    step("trigger", lambda: (None, lib.assert_trigger(s, constants.VI_TRIG_PROT_DEFAULT)))
    inst.timeout = 300
    step("read with nothing to read", lambda: lib.read(s, 256))
    inst.close()
    return steps


def main(library, station_pid):
    warnings.simplefilter("ignore", pyvisa.errors.VisaIOWarning)  # the statuses are compared instead
    ours = pyvisa.ResourceManager(library)
    peer = pyvisa.ResourceManager("@py")

    # Discovery through the command module, and the attributes it lists.
    found = ours.list_resources("?*VXI[0-9]*::?*INSTR")
    expect(found == ("GPIB-VXI0::0::INSTR", "GPIB-VXI0::24::INSTR", "GPIB-VXI0::32::INSTR"), found)
    dmm = ours.open_resource("GPIB-VXI0::24::INSTR", resource_pyclass=MessageBasedResource)
    attrs = [dmm.get_visa_attribute(a) for a in (constants.VI_ATTR_VXI_LA, constants.VI_ATTR_SLOT,
                                                 constants.VI_ATTR_MAINFRAME_LA, constants.VI_ATTR_MODEL_CODE,
                                                 constants.VI_ATTR_INTF_TYPE, constants.VI_ATTR_INTF_NUM)]
    expect(attrs == [24, 3, 0, 579, constants.InterfaceType.gpib_vxi, 0], attrs)
    dmm.read_termination = "\n"
    expect(dmm.query("*IDN?").startswith("HEWLETT-PACKARD,E1412A"), "the identity")
    expect(float(dmm.query("READ?")) == 1.234567, "the reading")

    # STB after a bad command, clear, trigger.
    dmm.write("BOGUS:COMMAND")
    expect(dmm.read_stb() & 0x04, "the error queue's bit in the status byte")
    expect(dmm.query("SYST:ERR?").startswith("-113"), "the error")
    dmm.write("*IDN?")
    dmm.clear()
    dmm.timeout = 300
    expect(status_of(lambda: dmm.visalib.read(dmm.session, 64)) == S.error_timeout, "the answer went with the clear")
    expect(status_of(lambda: (None, dmm.visalib.assert_trigger(dmm.session, 0))) == S.success, "the trigger")

    # A lock pyvisa-py holds: our I/O fails at once, our viLock waits its own timeout.
    holder = peer.open_resource(INSTR)
    holder.lock_excl()
    dmm.timeout = 5000
    start = time.monotonic()
    expect(status_of(lambda: dmm.visalib.write(dmm.session, b"*IDN?\n")) == S.error_resource_locked, "locked I/O")
    expect(time.monotonic() - start < 2, "locked I/O failed at once")
    start = time.monotonic()
    expect(status_of(lambda: dmm.visalib.lock(dmm.session, constants.AccessModes.exclusive_lock, 500, None))
           == S.error_timeout, "our lock waits for theirs")
    expect(time.monotonic() - start >= 0.45, "our lock waited its timeout")
    holder.unlock()
    holder.close()
    expect(dmm.query("*IDN?").startswith("HEWLETT-PACKARD"), "free again")

    # A reading longer than the timeout, and the link after it.
    slow = ours.open_resource("GPIB-VXI0::32::INSTR", resource_pyclass=MessageBasedResource)
    slow.read_termination = "\n"
    slow.timeout = 500
    slow.write("READ?")
    start = time.monotonic()
    expect(status_of(lambda: slow.visalib.read(slow.session, 64)) == S.error_timeout, "the slow reading times out")
    expect(time.monotonic() - start < 1.6, "within the timeout and a second")
    slow.clear()
    slow.timeout = 10000
    expect(slow.query("*IDN?").startswith("VXM,VK-9"), "the link after the timeout")

    # The same call script through our library and through pyvisa-py.
    a, b = same_calls(ours), same_calls(peer)
    for x, y in zip(a, b):
        expect(x == y, f"our library and pyvisa-py differ: {x} against {y}")
    expect(len(a) == len(b), "the scripts ran alike")

    # The server killed in the middle of a reading: the connection is lost, at once.
    slow.write("READ?")
    threading.Timer(1.0, lambda: os.kill(station_pid, signal.SIGKILL)).start()
    start = time.monotonic()
    st = status_of(lambda: slow.visalib.read(slow.session, 64))
    took = time.monotonic() - start
    expect(st == S.error_connection_lost, st)
    expect(took < slow.timeout / 1000 + 1, took)
    expect(status_of(lambda: slow.visalib.write(slow.session, b"*IDN?\n")) == S.error_connection_lost,
           "still lost while the server is gone")
    print("visalan against dmm-station:", len(a), "calls alike with pyvisa-py; connection lost after", round(took, 2), "s")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
