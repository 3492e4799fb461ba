#!/usr/bin/env python3
"""Stands in for the technician's listening viewer and the repeater in the demo: listens on the
given loopback ports, accepts every connection, reads and drops what arrives, and holds each
connection until its peer closes it. One line per connection made or ended on standard output.

Run:  python3 scripts/lib/hold_connections.py PORT [PORT...]
"""

import selectors
import socket
import sys
import time


def main(ports):
    selector = selectors.DefaultSelector()
    for port in ports:
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            server.bind(("127.0.0.1", port))
        except OSError as error:
            print(f"port {port}: {error}", flush=True)
            continue
        server.listen()
        selector.register(server, selectors.EVENT_READ, None)
        print(f"listening on 127.0.0.1:{port}", flush=True)
    while True:
        for key, _ in selector.select():
            if key.data is None:
                peer, address = key.fileobj.accept()
                port = key.fileobj.getsockname()[1]
                print(f"{time.strftime('%H:%M:%S')} connection on port {port} from {address[1]}",
                      flush=True)
                selector.register(peer, selectors.EVENT_READ, port)
            else:
                try:
                    data = key.fileobj.recv(4096)
                except OSError:
                    data = b""
                if not data:
                    print(f"{time.strftime('%H:%M:%S')} connection on port {key.data} ended",
                          flush=True)
                    selector.unregister(key.fileobj)
                    key.fileobj.close()


if __name__ == "__main__":
    main([int(p) for p in sys.argv[1:]])
