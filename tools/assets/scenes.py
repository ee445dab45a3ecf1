"""The painted base of each level's picture (walls, floors, sky) before clutter.

Every painter takes a numpy Generator and returns a 1024 x 768 RGB image. Rows
count down from the top; design y = 768 - row. Given a width `w` and an offset
`ox` it paints the same scene `w` pixels wide with design x 0 at pixel ox: the
fixed parts (tiles, shelves, boards, the window) land where the design has them
and the seeded parts are drawn afresh across the width. With the defaults it
draws exactly the design picture; level.py puts that picture in the middle of
the wide one, whose sides then continue it.
"""

import math

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

from gfx import noise, to_image, vertical_gradient

W, H = 1024, 768


def _reach(start, step, ox):
    """The first of start, start - step, start - 2 step, ... at or left of pixel 0
    when design x 0 is at pixel ox (start itself when ox is 0)."""
    return start - step * math.ceil(ox / step)


def _count(n, w):
    """n seeded things on the design's width, as many on a wider canvas."""
    return n * w // W


def _grain(rng, arr, amount=10.0, blur=1.2):
    n = noise(rng, arr.shape[1], H, blur) - 0.5
    return arr + n[..., None] * amount


def _planks(rng, arr, y0, y1, colours, plank_h, vertical=False, seam=0.55, ox=0):
    """Wooden boards between rows y0..y1, or when vertical between design columns
    y0..y1, the boards then continuing to both ends of a wider array."""
    w = arr.shape[1]
    grain = noise(rng, w, H, 2.0)
    streak = noise(rng, w // 8, H, 0.8)
    streak = np.asarray(Image.fromarray((streak * 255).astype(np.uint8)).resize((w, H), Image.Resampling.BILINEAR),
                        np.float32) / 255.0
    i = 0
    pos = y0
    if vertical:
        pos, y1 = _reach(y0, plank_h, ox) + ox, y1 + w - W
    while pos < y1:
        end = min(y1, pos + plank_h)
        c = np.array(colours[i % len(colours)], np.float32) * (0.92 + 0.16 * rng.random())
        if vertical:
            sl = (slice(None), slice(max(pos, 0), end))
            arr[sl] = c * (0.85 + 0.25 * streak[sl])[..., None] * (0.95 + 0.1 * grain[sl])[..., None]
            if pos >= 0:
                arr[:, pos:pos + 2] *= seam
        else:
            sl = (slice(pos, end), slice(None))
            arr[sl] = c * (0.85 + 0.25 * streak[sl])[..., None] * (0.95 + 0.1 * grain[sl])[..., None]
            arr[pos:pos + 2, :] *= seam
        pos = end
        i += 1
    return arr


def _shelf(draw, y, x0=0, x1=W, depth=16, colour=(120, 78, 44)):
    """A shelf board seen from the front, its top at row y."""
    dark = tuple(int(c * 0.6) for c in colour)
    draw.rectangle([x0, y, x1, y + depth], fill=colour)
    draw.rectangle([x0, y + depth, x1, y + depth + 6], fill=dark)
    draw.rectangle([x0, y - 3, x1, y], fill=tuple(min(255, int(c * 1.25)) for c in colour))


def kitchen(rng, ox=0, w=W):
    arr = np.full((H, w, 3), (222, 232, 226), np.float32)
    # wall tiles
    t = 64
    yy, xx = np.mgrid[0:H, 0:w]
    xx -= ox
    lead = -(-ox // t)  # tile columns left of design x 0
    tile_var = rng.random((H // t + 2, (w - ox) // t + 2 + lead)) * 0.08
    arr *= (0.96 + tile_var[yy // t, xx // t + lead])[..., None]
    grout = ((yy % t) < 3) | ((xx % t) < 3)
    arr[grout] = (170, 178, 172)
    arr = _grain(rng, arr, 8)
    img = to_image(arr)
    d = ImageDraw.Draw(img)
    # window with sky
    d.rectangle([ox + 380, 40, ox + 650, 250], fill=(250, 250, 245))
    d.rectangle([ox + 392, 52, ox + 638, 238], fill=(160, 205, 235))
    d.rectangle([ox + 510, 52, ox + 520, 238], fill=(250, 250, 245))
    d.rectangle([ox + 392, 140, ox + 638, 148], fill=(250, 250, 245))
    for y in (180, 330, 470):
        _shelf(d, y, 0, w, colour=(150, 100, 60))
    # counter top and cupboards
    d.rectangle([0, 560, w, 768], fill=(176, 122, 76))
    d.rectangle([0, 548, w, 566], fill=(90, 90, 96))
    for x in range(_reach(0, 170, ox), w - ox, 170):
        d.rectangle([ox + x + 8, 580, ox + x + 162, 760], outline=(130, 86, 50), width=4)
        d.ellipse([ox + x + 80, 640, ox + x + 92, 652], fill=(210, 190, 120))
    return img


def garden(rng, ox=0, w=W):
    arr = vertical_gradient(w, H, [(0, (140, 196, 240)), (0.28, (200, 228, 245)), (0.3, (90, 150, 70)),
                                   (1, (60, 120, 45))])
    n = noise(rng, w, H, 6)
    arr[230:] *= (0.8 + 0.35 * n[230:])[..., None]
    img = to_image(_grain(rng, arr, 14))
    d = ImageDraw.Draw(img)
    # hedge line and a fence
    for x in range(_reach(-40, 55, ox), w - ox + 60, 55):
        r = 40 + int(rng.integers(0, 25))
        d.ellipse([ox + x - r, 215 - r, ox + x + r, 235 + r // 2], fill=(52, 110, 48))
    for x in range(_reach(10, 48, ox), w - ox, 48):
        d.polygon([(ox + x, 200), (ox + x + 14, 186), (ox + x + 28, 200), (ox + x + 28, 300), (ox + x, 300)],
                  fill=(236, 230, 214))
    d.rectangle([0, 220, w, 230], fill=(210, 204, 188))
    d.rectangle([0, 270, w, 280], fill=(210, 204, 188))
    # grass blades
    for _ in range(_count(2600, w)):
        x = ox + int(rng.integers(-ox, w - ox))
        y = int(rng.integers(300, H))
        h = int(rng.integers(6, 16))
        g = int(rng.integers(100, 170))
        d.line([(x, y), (x + int(rng.integers(-4, 5)), y - h)], fill=(40, g, 40), width=2)
    # path
    d.polygon([(ox + 430, 768), (ox + 600, 768), (ox + 560, 300), (ox + 500, 300)], fill=(196, 170, 130))
    return img


def beach(rng, ox=0, w=W):
    arr = vertical_gradient(w, H, [(0, (120, 190, 240)), (0.22, (190, 226, 246)), (0.23, (40, 130, 180)),
                                   (0.40, (90, 190, 200)), (0.41, (236, 216, 170)), (1, (222, 196, 146))])
    n = noise(rng, w, H, 1.0)
    arr[310:] *= (0.92 + 0.14 * n[310:])[..., None]
    img = to_image(arr)
    d = ImageDraw.Draw(img)
    for i in range(14):
        y = 185 + i * 9
        for x in range(_reach(-20, 60, ox), w - ox, 60):
            off = int(rng.integers(0, 30))
            d.arc([ox + x + off, y, ox + x + off + 40, y + 10], 200, 340, fill=(230, 245, 250), width=2)
    d.ellipse([ox + 790, 30, ox + 900, 140], fill=(255, 240, 170))
    # wet sand line and ripples
    d.rectangle([0, 312, w, 322], fill=(205, 185, 140))
    for _ in range(_count(160, w)):
        x = ox + int(rng.integers(-ox, w - ox))
        y = int(rng.integers(340, H))
        d.arc([x, y, x + 70, y + 14], 190, 350, fill=(205, 180, 132), width=2)
    return img


def study(rng, ox=0, w=W):
    arr = np.zeros((H, w, 3), np.float32)
    arr = _planks(rng, arr, 0, W, [(104, 62, 36), (96, 56, 32), (112, 68, 40)], 86, vertical=True, ox=ox)
    img = to_image(arr)
    d = ImageDraw.Draw(img)
    # bookshelf rows with spines
    for top in (70, 230, 390):
        d.rectangle([0, top, w, top + 140], fill=(60, 36, 22))
        x = 4
        while x < w:
            bw = int(rng.integers(12, 26))
            bh = int(rng.integers(90, 136))
            col = tuple(int(c) for c in rng.integers(60, 200, 3))
            d.rectangle([x, top + 140 - bh, x + bw - 2, top + 140], fill=col)
            d.line([(x + 2, top + 150 - bh), (x + bw - 4, top + 150 - bh)], fill=(220, 200, 120), width=2)
            x += bw + int(rng.integers(0, 3))
        _shelf(d, top + 140, 0, w, colour=(130, 84, 48))
    # desk
    d.rectangle([0, 560, w, 768], fill=(120, 70, 38))
    d.rectangle([0, 560, w, 574], fill=(150, 96, 56))
    d.rectangle([ox + 120, 600, ox + 900, 740], fill=(40, 90, 60))
    return img


def attic(rng, ox=0, w=W):
    arr = np.zeros((H, w, 3), np.float32)
    arr = _planks(rng, arr, 0, H, [(120, 90, 62), (110, 82, 56), (128, 96, 66)], 48)
    img = to_image(arr)
    d = ImageDraw.Draw(img)
    # sloped roof beams, the slopes running on down past the design's sides
    slope = 330 / 512
    right = w - ox - W  # pixels right of the design
    d.polygon([(0, 0), (ox + 512, 0), (0, (ox + 512) * slope)], fill=(70, 50, 36))
    d.polygon([(w, 0), (ox + 512, 0), (w, (right + 512) * slope)], fill=(70, 50, 36))
    for k in range(6):
        x = k * 90
        d.line([(ox + x, 0), (0, (ox + x) * 0.645)], fill=(96, 70, 48), width=10)
        d.line([(ox + W - x, 0), (w, (right + x) * 0.645)], fill=(96, 70, 48), width=10)
    d.rectangle([0, 300, w, 318], fill=(88, 62, 40))
    # round window with light shafts
    d.ellipse([ox + 452, 40, ox + 572, 160], fill=(230, 220, 180), outline=(70, 50, 36), width=8)
    d.line([(ox + 512, 40), (ox + 512, 160)], fill=(70, 50, 36), width=6)
    d.line([(ox + 452, 100), (ox + 572, 100)], fill=(70, 50, 36), width=6)
    light = Image.new("L", (w, H), 0)
    ImageDraw.Draw(light).polygon([(ox + 470, 120), (ox + 556, 120), (ox + 820, 768), (ox + 260, 768)], fill=60)
    light = light.filter(ImageFilter.GaussianBlur(30))
    img = Image.composite(Image.new("RGB", (w, H), (255, 236, 190)), img, light)
    return img


def forest(rng, ox=0, w=W):
    arr = vertical_gradient(w, H, [(0, (150, 190, 150)), (0.35, (70, 120, 70)), (0.45, (60, 96, 50)),
                                   (1, (70, 80, 40))])
    n = noise(rng, w, H, 8)
    arr *= (0.75 + 0.4 * n)[..., None]
    img = to_image(_grain(rng, arr, 12))
    d = ImageDraw.Draw(img)
    for i in range(_count(16, w)):
        x = ox + int(rng.integers(-40 - ox, w - ox))
        tw = int(rng.integers(26, 70))
        shade = int(rng.integers(50, 100))
        d.rectangle([x, 0, x + tw, 420 + int(rng.integers(0, 80))], fill=(shade, int(shade * 0.7), int(shade * 0.45)))
        d.line([(x + tw // 3, 0), (x + tw // 3, 440)], fill=(shade + 20, int(shade * 0.8), int(shade * 0.5)), width=3)
    for _ in range(_count(90, w)):
        x = ox + int(rng.integers(-40 - ox, w - ox))
        y = int(rng.integers(0, 320))
        r = int(rng.integers(30, 80))
        g = int(rng.integers(70, 130))
        d.ellipse([x - r, y - r, x + r, y + r], fill=(30, g, 40))
    for _ in range(_count(1800, w)):
        x = ox + int(rng.integers(-ox, w - ox))
        y = int(rng.integers(420, H))
        d.line([(x, y), (x + int(rng.integers(-5, 6)), y - int(rng.integers(5, 14)))],
               fill=(int(rng.integers(60, 110)), int(rng.integers(90, 140)), 40), width=2)
    return img


def market(rng, ox=0, w=W):
    arr = vertical_gradient(w, H, [(0, (250, 230, 190)), (1, (200, 170, 130))])
    img = to_image(_grain(rng, arr, 10))
    d = ImageDraw.Draw(img)
    # striped awnings, their colours going round by place
    cols = [((200, 50, 50), (250, 240, 230)), ((40, 120, 60), (245, 240, 220)), ((40, 90, 170), (240, 240, 240))]
    for x0 in range(_reach(0, 342, ox), w - ox, 342):
        a, b = cols[(x0 // 342) % 3]
        x0 += ox
        for k in range(9):
            d.rectangle([x0 + k * 38, 0, x0 + k * 38 + 38, 110], fill=a if k % 2 == 0 else b)
            d.pieslice([x0 + k * 38, 92, x0 + k * 38 + 38, 130], 0, 180, fill=a if k % 2 == 0 else b)
        d.rectangle([x0 + 6, 110, x0 + 14, 768], fill=(110, 76, 46))
    # crates
    for top in (250, 420, 590):
        for x in range(_reach(0, 128, ox), w - ox, 128):
            x += ox
            d.rectangle([x + 4, top, x + 124, top + 160], fill=(176, 128, 78), outline=(120, 84, 48), width=4)
            for yy in range(top + 40, top + 160, 40):
                d.line([(x + 6, yy), (x + 122, yy)], fill=(140, 100, 60), width=3)
    return img


def workshop(rng, ox=0, w=W):
    arr = np.full((H, w, 3), (176, 136, 96), np.float32)
    arr = _grain(rng, arr, 16, 1.5)
    img = to_image(arr)
    d = ImageDraw.Draw(img)
    # pegboard holes
    for y in range(20, 560, 28):
        for x in range(_reach(14, 28, ox), w - ox, 28):
            x += ox
            d.ellipse([x - 3, y - 3, x + 3, y + 3], fill=(90, 64, 40))
    # workbench
    d.rectangle([0, 560, w, 768], fill=(140, 96, 56))
    d.rectangle([0, 548, w, 580], fill=(170, 120, 70))
    for x in range(_reach(0, 96, ox), w - ox, 96):
        d.line([(ox + x, 580), (ox + x, 768)], fill=(110, 74, 40), width=3)
    d.rectangle([0, 300, w, 312], fill=(120, 120, 126))
    return img


def toy_room(rng, ox=0, w=W):
    arr = np.full((H, w, 3), (250, 226, 232), np.float32)
    xx = np.arange(w) - ox
    stripes = ((xx // 32) % 2 == 0)
    arr[:, stripes] = (246, 210, 222)
    img = to_image(_grain(rng, arr, 6))
    d = ImageDraw.Draw(img)
    for _ in range(_count(60, w)):
        x, y = ox + int(rng.integers(-ox, w - ox)), int(rng.integers(0, 380))
        d.ellipse([x - 6, y - 6, x + 6, y + 6], fill=(255, 244, 170))
    # floor and rug
    d.rectangle([0, 380, w, 768], fill=(200, 160, 110))
    for y in range(380, 768, 40):
        d.line([(0, y), (w, y)], fill=(176, 136, 90), width=2)
    d.ellipse([ox + 120, 430, ox + 900, 780], fill=(120, 170, 220))
    d.ellipse([ox + 200, 470, ox + 820, 740], fill=(250, 220, 120))
    d.ellipse([ox + 290, 520, ox + 730, 700], fill=(230, 110, 120))
    for y in (140, 260):
        _shelf(d, y, 0, ox + 340, colour=(240, 240, 240))
        _shelf(d, y, ox + 690, w, colour=(240, 240, 240))
    return img


def space(rng, ox=0, w=W):
    arr = vertical_gradient(w, H, [(0, (8, 6, 30)), (0.6, (20, 16, 60)), (1, (40, 20, 70))])
    neb = noise(rng, w, H, 40)
    neb2 = noise(rng, w, H, 25)
    arr += (neb ** 2)[..., None] * np.array([120, 40, 140], np.float32)
    arr += (neb2 ** 3)[..., None] * np.array([20, 90, 140], np.float32)
    img = to_image(arr)
    d = ImageDraw.Draw(img)
    for _ in range(_count(900, w)):
        x, y = ox + int(rng.integers(-ox, w - ox)), int(rng.integers(0, H))
        b = int(rng.integers(120, 256))
        r = 0 if rng.random() < 0.85 else 1
        d.ellipse([x - r, y - r, x + r, y + r], fill=(b, b, min(255, b + 20)))
    # a big planet rim at the bottom and a moon surface
    d.ellipse([ox - 300, 560, ox + 1324, 1500], fill=(110, 96, 120))
    for _ in range(_count(40, w)):
        x, y = ox + int(rng.integers(-ox, w - ox)), int(rng.integers(600, H))
        r = int(rng.integers(6, 28))
        d.ellipse([x - r, y - r // 2, x + r, y + r // 2], fill=(90, 78, 100))
    return img


# Levels whose base has seeded texture coarse enough to break off at the design's edge
# (noise fields, boards coloured one by one): their sides fade in from the design's
# mirrored edge (wide.join). The others are drawn in a fixed grid (tiles, awnings,
# crates, pegboard, stripes) that a mirror image would double, or in fine grain.
SEAM_BLEND = {2, 4, 5, 6, 10}

PAINTERS = {1: kitchen, 2: garden, 3: beach, 4: study, 5: attic, 6: forest, 7: market, 8: workshop, 9: toy_room,
            10: space}

# Colour grade per level (tint, saturation, gamma), shared by clutter and objects.
GRADES = {
    1: ((1.0, 1.0, 0.98), 0.95, 1.0),
    2: ((0.98, 1.02, 0.96), 0.95, 1.0),
    3: ((1.03, 1.0, 0.95), 0.95, 1.0),
    4: ((1.0, 0.93, 0.82), 0.8, 1.05),
    5: ((1.0, 0.9, 0.76), 0.7, 1.1),
    6: ((0.9, 1.0, 0.86), 0.8, 1.05),
    7: ((1.04, 1.0, 0.92), 1.0, 1.0),
    8: ((1.0, 0.94, 0.86), 0.8, 1.05),
    9: ((1.0, 0.98, 1.0), 1.0, 1.0),
    10: ((0.86, 0.9, 1.08), 0.85, 1.05),
}


def lighting(level, ox=0, w=W):
    """Light falloff of the level as an H x w multiplier (design x 0 at column ox);
    objects get the same factor at their place so they sit in the same light as
    their neighbours."""
    yy, xx = np.mgrid[0:H, 0:w].astype(np.float32)
    xx -= ox
    cx, cy = W / 2, H * 0.45
    r = np.sqrt(((xx - cx) / W) ** 2 + ((yy - cy) / H) ** 2)
    strength = {5: 0.55, 10: 0.35, 4: 0.4, 6: 0.4}.get(level, 0.25)
    return (1.0 - strength * np.clip(r - 0.15, 0, 1) ** 1.5 * 1.6).astype(np.float32)


def apply_light(img, light, left=0, top=0):
    """Multiply an image's colour by the light map at its place (clamped at the edges)."""
    arr = np.asarray(img).astype(np.float32)
    h, w = arr.shape[:2]
    ys = np.clip(np.arange(top, top + h), 0, light.shape[0] - 1)
    xs = np.clip(np.arange(left, left + w), 0, light.shape[1] - 1)
    lm = light[np.ix_(ys, xs)]
    arr[..., :3] *= lm[..., None]
    mode = "RGBA" if arr.shape[2] == 4 else "RGB"
    return Image.fromarray(np.clip(arr + 0.5, 0, 255).astype(np.uint8), mode)
