#!/usr/bin/env python3
"""HTTP CONNECT proxy for tests, on 127.0.0.1 only: every tunnel, whatever host it names, goes
to 127.0.0.1:--target-port (the HTTPS test server), so that a host name that resolves nowhere
is reached through the proxy alone.

--ready FILE receives the proxy's port once it listens (--port 0 picks a free one).
--log FILE receives "CONNECT host:port" for every tunnel asked for.
While the file named by --refuse exists, every request is answered 403 Forbidden.
Requests other than CONNECT are answered 405.
"""
import argparse
import os
import socket
import sys
import threading


def read_head(conn):
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        head += chunk
        if len(head) > 65536:
            return None
    return head


def pipe(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    finally:
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def answer(conn, status):
    conn.sendall(("HTTP/1.1 %s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" % status)
                 .encode("ascii"))


def handle(conn, options):
    with conn:
        head = read_head(conn)
        if head is None:
            return
        method, _, rest = head.split(b"\r\n", 1)[0].decode("latin-1").partition(" ")
        target = rest.split(" ", 1)[0]
        with open(options.log, "a", encoding="utf-8") as log:
            log.write("%s %s\n" % (method, target))
        if options.refuse and os.path.exists(options.refuse):
            return answer(conn, "403 Forbidden")
        if method != "CONNECT":
            return answer(conn, "405 Method Not Allowed")
        try:
            upstream = socket.create_connection(("127.0.0.1", options.target_port), timeout=10)
        except OSError:
            return answer(conn, "502 Bad Gateway")
        upstream.settimeout(None)
        with upstream:
            conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            back = threading.Thread(target=pipe, args=(upstream, conn), daemon=True)
            back.start()
            pipe(conn, upstream)
            back.join()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--target-port", type=int, required=True)
    parser.add_argument("--ready", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--refuse")
    options = parser.parse_args()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", options.port))
    listener.listen(16)
    with open(options.ready + ".part", "w") as f:
        f.write("%d\n" % listener.getsockname()[1])
    os.replace(options.ready + ".part", options.ready)
    try:
        while True:
            conn, _ = listener.accept()
            threading.Thread(target=handle, args=(conn, options), daemon=True).start()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
