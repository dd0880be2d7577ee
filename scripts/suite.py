#!/usr/bin/env python3
"""Runs the test suite of one or more build trees quietly: one line per suite
(a test program, or the family of a scripted test: Golden, Monkey, Fuzz, ...),
the whole output of every test that fails, and a closing line

    N passed, N failed

alone on the last line. Exits 1 when anything failed or could not run.

    scripts/suite.py [--jobs N] TREE[:LABEL,...]...

LABELs after a tree are left out there (ctest -LE), e.g. build-asan:no-asan.
Each tree keeps ctest's own log and a JUnit file in TREE/Testing/.
"""
import argparse
import json
import os
import subprocess
import sys
import time
import xml.etree.ElementTree as ET


def suites_of(tree, excluded):
    """{test name: suite name} for the tests ctest would run in TREE."""
    listed = subprocess.run(["ctest", "--show-only=json-v1"] + excluded, cwd=tree,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if listed.returncode != 0:
        raise RuntimeError(listed.stderr.strip() or "ctest cannot list the tests")
    tree_path = os.path.realpath(tree) + os.sep
    suites = {}
    for test in json.loads(listed.stdout).get("tests", []):
        command = test.get("command") or [""]
        program = os.path.realpath(command[0]) if command[0] else ""
        # A test program of the build names its suite; a scripted test (python,
        # bash, cmake) is named Family.Case.
        if program.startswith(tree_path):
            suites[test["name"]] = os.path.basename(program)
        else:
            suites[test["name"]] = test["name"].split(".")[0]
    return suites


def run_tree(tree, excluded_labels, jobs):
    """Runs one tree's suite; returns (passed, failed)."""
    excluded = ["-LE", "|".join(excluded_labels)] if excluded_labels else []
    try:
        suites = suites_of(tree, excluded)
    except (OSError, RuntimeError) as e:
        print("%s: cannot run its tests: %s" % (tree, e))
        return 0, 1
    testing = os.path.join(tree, "Testing")
    os.makedirs(testing, exist_ok=True)
    junit = os.path.abspath(os.path.join(testing, "suite-junit.xml"))
    log = os.path.join(testing, "suite-ctest.log")
    if os.path.exists(junit):
        os.remove(junit)
    started = time.monotonic()
    with open(log, "w") as out:
        status = subprocess.run(["ctest", "-j", str(jobs), "--output-junit", junit,
                                 "--test-output-size-failed", "4000000"] + excluded,
                                cwd=tree, stdout=out, stderr=subprocess.STDOUT).returncode
    seconds = time.monotonic() - started

    results = {}  # test name -> (outcome, output)
    if os.path.exists(junit):
        for case in ET.parse(junit).getroot().iter("testcase"):
            outcome = case.get("status", "run")
            if case.find("failure") is not None:
                outcome = "fail"
            out = case.find("system-out")
            results[case.get("name")] = (outcome, out.text if out is not None and out.text else "")
    counts = {}  # suite -> [passed, failed, skipped]
    failures = []
    for name, suite in suites.items():
        outcome, output = results.get(name, ("notrun", "(no result: see %s)" % log))
        c = counts.setdefault(suite, [0, 0, 0])
        if outcome == "run":
            c[0] += 1
        elif outcome == "disabled":
            c[2] += 1
        else:
            c[1] += 1
            failures.append((name, outcome, output))

    for suite in sorted(counts, key=str.lower):
        passed, failed, skipped = counts[suite]
        words = ["%d passed" % passed]
        if failed:
            words.append("%d FAILED" % failed)
        if skipped:
            words.append("%d disabled" % skipped)
        print("%s: %s: %s" % (tree, suite, ", ".join(words)))
    for name, outcome, output in failures:
        print()
        print("==== %s: %s %s ====" % (tree, name, "did not run" if outcome == "notrun" else
                                      "failed"))
        print(output.rstrip())
    if failures:
        print()
    passed = sum(c[0] for c in counts.values())
    failed = sum(c[1] for c in counts.values())
    if status != 0 and not failed:
        # ctest failed without a failing test (a bad tree, a crash of ctest itself).
        print("%s: ctest ended with status %d; its log: %s" % (tree, status, log))
        with open(log, errors="replace") as f:
            print(f.read().rstrip())
        failed = 1
    print("%s: %d tests in %.0f s" % (tree, passed + failed, seconds))
    return passed, failed


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("trees", nargs="+", metavar="TREE[:LABEL,...]")
    a = ap.parse_args()
    passed = failed = 0
    for given in a.trees:
        tree, _, labels = given.partition(":")
        p, f = run_tree(tree, [l for l in labels.split(",") if l], max(1, a.jobs))
        passed += p
        failed += f
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
