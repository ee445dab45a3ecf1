"""Home-screen icons of the browser build, composed from the title scene's own art:
the detective at his desk in front of the title backdrop.

The picture fills the whole square, so it also serves as a maskable icon, and keeps
the detective inside the central circle (80 % of the side) that every launcher mask
leaves visible.
"""

import os

from PIL import Image

import gfx
import ui

SIZES = (192, 512)


def icon(side=512):
    # the lit corner of the title backdrop, where the detective stands
    bg = ui.mainscreen_bg().crop((300, 0, 1068 - 44, 724)).resize((side, side), Image.Resampling.LANCZOS)
    img = bg.convert("RGBA")
    man = ui.character()
    k = side * 0.74 / man.height
    man = man.resize((round(man.width * k), round(man.height * k)), Image.Resampling.LANCZOS)
    img.alpha_composite(man, ((side - man.width) // 2, round(side * 0.13)))
    return img.convert("RGB")


def build(out):
    """Write icon_192.png and icon_512.png into `out`; returns their names."""
    big = icon(512)
    names = []
    for side in SIZES:
        name = f"icon_{side}.png"
        pic = big if side == 512 else big.resize((side, side), Image.Resampling.LANCZOS)
        gfx.save_png(pic, os.path.join(out, name))
        names.append(name)
    return names
