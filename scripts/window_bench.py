#!/usr/bin/env python3
"""The game in a real window, as a player starts it: when its first frame
shows after launch (the median of several short runs), and how long each
frame's work takes from launch through level 1 (played by the walkthroughs)
on to the screen after it.

Usage: window_bench.py BINARY OUT.json   (needs a display: bench.sh runs it
under Xvfb). Runs with SDL's dummy audio driver standing in for a sound card,
and with the machine's own audio (none here). For comparison in the same
run, the first frame also with the OpenGL driver left for SDL to load on the
way to the window (LUMARELLE_NO_GL_PRELOAD=1), as the game did before it
loaded the driver on a thread. The launches of the three alternate, so that
a busy moment of the machine does not fall on one of them only.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

binary, out = sys.argv[1], sys.argv[2]
STARTS = 7  # short runs for the first frame, of each kind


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
    if extra:
        results[name] = {"first_frame_only": True, "renderer": "opengl",
                         "first_frame_ms": starts[len(starts) // 2] if starts else None,
                         "first_frame_runs": starts}
        continue
    with tempfile.TemporaryDirectory(prefix="lumarelle-window-") as tmp:
        log = os.path.join(tmp, "frames.jsonl")
        env = environment(log, audio)
        cmd = [binary, "--no-ads", "--autoplay", "--seed", "1", "--seconds", "120",
               "--until", "GamePlaySceneDecorShop", "--data", os.path.join(tmp, "data")]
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
        if first is not None:
            starts = sorted(starts + [first])
        renderer = "opengl" if "renderer: opengl" in stderr else "software"
        worst = sorted(frames, key=lambda f: -f["ms"])[:5]
        results[name] = {
            "status": os.waitstatus_to_exitcode(status),
            "renderer": renderer,
            "first_frame_ms": starts[len(starts) // 2] if starts else None,
            "first_frame_runs": starts,
            "frames": len(frames),
            "frames_over_33ms": sum(1 for f in frames if f["ms"] > 33),
            "longest_frames": worst,
            "peak_rss_MB": usage.ru_maxrss / 1024.0,
        }
json.dump(results, open(out, "w"), indent=1)
