"""The painted base of each level's picture (walls, floors, sky) before clutter.

Every painter takes a numpy Generator and returns a 1024 x 768 RGB image. Rows
count down from the top; design y = 768 - row.
"""


import numpy as np
from PIL import Image, ImageDraw, ImageFilter

from gfx import noise, to_image, vertical_gradient

W, H = 1024, 768


def _grain(rng, arr, amount=10.0, blur=1.2):
    n = noise(rng, W, H, blur) - 0.5
    return arr + n[..., None] * amount


def _planks(rng, arr, y0, y1, colours, plank_h, vertical=False, seam=0.55):
    """Wooden boards between rows y0..y1 (or columns when vertical)."""
    grain = noise(rng, W, H, 2.0)
    streak = noise(rng, W // 8, H, 0.8)
    streak = np.asarray(Image.fromarray((streak * 255).astype(np.uint8)).resize((W, H), Image.Resampling.BILINEAR),
                        np.float32) / 255.0
    i = 0
    pos = y0
    while pos < y1:
        end = min(y1, pos + plank_h)
        c = np.array(colours[i % len(colours)], np.float32) * (0.92 + 0.16 * rng.random())
        if vertical:
            sl = (slice(None), slice(pos, end))
            arr[sl] = c * (0.85 + 0.25 * streak[sl])[..., None] * (0.95 + 0.1 * grain[sl])[..., None]
            arr[:, max(pos, 0):pos + 2] *= seam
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


def kitchen(rng):
    arr = np.full((H, W, 3), (222, 232, 226), np.float32)
    # wall tiles
    t = 64
    yy, xx = np.mgrid[0:H, 0:W]
    tile_var = rng.random((H // t + 2, W // t + 2)) * 0.08
    arr *= (0.96 + tile_var[yy // t, xx // t])[..., None]
    grout = ((yy % t) < 3) | ((xx % t) < 3)
    arr[grout] = (170, 178, 172)
    arr = _grain(rng, arr, 8)
    img = to_image(arr)
    d = ImageDraw.Draw(img)
    # window with sky
    d.rectangle([380, 40, 650, 250], fill=(250, 250, 245))
    d.rectangle([392, 52, 638, 238], fill=(160, 205, 235))
    d.rectangle([510, 52, 520, 238], fill=(250, 250, 245))
    d.rectangle([392, 140, 638, 148], fill=(250, 250, 245))
    for y in (180, 330, 470):
        _shelf(d, y, colour=(150, 100, 60))
    # counter top and cupboards
    d.rectangle([0, 560, W, 768], fill=(176, 122, 76))
    d.rectangle([0, 548, W, 566], fill=(90, 90, 96))
    for x in range(0, W, 170):
        d.rectangle([x + 8, 580, x + 162, 760], outline=(130, 86, 50), width=4)
        d.ellipse([x + 80, 640, x + 92, 652], fill=(210, 190, 120))
    return img


def garden(rng):
    arr = vertical_gradient(W, H, [(0, (140, 196, 240)), (0.28, (200, 228, 245)), (0.3, (90, 150, 70)),
                                   (1, (60, 120, 45))])
    n = noise(rng, W, H, 6)
    arr[230:] *= (0.8 + 0.35 * n[230:])[..., None]
    img = to_image(_grain(rng, arr, 14))
    d = ImageDraw.Draw(img)
    # hedge line and a fence
    for x in range(-40, W + 60, 55):
        r = 40 + int(rng.integers(0, 25))
        d.ellipse([x - r, 215 - r, x + r, 235 + r // 2], fill=(52, 110, 48))
    for x in range(10, W, 48):
        d.polygon([(x, 200), (x + 14, 186), (x + 28, 200), (x + 28, 300), (x, 300)], fill=(236, 230, 214))
    d.rectangle([0, 220, W, 230], fill=(210, 204, 188))
    d.rectangle([0, 270, W, 280], fill=(210, 204, 188))
    # grass blades
    for _ in range(2600):
        x = int(rng.integers(0, W))
        y = int(rng.integers(300, H))
        h = int(rng.integers(6, 16))
        g = int(rng.integers(100, 170))
        d.line([(x, y), (x + int(rng.integers(-4, 5)), y - h)], fill=(40, g, 40), width=2)
    # path
    d.polygon([(430, 768), (600, 768), (560, 300), (500, 300)], fill=(196, 170, 130))
    return img


def beach(rng):
    arr = vertical_gradient(W, H, [(0, (120, 190, 240)), (0.22, (190, 226, 246)), (0.23, (40, 130, 180)),
                                   (0.40, (90, 190, 200)), (0.41, (236, 216, 170)), (1, (222, 196, 146))])
    n = noise(rng, W, H, 1.0)
    arr[310:] *= (0.92 + 0.14 * n[310:])[..., None]
    img = to_image(arr)
    d = ImageDraw.Draw(img)
    for i in range(14):
        y = 185 + i * 9
        for x in range(-20, W, 60):
            off = int(rng.integers(0, 30))
            d.arc([x + off, y, x + off + 40, y + 10], 200, 340, fill=(230, 245, 250), width=2)
    d.ellipse([790, 30, 900, 140], fill=(255, 240, 170))
    # wet sand line and ripples
    d.rectangle([0, 312, W, 322], fill=(205, 185, 140))
    for _ in range(160):
        x = int(rng.integers(0, W))
        y = int(rng.integers(340, H))
        d.arc([x, y, x + 70, y + 14], 190, 350, fill=(205, 180, 132), width=2)
    return img


def study(rng):
    arr = np.zeros((H, W, 3), np.float32)
    arr = _planks(rng, arr, 0, W, [(104, 62, 36), (96, 56, 32), (112, 68, 40)], 86, vertical=True)
    img = to_image(arr)
    d = ImageDraw.Draw(img)
    # bookshelf rows with spines
    for top in (70, 230, 390):
        d.rectangle([0, top, W, top + 140], fill=(60, 36, 22))
        x = 4
        while x < W:
            bw = int(rng.integers(12, 26))
            bh = int(rng.integers(90, 136))
            col = tuple(int(c) for c in rng.integers(60, 200, 3))
            d.rectangle([x, top + 140 - bh, x + bw - 2, top + 140], fill=col)
            d.line([(x + 2, top + 150 - bh), (x + bw - 4, top + 150 - bh)], fill=(220, 200, 120), width=2)
            x += bw + int(rng.integers(0, 3))
        _shelf(d, top + 140, colour=(130, 84, 48))
    # desk
    d.rectangle([0, 560, W, 768], fill=(120, 70, 38))
    d.rectangle([0, 560, W, 574], fill=(150, 96, 56))
    d.rectangle([120, 600, 900, 740], fill=(40, 90, 60))
    return img


def attic(rng):
    arr = np.zeros((H, W, 3), np.float32)
    arr = _planks(rng, arr, 0, H, [(120, 90, 62), (110, 82, 56), (128, 96, 66)], 48)
    img = to_image(arr)
    d = ImageDraw.Draw(img)
    # sloped roof beams
    d.polygon([(0, 0), (512, 0), (0, 330)], fill=(70, 50, 36))
    d.polygon([(W, 0), (512, 0), (W, 330)], fill=(70, 50, 36))
    for k in range(6):
        x = k * 90
        d.line([(x, 0), (0, x * 0.645)], fill=(96, 70, 48), width=10)
        d.line([(W - x, 0), (W, x * 0.645)], fill=(96, 70, 48), width=10)
    d.rectangle([0, 300, W, 318], fill=(88, 62, 40))
    # round window with light shafts
    d.ellipse([452, 40, 572, 160], fill=(230, 220, 180), outline=(70, 50, 36), width=8)
    d.line([(512, 40), (512, 160)], fill=(70, 50, 36), width=6)
    d.line([(452, 100), (572, 100)], fill=(70, 50, 36), width=6)
    light = Image.new("L", (W, H), 0)
    ImageDraw.Draw(light).polygon([(470, 120), (556, 120), (820, 768), (260, 768)], fill=60)
    light = light.filter(ImageFilter.GaussianBlur(30))
    img = Image.composite(Image.new("RGB", (W, H), (255, 236, 190)), img, light)
    return img


def forest(rng):
    arr = vertical_gradient(W, H, [(0, (150, 190, 150)), (0.35, (70, 120, 70)), (0.45, (60, 96, 50)),
                                   (1, (70, 80, 40))])
    n = noise(rng, W, H, 8)
    arr *= (0.75 + 0.4 * n)[..., None]
    img = to_image(_grain(rng, arr, 12))
    d = ImageDraw.Draw(img)
    for i in range(16):
        x = int(rng.integers(-40, W))
        w = int(rng.integers(26, 70))
        shade = int(rng.integers(50, 100))
        d.rectangle([x, 0, x + w, 420 + int(rng.integers(0, 80))], fill=(shade, int(shade * 0.7), int(shade * 0.45)))
        d.line([(x + w // 3, 0), (x + w // 3, 440)], fill=(shade + 20, int(shade * 0.8), int(shade * 0.5)), width=3)
    for _ in range(90):
        x = int(rng.integers(-40, W))
        y = int(rng.integers(0, 320))
        r = int(rng.integers(30, 80))
        g = int(rng.integers(70, 130))
        d.ellipse([x - r, y - r, x + r, y + r], fill=(30, g, 40))
    for _ in range(1800):
        x = int(rng.integers(0, W))
        y = int(rng.integers(420, H))
        d.line([(x, y), (x + int(rng.integers(-5, 6)), y - int(rng.integers(5, 14)))],
               fill=(int(rng.integers(60, 110)), int(rng.integers(90, 140)), 40), width=2)
    return img


def market(rng):
    arr = vertical_gradient(W, H, [(0, (250, 230, 190)), (1, (200, 170, 130))])
    img = to_image(_grain(rng, arr, 10))
    d = ImageDraw.Draw(img)
    # striped awnings
    cols = [((200, 50, 50), (250, 240, 230)), ((40, 120, 60), (245, 240, 220)), ((40, 90, 170), (240, 240, 240))]
    for i, x0 in enumerate(range(0, W, 342)):
        a, b = cols[i % 3]
        for k in range(9):
            d.rectangle([x0 + k * 38, 0, x0 + k * 38 + 38, 110], fill=a if k % 2 == 0 else b)
            d.pieslice([x0 + k * 38, 92, x0 + k * 38 + 38, 130], 0, 180, fill=a if k % 2 == 0 else b)
        d.rectangle([x0 + 6, 110, x0 + 14, 768], fill=(110, 76, 46))
    # crates
    for top in (250, 420, 590):
        for x in range(0, W, 128):
            d.rectangle([x + 4, top, x + 124, top + 160], fill=(176, 128, 78), outline=(120, 84, 48), width=4)
            for yy in range(top + 40, top + 160, 40):
                d.line([(x + 6, yy), (x + 122, yy)], fill=(140, 100, 60), width=3)
    return img


def workshop(rng):
    arr = np.full((H, W, 3), (176, 136, 96), np.float32)
    arr = _grain(rng, arr, 16, 1.5)
    img = to_image(arr)
    d = ImageDraw.Draw(img)
    # pegboard holes
    for y in range(20, 560, 28):
        for x in range(14, W, 28):
            d.ellipse([x - 3, y - 3, x + 3, y + 3], fill=(90, 64, 40))
    # workbench
    d.rectangle([0, 560, W, 768], fill=(140, 96, 56))
    d.rectangle([0, 548, W, 580], fill=(170, 120, 70))
    for x in range(0, W, 96):
        d.line([(x, 580), (x, 768)], fill=(110, 74, 40), width=3)
    d.rectangle([0, 300, W, 312], fill=(120, 120, 126))
    return img


def toy_room(rng):
    arr = np.full((H, W, 3), (250, 226, 232), np.float32)
    xx = np.arange(W)
    stripes = ((xx // 32) % 2 == 0)
    arr[:, stripes] = (246, 210, 222)
    img = to_image(_grain(rng, arr, 6))
    d = ImageDraw.Draw(img)
    for _ in range(60):
        x, y = int(rng.integers(0, W)), int(rng.integers(0, 380))
        d.ellipse([x - 6, y - 6, x + 6, y + 6], fill=(255, 244, 170))
    # floor and rug
    d.rectangle([0, 380, W, 768], fill=(200, 160, 110))
    for y in range(380, 768, 40):
        d.line([(0, y), (W, y)], fill=(176, 136, 90), width=2)
    d.ellipse([120, 430, 900, 780], fill=(120, 170, 220))
    d.ellipse([200, 470, 820, 740], fill=(250, 220, 120))
    d.ellipse([290, 520, 730, 700], fill=(230, 110, 120))
    for y in (140, 260):
        _shelf(d, y, 0, 340, colour=(240, 240, 240))
        _shelf(d, y, 690, W, colour=(240, 240, 240))
    return img


def space(rng):
    arr = vertical_gradient(W, H, [(0, (8, 6, 30)), (0.6, (20, 16, 60)), (1, (40, 20, 70))])
    neb = noise(rng, W, H, 40)
    neb2 = noise(rng, W, H, 25)
    arr += (neb ** 2)[..., None] * np.array([120, 40, 140], np.float32)
    arr += (neb2 ** 3)[..., None] * np.array([20, 90, 140], np.float32)
    img = to_image(arr)
    d = ImageDraw.Draw(img)
    for _ in range(900):
        x, y = int(rng.integers(0, W)), int(rng.integers(0, H))
        b = int(rng.integers(120, 256))
        r = 0 if rng.random() < 0.85 else 1
        d.ellipse([x - r, y - r, x + r, y + r], fill=(b, b, min(255, b + 20)))
    # a big planet rim at the bottom and a moon surface
    d.ellipse([-300, 560, 1324, 1500], fill=(110, 96, 120))
    for _ in range(40):
        x, y = int(rng.integers(0, W)), int(rng.integers(600, H))
        r = int(rng.integers(6, 28))
        d.ellipse([x - r, y - r // 2, x + r, y + r // 2], fill=(90, 78, 100))
    return img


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


def lighting(level):
    """Light falloff of the level as an H x W multiplier; objects get the same
    factor at their place so they sit in the same light as their neighbours."""
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    cx, cy = W / 2, H * 0.45
    r = np.sqrt(((xx - cx) / W) ** 2 + ((yy - cy) / H) ** 2)
    strength = {5: 0.55, 10: 0.35, 4: 0.4, 6: 0.4}.get(level, 0.25)
    return (1.0 - strength * np.clip(r - 0.15, 0, 1) ** 1.5 * 1.6).astype(np.float32)


def apply_light(img, light, left=0, top=0):
    """Multiply an image's colour by the light map at its place (clamped at the edges)."""
    arr = np.asarray(img).astype(np.float32)
    h, w = arr.shape[:2]
    ys = np.clip(np.arange(top, top + h), 0, H - 1)
    xs = np.clip(np.arange(left, left + w), 0, W - 1)
    lm = light[np.ix_(ys, xs)]
    arr[..., :3] *= lm[..., None]
    mode = "RGBA" if arr.shape[2] == 4 else "RGB"
    return Image.fromarray(np.clip(arr + 0.5, 0, 255).astype(np.uint8), mode)
