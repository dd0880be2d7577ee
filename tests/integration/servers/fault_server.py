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
  /hostile/KIND/...  a promotion server whose rules name three pictures that
                   are all KIND: svg (an SVG named .png), gif-bomb (a GIF
                   header of 65535 x 65535), png-16000 (a real PNG of
                   16000 x 16000) or bmp-bomb (a BMP header of 40000 x 40000)
  /chaos/...       the promotion server gone wrong, for the monkey: the start
                   rules (…/start_universal_portrait.txt), the exit rules
                   (…/back_exit.xml) and any picture under /chaos/ answer a
                   different bad answer each time, in turn (errors, garbage,
                   empty and cut bodies, rules naming bad ids and addresses,
                   pictures that are not pictures or have the wrong size)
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

# Bad answers of the /chaos/ paths, taken in turn. "@S@" stands for the
# server's own address, so rules can point back at faulty pictures.
CHAOS_START = [
    ("status", 500),
    ("body", b"promotion=on|policyFirst=on|useCase=1|load=2|show=1|newApps=net.a.One,net.b.Two,"
             b"bad id,|newAppsImage=@S@/chaos/pictures/new.png|adApp=net.c.Ad|"
             b"adImage=@S@/chaos/pictures/ad.png"),
    ("body", b""),
    ("body", b"\x00\xff\xfe|\x80=\x81|on|=|||||||||||||||||||||||||"),
    ("body", b"promotion=on|policyFirst=on|useCase=-99999999999|load=99999999999|show=-1|"
             b"newApps=,,,,,,|newAppsImage=file:///etc/passwd|adApp=..|adImage=@S@/png"),
    ("status", 404),
    ("truncated", 4000),
    ("body", b"promotion=on|policyFirst=on|useCase=3|load=0|show=0|newApps=net.a.One|"
             b"newAppsImage=@S@/png|adApp=net.c.Ad|adImage=http://user@127.0.0.1:1/x.png"),
    ("body", b"=" * 70000),
]
CHAOS_EXIT = [
    ("body", b"<ids>net.a.One,net.b.Two,net.c.Three,net.d.Four</ids><img>@S@/chaos/pictures/exit.png</img>"),
    ("status", 500),
    ("body", b"<ids></ids><img></img>"),
    ("body", b"<ids>net.a.One</ids><img>file:///etc/passwd</img>"),
    ("body", b"</img><img></ids><ids>,,,,,,,,,,,,,,,,,,,,,"),
    ("body", b"\xff\xfe\x00<ids>\x80,\x81,\x82,\x83</ids><img>@S@/png</img>"),
    ("truncated", 3000),
    ("body", b"<ids>javascript:alert(1),net.b.Two,net.c.Three,net.d.Four</ids>"
             b"<img>@S@/chaos/pictures/exit.png</img>"),
]
CHAOS_PICTURE = [
    ("picture", None),
    ("status", 404),
    ("body", b"\x89PNG\r\n\x1a\n not really a picture"),
    ("body", b""),
    ("truncated", 20000),
    ("body", bytes(range(256)) * 64),
]


def make_huge_png(side=16000):
    """A valid 1-bit grey PNG of side x side: tiny on the wire, gigabytes decoded."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    row = b"\x00" + b"\x00" * ((side + 7) // 8)
    packer = zlib.compressobj(9)
    idat = b"".join(packer.compress(row) for _ in range(side)) + packer.flush()
    header = struct.pack(">IIBBBBB", side, side, 1, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", idat)
            + chunk(b"IEND", b""))


HOSTILE = {
    "svg": lambda: (b'<svg xmlns="http://www.w3.org/2000/svg" width="240" height="240">'
                    b'<circle cx="120" cy="120" r="100"/></svg>'),
    "gif-bomb": lambda: (b"GIF89a" + struct.pack("<HH", 65535, 65535) + b"\x00\x00\x00,"
                         + struct.pack("<HHHH", 0, 0, 65535, 65535) + b"\x00\x02\x02\x44\x01\x00;"),
    "png-16000": make_huge_png,
    "bmp-bomb": lambda: (b"BM" + struct.pack("<IHHI", 54, 0, 0, 54)
                         + struct.pack("<IiiHHIIiiII", 40, 40000, 40000, 1, 24, 0, 0, 2835, 2835,
                                       0, 0)),
}
hostile_cache = {}

chaos_lock = threading.Lock()
chaos_turn = {"start": 0, "exit": 0, "picture": 0}


def next_chaos(kind, answers):
    with chaos_lock:
        turn = chaos_turn[kind]
        chaos_turn[kind] = turn + 1
    return answers[turn % len(answers)]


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

    def chaos(self, path):
        if path.endswith("/start_universal_portrait.txt"):
            how, what = next_chaos("start", CHAOS_START)
        elif path.endswith("/back_exit.xml"):
            how, what = next_chaos("exit", CHAOS_EXIT)
        else:
            how, what = next_chaos("picture", CHAOS_PICTURE)
        if how == "status":
            self.answer(what, b"chaos\n")
        elif how == "picture":
            self.answer(200, PNG, kind="image/png")
        elif how == "truncated":
            self.send_response(200)
            self.send_header("Content-Length", str(what * 2))
            self.end_headers()
            self.wfile.write(b"\x5a" * what)
            self.wfile.flush()
            self.close_connection = True
        else:
            host, port = self.server.server_address[:2]
            self.answer(200, what.replace(b"@S@", b"http://%s:%d" % (host.encode(), port)))

    def hostile(self, path):
        parts = path.split("/")
        kind = parts[2] if len(parts) > 2 else ""
        if kind not in HOSTILE:
            self.answer(404, b"unknown picture kind\n")
            return
        host, port = self.server.server_address[:2]
        base = "http://%s:%d/hostile/%s" % (host, port, kind)
        if path.endswith("/start_universal_portrait.txt"):
            self.answer(200, ("promotion=on|policyFirst=off|useCase=2|load=5|show=1|"
                              "newApps=net.a.One,net.b.Two,net.c.Three,net.d.Four|"
                              "newAppsImage=%s/new.png|adApp=net.e.Five|adImage=%s/ad.png"
                              % (base, base)).encode())
        elif path.endswith("/back_exit.xml"):
            self.answer(200, ("<ids>net.a.One,net.b.Two,net.c.Three,net.d.Four</ids>"
                              "<img>%s/exit.png</img>" % base).encode())
        else:
            with chaos_lock:
                if kind not in hostile_cache:
                    hostile_cache[kind] = HOSTILE[kind]()
                body = hostile_cache[kind]
            self.answer(200, body, kind="image/png")

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path.startswith("/chaos/"):
            self.chaos(path)
        elif path.startswith("/hostile/"):
            self.hostile(path)
        elif path == "/ok":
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
