#!/usr/bin/python3
"""Golden pictures: every screen and every level's first offered step, drawn
headless by the software renderer, against the reference pictures committed
in tests/golden/pictures/.

    golden.py --binary build/lumarelle --work build/golden            compare
    golden.py --binary build/lumarelle --work build/golden --renew    renew them (make golden)

The game plays its own walkthroughs with --shots (the names are the shots'):
one run through the start sequence to level 1's level-up popup, and one run
per level started with --level. Kept from them: <screen>-00.png (settled) of
every screen that is not a level, LevelUp-01.png, and <level>-01-ready.png
(the first step offered, hint hand showing) of every level.

A pixel differs when one of its channels is off by more than CHANNEL_TOLERANCE
(of 255); a picture fails when more than PIXEL_TOLERANCE of its pixels differ.
Headless software drawing is deterministic, so the two only absorb rounding:
six pixels of 640 x 960 hide no button, glyph or colour a player could see.
On a failure the picture drawn goes to WORK/actual/ and a difference picture
to WORK/diff/: the reference, what was drawn, and the reference in grey with
every differing pixel in magenta.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys

from PIL import Image, ImageChops, ImageOps

CHANNEL_TOLERANCE = 1
PIXEL_TOLERANCE = 0.00001  # a fraction of the picture's pixels: 6 of 640 x 960
RUN_SECONDS = "300"  # game time; every run ends at the popup or shows the photo screen by then
PICTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pictures")


def play(binary, content, work, name, options):
    """Plays one run into WORK/NAME; returns (status, scenes entered in order, shots folder)."""
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    home = os.path.join(folder, "home")
    os.makedirs(home)
    steps = os.path.join(folder, "steps")
    trace = os.path.join(folder, "trace.jsonl")
    # The run keeps to its folder: no display, no user's home or pictures.
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY") and not k.startswith("XDG_")}
    env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_PICTURES_DIR=os.path.join(home, "Pictures"))
    cmd = [binary, "--headless", "--no-ads", "--seed", "1", "--content", content,
           "--data", os.path.join(folder, "data"), "--shots", steps, "--trace", trace,
           "--autoplay", "--seconds", RUN_SECONDS] + options
    with open(os.path.join(folder, "log.txt"), "w") as log:
        try:
            status = subprocess.run(cmd, stdout=log, stderr=subprocess.STDOUT, env=env,
                                    timeout=300).returncode
        except subprocess.TimeoutExpired:
            status = "timed out"
    scenes = []
    if os.path.exists(trace):
        with open(trace, encoding="utf-8", errors="replace") as f:
            for line in f:
                try:
                    r = json.loads(line)
                except ValueError:
                    continue
                if r.get("event") == "scene" and r.get("phase") == "enter":
                    scenes.append(r.get("name", ""))
    return status, scenes, steps


def shots_name(screen):
    """A screen's name as the shots write it."""
    return "".join(c if c.isalnum() or c == "_" else "_" for c in screen)


def take(binary, content, work, jobs):
    """Plays the runs; returns ({picture name: path}, [problems])."""
    listed = subprocess.run([binary, "--list-walkthroughs"], stdout=subprocess.PIPE, text=True,
                            timeout=60).stdout.split()
    # There are no more levels than walkthroughs.
    runs = [("level%d" % n, ["--level", str(n), "--until", "levelup"])
            for n in range(1, len(listed) + 1)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        def submit(name, options):
            return name, pool.submit(play, binary, content, work, name, options)

        # The start run goes on past level 1's popup until level 2 comes in, which the
        # level 2 run names.
        second = submit(*runs[1]) if len(runs) > 1 else None
        futures = [submit(*r) for r in runs[:1]]
        scenes = []
        if second:
            futures.append(second)
            scenes = second[1].result()[1]
        until = scenes[0] if second and scenes else "levelup"
        futures.append(submit("start", ["--until", until]))
        futures += [submit(*r) for r in reversed(runs[2:])]  # the last level plays longest
        done = [(name,) + f.result() for name, f in futures]

    # A number past the last level is refused (status 2) before any scene.
    done = [d for d in done if d[0] == "start" or d[2] or d[1] != 2]
    levels = {scenes[0] for name, _, scenes, _ in done if name != "start" and scenes}
    wanted, problems = {}, []
    for name, status, scenes, steps in done:
        if not scenes:
            problems.append("the %s run entered no screen (status %s, log %s)" %
                            (name, status, os.path.join(work, name, "log.txt")))
            continue
        names = ["%s-00.png" % shots_name(s) for s in scenes if s not in levels]
        if name == "start":
            names.append("LevelUp-01.png")
        else:
            names.append("%s-01-ready.png" % shots_name(scenes[0]))
        for picture in names:
            path = os.path.join(steps, picture)
            if os.path.exists(path):
                wanted.setdefault(picture, path)
            else:
                problems.append("the %s run drew no %s (status %s, log %s)" %
                                (name, picture, status, os.path.join(work, name, "log.txt")))
    return wanted, problems


def load(path):
    with Image.open(path) as im:
        return im.convert("RGB")


def compare(reference, actual):
    """The number of differing pixels and their mask (None when the sizes differ)."""
    if reference.size != actual.size:
        return reference.size[0] * reference.size[1], None
    channels = ImageChops.difference(reference, actual).split()
    mask = channels[0]
    for c in channels[1:]:
        mask = ImageChops.lighter(mask, c)
    mask = mask.point(lambda v: 255 if v > CHANNEL_TOLERANCE else 0)
    return mask.histogram()[255], mask


def allowed(reference):
    return int(reference.size[0] * reference.size[1] * PIXEL_TOLERANCE)


def difference_picture(reference, actual, mask, path):
    w, h = reference.size
    sheet = Image.new("RGB", (w * 3, h), (0, 0, 0))
    sheet.paste(reference, (0, 0))
    sheet.paste(actual.resize(reference.size), (w, 0))
    grey = ImageOps.grayscale(reference).point(lambda v: 64 + v // 2).convert("RGB")
    if mask is not None:
        grey.paste((255, 0, 255), (0, 0), mask)
    else:
        grey.paste((255, 0, 255), (0, 0, w, h))
    sheet.paste(grey, (w * 2, 0))
    sheet.save(path)


def save(picture, path):
    picture.save(path, "PNG", optimize=True)


def check(wanted, problems, work):
    actual_dir, diff_dir = os.path.join(work, "actual"), os.path.join(work, "diff")
    for d in (actual_dir, diff_dir):
        shutil.rmtree(d, ignore_errors=True)
    references = sorted(f for f in os.listdir(PICTURES) if f.endswith(".png"))
    failed = list(problems)
    for name in references:
        if name not in wanted:
            if not any(name in p for p in problems):
                failed.append("%s: no longer drawn by any run" % name)
            continue
        reference, actual = load(os.path.join(PICTURES, name)), load(wanted[name])
        count, mask = compare(reference, actual)
        if count <= allowed(reference):
            print("golden: %s matches" % name)
            continue
        os.makedirs(actual_dir, exist_ok=True)
        os.makedirs(diff_dir, exist_ok=True)
        save(actual, os.path.join(actual_dir, name))
        diff = os.path.join(diff_dir, name)
        difference_picture(reference, actual, mask, diff)
        what = ("%d x %d, the reference %d x %d" % (actual.size + reference.size)
                if mask is None else "%d pixels (%.3f %%) differ" %
                (count, 100.0 * count / (reference.size[0] * reference.size[1])))
        failed.append("%s: %s; difference picture %s" % (name, what, diff))
    for name in sorted(set(wanted) - set(references)):
        failed.append("%s: drawn, with no reference picture" % name)
    if failed:
        print("golden: %d of %d pictures do not match:" % (len(failed), len(references)))
        for f in failed:
            print("  " + f)
        print("golden: when the change is meant (content, layout), renew the pictures with "
              "`make golden` and commit them")
        return 1
    print("golden: all %d pictures match (each channel within %d of 255, at most %.3f %% of "
          "the pixels off)" % (len(references), CHANNEL_TOLERANCE, 100 * PIXEL_TOLERANCE))
    return 0


def renew(wanted, problems):
    if problems:
        print("golden: not renewed, a run went wrong:")
        for p in problems:
            print("  " + p)
        return 1
    os.makedirs(PICTURES, exist_ok=True)
    counts = {"new": 0, "changed": 0, "kept": 0, "removed": 0}
    for name, path in sorted(wanted.items()):
        target = os.path.join(PICTURES, name)
        actual = load(path)
        if os.path.exists(target):
            reference = load(target)
            count, _ = compare(reference, actual)
            if count <= allowed(reference):
                counts["kept"] += 1  # within the tolerance: no churn in the history
                continue
            counts["changed"] += 1
            print("golden: %s changed" % name)
        else:
            counts["new"] += 1
            print("golden: %s new" % name)
        save(actual, target)
    for name in sorted(os.listdir(PICTURES)):
        if name.endswith(".png") and name not in wanted:
            os.remove(os.path.join(PICTURES, name))
            counts["removed"] += 1
            print("golden: %s removed (no run draws it)" % name)
    print("golden: %(new)d new, %(changed)d changed, %(kept)d kept, %(removed)d removed" % counts +
          " in tests/golden/pictures/")
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--binary", default="build/lumarelle")
    ap.add_argument("--content", default="content")
    ap.add_argument("--work", default="build/golden", help="runs, drawn pictures, differences")
    ap.add_argument("--jobs", type=int, default=3, help="runs played at once")
    ap.add_argument("--renew", action="store_true", help="write the reference pictures")
    a = ap.parse_args()
    work = os.path.abspath(a.work)
    os.makedirs(work, exist_ok=True)
    wanted, problems = take(os.path.abspath(a.binary), os.path.abspath(a.content), work,
                            max(1, a.jobs))
    status = renew(wanted, problems) if a.renew else check(wanted, problems, work)
    if status == 0:
        # The runs' shots and logs are kept only to look into a failure.
        for name in os.listdir(work):
            if re.fullmatch(r"start|level\d+", name):
                shutil.rmtree(os.path.join(work, name), ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
