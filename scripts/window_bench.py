#!/usr/bin/env python3
"""The game in a real window, as a player starts it: when its first frame
shows after launch (the median of several short runs), and how long each
frame's work takes over the whole game, from launch to the end panel, played
by the walkthroughs.

Usage: window_bench.py BINARY OUT.json [--first-frame-only]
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
"""
import json
import os
import subprocess
import sys
import tempfile
import time

binary, out = sys.argv[1], sys.argv[2]
first_frame_only = "--first-frame-only" in sys.argv[3:]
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
        launched = time.monotonic_ns()
        with open(errors, "w") as err:
            child = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=err)
            _, status, usage = os.wait4(child.pid, 0)
        stderr = open(errors, errors="replace").read()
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
    all_ms = sorted(f["ms"] for f in frames)
    return {
        "status": os.waitstatus_to_exitcode(status),
        "renderer": "opengl" if "renderer: opengl" in stderr else "software",
        "first_frame": first,
        "frames": len(frames),
        "p50_ms": percentile(all_ms, 0.5),
        "p99_ms": percentile(all_ms, 0.99),
        "max_ms": all_ms[-1] if all_ms else 0.0,
        "frames_over_33ms": sum(1 for m in all_ms if m > 33),
        "entries": entries,
        "photo_frames": [{"screen": f["screen"], "t": f["t"], "ms": f["ms"]} for f in frames
                         if f.get("photo")],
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
