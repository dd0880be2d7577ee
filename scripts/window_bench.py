#!/usr/bin/env python3
"""The game in a real window, as a player starts it: when its first frame
shows after launch (the median of several short runs), and how long each
frame's work takes over the whole game, from launch to the end panel, played
by the walkthroughs.

Usage: window_bench.py BINARY OUT.json [--first-frame-only] [--peer PEER] [--keep DIR]
(needs a display: bench.sh runs it under Xvfb). The first frame is measured
with SDL's dummy audio driver standing in for a sound card, with the
machine's own audio (none here), and with the OpenGL driver left for SDL to
load on the way to the window (LUMARELLE_NO_GL_PRELOAD=1), as the game did
before it loaded the driver on a thread. The launches of the three
alternate, so that a busy moment of the machine does not fall on one of
them only.

The whole game runs once with the dummy sound card. Each frame is put on
the screen that was running then (from the run's trace): per screen the
median, the 99th percentile and the longest frame, and the longest frames of
the run with their screens. Each screen's entry (its longest frame from the
frame that builds it to the end of its fade in) and the frames of a photo
are listed, as they are the game's known hitches.

With --peer, a plain SDL program (tests/bench/peer/window_peer.cpp) draws a
window of its own beside the game for the whole run. A frame of the game
over 33 ms is the machine's when the peer missed a frame in the same moment
(its frame ended more than 33 ms after it was due): the display or another
program held both up. The others are the game's. With --keep, the whole game's frame log, trace
and the peer's frames stay in DIR.
"""
import bisect
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

binary, out = sys.argv[1], sys.argv[2]
first_frame_only = "--first-frame-only" in sys.argv[3:]
peer_binary = None
if "--peer" in sys.argv[3:]:
    at = sys.argv.index("--peer")
    peer_binary = sys.argv[at + 1] if at + 1 < len(sys.argv) else None
keep = None
if "--keep" in sys.argv[3:]:
    at = sys.argv.index("--keep")
    keep = sys.argv[at + 1] if at + 1 < len(sys.argv) else None
here = os.path.dirname(os.path.abspath(__file__))
# What the peer draws: the splash's picture over the whole window and a few
# of the game's pictures moving over it.
PEER_PICTURES = [os.path.join(here, "..", "content", "misc", p) for p in (
    "splash/bg.png", "splash/podium.png", "splash/kestrel.png", "splash/wing.png",
    "HandPointer.png", "camera.png", "home.png", "next.png")]
LATE_MS = 33
PEER_START = 15  # the peer's first frames load its pictures: not counted
STARTS = 7  # short runs for the first frame, of each kind
LONGEST = 12  # the run's longest frames listed


def environment(log, audio, extra=None):
    env = dict(os.environ, LUMARELLE_FRAME_LOG=log, **(extra or {}))
    env.pop("SDL_VIDEODRIVER", None)
    env.pop("LUMARELLE_PROMO_SERVER", None)
    if audio:
        env["SDL_AUDIODRIVER"] = audio
    else:
        env.pop("SDL_AUDIODRIVER", None)
    return env


def first_frame(log, launched):
    if os.path.exists(log):
        for line in open(log):
            rec = json.loads(line)
            if "first_frame_shown_ns" in rec:
                return (rec["first_frame_shown_ns"] - launched) / 1e6
    return None


def start_once(audio, extra):
    with tempfile.TemporaryDirectory(prefix="lumarelle-window-") as tmp:
        log = os.path.join(tmp, "frames.jsonl")
        cmd = [binary, "--no-ads", "--seconds", "0.5", "--data", os.path.join(tmp, "data")]
        launched = time.monotonic_ns()
        subprocess.run(cmd, env=environment(log, audio, extra), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return first_frame(log, launched)


def percentile(sorted_values, p):
    if not sorted_values:
        return 0.0
    i = min(len(sorted_values) - 1, int(round(p * (len(sorted_values) - 1))))
    return sorted_values[i]


def screens_of(trace):
    """(time, screen) for every scene entered, the times the scenes were
    ready (their fade in over), and the times of the captures."""
    entered, ready, captures = [], [], []
    if os.path.exists(trace):
        for line in open(trace):
            try:
                rec = json.loads(line)
            except ValueError:
                continue
            if rec.get("event") == "scene" and rec.get("phase") == "enter":
                entered.append((rec["t"], rec["name"]))
            elif rec.get("event") == "scene" and rec.get("phase") == "ready":
                ready.append(rec["t"])
            elif rec.get("event") == "capture":
                captures.append(rec["t"])
    return entered, ready, captures


def stop_peer(peer, log):
    """The peer's frames, after asking it to quit (its own time limit is
    far off); None when it did not run."""
    if peer is None:
        return None
    peer.terminate()
    try:
        peer.wait(timeout=10)
    except subprocess.TimeoutExpired:
        peer.kill()
        peer.wait()
    frames = []
    if os.path.exists(log):
        for line in open(log):
            try:
                frames.append(json.loads(line))
            except ValueError:
                continue
    return frames or None


def mark_machine_frames(frames, peer_frames):
    """Marks each of the game's frames over 33 ms that overlaps a frame the
    peer missed."""
    misses = sorted((p["due_ns"], p["end_ns"]) for p in peer_frames[PEER_START:]
                    if (p["end_ns"] - p["due_ns"]) / 1e6 > LATE_MS)
    starts = [m[0] for m in misses]
    for f in frames:
        if f["ms"] <= 33 or "end_ns" not in f:
            continue
        begin, end = f["end_ns"] - f["ms"] * 1e6, f["end_ns"]
        # Misses that began before this frame ended and ended after it began.
        i = bisect.bisect_right(starts, end)
        f["machine"] = any(m[1] >= begin for m in misses[max(0, i - 64):i])
    return len(misses)


def whole_game(audio):
    with tempfile.TemporaryDirectory(prefix="lumarelle-window-") as tmp:
        log = os.path.join(tmp, "frames.jsonl")
        trace = os.path.join(tmp, "trace.jsonl")
        env = environment(log, audio)
        cmd = [binary, "--no-ads", "--autoplay", "--seed", "1", "--seconds", "3600",
               "--until", "endpanel", "--data", os.path.join(tmp, "data"), "--trace", trace]
        # /usr/bin/time would add its own start-up; wait4 through python's
        # resource module gives the child's peak memory.
        errors = os.path.join(tmp, "stderr.txt")
        peer_log = os.path.join(tmp, "peer.jsonl")
        peer = None
        if peer_binary:
            peer = subprocess.Popen([peer_binary, peer_log, "4000"] + PEER_PICTURES,
                                    env=environment(os.devnull, audio),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # The game starts once the peer is past its own start-up.
            waited = time.monotonic()
            while peer.poll() is None and time.monotonic() - waited < 10:
                if os.path.exists(peer_log) and len(open(peer_log).readlines()) > PEER_START:
                    break
                time.sleep(0.05)
        launched = time.monotonic_ns()
        with open(errors, "w") as err:
            child = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=err)
            _, status, usage = os.wait4(child.pid, 0)
        peer_frames = stop_peer(peer, peer_log)
        stderr = open(errors, errors="replace").read()
        if keep:
            os.makedirs(keep, exist_ok=True)
            for f in (log, trace, peer_log, errors):
                if os.path.exists(f):
                    shutil.copy(f, keep)
        frames = []
        if os.path.exists(log):
            for line in open(log):
                rec = json.loads(line)
                if "first_frame_shown_ns" not in rec:
                    frames.append(rec)
        first = first_frame(log, launched)
        entered, ready, captures = screens_of(trace)
    # A frame logs the game time after its step; the trace gives the time
    # before it. A scene entered at T is stepped and drawn first by the frame
    # logged at T + 1/30.
    step = 1.0 / 30
    at = 0
    screen = entered[0][1] if entered else "?"
    for f in frames:
        while at < len(entered) and entered[at][0] + step <= f["t"] + 1e-3:
            screen = entered[at][1]
            at += 1
        f["screen"] = screen
        # A capture is drawn in the frame logged at its trace time and
        # answered in the next.
        if any(abs(c - f["t"]) < 1e-3 or abs(c + step - f["t"]) < 1e-3 for c in captures):
            f["photo"] = True
    # A screen's entry: from the frame that builds it (the one before it is
    # entered, where the old screen asks for it) to the end of its fade in.
    entries = []
    for i, (t, name) in enumerate(entered):
        end = min([r for r in ready if r >= t - 1e-6] or [t])
        span = [f for f in frames if t - 1e-3 <= f["t"] <= end + step + 1e-3]
        if span:
            worst = max(span, key=lambda f: f["ms"])
            entries.append({"screen": name, "t": worst["t"], "ms": worst["ms"],
                            "frames": len(span)})
    per_screen = {}
    order = []
    for f in frames:
        if f["screen"] not in per_screen:
            per_screen[f["screen"]] = []
            order.append(f["screen"])
        per_screen[f["screen"]].append(f["ms"])
    screens = []
    for name in order:
        ms = sorted(per_screen[name])
        screens.append({"screen": name, "frames": len(ms), "p50_ms": percentile(ms, 0.5),
                        "p99_ms": percentile(ms, 0.99), "max_ms": ms[-1],
                        "over_33ms": sum(1 for m in ms if m > 33)})
    peer_misses = mark_machine_frames(frames, peer_frames) if peer_frames else None
    for entry in screens:
        over = [f for f in frames if f["screen"] == entry["screen"] and f["ms"] > 33]
        entry["over_33ms_machine"] = sum(1 for f in over if f.get("machine"))
    all_ms = sorted(f["ms"] for f in frames)
    return {
        "peer_frames": len(peer_frames) if peer_frames else 0,
        "peer_missed": peer_misses,
        "frames_over_33ms_machine": sum(1 for f in frames if f.get("machine")),
        "status": os.waitstatus_to_exitcode(status),
        "renderer": "opengl" if "renderer: opengl" in stderr else "software",
        "first_frame": first,
        "frames": len(frames),
        "p50_ms": percentile(all_ms, 0.5),
        "p99_ms": percentile(all_ms, 0.99),
        "max_ms": all_ms[-1] if all_ms else 0.0,
        "frames_over_33ms": sum(1 for m in all_ms if m > 33),
        "entries": entries,
        "photo_frames": [{"screen": f["screen"], "t": f["t"], "ms": f["ms"],
                          "machine": f.get("machine", False)} for f in frames if f.get("photo")],
        "over_33ms_frames": [{"screen": f["screen"], "t": f["t"], "ms": f["ms"],
                              "machine": f.get("machine", False)} for f in frames if f["ms"] > 33],
        "screens": screens,
        "longest_frames": sorted(frames, key=lambda f: -f["ms"])[:LONGEST],
        "peak_rss_MB": usage.ru_maxrss / 1024.0,
    }


KINDS = (("with a sound card", "dummy", None), ("as the machine is", None, None),
         ("with a sound card, driver loaded by SDL", "dummy", {"LUMARELLE_NO_GL_PRELOAD": "1"}))
first_frames = {name: [] for name, _, _ in KINDS}
for _ in range(STARTS):
    for name, audio, extra in KINDS:
        f = start_once(audio, extra)
        if f is not None:
            first_frames[name].append(f)

results = {}
for name, audio, extra in KINDS:
    starts = sorted(first_frames[name])
    results[name] = {"first_frame_only": True, "renderer": "opengl",
                     "first_frame_ms": starts[len(starts) // 2] if starts else None,
                     "first_frame_runs": starts}
if not first_frame_only:
    name = KINDS[0][0]
    game = whole_game(KINDS[0][1])
    starts = first_frames[name]
    if game["first_frame"] is not None:
        starts = sorted(starts + [game.pop("first_frame")])
    results[name].update(game, first_frame_only=False, first_frame_ms=starts[len(starts) // 2]
                         if starts else None, first_frame_runs=starts)
json.dump(results, open(out, "w"), indent=1)
