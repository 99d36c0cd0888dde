#!/usr/bin/python3
"""Synthesises the game's sound effects and its music loop into assets/Audio/.

Run by hand after changing a sound: tools/sound/make_sounds.py [NAME ...]
Needs python3-numpy and oggenc (vorbis-tools). The outputs are committed."""

import math
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "Audio"))
SR = 44100
TARGET_RMS_DB = -18.0  # loudness of the loud part of every sound
PEAK = 0.89  # -1 dBFS

# In the order the sound manager's clip list expects them.
EFFECTS = ["BTN_CLICK", "WINDOW_TOGGLE", "HOORAY", "BALLOON_SNAP", "RIGHT_ANSWER", "WRONG_ANSWER", "COIN_RAIN",
           "CLICKER", "NEW_LEVEL", "MERGE", "PROP_LEVEL_UP", "BALLOON_POP_UP", "BUILDING_COMPLETE",
           "RECYCLE_ANIMAL", "ANIMAL_DROP", "REFUSE", "MERGE_RISE_1", "MERGE_RISE_2", "MERGE_RISE_3"]
MUSIC = ["BGM_GAME"]


# --- building blocks -----------------------------------------------------------
def t_axis(dur):
    return np.arange(int(dur * SR)) / SR


def note_hz(n):
    """MIDI note number to frequency."""
    return 440.0 * 2 ** ((n - 69) / 12)


def env_adsr(n, a, d, s, r, hold=None):
    """Attack/decay/sustain/release envelope over n samples (times in s)."""
    e = np.zeros(n)
    total = (a + d + r) * SR
    if total > n:  # a short note: squeeze the stages so the release always ends at zero
        k = n / total
        a, d, r = a * k, d * k, r * k
    A, D, R = int(a * SR), int(d * SR), int(r * SR)
    H = n - A - D - R if hold is None else int(hold * SR)
    H = max(0, H)
    i = 0
    seg = np.linspace(0, 1, max(1, A), endpoint=False)
    e[i:i + len(seg)] = seg[:n - i]
    i += len(seg)
    seg = np.linspace(1, s, max(1, D), endpoint=False)
    e[i:i + len(seg)] = seg[:max(0, n - i)]
    i += len(seg)
    e[i:i + H] = s
    i += H
    seg = np.linspace(s, 0, max(1, R))
    if i < n:
        e[i:i + len(seg)] = seg[:n - i]
    return e


def env_exp(n, decay, attack=0.002):
    t = np.arange(n) / SR
    e = np.exp(-t / decay)
    A = max(1, int(attack * SR))
    e[:A] *= np.linspace(0, 1, A)
    return e


def osc(freq, dur, kind="sine", phase=0.0):
    """Oscillator; freq may be a number or an array (a glide)."""
    n = int(dur * SR)
    f = np.full(n, float(freq)) if np.isscalar(freq) else np.asarray(freq, float)[:n]
    ph = 2 * np.pi * np.cumsum(f) / SR + phase
    if kind == "sine":
        return np.sin(ph)
    if kind == "tri":
        return 2 / np.pi * np.arcsin(np.sin(ph))
    # band-limited square / saw by summing harmonics under 12 kHz
    out = np.zeros(n)
    top = max(1, int(12000 / max(1.0, float(np.max(f)))))
    for k in range(1, top + 1):
        if kind == "square" and k % 2 == 0:
            continue
        out += np.sin(ph * k) / k
    return out * (4 / np.pi if kind == "square" else 2 / np.pi)


def additive(freq, dur, partials, phase=0.0):
    """Sum of harmonics with given relative amplitudes (soft, band-limited tones)."""
    n = int(dur * SR)
    f = np.full(n, float(freq)) if np.isscalar(freq) else np.asarray(freq, float)[:n]
    ph = 2 * np.pi * np.cumsum(f) / SR + phase
    out = np.zeros(n)
    for k, a in enumerate(partials, start=1):
        if a and k * np.max(f) < 16000:
            out += a * np.sin(ph * k)
    return out


def bell(freq, dur, decay=0.4, bright=1.0):
    """A bell/chime: slightly inharmonic partials, higher ones dying faster."""
    n = int(dur * SR)
    out = np.zeros(n)
    for ratio, amp, dk in ((1.0, 1.0, 1.0), (2.0, 0.5 * bright, 0.6), (3.01, 0.25 * bright, 0.4),
                           (4.2, 0.15 * bright, 0.25), (5.43, 0.08 * bright, 0.18)):
        if freq * ratio < 16000:
            out += amp * osc(freq * ratio, dur) * env_exp(n, decay * dk)
    return out


def noise(dur, seed=0):
    return np.random.default_rng(seed).uniform(-1, 1, int(dur * SR))


def lowpass(x, cutoff):
    """One-pole low-pass; cutoff may be an array (a sweep)."""
    c = np.broadcast_to(np.asarray(cutoff, float), x.shape)
    a = 1 - np.exp(-2 * np.pi * c / SR)
    y = np.empty_like(x)
    acc = 0.0
    for i in range(len(x)):
        acc += a[i] * (x[i] - acc)
        y[i] = acc
    return y


def highpass(x, cutoff):
    return x - lowpass(x, cutoff)


def bandpass(x, center, q=4.0):
    """A state-variable band-pass; center may be an array (a sweep)."""
    c = np.broadcast_to(np.asarray(center, float), x.shape)
    f = 2 * np.sin(np.pi * np.minimum(c, SR / 6) / SR)
    damp = 1.0 / q
    low = band = 0.0
    y = np.empty_like(x)
    for i in range(len(x)):
        high = x[i] - low - damp * band
        band += f[i] * high
        low += f[i] * band
        y[i] = band
    return y


def mix_at(buf, x, start):
    s = int(start * SR)
    if s >= len(buf):
        return
    e = min(len(buf), s + len(x))
    buf[s:e] += x[:e - s]


def silence(dur):
    return np.zeros(int(dur * SR))


def fade(x, fin=0.002, fout=0.01):
    x = x.copy()
    a, b = int(fin * SR), int(fout * SR)
    if a:
        x[:a] *= np.linspace(0, 1, a)
    if b:
        x[-b:] *= np.linspace(1, 0, b)
    return x


# --- effects ---------------------------------------------------------------------
def btn_click():
    d = 0.09
    n = int(d * SR)
    body = osc(np.geomspace(1900, 1100, n), d) * env_exp(n, 0.012)
    tick = highpass(noise(d, 1), 2500) * env_exp(n, 0.003)
    thump = osc(np.geomspace(420, 180, n), d) * env_exp(n, 0.02) * 0.6
    return body * 0.6 + tick * 0.5 + thump


def window_toggle():
    d = 0.42
    n = int(d * SR)
    t = np.arange(n) / n
    centre = 500 + 2600 * np.sin(np.pi * t) ** 2
    w = bandpass(noise(d, 2), centre, q=2.5)
    e = np.sin(np.pi * np.clip(t * 1.15, 0, 1)) ** 1.6
    return w * e


def hooray():
    d = 1.8
    buf = silence(d)
    rng = np.random.default_rng(3)
    # a little crowd of "yay!" voices: buzzy tones through an "ay" vowel
    for i in range(9):
        f0 = rng.uniform(220, 520)
        start = rng.uniform(0, 0.15)
        vd = rng.uniform(0.8, 1.25)
        n = int(vd * SR)
        t = np.arange(n) / n
        glide = f0 * (1 + 0.35 * np.sin(np.pi * np.clip(t * 1.4, 0, 1))) * (1 + 0.012 * np.sin(2 * np.pi * 6 * t * vd))
        src = osc(glide, vd, "saw")
        vowel = bandpass(src, 750 + 900 * t, 5) + 0.7 * bandpass(src, 1800 + 500 * t, 6)
        mix_at(buf, vowel * env_adsr(n, 0.06, 0.2, 0.7, 0.4) * 0.5, start)
    # clapping
    for k in range(70):
        start = rng.uniform(0.05, 1.6)
        c = bandpass(noise(0.03, 100 + k), rng.uniform(1200, 2500), 1.5) * env_exp(int(0.03 * SR), 0.006)
        mix_at(buf, c * rng.uniform(0.4, 0.9) * (1.2 - start / 1.8), start)
    # a bright chord underneath
    for m in (72, 76, 79, 84):
        mix_at(buf, additive(note_hz(m), 1.4, [1, .4, .2, .1]) * env_exp(int(1.4 * SR), 0.5) * 0.12, 0.02)
    return buf


def balloon_snap():
    d = 0.22
    n = int(d * SR)
    t = np.arange(n) / n
    f = 520 + 900 * np.sin(np.pi * t) + 120 * np.sin(2 * np.pi * 38 * t * d)
    squeak = additive(f, d, [1, .5, .3, .15]) * env_adsr(n, 0.01, 0.05, 0.8, 0.08)
    pop = osc(np.geomspace(900, 200, int(0.03 * SR)), 0.03) * env_exp(int(0.03 * SR), 0.008)
    out = squeak * 0.7
    out[:len(pop)] += pop * 0.6
    return out


def right_answer():
    d = 1.0
    buf = silence(d)
    mix_at(buf, bell(note_hz(88), 0.9, 0.35), 0.0)
    mix_at(buf, bell(note_hz(93), 0.85, 0.4), 0.11)
    mix_at(buf, bell(note_hz(100), 0.7, 0.3, 0.6) * 0.4, 0.2)
    return buf


def wrong_answer():
    d = 0.75
    buf = silence(d)
    for i, m in enumerate((52, 48)):
        nd = 0.32
        n = int(nd * SR)
        tone = additive(note_hz(m), nd, [1, .6, .45, .3, .2, .12]) * env_adsr(n, 0.01, 0.1, 0.6, 0.12)
        tone = lowpass(tone, 1200)
        mix_at(buf, tone, i * 0.22)
    return buf


def coin_ping(freq, seed):
    d = 0.35
    n = int(d * SR)
    out = np.zeros(n)
    for ratio, amp, dk in ((1.0, 1.0, 0.12), (2.76, 0.6, 0.07), (5.4, 0.35, 0.04)):
        if freq * ratio < 17000:
            out += amp * osc(freq * ratio, d, phase=seed) * env_exp(n, dk, 0.001)
    return out


def coin_rain():
    d = 1.7
    buf = silence(d)
    rng = np.random.default_rng(6)
    t = 0.0
    while t < 1.3:
        mix_at(buf, coin_ping(rng.uniform(2200, 4200), rng.uniform(0, 6)) * rng.uniform(0.3, 0.8), t)
        t += rng.exponential(0.025 + t * 0.05)
    mix_at(buf, highpass(noise(1.4, 7), 5000) * env_adsr(int(1.4 * SR), 0.05, 0.3, 0.3, 0.9) * 0.08, 0)
    return buf


def clicker():
    d = 0.12
    n = int(d * SR)
    knock = additive(np.geomspace(700, 520, n), d, [1, .3, .2]) * env_exp(n, 0.018)
    tick = bandpass(noise(d, 8), 3000, 2) * env_exp(n, 0.004)
    ping = coin_ping(3300, 1.0)[:n] * 0.35
    return knock * 0.8 + tick * 0.6 + ping


def brass(m, dur, vol=1.0):
    n = int(dur * SR)
    t = np.arange(n) / SR
    f = note_hz(m) * (1 + 0.004 * np.sin(2 * np.pi * 5.5 * t) * np.clip(t * 3, 0, 1))
    partials = [1, .7, .55, .42, .3, .22, .15, .1]
    x = additive(f, dur, partials)
    return x * env_adsr(n, 0.03, 0.08, 0.8, min(0.25, dur * .4)) * vol


def new_level():
    d = 1.9
    buf = silence(d)
    seq = [(67, 0.0, 0.14), (72, 0.15, 0.14), (76, 0.3, 0.14), (79, 0.45, 0.3)]
    for m, st, du in seq:
        mix_at(buf, brass(m, du), st)
    for m in (72, 76, 79, 84):
        mix_at(buf, brass(m, 1.1, 0.45), 0.78)
    mix_at(buf, brass(48, 1.1, 0.6), 0.78)
    for k in range(10):
        mix_at(buf, bell(note_hz(96 + (k % 3) * 4), 0.4, 0.15) * 0.12, 0.8 + k * 0.06)
    return buf


def merge(semitones=0):
    d = 0.6
    buf = silence(d)
    n = int(0.12 * SR)
    k = 2 ** (semitones / 12)
    pop = osc(np.geomspace(300 * k, 1400 * k, n), 0.12) * env_adsr(n, 0.003, 0.03, 0.5, 0.08)
    mix_at(buf, pop, 0)
    for i, m in enumerate((84, 88, 91)):
        mix_at(buf, bell(note_hz(m + semitones), 0.45, 0.18) * 0.35, 0.07 + i * 0.05)
    mix_at(buf, highpass(noise(0.4, 9), 6000) * env_exp(int(0.4 * SR), 0.1) * 0.12, 0.06)
    return buf


# Quick merges in a row climb a major triad and its octave.
def merge_rise_1():
    return merge(4)


def merge_rise_2():
    return merge(7)


def merge_rise_3():
    return merge(12)


def animal_drop():
    """A soft landing: a low woody thump with a small bounce."""
    d = 0.35
    buf = silence(d)
    n = int(0.16 * SR)
    thump = osc(np.geomspace(220, 90, n), 0.16) * env_exp(n, 0.05, 0.002)
    mix_at(buf, thump, 0)
    mix_at(buf, lowpass(noise(0.05, 21), 1800) * env_exp(int(0.05 * SR), 0.012) * 0.5, 0)
    m = int(0.1 * SR)
    bounce = osc(np.geomspace(330, 260, m), 0.1) * env_exp(m, 0.03, 0.002) * 0.35
    mix_at(buf, bounce, 0.12)
    return buf


def refuse():
    """A gentle no: two soft low notes falling a tone, muted, never harsh."""
    d = 0.4
    buf = silence(d)
    for i, m in enumerate((57, 55)):
        n = int(0.14 * SR)
        x = additive(note_hz(m), 0.14, [1, .25, .08]) * env_adsr(n, 0.006, 0.04, 0.5, 0.07)
        mix_at(buf, lowpass(x, 1500), i * 0.13)
    return buf


def prop_level_up():
    d = 1.1
    buf = silence(d)
    for i, m in enumerate((72, 76, 79, 84, 88, 91)):
        mix_at(buf, bell(note_hz(m), 0.6, 0.22) * 0.5, i * 0.07)
    rng = np.random.default_rng(10)
    for k in range(16):
        mix_at(buf, bell(rng.uniform(3000, 6000), 0.25, 0.06, 0.3) * 0.12, 0.35 + k * 0.035)
    n = int(0.9 * SR)
    sweep = additive(np.geomspace(400, 1600, n), 0.9, [1, .3]) * env_adsr(n, 0.2, 0.2, 0.3, 0.4) * 0.12
    mix_at(buf, sweep, 0)
    return buf


def balloon_pop_up():
    d = 0.2
    n = int(d * SR)
    body = osc(np.geomspace(380, 1500, n), d) * env_adsr(n, 0.002, 0.04, 0.4, 0.12)
    click = highpass(noise(0.01, 11), 3000) * env_exp(int(0.01 * SR), 0.002)
    out = body
    out[:len(click)] += click * 0.7
    return out


def building_complete():
    d = 2.4
    buf = silence(d)
    for i in range(3):
        n = int(0.16 * SR)
        thunk = additive(np.geomspace(260, 180, n), 0.16, [1, .5, .25]) * env_exp(n, 0.03)
        knock = bandpass(noise(0.16, 20 + i), 1800, 3) * env_exp(n, 0.01)
        mix_at(buf, thunk * 0.9 + knock * 0.7, i * 0.2)
    for m, st in ((72, 0.65), (76, 0.75), (79, 0.85)):
        mix_at(buf, brass(m, 0.12, 0.8), st)
    for m in (72, 76, 79, 84):
        mix_at(buf, brass(m, 1.2, 0.4), 0.97)
    mix_at(buf, brass(48, 1.2, 0.5), 0.97)
    rng = np.random.default_rng(12)
    for k in range(14):
        mix_at(buf, bell(rng.uniform(2500, 5000), 0.3, 0.08, 0.3) * 0.14, 1.0 + k * 0.05)
    return buf


def recycle_animal():
    d = 0.6
    buf = silence(d)
    rng = np.random.default_rng(13)
    t = 0.0
    while t < 0.45:
        dd = rng.uniform(0.01, 0.03)
        c = bandpass(noise(dd, int(t * 1000)), rng.uniform(1500, 5000), 2) * env_exp(int(dd * SR), dd / 3)
        mix_at(buf, c * rng.uniform(0.3, 1.0), t)
        t += rng.exponential(0.012)
    n = int(0.5 * SR)
    swoosh = bandpass(noise(0.5, 14), np.geomspace(2000, 300, n), 2) * env_adsr(n, 0.05, 0.1, 0.6, 0.3) * 0.5
    mix_at(buf, swoosh, 0.05)
    return buf


# --- music -------------------------------------------------------------------------
BPM = 120
BEAT = 60 / BPM
BARS = 32  # one 64 s song cycle
CYCLES = 3  # the loop plays the cycle three times, each arranged differently: 192 s


def kick():
    d = 0.3
    n = int(d * SR)
    return osc(60 + 120 * np.exp(-np.arange(n) / SR / 0.03), d) * env_exp(n, 0.12)


def snare():
    d = 0.2
    n = int(d * SR)
    body = osc(190, d) * env_exp(n, 0.04)
    return body * 0.5 + bandpass(noise(d, 30), 2200, 0.8) * env_exp(n, 0.06) * 0.8


def hat(seed):
    d = 0.06
    n = int(d * SR)
    return highpass(noise(d, seed), 7000) * env_exp(n, 0.015)


def pluck(m, dur, bright=1.0):
    n = int(dur * SR)
    partials = [1, .5 * bright, .3 * bright, .18 * bright, .1 * bright]
    return additive(note_hz(m), dur, partials) * env_exp(n, 0.25, 0.004)


def lead(m, dur):
    n = int(dur * SR)
    t = np.arange(n) / SR
    f = note_hz(m) * (1 + 0.006 * np.sin(2 * np.pi * 5.2 * t) * np.clip((t - 0.12) * 4, 0, 1))
    x = additive(f, dur, [1, .0, .33, .0, .2, .0, .14])  # hollow, clarinet-like
    x = 0.7 * x + 0.3 * additive(f * 2.0, dur, [1, .3])
    return x * env_adsr(n, 0.012, 0.08, 0.7, min(0.12, dur * 0.5))


def pad(ms, dur):
    n = int(dur * SR)
    out = np.zeros(n)
    for i, m in enumerate(ms):
        for det in (-0.08, 0.08):
            out += additive(note_hz(m + det), dur, [1, .25, .1], phase=i + det)
    return out * env_adsr(n, 0.25, 0.3, 0.8, 0.4) / (2 * len(ms))


# chords as (root, [chord tones]) in C major, one per bar
PROG_A = [(48, [60, 64, 67]), (43, [59, 62, 67]), (45, [60, 64, 69]), (41, [60, 65, 69])]  # C G Am F
PROG_B = [(41, [60, 65, 69]), (43, [59, 62, 67]), (40, [59, 64, 67]), (45, [60, 64, 69]),
          (38, [62, 65, 69]), (43, [59, 62, 67]), (48, [60, 64, 67]), (43, [59, 62, 65])]  # F G Em Am Dm G C G7


def section_chords():
    a = PROG_A * 2
    return a + a + PROG_B + [(41, [60, 65, 69]), (43, [59, 62, 67]), (48, [60, 64, 67]), (48, [60, 64, 67]),
                             (41, [60, 65, 69]), (43, [59, 62, 67]), (45, [60, 64, 69]), (43, [59, 62, 67])]


def melody_for(bar, chord, rng, motif):
    """One bar of melody: a stored motif fitted to the chord, with small changes."""
    tones = sorted(set([c + 12 for c in chord] + [c + 24 for c in chord]))
    scale = [72, 74, 76, 77, 79, 81, 83, 84, 86, 88]
    out = []
    for pos, dur, idx in motif:
        if rng.random() < 0.2:
            idx = max(0, min(len(tones) - 1, idx + rng.choice([-1, 1])))
        m = tones[min(idx, len(tones) - 1)]
        if pos % 1.0 != 0 and rng.random() < 0.5:  # passing tone off the beat
            m = min(scale, key=lambda s: abs(s - m - 1))
        out.append((bar * 4 + pos, dur, m))
    return out


def bgm_game():
    loop = CYCLES * BARS * 4 * BEAT
    tail = 2.0
    L = int(loop * SR)
    left = np.zeros(L + int(tail * SR))
    right = np.zeros_like(left)
    rng = np.random.default_rng(42)
    chords = section_chords() * CYCLES
    motifs = [
        [(0, .5, 2), (.5, .5, 1), (1, 1, 0), (2, .5, 1), (2.5, .5, 2), (3, 1, 3)],
        [(0, 1, 3), (1, .5, 2), (1.5, .5, 1), (2, 1.5, 2), (3.5, .5, 1)],
        [(0, .5, 0), (.5, .5, 1), (1, .5, 2), (1.5, .5, 3), (2, 2, 4)],
        [(0, 1.5, 4), (1.5, .5, 3), (2, 1, 2), (3, 1, 1)],
    ]

    def put(x, start, pan=0.0, vol=1.0):
        s = int(start * SR)
        e = s + len(x)
        gl, gr = vol * math.cos((pan + 1) * math.pi / 4), vol * math.sin((pan + 1) * math.pi / 4)
        left[s:e] += x * gl
        right[s:e] += x * gr

    for bar, (root, chord) in enumerate(chords):
        t0 = bar * 4 * BEAT
        cycle = bar // BARS
        section = (bar % BARS) // 8
        # The middle cycle is the quiet one: no snare, half-time kick, an arpeggio for the plucks
        # and the tune on bells; the last brings back the band with a counter-melody.
        quiet = cycle == 1
        # drums: kick on 1 and 3, snare on 2 and 4, eighth hats
        for b in range(4):
            if b == 0 or (b == 2 and not quiet):
                put(kick(), t0 + b * BEAT, 0, 0.9 if not quiet else 0.7)
            if b in (1, 3) and section > 0 and not quiet:
                put(snare(), t0 + b * BEAT, 0.05, 0.45)
            for h in (0, 0.5):
                put(hat(bar * 8 + b * 2 + int(h * 2)), t0 + (b + h) * BEAT, 0.3,
                    (0.16 if h else 0.1) * (0.6 if quiet else 1.0))
        # bass: root and fifth in a bouncy pattern (long notes in the quiet cycle)
        pattern = ((0, 1.9), (2, 1.9)) if quiet else ((0, .75), (1, .5), (1.5, .5), (2, .75), (3, .5), (3.5, .5))
        for b, (off, dur) in enumerate(pattern):
            m = root if b % 3 != 2 else root + 7
            n = int(dur * BEAT * SR)
            x = additive(note_hz(m), dur * BEAT, [1, .5, .25, .12]) * env_adsr(n, 0.005, 0.1, 0.6, 0.06)
            put(x, t0 + off * BEAT, 0, 0.55)
        # chords: soft pad plus an off-beat pluck, or a rising arpeggio
        put(pad(chord, 4 * BEAT), t0, 0, 0.35 if not quiet else 0.45)
        if quiet:
            arp = chord + [chord[0] + 12]
            for k in range(8):
                put(pluck(arp[k % len(arp)] + 12, BEAT * 0.45, 0.8), t0 + k * 0.5 * BEAT, -0.35, 0.12)
        else:
            for b in range(4):
                for m in chord:
                    put(pluck(m + 12, BEAT * 0.45, 0.6), t0 + (b + 0.5) * BEAT, -0.35, 0.09)
        # melody: sections A A' B A'' ; a lighter bell line doubles it in B
        if quiet:
            if section != 0 or bar % 8 >= 4:
                motif = motifs[(bar + cycle) % 4]
                for pos, dur, m in melody_for(bar, chord, rng, motif):
                    put(bell(note_hz(m + 12), dur * BEAT + 0.5, 0.35) * 0.8, pos * BEAT, 0.3, 0.26)
        elif section == 1 or section == 3 or (section == 0 and bar % 8 >= 4):
            motif = motifs[(bar // 2) % 4] if bar % 2 == 0 else motifs[(bar // 2 + 1) % 4]
            for pos, dur, m in melody_for(bar, chord, rng, motif):
                put(lead(m, dur * BEAT * 0.95), pos * BEAT, 0.2, 0.32)
            if cycle == 2 and section == 3:
                # counter-melody a sixth below, answering on the off-beats
                for pos, dur, m in melody_for(bar, chord, rng, motifs[(bar + 1) % 4]):
                    put(pluck(m - 9, dur * BEAT * 0.8, 0.9), (pos + 0.5) * BEAT, -0.5, 0.16)
        elif section == 2:
            motif = motifs[(bar + 2) % 4]
            for pos, dur, m in melody_for(bar, chord, rng, motif):
                put(bell(note_hz(m + 12), dur * BEAT + 0.4, 0.3) * 0.7, pos * BEAT, 0.35, 0.25)
                put(lead(m - 12, dur * BEAT * 0.9), pos * BEAT, -0.2, 0.2)
    # fold the tail back onto the start so the loop is seamless
    T = len(left) - L
    left[:T] += left[L:]
    right[:T] += right[L:]
    return np.stack([left[:L], right[:L]], axis=1)


SOUNDS = {
    "BTN_CLICK": btn_click, "WINDOW_TOGGLE": window_toggle, "HOORAY": hooray, "BALLOON_SNAP": balloon_snap,
    "RIGHT_ANSWER": right_answer, "WRONG_ANSWER": wrong_answer, "COIN_RAIN": coin_rain, "CLICKER": clicker,
    "NEW_LEVEL": new_level, "MERGE": merge, "PROP_LEVEL_UP": prop_level_up, "BALLOON_POP_UP": balloon_pop_up,
    "BUILDING_COMPLETE": building_complete, "RECYCLE_ANIMAL": recycle_animal, "BGM_GAME": bgm_game,
    "ANIMAL_DROP": animal_drop, "REFUSE": refuse, "MERGE_RISE_1": merge_rise_1, "MERGE_RISE_2": merge_rise_2,
    "MERGE_RISE_3": merge_rise_3,
}


def loudness_db(x):
    """RMS of the loud part: 50 ms windows within 20 dB of the loudest."""
    mono = x if x.ndim == 1 else x.mean(axis=1)
    w = int(0.05 * SR)
    k = max(1, len(mono) // w)
    frames = mono[:k * w].reshape(k, w) if len(mono) >= w else mono.reshape(1, -1)
    rms = np.sqrt((frames ** 2).mean(axis=1) + 1e-12)
    loud = rms[rms > rms.max() * 0.1]
    return 20 * np.log10(np.sqrt((loud ** 2).mean()))


def normalise(x, music=False):
    x = x - x.mean(axis=0)
    gain = 10 ** ((TARGET_RMS_DB - (3.0 if music else 0.0) - loudness_db(x)) / 20)
    x = x * gain
    # soft limiter keeps peaks under -1 dBFS without audible clipping
    over = np.abs(x) > PEAK * 0.7
    if over.any():
        knee = PEAK * 0.7
        y = np.sign(x) * (knee + (PEAK - knee) * np.tanh((np.abs(x) - knee) / (PEAK - knee)))
        x = np.where(over, y, x)
    return x


def write_ogg(path, x):
    pcm = (np.clip(x, -1, 1) * 32767).astype("<i2")
    channels = 1 if pcm.ndim == 1 else pcm.shape[1]
    with tempfile.NamedTemporaryFile(suffix=".wav", delete=False) as tmp:
        wav = tmp.name
    try:
        with wave.open(wav, "wb") as w:
            w.setnchannels(channels)
            w.setsampwidth(2)
            w.setframerate(SR)
            w.writeframes(pcm.tobytes())
        subprocess.run(["oggenc", "-Q", "-q", "5", "-o", path, wav], check=True)
    finally:
        os.unlink(wav)


def main(argv):
    names = argv or (EFFECTS + MUSIC)
    for name in names:
        if name not in SOUNDS:
            sys.exit("unknown sound %s" % name)
        music = name in MUSIC
        x = SOUNDS[name]()
        x = normalise(x if music else fade(x), music)
        folder = os.path.join(OUT, "Music" if music else "Effects")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name + ".ogg")
        write_ogg(path, x)
        print("%-18s %6.2f s  loud %6.1f dB  peak %5.2f" % (name, len(x) / SR, loudness_db(x), np.abs(x).max()))


if __name__ == "__main__":
    main(sys.argv[1:])
