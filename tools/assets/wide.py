"""The wide pictures behind the design: each full-screen background drawn SIDE
pixels further on both sides, for screens wider than 4:3 that show the design
undistorted (the game's kept shape), the middle exactly the design picture.

Only the sides are written, as NAME_sides.png beside NAME.png: the right side
first, then the left one, so the edge of each side that meets the design lies on
the file's border, where a filtering renderer never mixes in the other side."""

import os

import numpy as np
from PIL import Image

from levels import DESIGN_H, DESIGN_W

SIDE = 352                     # 1728 x 768 in all: 20.25 : 9, wider than a 20 : 9 phone
WIDE_W = DESIGN_W + 2 * SIDE
BLEND = 40                     # side columns that fade from the design's mirrored edge into the side's own paint


def sides_name(name):
    stem, ext = os.path.splitext(name)
    return f"{stem}_sides{ext}"


def join(centre, wide, blend=BLEND):
    """`wide` (WIDE_W x 768) with `centre` (the design picture, same mode) in its
    middle; next to each edge the side starts as the design's mirror image and
    turns into its own paint over `blend` columns, so seeded texture does not break
    off at the edge."""
    c = np.asarray(centre).astype(np.float32)
    a = np.asarray(wide).astype(np.float32).copy()
    assert c.shape[:2] == (DESIGN_H, DESIGN_W) and a.shape[:2] == (DESIGN_H, WIDE_W), (c.shape, a.shape)
    for d in range(blend):
        k = 0.5 + 0.5 * np.cos(np.pi * (d + 0.5) / blend)  # 1 at the edge, 0 after `blend` columns
        a[:, SIDE - 1 - d] = k * c[:, d] + (1 - k) * a[:, SIDE - 1 - d]
        a[:, SIDE + DESIGN_W + d] = k * c[:, DESIGN_W - 1 - d] + (1 - k) * a[:, SIDE + DESIGN_W + d]
    a[:, SIDE:SIDE + DESIGN_W] = c
    return Image.fromarray(np.clip(a + 0.5, 0, 255).astype(np.uint8), centre.mode)


def sides(wide, design):
    """The sides file of a wide picture, after checking that its middle is the design
    picture pixel for pixel."""
    w = np.asarray(wide)
    if not np.array_equal(w[:, SIDE:SIDE + DESIGN_W], np.asarray(design)):
        raise ValueError("the wide picture's middle differs from the design picture")
    return Image.fromarray(np.concatenate([w[:, SIDE + DESIGN_W:], w[:, :SIDE]], axis=1), wide.mode)


def unfold(sides_img, design):
    """The wide picture again from the design picture and its sides file."""
    s, d = np.asarray(sides_img), np.asarray(design)
    half = s.shape[1] // 2
    return Image.fromarray(np.concatenate([s[:, half:], d, s[:, :half]], axis=1), design.mode)
