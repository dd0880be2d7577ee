#!/usr/bin/env python3
"""What runs leave behind, and runs that must get to their end whatever happens on the way.

  run_leftovers.py --binary B --content DIR --work DIR --fault-server SCRIPT [--kills N]

Cases:
  clean exit     a run that ends normally leaves its data folder holding settings.db alone
                 (and the downloads): no write-ahead log, no shared-memory file
  file limit     under a file-size limit (ulimit -f 64) the game plays level 10 to its end
                 panel and says once that the store went on in memory
  kills          runs killed at random moments while they save screenshots and photos and
                 download pictures; after one more start no temporary file is left anywhere,
                 and every picture that has its final name is whole
  long show      with a long "show" the interstitial opens over level 1's story; the
                 walkthrough taps again and reaches the level-up popup

Every run is bounded in wall time; the fault server listens on loopback only. HOME and the
XDG folders point inside --work, so nothing lands in the user's own folders.
"""
import argparse
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import time

LIMIT_SECONDS = 120


def is_temporary(name):
    mark = name.rfind(".part-")
    return mark > 0


def whole_png(path):
    with open(path, "rb") as f:
        data = f.read()
    return data.startswith(b"\x89PNG\r\n\x1a\n") and data.endswith(b"IEND\xaeB`\x82")


class Runner:
    def __init__(self, a):
        self.binary = os.path.abspath(a.binary)
        self.content = os.path.abspath(a.content)
        self.work = os.path.abspath(a.work)
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        home = self.folder("home")
        self.env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"):
            self.env.pop(name, None)
        self.env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                         "XDG_DATA_HOME": os.path.join(home, ".local/share"),
                         "XDG_PICTURES_DIR": self.folder("pictures")})

    def folder(self, name):
        path = os.path.join(self.work, name)
        os.makedirs(path, exist_ok=True)
        return path

    def command(self, data, *options):
        return [self.binary, "--headless", "--content", self.content, "--data", data] + list(
            options)

    def run(self, command, limit=None):
        def bounded():
            if limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        proc = subprocess.run(command, cwd=self.work, env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, errors="replace",
                              timeout=LIMIT_SECONDS, preexec_fn=bounded)
        return proc.returncode, proc.stdout + proc.stderr


def start_server(script):
    # Its complaints about peers killed mid-answer are no news here.
    server = subprocess.Popen([sys.executable, script, "0"], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    port = int(server.stdout.readline())
    return server, "http://127.0.0.1:%d" % port


def clean_exit(r, server):
    data = r.folder("clean-exit")
    status, out = r.run(r.command(data, "--promo-server", server + "/hostile/png-16000",
                                  "--seconds", "12"))
    if status != 0:
        return ["status %d\n%s" % (status, out[-2000:])]
    names = set(os.listdir(data))
    beside = sorted(n for n in names if n.startswith("settings.db") and n != "settings.db")
    problems = []
    if "settings.db" not in names:
        problems.append("no settings.db")
    if beside:
        problems.append("left beside the store: %s" % ", ".join(beside))
    return problems


def file_limit(r, server):
    data = r.folder("file-limit")
    # 64 blocks of 1 KiB (ulimit -f 64).
    status, out = r.run(r.command(data, "--level", "10", "--autoplay", "--until", "endpanel",
                                  "--seconds", "600"), limit=64 * 1024)
    problems = []
    if status != 0:
        problems.append("status %d (wanted the end panel)\n%s" % (status, out[-2000:]))
    store_lines = [l for l in out.splitlines() if l.startswith("settings:")]
    if len(store_lines) != 1 or "in memory" not in store_lines[0]:
        problems.append("wanted one line about the store, got %r" % store_lines)
    return problems


def kills(r, server, count):
    data = r.folder("kills")
    shots = r.folder("kill-shots")
    pictures = r.env["XDG_PICTURES_DIR"]
    rng = random.Random(28)
    # Level 5 saves photos to the pictures folder, level 10 captures into the
    # data folder; the dripping server keeps downloads under way; every
    # walkthrough step writes a screenshot.
    plans = [["--level", "5"], ["--level", "10"], ["--level", "7"], ["--level", "5"]]
    seen = {"download": 0, "picture": 0}
    for i in range(count):
        # Every other run downloads from the dripping server, which keeps a
        # download under way (and game time at the wall clock's pace); the
        # others play as fast as they can and save picture after picture.
        server_options = ["--promo-server", server + "/dripping"] if i % 2 else []
        options = plans[i // 2 % len(plans)] + server_options + [
            "--autoplay", "--shots", shots, "--seconds", "600"]
        proc = subprocess.Popen(r.command(data, *options), cwd=r.work, env=r.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(0.05, 1.5))
        for folder in (data, shots, pictures):
            for name in os.listdir(folder):
                if is_temporary(name):
                    picture = folder != data or name.startswith("GalleryImageName")
                    seen["picture" if picture else "download"] += 1
        proc.send_signal(signal.SIGKILL)
        proc.wait()
    # One more start, which ends by itself.
    status, out = r.run(r.command(data, "--seconds", "1"))
    problems = []
    if status != 0:
        problems.append("the start after the kills: status %d\n%s" % (status, out[-2000:]))
    for folder in (data, shots, pictures):
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if is_temporary(name):
                problems.append("left after the next start: %s" % path)
            elif name.endswith(".png") and os.path.isfile(path) and not whole_png(path):
                problems.append("a picture that is not whole: %s" % path)
    print("kills: %d runs killed; temporary files seen while they ran: %d of downloads, %d of "
          "pictures; after one more start: %d pictures whole, %d problems"
          % (count, seen["download"], seen["picture"],
             sum(1 for f in (data, shots, pictures) for n in os.listdir(f) if n.endswith(".png")),
             len(problems)))
    return problems


def long_show(r, server):
    data = r.folder("long-show")
    trace = os.path.join(r.work, "long-show.trace")
    status, out = r.run(r.command(data, "--promo-server", server + "/bigshow", "--autoplay",
                                  "--until", "levelup", "--seconds", "400", "--trace", trace))
    problems = []
    if status != 0:
        problems.append("status %d (wanted the level-up popup)\n%s" % (status, out[-3000:]))
    with open(trace) as f:
        shown = '"loadAdMobInterstitial"' in f.read().replace('\\"', '"')
    if not shown:
        problems.append("the interstitial was never asked for: the case shows nothing")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--content", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--fault-server", required=True)
    ap.add_argument("--kills", type=int, default=40)
    ap.add_argument("--only", default="")
    a = ap.parse_args()
    r = Runner(a)
    server, base = start_server(a.fault_server)
    cases = [("clean exit", lambda: clean_exit(r, base)),
             ("file limit", lambda: file_limit(r, base)),
             ("kills", lambda: kills(r, base, a.kills)),
             ("long show", lambda: long_show(r, base))]
    failed = []
    try:
        for name, case in cases:
            if a.only and name != a.only:
                continue
            try:
                problems = case()
            except subprocess.TimeoutExpired:
                problems = ["did not end within %d s" % LIMIT_SECONDS]
            for p in problems:
                failed.append("%s: %s" % (name, p))
            print("%s: %s" % (name, "ok" if not problems else "FAILED"))
    finally:
        server.stdin.close()
        server.wait(timeout=10)
    for f in failed:
        print(f, file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
