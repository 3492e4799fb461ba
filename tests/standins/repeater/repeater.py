#!/usr/bin/env python3
"""A stand-in VNC repeater for the tests and the demo, on loopback only.

Servers connect to one port and viewers to another; each first sends a 250-byte block that
starts with its "ID:" text (the rest zero bytes). A server and a viewer with the same ID are
paired and their bytes copied both ways until one side closes. --viewer ID=HOST:PORT makes the
repeater itself connect to a viewer waiting in listen mode when a server with that ID arrives
(such a viewer sends no block). A connection whose block is not an ID is closed alone.

  repeater.py --server-port 5501 --viewer-port 5901 [--viewer ID:8801=127.0.0.1:5500]

Prints "ready SERVER_PORT VIEWER_PORT" once it listens (port 0 picks free ports), then one line
per event.
"""
import argparse
import ipaddress
import socket
import sys
import threading

BLOCK_SIZE = 250
BLOCK_TIMEOUT_S = 30


def log(text):
    print(text, flush=True)


def read_block(connection):
    """The ID of the block the peer sends first, or None."""
    connection.settimeout(BLOCK_TIMEOUT_S)
    block = b""
    try:
        while len(block) < BLOCK_SIZE:
            chunk = connection.recv(BLOCK_SIZE - len(block))
            if not chunk:
                return None
            block += chunk
    except OSError:
        return None
    connection.settimeout(None)
    text = block.split(b"\0", 1)[0]
    if not text.startswith(b"ID:") or len(text) < 4:
        return None
    return text.decode("latin-1")


def copy(source, target):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    for s in (source, target):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def pair(identifier, server, viewer):
    log(f"paired {identifier}")
    threading.Thread(target=copy, args=(server, viewer), daemon=True).start()
    threading.Thread(target=copy, args=(viewer, server), daemon=True).start()


class Repeater:
    def __init__(self, listening_viewers):
        self.lock = threading.Lock()
        self.waiting = {"server": {}, "viewer": {}}
        self.listening_viewers = listening_viewers

    def arrived(self, side, connection, address):
        identifier = read_block(connection)
        if identifier is None:
            log(f"{side} from {address[0]}:{address[1]}: no ID block, closed")
            connection.close()
            return
        log(f"{side} {identifier} from {address[0]}:{address[1]}")
        if side == "server" and identifier in self.listening_viewers:
            host, port = self.listening_viewers[identifier]
            try:
                viewer = socket.create_connection((host, port), timeout=10)
                viewer.settimeout(None)
            except OSError as error:
                log(f"viewer {host}:{port} for {identifier} does not answer: {error}")
                connection.close()
                return
            pair(identifier, connection, viewer)
            return
        other = "viewer" if side == "server" else "server"
        with self.lock:
            partner = self.waiting[other].pop(identifier, None)
            if partner is None:
                previous = self.waiting[side].pop(identifier, None)
                if previous is not None:
                    previous.close()  # the newer connection with this ID takes its place
                self.waiting[side][identifier] = connection
                return
        if side == "server":
            pair(identifier, connection, partner)
        else:
            pair(identifier, partner, connection)

    def serve(self, side, listener):
        while True:
            connection, address = listener.accept()
            threading.Thread(target=self.arrived, args=(side, connection, address),
                             daemon=True).start()


def loopback_target(text):
    identifier, _, target = text.partition("=")
    host, _, port = target.rpartition(":")
    if not identifier.startswith("ID:") or not host or not port.isdigit():
        raise argparse.ArgumentTypeError(f"{text}: expected ID:NNNN=HOST:PORT")
    try:
        loopback = ipaddress.ip_address(socket.gethostbyname(host)).is_loopback
    except (OSError, ValueError):
        loopback = False
    if not loopback:
        raise argparse.ArgumentTypeError(f"{host}: the repeater connects to loopback only")
    return identifier, (host, int(port))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--server-port", type=int, required=True)
    parser.add_argument("--viewer-port", type=int, required=True)
    parser.add_argument("--viewer", type=loopback_target, action="append", default=[])
    arguments = parser.parse_args()
    listeners = {}
    for side, port in (("server", arguments.server_port), ("viewer", arguments.viewer_port)):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            listener.bind(("127.0.0.1", port))
        except OSError as error:
            sys.exit(f"repeater: cannot listen on 127.0.0.1:{port}: {error}")
        listener.listen(16)
        listeners[side] = listener
    repeater = Repeater(dict(arguments.viewer))
    log(f"ready {listeners['server'].getsockname()[1]} {listeners['viewer'].getsockname()[1]}")
    threading.Thread(target=repeater.serve, args=("server", listeners["server"]),
                     daemon=True).start()
    try:
        repeater.serve("viewer", listeners["viewer"])
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
