#!/usr/bin/env python3
"""What a user meets at the command line: a run that cannot start, or a wrong option, gets one
clear line and a failing status; --help and --version answer on standard output.

  run_cli.py --binary B --content DIR --work DIR

Each case runs the program with a bounded wall time in a fresh folder under --work and checks
the exit status and what it printed. No display is used: DISPLAY and WAYLAND_DISPLAY are
removed from every run.
"""
import argparse
import os
import shutil
import sqlite3
import subprocess
import sys

LIMIT_SECONDS = 20


def run(command, cwd, env_extra=None):
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"):
        env.pop(name, None)
    env.update(env_extra or {})
    proc = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, errors="replace",
                          timeout=LIMIT_SECONDS)
    return proc.returncode, proc.stdout, proc.stderr


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--content", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    binary, content = os.path.abspath(a.binary), os.path.abspath(a.content)
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)

    def folder(name):
        path = os.path.join(os.path.abspath(a.work), name)
        os.makedirs(path, exist_ok=True)
        return path

    # The program copied away from its pack, started from an empty folder.
    alone = folder("alone")
    shutil.copy(binary, os.path.join(alone, "lumarelle"))
    # A pack that exists but lacks every file: the run goes on, with records.
    sparse = folder("sparse-pack")
    os.makedirs(os.path.join(sparse, "scenes"), exist_ok=True)
    missing = os.path.join(a.work, "no-such-pack")

    # Each case: what it shows, the command, the wanted status ("fail", "usage" or "ok"),
    # and what it must print: "line", texts the one line of standard error holds ([]: no
    # line at all); "has" / "lacks", texts standard error holds among other lines or does
    # not hold; "out", texts standard output holds. "cwd" is the working folder.
    d = lambda n: ["--data", folder(n)]
    quiet_run = [binary, "--headless", "--content", sparse, "--seconds", "1"]
    cases = [
        dict(what="no display", cmd=[binary, "--content", content] + d("d1"), status="fail",
             line=["no display", "--headless"]),
        dict(what="no display, SDL_VIDEODRIVER set but empty",
             cmd=[binary, "--content", content] + d("d1"), env={"SDL_VIDEODRIVER": ""},
             status="fail", line=["no display", "--headless"]),
        dict(what="no content pack at the named folder",
             cmd=[binary, "--headless", "--content", missing, "--seconds", "5"] + d("d2"),
             status="fail", line=["no content pack", missing, "--content"]),
        dict(what="no content pack next to the program",
             cmd=[os.path.join(alone, "lumarelle"), "--headless", "--seconds", "5"] + d("d3"),
             cwd=alone, status="fail", line=["no content pack", alone, "--content"]),
        dict(what="headless with nothing to end it", cmd=[binary, "--headless"] + d("d4"),
             status="usage", line=["--seconds", "--until", "--monkey", "--help"]),
        dict(what="a pack lacking single files still runs", cmd=quiet_run + d("d5"),
             status="ok", has=["missing "], lacks=["main: native start"]),
        dict(what="--verbose shows the debug lines", cmd=quiet_run + d("d5") + ["--verbose"],
             status="ok", has=["main: native start"]),
        dict(what="LUMARELLE_LOG=debug shows them too", cmd=quiet_run + d("d5"),
             env={"LUMARELLE_LOG": "debug"}, status="ok", has=["main: native start"]),
        dict(what="an unknown option: one line, no usage", cmd=[binary, "--headles"],
             status="usage", line=["--headles", "--help"]),
        dict(what="a switch given a value", cmd=[binary, "--no-ads=yes", "--headless"],
             status="usage", line=["--no-ads", "no value"]),
        dict(what="--opt=value is taken as --opt value",
             cmd=[binary, "--headless", "--content=" + sparse, "--seconds=1",
                  "--data=" + folder("d6")], status="ok", has=["missing "]),
        dict(what="--until a screen that does not exist",
             cmd=[binary, "--headless", "--until", "nosuchscreen"] + d("d7"), status="usage",
             line=["nosuchscreen", "MainMenu", "GamePlaySceneSuccessParty", "levelup",
                   "endpanel"]),
        dict(what="--until not reached by --seconds",
             cmd=quiet_run + ["--until", "levelup"] + d("d8"), status="fail",
             has=["--until levelup", "not reached", "--seconds 1"]),
        dict(what="headless --until alone stops at its cap",
             cmd=[binary, "--headless", "--content", sparse, "--until", "endpanel"] + d("d9"),
             status="fail", has=["--until endpanel", "not reached", "3600 s"]),
        # SDL2 is opened when first needed: a machine without it (or with a
        # library that lacks a function the game calls) plays headless, its
        # photo failing as any failed capture does, and a window says why.
        dict(what="headless without SDL2: the photo fails, the level goes on",
             cmd=[binary, "--headless", "--no-ads", "--content", content, "--level", "5",
                  "--autoplay", "--until", "levelup", "--seconds", "900"] + d("d10"),
             env={"LUMARELLE_LIBSDL": "libno-such-sdl.so.0"}, status="ok",
             has=["SDL2 cannot be loaded (libno-such-sdl.so.0", "could not be taken",
                  "reached levelup"]),
        dict(what="a window with an SDL2 that lacks a function",
             cmd=[binary, "--content", content] + d("d11"),
             env={"LUMARELLE_LIBSDL": "libm.so.6", "DISPLAY": ":0"}, status="fail",
             line=["SDL2 cannot be loaded (libm.so.6 has no SDL_InitSubSystem)", "--headless"]),
        dict(what="--version", cmd=[binary, "--version"], status="ok", line=[],
             out=["lumarelle "]),
        dict(what="--help: every option, its defaults and the exit codes",
             cmd=[binary, "--help"], status="ok", line=[],
             out=["--help", "--version", "(default: no limit)", "exit status", "  2  "]),
    ]
    failed = []
    for c in cases:
        what = c["what"]
        try:
            status, out, err = run(c["cmd"], c.get("cwd", a.work), c.get("env"))
        except subprocess.TimeoutExpired:
            failed.append("%s: did not end within %d s" % (what, LIMIT_SECONDS))
            continue
        lines = [l for l in err.splitlines() if l.strip()]
        problems = []
        wanted = c["status"]
        if wanted == "ok" and status != 0:
            problems.append("status %d, wanted 0" % status)
        if wanted == "fail" and status in (0, 2):
            problems.append("status %d, wanted a failing one other than the usage's 2" % status)
        if wanted == "usage" and status != 2:
            problems.append("status %d, wanted 2" % status)
        if "line" in c:
            if len(lines) != min(1, len(c["line"])):
                problems.append("%d lines on standard error, wanted %s" %
                                (len(lines), "one" if c["line"] else "none"))
            for t in c["line"]:
                if not any(t in l for l in lines):
                    problems.append("no line holds %r" % t)
        for t in c.get("has", []):
            if t not in err:
                problems.append("standard error does not hold %r" % t)
        for t in c.get("lacks", []):
            if t in err:
                problems.append("standard error holds %r" % t)
        for t in c.get("out", []):
            if t not in out:
                problems.append("standard output does not hold %r" % t)
        if problems:
            failed.append("%s: %s\n    stderr: %s" % (what, "; ".join(problems),
                                                     "\n            ".join(lines[:8])))
        print("%-45s %s" % (what, "FAILED" if problems else "ok"))
    failed += stored_choices(binary, sparse, folder("stored"))
    for f in failed:
        print(f, file=sys.stderr)
    return 1 if failed else 0


def stored_value(data, key):
    """The bool stored under key in the data folder's settings (None: not stored)."""
    db = sqlite3.connect(os.path.join(data, "settings.db"))
    try:
        row = db.execute("SELECT value FROM settings WHERE key = ?", (key,)).fetchone()
    finally:
        db.close()
    return None if row is None else bool(row[0])


def stored_choices(binary, pack, data):
    """The choices a grown-up stores in a data folder: each run in turn on the same folder,
    with what "parentalGate" and "idleHints" hold after it (a choice holds for later runs
    until the other switch of its pair stores it back; the last of a pair given wins)."""
    runs = [
        ([], None, None),
        (["--parental-gate"], True, None),
        ([], True, None),
        (["--no-parental-gate"], False, None),
        (["--no-idle-hints"], False, False),
        ([], False, False),
        (["--idle-hints", "--parental-gate"], True, True),
        (["--parental-gate", "--no-parental-gate", "--idle-hints", "--no-idle-hints"],
         False, False),
    ]
    failed = []
    for options, gate, hints in runs:
        what = "stored choices after %s" % (" ".join(options) or "no option")
        try:
            status, _, err = run([binary, "--headless", "--content", pack, "--seconds", "0",
                                  "--data", data] + options, data)
        except subprocess.TimeoutExpired:
            failed.append("%s: did not end within %d s" % (what, LIMIT_SECONDS))
            continue
        got = (stored_value(data, "parentalGate"), stored_value(data, "idleHints"))
        problems = []
        if status != 0:
            problems.append("status %d, wanted 0" % status)
        if got != (gate, hints):
            problems.append("parentalGate, idleHints = %r, wanted %r" % (got, (gate, hints)))
        if problems:
            failed.append("%s: %s\n    stderr: %s" % (what, "; ".join(problems), err[-400:]))
        print("%-45s %s" % (what[:45], "FAILED" if problems else "ok"))
    return failed


if __name__ == "__main__":
    sys.exit(main())
