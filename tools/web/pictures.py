#!/usr/bin/python3
"""Picks the browser's format for each picture of a site: WebP, lossy or lossless,
whichever is smallest while it stays within the quality bound against the PNG
(SSIM >= 0.985 on luma and on alpha, colours premultiplied by alpha, and no
pixel's luma off by more than 48 of 255), or the PNG itself when no WebP is at least 10 % smaller.
The PNG stays beside it (the desktop's file, and the fallback for a browser without
WebP); the game's names do not change: the page maps them.

    tools/web/pictures.py ASSETS_DIR OUT_JSON [CACHE_DIR]

writes NAME.webp beside each NAME.png it picks WebP for, and OUT_JSON:
{"NAME.png": ["NAME.webp", bytes, "how"]}. Each choice is cached under CACHE_DIR
(default: the user's cache folder, ~/.cache/hidden-ten/webp/) by the PNG's SHA-256
and the encoder's settings, so a rebuild, or a fresh clone on the same machine,
encodes only changed pictures. JOBS pictures are encoded at a time (default 4).
Needs Debian's python3-pil (with WebP) and python3-numpy.
"""
import hashlib
import io
import json
import multiprocessing
import os
import sys

import numpy as np
from PIL import Image, features

SSIM_MIN = 0.985
MAX_ERROR = 48
# The lowest lossy quality within the bound is searched for by bisection between these
# (the bound's measures rise with the quality, near enough: a step either way is a few
# per cent of the file).
QUALITY_RANGE = (30, 94)
WORTH = 0.9  # a WebP must be at most this much of the PNG
METHOD = 6
# Lossless effort: at 100 libwebp tries every mode, ten times the time of 75 for files
# 0.1 % smaller (a 1024 x 768 background: 6.6 s against 0.6 s).
LOSSLESS_EFFORT = 75
# Everything a choice depends on besides the PNG: a change here, or another libwebp,
# is another cache entry.
SETTINGS = 'ssim %s error %s qualities %s bisected worth %s method %s lossless %s pillow %s libwebp %s' % (
    SSIM_MIN, MAX_ERROR, QUALITY_RANGE, WORTH, METHOD, LOSSLESS_EFFORT, Image.__version__,
    features.version('webp'))


def premultiplied(img):
    a = np.asarray(img.convert('RGBA'), dtype=np.float64)
    a[..., :3] *= a[..., 3:4] / 255.0
    return a


def box(x, r):
    """Mean over a (2r+1)^2 window, edges clamped."""
    p = np.pad(x, ((r + 1, r), (r + 1, r)), mode='edge')
    c = p.cumsum(0).cumsum(1)
    n = 2 * r + 1
    s = c[n:, n:] - c[:-n, n:] - c[n:, :-n] + c[:-n, :-n]
    return s / (n * n)


def ssim(x, y):
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    r = 3
    mx, my = box(x, r), box(y, r)
    vx = box(x * x, r) - mx * mx
    vy = box(y * y, r) - my * my
    cxy = box(x * y, r) - mx * my
    s = ((2 * mx * my + c1) * (2 * cxy + c2)) / ((mx * mx + my * my + c1) * (vx + vy + c2))
    return float(s.mean())


def luma(a):
    return a[..., 0] * 0.299 + a[..., 1] * 0.587 + a[..., 2] * 0.114


def quality(ref, data):
    """(the lower SSIM of luma and alpha, the largest luma error) of `data` against `ref`."""
    got = premultiplied(Image.open(io.BytesIO(data)))
    worst = min(ssim(luma(ref), luma(got)), ssim(ref[..., 3], got[..., 3]))
    return worst, float(np.abs(luma(ref) - luma(got)).max())


def choose(path):
    png = open(path, 'rb').read()
    img = Image.open(io.BytesIO(png))
    img.load()
    ref = premultiplied(img)
    rgba = img.convert('RGBA') if img.mode not in ('RGB', 'RGBA') else img
    best = None
    out = io.BytesIO()
    rgba.save(out, 'WEBP', lossless=True, quality=LOSSLESS_EFFORT, method=METHOD, exact=False)
    lossless = out.getvalue()
    if np.array_equal(premultiplied(Image.open(io.BytesIO(lossless))), ref):
        best = (lossless, 'lossless')
    lo, hi = QUALITY_RANGE
    lossy = None
    while lo <= hi:
        q = (lo + hi) // 2
        out = io.BytesIO()
        rgba.save(out, 'WEBP', quality=q, method=METHOD, alpha_quality=100)
        data = out.getvalue()
        s, e = quality(ref, data)
        if s >= SSIM_MIN and e <= MAX_ERROR:
            lossy = (data, 'lossy q%d ssim %.4f max luma error %.0f' % (q, s, e))
            hi = q - 1
        else:
            lo = q + 1
    if lossy and (not best or len(lossy[0]) < len(best[0])):
        best = lossy
    if not best or len(best[0]) > WORTH * len(png):
        return None
    return best


def write_atomically(path, data):
    temporary = '%s.%d.tmp' % (path, os.getpid())
    with open(temporary, 'wb') as f:
        f.write(data)
    os.replace(temporary, path)


def work(job):
    path, cache_dir = job
    digest = hashlib.sha256(open(path, 'rb').read() + b'\0' + SETTINGS.encode()).hexdigest()
    cached = os.path.join(cache_dir, digest)
    if os.path.exists(cached + '.json'):
        how = json.load(open(cached + '.json'))
    else:
        best = choose(path)
        how = best[1] if best else None
        # The cache is shared by every checkout and build of the user: each entry is
        # written under a temporary name and renamed, the choice last, so a build never
        # reads half an entry.
        if best:
            write_atomically(cached + '.webp', best[0])
        write_atomically(cached + '.json', json.dumps(how).encode())
    if how is None:
        return None
    webp = path[:-4] + '.webp'
    with open(cached + '.webp', 'rb') as src, open(webp, 'wb') as dst:
        dst.write(src.read())
    return os.path.basename(path), os.path.basename(webp), os.path.getsize(webp), how


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    assets, out = sys.argv[1:3]
    default = os.path.join(os.environ.get('XDG_CACHE_HOME') or os.path.expanduser('~/.cache'), 'hidden-ten', 'webp')
    cache_dir = sys.argv[3] if len(sys.argv) == 4 else default
    os.makedirs(cache_dir, exist_ok=True)
    pngs = sorted(os.path.join(assets, f) for f in os.listdir(assets) if f.endswith('.png'))
    jobs = int(os.environ.get('JOBS', '4'))
    with multiprocessing.Pool(max(1, jobs)) as pool:
        results = pool.map(work, [(p, cache_dir) for p in pngs])
    chosen = {r[0]: [r[1], r[2], r[3]] for r in results if r}
    png_bytes = sum(os.path.getsize(p) for p in pngs)
    webp_bytes = sum(v[1] for v in chosen.values()) + sum(os.path.getsize(p) for p in pngs
                                                          if os.path.basename(p) not in chosen)
    with open(out, 'w') as f:
        json.dump(chosen, f, indent=0, sort_keys=True)
    print('pictures: %d of %d in WebP, %.2f MB of pictures for the browser (%.2f MB as PNG)'
          % (len(chosen), len(pngs), webp_bytes / 1e6, png_bytes / 1e6))


if __name__ == '__main__':
    main()
