"""Check the generated asset folder against what the game loads.

Usage: /usr/bin/python3 tools/assets/check.py ASSETS_DIR [--no-rerun]

Checks that every file the game names exists and decodes, that pictures have
the sizes the scenes lay out (objects, thumbnails, panel, buttons, popups,
title and level select), that every hidden object's picture (its hit
rectangle) is at least 72 on its shorter side, above the panel strip, clear of
the other objects of its level and shows nothing outside the 1024 x 768
background, that the 2x set is twice the 1x pictures' sizes, that captions are
distinct, that the words on pictures (captions, popups, buttons) are set at
11 CSS px or more on an 844 x 390 phone, that no decoy is of the kind
of one of its level's objects or looks like its picture, that the hint marker ("right.plist") stands out at 3:1 contrast or
more against every background where it can show, that particle definitions
carry every key, that sounds are 16-bit 44.1 kHz with
-3 dBFS peaks and silent ends, and (unless --no-rerun) that two fresh runs of
the generator give byte-identical files. Exits 1 listing every failure.
"""

import argparse
import filecmp
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

try:
    import numpy as np
    from PIL import Image, ImageFont
except ImportError:
    sys.exit("check: Pillow or numpy is missing; run with Debian's /usr/bin/python3 (python3-pil, python3-numpy)")

import alike  # noqa: E402
import level  # noqa: E402
import levels  # noqa: E402
import scenes  # noqa: E402
import ui  # noqa: E402
import wide  # noqa: E402
from levels import DENSE, DESIGN_H, DESIGN_W, HIT_MIN, PANEL_TOP, POSITIONS, THEMES  # noqa: E402

PANEL_UI = ["pnl_frame.png", "home_btn.png", "pause_btn.png", "sound_on_btn.png", "sound_off_btn.png"]
HINTS = [f"hint_{i:02d}.png" for i in range(1, 17)]
POPUPS = ["popup_background.png", "Levle-Completed_po.png", "Game-Over_po.png", "Pause_po.png",
          "continue.png", "restart.png", "play.png"]
TITLE = ["mainscreen_bg.png", "title.png", "character.png", "mainscreen_play.png"]
SELECT = ["levelscreen_bg.png", "btn_back.png", "levelscreen_next_btn.png", "levelscreen_back_btn.png"] + \
         [f"levelscreen_level_{i:02d}.png" for i in range(1, 11)]
PLISTS = ["Star.plist", "right.plist", "right2.plist", "star_color_bg.plist"]
SOUNDS = ["Button Tap.wav", "Correct_tap.mp3", "Wrong_tap.wav", "Level_Finish.mp3", "magical_stars.mp3",
          "fire.mp3", "news_intro.mp3"]
LEVEL_PICTURES = [n for lv in range(1, 11) for n in
                  [f"L{lv}_bg.png"] + [f"L{lv}_object_{k:02d}.png" for k in range(1, 11)] +
                  [f"L{lv}_thumb_{k:02d}.png" for k in range(1, 11)]]
BACKDROPS = [f"L{lv}_bg.png" for lv in range(1, 11)] + ["mainscreen_bg.png", "levelscreen_bg.png"]
SIDES = [wide.sides_name(n) for n in BACKDROPS]
NAMED = LEVEL_PICTURES + SIDES + PANEL_UI + HINTS + POPUPS + TITLE + SELECT + PLISTS + SOUNDS + ["Arial.ttf", "LICENSES.md"]

PLIST_KEYS = {
    "textureFileName": "string", "maxParticles": "integer",
    **{k: "real" for k in (
        "duration emissionRate particleLifespan particleLifespanVariance angle angleVariance speed speedVariance "
        "gravityx gravityy sourcePositionVariancex sourcePositionVariancey startParticleSize "
        "startParticleSizeVariance finishParticleSize finishParticleSizeVariance rotationStart "
        "rotationStartVariance rotationEnd rotationEndVariance").split()},
    **{f"{p}{c}": "real" for p in ("startColor", "startColorVariance", "finishColor", "finishColorVariance")
       for c in ("Red", "Green", "Blue", "Alpha")},
}


class Checker:
    def __init__(self, root):
        self.root = root
        self.failures = []
        self._sizes = {}

    def fail(self, msg):
        self.failures.append(msg)

    def path(self, name):
        return os.path.join(self.root, name)

    def size(self, name):
        """Pixel size of a picture, or None (and a failure) when it does not decode."""
        if name not in self._sizes:
            try:
                with Image.open(self.path(name)) as im:
                    im.load()
                    if im.format != "PNG":
                        self.fail(f"{name}: is {im.format}, not PNG")
                    self._sizes[name] = im.size
            except Exception as e:  # noqa: BLE001 - any decoding error is a failure to report
                self.fail(f"{name}: does not decode as a picture ({e})")
                self._sizes[name] = None
        return self._sizes[name]

    def expect(self, name, w_range, h_range):
        s = self.size(name)
        if s is None:
            return
        (w0, w1), (h0, h1) = w_range, h_range
        if not (w0 <= s[0] <= w1 and h0 <= s[1] <= h1):
            self.fail(f"{name}: {s[0]} x {s[1]} px, expected width {w0}..{w1} and height {h0}..{h1}")

    # ------------------------------------------------------------ checks

    def files_exist(self):
        missing = [n for n in NAMED if not os.path.isfile(self.path(n))]
        for n in missing:
            self.fail(f"missing file: {n}")
        return not missing

    def pictures(self):
        for lv in range(1, 11):
            self.expect(f"L{lv}_bg.png", (1024, 1024), (768, 768))
            for k in range(1, 11):
                self.expect(f"L{lv}_thumb_{k:02d}.png", (100, 108), (90, 100))
        self.expect("pnl_frame.png", (1024, 1024), (110, 120))
        for n in PANEL_UI[1:]:
            self.expect(n, (40, 72), (40, 72))
        for n in HINTS:
            self.expect(n, (80, 100), (80, 100))
        if len({self.size(n) for n in HINTS}) != 1:
            self.fail("hint_01..hint_16: frames differ in size, so the recharge would jump")
        self.expect("popup_background.png", (600, 680), (400, 480))
        for n in POPUPS[1:4]:
            if self.size(n) != self.size("popup_background.png"):
                self.fail(f"{n}: {self.size(n)} px, expected the backdrop's size {self.size('popup_background.png')}")
        for n in POPUPS[4:]:
            self.expect(n, (190, 250), (64, 96))
        for n in ("mainscreen_bg.png", "levelscreen_bg.png"):
            self.expect(n, (1024, 1024), (768, 768))
        for n in SELECT[1:4]:
            self.expect(n, (40, 86), (40, 86))
        self.expect("mainscreen_play.png", (160, 300), (60, 120))
        self.sides()
        self.title_layout()
        self.level_select_layout()
        self.popup_layout()

    def sides(self):
        """Each backdrop's sides (wide.py) are as high as it and SIDE wide each, and
        go on from its edges: across each seam of a painted scene the colour steps no
        more than between the design's own columns next to it, where tile and board
        edges step too (the level select's board ends at its frame, so only its size
        is checked)."""
        for name in BACKDROPS:
            sides = wide.sides_name(name)
            if self.size(sides) != (2 * wide.SIDE, DESIGN_H):
                self.fail(f"{sides}: {self.size(sides)} px, expected {(2 * wide.SIDE, DESIGN_H)}")
                continue
            if name == "levelscreen_bg.png":
                continue
            with Image.open(self.path(name)) as d, Image.open(self.path(sides)) as s:
                w = np.asarray(wide.unfold(s.convert("RGB"), d.convert("RGB"))).astype(np.float32)
            for edge, inward in ((wide.SIDE, 1), (wide.SIDE + DESIGN_W - 1, -1)):
                seam = np.abs(w[:, edge] - w[:, edge - inward]).mean()
                inside = max(np.abs(w[:, edge + k * inward] - w[:, edge + (k + 1) * inward]).mean()
                             for k in range(64))  # a tile of the kitchen
                if seam > 1.5 * inside + 2:
                    self.fail(f"{sides}: steps {seam:.1f} across the {'left' if inward > 0 else 'right'} edge of "
                              f"{name}, {inside:.1f} between its own columns")

    def title_layout(self):
        title, play, char = self.size("title.png"), self.size("mainscreen_play.png"), self.size("character.png")
        if None in (title, play, char):
            return
        # the title rests at (303, 481) wobbling 2 degrees, the play button at (170, 227)
        a = math.radians(2)
        tw = title[0] * math.cos(a) + title[1] * math.sin(a)
        th = title[0] * math.sin(a) + title[1] * math.cos(a)
        if 481 - th / 2 < 227 + play[1] / 2:
            self.fail(f"title.png: {title} px reaches down onto the play button")
        if 303 - tw / 2 < 0 or 481 + th / 2 > DESIGN_H:
            self.fail(f"title.png: {title} px runs off the screen at (303, 481)")
        cx, cy = 767.58075, 357.044647
        if cx - char[0] / 2 < 0 or cx + char[0] / 2 > DESIGN_W or cy - char[1] / 2 < 0 or cy + char[1] / 2 > DESIGN_H:
            self.fail(f"character.png: {char} px runs off the screen at ({cx:.0f}, {cy:.0f})")
        if 303 + tw / 2 > cx - char[0] / 2:
            self.fail("title.png and character.png overlap")

    def level_select_layout(self):
        slots = [(210, 513), (541, 399), (840, 494), (239, 224), (839, 203)]
        buttons = [("levelscreen_back_btn.png", 445), ("btn_back.png", 539), ("levelscreen_next_btn.png", 632)]
        boxes = []
        for i in range(10):
            s = self.size(f"levelscreen_level_{i + 1:02d}.png")
            if s is None:
                return
            x, y = slots[i % 5]
            boxes.append((f"levelscreen_level_{i + 1:02d}.png", x, y, s))
        for n, x in buttons:
            s = self.size(n)
            if s is None:
                return
            boxes.append((n, x, 112, s))

        def overlap(a, b):
            return abs(a[1] - b[1]) * 2 < a[3][0] + b[3][0] and abs(a[2] - b[2]) * 2 < a[3][1] + b[3][1]
        for i, a in enumerate(boxes):
            if a[1] - a[3][0] / 2 < 0 or a[1] + a[3][0] / 2 > DESIGN_W or a[2] - a[3][1] / 2 < 0 or \
                    a[2] + a[3][1] / 2 > DESIGN_H:
                self.fail(f"{a[0]}: runs off the level select screen")
            for b in boxes[i + 1:]:
                same_page = not (a[0].startswith("levelscreen_level") and b[0].startswith("levelscreen_level")) or \
                    (int(a[0][-6:-4]) - 1) // 5 == (int(b[0][-6:-4]) - 1) // 5
                if same_page and overlap(a, b):
                    self.fail(f"{a[0]} and {b[0]} overlap on the level select screen")

    def popup_layout(self):
        """The title words stay clear of the popup's button: no opaque title
        pixel may lie under the button's rectangle."""
        for title, button, y in (("Levle-Completed_po.png", "continue.png", 280), ("Game-Over_po.png", "restart.png", 300),
                                 ("Pause_po.png", "play.png", 250)):
            ts, bs = self.size(title), self.size(button)
            if ts is None or bs is None:
                continue
            with Image.open(self.path(title)) as im:
                alpha = im.convert("RGBA").getchannel("A")
            top = round(ts[1] / 2 + (DESIGN_H / 2 - y) - bs[1] / 2)
            left = round(ts[0] / 2 - bs[0] / 2)
            box = alpha.crop((left, top, left + bs[0], top + bs[1]))
            if box.getextrema()[1] > 16:
                self.fail(f"{title}: its drawing reaches under {button} at design y {y}")
            if alpha.crop((0, ts[1] // 2, ts[0], ts[1])).getextrema()[1] > 16 and \
                    alpha.crop((0, 0, ts[0], ts[1] // 2)).getextrema()[1] <= 16:
                self.fail(f"{title}: the words are not in the upper half")

    def objects(self):
        """Hit rectangles: every object's picture (the rectangle a tap must meet) at
        least HIT_MIN on its shorter side, or as tall as the room above the panel
        allows and as large in area; above the panel strip, clear of the other
        objects, its centre and everything it shows inside the design picture."""
        for lv, positions in POSITIONS.items():
            boxes = []
            for k, (x, y) in enumerate(positions, 1):
                name = f"L{lv}_object_{k:02d}.png"
                s = self.size(name)
                if s is None:
                    continue
                w, h = s
                if not (0 < x < DESIGN_W and PANEL_TOP < y < DESIGN_H):
                    self.fail(f"{name}: centre ({x}, {y}) lies outside the picture area")
                room = 2 * (y - PANEL_TOP)
                if min(w, h) < min(HIT_MIN, room) or w * h < min(HIT_MIN, room) * HIT_MIN:
                    self.fail(f"{name}: {w} x {h}: a hit rectangle smaller than {HIT_MIN} x {HIT_MIN}")
                if y - h / 2 < PANEL_TOP:
                    self.fail(f"{name}: bottom edge at design y {y - h / 2} dips into the panel (below {PANEL_TOP})")
                if y + h / 2 > DESIGN_H:
                    self.fail(f"{name}: {w} x {h} at ({x}, {y}) runs past the picture's top")
                with Image.open(self.path(name)) as im:
                    shown = im.convert("RGBA").getchannel("A").getbbox()
                if shown and (x - w / 2 + shown[0] < 0 or x - w / 2 + shown[2] > DESIGN_W):
                    self.fail(f"{name}: what it shows spans x {x - w / 2 + shown[0]:g}..{x - w / 2 + shown[2]:g}, "
                              f"not wholly inside the {DESIGN_W} wide picture")
                boxes.append((name, x - w / 2, y - h / 2, x + w / 2, y + h / 2))
            for i, a in enumerate(boxes):
                for b in boxes[i + 1:]:
                    # touching edges count as overlap: the game's hit test includes edges
                    if a[1] <= b[3] and b[1] <= a[3] and a[2] <= b[4] and b[2] <= a[4]:
                        self.fail(f"{a[0]} and {b[0]} overlap")
            bg = self.size(f"L{lv}_bg.png")
            if bg and bg != (DESIGN_W, DESIGN_H):
                self.fail(f"L{lv}_bg.png: objects are placed for a {DESIGN_W} x {DESIGN_H} background, not {bg}")

    def dense(self):
        """The 2x set: each picture the same as a 1x one at exactly twice its pixels."""
        folder = self.path(DENSE)
        if not os.path.isdir(folder):
            self.fail(f"missing folder: {DENSE}/ (the 2x set)")
            return
        for n in sorted(os.listdir(folder)):
            one = self.size(n) if os.path.isfile(self.path(n)) else None
            two = self.size(f"{DENSE}/{n}")
            if one is None:
                self.fail(f"{DENSE}/{n}: no 1x picture of that name")
            elif two != (2 * one[0], 2 * one[1]):
                self.fail(f"{DENSE}/{n}: {two[0]} x {two[1]} px, not twice {n}'s {one[0]} x {one[1]}")
        for lv in range(1, 11):
            for k in range(1, 11):
                for n in (f"L{lv}_object_{k:02d}.png", f"L{lv}_thumb_{k:02d}.png"):
                    if not os.path.isfile(os.path.join(folder, n)):
                        self.fail(f"{DENSE}/{n}: missing from the 2x set")

    def names(self, themes=None):
        """Every caption names its object alone (not empty, not shared within a level)."""
        for lv, theme in (themes or THEMES).items():
            captions = [c for _, c in theme["objects"]]
            for c in captions:
                if not c.strip():
                    self.fail(f"level {lv}: an object without a caption")
                    continue
                if captions.count(c) > 1:
                    self.fail(f"level {lv}: two objects are called \"{c}\"")

    def type_sizes(self, themes=None, popup_words=None, pills=None):
        """Words baked into pictures are readable on a phone: the captions, the levels'
        names, the popups' words and the buttons' labels set at TYPE_MIN design units
        or more (11 CSS px on an 844 x 390 phone), by the sizes the generator sets."""
        for name, words, size in level.type_sizes(themes) + ui.type_sizes(popup_words, pills):
            if size < levels.TYPE_MIN:
                self.fail(f"{name}: \"{words}\" is set at {size} units, {size * levels.PHONE_PX_PER_UNIT:.1f} CSS px "
                          f"on an 844 x 390 phone (needs {levels.TYPE_MIN}, {levels.TYPE_MIN_PX} px)")

    def decoys(self, themes=None):
        """No look-alike among a level's decoys: none of the same kind as one of its
        objects, and none that looks like one of its object pictures."""
        themes = themes or THEMES
        for lv, theme in themes.items():
            objects = [(k, o) for k, (o, _) in enumerate(theme["objects"], 1)]
            for d in dict.fromkeys(theme["decoys"]):
                for k, o in objects:
                    if levels.kinds(d) & levels.kinds(o):
                        self.fail(f"level {lv}: decoy {d} is of the kind of object {k:02d} {o} "
                                  f"({', '.join(sorted(levels.kinds(d) & levels.kinds(o)))})")
            pictures = []
            for k, _ in objects:
                with Image.open(self.path(f"L{lv}_object_{k:02d}.png")) as im:
                    pictures.append((k, alike.signature(im)))
            for d in dict.fromkeys(theme["decoys"]):
                signatures = alike.emoji_signatures(d, scenes.GRADES[lv])
                for k, s in pictures:
                    v = min(alike.distance(s, t) for t in signatures)
                    if v < alike.LOOK_ALIKE:
                        self.fail(f"level {lv}: decoy {d} looks like object {k:02d} (distance {v:.2f}, "
                                  f"below {alike.LOOK_ALIKE})")

    def hint_marker(self):
        """The hint marker must stand out wherever it shows: over each object of
        each level, on that level's background. It is drawn as the definition's
        texture tinted by its start colour, at the middle of its size range. Its
        bright and its dark parts are compared, each with what lies under it, by
        WCAG contrast of relative luminance; the better of the two must reach 3:1."""
        entries = self._plist_entries("right.plist")
        if entries is None:
            return
        try:
            texture = entries["textureFileName"].text
            colour = [float(entries[f"startColor{c}"].text) for c in ("Red", "Green", "Blue", "Alpha")]
            size = round((float(entries["startParticleSize"].text) + float(entries["finishParticleSize"].text)) / 2)
        except (KeyError, TypeError, ValueError):
            return  # plists() reports the broken key
        if size <= 0 or not os.path.isfile(self.path(texture)):
            return
        with Image.open(self.path(texture)) as im:
            marker = np.asarray(im.convert("RGBA").resize((size, size), Image.BILINEAR)).astype(np.float64) / 255
        rgb = marker[..., :3] * np.array(colour[:3])
        alpha = marker[..., 3] * colour[3]
        shown = alpha > 0.5
        bright = shown & (_luminance(rgb) >= 0.5)
        dark = shown & (_luminance(rgb) < 0.2)
        worst = None
        for lv, positions in POSITIONS.items():
            try:
                with Image.open(self.path(f"L{lv}_bg.png")) as im:
                    bg = im.convert("RGBA")
            except OSError:
                continue  # pictures() reports it
            for k, (x, y) in enumerate(positions, 1):
                left, top = round(x - size / 2), round(DESIGN_H - y - size / 2)
                under = Image.new("RGBA", (size, size))
                under.alpha_composite(bg.crop((left, top, left + size, top + size)))
                try:
                    with Image.open(self.path(f"L{lv}_object_{k:02d}.png")) as o:
                        obj = o.convert("RGBA")
                except OSError:
                    continue
                under.alpha_composite(obj, ((size - obj.width) // 2, (size - obj.height) // 2))
                below = np.asarray(under).astype(np.float64)[..., :3] / 255
                drawn = alpha[..., None] * rgb + (1 - alpha[..., None]) * below
                best = max((_contrast(_luminance(drawn)[m].mean(), _luminance(below)[m].mean())
                            for m in (bright, dark) if m.any()), default=1.0)
                if worst is None or best < worst[0]:
                    worst = (best, lv, k)
        if worst is not None and worst[0] < 3.0:
            self.fail(f"right.plist: the hint marker shows at only {worst[0]:.2f}:1 contrast over "
                      f"L{worst[1]}_object_{worst[2]:02d}.png on L{worst[1]}_bg.png (needs 3:1)")
        self.hint_contrast = worst

    def _plist_entries(self, name):
        try:
            d = ET.parse(self.path(name)).getroot().find("dict")
        except ET.ParseError:
            return None
        if d is None:
            return None
        kids = list(d)
        return {key.text: val for key, val in zip(kids[0::2], kids[1::2])}

    def plists(self):
        for name in PLISTS:
            try:
                root = ET.parse(self.path(name)).getroot()
            except ET.ParseError as e:
                self.fail(f"{name}: not well-formed XML ({e})")
                continue
            d = root.find("dict")
            if root.tag != "plist" or d is None:
                self.fail(f"{name}: not a <plist><dict> property list")
                continue
            kids = list(d)
            entries = {}
            for key, val in zip(kids[0::2], kids[1::2]):
                entries[key.text] = val
            for key, kind in PLIST_KEYS.items():
                v = entries.get(key)
                if v is None:
                    self.fail(f"{name}: key {key} missing")
                elif v.tag != kind:
                    self.fail(f"{name}: {key} is <{v.tag}>, expected <{kind}>")
                elif kind == "real":
                    try:
                        float(v.text)
                    except (TypeError, ValueError):
                        self.fail(f"{name}: {key} = {v.text!r} is not a number")
            tex = entries.get("textureFileName")
            if tex is not None and not os.path.isfile(self.path(tex.text or "")):
                self.fail(f"{name}: texture {tex.text!r} not found")
            if name == "star_color_bg.plist" and entries.get("duration") is not None and \
                    float(entries["duration"].text) != -1:
                self.fail(f"{name}: the title's star field must run forever (duration -1)")

    def sounds(self):
        for name in SOUNDS:
            if name.endswith(".wav"):
                self._wav(name)
            else:
                self._mp3(name)

    def _level_report(self, name, samples, first, last):
        peak = max(abs(v) for v in samples) if samples else 0
        if peak == 0:
            self.fail(f"{name}: silent")
            return
        db = 20 * math.log10(peak / 32768)
        if not -4.0 <= db <= -2.0:
            self.fail(f"{name}: peak {db:.1f} dBFS, expected about -3")
        if abs(first) > 1000 or abs(last) > 1000:
            self.fail(f"{name}: starts or ends away from silence ({first}, {last}); it would click")

    def _wav(self, name):
        try:
            with wave.open(self.path(name)) as w:
                if w.getsampwidth() != 2 or w.getframerate() != 44100 or w.getnchannels() not in (1, 2):
                    self.fail(f"{name}: {8 * w.getsampwidth()}-bit {w.getframerate()} Hz x{w.getnchannels()}, "
                              "expected 16-bit 44100 Hz mono or stereo")
                    return
                raw = w.readframes(w.getnframes())
        except (wave.Error, EOFError) as e:
            self.fail(f"{name}: not a readable WAV ({e})")
            return
        samples = struct.unpack(f"<{len(raw) // 2}h", raw)
        self._level_report(name, samples, samples[0], samples[-1])

    def _mp3(self, name):
        with open(self.path(name), "rb") as f:
            data = f.read()
        i = 0
        if data[:3] == b"ID3":
            i = 10 + ((data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9])
        if len(data) < i + 4 or data[i] != 0xFF or (data[i + 1] & 0xE0) != 0xE0:
            self.fail(f"{name}: no MPEG audio frame at the start")
            return
        version, layer, rate = (data[i + 1] >> 3) & 3, (data[i + 1] >> 1) & 3, (data[i + 2] >> 2) & 3
        if version != 3 or layer != 1 or rate != 0:
            self.fail(f"{name}: not MPEG-1 Layer III at 44100 Hz")
            return
        if shutil.which("sox") is None:
            return
        # decoded with sox when present (as stereo, so channels are never mixed
        # down and peaks stay exact) to check levels and silent ends
        r = subprocess.run(["sox", self.path(name), "-t", "raw", "-e", "signed", "-b", "16", "-c", "2", "-"],
                           capture_output=True)
        if r.returncode != 0:
            self.fail(f"{name}: sox cannot decode it ({r.stderr.decode(errors='replace').strip()})")
            return
        samples = struct.unpack(f"<{len(r.stdout) // 2}h", r.stdout[: len(r.stdout) // 2 * 2])
        if name == "news_intro.mp3":
            secs = len(samples) / 2 / 44100
            if not 28 <= secs <= 32:
                self.fail(f"{name}: {secs:.1f} s long, expected about 30")
            peak = max(abs(v) for v in samples)
            db = 20 * math.log10(max(peak, 1) / 32768)
            if not -4.0 <= db <= -2.0:
                self.fail(f"{name}: peak {db:.1f} dBFS, expected about -3")
            return  # a loop's ends join each other, not silence
        self._level_report(name, samples, samples[0], samples[-1])

    def font(self):
        try:
            f = ImageFont.truetype(self.path("Arial.ttf"), 30)
            if f.getbbox("01:00")[2] <= 0:
                self.fail("Arial.ttf: renders nothing")
        except OSError as e:
            self.fail(f"Arial.ttf: not a loadable TrueType font ({e})")

    def rerun(self):
        """Two fresh generator runs must agree byte for byte."""
        gen = os.path.join(HERE, "generate.py")
        with tempfile.TemporaryDirectory() as tmp:
            outs = [os.path.join(tmp, "a"), os.path.join(tmp, "b")]
            jobs = str(max(1, (os.cpu_count() or 2) // 2))
            procs = [subprocess.Popen([sys.executable, gen, o, "--jobs", jobs], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE) for o in outs]
            for p in procs:
                _, err = p.communicate()
                if p.returncode != 0:
                    self.fail(f"generator failed: {err.decode(errors='replace').strip().splitlines()[-1:]}")
                    return
            a, b = (_files(o) for o in outs)
            if a != b:
                self.fail(f"two generator runs made different file sets: {sorted(set(a) ^ set(b))}")
            _, mismatch, errors = filecmp.cmpfiles(outs[0], outs[1], sorted(set(a) & set(b)), shallow=False)
            for n in mismatch + errors:
                self.fail(f"{n}: differs between two generator runs (not deterministic)")
            stale = [n for n in a if not os.path.isfile(self.path(n)) or
                     not filecmp.cmp(os.path.join(outs[0], n), self.path(n), shallow=False)]
            if stale:
                print(f"check: note: {len(stale)} committed file(s) differ from a fresh run here "
                      f"(e.g. {stale[0]}); regenerate if the generator changed", file=sys.stderr)


def _files(root):
    """Every file under root, as paths relative to it ("2x/L1_object_01.png")."""
    return sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)


def _luminance(rgb):
    """Relative luminance of sRGB values in 0..1 (WCAG)."""
    lin = np.where(rgb <= 0.04045, rgb / 12.92, ((rgb + 0.055) / 1.055) ** 2.4)
    return lin @ np.array([0.2126, 0.7152, 0.0722])


def _contrast(a, b):
    hi, lo = max(a, b), min(a, b)
    return (hi + 0.05) / (lo + 0.05)


def main(argv=None):
    p = argparse.ArgumentParser(description="Check the game's asset folder.")
    p.add_argument("assets")
    p.add_argument("--no-rerun", action="store_true", help="skip the two-run determinism check")
    a = p.parse_args(argv)
    if not os.path.isdir(a.assets):
        sys.exit(f"check: {a.assets} is not a folder")
    c = Checker(a.assets)
    if c.files_exist():
        c.pictures()
        c.objects()
        c.dense()
        c.names()
        c.type_sizes()
        c.decoys()
        c.hint_marker()
        c.plists()
        c.sounds()
        c.font()
    if not a.no_rerun:
        c.rerun()
    if c.failures:
        print(f"check: {len(c.failures)} problem(s) in {a.assets}:", file=sys.stderr)
        for f in c.failures:
            print(f"  - {f}", file=sys.stderr)
        return 1
    contrast = getattr(c, "hint_contrast", None)
    note = f"; hint marker contrast at least {contrast[0]:.1f}:1 (L{contrast[1]} object {contrast[2]})" \
        if contrast else ""
    print(f"check: {a.assets} OK ({len(NAMED)} files{note})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
