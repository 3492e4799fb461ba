#!/usr/bin/env python3
"""The stand-in repeater: pairs a server and a viewer by their ID blocks whatever their order,
keeps other IDs apart, closes a connection without an ID block alone, and connects to a viewer
in listen mode for a server whose ID it was given."""
import socket
import subprocess
import sys
import unittest

REPEATER = sys.argv.pop(1) if len(sys.argv) > 1 else "tests/standins/repeater/repeater.py"


def block(identifier):
    return identifier.encode().ljust(250, b"\0")


class RepeaterTest(unittest.TestCase):
    def start(self, *extra):
        self.process = subprocess.Popen(
            [sys.executable, REPEATER, "--server-port", "0", "--viewer-port", "0", *extra],
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.stop)
        words = self.process.stdout.readline().split()
        self.assertEqual(words[0], "ready")
        self.server_port, self.viewer_port = int(words[1]), int(words[2])

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        self.process.stdout.close()

    def connect(self, port, identifier):
        connection = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.addCleanup(connection.close)
        connection.sendall(block(identifier) if identifier else b"GET / HTTP/1.0\r\n\r\n" * 20)
        return connection

    def assert_linked(self, a, b):
        a.sendall(b"RFB 003.008\n")
        self.assertEqual(b.recv(100), b"RFB 003.008\n")
        b.sendall(b"\x01")
        self.assertEqual(a.recv(100), b"\x01")

    def test_pairs_by_id_in_either_order(self):
        self.start()
        server1 = self.connect(self.server_port, "ID:8801")
        viewer2 = self.connect(self.viewer_port, "ID:8802")
        viewer1 = self.connect(self.viewer_port, "ID:8801")
        server2 = self.connect(self.server_port, "ID:8802")
        self.assert_linked(server1, viewer1)
        self.assert_linked(server2, viewer2)

    def test_a_connection_without_id_is_closed_alone(self):
        self.start()
        server = self.connect(self.server_port, "ID:883")
        stranger = self.connect(self.viewer_port, None)
        try:
            self.assertEqual(stranger.recv(100), b"")
        except ConnectionResetError:
            pass  # closed with its unread bytes: a reset
        viewer = self.connect(self.viewer_port, "ID:883")
        self.assert_linked(server, viewer)

    def test_connects_to_a_listening_viewer(self):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        self.addCleanup(listener.close)
        self.start("--viewer", f"ID:8804=127.0.0.1:{listener.getsockname()[1]}")
        server = self.connect(self.server_port, "ID:8804")
        listener.settimeout(10)
        viewer, _ = listener.accept()
        self.addCleanup(viewer.close)
        self.assert_linked(server, viewer)

    def test_refuses_a_viewer_that_is_not_on_loopback(self):
        result = subprocess.run(
            [sys.executable, REPEATER, "--server-port", "0", "--viewer-port", "0",
             "--viewer", "ID:8801=192.0.2.1:5500"], capture_output=True, text=True, timeout=30)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("loopback only", result.stderr)


if __name__ == "__main__":
    unittest.main()
