#!/usr/bin/env python3
"""Repeating and replaying runs of the game, headless.

  run_replay.py seed     --binary B --work DIR
  run_replay.py replay   --binary B --work DIR [--events N]
  run_replay.py files    --binary B --work DIR --fixtures DIR

`seed`: the whole game played by its walkthroughs from launch to the end panel, once without
--seed and once with the seed the first run says it picked (its trace's first record and its log
line); the two traces are the same record for record, but for the second run's --seed option.

`replay`: a monkey run of every level (the deep monkey from launch, too) recorded with --record,
then played back with --replay; the replayed trace is the recorded one, record for record, but
for the run record (its options) and the monkey's own notes of what it planned.

`files`: hand-written replay files. The level 4 fixture (the steamer, then next within 0.5 s)
plays into level 5, where the steamer's looped sound never plays; a file with CRLF line ends,
blank lines and notes plays; each bad file ends the run at once with a message naming its line
and a non-zero status, never a crash.

Each run is in its own folder under DIR, with relative paths, so two runs have the same command
line; each is bounded in wall time.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

RUN_LIMIT_SECONDS = 300
FAILURES = []


def fail(what):
    FAILURES.append(what)
    print("FAIL:", what, flush=True)


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def run(binary, folder, options, window=False):
    """Runs the game in `folder` (its data folder too) with `options`, headless or in a window
    on SDL's offscreen driver (paced to the wall clock); returns the process."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env["HOME"] = os.path.join(folder, "home")
    env["XDG_PICTURES_DIR"] = os.path.join(folder, "home", "Pictures")
    if window:
        env.update(SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        # Mesa's OpenGL driver keeps allocations to the end of the process; under the
        # sanitizers the leak check would report the driver, not the game.
        env["ASAN_OPTIONS"] = "detect_leaks=0"
    command = [binary] + ([] if window else ["--headless"]) + ["--data", "."] + options
    try:
        return subprocess.run(command, capture_output=True, text=True, errors="replace",
                              timeout=RUN_LIMIT_SECONDS, env=env, cwd=folder)
    except subprocess.TimeoutExpired:
        sys.exit("%s did not end in %d s" % (" ".join(command), RUN_LIMIT_SECONDS))


def records(folder, name="trace.jsonl"):
    with open(os.path.join(folder, name)) as f:
        return [json.loads(line) for line in f]


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i, x, y
    if len(a) != len(b):
        i = min(len(a), len(b))
        return i, a[i] if i < len(a) else "<end>", b[i] if i < len(b) else "<end>"
    return None


def expect_same(what, a, b):
    diff = first_difference(a, b)
    if diff:
        fail("%s: the traces differ from record %d:\n  %s\n  %s" % (what, diff[0] + 1, diff[1],
                                                                   diff[2]))
        return False
    return True


def seed_mode(args):
    whole_game = ["--autoplay", "--until", "endpanel", "--trace", "trace.jsonl"]
    first = fresh(os.path.join(args.work, "picked"))
    done = run(args.binary, first, whole_game)
    if done.returncode != 0:
        sys.stderr.write(done.stderr[-4000:])
        sys.exit("the whole-game run without --seed ended with status %d" % done.returncode)
    a = records(first)
    head = a[0]
    if head.get("event") != "run" or not isinstance(head.get("seed"), int):
        sys.exit("the first record is not the run record: %s" % head)
    seed = head["seed"]
    lines = [l for l in done.stderr.splitlines() if ("seed %d" % seed) in l]
    if len(lines) != 1:
        fail("the log names the picked seed %d on %d lines" % (seed, len(lines)))
    if head.get("version") in (None, ""):
        fail("the run record has no version: %s" % head)
    if head.get("options") != {"--autoplay": True, "--until": "endpanel",
                               "--trace": "trace.jsonl", "--data": ".", "--headless": True}:
        fail("the run record's options are not the command line's: %s" % head.get("options"))
    if not any(r["event"] == "endpanel" for r in a):
        fail("the whole-game run never reached the end panel")

    second = fresh(os.path.join(args.work, "given"))
    done = run(args.binary, second, whole_game + ["--seed", str(seed)])
    if done.returncode != 0:
        sys.exit("the run with --seed %d ended with status %d" % (seed, done.returncode))
    b = records(second)
    options = dict(head["options"], **{"--seed": str(seed)})
    if b[0] != dict(head, options=options):
        fail("the run records differ by more than --seed:\n  %s\n  %s" % (head, b[0]))
    if expect_same("seed %d picked, then given" % seed, a[1:], b[1:]):
        print("seed %d: the same %d records twice" % (seed, len(a)))


# The run record names the run's options, and the monkey notes what it plans: neither is
# an effect of the game.
def game_records(recs):
    return [r for r in recs if r["event"] not in ("run", "monkey")]


def replay_mode(args):
    runs = [("level %d" % n, ["--level", str(n), "--monkey", str(args.events), "--seed", str(n)],
             False) for n in range(1, 11)]
    # From launch, the walkthroughs' touches between the monkey's, with the advertisements.
    runs.append(("the deep monkey", ["--autoplay", "--monkey", str(args.events), "--seed", "5"],
                 False))
    # Played back in a window: a few seconds of wall time. Without advertisements, whose
    # banner is a tenth of the window's height.
    runs.append(("level 2 in a window", ["--level", "2", "--no-ads", "--monkey", "12", "--seed",
                                         "2"], True))
    for what, options, window in runs:
        folder = fresh(os.path.join(args.work, what.replace(" ", "-")))
        recorded = os.path.join(folder, "recorded")
        replayed = os.path.join(folder, "replayed")
        os.makedirs(recorded)
        os.makedirs(replayed)
        done = run(args.binary, recorded, options + ["--record", "input.jsonl", "--trace",
                                                     "trace.jsonl"])
        if done.returncode != 0:
            fail("%s: the recorded run ended with status %d" % (what, done.returncode))
            continue
        with open(os.path.join(recorded, "input.jsonl")) as f:
            lines = [json.loads(l) for l in f]
        kinds = {l.get("kind") for l in lines}
        if lines[0].get("seed") != int(options[options.index("--seed") + 1]):
            fail("%s: the recording's first line has not the run's seed: %s" % (what, lines[0]))
        if not window and not {"down", "move", "up", "back", "end"} <= kinds:
            fail("%s: the recording holds only %s" % (what, sorted(k for k in kinds if k)))
        done = run(args.binary, replayed, ["--replay", os.path.join("..", "recorded", "input.jsonl"),
                                           "--trace", "trace.jsonl"], window)
        if done.returncode != 0:
            sys.stderr.write(done.stderr[-4000:])
            fail("%s: the replay ended with status %d" % (what, done.returncode))
            continue
        a, b = game_records(records(recorded)), game_records(records(replayed))
        if expect_same(what, a, b):
            print("%s: %d inputs, %d records the same" % (what, len(lines) - 2, len(a)))


BAD_FILES = [
    # (what, file text, the line named, words of the message)
    ("not JSON", '{"t": 1, "kind": "down", "x": 1, "y": 2}\n{"t": 2, "kind": "up"', 2, "not JSON"),
    ("not an object", '[1, 2]\n', 1, "not a JSON object"),
    ("no t", '{"kind": "down", "x": 1, "y": 2}\n', 1, 'no "t"'),
    ("t as text", '{"t": "1", "kind": "back"}\n', 1, '"t" is not a number'),
    ("t below zero", '{"t": -1, "kind": "back"}\n', 1, "outside"),
    ("t past a day", '{"t": 1e12, "kind": "back"}\n', 1, "outside"),
    ("time going back", '{"t": 2, "kind": "back"}\n\n{"t": 1, "kind": "back"}\n', 3,
     "time order"),
    ("unknown kind", '{"t": 1, "kind": "tap", "x": 1, "y": 2}\n', 1, '"kind" is "tap"'),
    ("no y", '{"t": 1, "kind": "move", "x": 1}\n', 1, 'no "y"'),
    ("a point far off", '{"t": 1, "kind": "down", "x": 1e300, "y": 2}\n', 1, "outside"),
    ("an eleventh finger", '{"t": 1, "kind": "down", "x": 1, "y": 2, "finger": 10}\n', 1,
     '"finger"'),
    ("a misspelt field", '{"t": 1, "kind": "down", "x": 1, "y": 2, "fingre": 1}\n', 1,
     'unknown field "fingre"'),
    ("a run line below the first", '{"t": 1, "kind": "back"}\n{"event": "run", "seed": 3}\n', 2,
     "first line"),
    ("a trace", '{"t": 0, "event": "run", "seed": 3}\n{"t": 0, "event": "scene"}\n', 2,
     "trace"),
    ("a seed below zero", '{"event": "run", "seed": -4}\n', 1, '"seed"'),
    ("a level out of range", '{"event": "run", "seed": 4, "options": {"--level": "12"}}\n', 1,
     "--level"),
    ("input after the end", '{"t": 1, "kind": "end"}\n{"t": 2, "kind": "back"}\n', 2,
     "after the"),
    ("a NUL byte", '{"t": 1, "kind": "back"}\n\x00\n', 2, "not JSON"),
]


def files_mode(args):
    # The steamer, then next within 0.5 s: both taps land, level 5 enters.
    folder = fresh(os.path.join(args.work, "steamer"))
    fixture = os.path.join(args.fixtures, "level4_steamer_then_next.jsonl")
    done = run(args.binary, folder, ["--level", "4", "--no-ads", "--seed", "1", "--replay",
                                     fixture, "--trace", "trace.jsonl"])
    recs = records(folder) if done.returncode == 0 else []
    taps = [r["t"] for r in recs if r["event"] == "sound" and r["file"] == "sounds/selection.mp3"]
    level5 = [r["t"] for r in recs if r["event"] == "scene" and r["phase"] == "enter" and
              r["name"] == "GamePlayScenceNailColouring"]
    steamer = [r["t"] for r in recs if r["event"] == "sound" and r["file"] == "sounds/steamstr.mp3"]
    if done.returncode != 0 or len(taps) != 2 or len(level5) != 1 or len(steamer) != 1:
        fail("the level 4 fixture: status %d, taps at %s, level 5 entered at %s" %
             (done.returncode, taps, level5))
    elif not (steamer[0] < taps[0] < taps[1] < level5[0] < taps[0] + 0.5 and
              recs[-1]["event"] == "quit" and abs(recs[-1]["t"] - 14.0) < 1e-6):
        fail("the level 4 fixture: the steamer offered at %s, taps at %s, level 5 at %s, ended "
             "with %s" % (steamer, taps, level5, recs[-1]))
    else:
        # The steamer's loop was due 0.5 s after its tap, inside the fade into level 5: the
        # leaving level starts it no more.
        late = [r["t"] for r in recs if r["event"] == "sound" and
                r["file"] == "sounds/steamer.mp3" and r["t"] >= level5[0]]
        if late:
            fail("the level 4 fixture: level 5 entered at %.4f, then the steamer's loop played "
                 "at %s" % (level5[0], late))
        else:
            print("level 4 fixture: steamer tapped at %.4f, level 5 entered at %.4f, silent "
                  "steamer" % (taps[0], level5[0]))

    # A hand-written file as a text editor may leave it: CRLF, blank lines, a finger, notes,
    # numbers without a decimal point, no end line (a headless run then plays on for a while).
    folder = fresh(os.path.join(args.work, "hand"))
    with open(os.path.join(folder, "hand.jsonl"), "w", newline="") as f:
        f.write('{"t": 0, "kind": "back", "note": "at once"}\r\n\r\n'
                '{"t": 0.5, "kind": "down", "x": 320, "y": 480, "finger": 2}\r\n'
                '   \r\n{"t": 0.6, "kind": "cancel", "x": 330, "y": 480, "finger": 2}\r\n')
    done = run(args.binary, folder, ["--level", "1", "--replay", "hand.jsonl", "--trace",
                                     "trace.jsonl"])
    recs = records(folder) if done.returncode == 0 else []
    if done.returncode != 0 or not recs or recs[-1]["event"] != "quit" or recs[-1]["t"] < 10:
        fail("a hand-written file: status %d, ended with %s\n%s" %
             (done.returncode, recs[-1] if recs else None, done.stderr[-2000:]))

    for what, text, line, words in BAD_FILES:
        folder = fresh(os.path.join(args.work, "bad"))
        with open(os.path.join(folder, "bad.jsonl"), "w", newline="") as f:
            f.write(text)
        done = run(args.binary, folder, ["--replay", "bad.jsonl", "--trace", "trace.jsonl"])
        said = done.stderr.strip().splitlines()
        wanted = "line %d: " % line
        if done.returncode <= 0 or len(said) != 1 or wanted not in said[0] or words not in said[0]:
            fail("%s: status %d, said %r; wanted %r and %r" % (what, done.returncode, said,
                                                               wanted, words))
    print("%d bad files refused" % len(BAD_FILES))

    # A recording that cannot be written stops the run before it starts.
    done = run(args.binary, fresh(os.path.join(args.work, "unwritable")),
               ["--seconds", "1", "--record", "no-such-folder/input.jsonl"])
    if done.returncode <= 0 or "no-such-folder/input.jsonl" not in done.stderr:
        fail("--record to a missing folder: status %d, said %r" % (done.returncode,
                                                                   done.stderr.strip()))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=("seed", "replay", "files"))
    parser.add_argument("--binary", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--events", type=int, default=400)
    parser.add_argument("--fixtures")
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    args.work = os.path.abspath(args.work)
    if args.fixtures:
        args.fixtures = os.path.abspath(args.fixtures)
    os.makedirs(args.work, exist_ok=True)
    {"seed": seed_mode, "replay": replay_mode, "files": files_mode}[args.mode](args)
    if FAILURES:
        sys.exit("%d failures" % len(FAILURES))


if __name__ == "__main__":
    main()
