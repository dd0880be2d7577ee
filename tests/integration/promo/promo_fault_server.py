#!/usr/bin/env python3
"""The fault server with a promotion server gone wrong on top.

Usage: promo_fault_server.py PORT   (0 picks a free port; as fault_server.py)

Everything of fault_server.py, plus rule files under /bad-pictures/ that are
well-formed but name pictures that cannot be had: the start rules name a
truncated new-apps picture and an ad "picture" that is plain text, the exit
rules an exit picture that redirects to file://. Under /dripping/ the rules
are sound but every picture drips in (100 bytes every 50 ms of a 100 kB
answer, for at most a minute), so a download is under way for a long time.
Under /bigshow/ the rules are sound but "show" is long (30): each level's
interstitial opens 31 s in, in the middle of its story, and covers it.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "servers"))
import fault_server  # noqa: E402

RULES = "/bad-pictures/kestrelworks_extra/universal/"
DRIPPING = "/dripping/kestrelworks_extra/universal/"
BIGSHOW = "/bigshow/kestrelworks_extra/universal/"


class Handler(fault_server.Handler):
    def do_GET(self):
        path = self.path.split("?", 1)[0]
        host, port = self.server.server_address[:2]
        base = "http://%s:%d" % (host, port)
        if path == RULES + "start_universal_portrait.txt":
            self.answer(200, ("promotion=on|policyFirst=off|useCase=2|load=5|show=1|"
                              "newApps=net.a.One,net.b.Two,net.c.Three,net.d.Four|"
                              "newAppsImage=%s/truncated|adApp=net.e.Five|adImage=%s/ok"
                              % (base, base)).encode())
        elif path == RULES + "back_exit.xml":
            self.answer(200, ("<ids>net.a.One,net.b.Two,net.c.Three,net.d.Four</ids>"
                              "<img>%s/redirect-file</img>" % base).encode())
        elif path == DRIPPING + "start_universal_portrait.txt":
            self.answer(200, ("promotion=on|policyFirst=off|useCase=2|load=5|show=1|"
                              "newApps=net.a.One,net.b.Two,net.c.Three,net.d.Four|"
                              "newAppsImage=%s/drip|adApp=net.e.Five|adImage=%s/drip"
                              % (base, base)).encode())
        elif path == DRIPPING + "back_exit.xml":
            self.answer(200, ("<ids>net.a.One,net.b.Two,net.c.Three,net.d.Four</ids>"
                              "<img>%s/drip</img>" % base).encode())
        elif path == BIGSHOW + "start_universal_portrait.txt":
            self.answer(200, ("promotion=on|policyFirst=off|useCase=2|load=5|show=30|"
                              "newApps=net.a.One,net.b.Two,net.c.Three,net.d.Four|"
                              "newAppsImage=%s/png|adApp=net.e.Five|adImage=%s/png"
                              % (base, base)).encode())
        elif path == BIGSHOW + "back_exit.xml":
            self.answer(200, ("<ids>net.a.One,net.b.Two,net.c.Three,net.d.Four</ids>"
                              "<img>%s/png</img>" % base).encode())
        elif path == "/drip":
            self.drip()
        else:
            super().do_GET()

    def drip(self):
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        self.send_header("Content-Length", "100000")
        self.end_headers()
        end = time.monotonic() + 60
        try:
            for _ in range(1000):
                if time.monotonic() > end:
                    break
                self.wfile.write(b"\x89" * 100)
                self.wfile.flush()
                time.sleep(0.05)
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True


fault_server.Handler = Handler

if __name__ == "__main__":
    fault_server.main()
