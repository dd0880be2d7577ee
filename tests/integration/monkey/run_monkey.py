#!/usr/bin/env python3
"""Runs the game under the monkey and fails on any crash, sanitizer report or leak.

  run_monkey.py run   --binary B --data DIR --events N --seed S [--deep-events M]
                      [--fault-server PY]
  run_monkey.py twice --binary B --data DIR --events N --seed S [--deep]

`run` plays N random events headless with the advertisements of the Java part's desktop
stand-in, against the fault-injecting promotion server when one is given (its /chaos/ paths
answer bad rules and pictures), and checks the exit status, the monkey's closing line and the
sanitizers' output; with --deep-events it then plays M more events between the walkthroughs'
steps (--autoplay) the same way. `twice` plays the same seed twice without a server or
advertisements and checks that the two traces are the same bytes; with --deep the events fall
between the walkthroughs' steps, and the trace must also reach the level-up popup, a capture,
the end panel and the photo screen.

Every run's trace is also read for sounds that outlive their screen: when a screen is entered no
looped effect may still be playing (one started since the last stop of all effects), and nothing
sounds during the fade into it but the entered screen's own first sounds as its fade ends (its
`ready` frame) - the screen that is leaving starts none.

Every run is bounded in wall time; the data folders are made fresh under DIR.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

RUN_LIMIT_SECONDS = 900
# What the walkthroughs reach and random input alone does not.
DEEP_MARKS = (("the level-up popup", b'"event":"popup"'), ("a capture", b'"event":"capture"'),
              ("the end panel", b'"event":"endpanel"'),
              ("the photo screen", b'"name":"GamePlaySceneSnapShot","phase":"enter"'))
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "SUMMARY: UndefinedBehaviorSanitizer", "SUMMARY: AddressSanitizer")


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def play(args, data, extra, events=None, inside=False):
    """Plays the monkey with its data in `data`; `inside` runs it in that folder with relative
    paths, so two runs in two folders have the same command line (the trace's first record)."""
    events = args.events if events is None else events
    command = [os.path.abspath(args.binary), "--headless", "--monkey", str(events),
               "--seed", str(args.seed), "--data", "." if inside else data] + extra
    env = dict(os.environ)
    # Nothing of the run reaches the user's desktop: no browser is opened and
    # saved photos land in the run's own folder.
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    home = os.path.join(data, "home")
    os.makedirs(home, exist_ok=True)
    env["HOME"] = home
    env["XDG_PICTURES_DIR"] = os.path.join(home, "Pictures")
    env["XDG_DATA_HOME"] = os.path.join(home, "share")
    env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
    env["XDG_CACHE_HOME"] = os.path.join(home, ".cache")
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
    print("running:", " ".join(command), flush=True)
    try:
        done = subprocess.run(command, capture_output=True, text=True, errors="replace",
                              timeout=RUN_LIMIT_SECONDS, env=env, cwd=data if inside else None)
    except subprocess.TimeoutExpired:
        sys.exit("the monkey run did not finish in %d s" % RUN_LIMIT_SECONDS)
    problems = []
    if done.returncode != 0:
        problems.append("exit status %d" % done.returncode)
    for mark in SANITIZER_MARKS:
        if mark in done.stderr:
            problems.append("sanitizer report: " + mark)
    closing = "monkey: seed %d, %d events" % (args.seed, events)
    if closing not in done.stdout:
        problems.append("no closing line %r" % closing)
    if problems:
        sys.stderr.write(done.stderr[-20000:])
        sys.stdout.write(done.stdout[-2000:])
        sys.exit("monkey run failed: " + "; ".join(problems))
    print(closing)


def leftover_sounds(lines):
    """What sounded across a change of screen, as lines; `lines` are a trace's JSON lines."""
    faults = []
    looping = []   # the looped effects playing: (t, file)
    entered = None  # the scene record of a fade under way
    fade_sounds = []
    for line in lines:
        r = json.loads(line)
        event = r.get("event")
        if event == "stop-effects":
            looping = []
        elif event == "sound":
            if r.get("loop"):
                looping.append((r["t"], r["file"]))
            if entered:
                fade_sounds.append(r)
        elif event == "scene" and r.get("phase") == "enter":
            if looping:
                faults.append("%s entered at %.4f with %s still looping" % (
                    r["name"], r["t"], ", ".join("%s (from %.4f)" % (f, t) for t, f in looping)))
            entered, fade_sounds = r, []
        elif event == "scene" and r.get("phase") == "ready" and entered:
            # The entered screen's own first sounds come as its fade ends, just before this.
            for s in fade_sounds:
                if s["t"] < r["t"]:
                    faults.append("%s sounded at %.4f during the fade into %s (%.4f to %.4f)" % (
                        s["file"], s["t"], entered["name"], entered["t"], r["t"]))
            entered, fade_sounds = None, []
    return faults


def check_sounds(trace):
    with open(trace, "rb") as f:
        faults = leftover_sounds(f.read().splitlines())
    if faults:
        sys.exit("sounds outlived their screen in %s:\n  %s" % (
            trace, "\n  ".join(faults[:20] + (["..."] if len(faults) > 20 else []))))


def start_fault_server(script):
    server = subprocess.Popen([sys.executable, script, "0"], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    port = server.stdout.readline().strip()
    if not port.isdigit():
        server.kill()
        sys.exit("the fault server did not start")
    return server, int(port)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=("run", "twice"))
    parser.add_argument("--binary", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--events", type=int, required=True)
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--deep-events", type=int, default=0)
    parser.add_argument("--deep", action="store_true")
    parser.add_argument("--fault-server")
    args = parser.parse_args()
    os.makedirs(args.data, exist_ok=True)

    if args.mode == "run":
        server = None
        extra = []
        if args.fault_server:
            server, port = start_fault_server(args.fault_server)
            extra = ["--promo-server", "http://127.0.0.1:%d/chaos" % port]
        # The desktop stand-in of the Java part answers with its advertisements.
        try:
            data = fresh(os.path.join(args.data, "run"))
            trace = os.path.join(data, "trace.jsonl")
            play(args, data, extra + ["--trace", trace])
            check_sounds(trace)
            if args.deep_events > 0:
                data = fresh(os.path.join(args.data, "deep"))
                trace = os.path.join(data, "trace.jsonl")
                play(args, data, extra + ["--autoplay", "--trace", trace], args.deep_events)
                check_sounds(trace)
        finally:
            if server:
                server.stdin.close()
                server.wait(timeout=10)
        return

    traces = []
    for name in ("first", "second"):
        data = fresh(os.path.join(args.data, name))
        trace = os.path.join(data, "trace.jsonl")
        play(args, data, ["--no-ads", "--trace", "trace.jsonl"] + (["--autoplay"] if args.deep else []),
             inside=True)
        with open(trace, "rb") as f:
            traces.append(f.read())
        check_sounds(trace)
    if traces[0] != traces[1]:
        a, b = (t.splitlines() for t in traces)
        line = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
        sys.exit("the traces of seed %d differ from line %d:\n  %s\n  %s" % (
            args.seed, line + 1, a[line] if line < len(a) else b"<end>",
            b[line] if line < len(b) else b"<end>"))
    if b'"event":"monkey"' not in traces[0]:
        sys.exit("the trace holds no monkey events")
    if args.deep:
        missing = [what for what, mark in DEEP_MARKS if mark not in traces[0]]
        if missing:
            sys.exit("the deep monkey never reached: " + ", ".join(missing))
    print("same trace twice: %d bytes" % len(traces[0]))


if __name__ == "__main__":
    main()
