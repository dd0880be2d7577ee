#!/usr/bin/env python3
"""A loopback HTTP server with bad answers on purpose, for the net tests.

Usage: fault_server.py PORT   (0 picks a free port)

Prints the port it listens on as the first line of standard output, then
serves until killed or until standard input closes (so it never outlives the
test that started it).

Paths:
  /ok              200, a short text body
  /404, /500       that status with a short body
  /hang            reads the request and never answers
  /huge            200, no length, streams without end until the peer leaves
  /huge-length     200 with a Content-Length of 64 MiB, streams it
  /redirect-file   302 to file:///etc/passwd
  /redirect-ok     302 to /ok
  /redirect-loop   302 to itself
  /truncated       Content-Length 100000, sends half, closes
  /png             a small valid PNG picture
"""
import http.server
import os
import socketserver
import struct
import sys
import threading
import time
import zlib

OK_BODY = b"hello from the salon\n"


def make_png(width=4, height=3):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + b"".join(bytes((x * 60, y * 80, 200)) for x in range(width))
                    for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


PNG = make_png()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def answer(self, status, body, kind="text/plain", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def stream(self, length=None):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.end_headers()
        block = b"\xab" * 65536
        sent = 0
        try:
            while length is None or sent < length:
                self.wfile.write(block)
                sent += len(block)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path == "/ok":
            self.answer(200, OK_BODY)
        elif path == "/404":
            self.answer(404, b"not here\n")
        elif path == "/500":
            self.answer(500, b"broken\n")
        elif path == "/hang":
            time.sleep(3600)
        elif path == "/huge":
            self.stream()
        elif path == "/huge-length":
            self.stream(64 << 20)
        elif path == "/redirect-file":
            self.answer(302, b"", extra=[("Location", "file:///etc/passwd")])
        elif path == "/redirect-ok":
            self.answer(302, b"", extra=[("Location", "/ok")])
        elif path == "/redirect-loop":
            self.answer(302, b"", extra=[("Location", "/redirect-loop")])
        elif path == "/truncated":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"\xcd" * 50000)
            self.wfile.flush()
            self.close_connection = True
        elif path == "/png":
            self.answer(200, PNG, kind="image/png")
        else:
            self.answer(404, b"unknown path\n")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    server = Server(("127.0.0.1", port), Handler)
    print(server.server_address[1], flush=True)

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        finally:
            os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
