#!/usr/bin/python3
"""Makes the browser's smaller copies of a built site's sounds, font and home-screen
icons, in place and under the same names: the names the game and the page use do not
change, and the desktop keeps the originals in assets/. Each copy is kept only when it
is at least 10 % smaller and passes its check against the original; otherwise the
original stays.

- MP3 (SITE/assets/*.mp3): re-encoded by lame in VBR at -V 5. Checked: it decodes to as
  many frames, at the same rate and channels, as the original (so the title music still
  loops without a gap), and its signal-to-noise ratio against the decoded original is at
  least 25 dB (a copy one sample out of step scores 20).
- TrueType (SITE/assets/*.ttf): a subset holding printable ASCII, Latin-1 and the common
  punctuation, with its hinting instructions, kerning and layout tables, under a family
  name of its own (the SIL Open Font License reserves the original's name for the
  unmodified font). Checked: every character it holds renders to the same pixels,
  advance and box as in the original at every pixel size from 8 to 128 (FreeType through
  Pillow, hinted, as the game renders its labels), and its kerning pairs are the
  original's.
- PNG (SITE/icons/*.png): a palette PNG by pngquant, without dithering. Checked: the
  quality bound of tools/web/pictures.py (SSIM >= 0.985 on luma and alpha, no luma error
  over 48 of 255).

    tools/web/copies.py SITE_DIR [CACHE_DIR]

Each result (the copy, or that none is kept) is cached under CACHE_DIR (default: the
user's cache folder, ~/.cache/hidden-ten/copies/) by the input's SHA-256 and the settings
and tool versions, so a rebuild runs no encoder. Needs lame, pngquant, python3-fonttools,
python3-pil and python3-numpy (tools/setup --web-build installs them); without one it
stops, naming the package.
"""
import hashlib
import io
import json
import logging
import os
import shutil
import subprocess
import sys
import tempfile
import wave

WORTH = 0.9  # a copy must be at most this much of the original

MP3_QUALITY = '5'  # lame -V: about 115 kbit/s for the title music, against 160 CBR
MIN_SNR_DB = 25.0

# What the game shows is digits, ':', '+' and '-'; the subset keeps every character a
# label of Latin script could want.
FONT_UNICODES = 'U+0020-007E,U+00A0-00FF,U+2010-2027,U+2030,U+2039-203A,U+20AC,U+2122,U+2212'
FONT_NAME = 'Hidden Ten Sans'
FONT_SIZES = range(8, 129)

NEEDS = (('lame', 'lame'), ('pngquant', 'pngquant'))


def missing_tools():
    """The Debian packages missing for the copies, by name."""
    missing = [package for tool, package in NEEDS if shutil.which(tool) is None]
    for module, package in (('fontTools', 'python3-fonttools'), ('PIL', 'python3-pil'), ('numpy', 'python3-numpy')):
        try:
            __import__(module)
        except ImportError:
            missing.append(package)
    return missing


def tool_version(*command):
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout.splitlines()[0].strip()


def write_atomically(path, data):
    temporary = '%s.%d.tmp' % (path, os.getpid())
    with open(temporary, 'wb') as f:
        f.write(data)
    os.replace(temporary, path)


# ---------------------------------------------------------------------------- MP3

def decoded(path, tmp):
    """(frames as an int16 array of shape (n, channels), sample rate) of an MP3, decoded by
    lame (which drops the encoder's delay and padding, as browsers do)."""
    import numpy as np
    out = os.path.join(tmp, os.path.basename(path) + '.wav')
    subprocess.run(['lame', '--quiet', '--decode', path, out], check=True)
    with wave.open(out) as w:
        frames = np.frombuffer(w.readframes(w.getnframes()), '<i2').reshape(-1, w.getnchannels())
        return frames, w.getframerate()


def mp3_copy(path):
    import numpy as np
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'copy.mp3')
        subprocess.run(['lame', '--quiet', '--noreplaygain', '-V', MP3_QUALITY, path, out], check=True)
        (ref, ref_rate), (got, got_rate) = decoded(path, tmp), decoded(out, tmp)
        if ref_rate != got_rate or ref.shape != got.shape:
            return None, 'decodes to %s frames at %d Hz, not %s at %d Hz' % (got.shape, got_rate, ref.shape, ref_rate)
        ref, got = ref.astype(np.float64), got.astype(np.float64)
        noise = ((got - ref) ** 2).sum()
        snr = 10 * np.log10((ref ** 2).sum() / noise) if noise else float('inf')
        if snr < MIN_SNR_DB:
            return None, 'SNR %.1f dB' % snr
        data = open(out, 'rb').read()
        return data, 'lame -V %s, SNR %.1f dB' % (MP3_QUALITY, snr)


# ---------------------------------------------------------------------------- TrueType

def renamed(font):
    """Gives the subset a family name of its own on every platform's name records."""
    names = {1: FONT_NAME, 4: FONT_NAME, 6: FONT_NAME.replace(' ', ''), 16: FONT_NAME}
    original = font['name'].getDebugName(4) or 'the original'
    version = font['name'].getDebugName(5) or ''
    names[3] = '%s: %s' % (FONT_NAME, version)
    names[10] = ('A subset of %s (%s) for the browser build of Hidden Ten, renamed as the SIL Open Font '
                 'License asks of a modified version.' % (original, version))
    for record in font['name'].names:
        if record.nameID in names:
            record.string = names[record.nameID]
    for name_id in (17, 18, 21, 22):  # the typographic and WWS names, should it have them
        font['name'].removeNames(nameID=name_id)


def kerning(font):
    if 'kern' not in font:
        return {}
    pairs = {}
    for table in font['kern'].kernTables:
        pairs.update(table.kernTable)
    return pairs


def renders_alike(original, subset, characters):
    from PIL import ImageFont
    for size in FONT_SIZES:
        a = ImageFont.truetype(original, size, layout_engine=ImageFont.Layout.BASIC)
        b = ImageFont.truetype(subset, size, layout_engine=ImageFont.Layout.BASIC)
        for c in characters:
            ma, mb = a.getmask(c), b.getmask(c)
            if (ma.size != mb.size or bytes(ma) != bytes(mb) or a.getbbox(c) != b.getbbox(c)
                    or a.getlength(c) != b.getlength(c)):
                return 'U+%04X renders otherwise at %d px' % (ord(c), size)
    return None


def font_copy(path):
    from fontTools import subset
    from fontTools.ttLib import TTFont
    options = subset.Options()
    options.layout_features = ['*']
    options.drop_tables = []  # every table the original has (FontForge's timestamp aside)
    options.name_IDs = ['*']
    options.name_languages = ['*']
    options.name_legacy = True
    options.legacy_kern = True  # the game kerns with FreeType's FT_Get_Kerning: the kern table
    options.glyph_names = True
    options.notdef_outline = True
    options.prune_unicode_ranges = False
    options.hinting = True
    # it names the tables it drops (FontForge's timestamp, FFTM) on stderr
    logging.getLogger('fontTools.subset').setLevel(logging.ERROR)
    # keeps the original's modification time, so the copy is the same on every machine
    font = TTFont(path, recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=subset.parse_unicodes(FONT_UNICODES))
    subsetter.subset(font)
    renamed(font)
    out = io.BytesIO()
    font.save(out)
    data = out.getvalue()
    kept = sorted(font.getBestCmap())
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, 'copy.ttf')
        write_atomically(copy, data)
        why = renders_alike(path, copy, [chr(c) for c in kept])
        if why:
            return None, why
    original_pairs = kerning(TTFont(path))
    glyphs = set(font.getGlyphOrder())
    wanted = {k: v for k, v in original_pairs.items() if k[0] in glyphs and k[1] in glyphs}
    if kerning(TTFont(io.BytesIO(data))) != wanted:
        return None, 'kerning pairs differ'
    return data, '%d characters, hinted, renders as the original at %d..%d px' % (
        len(kept), FONT_SIZES[0], FONT_SIZES[-1])


# ---------------------------------------------------------------------------- PNG

def png_copy(path):
    from PIL import Image
    import pictures
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'copy.png')
        subprocess.run(['pngquant', '--nofs', '--speed', '1', '--strip', '--force', '--output', out, path], check=True)
        data = open(out, 'rb').read()
    ref = pictures.premultiplied(Image.open(path))
    s, e = pictures.quality(ref, data)
    if s < pictures.SSIM_MIN or e > pictures.MAX_ERROR:
        return None, 'SSIM %.4f, max luma error %.0f' % (s, e)
    return data, 'pngquant, SSIM %.4f, max luma error %.0f' % (s, e)


# ---------------------------------------------------------------------------- the site

def settings():
    """Everything a copy depends on besides its input, per kind: a change here, or
    another version of a tool, is another cache entry."""
    import fontTools
    import PIL
    from PIL import features
    import pictures
    lame = tool_version('lame', '--version')
    return {
        'mp3': 'lame %s -V %s snr %s worth %s' % (lame, MP3_QUALITY, MIN_SNR_DB, WORTH),
        'ttf': 'fonttools %s unicodes %s name %s timestamp kept sizes %s pillow %s freetype %s worth %s' % (
            fontTools.version, FONT_UNICODES, FONT_NAME, list(FONT_SIZES), PIL.__version__,
            features.version('freetype2'), WORTH),
        'png': 'pngquant %s nofs speed 1 ssim %s error %s worth %s' % (
            tool_version('pngquant', '--version'), pictures.SSIM_MIN, pictures.MAX_ERROR, WORTH),
    }


MAKERS = {'mp3': mp3_copy, 'ttf': font_copy, 'png': png_copy}


def copy_in_place(path, kind, setting, cache_dir):
    """Replaces `path` by its copy when one is kept; returns (bytes before, after, how)."""
    original = open(path, 'rb').read()
    digest = hashlib.sha256(setting.encode() + b'\0' + original).hexdigest()
    cached = os.path.join(cache_dir, digest)
    if os.path.exists(cached + '.json'):
        how = json.load(open(cached + '.json'))
    else:
        data, how = MAKERS[kind](path)
        if data is not None and len(data) > WORTH * len(original):
            data, how = None, 'not 10 %% smaller (%s)' % how
        kept = data is not None
        # The cache is shared by every checkout and build of the user: each entry is
        # written under a temporary name and renamed, the choice last.
        if kept:
            write_atomically(cached + '.copy', data)
        how = {'kept': kept, 'how': how}
        write_atomically(cached + '.json', json.dumps(how).encode())
    if not how['kept']:
        return len(original), len(original), 'original kept: ' + how['how']
    data = open(cached + '.copy', 'rb').read()
    write_atomically(path, data)
    return len(original), len(data), how['how']


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    site = sys.argv[1]
    missing = missing_tools()
    if missing:
        sys.exit('tools/web/copies.py: missing Debian packages: %s (tools/setup --web-build installs them)' % ', '.join(missing))
    default = os.path.join(os.environ.get('XDG_CACHE_HOME') or os.path.expanduser('~/.cache'), 'hidden-ten', 'copies')
    cache_dir = sys.argv[2] if len(sys.argv) == 3 else default
    os.makedirs(cache_dir, exist_ok=True)
    kinds = settings()
    jobs = []
    for folder, ext in (('assets', 'mp3'), ('assets', 'ttf'), ('icons', 'png')):
        where = os.path.join(site, folder)
        if os.path.isdir(where):
            jobs += [(os.path.join(where, f), ext) for f in sorted(os.listdir(where)) if f.endswith('.' + ext)]
    before = after = 0
    for path, kind in jobs:
        b, a, how = copy_in_place(path, kind, kinds[kind], cache_dir)
        before, after = before + b, after + a
        print('copies: %s %d -> %d bytes (%s)' % (os.path.relpath(path, site), b, a, how))
    print('copies: %.2f MB of sounds, fonts and icons for the browser (%.2f MB as the originals)'
          % (after / 1e6, before / 1e6))


if __name__ == '__main__':
    main()
