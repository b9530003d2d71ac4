#!/usr/bin/env python3
"""A loopback HTTP/1.0 update server for the tests.

Serves the files under --root on 127.0.0.1 at a port the system gives it
(--port 0, the tests' way) or at --port, plus a few answers a real server
might give when something goes wrong:
  /noblank/...    a header that never ends in a blank line
  /short/...      a body shorter than its Content-Length
  /echo           the request's own header lines as the body
  /exact/orvek/OrvekVorne   64 MiB of zeros
  /big/orvek/OrvekVorne     65 MiB of zeros
Ends by itself after --lifetime seconds. Once bound it writes "PORT CLOSED"
to --ready (whole, by a rename): the port it serves on, and a port it holds
bound but never listens on, where a connection is refused for as long as the
server runs.
"""
import argparse
import http.server
import os
import socket
import threading

MIB = 1024 * 1024


class Recorder:
    """Keeps a copy of every line read from the request."""

    def __init__(self, stream):
        self.stream = stream
        self.data = b""

    def readline(self, *args):
        line = self.stream.readline(*args)
        self.data += line
        return line

    def __getattr__(self, name):
        return getattr(self.stream, name)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    root = "."

    def setup(self):
        super().setup()
        self.rfile = Recorder(self.rfile)

    def log_message(self, *args):
        pass

    def raw(self, data):
        self.wfile.write(data)
        self.wfile.flush()

    def zeros(self, size):
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        chunk = bytes(MIB)
        try:
            for _ in range(size // MIB):
                self.wfile.write(chunk)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_GET(self):
        path = self.path
        if path.startswith("/noblank/"):
            self.raw(b"HTTP/1.0 200 OK\r\nContent-Length: 6\r\n1.2.10")
        elif path.startswith("/short/"):
            self.raw(b"HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n1.2.10\n...")
        elif path == "/echo":
            body = self.rfile.data
            self.send_response(200)
            self.end_headers()
            self.raw(body)
        elif path == "/exact/orvek/OrvekVorne":
            self.zeros(64 * MIB)
        elif path == "/big/orvek/OrvekVorne":
            self.zeros(65 * MIB)
        else:
            local = os.path.normpath(os.path.join(self.root, path.lstrip("/")))
            if not local.startswith(os.path.abspath(self.root) + os.sep) or not os.path.isfile(local):
                self.send_error(404)
                return
            with open(local, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.raw(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--root", required=True)
    parser.add_argument("--lifetime", type=float, default=120)
    parser.add_argument("--ready", help="file written once the ports are bound")
    args = parser.parse_args()
    Handler.root = os.path.abspath(args.root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    closed = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    closed.bind(("127.0.0.1", 0))
    if args.ready:
        with open(args.ready + ".part", "w") as f:
            f.write("%d %d\n" % (server.server_address[1], closed.getsockname()[1]))
        os.replace(args.ready + ".part", args.ready)
    timer = threading.Timer(args.lifetime, server.shutdown)
    timer.daemon = True
    timer.start()
    server.serve_forever()


if __name__ == "__main__":
    main()
