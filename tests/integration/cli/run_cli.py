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

    # (what, command, working folder, wanted status: "fail", "usage" or "ok",
    #  texts the one line of standard error holds, or None to skip that check,
    #  texts standard output holds)
    d = lambda n: ["--data", folder(n)]
    cases = [
        ("no display", [binary, "--content", content] + d("d1"), a.work, "fail",
         ["no display", "--headless"], []),
        ("no content pack at the named folder",
         [binary, "--headless", "--content", missing, "--seconds", "5"] + d("d2"),
         a.work, "fail", ["no content pack", missing, "--content"], []),
        ("no content pack next to the program",
         [os.path.join(alone, "lumarelle"), "--headless", "--seconds", "5"] + d("d3"), alone,
         "fail", ["no content pack", alone, "--content"], []),
        ("headless with nothing to end it", [binary, "--headless"] + d("d4"), a.work, "usage",
         ["--seconds", "--until", "--monkey", "--help"], []),
        ("a pack lacking single files still runs",
         [binary, "--headless", "--content", sparse, "--seconds", "1"] + d("d5"),
         a.work, "ok", None, []),
        ("an unknown option: one line, no usage", [binary, "--headles"], a.work, "usage",
         ["--headles", "--help"], []),
        ("a switch given a value", [binary, "--no-ads=yes", "--headless", "--seconds", "1"],
         a.work, "usage", ["--no-ads", "no value"], []),
        ("--opt=value is taken as --opt value",
         [binary, "--headless", "--content=" + sparse, "--seconds=1",
          "--data=" + folder("d6")], a.work, "ok", None, []),
        ("--until a screen that does not exist",
         [binary, "--headless", "--until", "nosuchscreen"] + d("d7"), a.work, "usage",
         ["nosuchscreen", "MainMenu", "GamePlaySceneSuccessParty", "levelup", "endpanel"], []),
        ("--version", [binary, "--version"], a.work, "ok", [], ["lumarelle "]),
        ("--help: every option, its defaults and the exit codes", [binary, "--help"], a.work,
         "ok", [], ["--help", "--version", "(default: no limit)", "exit status", "  2  "]),
    ]
    failed = []
    for what, command, cwd, wanted, texts, out_texts in cases:
        try:
            status, out, err = run(command, cwd)
        except subprocess.TimeoutExpired:
            failed.append("%s: did not end within %d s" % (what, LIMIT_SECONDS))
            continue
        lines = [l for l in err.splitlines() if l.strip()]
        problems = []
        if wanted == "ok" and status != 0:
            problems.append("status %d, wanted 0" % status)
        if wanted == "fail" and status in (0, 2):
            problems.append("status %d, wanted a failing one other than the usage's 2" % status)
        if wanted == "usage" and status != 2:
            problems.append("status %d, wanted 2" % status)
        if texts == []:
            if lines:
                problems.append("%d lines on standard error, wanted none" % len(lines))
        elif texts is not None:
            if len(lines) != 1:
                problems.append("%d lines on standard error, wanted one" % len(lines))
            for t in texts:
                if not any(t in l for l in lines):
                    problems.append("no line holds %r" % t)
        for t in out_texts:
            if t not in out:
                problems.append("standard output does not hold %r" % t)
        if wanted == "ok" and texts is None and not any(l.startswith("missing ") for l in lines):
            problems.append("no 'missing' record for the pack's absent files")
        if problems:
            failed.append("%s: %s\n    stderr: %s" % (what, "; ".join(problems),
                                                     "\n            ".join(lines[:8])))
        print("%-45s %s" % (what, "FAILED" if problems else "ok"))
    for f in failed:
        print(f, file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
