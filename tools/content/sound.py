"""Small sound synthesis for the pack: tones, noise, envelopes, a mixer.

Everything is mono float samples at RATE. Noise comes from a fixed linear
congruential generator, so a sound is the same on every run. Spoken lines come
from espeak-ng and are tidied with sox; `encode_mp3` turns samples into the
MP3 bytes the game plays (lame, fixed options, no tag).
"""

import math
import os
import struct
import subprocess
import tempfile
import wave
from array import array

RATE = 22050
TAU = 2 * math.pi

# lame: mono, constant bit rate, no ID3 tag, no replay-gain scan. At 48 kbps
# a frame is too small for lame's "Info" header (encoder delay and length),
# so the looping music uses LOOP_KBPS, which keeps it and lets a player loop
# it without a gap.
LAME_OPTS = ["--silent", "-m", "m", "--cbr", "-q", "2", "--noreplaygain",
             "--resample", "22.05"]
EFFECT_KBPS = 48
LOOP_KBPS = 56
# sox: repeatable (fixed seeds, no time stamps) and no dither.
SOX = ["sox", "-R", "-D"]
VOICE = ["espeak-ng", "-v", "en-us+f4", "-s", "140", "-p", "70", "-a", "160"]


def silence(seconds):
    return array("f", bytes(4 * int(seconds * RATE)))


def mix(dst, src, at=0.0, gain=1.0, wrap=False):
    """Adds src into dst starting at `at` seconds; grows dst unless wrap
    (then what runs past the end comes back in at the start: seamless loops)."""
    start = int(at * RATE)
    n = len(dst)
    if not wrap and start + len(src) > n:
        dst.extend(array("f", bytes(4 * (start + len(src) - n))))
        n = len(dst)
    for i, v in enumerate(src):
        j = start + i
        if wrap:
            j %= n
        dst[j] += v * gain
    return dst


def envelope(n, attack, decay_rate, release=0.02):
    """Attack in seconds, then exponential decay (per second), short release."""
    a = max(1, int(attack * RATE))
    r = max(1, int(release * RATE))
    out = array("f", [0.0]) * n
    for i in range(n):
        g = i / a if i < a else math.exp(-decay_rate * (i - a) / RATE)
        if i > n - r:
            g *= (n - i) / r
        out[i] = g
    return out


def tone(freq, seconds, partials=((1, 1.0),), attack=0.005, decay=3.0,
         vibrato=0.0, glide_to=None):
    """A note of a few harmonics under an attack/decay envelope.
    glide_to: end frequency for a pitch sweep."""
    n = int(seconds * RATE)
    env = envelope(n, attack, decay)
    out = array("f", [0.0]) * n
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq if glide_to is None else freq + (glide_to - freq) * (i / n)
        if vibrato:
            f *= 1 + vibrato * math.sin(TAU * 5.5 * t)
        phase += TAU * f / RATE
        s = 0.0
        for mult, amp in partials:
            s += amp * math.sin(phase * mult)
        out[i] = s * env[i]
    return out


class Noise:
    """White noise from a fixed LCG (same numbers every run)."""

    def __init__(self, seed=12345):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (1103515245 * self.state + 12345) & 0x7FFFFFFF
        return self.state / 0x3FFFFFFF - 1.0


def noise(seconds, seed=1, attack=0.005, decay=8.0):
    n = int(seconds * RATE)
    env = envelope(n, attack, decay)
    gen = Noise(seed)
    return array("f", (gen.next() * env[i] for i in range(n)))


def lowpass(samples, cutoff_start, cutoff_end=None):
    """One-pole low-pass whose cut-off may sweep (a whoosh)."""
    cutoff_end = cutoff_start if cutoff_end is None else cutoff_end
    out = array("f", samples)
    y = 0.0
    n = len(samples)
    for i, x in enumerate(samples):
        fc = cutoff_start + (cutoff_end - cutoff_start) * i / max(1, n)
        a = 1 - math.exp(-TAU * fc / RATE)
        y += a * (x - y)
        out[i] = y
    return out


def highpass(samples, cutoff):
    low = lowpass(samples, cutoff)
    return array("f", (x - l for x, l in zip(samples, low)))


def normalize(samples, peak=0.8):
    m = max((abs(v) for v in samples), default=0.0)
    if m <= 0:
        return samples
    g = peak / m
    return array("f", (v * g for v in samples))


# How loud the pack's sounds sit, as RMS in dB of full scale. Spoken lines
# come out of `speak` at about -16.5 dB; background music plays under them
# about 10 dB lower, so a child hears every line over it.
VOICE_RMS_DB = -16.5
MUSIC_BELOW_VOICE_DB = 10.0
# The expression sounds (a giggle, "Wow!", "Yay!") come at random moments and
# often land on a spoken line; the soft sound of a tap that hits nothing comes
# whenever a child taps. Both stay well under the voices (the pack's tests
# fail below SOFT_MIN_BELOW_VOICE_DB), so the line is still heard.
SOFT_BELOW_VOICE_DB = 8.0
SOFT_MIN_BELOW_VOICE_DB = 6.0


def rms_db(samples):
    if not samples:
        return float("-inf")
    mean = sum(v * v for v in samples) / len(samples)
    return 10 * math.log10(mean) if mean > 0 else float("-inf")


def at_rms(samples, target_db, peak_limit=0.95):
    """Scaled to the RMS level target_db, but never past peak_limit."""
    level = rms_db(samples)
    if level == float("-inf"):
        return samples
    g = 10 ** ((target_db - level) / 20)
    m = max(abs(v) for v in samples)
    g = min(g, peak_limit / m)
    return array("f", (v * g for v in samples))


def music_level(samples):
    """Background music at its level below the spoken lines."""
    return at_rms(samples, VOICE_RMS_DB - MUSIC_BELOW_VOICE_DB)


def soft_level(samples):
    """An expression sound or a tap's answer at its level below the voices."""
    return at_rms(samples, VOICE_RMS_DB - SOFT_BELOW_VOICE_DB)


def note_freq(name):
    """'C4', 'F#5', 'Bb3' -> Hz (A4 = 440)."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        semis -= 1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((semis + 12 * (octave - 4)) / 12)


def to_wav_bytes(samples):
    frames = bytearray()
    for v in samples:
        v = max(-1.0, min(1.0, v))
        frames += struct.pack("<h", int(round(v * 32767)))
    return bytes(frames)


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(to_wav_bytes(samples))


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1 or w.getframerate() != RATE:
            raise ValueError(f"{path}: expected 16-bit mono {RATE} Hz")
        data = w.readframes(w.getnframes())
    vals = struct.unpack("<%dh" % (len(data) // 2), data)
    return array("f", (v / 32768 for v in vals))


def line(text, tmpdir, pitch=0, speed=None):
    """A spoken line at the level every voice of the game has; `speed` in
    words a minute, when not espeak's own."""
    args = None
    if speed:
        args = list(VOICE)
        args[args.index("-s") + 1] = str(speed)
    return normalize(speak(text, tmpdir, voice_args=args, pitch_cents=pitch), 0.8)


def jingle(notes, step=0.14, length=0.9, peak=0.75):
    """A little tune of bell notes, one every `step` seconds."""
    s = silence(0.1)
    for i, n in enumerate(notes):
        mix(s, tone(note_freq(n), length, ((1, 1), (2, 0.3), (3, 0.1)), decay=4), i * step, 0.4)
    return normalize(s, peak)


def speak(text, tmpdir, voice_args=None, pitch_cents=0):
    """A spoken line from espeak-ng, silence trimmed and level evened by sox."""
    raw = os.path.join(tmpdir, "voice-raw.wav")
    done = os.path.join(tmpdir, "voice.wav")
    subprocess.run((voice_args or VOICE) + ["-w", raw, text], check=True)
    effects = ["silence", "1", "0.02", "0.5%", "reverse", "silence", "1", "0.02",
               "0.5%", "reverse", "gain", "-6"]  # headroom for the resampler
    if pitch_cents:
        effects += ["pitch", str(pitch_cents)]
    effects += ["rate", str(RATE), "gain", "-n", "-3"]
    subprocess.run(SOX + [raw, "-r", str(RATE), "-c", "1", "-b", "16", done] + effects,
                   check=True)
    return read_wav(done)


def encode_mp3(samples, tmpdir, kbps=EFFECT_KBPS):
    wav = os.path.join(tmpdir, "enc.wav")
    mp3 = os.path.join(tmpdir, "enc.mp3")
    write_wav(wav, samples)
    subprocess.run(["lame"] + LAME_OPTS + ["-b", str(kbps), wav, mp3], check=True)
    with open(mp3, "rb") as f:
        return f.read()


def new_tmpdir():
    return tempfile.mkdtemp(prefix="lumarelle-sound-")
