"""Synthesised sound effects and the looping title tune.

Every sound is normalised to a -3 dBFS peak and starts and ends at silence
(short raised-cosine fades), so nothing clicks. MP3 files are encoded with lame;
the tune is rendered circularly (tails of the last bar ring into the first) so
its end joins its start without a gap.
"""

import functools
import math
import os
import subprocess
import tempfile
import wave

import numpy as np

SR = 44100
PEAK_DBFS = -3.0


# ---------------------------------------------------------------- utilities

def t_axis(seconds):
    return np.arange(int(round(seconds * SR)), dtype=np.float64) / SR


def fade(x, fade_in=0.003, fade_out=0.01):
    """Raised-cosine fade at both ends (works on mono and stereo arrays)."""
    x = x.copy()
    n_in, n_out = max(1, int(fade_in * SR)), max(1, int(fade_out * SR))
    w_in = 0.5 - 0.5 * np.cos(np.linspace(0, math.pi, n_in))
    w_out = 0.5 + 0.5 * np.cos(np.linspace(0, math.pi, n_out))
    shape = (-1,) + (1,) * (x.ndim - 1)
    x[:n_in] *= w_in.reshape(shape)
    x[-n_out:] *= w_out.reshape(shape)
    x[0] = 0
    x[-1] = 0
    return x


def normalise(x, dbfs=PEAK_DBFS):
    peak = np.max(np.abs(x))
    return x * (10 ** (dbfs / 20) / peak)


def pcm16(x):
    return np.clip(np.round(x * 32767), -32768, 32767).astype("<i2")


def write_wav(path, x):
    channels = 1 if x.ndim == 1 else x.shape[1]
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(pcm16(x).tobytes())


def write_mp3(path, x, bitrate=128):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.wav")
        write_wav(src, x)
        subprocess.run(["lame", "--quiet", "--noreplaygain", "-q", "3", "--cbr", "-b", str(bitrate), src, path],
                       check=True)


def lowpass(x, cutoff):
    """One-pole low-pass; cutoff may be an array (a sweep)."""
    a = np.exp(-2 * math.pi * np.broadcast_to(cutoff, x.shape[:1]) / SR)
    y = np.empty_like(x)
    acc = np.zeros(x.shape[1:]) if x.ndim > 1 else 0.0
    for i in range(len(x)):
        acc = (1 - a[i]) * x[i] + a[i] * acc
        y[i] = acc
    return y


def bandpass(x, centre, q=2.0):
    """State-variable band-pass with a (possibly sweeping) centre frequency."""
    f = 2 * np.sin(math.pi * np.broadcast_to(centre, x.shape) / SR)
    damp = 1.0 / q
    low = band = 0.0
    y = np.empty_like(x)
    for i in range(len(x)):
        high = x[i] - low - damp * band
        band += f[i] * high
        low += f[i] * band
        y[i] = band
    return y


def note_hz(name):
    """'A4' style note names to frequency."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        semis -= 1
        rest = rest[1:]
    return 440.0 * 2 ** ((semis + 12 * (int(rest) - 4)) / 12)


def stereo(x, pan=0.0):
    """Equal-power pan of a mono signal, pan -1 (left) .. 1 (right)."""
    a = (pan + 1) * math.pi / 4
    return np.stack([x * math.cos(a), x * math.sin(a)], axis=1)


# ---------------------------------------------------------------- effects

def button_tap():
    t = t_axis(0.12)
    f = 620 + 380 * np.exp(-t / 0.015)
    body = np.sin(2 * math.pi * np.cumsum(f) / SR) * np.exp(-t / 0.028)
    rng = np.random.default_rng(41)
    click = rng.standard_normal(len(t)) * np.exp(-t / 0.002) * 0.25
    return normalise(fade(body + lowpass(click, 4000.0), 0.001, 0.02))


@functools.lru_cache(maxsize=None)
def bell(freq, seconds, decay):
    t = t_axis(seconds)
    out = np.zeros_like(t)
    for mult, amp, dk in ((1, 1.0, 1.0), (2.0, 0.45, 0.6), (3.01, 0.22, 0.4), (4.2, 0.12, 0.25)):
        out += amp * np.sin(2 * math.pi * freq * mult * t) * np.exp(-t / (decay * dk))
    return out


def correct_tap():
    total = 0.9
    x = np.zeros(len(t_axis(total)))
    for start, note in ((0.0, "E6"), (0.075, "B6")):
        b = bell(note_hz(note), total - start, 0.25)
        i = int(start * SR)
        x[i:i + len(b)] += b[:len(x) - i]
    return normalise(fade(x, 0.002, 0.05))


def wrong_tap():
    t = t_axis(0.34)
    f = 170 - 60 * t / t[-1] + 3 * np.sin(2 * math.pi * 18 * t)
    ph = 2 * math.pi * np.cumsum(f) / SR
    tone = sum(np.sin(n * ph) / n for n in range(1, 9))
    tone = lowpass(tone, 900.0)
    env = np.minimum(1, t / 0.015) * np.clip((t[-1] - t) / 0.08, 0, 1)
    return normalise(fade(tone * env, 0.003, 0.03))


def brass(freq, seconds, vibrato=0.0):
    t = t_axis(seconds)
    f = freq * (1 + vibrato * np.sin(2 * math.pi * 5.5 * t) * np.minimum(1, t / 0.4))
    ph = 2 * math.pi * np.cumsum(f) / SR
    bright = 0.35 + 0.65 * np.exp(-t / 0.12)
    out = np.zeros_like(t)
    for n in range(1, 10):
        out += np.sin(n * ph) / n * np.exp(-(n - 1) * (1.2 - bright))
    env = np.minimum(1, t / 0.02) * np.clip((seconds - t) / 0.12, 0, 1)
    return out * env


def level_finish():
    total = 2.8
    x = np.zeros((len(t_axis(total)), 2))
    seq = [(0.00, "G4", 0.16), (0.16, "C5", 0.16), (0.32, "E5", 0.16), (0.48, "G5", 0.30), (0.80, "E5", 0.14),
           (0.94, "G5", 0.14)]
    for start, n, dur in seq:
        s = brass(note_hz(n), dur + 0.05)
        i = int(start * SR)
        x[i:i + len(s)] += stereo(s, -0.15)
    for j, n in enumerate(("C5", "E5", "G5", "C6")):
        s = brass(note_hz(n), total - 1.12, vibrato=0.006) * 0.8
        i = int(1.1 * SR)
        x[i:i + len(s)] += stereo(s, -0.45 + 0.3 * j)
    t = t_axis(total)
    x *= np.clip((total - t) / 1.2, 0, 1)[:, None] ** 0.7
    return normalise(fade(x, 0.002, 0.08))


def magical_stars():
    total = 1.7
    rng = np.random.default_rng(51)
    x = np.zeros((len(t_axis(total)), 2))
    scale = [note_hz(n) for n in ("C6", "D6", "E6", "G6", "A6", "C7", "D7", "E7", "G7", "A7")]
    for i in range(70):
        start = float(rng.random() ** 1.4) * 1.1
        lift = start / 1.1
        f = scale[min(len(scale) - 1, int(rng.integers(0, 5)) + int(lift * 5))]
        g = bell(f, 0.45, 0.12) * (0.3 + 0.7 * rng.random())
        k = int(start * SR)
        seg = stereo(g, float(rng.uniform(-0.8, 0.8)))
        x[k:k + len(seg)] += seg[:len(x) - k]
    t = t_axis(total)
    gl = np.sin(2 * math.pi * np.cumsum(900 + 1400 * t / total) / SR) * 0.25 * np.sin(math.pi * t / total) ** 2
    x += stereo(gl)
    return normalise(fade(x, 0.004, 0.1))


def whoosh():
    total = 1.1
    rng = np.random.default_rng(61)
    t = t_axis(total)
    centre = 350 + 2400 * np.sin(math.pi * np.clip(t / 0.75, 0, 1)) ** 2 * np.exp(-t / 0.9)
    n = rng.standard_normal(len(t))
    band = bandpass(n, centre, q=1.6)
    env = np.sin(math.pi * np.clip(t / total, 0, 1)) ** 1.6 * np.exp(-t / 0.7)
    sig = band * env
    pan = np.clip(-0.8 + 1.6 * t / total, -1, 1)
    a = (pan + 1) * math.pi / 4
    x = np.stack([sig * np.cos(a), sig * np.sin(a)], axis=1)
    return normalise(fade(x, 0.005, 0.08))


# ---------------------------------------------------------------- title tune

BPM = 128
BARS = 16
BEAT = 60.0 / BPM


@functools.lru_cache(maxsize=None)
def _pluck(freq, seconds, decay, harmonics=((1, 1.0), (2, 0.3), (3, 0.1))):
    t = t_axis(seconds)
    out = sum(a * np.sin(2 * math.pi * freq * m * t) * np.exp(-t * m / decay) for m, a in harmonics)
    return out * np.minimum(1, t / 0.004)


def _kick():
    t = t_axis(0.3)
    f = 45 + 90 * np.exp(-t / 0.03)
    return np.sin(2 * math.pi * np.cumsum(f) / SR) * np.exp(-t / 0.11) * np.minimum(1, t / 0.002)


def _snare(rng):
    t = t_axis(0.22)
    noise = bandpass(rng.standard_normal(len(t)), 2200.0, q=0.9) * np.exp(-t / 0.05)
    tone = np.sin(2 * math.pi * 190 * t) * np.exp(-t / 0.04)
    return (noise * 1.2 + tone * 0.5) * np.minimum(1, t / 0.001)


def _hat(rng):
    t = t_axis(0.05)
    n = rng.standard_normal(len(t))
    hp = n - lowpass(n, 6000.0)
    return hp * np.exp(-t / 0.012)


def news_intro():
    """A bright 128 bpm loop of 16 bars (30 s): C Am F G under a bell melody."""
    rng = np.random.default_rng(71)
    n = int(round(BARS * 4 * BEAT * SR))
    x = np.zeros((n, 2))

    def add(sig, at, pan=0.0, gain=1.0):
        i = int(round(at * SR)) % n
        s = stereo(sig * gain, pan) if sig.ndim == 1 else sig * gain
        end = i + len(s)
        if end <= n:
            x[i:end] += s
        else:
            x[i:] += s[:n - i]
            x[:end - n] += s[n - i:]

    chords = [("C3", ["C4", "E4", "G4"]), ("A2", ["A3", "C4", "E4"]), ("F2", ["F3", "A3", "C4"]),
              ("G2", ["G3", "B3", "D4"])]
    scale = ["C5", "D5", "E5", "G5", "A5", "C6", "D6", "E6"]
    kick, hats, snares = _kick(), [_hat(rng) for _ in range(4)], [_snare(rng) for _ in range(2)]
    motifs = []
    for m in range(4):
        steps = []
        for s in range(8):
            if rng.random() < 0.72 or s == 0:
                steps.append(int(rng.integers(0, len(scale) - 2)) + (1 if m >= 2 else 0))
            else:
                steps.append(None)
        motifs.append(steps)
    for bar in range(BARS):
        t0 = bar * 4 * BEAT
        root, triad = chords[bar % 4]
        # bass on 1 and 3, octave push on the and of 4
        for beat, note, mul in ((0, root, 1), (2, root, 1), (3.5, root, 2)):
            add(_pluck(note_hz(root) * mul, BEAT * 1.5, 0.35, ((1, 1.0), (2, 0.5), (3, 0.15))), t0 + beat * BEAT,
                0.0, 0.55)
        # chord stabs on the off-beats
        for beat in (0.5, 1.5, 2.5, 3.5):
            for j, cn in enumerate(triad):
                add(_pluck(note_hz(cn), BEAT, 0.25, ((1, 1.0), (2, 0.2), (4, 0.08))), t0 + beat * BEAT,
                    -0.35 + 0.35 * j, 0.16)
        # drums
        for beat in (0, 2):
            add(kick, t0 + beat * BEAT, 0.0, 0.8)
        for beat in (1, 3):
            add(snares[beat // 2], t0 + beat * BEAT, 0.05, 0.28)
        for e in range(8):
            add(hats[e % 4], t0 + e * BEAT / 2, 0.3, 0.12 if e % 2 else 0.07)
        # melody: bars 1-8 use motifs 0/1, bars 9-16 the livelier 2/3; last bar of each half resolves
        motif = motifs[(bar % 2) + (2 if bar >= 8 else 0)]
        for s, step in enumerate(motif):
            if step is None:
                continue
            if bar in (7, 15) and s >= 4:
                step = 0 if s == 4 else None
                if step is None:
                    continue
            f = note_hz(scale[min(step, len(scale) - 1)])
            add(bell(f, BEAT * 1.6, 0.28) * np.minimum(1, t_axis(BEAT * 1.6) / 0.003), t0 + s * BEAT / 2,
                0.2 * math.sin(s), 0.22)
    # circular echo: the delayed copy wraps around, keeping the loop seamless
    delay = int(round(BEAT * 0.75 * SR))
    wet = np.zeros_like(x)
    for k, g in ((1, 0.28), (2, 0.12)):
        wet[:, 0] += np.roll(x[:, 1], k * delay) * g
        wet[:, 1] += np.roll(x[:, 0], k * delay) * g
    x = x + wet
    # start the file at the quietest moment of the 30 ms before the first
    # downbeat, so playing it from silence does not click; any rotation keeps
    # the loop sample-continuous
    before, after = int(0.030 * SR), int(0.003 * SR)
    idx = np.arange(-before, after)
    k = int(idx[np.argmin(np.abs(x[idx]).max(axis=1))])
    x = np.roll(x, -k, axis=0)
    return normalise(x)


SOUNDS = {
    "Button Tap.wav": button_tap,
    "Wrong_tap.wav": wrong_tap,
    "Correct_tap.mp3": correct_tap,
    "Level_Finish.mp3": level_finish,
    "magical_stars.mp3": magical_stars,
    "fire.mp3": whoosh,
    "news_intro.mp3": news_intro,
}


def build(name, out):
    x = SOUNDS[name]()
    path = os.path.join(out, name)
    if name.endswith(".wav"):
        write_wav(path, x)
    else:
        write_mp3(path, x, 160 if name == "news_intro.mp3" else 128)
    return [name]
