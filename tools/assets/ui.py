"""Interface pictures: panel, buttons, hint eye, popups, title and level select
screens, particle textures."""

import math
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

import gfx
import wide
from gfx import SANS_BOLD, draw_text_centered, font, supersampled
from levels import DENSE

GOLD = (250, 200, 70, 255)
DARK = (40, 22, 10, 255)
CREAM = (252, 244, 222, 255)


# ---------------------------------------------------------------- shared bits

def _soft_shadow(img, offset=(0, 4), blur=4, opacity=0.5):
    """The picture over its own blurred shadow, same canvas size."""
    a = img.getchannel("A").filter(ImageFilter.GaussianBlur(blur)).point(lambda v: int(v * opacity))
    sh = Image.new("RGBA", img.size, (0, 0, 0, 0))
    dark = Image.new("RGBA", img.size, (10, 5, 0, 255))
    sh.paste(dark, offset, a)
    sh.alpha_composite(img)
    return sh


def _gradient_fill(size, top, bottom, mask):
    w, h = size
    arr = np.zeros((h, w, 4), np.float32)
    t = np.linspace(0, 1, h, dtype=np.float32)[:, None]
    for c in range(3):
        arr[..., c] = top[c] + (bottom[c] - top[c]) * t
    arr[..., 3] = np.asarray(mask, np.float32)
    return Image.fromarray(arr.astype(np.uint8), "RGBA")


def round_button(size, top, bottom, icon, ring=(255, 240, 200), sc=1):
    """A glossy round button with an icon drawn by icon(draw, k, w, h) at 4x; `sc` 2
    draws it at twice the pixels."""
    w, h = size
    big = (w * sc, h * sc)

    def draw(d, k, _):
        k *= sc
        d.ellipse([2 * k, 2 * k, (w - 2) * k, (h - 4) * k], fill=(255, 255, 255, 255))
    mask = supersampled(big, draw).getchannel("A")
    body = _gradient_fill(big, top, bottom, mask)

    def over(d, k, _):
        k *= sc
        d.ellipse([2 * k, 2 * k, (w - 2) * k, (h - 4) * k], outline=ring + (255,), width=3 * k)
        d.chord([8 * k, 5 * k, (w - 8) * k, (h // 2) * k], 180, 360, fill=(255, 255, 255, 60))
        icon(d, k, w, h - 2)
    body.alpha_composite(supersampled(big, over))
    return _soft_shadow(body, (0, 2 * sc), 2 * sc, 0.45)


def _pill_label_font(size, label, icon):
    """The label's type on a pill of `size`: as large as fits beside its icon."""
    w, h = size
    return gfx.fit_font(SANS_BOLD, label, w - (86 if icon else 40), int(h * 0.42), stroke=3)


def pill_button(size, label, top, bottom, icon=None, sc=1):
    """A glossy pill with its label (and icon); `sc` 2 draws it at twice the pixels."""
    w, h = size
    big = (w * sc, h * sc)

    def shape(d, k, _):
        k *= sc
        d.rounded_rectangle([3 * k, 3 * k, (w - 3) * k, (h - 7) * k], radius=(h - 10) * k // 2, fill=(255,) * 4)
    mask = supersampled(big, shape).getchannel("A")
    body = _gradient_fill(big, top, bottom, mask)

    def over(d, k, _):
        k *= sc
        d.rounded_rectangle([3 * k, 3 * k, (w - 3) * k, (h - 7) * k], radius=(h - 10) * k // 2,
                            outline=(255, 244, 210, 255), width=3 * k)
        d.rounded_rectangle([14 * k, 7 * k, (w - 14) * k, (h // 2 - 4) * k], radius=12 * k, fill=(255, 255, 255, 55))
    body.alpha_composite(supersampled(big, over))
    d = ImageDraw.Draw(body)
    f = _pill_label_font(size, label, icon)
    tx = w / 2 + (14 if icon else 0)
    draw_text_centered(d, (tx * sc, (h - 6) / 2 * sc), label, font(SANS_BOLD, f.size * sc), (255, 255, 255, 255),
                       stroke=3 * sc, stroke_fill=(40, 40, 40, 200))
    if icon:
        tw = gfx.text_size(label, f, 3)[0]
        cx = tx - tw / 2 - 24
        ic = supersampled(big, lambda dd, k, _: icon(dd, k * sc, cx, (h - 6) / 2))
        body.alpha_composite(ic)
    return _soft_shadow(body, (0, 4 * sc), 3 * sc, 0.5)


# ---------------------------------------------------------------- icons (4x)

def _icon_home(d, k, w, h):
    cx, cy = w / 2, h / 2
    c = (255, 255, 255, 255)
    d.polygon([((cx - 17) * k, (cy - 1) * k), (cx * k, (cy - 16) * k), ((cx + 17) * k, (cy - 1) * k)], fill=c)
    d.rectangle([(cx - 11) * k, (cy - 2) * k, (cx + 11) * k, (cy + 14) * k], fill=c)
    d.rectangle([(cx - 4) * k, (cy + 4) * k, (cx + 4) * k, (cy + 14) * k], fill=(60, 100, 170, 255))


def _icon_pause(d, k, w, h):
    cx, cy = w / 2, h / 2
    for dx in (-8, 8):
        d.rounded_rectangle([(cx + dx - 4) * k, (cy - 13) * k, (cx + dx + 4) * k, (cy + 13) * k], radius=2 * k,
                            fill=(255, 255, 255, 255))


def _speaker(d, k, cx, cy):
    c = (255, 255, 255, 255)
    d.rectangle([(cx - 14) * k, (cy - 6) * k, (cx - 7) * k, (cy + 6) * k], fill=c)
    d.polygon([((cx - 8) * k, (cy - 6) * k), ((cx + 2) * k, (cy - 14) * k), ((cx + 2) * k, (cy + 14) * k),
               ((cx - 8) * k, (cy + 6) * k)], fill=c)


def _icon_sound_on(d, k, w, h):
    cx, cy = w / 2 - 3, h / 2
    _speaker(d, k, cx, cy)
    for r in (8, 14):
        d.arc([(cx + 2 - r) * k, (cy - r) * k, (cx + 2 + r) * k, (cy + r) * k], -50, 50, fill=(255, 255, 255, 255),
              width=3 * k)


def _icon_sound_off(d, k, w, h):
    cx, cy = w / 2 - 3, h / 2
    _speaker(d, k, cx, cy)
    c = (255, 255, 255, 255)
    d.line([((cx + 7) * k, (cy - 7) * k), ((cx + 17) * k, (cy + 7) * k)], fill=c, width=4 * k)
    d.line([((cx + 7) * k, (cy + 7) * k), ((cx + 17) * k, (cy - 7) * k)], fill=c, width=4 * k)


def _icon_arrow(direction):
    def icon(d, k, w, h):
        cx, cy = w / 2, h / 2
        s = direction
        d.polygon([((cx - 12 * s) * k, (cy - 18) * k), ((cx + 14 * s) * k, cy * k), ((cx - 12 * s) * k, (cy + 18) * k)],
                  fill=(255, 255, 255, 255))
    return icon


def _icon_return(d, k, w, h):
    cx, cy = w / 2, h / 2
    c = (255, 255, 255, 255)
    d.arc([(cx - 14) * k, (cy - 12) * k, (cx + 16) * k, (cy + 16) * k], 270, 120, fill=c, width=6 * k)
    d.polygon([((cx - 16) * k, (cy - 12) * k), ((cx + 2) * k, (cy - 24) * k), ((cx + 2) * k, (cy + 0) * k)], fill=c)


def _icon_play_small(d, k, cx, cy):
    d.polygon([((cx - 9) * k, (cy - 12) * k), ((cx + 12) * k, cy * k), ((cx - 9) * k, (cy + 12) * k)],
              fill=(255, 255, 255, 255), outline=(40, 40, 40, 200), width=2 * k)


def _icon_restart_small(d, k, cx, cy):
    c = (255, 255, 255, 255)
    d.arc([(cx - 12) * k, (cy - 12) * k, (cx + 12) * k, (cy + 12) * k], 40, 330, fill=c, width=5 * k)
    d.polygon([((cx + 6) * k, (cy - 16) * k), ((cx + 17) * k, (cy - 4) * k), ((cx + 3) * k, (cy - 2) * k)], fill=c)


def _icon_next_small(d, k, cx, cy):
    c = (255, 255, 255, 255)
    d.polygon([((cx - 13) * k, (cy - 11) * k), ((cx - 1) * k, cy * k), ((cx - 13) * k, (cy + 11) * k)], fill=c)
    d.polygon([((cx - 1) * k, (cy - 11) * k), ((cx + 11) * k, cy * k), ((cx - 1) * k, (cy + 11) * k)], fill=c)


# ---------------------------------------------------------------- level panel

PANEL_W, PANEL_H = 1024, 115
PANEL_LIP = 5            # translucent top rows that fall above design y 110
SLOT_X = (233, 343, 453, 562, 673)


def panel_frame():
    w, h = PANEL_W, PANEL_H
    rng = np.random.default_rng(7)
    grain = gfx.noise(rng, w, h, 1.5)
    arr = np.zeros((h, w, 4), np.float32)
    t = np.linspace(0, 1, h, dtype=np.float32)[:, None]
    base = np.array([96, 60, 34], np.float32) * (1.05 - 0.35 * t)[..., None]
    arr[..., :3] = base * (0.9 + 0.2 * grain[..., None])
    arr[..., 3] = 255
    # soft shadow lip above the panel
    for r in range(PANEL_LIP):
        arr[r, :, :3] = (10, 5, 0)
        arr[r, :, 3] = 30 + r * 25
    img = Image.fromarray(arr.astype(np.uint8), "RGBA")

    def deco(d, k, big):
        top = PANEL_LIP
        d.rectangle([0, top * k, w * k, (top + 4) * k], fill=(230, 180, 80, 255))
        d.rectangle([0, (top + 4) * k, w * k, (top + 6) * k], fill=(60, 30, 10, 255))
        # recesses: thumbnail slots, hint eye, score and timer plates (row = 115 - design y)
        for x in SLOT_X:
            d.rounded_rectangle([(x - 52) * k, (h - 52 - 44) * k, (x + 52) * k, (h - 52 + 44) * k], radius=12 * k,
                                fill=(48, 28, 14, 255), outline=(150, 100, 50, 255), width=2 * k)
        ex, ey = 76.7, h - 55.5
        d.ellipse([(ex - 50) * k, (ey - 50) * k, (ex + 50) * k, (ey + 50) * k], fill=(48, 28, 14, 255),
                  outline=(150, 100, 50, 255), width=2 * k)
        for x, half in ((818, 44), (947, 52)):
            d.rounded_rectangle([(x - half) * k, (h - 24 - 19) * k, (x + half) * k, (h - 24 + 19) * k],
                                radius=10 * k, fill=(30, 16, 6, 255), outline=(200, 150, 70, 255), width=2 * k)
    img.alpha_composite(supersampled((w, h), deco))
    return img


def panel_buttons(sc=1):
    blue = ((90, 150, 230), (30, 70, 160))
    ring = (255, 240, 200)
    return {
        "home_btn.png": round_button((60, 60), *blue, _icon_home, ring, sc),
        "pause_btn.png": round_button((60, 60), *blue, _icon_pause, ring, sc),
        "sound_on_btn.png": round_button((60, 60), (110, 200, 110), (30, 120, 50), _icon_sound_on, ring, sc),
        "sound_off_btn.png": round_button((60, 60), (220, 110, 100), (150, 40, 40), _icon_sound_off, ring, sc),
    }


# ---------------------------------------------------------------- hint eye

HINT_SIZE = 90


def _eye(openness, ready, sc=1):
    """The hint eye on its plate; openness 0 (shut) .. 1 (open); the gold ring
    fills with the recharge and glows when ready. `sc` 2 gives twice the pixels."""
    s = HINT_SIZE
    k = 4
    c = s / 2
    big = Image.new("RGBA", (s * k, s * k), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    plate_top = (90, 60, 170) if ready else (70, 64, 96)
    plate_bot = (40, 20, 90) if ready else (36, 30, 52)
    mask = Image.new("L", big.size, 0)
    ImageDraw.Draw(mask).ellipse([5 * k, 5 * k, (s - 5) * k, (s - 5) * k], fill=255)
    big.alpha_composite(_gradient_fill(big.size, plate_top, plate_bot, mask))
    # recharge ring
    d.ellipse([4 * k, 4 * k, (s - 4) * k, (s - 4) * k], outline=(90, 70, 40, 255), width=5 * k)
    if openness > 0:
        d.arc([4 * k, 4 * k, (s - 4) * k, (s - 4) * k], -90, -90 + 360 * openness,
              fill=(255, 214, 90, 255) if ready else (220, 170, 60, 255), width=5 * k)
    # almond eye: lower lid fixed, upper lid lowers as the eye shuts
    ew, eh = 30, 17
    xs = np.linspace(-ew, ew, 61)
    prof = np.cos(xs / ew * math.pi / 2)
    lower = [((c + x) * k, (c + 2 + eh * p * 0.8) * k) for x, p in zip(xs, prof)]
    upper_open = [((c + x) * k, (c + 2 - eh * p) * k) for x, p in zip(xs, prof)]
    lid_y = [(c + 2 + eh * p * 0.8 - (eh * 1.8) * p * openness) for p in prof]
    upper = [((c + x) * k, y * k) for x, y in zip(xs, lid_y)]
    # lid skin over the whole almond
    d.polygon(upper_open + lower[::-1], fill=(200, 150, 200, 255) if not ready else (230, 180, 230, 255))
    if openness > 0.02:
        white = Image.new("L", big.size, 0)
        ImageDraw.Draw(white).polygon(upper + lower[::-1], fill=255)
        layer = Image.new("RGBA", big.size, (0, 0, 0, 0))
        ld = ImageDraw.Draw(layer)
        ld.rectangle([0, 0, big.width, big.height], fill=(252, 252, 255, 255))
        ir = 12
        ld.ellipse([(c - ir) * k, (c + 2 - ir) * k, (c + ir) * k, (c + 2 + ir) * k],
                   fill=(60, 150, 230, 255) if ready else (110, 130, 160, 255))
        ld.ellipse([(c - 6) * k, (c - 4) * k, (c + 6) * k, (c + 8) * k], fill=(15, 15, 30, 255))
        ld.ellipse([(c + 2) * k, (c - 6) * k, (c + 7) * k, (c - 1) * k], fill=(255, 255, 255, 255))
        layer.putalpha(white)
        big.alpha_composite(layer)
    d.line(upper, fill=(40, 20, 50, 255), width=3 * k)
    d.line(lower, fill=(40, 20, 50, 200), width=2 * k)
    # lashes on the upper lid
    for i in range(12, 50, 9):
        x, y = upper[i]
        d.line([(x, y), (x + (i - 30) * 0.15 * k, y - 7 * k)], fill=(40, 20, 50, 255), width=2 * k)
    img = big.resize((s * sc, s * sc), Image.Resampling.LANCZOS)
    if ready:
        glow = img.getchannel("A").filter(ImageFilter.GaussianBlur(3 * sc))
        halo = Image.new("RGBA", img.size, (255, 230, 120, 0))
        halo.putalpha(glow.point(lambda v: int(v * 0.6)))
        halo.alpha_composite(img)
        img = halo
    return img


def hint_frames(sc=1):
    out = {f"hint_{i:02d}.png": _eye((i - 1) / 15.0, False, sc) for i in range(1, 16)}
    out["hint_16.png"] = _eye(1.0, True, sc)
    return out


# ---------------------------------------------------------------- popups

POPUP_W, POPUP_H = 640, 440


def popup_background():
    w, h = POPUP_W, POPUP_H
    rng = np.random.default_rng(11)

    def frame(d, k, big):
        d.rounded_rectangle([6 * k, 10 * k, (w - 6) * k, (h - 2) * k], radius=40 * k, fill=(0, 0, 0, 90))
        d.rounded_rectangle([0, 0, (w - 8) * k, (h - 12) * k], radius=40 * k, fill=(120, 74, 38, 255))
        d.rounded_rectangle([8 * k, 8 * k, (w - 16) * k, (h - 20) * k], radius=34 * k, fill=(160, 104, 56, 255))
        d.rounded_rectangle([22 * k, 22 * k, (w - 30) * k, (h - 34) * k], radius=24 * k, fill=(250, 238, 208, 255),
                            outline=(110, 70, 36, 255), width=3 * k)
    img = supersampled((w, h), frame)
    # paper grain inside
    arr = np.asarray(img).astype(np.float32)
    n = gfx.noise(rng, w, h, 1.2) - 0.5
    inner = (arr[..., 0] > 230) & (arr[..., 3] > 250)
    arr[inner, :3] += n[inner][:, None] * 14
    img = Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8), "RGBA")
    d = ImageDraw.Draw(img)
    for x, y in ((26, 26), (w - 34, 26), (26, h - 38), (w - 34, h - 38)):
        d.ellipse([x - 6, y - 6, x + 6, y + 6], fill=(220, 180, 90, 255), outline=(90, 60, 20, 255))
    return img


def _popup_title_font(words):
    return gfx.fit_font(SANS_BOLD, words, POPUP_W - 220, 46, stroke=3)


def popup_title(words, decoration, sc=1):
    """A transparent overlay of the backdrop's size with a ribbon and the words
    in the upper half; the popup's button is drawn over its lower half. `sc` 2
    draws it at twice the pixels."""
    w, h = POPUP_W, POPUP_H
    cy = 108

    def ribbon(d, k, big):
        k *= sc
        d.polygon([(40 * k, (cy - 24) * k), (110 * k, (cy - 24) * k), (110 * k, (cy + 40) * k), (40 * k, (cy + 40) * k),
                   (64 * k, (cy + 8) * k)], fill=(150, 30, 30, 255))
        d.polygon([((w - 48) * k, (cy - 24) * k), ((w - 118) * k, (cy - 24) * k), ((w - 118) * k, (cy + 40) * k),
                   ((w - 48) * k, (cy + 40) * k), ((w - 72) * k, (cy + 8) * k)], fill=(150, 30, 30, 255))
        d.rounded_rectangle([84 * k, (cy - 40) * k, (w - 92) * k, (cy + 30) * k], radius=10 * k,
                            fill=(210, 52, 44, 255), outline=(255, 220, 150, 255), width=3 * k)
    img = _soft_shadow(supersampled((w * sc, h * sc), ribbon), (0, 4 * sc), 3 * sc, 0.4)
    d = ImageDraw.Draw(img)
    f = _popup_title_font(words)
    draw_text_centered(d, ((w - 8) / 2 * sc, (cy - 5) * sc), words, font(SANS_BOLD, f.size * sc),
                       (255, 248, 220, 255), stroke=3 * sc, stroke_fill=(110, 20, 10, 255))
    decoration(img, sc)
    return img


SUBTITLE_TYPE = 26

# Each popup's words: its title on the ribbon, the line under it and that line's emoji.
POPUP_WORDS = {
    "Levle-Completed_po.png": ("Level Completed", "All ten found!", "🔎"),
    "Game-Over_po.png": ("Game Over", "Time is up!", "⏰"),
    "Pause_po.png": ("Paused", "Take a breather", "☕"),
}
# The pill buttons: size, label, colours and icon.
PILLS = {
    "continue.png": ((220, 80), "Continue", ((120, 210, 90), (40, 140, 40)), "next"),
    "restart.png": ((220, 80), "Restart", ((255, 180, 70), (220, 100, 30)), "restart"),
    "play.png": ((220, 80), "Play", ((100, 170, 240), (40, 90, 190)), "play"),
    "mainscreen_play.png": ((240, 96), "PLAY", ((130, 220, 90), (30, 140, 40)), "play"),
}


def type_sizes(popup_words=None, pills=None):
    """(picture, words, type size in design units) of every word on these pictures,
    as they are drawn."""
    out = []
    for name, (title, line, _) in (popup_words or POPUP_WORDS).items():
        out += [(name, title, _popup_title_font(title).size), (name, line, SUBTITLE_TYPE)]
    for name, (size, label, _, icon) in (pills or PILLS).items():
        out.append((name, label, _pill_label_font(size, label, icon).size))
    return out


def _pill(name, sc):
    size, label, colours, icon = PILLS[name]
    icons = {"next": _icon_next_small, "restart": _icon_restart_small, "play": _icon_play_small}
    return pill_button(size, label, *colours, icons[icon], sc)


def _subtitle(text, emoji_ch):
    def deco(img, sc):
        d = ImageDraw.Draw(img)
        f = font(SANS_BOLD, SUBTITLE_TYPE)
        cx, cy = (POPUP_W - 8) / 2 + 22, 184
        draw_text_centered(d, (cx * sc, cy * sc), text, font(SANS_BOLD, SUBTITLE_TYPE * sc), (110, 60, 30, 255))
        tw = gfx.text_size(text, f)[0]
        e = gfx.emoji_fit(emoji_ch, 40 * sc)
        img.alpha_composite(e, (round((cx - tw / 2 - 12) * sc - e.width), round(cy * sc - e.height / 2)))
    return deco


def popups(sc=1):
    """The popups' pictures; with `sc` 2 those with words, at twice the pixels (the
    backdrop, paper grain without words, stays 1x)."""
    # No stars: the game gives no rating, so the popup promises none.
    return {
        **({"popup_background.png": popup_background()} if sc == 1 else {}),
        **{name: popup_title(title, _subtitle(line, emoji_ch), sc) for name, (title, line, emoji_ch) in POPUP_WORDS.items()},
        **{name: _pill(name, sc) for name in ("continue.png", "restart.png", "play.png")},
    }


# ---------------------------------------------------------------- title screen

def mainscreen_bg(ox=0, w=1024):
    """The title's backdrop; with `w` and `ox`, the same room `w` pixels wide with
    design x 0 at pixel ox: the wall's clue pattern of the design where the design
    has it (whole where it runs past the design's edge) and more of it at the sides."""
    h = 768
    rng = np.random.default_rng(21 if not ox else 22)
    arr = gfx.vertical_gradient(w, h, [(0, (26, 20, 64)), (0.6, (70, 40, 110)), (0.62, (92, 56, 40)),
                                       (1, (60, 36, 24))])
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    xx -= ox
    spot = np.exp(-(((xx - 770) / 300) ** 2 + ((yy - 420) / 330) ** 2))
    arr += spot[..., None] * np.array([110, 90, 50], np.float32)
    arr *= (0.95 + 0.1 * gfx.noise(rng, w, h, 1.0))[..., None]
    img = gfx.to_image(arr).convert("RGBA")
    # faint clue pattern on the wall: the design's, then (wide) the sides' own
    clues = [rng] if not ox else [_title_clue_rng(), rng]
    for k, r in enumerate(clues):
        for i in range(40 if k == 0 else 40 * 2 * ox // 1024):
            ch = "🔍❓👣🗝🔎"[i % 5]
            e = gfx.emoji_fit(ch, int(r.integers(30, 56)), float(r.uniform(-30, 30)))
            e.putalpha(e.getchannel("A").point(lambda v: v * 22 // 100))
            x, y = int(r.integers(0, 1024 - 60 if k == 0 else w - 60)), int(r.integers(0, 440))
            if k == 0:
                x += ox
            elif ox - e.width < x < ox + 1024:
                continue  # the sides' pattern leaves the design as it is
            img.alpha_composite(e, (x, y))
    d = ImageDraw.Draw(img)
    # floorboards running towards a vanishing point above the horizon
    vx, vy, horizon = 512, 200, 476
    for x in range(-1400 - 90 * math.ceil(ox / 90), w - ox + 1400, 90):
        t = (horizon - vy) / (h - vy)
        d.line([(ox + vx + (x - vx) * t, horizon), (ox + x, h)], fill=(50, 30, 20, 255), width=2)
    return img.convert("RGB")


def _title_clue_rng():
    """The design backdrop's generator as it stands when the clue pattern starts."""
    rng = np.random.default_rng(21)
    rng.random((768, 1024))  # what the wall's noise takes
    return rng


def mainscreen_wide(design):
    return wide.join(design, mainscreen_bg(wide.SIDE, wide.WIDE_W), blend=0)


def title_logo(sc=1):
    """The game's name in gold letters; `sc` 2 draws it at twice the pixels."""
    w, h = 520 * sc, 250 * sc

    def letters(txt, size):
        f = font(SANS_BOLD, size * sc)
        m = 4 * sc
        tw, th, box = gfx.text_size(txt, f, 6 * sc)
        mask = Image.new("L", (tw + 2 * m, th + 2 * m), 0)
        ImageDraw.Draw(mask).text((m - box[0], m - box[1]), txt, font=f, fill=255)
        fill = _gradient_fill(mask.size, (255, 236, 130), (240, 140, 30), mask)
        outline = Image.new("L", mask.size, 0)
        ImageDraw.Draw(outline).text((m - box[0], m - box[1]), txt, font=f, fill=255, stroke_width=6 * sc)
        res = Image.new("RGBA", mask.size, (70, 30, 10, 0))
        res.putalpha(outline)
        res.alpha_composite(fill)
        return res
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    l1 = letters("Hidden", 104)
    l2 = letters("Ten", 112)
    img.alpha_composite(l1, ((w - l1.width) // 2 - 20 * sc, 6 * sc))
    img.alpha_composite(l2, ((w - l2.width) // 2 - 70 * sc, 6 * sc + l1.height - 10 * sc))
    mag = gfx.emoji_fit("🔍", 110 * sc, 10)
    img.alpha_composite(mag, ((w - l2.width) // 2 - 70 * sc + l2.width + 10 * sc, 6 * sc + l1.height - 8 * sc))
    return _soft_shadow(img, (0, 6 * sc), 5 * sc, 0.6)


def character():
    """The detective behind a desk: the desk hides the bust's cut-off edge."""
    w, h = 360, 440
    desk_top = 318
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    man = gfx.emoji("🕵")
    scale = 300 / man.height
    man = man.resize((round(man.width * scale), 300), Image.Resampling.LANCZOS)
    man = man.filter(ImageFilter.UnsharpMask(2, 60, 2))
    # a light sticker outline keeps the enlarged emoji crisp against the backdrop
    edge = man.getchannel("A").filter(ImageFilter.MaxFilter(7)).filter(ImageFilter.GaussianBlur(1))
    sticker = Image.new("RGBA", man.size, (255, 250, 235, 0))
    sticker.putalpha(edge)
    x0 = (w - man.width) // 2
    y0 = desk_top + 40 - man.height
    img.alpha_composite(sticker, (x0, y0))
    img.alpha_composite(man, (x0, y0))

    def desk(d, k, big):
        d.ellipse([-10 * k, (h - 22) * k, (w + 10) * k, h * k], fill=(0, 0, 0, 90))
        d.rectangle([0, (desk_top + 14) * k, w * k, (h - 10) * k], fill=(120, 72, 36, 255))
        d.rectangle([0, desk_top * k, w * k, (desk_top + 16) * k], fill=(170, 110, 60, 255))
        d.rectangle([0, (desk_top + 16) * k, w * k, (desk_top + 22) * k], fill=(80, 46, 22, 255))
        for x in (24, w // 2 + 8):
            d.rounded_rectangle([x * k, (desk_top + 40) * k, (x + w // 2 - 32) * k, (h - 26) * k], radius=6 * k,
                                outline=(90, 52, 26, 255), width=4 * k)
            cx = x + (w // 2 - 32) // 2
            d.rounded_rectangle([(cx - 18) * k, (desk_top + 58) * k, (cx + 18) * k, (desk_top + 66) * k],
                                radius=3 * k, fill=(230, 190, 100, 255))
    img.alpha_composite(supersampled((w, h), desk))
    for ch, size, x, angle in (("📁", 70, 16, 6), ("☕", 58, 280, 0), ("🗝", 50, 100, -20)):
        e = gfx.emoji_fit(ch, size, angle)
        img.alpha_composite(e, (x, desk_top + 10 - e.height))
    bubble = gfx.emoji_fit("❓", 66, 12)
    img.alpha_composite(bubble, (6, 4))
    return img


def mainscreen_play(sc=1):
    return _pill("mainscreen_play.png", sc)


# ---------------------------------------------------------------- level select

def levelscreen_bg():
    w, h = 1024, 768
    rng = np.random.default_rng(31)
    n1 = gfx.noise(rng, w, h, 1.0)
    n2 = gfx.noise(rng, w, h, 6.0)
    cork = np.array([176, 126, 74], np.float32)
    arr = np.ones((h, w, 3), np.float32) * cork * (0.78 + 0.3 * n1[..., None]) * (0.9 + 0.2 * n2[..., None])
    img = gfx.to_image(arr)
    d = ImageDraw.Draw(img)
    # wooden frame
    for i, c in enumerate(((96, 58, 30), (130, 82, 44), (150, 98, 54))):
        d.rectangle([i * 8, i * 8, w - 1 - i * 8, h - 1 - i * 8], outline=c, width=8)
    # red strings between pins
    pins = [(120, 150), (470, 200), (900, 120), (300, 690), (700, 600), (980, 420), (60, 420)]
    for a, b in ((0, 1), (1, 2), (1, 4), (3, 4), (4, 5), (0, 6), (6, 3)):
        d.line([pins[a], pins[b]], fill=(200, 40, 40), width=3)
    for x, y in pins:
        d.ellipse([x - 8, y - 8, x + 8, y + 8], fill=(220, 50, 50), outline=(120, 20, 20), width=2)
    # heading plate
    hd = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    hdd = ImageDraw.Draw(hd)
    hdd.rounded_rectangle([352, 30, 672, 96], radius=14, fill=(250, 240, 210, 255), outline=(120, 76, 36, 255),
                          width=4)
    draw_text_centered(hdd, (512, 63), "Choose a level", font(SANS_BOLD, 36), (110, 56, 20, 255))
    img = img.convert("RGBA")
    img.alpha_composite(_soft_shadow(hd, (0, 4), 4, 0.5))
    return img.convert("RGB")


def levelscreen_wide(design):
    """The level select's board hanging on a papered wall that shows beside it on
    wide screens: dark green stripes, the board's shadow falling on them."""
    h, w = 768, wide.WIDE_W
    rng = np.random.default_rng(32)
    xx = np.arange(w) - wide.SIDE
    stripe = ((xx // 24) % 2 == 0).astype(np.float32)
    arr = np.empty((h, w, 3), np.float32)
    arr[:] = np.array([38, 58, 50], np.float32) + stripe[None, :, None] * np.array([8, 10, 8], np.float32)
    arr *= (0.9 + 0.16 * gfx.noise(rng, w, h, 1.0))[..., None]
    arr *= (0.94 + 0.1 * gfx.noise(rng, w, h, 30.0))[..., None]
    # the board's shadow: darkest at its edge, gone some 40 px out, a little lower
    dist = np.maximum(np.maximum(-xx, xx - 1023), 0).astype(np.float32)
    shade = 1 - 0.55 * np.exp(-dist / 18)
    arr *= shade[None, :, None]
    arr[:, :, :] *= (0.85 + 0.15 * np.linspace(1, 0.7, h, dtype=np.float32))[:, None, None]
    return wide.join(design, gfx.to_image(arr), blend=0)


def levelscreen_buttons(sc=1):
    ring = (255, 240, 200)
    return {
        "btn_back.png": round_button((80, 80), (240, 120, 100), (170, 40, 40), _icon_return, ring, sc),
        "levelscreen_next_btn.png": round_button((80, 80), (120, 210, 90), (40, 130, 40), _icon_arrow(1), ring, sc),
        "levelscreen_back_btn.png": round_button((80, 80), (120, 210, 90), (40, 130, 40), _icon_arrow(-1), ring, sc),
    }


# ---------------------------------------------------------------- particles

def _radial(size, fn):
    yy, xx = np.mgrid[0:size, 0:size].astype(np.float32)
    c = (size - 1) / 2
    r = np.sqrt((xx - c) ** 2 + (yy - c) ** 2) / c
    a = np.clip(fn(r, np.arctan2(yy - c, xx - c)), 0, 1)
    arr = np.zeros((size, size, 4), np.uint8)
    arr[..., :3] = 255
    arr[..., 3] = (a * 255 + 0.5).astype(np.uint8)
    return Image.fromarray(arr, "RGBA")


def particle_textures():
    def star(r, th):
        # five-pointed star: the edge radius swings between the inner and outer
        # radius with the angle, linearly between points, plus a soft glow
        seg = ((th + np.pi / 2) / (2 * np.pi / 5)) % 1.0
        tri = np.abs(seg - 0.5) * 2
        edge = 0.42 + 0.55 * tri ** 1.5
        body = np.clip((edge - r) * 18, 0, 1)
        return np.maximum(body, 0.3 * np.exp(-(r / 0.4) ** 2))

    def sparkle(r, th):
        arms = np.exp(-(r * 3.5)) * (np.abs(np.cos(2 * th)) ** 24)
        return np.clip(np.exp(-(r / 0.12) ** 2) + arms * 1.6 + 0.25 * np.exp(-(r / 0.35) ** 2), 0, 1) * (r < 1)

    return {
        "particle_star.png": _radial(64, star),
        "particle_sparkle.png": _radial(64, sparkle),
        "particle_ring.png": _ring(128),
    }


def _ring(size):
    """The hint marker: a white ring (tinted by the particle colour) between two
    dark edges, so that it stands out on light and dark pictures alike."""
    yy, xx = np.mgrid[0:size, 0:size].astype(np.float32)
    c = (size - 1) / 2
    r = np.sqrt((xx - c) ** 2 + (yy - c) ** 2) / c
    px = 1 / c  # one pixel in units of the radius, for the antialiased edges

    def band(inner, outer):
        return np.clip((r - inner) / px + 0.5, 0, 1) * np.clip((outer - r) / px + 0.5, 0, 1)
    edge = band(0.62, 0.98)     # dark outline, under the ring
    bright = band(0.70, 0.90)   # the ring itself
    arr = np.zeros((size, size, 4), np.float32)
    arr[..., :3] = (bright * 255 + (1 - bright) * 24)[..., None]
    arr[..., 3] = np.maximum(edge, bright) * 255
    return Image.fromarray((arr + 0.5).astype(np.uint8), "RGBA")


GROUPS = {
    "panel": lambda: {"pnl_frame.png": panel_frame(), **panel_buttons()},
    "hint": hint_frames,
    "popups": popups,
    "title": lambda: {"mainscreen_bg.png": mainscreen_bg(), "title.png": title_logo(), "character.png": character(),
                      "mainscreen_play.png": mainscreen_play()},
    "levelselect": lambda: {"levelscreen_bg.png": levelscreen_bg(), **levelscreen_buttons()},
    "particles": particle_textures,
}


# The groups with pictures in the 2x set, drawn again at twice the pixels.
DENSE_GROUPS = {
    "popups": lambda: popups(2),
    "panel": lambda: panel_buttons(2),
    "hint": lambda: hint_frames(2),
    "title": lambda: {"title.png": title_logo(2), "mainscreen_play.png": mainscreen_play(2)},
    "levelselect": lambda: levelscreen_buttons(2),
}

# The full-screen backdrops that go on past the design on wide screens (wide.py).
WIDE = {"mainscreen_bg.png": mainscreen_wide, "levelscreen_bg.png": levelscreen_wide}


def build(group, out):
    """Write one group of interface pictures; returns their names."""
    pics = GROUPS[group]()
    for name in [n for n in pics if n in WIDE]:
        pics[wide.sides_name(name)] = wide.sides(WIDE[name](pics[name]), pics[name])
    for name, img in pics.items():
        gfx.save_png(img, os.path.join(out, name))
    if group in DENSE_GROUPS:
        os.makedirs(os.path.join(out, DENSE), exist_ok=True)
        for name, img in DENSE_GROUPS[group]().items():
            gfx.save_png(img, os.path.join(out, DENSE, name))
    return sorted(pics)
