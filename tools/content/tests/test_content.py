"""Tests of the content generator and of the rules the pack must keep.

    python3 -m unittest discover -s tools/content/tests

The pack checks read the committed content/ through the preview's tree
evaluation (the track rule, `file` nodes, transforms), so they see the
scenes as the game will hold them at a frame.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import wave
from pathlib import Path

HERE = Path(__file__).resolve().parent
TOOLS = HERE.parent
REPO = TOOLS.parent.parent
sys.path.insert(0, str(TOOLS))

import csb  # noqa: E402
import levels  # noqa: E402
import kit  # noqa: E402
import preview  # noqa: E402

CONTENT = REPO / "content"
SCREEN = (0, 0, 640, 960)


def inside(box, outer=SCREEN):
    return box[0] >= outer[0] and box[1] >= outer[1] and box[2] <= outer[2] and box[3] <= outer[3]


def meets(box, outer=SCREEN):
    return box[0] < outer[2] and box[2] > outer[0] and box[1] < outer[3] and box[3] > outer[1]


def anim(scene, name):
    tl = preview.Pack(CONTENT).scene(scene)["timeline"]
    a = next(a for a in tl["animations"] if a["name"] == name)
    return a["start"], a["end"]


class SceneWriter(unittest.TestCase):
    def tree(self):
        sub = {"name": "Boy", "size": [10, 10], "children": [
            csb.node("Main", children=[csb.sprite("Arm", "a.png")])]}
        root = csb.node("", children=[
            csb.node("Panel", children=[csb.sprite("yes", "y.png")]),
            csb.file_node("ChBg", "Boy.csb"),
        ])
        return root, {"Boy.csb": sub}.get

    def test_track_paths_must_exist_in_the_tree(self):
        root, resolve = self.tree()
        cases = [("", True), ("Panel", True), ("Panel/yes", True), ("ChBg/Main/Arm", True),
                 ("Panel/no", False), ("yes", False), ("ChBg/Arm", False)]
        for path, ok in cases:
            with self.subTest(path=path):
                tl = csb.Timeline().animation("a", 0, 10)
                tl.track(path, "opacity", [(0, 0), (10, 255)])
                if ok:
                    csb.check_tracks(root, tl, "t", resolve)
                else:
                    with self.assertRaises(csb.SceneError):
                        csb.check_tracks(root, tl, "t", resolve)

    def test_tracks_are_stretched_to_their_animation(self):
        tl = csb.Timeline().animation("in", 0, 30).animation("out", 40, 70)
        tl.track("p", "position", [(5, (0, 0)), (20, (10, 0))])
        tl.track("p", "position", [(40, (10, 0)), (60, (0, 0))])
        tl.track("q", "opacity", [(10, 0), (50, 255)])   # crosses two ranges: left alone
        tracks = tl.to_json()["tracks"]
        spans = [(t["keys"][0]["frame"], t["keys"][-1]["frame"]) for t in tracks]
        self.assertEqual(spans, [(0, 30), (40, 70), (10, 50)])
        self.assertEqual(tracks[0]["keys"][-1]["value"], [10, 0])

    def test_bad_tracks_are_refused(self):
        cases = {
            "overlapping spans": lambda tl: (tl.track("p", "scale", [(0, 1), (20, 2)]),
                                             tl.track("p", "scale", [(10, 1), (30, 2)])),
            "unknown property": lambda tl: tl.track("p", "skew", [(0, 1)]),
            "two keys on a frame": lambda tl: tl.track("p", "opacity", [(3, 0), (3, 9)]),
            "wrong value shape": lambda tl: tl.track("p", "position", [(0, (1, 2, 3))]),
        }
        for what, make in cases.items():
            with self.subTest(what):
                with self.assertRaises(csb.SceneError):
                    make(csb.Timeline().animation("a", 0, 40))

    def test_node_keys_come_out_in_one_order(self):
        n = csb.node("x", "sprite", z=2, picture="p.png", position=(1.234, 2), scale=0.5)
        self.assertEqual(list(n), ["name", "type", "position", "scale", "z", "picture"])
        self.assertEqual(n["position"], [1.23, 2])
        with self.assertRaises(csb.SceneError):
            csb.node("x", colour=(1, 2, 3))


class TrackRule(unittest.TestCase):
    def test_values_only_within_the_span(self):
        track = {"property": "position", "keys": [
            {"frame": 10, "value": [0, 0]}, {"frame": 20, "value": [100, 0], "ease": "in"}]}
        self.assertIsNone(preview.track_value(track, 9))
        self.assertIsNone(preview.track_value(track, 21))
        self.assertEqual(preview.track_value(track, 10), [0, 0])
        self.assertEqual(preview.track_value(track, 15), [25, 0])   # quadratic in
        self.assertEqual(preview.track_value(track, 20), [100, 0])
        vis = {"property": "visible", "keys": [{"frame": 0, "value": False},
                                               {"frame": 10, "value": True}]}
        self.assertEqual([preview.track_value(vis, f) for f in (0, 9, 10)], [False, False, True])


@unittest.skipUnless((CONTENT / "scenes").is_dir(), "no generated pack")
class Pack(unittest.TestCase):
    """The rules the game's code relies on, checked on the committed pack."""

    def setUp(self):
        self.pack = preview.Pack(CONTENT)

    def boxes(self, scene, frame, paths):
        root = preview.tree(self.pack, scene, frame)
        return {p: preview.world_box(self.pack, root, p) for p in paths}

    def test_closed_dialogs_keep_every_button_out_of_reach(self):
        cases = [
            ("exitMenu.csb", "exitOut", ["text/yes", "text/no"]),
            ("exitMenuPort.csb", "exitOut",
             ["text/yes", "text/no", "text/rateus", "text/exitAd_0", "text/exitAd_1"]),
            ("mainAdPort.csb", "policyOutGoing", ["modal/cross", "modal/link", "modal/btnOk"]),
        ]
        for scene, out, buttons in cases:
            for frame in (0, anim(scene, out)[1]):
                with self.subTest(scene=scene, frame=frame):
                    for path, box in self.boxes(scene, frame, buttons).items():
                        self.assertIsNotNone(box, path)
                        self.assertFalse(meets(box), f"{path} reachable at {box}")

    def test_open_dialogs_show_every_button_on_screen(self):
        cases = [
            ("exitMenu.csb", "exitIn", ["text/yes", "text/no", "text/Sprite_1"]),
            ("exitMenuPort.csb", "exitIn",
             ["text/yes", "text/no", "text/rateus", "text/exitAd_0", "text/exitAd_1"]),
            ("mainAdPort.csb", "policyInComing", ["modal/cross", "modal/link", "modal/btnOk",
                                                  "privacyBtn", "newImg"]),
            ("mainAdPort.csb", "adIncoming", ["ad", "ad/cross"]),
            ("levelUpMenu.csb", "star2", ["bg/home", "bg/refresh", "bg/next", "bg/levelNo"]),
        ]
        for scene, opening, buttons in cases:
            with self.subTest(scene=scene, anim=opening):
                for path, box in self.boxes(scene, anim(scene, opening)[1], buttons).items():
                    self.assertTrue(inside(box), f"{path} at {box}")

    def test_the_open_privacy_window_leaves_the_menu_buttons_free(self):
        # Both scenes are centred on the screen at their own size, so their
        # boxes are screen boxes.
        window = self.boxes("mainAdPort.csb", anim("mainAdPort.csb", "policyInComing")[1],
                            ["modal"])["modal"]
        for button, box in self.boxes("MainMenu.csb", 0, ["Play", "moreFun"]).items():
            with self.subTest(button=button):
                self.assertFalse(meets(box, window), f"{button} {box} under {window}")

    def test_the_plain_question_still_fits_when_raised(self):
        root = preview.tree(self.pack, "exitMenu.csb", anim("exitMenu.csb", "exitIn")[1])
        q = preview.child(preview.child(root, "text"), "Sprite_1")
        q["position"][1] += 80
        box = preview.world_box(self.pack, root, "text/Sprite_1")
        board = preview.world_box(self.pack, root, "text")
        self.assertTrue(inside(box, board), f"{box} outside the board {board}")

    def test_ad_opacity_marks_it_shown(self):
        def opacity(frame):
            root = preview.tree(self.pack, "mainAdPort.csb", frame)
            return preview.child(root, "ad").get("opacity", 255)
        self.assertEqual(opacity(0), 0)
        self.assertGreaterEqual(opacity(anim("mainAdPort.csb", "adIncoming")[1]), 251)
        self.assertEqual(opacity(anim("mainAdPort.csb", "adOutGoing")[1]), 0)

    def test_level_up_stars_fill_by_rating(self):
        for name, filled in (("enter", 0), ("star1", 1), ("star2", 2)):
            with self.subTest(name):
                root = preview.tree(self.pack, "levelUpMenu.csb", anim("levelUpMenu.csb", name)[1])
                bg = preview.child(root, "bg")
                scales = [preview.child(bg, f"starFill{i}").get("scale", 1) for i in (1, 2, 3)]
                shown = [s != 0 and s != [0, 0] for s in scales]
                self.assertEqual(shown, [i < filled for i in range(3)])
                self.assertTrue(inside(preview.world_box(self.pack, root, "bg")))

    def test_each_hint_row_points_at_the_next_level(self):
        """Row v's hand, tapping, has its fingertip in level v+1's button."""
        import importlib.util
        spec = importlib.util.spec_from_file_location("sel", TOOLS / "screens" / "selection.py")
        sel = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(sel)
        tap = next(k["frame"] for t in self.pack.scene("HandAni1.csb")["timeline"]["tracks"]
                   if t["node"] == "hand" and t["property"] == "position"
                   for k in t["keys"] if k["value"][1] == 0)
        root = preview.tree(self.pack, "SelectionScene.csb", 0,
                            {"HandPointer": ("HandAni1.csb", tap)})
        hand = preview.child(root, "HandPointer")
        for v, (hand_pos, _star) in enumerate(sel.HINTS):
            with self.subTest(row=v):
                hand["position"] = list(hand_pos)
                tip = preview.world_point(self.pack, root, "HandPointer/hand",
                                          (kit.HAND_TIP_X * kit.HAND_PICTURE_SIZE[0], 0))
                box = preview.world_box(self.pack, root, f"btn{v + 1}")
                self.assertTrue(box[0] <= tip[0] <= box[2] and box[1] <= tip[1] <= box[3],
                                f"tip {tip} misses btn{v + 1} {box}")
                hb = preview.world_box(self.pack, root, "HandPointer/hand")
                self.assertLessEqual(hb[3], 960, "hand cut off at the top")
        for n in range(1, len(levels.HINTS) + 1):
            self.assertTrue(inside(preview.world_box(self.pack, root, f"btn{n}")), f"btn{n}")


    def test_each_levels_next_mark_sits_on_it_with_its_arrow_clear_of_the_others(self):
        start, end = anim("SelectionScene.csb", "ButtonAni")
        for frame in range(start, end + 1, 11):
            root = preview.tree(self.pack, "SelectionScene.csb", frame)
            buttons = {n: preview.world_box(self.pack, root, f"btn{n}") for n in range(1, 11)}
            for n, box in buttons.items():
                with self.subTest(level=n, frame=frame):
                    glow = preview.world_box(self.pack, root, f"next{n}/glow")
                    self.assertAlmostEqual((glow[0] + glow[2]) / 2, (box[0] + box[2]) / 2, 0)
                    self.assertAlmostEqual((glow[1] + glow[3]) / 2, (box[1] + box[3]) / 2, 0)
                    arrow = preview.world_box(self.pack, root, f"next{n}/arrow")
                    self.assertTrue(inside(arrow), f"arrow {arrow} off screen")
                    for other, obox in buttons.items():
                        if other != n:
                            self.assertFalse(meets(arrow, obox), f"arrow {arrow} on btn{other}")

    def test_the_map_dolphins_jump_clear_of_their_frames_edges(self):
        """Nothing of a jump frame touches its picture's edge (a dolphin or a
        ring cut straight), and the first and last frames, which stand still
        between jumps, are calm water alike."""
        frames = [self.pack.picture(f"selectionData/Dolphin/{i}.png") for i in range(1, 25)]
        for i, im in enumerate(frames, start=1):
            with self.subTest(frame=i):
                alpha = im.getchannel("A")
                w, h = im.size
                edges = [alpha.crop(b).getextrema()[1]
                         for b in ((0, 0, w, 1), (0, h - 1, w, h), (0, 0, 1, h), (w - 1, 0, w, h))]
                self.assertEqual(edges, [0, 0, 0, 0], "drawn up to an edge (top, bottom, left, right)")
        self.assertEqual(frames[0].tobytes(), frames[-1].tobytes())


class Marks(unittest.TestCase):
    """The unseen "face" and "number" marks the game traces for the content
    check: each lies on the picture it marks, over what is drawn there."""

    def marks(self):
        pack = preview.Pack(CONTENT)
        for scene in sorted((CONTENT / "scenes").glob("*.csb")):
            stack = [pack.scene(scene.name)["root"]]
            while stack:
                n = stack.pop()
                for c in n.get("children", []):
                    if c.get("name") in ("face", "number"):
                        yield scene.name, n, c, pack.picture(n.get("picture", ""))
                    else:
                        stack.append(c)

    def test_marks_lie_on_drawn_parts_of_their_pictures(self):
        found = set()
        for scene, holder, mark, picture in self.marks():
            found.add(mark["name"])
            with self.subTest(scene=scene, holder=holder.get("name"), mark=mark["name"]):
                self.assertIsNotNone(picture, "a mark needs a picture under it")
                self.assertFalse(mark.get("visible", True), "marks are unseen")
                (x, y), (w, h) = mark["position"], mark["size"]
                self.assertTrue(0 <= x and 0 <= y and x + w <= picture.width
                                and y + h <= picture.height, f"{mark} off {picture.size}")
                # Its middle (node y up, picture y down) is drawn, not clear.
                mid = (int(x + w / 2), int(picture.height - (y + h / 2)))
                self.assertGreaterEqual(picture.getpixel(mid)[3], 128, f"clear at {mid}")
        self.assertEqual(found, {"face", "number"})


def decoded_rms_db(mp3):
    """The RMS level of an MP3 of the pack, decoded by lame."""
    import sound  # noqa: E402
    with tempfile.TemporaryDirectory(prefix="lumarelle-rms-") as d:
        wav = os.path.join(d, "x.wav")
        subprocess.run(["lame", "--silent", "--decode", str(mp3), wav], check=True)
        with wave.open(wav, "rb") as w:
            data = w.readframes(w.getnframes())
    values = struct.unpack("<%dh" % (len(data) // 2), data)
    return sound.rms_db([v / 32768 for v in values])


# The levels' spoken lines: each level's numbered voice files.
VOICE_FOLDERS = ("collect-money", "decorate-shop", "reception-scene", "handspa", "foot-spa",
                 "sandal-making", "magazine-ad", "success-party")
# Sounds that may come over a spoken line and must stay under it.
SOFT_SOUNDS = ("expressions/0.mp3", "expressions/1.mp3", "expressions/2.mp3", "wrong-tap.mp3")


def too_loud(voices, softs, min_gap_db):
    """The soft sounds that are less than min_gap_db under the voices' mean
    RMS level, each with its gap."""
    voice = sum(decoded_rms_db(v) for v in voices) / len(voices)
    out = []
    for s in softs:
        gap = voice - decoded_rms_db(s)
        if gap < min_gap_db:
            out.append((Path(s).name, round(gap, 1)))
    return out


@unittest.skipUnless(shutil.which("lame"), "lame missing")
class Loudness(unittest.TestCase):
    def test_soft_sounds_stay_six_db_under_the_spoken_lines(self):
        import sound  # noqa: E402
        sounds = CONTENT / "sounds"
        voices = [p for f in VOICE_FOLDERS for p in sorted((sounds / f).glob("*.mp3"))]
        self.assertGreater(len(voices), len(VOICE_FOLDERS))
        softs = [sounds / s for s in SOFT_SOUNDS]
        self.assertEqual(too_loud(voices, softs, sound.SOFT_MIN_BELOW_VOICE_DB), [])
        # The rule itself: a sound as loud as the lines, or 3 dB under, fails it.
        with tempfile.TemporaryDirectory(prefix="lumarelle-loud-") as d:
            loud = []
            for i, below in enumerate((0, 3, 9)):
                tone = sound.at_rms(sound.tone(440, 0.5, decay=0.5), sound.VOICE_RMS_DB - below)
                path = Path(d) / f"loud{i}.mp3"
                path.write_bytes(sound.encode_mp3(tone, d))
                loud.append(path)
            self.assertEqual([name for name, _ in too_loud(voices, loud, 6)],
                             ["loud0.mp3", "loud1.mp3"])

    def test_the_music_sits_about_ten_db_below_the_spoken_lines(self):
        voices = sorted((CONTENT / "sounds" / "collect-money").glob("*.mp3"))
        voices.append(CONTENT / "sounds" / "welcome.mp3")
        voice = sum(decoded_rms_db(v) for v in voices) / len(voices)
        music = decoded_rms_db(CONTENT / "sounds" / "bg.mp3")
        self.assertAlmostEqual(voice - music, 10, delta=2,
                               msg=f"voices {voice:.1f} dB, music {music:.1f} dB")


@unittest.skipUnless(shutil.which("espeak-ng") and shutil.which("lame") and shutil.which("sox"),
                     "sound tools missing")
class Determinism(unittest.TestCase):
    def test_two_runs_write_the_same_bytes(self):
        outs = []
        for _ in range(2):
            d = tempfile.mkdtemp(prefix="lumarelle-pack-")
            self.addCleanup(shutil.rmtree, d, ignore_errors=True)
            subprocess.run([sys.executable, str(TOOLS / "generate.py"), d, "--only", "common",
                            "levelup"], check=True, capture_output=True)
            outs.append({str(p.relative_to(d)): p.read_bytes()
                         for p in Path(d).rglob("*") if p.is_file()})
        self.assertTrue(outs[0])
        self.assertEqual(outs[0].keys(), outs[1].keys())
        for k in outs[0]:
            self.assertEqual(outs[0][k], outs[1][k], k)


if __name__ == "__main__":
    unittest.main()
