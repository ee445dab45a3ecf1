"""One level's pictures: background with clutter, the ten hidden objects, the
ten thumbnail cards and the level's card for the level select screen."""

import math
import os
import random
import re

import numpy as np
from PIL import Image, ImageDraw

import gfx
import scenes
import wide
from levels import (DENSE, DESIGN_H, DESIGN_W, EDGE_OBJECT_MIN, HIT_MIN, OBJECT_MAX, OBJECT_MIN, PANEL_TOP, POSITIONS, THEMES,
                    TYPE_MIN, bg_name, look_alike_decoys, object_name, thumb_name)

THUMB_W, THUMB_H = 106, 100   # slots stand 110 apart
CAPTION_W = THUMB_W - 10
CAPTION_TYPE = TYPE_MIN   # type size in design units: 11.2 CSS px on an 844 x 390 phone
CAPTION_SQUEEZE = 0.96    # a line may be set this much narrower (type size kept) to fit
CAPTION_BASELINE = 88       # of the last line
CARD_W, CARD_H = 256, 214
SHADOW_OFFSET = (2, 3)
DECOY_COUNT = 300
DECOY_MIN = 130          # at least this many must fit, or the generator fails
CLUTTER_OVERHANG = 8


def object_sizes(level, overhang=0):
    """Drawn size of each object (its picture is at least HIT_MIN, see hit_size): seeded between 58 and 70, then cut
    down until it lies wholly inside the picture, above the panel, and clear of
    every other object of the level; no less than 48, or 44 where a side edge
    leaves no more room. With `overhang`, the sizes when objects could run that
    far past the side edges (the room the clutter keeps free, see build)."""
    rnd = random.Random(f"object-sizes-{level}")
    pos = POSITIONS[level]
    s = []
    for x, y in pos:
        v = rnd.randrange(58, 72, 2)
        v = min(v, OBJECT_MAX, 2 * (y - PANEL_TOP), 2 * (x + overhang), 2 * (DESIGN_W - x + overhang))
        s.append(v - v % 2)
    changed = True
    while changed:
        changed = False
        for i in range(len(pos)):
            for j in range(i + 1, len(pos)):
                gap = max(abs(pos[i][0] - pos[j][0]), abs(pos[i][1] - pos[j][1]))
                if (s[i] + s[j]) / 2 + 1 > gap:
                    k = i if s[i] >= s[j] else j
                    s[k] -= 2
                    changed = True
    for (x, _), v in zip(pos, s):
        if v < min(OBJECT_MIN, max(EDGE_OBJECT_MIN, 2 * min(x, DESIGN_W - x))):
            raise ValueError(f"level {level}: objects cannot be {OBJECT_MIN} px, inside and clear of each other")
    return s


def hit_size(level, k):
    """(width, height) of object k's picture, the rectangle a tap must meet: the
    drawn object with a transparent margin up to HIT_MIN square, centred on the
    object's position. Where the panel leaves less height than HIT_MIN, the
    picture is as tall as that room and wider, for at least the same area."""
    x, y = POSITIONS[level][k - 1]
    s = object_sizes(level)[k - 1]
    h = min(max(HIT_MIN, s), 2 * (y - PANEL_TOP))
    w = max(HIT_MIN, s)
    if h < HIT_MIN:
        w = math.ceil(HIT_MIN * HIT_MIN / h / 2) * 2
    return w, h


def object_box(level, k):
    """Image-space box (left, top, width, height) of object k's picture (1-based)."""
    x, y = POSITIONS[level][k - 1]
    w, h = hit_size(level, k)
    return x - w // 2, DESIGN_H - y - h // 2, w, h


def _sticker(ch, box, angle, flip, grade):
    """Emoji rotated and graded, fitting a box x box square."""
    sp = gfx.emoji_fit(ch, box - 1, angle, flip, fit_rotated=True)
    return gfx.grade(sp, *grade)


def _paste_with_shadow(canvas, sprite, cx, cy, scale=1):
    shadow, m = gfx.drop_shadow(sprite, scale=scale)
    x = round(cx - sprite.width / 2)
    y = round(cy - sprite.height / 2)
    _clip_paste(canvas, shadow, x - m + SHADOW_OFFSET[0] * scale, y - m + SHADOW_OFFSET[1] * scale)
    _clip_paste(canvas, sprite, x, y)


def _clip_paste(canvas, im, x, y):
    """alpha_composite that tolerates sprites hanging over the canvas edge."""
    l, t = max(0, -x), max(0, -y)
    r, b = min(im.width, canvas.width - x), min(im.height, canvas.height - y)
    if r <= l or b <= t:
        return
    canvas.alpha_composite(im.crop((l, t, r, b)), (x + l, y + t))


def _place_decoys(level, rng, sizes):
    """Seeded decoy layout: (emoji, centre x, centre row, size, angle, flip) with
    the centres kept apart from the hidden objects and from each other."""
    theme = THEMES[level]
    pool = list(dict.fromkeys(theme["decoys"]))
    assert not look_alike_decoys(level), f"level {level}: decoys of an object's kind: {look_alike_decoys(level)}"
    objs = [(x, DESIGN_H - y, s) for (x, y), s in zip(POSITIONS[level], sizes)]
    placed = []
    tries = 0
    while len(placed) < DECOY_COUNT and tries < 40000:
        tries += 1
        d = int(rng.integers(46, 72)) if rng.random() < 0.8 else int(rng.integers(34, 46))
        cx = float(rng.uniform(-6, DESIGN_W + 6))
        cy = float(rng.uniform(20, DESIGN_H - PANEL_TOP + 8))
        ok = True
        for ox, oy, s in objs:
            if max(abs(cx - ox), abs(cy - oy)) < 0.5 * (s + d) - 0.40 * min(s, d):
                ok = False
                break
        if ok:
            for _, px, py, pd, _, _ in placed:
                if math.hypot(cx - px, cy - py) < 0.31 * (d + pd):
                    ok = False
                    break
        if ok:
            ch = pool[int(rng.integers(0, len(pool)))]
            angle = float(rng.uniform(-28, 28))
            flip = bool(rng.random() < 0.3)
            placed.append((ch, cx, cy, d, angle, flip))
    if len(placed) < DECOY_MIN:
        raise ValueError(f"level {level}: only {len(placed)} decoys fit")
    placed.sort(key=lambda p: p[2])
    return placed


def _place_side_decoys(level, rng, centre):
    """Seeded clutter for the wide picture's sides, as dense as the design's and
    kept apart from it the same way, each decoy with its shadow wholly outside the
    design (so the design picture stays as it is and nothing there is cut)."""
    pool = list(dict.fromkeys(THEMES[level]["decoys"]))
    placed = []
    want = DECOY_COUNT * 2 * wide.SIDE // DESIGN_W
    tries = 0
    while len(placed) < want and tries < 40000:
        tries += 1
        d = int(rng.integers(46, 72)) if rng.random() < 0.8 else int(rng.integers(34, 46))
        reach = d / 2 + SHADOW_OFFSET[1] + 5  # half the sticker, its shadow's offset and margin
        if rng.random() < 0.5:
            cx = float(rng.uniform(-wide.SIDE - 6, -reach))
        else:
            cx = float(rng.uniform(DESIGN_W + reach, DESIGN_W + wide.SIDE + 6))
        cy = float(rng.uniform(20, DESIGN_H - PANEL_TOP + 8))
        if all(math.hypot(cx - px, cy - py) >= 0.31 * (d + pd) for _, px, py, pd, _, _ in centre + placed):
            ch = pool[int(rng.integers(0, len(pool)))]
            placed.append((ch, cx, cy, d, float(rng.uniform(-28, 28)), bool(rng.random() < 0.3)))
    placed.sort(key=lambda p: p[2])
    return placed


def _object_picture(level, k, light, grade, scale=1):
    """Object k's picture; with `scale` 2 the same at twice the pixels, lit by a
    light map of twice the size."""
    ch = THEMES[level]["objects"][k - 1][0]
    left, top, w, h = object_box(level, k)
    s = object_sizes(level)[k - 1]
    rnd = random.Random(f"object-{level}-{k}")
    angle = rnd.uniform(-14, 14)
    canvas = Image.new("RGBA", (w * scale, h * scale), (0, 0, 0, 0))
    sprite = _sticker(ch, (s - 7) * scale, angle, False, grade)
    # The sprite sits a little up and left so its shadow stays inside the drawn size.
    _paste_with_shadow(canvas, sprite, (w / 2 - 1) * scale, (h / 2 - 1.5) * scale, scale)
    return scenes.apply_light(canvas, light, left * scale, top * scale)


def _dense_light(light):
    """The light map at twice the size (it is smooth, so bilinear is exact enough)."""
    h, w = light.shape
    im = Image.fromarray(light.astype(np.float32), "F").resize((2 * w, 2 * h), Image.Resampling.BILINEAR)
    return np.asarray(im)


def caption_lines(caption):
    """How the caption is set on its card: (lines, type size, squeezes), one line or
    two split at a space or a soft hyphen (shown as "-"). The type is CAPTION_TYPE
    where some split fits, a line that is a little too wide being set narrower (its
    squeeze, the width factor, no less than CAPTION_SQUEEZE); of those, the fewest
    lines, then the least squeezed. Only where no split fits is the type smaller,
    which check.py refuses."""
    parts = re.split("( |\u00ad)", caption)
    splits = [[caption.replace("\u00ad", "")]]
    for i in range(1, len(parts), 2):
        first = "".join(parts[:i]) + ("-" if parts[i] == "\u00ad" else "")
        splits.append([t.replace("\u00ad", "") for t in (first, "".join(parts[i + 1:]))])
    best = None
    for lines in splits:
        for size in range(CAPTION_TYPE, 8, -1):
            widths = [gfx.text_size(t, gfx.font(gfx.SANS_BOLD, size))[0] for t in lines]
            squeezes = [min(1.0, CAPTION_W / w) for w in widths]
            if min(squeezes) >= CAPTION_SQUEEZE:
                break
        rank = (size, -len(lines), min(squeezes))
        if best is None or rank > best[0]:
            best = (rank, (lines, size, squeezes))
    return best[1]


def _draw_line(img, text, f, centre_x, baseline, fill, squeeze):
    """One caption line centred at centre_x on its baseline, set `squeeze` times its
    width (resampled from the line drawn at full width)."""
    d = ImageDraw.Draw(img)
    if squeeze >= 1:
        d.text((centre_x, baseline), text, font=f, fill=fill, anchor="ms")
        return
    advance = f.getlength(text)
    m = f.size // 2
    mask = Image.new("L", (math.ceil(advance) + 2 * m, 2 * f.size), 0)
    ImageDraw.Draw(mask).text((m, 1.5 * f.size), text, font=f, fill=255, anchor="ls")
    mask = mask.resize((round(mask.width * squeeze), mask.height), Image.Resampling.LANCZOS)
    ink = Image.new("RGBA", mask.size, fill)
    ink.putalpha(Image.fromarray((np.asarray(mask, np.float32) * (fill[3] / 255) + 0.5).astype(np.uint8), "L"))
    img.alpha_composite(ink, (round(centre_x - squeeze * (m + advance / 2)), round(baseline - 1.5 * f.size)))


def thumbnail(ch, caption, scale=1):
    """The object's card in the panel: its picture over its caption, drawn at
    `scale` times the design size (2 for the sharper set)."""
    w, h = THUMB_W * scale, THUMB_H * scale

    def card(d, k, big):
        k *= scale
        d.rounded_rectangle([k * 1, k * 1, k * THUMB_W - k * 2, k * THUMB_H - k * 2], radius=11 * k,
                            fill=(70, 44, 24, 110))
        d.rounded_rectangle([0, 0, k * THUMB_W - k * 3, k * THUMB_H - k * 3], radius=11 * k,
                            fill=(252, 246, 228, 255), outline=(150, 100, 50, 255), width=3 * k)
    img = gfx.supersampled((w, h), card)
    sprite = gfx.emoji_fit(ch, 38 * scale)
    img.alpha_composite(sprite, (round((w - 3 * scale - sprite.width) / 2), round(24 * scale - sprite.height / 2)))
    lines, size, squeezes = caption_lines(caption)
    f = gfx.font(gfx.SANS_BOLD, size * scale)
    # common baselines, so captions with and without descenders line up
    if len(lines) == 1:
        baselines = [CAPTION_BASELINE - round(0.45 * size)]
    else:
        baselines = [CAPTION_BASELINE - size, CAPTION_BASELINE]
    for text, y, squeeze in zip(lines, baselines, squeezes):
        _draw_line(img, text, f, (w - 3 * scale) / 2, y * scale, (70, 40, 20, 255), squeeze)
    return img


LEVEL_NAME_TYPE = TYPE_MIN  # the level's name on its card


def type_sizes(themes=None):
    """(picture, words, type size in design units) of the captions on the thumbnail
    cards and the levels' names on their cards, as they are drawn."""
    out = []
    for lv, theme in (themes or THEMES).items():
        for k, (_, caption) in enumerate(theme["objects"], 1):
            out.append((thumb_name(lv, k), caption.replace("\u00ad", ""), caption_lines(caption)[1]))
        out.append((f"levelscreen_level_{lv:02d}.png", theme["name"], LEVEL_NAME_TYPE))
    return out


def level_card(level, preview):
    """Card of the level select screen: a framed preview and the level's number."""
    # the preview at 4:3, leaving room under it for the name at LEVEL_NAME_TYPE
    pw, ph = 228, 171
    px = (CARD_W - 3 - pw) // 2
    prev = preview.resize((pw, ph), Image.Resampling.LANCZOS).convert("RGBA")

    def frame(d, k, big):
        d.rounded_rectangle([2 * k, 4 * k, (CARD_W - 1) * k, (CARD_H - 1) * k], radius=16 * k, fill=(40, 24, 10, 120))
        d.rounded_rectangle([0, 0, (CARD_W - 3) * k, (CARD_H - 4) * k], radius=16 * k, fill=(250, 236, 200, 255),
                            outline=(120, 76, 36, 255), width=4 * k)
    img = gfx.supersampled((CARD_W, CARD_H), frame)
    mask = gfx.supersampled((pw, ph), lambda d, k, b: d.rounded_rectangle([0, 0, pw * k, ph * k], radius=10 * k,
                                                                          fill=(255, 255, 255, 255)))
    img.paste(prev, (px, 8), mask.getchannel("A"))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([px, 8, px + pw, 8 + ph], radius=10, outline=(120, 76, 36, 255), width=2)
    name = THEMES[level]["name"]
    # on one baseline, so names with and without descenders line up
    d.text((CARD_W / 2 + 20, 8 + ph + 21), name, font=gfx.font(gfx.SANS_BOLD, LEVEL_NAME_TYPE), fill=(90, 52, 22, 255),
           anchor="ms")
    # number badge over the preview's top left corner
    badge = gfx.supersampled((64, 64), lambda dd, k, b: (
        dd.ellipse([2 * k, 4 * k, 62 * k, 64 * k], fill=(40, 20, 0, 110)),
        dd.ellipse([0, 0, 60 * k, 60 * k], fill=(214, 64, 48, 255), outline=(255, 240, 200, 255), width=4 * k)))
    bd = ImageDraw.Draw(badge)
    gfx.draw_text_centered(bd, (30, 30), str(level), gfx.font(gfx.SANS_BOLD, 32 if level < 10 else 28),
                           (255, 255, 255, 255), stroke=2, stroke_fill=(120, 20, 10, 255))
    img.alpha_composite(badge, (0, CARD_H - 64 - 4))
    return img


def build(level, out):
    """Write every picture of one level; returns the composed preview (background
    with objects) for the contact sheet."""
    rng = np.random.default_rng(1000 + level)
    grade = scenes.GRADES[level]
    light = scenes.lighting(level)

    base = scenes.PAINTERS[level](rng).convert("RGBA")
    # The wide picture: the same scene painted on across both sides, the design's
    # base in the middle; every decoy goes on both, so one that overhangs the
    # design's edge is whole in the wide picture.
    side_rng = np.random.default_rng(3000 + level)
    wide_base = wide.join(base, scenes.PAINTERS[level](side_rng, wide.SIDE, wide.WIDE_W).convert("RGBA"),
                          blend=wide.BLEND if level in scenes.SEAM_BLEND else 0)
    # The clutter keeps clear of the objects as drawn, allowing them 8 px past a side
    # edge (as the backgrounds were first drawn); it may lie in their transparent margin.
    decoys = _place_decoys(level, rng, object_sizes(level, CLUTTER_OVERHANG))
    for ch, cx, cy, d, angle, flip in decoys:
        sticker = _sticker(ch, d, angle, flip, grade)
        _paste_with_shadow(base, sticker, cx, cy)
        _paste_with_shadow(wide_base, sticker, cx + wide.SIDE, cy)
    for ch, cx, cy, d, angle, flip in _place_side_decoys(level, side_rng, decoys):
        _paste_with_shadow(wide_base, _sticker(ch, d, angle, flip, grade), cx + wide.SIDE, cy)
    bg = scenes.apply_light(base.convert("RGB"), light)
    gfx.save_png(bg, os.path.join(out, bg_name(level)))
    wide_light = scenes.lighting(level, wide.SIDE, wide.WIDE_W)
    wide_light[:, wide.SIDE:wide.SIDE + DESIGN_W] = light  # the design's own factors, to the last bit
    wide_bg = scenes.apply_light(wide_base.convert("RGB"), wide_light)
    gfx.save_png(wide.sides(wide_bg, bg), os.path.join(out, wide.sides_name(bg_name(level))))

    preview = bg.convert("RGBA")
    dense_light = _dense_light(light)
    os.makedirs(os.path.join(out, DENSE), exist_ok=True)
    for k in range(1, 11):
        pic = _object_picture(level, k, light, grade)
        gfx.save_png(pic, os.path.join(out, object_name(level, k)))
        gfx.save_png(_object_picture(level, k, dense_light, grade, 2), os.path.join(out, DENSE, object_name(level, k)))
        left, top, _, _ = object_box(level, k)
        _clip_paste(preview, pic, left, top)
        ch, caption = THEMES[level]["objects"][k - 1]
        gfx.save_png(thumbnail(ch, caption), os.path.join(out, thumb_name(level, k)))
        gfx.save_png(thumbnail(ch, caption, 2), os.path.join(out, DENSE, thumb_name(level, k)))
    gfx.save_png(level_card(level, preview.convert("RGB")), os.path.join(out, f"levelscreen_level_{level:02d}.png"))
    return preview
