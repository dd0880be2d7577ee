"""The checker's reading of a launch-to-end trace: the story it accepts and
the faults it names."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

import check  # noqa: E402
import levels  # noqa: E402

LEVELS = levels.CLASSES


def enter(name):
    return {"event": "scene", "phase": "enter", "name": name}


def story(levels=range(1, len(LEVELS) + 1), popups=range(1, len(LEVELS)), ends=1):
    """Launch, menu and map, then each level followed by its popup."""
    recs = [enter("Policy"), enter("MainMenu"), enter("GamePlaySceneSelection")]
    for n in levels:
        recs.append(enter(LEVELS[n - 1]))
        recs.append({"event": "scene", "phase": "ready", "name": LEVELS[n - 1]})
        if n in popups:
            recs.append({"event": "popup", "level": n, "rating": 1})
    recs += [{"event": "endpanel"}] * ends
    return recs


class StoryTest(unittest.TestCase):
    def test_the_whole_story_passes(self):
        self.assertEqual(check.story_faults(story(), LEVELS), [])

    def test_faults_are_named(self):
        back_to_map = story()
        at = back_to_map.index(enter("GamePlaySceneSpa"))
        back_to_map.insert(at, enter("GamePlaySceneSelection"))
        cases = [
            ("a level left out", story(levels=[n for n in range(1, len(LEVELS) + 1) if n != 4],
                                       popups=[n for n in range(1, len(LEVELS)) if n != 4]),
             ["levels entered", "popups", "level 5 entered after popup 3"]),
            ("no end panel", story(ends=0), ["0 end panels"]),
            ("two end panels", story(ends=2), ["2 end panels"]),
            ("a popup missing", story(popups=[n for n in range(1, len(LEVELS)) if n != 6]),
             ["popups", "level 7 entered after level 6"]),
        ]
        for name, records, expected in cases:
            with self.subTest(name):
                text = "\n".join(check.story_faults(records, LEVELS))
                for part in expected:
                    self.assertIn(part, text)
        # In order with every popup, but level 4 was started from the map.
        self.assertEqual(check.story_faults(back_to_map, LEVELS),
                         ["level 4 entered after screen GamePlaySceneSelection"])


class RunFaultsTest(unittest.TestCase):
    def test_a_label_no_row_has_fails_the_run_by_name(self):
        steps = [enter("GamePlaySceneCollectMoney"), {"event": "sound", "file": "sounds/a.mp3"}]
        self.assertEqual(check.run_faults(True, steps), [])
        mistyped = steps + [{"event": "missing", "kind": "row", "name": "money come"}] * 2
        # Named once, beside the end the run never reached for want of it.
        self.assertEqual(check.run_faults(True, mistyped), ["missing row: money come"])
        self.assertEqual(check.run_faults(False, mistyped),
                         ["the run did not reach its end", "missing row: money come"])


if __name__ == "__main__":
    unittest.main()


def offer(label, box, t=0):
    return {"t": t, "event": "offer", "label": label, "level": 1, "box": box}


def hint(box, shown=True, source="story", t=0):
    return {"t": t, "event": "hint", "box": box, "source": source, "shown": shown}


def touch(row, t=0):
    return {"t": t, "event": "touch", "x": 0, "y": 0, "row": row}


class GuidanceTest(unittest.TestCase):
    COIN = [100, 100, 80, 80]

    def test_a_step_with_a_hint_at_it_passes(self):
        cases = [
            ("hint after the offer", [offer("coin", self.COIN), hint([150, 150, 44, 44]),
                                       touch("coin")]),
            ("hint already showing", [hint(self.COIN), offer("coin", self.COIN),
                                       touch("coin")]),
            ("idle nudge, gone at the touch", [offer("coin", self.COIN),
                                                hint(self.COIN, source="idle"),
                                                hint(self.COIN, False, "idle"),
                                                touch("coin")]),
            ("offered, never taken", [offer("coin", self.COIN), touch(None)]),
        ]
        for name, records in cases:
            with self.subTest(name):
                self.assertEqual(check.unguided_steps(records), [])

    def test_unguided_steps_are_named(self):
        cases = [
            ("no hint", [offer("coin", self.COIN), touch(None), touch("coin", 5)]),
            ("a hint elsewhere", [offer("coin", self.COIN), hint([300, 300, 44, 44]),
                                  touch("coin")]),
            ("a hint gone before the offer", [hint(self.COIN), hint(self.COIN, False),
                                              offer("coin", self.COIN), touch("coin")]),
            ("a hint of the level before", [hint(self.COIN), enter("GamePlaySceneSpa"),
                                            offer("coin", self.COIN), touch("coin")]),
            ("edges only touching", [offer("coin", self.COIN), hint([180, 100, 44, 44]),
                                     touch("coin")]),
        ]
        for name, records in cases:
            with self.subTest(name):
                faults = check.unguided_steps(records)
                self.assertEqual(len(faults), 1, faults)
                self.assertIn('"coin"', faults[0])


class CoveredTest(unittest.TestCase):
    def test_a_target_under_an_opaque_pixel_is_named(self):
        from PIL import Image
        picture = Image.new("RGBA", (10, 10), (0, 0, 0, 0))
        picture.putpixel((2, 3), (255, 0, 0, 255))
        def cover(x, y):
            return {"event": "cover", "label": "coin", "level": 1, "picture": "p.png",
                    "x": x, "y": y}
        cases = [("opaque", [cover(2, 3)], 1), ("see-through", [cover(5, 5)], 0),
                 ("outside the picture", [cover(20, 3)], 0), ("none", [], 0)]
        for name, records, faults in cases:
            with self.subTest(name):
                found = check.covered_targets(records, pictures=lambda path: picture)
                self.assertEqual(len(found), faults, found)
                if faults:
                    self.assertIn('"coin" is under p.png', found[0])


class ButtonsTest(unittest.TestCase):
    def button(self, name, box, level=1):
        return {"event": "button", "level": level, "name": name, "box": box}

    def test_buttons_clear_of_each_other_and_the_edges_pass(self):
        records = [self.button("home", [30, 840, 60, 60]), self.button("next", [90, 840, 60, 60]),
                   enter("GamePlaySceneDecorShop"), self.button("home", [30, 840, 60, 60], 2)]
        self.assertEqual(check.crowded_buttons(records), [])

    def test_crowded_buttons_are_named(self):
        cases = [
            ("overlapping", [self.button("home", [15, 825, 90, 90]),
                             self.button("sound", [70, 830, 80, 80])],
             "the home and sound buttons overlap"),
            ("below the bottom", [self.button("home", [15, -15, 90, 90])],
             "the home button [15, -15, 90, 90] is partly off the screen"),
            ("past the right edge", [self.button("photo", [555, 825, 90, 90])],
             "the photo button"),
        ]
        for name, records, expected in cases:
            with self.subTest(name):
                faults = check.crowded_buttons(records)
                self.assertEqual(len(faults), 1, faults)
                self.assertIn(expected, faults[0])


class ButtonHitBoxTest(unittest.TestCase):
    def test_a_hit_box_smaller_than_a_finger_is_named(self):
        def button(hit, where=None, box=(40, 840, 60, 60)):
            r = {"event": "button", "name": "home", "box": list(box)}
            r.update(where or {"level": 3})
            if hit is not None:
                r["hit"] = hit
            return r
        cases = [
            ("grown round the picture", [button([26, 826, 88, 88])], None),
            ("as drawn, no smaller", [button([26, 826, 88, 87.6])], None),
            ("too narrow", [button([26, 826, 87, 88])], "level 3: the home button"),
            ("too low", [button([40, 840, 88, 60])], "takes taps only in [40, 840, 88, 60]"),
            ("no hit box: the drawn one counts", [button(None)], "level 3: the home button"),
            ("no hit box, drawn big enough", [button(None, box=(0, 0, 90, 90))], None),
            ("on a screen", [button([540, 20, 60, 60], {"screen": "GamePlaySceneSelection"})],
             "GamePlaySceneSelection: the home button"),
        ]
        for name, records, expected in cases:
            with self.subTest(name):
                faults = check.small_button_hit_boxes(records)
                self.assertEqual(len(faults), 1 if expected else 0, faults)
                if expected:
                    self.assertIn(expected, faults[0])


class HandOnFaceTest(unittest.TestCase):
    FACE = [100, 500, 90, 90]

    def test_a_hand_over_a_face_is_named(self):
        def shown(hand, faces, source="story", visible=True):
            return {"event": "hint", "t": 2.0, "box": [0, 0, 44, 44], "source": source,
                    "shown": visible, "hand": hand, "faces": faces}
        cases = [
            ("palm on the face", [shown([150, 450, 96, 90], [self.FACE])], 1),
            ("the idle hand too", [shown([150, 450, 96, 90], [self.FACE], "idle")], 1),
            ("beside it", [shown([190, 450, 96, 90], [self.FACE])], 0),
            ("below it", [shown([100, 380, 96, 120], [self.FACE])], 0),
            ("no faces on stage", [shown([150, 450, 96, 90], [])], 0),
            ("a hint going", [shown([150, 450, 96, 90], [self.FACE], visible=False)], 0),
            ("a ring, no hand", [{"event": "hint", "box": [0, 0, 44, 44], "source": "idle",
                                  "shown": True}], 0),
        ]
        for name, records, faults in cases:
            with self.subTest(name):
                found = check.hands_on_faces([enter("GamePlaySceneSpa")] + records)
                self.assertEqual(len(found), faults, found)
                if faults:
                    self.assertIn("GamePlaySceneSpa", found[0])
                    self.assertIn("covers the face", found[0])


class HandOnNumberTest(unittest.TestCase):
    BUTTON = [300, 20, 96, 96]    # what the hand points at
    NUMBER = [332, 51, 32, 34]    # its number, in the middle

    def test_a_hand_over_the_pointed_number_is_named(self):
        def shown(hand, numbers, finger=None, box=None, visible=True, source="story"):
            r = {"event": "hint", "t": 1.0, "box": box or self.BUTTON, "source": source,
                 "shown": visible, "hand": hand, "faces": [], "numbers": numbers}
            if finger:
                r["finger"] = finger
            return r
        # The hand from above, its fingertip tapping (348, y).
        def tapping(y, numbers):
            return shown([313, y + 46, 96, 90], numbers, finger=[336, y + 12, 23, 34])
        cases = [
            # The fingertip low in the middle: the finger lies over the number.
            ("finger on the number", [tapping(40, [self.NUMBER])], "finger"),
            # The fingertip high in the middle: the palm hangs over it.
            ("palm on the number", [shown([313, 80, 96, 90], [self.NUMBER])], "palm"),
            ("the idle hand too",
             [shown([313, 80, 96, 90], [self.NUMBER], source="idle")], "palm"),
            # The same hand shown again (moved back) is one fault.
            ("shown again", [tapping(40, [self.NUMBER])] * 2, "finger"),
            # The fingertip on the rim: the number stays seen.
            ("tip on the rim", [tapping(110, [self.NUMBER])], None),
            ("another thing's number", [tapping(110, [self.NUMBER, [330, 130, 40, 40]])], None),
            ("no numbers on stage", [tapping(40, [])], None),
            ("a hint going", [shown([313, 80, 96, 90], [self.NUMBER], visible=False)], None),
            ("a ring, no hand", [{"event": "hint", "box": self.BUTTON, "source": "idle",
                                  "shown": True, "numbers": [self.NUMBER]}], None),
        ]
        for name, records, part in cases:
            with self.subTest(name):
                found = check.hands_on_numbers([enter("GamePlaySceneSelection")] + records)
                self.assertEqual(len(found), 1 if part else 0, found)
                if part:
                    self.assertIn("GamePlaySceneSelection", found[0])
                    self.assertIn("hand's %s" % part, found[0])
                    self.assertIn("covers the number", found[0])


class MapRowsTest(unittest.TestCase):
    HOME = {"event": "button", "level": 3, "name": "home", "box": [30, 0, 60, 60]}
    SOUND = {"event": "button", "level": 3, "name": "sound", "box": [100, 0, 60, 60]}

    def test_the_home_button_is_tapped_once_the_level_takes_touches(self):
        offer = {"event": "offer", "t": 10.5, "label": "open board", "box": [0, 0, 9, 9]}
        later = dict(offer, t=30.0, label="desk item 1")
        down, up = check.home_tap([self.SOUND, self.HOME, offer, later])
        self.assertEqual((down["kind"], up["kind"]), ("down", "up"))
        self.assertEqual((down["x"], down["y"]), (60, 30))
        self.assertEqual((up["x"], up["y"]), (60, 30))
        self.assertGreater(down["t"], 10.5)
        self.assertLess(down["t"], up["t"])
        self.assertLess(up["t"], 30.0)

    def test_without_a_home_button_or_an_offer_there_is_no_tap(self):
        offer = {"event": "offer", "t": 10.5, "label": "open board", "box": [0, 0, 9, 9]}
        for name, records in (("no home", [self.SOUND, offer]), ("no offer", [self.HOME]),
                              ("nothing", [])):
            with self.subTest(name):
                self.assertIsNone(check.home_tap(records))

    def test_a_run_that_never_shows_the_map_hint_fails(self):
        hint = {"event": "hint", "shown": True, "box": [0, 0, 9, 9], "hand": [0, 9, 9, 9]}
        gone = dict(hint, shown=False)
        cases = [
            ("map and its hint",
             [enter("GamePlaySceneSelection"), {"event": "quit", "status": 0}, hint, gone], 0),
            # The level fading out traces its own hand; the map none.
            ("the level's hand only", [hint, enter("GamePlaySceneSelection"), gone], 1),
            ("a ring, no hand", [enter("GamePlaySceneSelection"), dict(hint, hand=None)], 1),
            ("no map", [enter("GamePlaySceneReceptionScene"), hint], 1),
        ]
        for name, records, faults in cases:
            with self.subTest(name):
                self.assertEqual(len(check.map_hinted(records)), faults)
