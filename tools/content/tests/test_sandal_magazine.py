"""What the sandal and magazine levels rely on in their scene files: holding a
rest frame never undoes what the child rubbed or dragged, the sandal's heel
stage holds frames 90 and 130 alike, a tool taken mid-pulse settles to its
tray size, and the ribbon grid shows only through its own animation.

    python3 -m unittest discover -s tools/content/tests
"""

import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))

import preview  # noqa: E402

CONTENT = HERE.parent.parent.parent / "content"

SANDAL_REST = [40, 90, 130, 310, 480, 620, 770]
MAGAZINE_REST = [30, 140, 370, 490, 590, 640, 770, 990, 1220, 1310, 1400]


@unittest.skipUnless((CONTENT / "scenes").is_dir(), "no generated pack")
class SandalAndMagazine(unittest.TestCase):
    def setUp(self):
        self.pack = preview.Pack(CONTENT)

    def tracks(self, scene, node=None, prop=None):
        return [t for t in self.pack.scene(scene)["timeline"]["tracks"]
                if (node is None or t["node"] == node) and (prop is None or t["property"] == prop)]

    def test_rest_frames_leave_rubbed_and_dragged_things_alone(self):
        cases = [
            ("SandleMaking.csb", "sandal2", "opacity", SANDAL_REST),
            ("SandleMaking.csb", "item1", "position", SANDAL_REST),
            ("SandleRibbonBg.csb", "btn1", "position", [40, 130, 220, 310]),
            ("SandleRibbonBg.csb", "btn4", "position", [40, 130, 220, 310]),
            ("MagzineADD.csb", "page/2", "opacity", MAGAZINE_REST),
            ("MagzineADD.csb", "page/3", "opacity", MAGAZINE_REST),
            ("MagzineADD.csb", "page/4", "opacity", MAGAZINE_REST),
            ("MagzineADD.csb", "Pencil", "position", MAGAZINE_REST),
            ("MagzineADD.csb", "btn8", "position", MAGAZINE_REST),
            ("MagzineCapturing.csb", "Item2", "position", [160]),
        ]
        for scene, node, prop, rests in cases:
            for t in self.tracks(scene, node, prop):
                for rest in rests:
                    with self.subTest(scene=scene, node=node, prop=prop, rest=rest):
                        self.assertIsNone(preview.track_value(t, rest))

    def test_heel_stage_holds_ninety_as_it_holds_one_thirty(self):
        for t in self.tracks("SandleMaking.csb"):
            a, b = preview.track_value(t, 90), preview.track_value(t, 130)
            with self.subTest(node=t["node"], prop=t["property"]):
                self.assertEqual(a, b)

    def test_a_tool_taken_mid_pulse_settles_to_its_tray_size(self):
        # holding a rest frame outside a pulse's keys would leave the tool
        # as big as the pulse had made it
        for n, rest in ((2, 90), (3, 90), (4, 310), (5, 480), (6, 620)):
            tracks = self.tracks("SandleMaking.csb", f"item{n}", "scale")
            with self.subTest(item=n):
                self.assertTrue(tracks)
                for t in tracks:
                    self.assertEqual(preview.track_value(t, rest), [1, 1])

    def test_ribbon_grid_shows_only_through_its_animation(self):
        tl = self.pack.scene("SandleMaking.csb")["timeline"]
        coming = next(a for a in tl["animations"] if a["name"] == "RibbonGridComing")
        for t in self.tracks("SandleMaking.csb", "Ribbongrid"):
            with self.subTest(prop=t["property"]):
                self.assertGreaterEqual(t["keys"][0]["frame"], coming["start"])
                self.assertLessEqual(t["keys"][-1]["frame"], coming["end"])
        root = preview.tree(self.pack, "SandleMaking.csb", 0)
        self.assertFalse(preview.child(root, "Ribbongrid").get("visible", True))


if __name__ == "__main__":
    unittest.main()
