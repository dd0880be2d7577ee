#!/usr/bin/env python3
"""Plays every walkthrough headless and fails, listing each one, when a run
does not reach its end or the trace shows content that was looked up and is
not there (a node, animation, picture, particle file, sound or scene file) or
that breaks a content rule the levels rely on.

The levels come from the game itself (`--list-walkthroughs` lists the
menus, then every level in story order). It also plays the whole game from
launch to the last level's end panel and checks the story: every level
entered in order, each after the level-up popup of the one before, and one
end panel.

    python3 tools/content/check.py --binary build/lumarelle --content content
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

MENUS = ["MainMenu", "GamePlaySceneSelection"]


def levels_of(listed):
    """The level classes in story order, from `--list-walkthroughs`."""
    return [name for name in listed if name not in MENUS]


def own_home(home):
    """The environment of a run that keeps to its folder: HOME, the XDG folders and the
    pictures folder all inside `home`, so nothing lands in the user's."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env["HOME"] = home
    for name, sub in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                      ("XDG_CACHE_HOME", ".cache"), ("XDG_STATE_HOME", ".local/state"),
                      ("XDG_PICTURES_DIR", "Pictures")):
        env[name] = os.path.join(home, sub)
    return env


def run(binary, content, args, replay=None):
    """Plays one run (with the input lines `replay`, when given); returns
    whether it reached its end and its trace records."""
    # The run's folder sits in the build tree, next to the program.
    where = os.path.dirname(os.path.abspath(binary))
    with tempfile.TemporaryDirectory(prefix="content-check-", dir=where) as tmp:
        trace = os.path.join(tmp, "trace.jsonl")
        cmd = [binary, "--headless", "--no-ads", "--content", content, "--data", tmp,
               "--trace", trace, "--seed", "1"] + args
        if replay:
            replay_file = os.path.join(tmp, "replay.jsonl")
            with open(replay_file, "w", encoding="utf-8") as f:
                f.writelines(json.dumps(line) + "\n" for line in replay)
            cmd += ["--replay", replay_file]
        proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=900,
                              env=own_home(os.path.join(tmp, "home")))
        records = []
        if os.path.exists(trace):
            with open(trace, encoding="utf-8", errors="replace") as f:
                for line in f:
                    try:
                        records.append(json.loads(line))
                    except ValueError:
                        continue
        return proc.returncode == 0, records


def missing_content(records):
    """Content looked up and not there, and content that breaks a rule the
    levels rely on ("content-rule" records), once each."""
    lines = []
    for rec in records:
        if rec.get("event") == "missing":
            line = "missing %s: %s" % (rec.get("kind", "?"), rec.get("name", "?"))
        elif rec.get("event") == "content-rule":
            line = "content rule %s: %s" % (rec.get("rule", rec.get("kind", "?")),
                                             rec.get("name", "?"))
        else:
            continue
        if line not in lines:
            lines.append(line)
    return lines


def story_faults(records, levels):
    """What is wrong with a launch-to-end run's story through `levels` (the
    level classes in story order), as lines."""
    faults = []
    entered = [r.get("name") for r in records
               if r.get("event") == "scene" and r.get("phase") == "enter"
               and r.get("name") in levels]
    if entered != levels:
        faults.append("levels entered: %s" % (", ".join(entered) or "none"))
    popups = [r.get("level") for r in records if r.get("event") == "popup"]
    # The last level ends with its end panel, not a popup.
    if popups != list(range(1, len(levels))):
        faults.append("level-up popups for levels %s, not 1 to %d" % (popups, len(levels) - 1))
    ends = sum(1 for r in records if r.get("event") == "endpanel")
    if ends != 1:
        faults.append("%d end panels, not one" % ends)
    # Each level from 2 on is entered straight from the popup of the level
    # before (its next button), not through another screen.
    order = []
    for r in records:
        if r.get("event") == "popup":
            order.append(("popup", r.get("level")))
        elif r.get("event") == "scene" and r.get("phase") == "enter":
            name = r.get("name")
            if name in levels:
                order.append(("level", levels.index(name) + 1))
            else:
                order.append(("screen", name))
    for prev, cur in zip(order, order[1:]):
        if cur[0] == "level" and cur[1] > 1 and prev != ("popup", cur[1] - 1):
            faults.append("level %d entered after %s %s" % (cur[1], prev[0], prev[1]))
    return faults


def overlaps(a, b):
    """Whether two [x, y, w, h] boxes share some area."""
    return (a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and
            a[1] < b[1] + b[3] and b[1] < a[1] + a[3])


def unguided_steps(records):
    """Steps a child is not shown: for each `offer` that a touch later takes
    (a `touch` whose row is the offered label), a hint whose box overlaps the
    offered box must point there between the offer and that touch (or already
    point there when the row is offered). A row offered again before it is
    taken counts from its last offer. Returns one line per unguided step."""
    faults = []
    pending = {}  # label -> (offer record, guided)
    shown = {}    # (source, box) of each hint showing -> its box
    for r in records:
        ev = r.get("event")
        if ev == "scene" and r.get("phase") == "enter":
            pending, shown = {}, {}
        elif ev == "offer":
            box = r.get("box") or [0, 0, 0, 0]
            guided = any(overlaps(b, box) for b in shown.values())
            pending[r.get("label")] = (r, guided)
        elif ev == "hint":
            box = r.get("box") or [0, 0, 0, 0]
            key = (r.get("source", "?"), tuple(box))
            if r.get("shown"):
                shown[key] = box
                for label, (o, guided) in pending.items():
                    if not guided and overlaps(box, o.get("box") or [0, 0, 0, 0]):
                        pending[label] = (o, True)
            else:
                shown.pop(key, None)
        elif ev == "touch" and r.get("row") in pending:
            o, guided = pending.pop(r.get("row"))
            if not guided:
                faults.append("level %s: \"%s\" offered at %.2f s, taken at %.2f s with no "
                              "hint at its box %s" % (o.get("level"), o.get("label"),
                                                      o.get("t", 0), r.get("t", 0),
                                                      o.get("box")))
    return faults


def shown_hands(records):
    """The `hint` records of a hand as it shows or moves, each with the screen
    it shows on."""
    screen = "?"
    for r in records:
        ev = r.get("event")
        if ev == "scene" and r.get("phase") == "enter":
            screen = r.get("name", screen)
        elif ev == "hint" and r.get("shown") and r.get("hand"):
            yield screen, r


def hands_on_faces(records):
    """Hint hands drawn over a face: each `hint` record of a hand as it shows
    or moves carries the box the hand draws (`hand`) and the boxes of the
    faces on stage (`faces`, the characters' unseen "face" marks). Returns one
    line per hand that covers a face."""
    faults = []
    for screen, r in shown_hands(records):
        hand = r["hand"]
        for face in r.get("faces") or []:
            if overlaps(hand, face):
                faults.append("%s: the %s hint hand %s at %.2f s covers the face %s" %
                              (screen, r.get("source", "?"), hand, r.get("t", 0), face))
    return faults


def hands_on_numbers(records):
    """Hint hands that cover the number or word of what they point at: a
    `hint` record of a hand as it shows or moves carries the box it points
    at (`box`), the boxes of its palm and cuff (`hand`) and of its pointing
    finger but the very tip (`finger`), and the boxes of the unseen "number"
    marks on stage (`numbers`); a mark that meets the pointed box belongs to
    what the hand points at. Only the fingertip may touch it. Returns one
    line per hand that covers one."""
    faults = []
    for screen, r in shown_hands(records):
        pointed = r.get("box") or [0, 0, 0, 0]
        parts = [("palm", r["hand"])] + ([("finger", r["finger"])] if r.get("finger") else [])
        for number in r.get("numbers") or []:
            if not overlaps(number, pointed):
                continue
            for part, box in parts:
                if overlaps(box, number):
                    line = ("%s: the %s hint hand's %s %s covers the number %s of what it "
                            "points at" % (screen, r.get("source", "?"), part, box, number))
                    if line not in faults:
                        faults.append(line)
    return faults


def covered_targets(records, pictures=None):
    """Offered targets under a picture drawn over their middle: the game
    traces a `cover` record with the picture and the pixel over the
    target's middle; the target is hidden when that pixel is opaque (alpha
    of 128 or more). `pictures` opens a picture as a PIL image (for tests)."""
    faults, cache = [], {}

    def opened(path):
        if path not in cache:
            try:
                from PIL import Image
                cache[path] = Image.open(path).convert("RGBA")
            except (ImportError, OSError):
                cache[path] = None
        return cache[path]

    for r in records:
        if r.get("event") != "cover":
            continue
        path = r.get("picture", "")
        im = (pictures or opened)(path)
        if im is None:
            continue
        x, y = int(r.get("x", -1)), int(r.get("y", -1))
        if not (0 <= x < im.width and 0 <= y < im.height):
            continue
        if im.getpixel((x, y))[3] >= 128:
            line = "level %s: \"%s\" is under %s, drawn over its middle" % (
                r.get("level"), r.get("label"), os.path.basename(path))
            if line not in faults:
                faults.append(line)
    return faults


def crowded_buttons(records):
    """The common buttons of a level (traced as `button` records when it is
    laid out) must each stand wholly on the 640 x 960 design area, which the
    game stretches to fill any screen, and no two may be drawn on each other:
    a tap meant for one would reach the other."""
    faults, placed = [], {}
    for r in records:
        if r.get("event") == "scene" and r.get("phase") == "enter":
            placed = {}
        if r.get("event") != "button":
            continue
        name, box = r.get("name", "?"), r.get("box") or [0, 0, 0, 0]
        x, y, w, h = box
        if x < -0.5 or y < -0.5 or x + w > 640.5 or y + h > 960.5:
            line = "level %s: the %s button %s is partly off the screen" % (
                r.get("level"), name, box)
            if line not in faults:
                faults.append(line)
        for other, theirs in placed.items():
            if other != name and overlaps(box, theirs):
                line = "level %s: the %s and %s buttons overlap" % (r.get("level"), other, name)
                if line not in faults:
                    faults.append(line)
        placed[name] = box
    return faults


FINGER = 88  # the least hit box of a tap target, in design points each way


def small_button_hit_boxes(records):
    """Every common button (a `button` record, traced where a level or a screen lays it out)
    must take taps in a box of at least 88 x 88 design points, a finger's size: its `hit` box,
    or its drawn `box` where it traces none."""
    faults = []
    for r in records:
        if r.get("event") != "button":
            continue
        hit = r.get("hit") or r.get("box") or [0, 0, 0, 0]
        if hit[2] >= FINGER - 0.5 and hit[3] >= FINGER - 0.5:
            continue
        where = "level %s" % r["level"] if "level" in r else r.get("screen", "?")
        line = "%s: the %s button takes taps only in %s, less than %d x %d" % (
            where, r.get("name", "?"), hit, FINGER, FINGER)
        if line not in faults:
            faults.append(line)
    return faults


def home_tap(records):
    """The input that leaves a level by its home button as soon as the level
    takes touches (when its first step is offered), from a trace of the
    level: the level map then hints at the level after it. None when the
    trace has no home button or no offer."""
    home = next((r.get("box") for r in records
                 if r.get("event") == "button" and r.get("name") == "home"), None)
    offered = next((r.get("t") for r in records if r.get("event") == "offer"), None)
    if not home or offered is None:
        return None
    x, y = home[0] + home[2] / 2, home[1] + home[3] / 2
    t = round(offered + 0.5, 4)
    return [{"t": t, "kind": "down", "x": x, "y": y},
            {"t": t + 0.1, "kind": "up", "x": x, "y": y}]


def map_hinted(records):
    """The level map was entered with its hint hand: the map traces the hand
    as it comes on stage, so the first hint after its enter is the map's (a
    level that fades out meanwhile traces its own hands later)."""
    entered = False
    for r in records:
        if r.get("event") == "scene" and r.get("phase") == "enter":
            entered = r.get("name") == "GamePlaySceneSelection"
        elif entered and r.get("event") == "hint":
            if r.get("shown") and r.get("hand"):
                return []
            entered = False
    return ["the level map's hint hand was not shown"]


def captured(records):
    return [] if any(r.get("event") == "capture" and r.get("ok") for r in records) \
        else ["no capture succeeded"]


def run_faults(reached, records, checks=()):
    """Everything wrong with one run, as lines: none when it passes."""
    faults = [] if reached else ["the run did not reach its end"]
    faults += missing_content(records)
    for check in checks:
        faults += check(records)
    return faults


def with_pictures():
    """The check reads pictures (is a target under an opaque pixel?): without
    PIL it runs itself again with the system's python3, which has it."""
    try:
        import PIL  # noqa: F401
        return
    except ImportError:
        pass
    system = "/usr/bin/python3"
    if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system) \
            and not os.environ.get("LUMARELLE_CHECK_REEXEC"):
        os.environ["LUMARELLE_CHECK_REEXEC"] = "1"
        os.execv(system, [system] + sys.argv)
    print("note: no PIL here, so targets under pictures are not checked "
          "(run tools/content/install-tools.sh)")


def main():
    with_pictures()
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default="build/lumarelle")
    ap.add_argument("--content", default="content")
    a = ap.parse_args()
    listed = subprocess.run([a.binary, "--list-walkthroughs"], stdout=subprocess.PIPE,
                            text=True, check=True).stdout.split()
    # (label, options, extra checks of the trace)
    levels = levels_of(listed)
    last = len(levels)
    runs = [("start sequence, main menu and map",
             ["--autoplay", "--until", levels[0], "--seconds", "120"],
             [hands_on_faces, hands_on_numbers, small_button_hit_boxes])]
    for n, cls in enumerate(levels, start=1):
        until = "endpanel" if n == last else "levelup"
        runs.append(("level %d (%s)" % (n, cls),
                     ["--level", str(n), "--autoplay", "--until", until, "--seconds", "600"],
                     [crowded_buttons, hands_on_faces, hands_on_numbers, small_button_hit_boxes]))
        # Left by its home button, the map's hint stands at the row after it.
        runs.append(("the map after level %d's home button" % n,
                     ["--level", str(n), "--until", "GamePlaySceneSelection", "--seconds", "120"],
                     [map_hinted, hands_on_faces, hands_on_numbers], n))
    runs.append(("level %d to the photo screen" % last,
                 ["--level", str(last), "--autoplay", "--until", "GamePlaySceneSnapShot",
                  "--seconds", "600"], [captured, small_button_hit_boxes]))
    runs.append(("the whole game, launch to the end panel",
                 ["--autoplay", "--until", "endpanel", "--seconds", "3600"],
                 [lambda records: story_faults(records, levels)]))
    # A child who waits before every step is shown each one: by the story's
    # hint hand or, after a while, by the idle nudge.
    runs.append(("the whole game, waiting 9 s before each step",
                 ["--autoplay", "--autoplay-wait", "9", "--until", "endpanel",
                  "--seconds", "7200"],
                 [lambda records: story_faults(records, levels), unguided_steps,
                  covered_targets, hands_on_faces, hands_on_numbers]))
    failed = False
    last_records = []
    for label, args, checks, *home_of in runs:
        replay = None
        if home_of:
            # The home button of the level the run before played.
            replay = home_tap(last_records)
            if replay is None:
                print("%-50s %s" % (label, "FAILED"))
                print("    no home button or no offered step in level %d's trace" % home_of[0])
                failed = True
                continue
        reached, records = run(a.binary, a.content, args, replay)
        last_records = records
        faults = run_faults(reached, records, checks)
        print("%-50s %s" % (label, "FAILED" if faults else "ok"))
        for line in faults:
            print("    " + line)
        failed = failed or bool(faults)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
