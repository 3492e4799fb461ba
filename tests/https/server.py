#!/usr/bin/env python3
"""HTTPS distribution server for tests and the demo, on 127.0.0.1 only.

GET /_media/download/kalvane.ini answers with the file given by --content, or, when the
--scenario file exists, with what that JSON file describes (it is read again on every request):
  status (200), reason ("OK"), content_type ("text/plain; charset=utf-8"; null sends none),
  content_encoding (none; "gzip" compresses the body), redirects (0: that many 302 hops first),
  and the body: body_hex (bytes in hexadecimal), or body (text) encoded with encode_as ("utf-8"),
  or body_file (a path); without any of them the --content file.
  trickle_ms: sends the body one byte at a time, that many milliseconds apart (a server or a
  proxy that keeps the answer coming without ever finishing it in time, or a slow line);
  trickle_bytes (1) sends that many bytes at each step instead.
  content_length (true): false sends no Content-Length; the body then ends as the connection
  closes, as a server that does not know the size in advance answers.
  certificate: "untrusted" makes the main port present the self-signed certificate to the
  connections that start while the scenario says so (chosen during the TLS handshake).
A second port (--untrusted-port) serves the same with a self-signed certificate.
--ready FILE receives "PORT UNTRUSTED_PORT" once both listen (use port 0 for free ports).
"""
import argparse
import gzip
import http.server
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse

DIRECTORY_PATH = "/_media/download/kalvane.ini"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        if self.server.options.log:
            with open(self.server.options.log, "a", encoding="utf-8") as log:
                log.write("%s %s\n" % (self.server.name, fmt % args))

    def scenario(self):
        return read_scenario(self.server.options)

    def body(self, scenario):
        if "body_hex" in scenario:
            return bytes.fromhex(scenario["body_hex"])
        if "body" in scenario:
            return scenario["body"].encode(scenario.get("encode_as", "utf-8"))
        path = scenario.get("body_file") or self.server.options.content
        if not path:
            return b""
        with open(path, "rb") as f:
            return f.read()

    def answer(self, status, reason, headers, body, trickle_ms=0, trickle_bytes=1,
               content_length=True):
        self.send_response(status, reason)
        for name, value in headers:
            self.send_header(name, value)
        if content_length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if not trickle_ms:
            self.wfile.write(body)
            return
        self.wfile.flush()
        step = max(1, trickle_bytes)
        try:
            for i in range(0, len(body), step):
                time.sleep(trickle_ms / 1000.0)
                self.wfile.write(body[i:i + step])
                self.wfile.flush()
        except OSError:  # the client gave up
            self.close_connection = True

    def redirect(self, location):
        self.answer(302, "Found", [("Location", location)], b"")

    def do_GET(self):
        scenario = self.scenario()
        path = self.path.split("?", 1)[0]
        # A client that came through a proxy may name the whole address (absolute form).
        if path.startswith(("http://", "https://")):
            path = urllib.parse.urlsplit(path).path
        if path == DIRECTORY_PATH:
            hops = int(scenario.get("redirects", 0))
            if hops > 0:
                return self.redirect("/hop/%d" % (hops - 1))
        elif path.startswith("/hop/"):
            left = int(path[len("/hop/"):])
            if left > 0:
                return self.redirect("/hop/%d" % (left - 1))
        else:
            return self.answer(404, "Not Found", [("Content-Type", "text/plain")], b"no such page")

        body = self.body(scenario)
        headers = []
        content_type = scenario.get("content_type", "text/plain; charset=utf-8")
        if content_type is not None:
            headers.append(("Content-Type", content_type))
        if scenario.get("content_encoding") == "gzip":
            body = gzip.compress(body)
            headers.append(("Content-Encoding", "gzip"))
        self.answer(int(scenario.get("status", 200)), scenario.get("reason", "OK"), headers, body,
                    int(scenario.get("trickle_ms", 0)), int(scenario.get("trickle_bytes", 1)),
                    bool(scenario.get("content_length", True)))


def tls_context(certfile, keyfile):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    # No resumed sessions: every connection shows the certificate chosen for it.
    context.options |= ssl.OP_NO_TICKET
    context.load_cert_chain(certfile, keyfile)
    return context


def read_scenario(options):
    if options.scenario and os.path.exists(options.scenario):
        try:
            with open(options.scenario, encoding="utf-8") as f:
                return json.load(f)
        except ValueError:
            return {}
    return {}


def serve(name, port, certfile, keyfile, options, untrusted=None):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    server.name = name
    server.options = options
    context = tls_context(certfile, keyfile)
    if untrusted is not None:
        untrusted_context = tls_context(*untrusted)

        # Called for every handshake, with or without a server name from the client.
        def choose_certificate(sock, server_name, initial_context):
            if read_scenario(options).get("certificate") == "untrusted":
                sock.context = untrusted_context

        context.sni_callback = choose_certificate
    server.socket = context.wrap_socket(server.socket, server_side=True)
    return server


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--certs", required=True, help="folder made by make_ca.sh")
    parser.add_argument("--port", type=int, default=47443)
    parser.add_argument("--untrusted-port", type=int)
    parser.add_argument("--content", help="file served as the directory")
    parser.add_argument("--scenario", help="JSON file choosing the answer, read per request")
    parser.add_argument("--ready", help="file that receives the ports once listening")
    parser.add_argument("--log", help="file that receives one line per request")
    options = parser.parse_args()

    untrusted = (os.path.join(options.certs, "untrusted.pem"),
                 os.path.join(options.certs, "untrusted.key"))
    servers = [serve("trusted", options.port, os.path.join(options.certs, "server.pem"),
                     os.path.join(options.certs, "server.key"), options, untrusted)]
    if options.untrusted_port is not None:
        servers.append(serve("untrusted", options.untrusted_port,
                             os.path.join(options.certs, "untrusted.pem"),
                             os.path.join(options.certs, "untrusted.key"), options))
    for server in servers[1:]:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    if options.ready:
        ports = " ".join(str(s.server_address[1]) for s in servers)
        with open(options.ready + ".part", "w") as f:
            f.write(ports + "\n")
        os.replace(options.ready + ".part", options.ready)
    try:
        servers[0].serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
