#!/usr/bin/env python3
"""Plays every walkthrough headless and fails, listing each one, when the trace
shows content that was looked up and is not there (a node, animation, picture,
particle file, sound or scene file).

    python3 tools/content/check.py --binary build/lumarelle --content content
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

LEVEL_CLASSES = [
    "GamePlaySceneCollectMoney", "GamePlaySceneDecorShop", "GamePlaySceneReceptionScene",
    "GamePlaySceneSpa", "GamePlayScenceNailColouring", "GamePlaySceneFootSpa",
    "GamePlayScenceFootNailColouring", "GamePlaySceneSandleMaking", "GamePlaySceneMagzine",
    "GamePlaySceneSuccessParty",
]


def run(binary, content, args, label):
    with tempfile.TemporaryDirectory(prefix="lumarelle-check-") as tmp:
        trace = os.path.join(tmp, "trace.jsonl")
        cmd = [binary, "--headless", "--no-ads", "--content", content, "--data", tmp,
               "--trace", trace, "--seed", "1"] + args
        proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
        missing, reached = [], proc.returncode == 0
        with open(trace, encoding="utf-8", errors="replace") as f:
            for line in f:
                try:
                    rec = json.loads(line)
                except ValueError:
                    continue
                if rec.get("event") in ("missing", "content-rule"):
                    item = (rec.get("kind", rec.get("rule", "?")), rec.get("name", "?"))
                    if item not in missing:
                        missing.append(item)
        return label, reached, missing


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default="build/lumarelle")
    ap.add_argument("--content", default="content")
    a = ap.parse_args()
    listed = subprocess.run([a.binary, "--list-walkthroughs"], stdout=subprocess.PIPE,
                            text=True, check=True).stdout.split()
    runs = [(["--autoplay", "--until", "GamePlaySceneCollectMoney", "--seconds", "120"],
             "start sequence, main menu and map")]
    for n, cls in enumerate(LEVEL_CLASSES, start=1):
        if cls in listed:
            until = "endpanel" if n == 10 else "levelup"
            runs.append((["--level", str(n), "--autoplay", "--until", until, "--seconds", "600"],
                         "level %d (%s)" % (n, cls)))
    failed = False
    for args, label in runs:
        label, reached, missing = run(a.binary, a.content, args, label)
        status = "ok" if reached and not missing else "FAILED"
        print("%-50s %s" % (label, status))
        if not reached:
            print("    the walkthrough did not reach its end")
        for kind, name in missing:
            print("    missing %s: %s" % (kind, name))
        failed = failed or not reached or bool(missing)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
