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
