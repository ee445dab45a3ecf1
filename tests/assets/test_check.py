"""tools/assets/check.py catches what makes a find unfair: a decoy that looks like
or is of the kind of an object, a hit rectangle too small, two objects called
alike. Runs the checks on the committed assets and on seeded faults."""

import copy
import os
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "assets"))

try:
    import check
    import gfx
    import levels
    from PIL import Image
except (ImportError, SystemExit) as e:
    print(f"skipped: {e}")
    sys.exit(77)
if not all(os.path.isfile(f) for f in (gfx.EMOJI_FONT, gfx.SANS_BOLD)):
    print("skipped: the generator's fonts are not installed (tools/setup --assets)")
    sys.exit(77)

ASSETS = os.path.join(ROOT, "assets")


def seeded(level, decoy):
    themes = copy.deepcopy(levels.THEMES)
    themes[level]["decoys"] += decoy
    return {level: themes[level]}


class CheckTest(unittest.TestCase):
    def checker(self, root=ASSETS):
        return check.Checker(root)

    def test_committed_assets_pass(self):
        c = self.checker()
        c.objects()
        c.dense()
        c.names()
        c.type_sizes()
        c.decoys()
        self.assertEqual(c.failures, [])

    def test_decoy_of_an_objects_kind_fails(self):
        for level, decoy, kind in [(3, "🐟", "fish"), (10, "🌛", "moon"), (8, "⚒", "hammer"), (9, "🛹", "skate")]:
            with self.subTest(decoy=decoy):
                c = self.checker()
                c.decoys(seeded(level, decoy))
                self.assertTrue(any(decoy in f and kind in f for f in c.failures), c.failures)

    def test_look_alike_of_another_kind_fails(self):
        # a star that the kind table does not tie to the glowing star: the picture comparison catches it
        kinds = dict(levels.KINDS)
        kinds.pop("star")
        saved, levels.KINDS = levels.KINDS, kinds
        try:
            c = self.checker()
            c.decoys(seeded(10, "⭐"))
        finally:
            levels.KINDS = saved
        self.assertTrue(any("⭐ looks like object 10" in f for f in c.failures), c.failures)

    def test_names_alike_fail(self):
        themes = copy.deepcopy({1: levels.THEMES[1]})
        themes[1]["objects"][1] = ("🥄", "Teapot")
        c = self.checker()
        c.names(themes)
        self.assertTrue(any('two objects are called "Teapot"' in f for f in c.failures), c.failures)

    def test_words_below_11_css_px_on_the_phone_fail(self):
        # "Toadstool" without its soft hyphen fits its card on one line only at 21 units (10.7 CSS px)
        themes = copy.deepcopy({2: levels.THEMES[2]})
        themes[2]["objects"][4] = ("🍄", "Toadstool")
        long_word = copy.deepcopy({1: levels.THEMES[1]})
        long_word[1]["objects"][1] = ("🥄", "Extraordinarily")
        cases = [(dict(themes=themes), 'L2_thumb_05.png: "Toadstool" is set at 21 units'),
                 (dict(themes=long_word), 'L1_thumb_02.png: "Extraordinarily"'),
                 (dict(popup_words={"Levle-Completed_po.png": ("You found every one of the ten hidden objects",
                                                               "All ten found!", "🔎")}),
                  'Levle-Completed_po.png: "You found every one of the ten hidden objects"'),
                 (dict(pills={"continue.png": ((220, 80), "Continue playing", None, "next")}),
                  'continue.png: "Continue playing"')]
        for seeded_tables, message in cases:
            with self.subTest(message=message):
                c = self.checker()
                c.type_sizes(**seeded_tables)
                self.assertTrue(any(message in f and "needs 22" in f for f in c.failures), c.failures)

    def test_small_or_overlapping_hit_rectangle_fails(self):
        # L4 object 09 stands against the right edge, L1 objects 07 and 10 are 74 apart
        cases = [("L4_object_09.png", (48, 48), "smaller than 72"),
                 ("L1_object_05.png", (72, 60), "smaller than 72"),
                 ("L1_object_07.png", (80, 80), "overlap"),
                 ("L10_object_08.png", (72, 72), "dips into the panel")]
        for name, size, message in cases:
            with self.subTest(name=name, size=size), tempfile.TemporaryDirectory() as tmp:
                for f in os.listdir(ASSETS):
                    if "_object_" in f or f.endswith("_bg.png"):
                        shutil.copy(os.path.join(ASSETS, f), tmp)
                with Image.open(os.path.join(ASSETS, name)) as im:
                    im.convert("RGBA").resize(size).save(os.path.join(tmp, name))
                c = self.checker(tmp)
                c.objects()
                self.assertTrue(any(message in f and name in f for f in c.failures), c.failures)


    def test_2x_picture_not_twice_its_1x_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            shutil.copytree(os.path.join(ASSETS, "2x"), os.path.join(tmp, "2x"))
            for f in os.listdir(os.path.join(tmp, "2x")):
                shutil.copy(os.path.join(ASSETS, f), tmp)
            with Image.open(os.path.join(ASSETS, "L1_thumb_01.png")) as im:
                im.save(os.path.join(tmp, "2x", "L1_thumb_01.png"))  # the 1x picture in the 2x set
            os.remove(os.path.join(tmp, "2x", "L2_object_03.png"))
            c = self.checker(tmp)
            c.dense()
        self.assertTrue(any("2x/L1_thumb_01.png" in f and "not twice" in f for f in c.failures), c.failures)
        self.assertTrue(any("2x/L2_object_03.png: missing" in f for f in c.failures), c.failures)


if __name__ == "__main__":
    unittest.main()
