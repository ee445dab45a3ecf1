"""A perceptual comparison of two pictures: silhouette overlap and colour where
they overlap, on small copies fitted to the same square. 0 is the same picture;
distinct things score about 0.5 and more, near-twins (a star and a glowing star,
a hammer and a pick, two pens) less than LOOK_ALIKE."""

import numpy as np
from PIL import Image

import gfx

N = 24                   # side of the compared copies
LOOK_ALIKE = 0.30        # a distance below this is a look-alike
ANGLES = (-28, -14, 0, 14, 28)


def signature(img):
    """The picture's opaque part (drop shadows left out), trimmed and fitted to N x N."""
    img = img.convert("RGBA")
    a = np.asarray(img)[..., 3]
    solid = Image.fromarray(np.where(a >= 160, 255, 0).astype(np.uint8))
    box = solid.getbbox()
    if box is None:
        return np.zeros((N, N, 4))
    img = img.crop(box)
    img.putalpha(solid.crop(box))
    k = N / max(img.size)
    img = img.resize((max(1, round(img.width * k)), max(1, round(img.height * k))), Image.Resampling.LANCZOS)
    out = Image.new("RGBA", (N, N), (0, 0, 0, 0))
    out.alpha_composite(img, ((N - img.width) // 2, (N - img.height) // 2))
    return np.asarray(out, dtype=float) / 255


def distance(sa, sb):
    ma, mb = sa[..., 3], sb[..., 3]
    union = np.maximum(ma, mb).sum()
    if union == 0:
        return 0.0
    both = np.minimum(ma, mb)
    colour = (np.abs(sa[..., :3] - sb[..., :3]) * both[..., None]).sum() / max(both.sum() * 3, 1e-6)
    return float(1 - both.sum() / union + colour)


def emoji_signatures(ch, grade):
    """Signatures of an emoji as the clutter paints it: graded, turned and mirrored."""
    return [signature(gfx.grade(gfx.emoji_fit(ch, 4 * N, angle, flip, fit_rotated=True), *grade))
            for flip in (False, True) for angle in ANGLES]


def nearest(picture, signatures):
    s = signature(picture)
    return min(distance(s, t) for t in signatures)
