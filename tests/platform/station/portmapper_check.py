"""dmm-station's own portmapper on 127.0.0.1:111, asked over UDP and TCP: GETPORT of the core
channel gives its port, of another program 0; another portmapper version is a mismatch.
portmapper_check.py CORE_PORT"""
import socket
import struct
import sys

CORE, PMAP = 0x0607AF, 100000


def call(xid, vers, proc, args):
    return struct.pack(">10I", xid, 0, 2, PMAP, vers, proc, 0, 0, 0, 0) + args


def getport(prog):
    return struct.pack(">4I", prog, 1, 6, 0)


def ask_udp(message):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(5)
        s.sendto(message, ("127.0.0.1", 111))
        return s.recv(1024)


def ask_tcp(message):
    with socket.create_connection(("127.0.0.1", 111), timeout=5) as s:
        s.sendall(struct.pack(">I", 0x80000000 | len(message)) + message)
        mark = struct.unpack(">I", s.recv(4))[0]
        body = b""
        while len(body) < mark & 0x7FFFFFFF:
            body += s.recv(4096)
        return body


def main(core_port):
    for ask in (ask_udp, ask_tcp):
        # xid, REPLY, MSG_ACCEPTED, verifier AUTH_NONE, SUCCESS, the port
        assert ask(call(1, 2, 3, getport(CORE))) == struct.pack(">7I", 1, 1, 0, 0, 0, 0, core_port), ask
        assert ask(call(2, 2, 3, getport(100003))) == struct.pack(">7I", 2, 1, 0, 0, 0, 0, 0), ask
        # PROG_MISMATCH, versions 2..2
        assert ask(call(3, 4, 3, b"")) == struct.pack(">8I", 3, 1, 0, 0, 0, 2, 2, 2), ask
    print("portmapper: GETPORT answered over UDP and TCP")


if __name__ == "__main__":
    main(int(sys.argv[1]))
