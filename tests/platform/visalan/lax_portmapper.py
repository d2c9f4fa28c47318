"""A portmapper on 127.0.0.1:111 that answers every GETPORT with PORT in a reply whose record
mark leaves the last-fragment bit out, as some servers' portmappers do. Prints "ready" once
it listens.  lax_portmapper.py PORT"""
import socket
import struct
import sys


def main(port):
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 111))
    server.listen(4)
    print("ready", flush=True)
    while True:
        client, _ = server.accept()
        data = b""
        while len(data) < 8:
            chunk = client.recv(4096)
            if not chunk:
                break
            data += chunk
        if len(data) >= 8:
            xid = struct.unpack(">I", data[4:8])[0]
            # xid, REPLY, MSG_ACCEPTED, AUTH_NONE verifier (flavour, length), SUCCESS, the port
            body = struct.pack(">IIIIIII", xid, 1, 0, 0, 0, 0, port)
            client.sendall(struct.pack(">I", len(body)) + body)
        client.close()


if __name__ == "__main__":
    main(int(sys.argv[1]))
