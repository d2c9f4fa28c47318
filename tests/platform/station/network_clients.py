"""Clients nobody here wrote against dmm-station, run in a network namespace of the test's
own: pyvisa with its pure-Python backend (pyvisa-py, which always asks the portmapper) over
VXI-11, its answers compared with pyvisa's ctypes backend on the simulator itself for the
same station. network_clients.py LIBVISASIM STATION.yaml"""
import os
import sys

import pyvisa
from pyvisa import constants
from pyvisa.resources import MessageBasedResource

HOST = "127.0.0.1"
# The station's multimeters as the simulator names them and as the gateway does.
PAIRS = [("VXI0::24::INSTR", "gpib0,9,3"), ("VXI0::40::INSTR", "gpib0,9,5"), ("VXI0::12::INSTR", "vxi0,12")]
QUERIES = ["*IDN?", "READ?", "CONF?", "FUNC?", "*STB?", "SYST:ERR?", "CONF:RES 1000;READ?", "SYST:ERR?"]


def network(rm, device, timeout=10000):
    r = rm.open_resource(f"TCPIP0::{HOST}::{device}::INSTR")
    r.timeout = timeout
    r.read_termination = "\n"
    return r


def local(rm, descriptor):
    r = rm.open_resource(descriptor, resource_pyclass=MessageBasedResource)
    r.timeout = 10000
    r.read_termination = "\n"
    return r


def expect_error(code, action, what):
    try:
        action()
    except pyvisa.errors.VisaIOError as e:
        assert e.error_code == code, f"{what}: {e}"
    else:
        raise AssertionError(f"{what}: no error")


def main(library, station):
    os.environ["DMM_STATION"] = station
    sim = pyvisa.ResourceManager(library)
    net = pyvisa.ResourceManager("@py")

    # The same answers, the same status byte after a bad command, through the network.
    for descriptor, device in PAIRS:
        a, b = local(sim, descriptor), network(net, device)
        for q in QUERIES:
            assert a.query(q) == b.query(q), (device, q)
        a.write("BOGUS")
        b.write("BOGUS")
        assert a.read_stb() == b.read_stb() == 4, device
        assert a.query("SYST:ERR?") == b.query("SYST:ERR?") == '-113,"Undefined header"', device
        # A clear drops an answer nobody read.
        b.write("*IDN?")
        b.clear()
        assert b.read_stb() & 16 == 0, device
        a.write("*RST")
        b.write("*RST")
        a.close()
        b.close()

    # The command module's device list holds the simulator's resources.
    system = network(net, "gpib0,9")
    assert system.query("*IDN?") == "VXM,DMM-STATION SYSTEM,0,1.0"
    found = [sim.open_resource(d) for d in sim.list_resources("VXI0::?*::INSTR")]
    las = ",".join("+%d" % r.get_visa_attribute(constants.VI_ATTR_VXI_LA) for r in found)
    assert system.query("VXI:CONF:DLAD?") == las, las
    assert system.query("VXI:CONF:DNUM?") == "+%d" % len(found)
    devices = system.query("VXI:CONF:DLIS?").split(";")
    for r, entry in zip(found, devices):
        fields = [f.strip() for f in entry.split(",")]
        assert int(fields[0]) == r.get_visa_attribute(constants.VI_ATTR_VXI_LA), entry
        assert int(fields[3]) == r.get_visa_attribute(constants.VI_ATTR_MODEL_CODE), entry
        assert int(fields[4]) == r.get_visa_attribute(constants.VI_ATTR_SLOT), entry

    # A lock held by one session keeps another out until it is given back.
    holder, other = network(net, "gpib0,9,3"), network(net, "gpib0,9,3")
    holder.lock_excl()
    expect_error(constants.StatusCode.error_resource_locked, other.lock_excl, "lock of a locked device")
    # pyvisa-py reports any error of a write as an I/O error.
    expect_error(constants.StatusCode.error_io, lambda: other.query("*IDN?"), "write to a locked device")
    assert holder.query("*IDN?").startswith("VXM,VK-9")
    holder.unlock()
    assert other.query("*IDN?").startswith("VXM,VK-9")

    # A 5 s reading on a 1 s timeout times out; a clear mends the session.
    slow = network(net, "gpib0,9,5", timeout=1000)
    slow.write("READ?")
    expect_error(constants.StatusCode.error_timeout, slow.read, "slow reading")
    slow.clear()
    slow.timeout = 10000
    assert slow.query("*IDN?").startswith("HEWLETT-PACKARD,E1412A")

    # An unknown device: create_link's error 3, which pyvisa-py raises as it is.
    try:
        network(net, "gpib0,9,30")
    except Exception as e:  # pyvisa-py 0.5 raises a bare Exception here
        assert str(e) == "error creating link: 3", e
    else:
        raise AssertionError("an unknown device linked")
    print("network clients: all answers as the simulator's")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
