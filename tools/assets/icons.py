"""The game's icon, composed from the title scene's own art: the detective at his
desk in front of the title backdrop. Home-screen icons of the browser build go into
the asset folder; the desktop entry's icons, at the usual hicolor sizes, go into
their own folder (platform/desktop/linux/icons), since the game never loads them.

The picture fills the whole square, so it also serves as a maskable icon, and keeps
the detective inside the central circle (80 % of the side) that every launcher mask
leaves visible. At 32 px and less the whole scene is a blur, so those sizes show
the detective's hat, face and magnifying glass alone.
"""

import os

from PIL import Image

import gfx
import ui

SIZES = (192, 512)
DESKTOP_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
CLOSE_UP = (96, 40, 416, 360)  # the hat, face and glass in the 512 px icon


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


def build_desktop(out):
    """Write hidden-ten_N.png for every hicolor size into `out`; returns their names."""
    os.makedirs(out, exist_ok=True)
    big = icon(512)
    close_up = big.crop(CLOSE_UP)
    names = []
    for side in DESKTOP_SIZES:
        name = f"hidden-ten_{side}.png"
        source = close_up if side <= 32 else big
        pic = source if source.width == side else source.resize((side, side), Image.Resampling.LANCZOS)
        gfx.save_png(pic, os.path.join(out, name))
        names.append(name)
    return names
