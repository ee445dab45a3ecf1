"""Drawing helpers: emoji rendering, supersampled shapes, text, colour grading."""

import functools
import math

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

EMOJI_FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
SANS = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
SANS_BOLD = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"

# Noto Color Emoji is a bitmap font: its strikes exist only at this size.
EMOJI_STRIKE = 109


@functools.lru_cache(maxsize=None)
def _emoji_font():
    return ImageFont.truetype(EMOJI_FONT, EMOJI_STRIKE)


@functools.lru_cache(maxsize=None)
def font(path, size):
    return ImageFont.truetype(path, size)


@functools.lru_cache(maxsize=None)
def emoji(ch):
    """The emoji's full-resolution bitmap, cropped to its visible pixels."""
    im = Image.new("RGBA", (180, 160), (0, 0, 0, 0))
    ImageDraw.Draw(im).text((10, 10), ch, font=_emoji_font(), embedded_color=True)
    box = im.getbbox()
    if box is None:
        raise ValueError(f"emoji {ch!r} renders nothing")
    return im.crop(box)


def emoji_fit(ch, size, angle=0.0, flip=False, fit_rotated=False):
    """The emoji scaled so its longer side is `size` px, optionally mirrored and
    rotated (degrees, counter-clockwise); the result grows to hold the rotation
    unless fit_rotated asks for the rotated picture to fit `size`."""
    src = emoji(ch)
    if flip:
        src = src.transpose(Image.Transpose.FLIP_LEFT_RIGHT)
    w, h = src.size
    k = size / max(w, h)
    if fit_rotated and angle:
        # scale so the rotated picture, not the upright one, has `size` as its longer side
        c, s_ = abs(math.cos(math.radians(angle))), abs(math.sin(math.radians(angle)))
        k = size / max(w * c + h * s_, w * s_ + h * c)
    im = src.resize((max(1, round(w * k)), max(1, round(h * k))), Image.Resampling.LANCZOS)
    if angle:
        im = im.rotate(angle, resample=Image.Resampling.BICUBIC, expand=True)
    return im


def drop_shadow(sprite, blur=2.0, opacity=0.45, scale=1):
    """A soft dark copy of the sprite's silhouette, same size plus a margin of 4 px
    (`scale` times both for a picture of the 2x set)."""
    m = 4 * scale
    blur *= scale
    a = sprite.getchannel("A")
    canvas = Image.new("L", (sprite.width + 2 * m, sprite.height + 2 * m), 0)
    canvas.paste(a, (m, m))
    canvas = canvas.filter(ImageFilter.GaussianBlur(blur))
    canvas = canvas.point(lambda v: int(v * opacity))
    shadow = Image.new("RGBA", canvas.size, (20, 14, 8, 0))
    shadow.putalpha(canvas)
    return shadow, m


def grade(img, tint=(1.0, 1.0, 1.0), saturation=1.0, gamma=1.0):
    """Colour grade of a level, applied alike to clutter and hidden objects so the
    objects carry the same look as their surroundings."""
    arr = np.asarray(img.convert("RGBA")).astype(np.float32) / 255.0
    rgb = arr[..., :3]
    lum = (rgb * np.array([0.299, 0.587, 0.114], np.float32)).sum(-1, keepdims=True)
    rgb = lum + (rgb - lum) * saturation
    rgb = np.clip(rgb * np.array(tint, np.float32), 0, 1) ** gamma
    arr[..., :3] = rgb
    return Image.fromarray((arr * 255 + 0.5).astype(np.uint8), "RGBA")


def supersampled(size, draw_fn, scale=4, mode="RGBA"):
    """Draw at `scale` times the size and reduce, for smooth edges.
    draw_fn(draw, s, image) gets an ImageDraw, the scale factor and the big image."""
    w, h = size
    big = Image.new(mode, (w * scale, h * scale), (0, 0, 0, 0) if mode == "RGBA" else 0)
    draw_fn(ImageDraw.Draw(big), scale, big)
    return big.resize((w, h), Image.Resampling.LANCZOS)


def vertical_gradient(w, h, stops):
    """RGB array h x w x 3 interpolating the colour stops [(t, (r, g, b)), ...], t 0 top..1 bottom."""
    t = np.linspace(0, 1, h, dtype=np.float32)
    ts = np.array([s[0] for s in stops], np.float32)
    out = np.empty((h, 3), np.float32)
    for c in range(3):
        out[:, c] = np.interp(t, ts, np.array([s[1][c] for s in stops], np.float32))
    return np.repeat(out[:, None, :], w, axis=1)


def noise(rng, w, h, blur):
    """Smooth value noise in 0..1 made by blurring white noise."""
    n = Image.fromarray((rng.random((h, w)) * 255).astype(np.uint8), "L")
    n = n.filter(ImageFilter.GaussianBlur(blur))
    a = np.asarray(n).astype(np.float32)
    lo, hi = a.min(), a.max()
    return (a - lo) / max(hi - lo, 1e-6)


def to_image(arr):
    return Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8), "RGB")


def text_size(txt, fnt, stroke=0):
    box = fnt.getbbox(txt, stroke_width=stroke)
    return box[2] - box[0], box[3] - box[1], box


def draw_text_centered(draw, center, txt, fnt, fill, stroke=0, stroke_fill=None):
    w, h, box = text_size(txt, fnt, stroke)
    x = center[0] - w / 2 - box[0]
    y = center[1] - h / 2 - box[1]
    draw.text((x, y), txt, font=fnt, fill=fill, stroke_width=stroke, stroke_fill=stroke_fill)


def fit_font(path, txt, max_w, start, stroke=0, min_size=8):
    size = start
    while size > min_size:
        f = font(path, size)
        if text_size(txt, f, stroke)[0] <= max_w:
            return f
        size -= 1
    return font(path, min_size)


def save_png(img, path):
    # zlib level 9 costs five times level 6 on full-screen pictures for 2 % less
    if img.width * img.height > 200_000:
        img.save(path, format="PNG", compress_level=6)
    else:
        img.save(path, format="PNG", optimize=True)
