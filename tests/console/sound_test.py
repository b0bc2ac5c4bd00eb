#!/usr/bin/python3
"""The sound driver, heard: C and assembler programs (tests/console/sound/) play .mml tunes
in mednafen, which records what the console plays; the recordings are measured here.

Every note of the programs stands between silences, so the recording falls into bursts
of sound; each check names the bursts it expects in order. Lengths are compared with the
ticks the .mml byte code gives each note (the driver plays 51/32 ticks a frame), pitches
with equal temperament (A4 = 440 Hz)."""
import os
import shutil
import subprocess
import sys
import wave
from concurrent.futures import ThreadPoolExecutor

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402

FRAME = 455.0 * 262 / 7159090.9     # one frame: 262 lines of 455 cycles (VCE control bit 2 clear)
TICK = FRAME * 32 / 51              # one tick of the driver
EDGE = 0.002                        # how finely the edges of a burst are found
SILENCE = 50                        # peak-to-peak of 2 ms below this is silence; V3 gives ~160
NOTES = {"C": 1, "D": 3, "E": 5, "F": 6, "G": 8, "A": 10, "B": 12}


def load(path):
    with wave.open(path) as w:
        rate = w.getframerate()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    return data.reshape(-1, 2)[:, 0].astype(float), rate


def bursts(data, rate):
    """(start, end) in seconds of each stretch of sound; gaps under 20 ms (the flat tops of
    a low sine) do not split one."""
    win = int(rate * EDGE)
    blocks = data[: len(data) // win * win].reshape(-1, win)
    loud = np.nonzero(blocks.max(1) - blocks.min(1) > SILENCE)[0]
    found = []
    for i in loud:
        if found and i - found[-1][1] <= 10:
            found[-1][1] = i
        else:
            found.append([i, i])
    return [(s * EDGE, (e + 1) * EDGE) for s, e in found]


def piece(data, rate, start, end):
    return data[int(start * rate): int(end * rate)]


def pitch(x, rate):
    """Fundamental: the strongest spectral peak, refined by counting the crossings of the
    signal filtered to a band around it."""
    x = x - x.mean()
    n = len(x)
    spectrum = np.abs(np.fft.rfft(x * np.hanning(n), 8 * n))
    freqs = np.fft.rfftfreq(8 * n, 1.0 / rate)
    band = (freqs > 40) & (freqs < 6000)
    f0 = freqs[band][np.argmax(spectrum[band])]
    full = np.fft.rfft(x)
    ff = np.fft.rfftfreq(n, 1.0 / rate)
    full[(ff < 0.7 * f0) | (ff > 1.3 * f0)] = 0
    y = np.fft.irfft(full, n)[n // 10: n - n // 10]
    s = np.signbit(y)
    up = np.nonzero(s[:-1] & ~s[1:])[0]
    if len(up) < 3:
        return f0
    t = up + y[up] / (y[up] - y[up + 1])
    return (len(t) - 1) / (t[-1] - t[0]) * rate


def edges(data, rate, burst, f):
    """Start and end of a burst of the note f, in seconds: where the note's own band falls to
    half its level. Switching a channel off leaves a slow swing of the output level behind
    (the chip's samples are not centred), which the band leaves out."""
    a, b = burst[0] - 0.05, burst[1] + 0.05
    x = piece(data, rate, a, b)
    x = x - x.mean()
    spectrum = np.fft.fft(x)
    freqs = np.fft.fftfreq(len(x), 1.0 / rate)
    spectrum[(freqs < 0.6 * f) | (freqs > 1.4 * f)] = 0  # the positive band only: analytic
    envelope = np.abs(np.fft.ifft(spectrum))
    n = len(x)
    level = np.median(envelope[int(0.05 * rate): n - int(0.05 * rate)])
    above = np.nonzero(envelope > level / 2)[0]
    return a + above[0] / rate, a + (above[-1] + 1) / rate


def spectrum_db(x, rate):
    x = x - x.mean()
    n = len(x)
    s = np.abs(np.fft.rfft(x * np.hanning(n)))
    return np.fft.rfftfreq(n, 1.0 / rate), 20 * np.log10(s + 1e-9)


def level_at(x, rate, f):
    """Strongest level within 2 % of f, in dB."""
    freqs, db = spectrum_db(x, rate)
    near = np.abs(freqs - f) < 0.02 * f
    return db[near].max()


def flatness(x, rate):
    """Spectral flatness from 200 Hz to 10 kHz: near 0 for a tone, well above for noise."""
    freqs, db = spectrum_db(x, rate)
    power = 10 ** (db[(freqs > 200) & (freqs < 10000)] / 10)
    return np.exp(np.mean(np.log(power))) / np.mean(power)


def rms(x):
    return np.sqrt(np.mean((x - x.mean()) ** 2))


def tempered(name, octave):
    """Equal temperament from the note's letter and accidental (#, + or -)."""
    index = NOTES[name[0]] + {"#": 1, "+": 1, "-": -1}.get(name[1:], 0)
    return 440.0 * 2 ** ((octave - 4) + (index - 10) / 12.0)


def ticks(elements, tempo):
    """Ticks of each (length, dotted) element, with the fraction carried from one to the
    next as the .mml directive does."""
    frac, out = 0, []
    for length, dotted in elements:
        n = length * 256
        if dotted:
            n = n * 3 * 64 // 256
        c = ((256 - tempo) * 60 * (12582912 // n) * 8) & 0xFFFFFFFF
        whole = c >> 24
        frac += c & 0xFFFFFF
        if frac > 0xFFFFFF:
            frac &= 0xFFFFFF
            whole += 1
        out.append(max(whole, 1))
    return out


class Recording:
    def __init__(self, name, path, font=None):
        self.name, self.failures, self.font = name, [], font
        self.png = path[:-4] + ".png"
        self.data, self.rate = load(path)
        self.bursts = bursts(self.data, self.rate)
        self.next = 0

    def fail(self, text):
        self.failures.append("%s: %s" % (self.name, text))

    def take(self, count, what):
        """The next count bursts, or None after a failure."""
        got = self.bursts[self.next: self.next + count]
        self.next += count
        if len(got) != count:
            self.fail("%s: %d bursts of sound, %d expected" % (what, len(got), count))
            return None
        return got

    def part(self, start, end, a, b):
        """The samples from fraction a to fraction b of a burst."""
        return piece(self.data, self.rate, start + a * (end - start), start + b * (end - start))

    def check_pitch(self, x, expected, what, tolerance=0.01):
        f = pitch(x, self.rate)
        if abs(f / expected - 1) > tolerance:
            self.fail("%s: %.2f Hz, %.2f Hz expected" % (what, f, expected))

    def edges(self, bursts, f):
        return [edges(self.data, self.rate, b, f) for b in bursts]

    def check_lengths(self, tempo, pattern, f, what):
        """pattern: (length, dotted) for note, rest, note, rest, ...; every note a burst of
        the frequency f (or of each in a list)."""
        expected = [t * TICK for t in ticks(pattern, tempo)]
        got = self.take(len(pattern) // 2, what)
        if not got:
            return
        got = [edges(self.data, self.rate, b, fb)
               for b, fb in zip(got, f if isinstance(f, list) else [f] * len(got))]
        measured = []
        for i, (s, e) in enumerate(got):
            measured.append(e - s)
            measured.append(got[i + 1][0] - e if i + 1 < len(got) else None)
        for k, (m, x) in enumerate(zip(measured, expected)):
            if m is not None and abs(m - x) > FRAME + EDGE:
                kind = "rest" if k % 2 else "note"
                self.fail("%s: %s %d lasts %.3f s, %.3f s expected" % (what, kind, k // 2 + 1, m, x))


def scale_checks(r):
    """scale.c: C major in octaves 2 to 6 and four altered notes; then two tempos."""
    names = [(n, o) for o in range(2, 7) for n in "CDEFGAB"]
    names += [("C#", 4), ("E-", 4), ("F+", 4), ("B-", 4)]
    got = r.take(len(names), "scale")
    if got:
        for (name, octave), (s, e) in zip(names, got):
            r.check_pitch(r.part(s, e, 0.15, 0.85), tempered(name, octave), "%s%d" % (name, octave))
    # A4 R4 A8 R8 A4. R8 A2 R4 A16 R16 A8. R4
    pattern = [(4, 0), (4, 0), (8, 0), (8, 0), (4, 1), (8, 0), (2, 0), (4, 0),
               (16, 0), (16, 0), (8, 1), (4, 0)]
    r.check_lengths(120, pattern, 440.0, "T120")
    r.check_lengths(160, pattern, tempered("C", 5), "T160")


def effects_checks(r):
    """effects.c: volume, master volume, waveforms, two tracks, stop, loop, an effect, noise."""
    got = r.take(5, "volume steps")
    if got:
        levels = [20 * np.log10(rms(r.part(s, e, 0.2, 0.8))) for s, e in got]
        for v, (a, b) in zip((15, 12, 9, 6), zip(levels, levels[1:])):
            # about 3 dB a volume step (1.5 dB for each of the channel's 31 steps)
            if not 7.5 < a - b < 10.5:
                r.fail("V%d to V%d falls by %.1f dB, 9 dB expected" % (v, v - 3, a - b))
        got = r.take(1, "master volume")
        if got:
            drop = levels[0] - 20 * np.log10(rms(r.part(*got[0], 0.2, 0.8)))
            if not 7.5 < drop < 10.5:
                r.fail("snd_volume(12) lowers V15 by %.1f dB, 9 dB expected" % drop)
    got = r.take(3, "waveforms")
    if got:
        # second and third harmonic against the first, in dB: a sine has neither, a
        # square only odd ones (1/3), a saw all (1/2, 1/3)
        shapes = (("W1 (sine)", (None, None)), ("W2 (square)", (None, -9.5)),
                  ("W3 (saw)", (-6.0, -9.5)))
        for (what, wanted), (s, e) in zip(shapes, got):
            x = r.part(s, e, 0.1, 0.9)
            r.check_pitch(x, 440.0, what)
            h1 = level_at(x, r.rate, 440.0)
            for k, want in zip((2, 3), wanted):
                h = level_at(x, r.rate, 440.0 * k) - h1
                if (want is None and h > -25) or (want is not None and abs(h - want) > 3):
                    r.fail("%s: harmonic %d at %.1f dB, %s expected" % (
                        what, k, h, "below -25 dB" if want is None else "%.1f dB" % want))
    got = r.take(1, "two tracks")
    if got:
        x = r.part(*got[0], 0.1, 0.9)
        got = r.edges(got, 440.0)
        a, e = level_at(x, r.rate, 440.0), level_at(x, r.rate, tempered("E", 5))
        if abs(a - e) > 3:
            r.fail("two tracks: A4 at %.1f dB and E5 at %.1f dB, the same expected" % (a, e))
        if abs(got[0][1] - got[0][0] - ticks([(2, 0)], 120)[0] * TICK) > FRAME + EDGE:
            r.fail("two tracks: %.3f s, one half note expected" % (got[0][1] - got[0][0]))
    got = r.take(1, "stop")
    if got:
        got = r.edges(got, 440.0)
    if got and abs(got[0][1] - got[0][0] - 45 * FRAME) > 2 * FRAME:
        r.fail("stop: the note lasts %.3f s, 45 frames expected" % (got[0][1] - got[0][0]))
    got = r.take(4, "loop")
    if got:
        got = r.edges(got, tempered("C", 5))
        starts = [s for s, _ in got]
        period = sum(ticks([(8, 0), (8, 0)], 120)) * TICK  # the tune starts again at once
        for a, b in zip(starts, starts[1:]):
            if abs(b - a - period) > FRAME + EDGE:
                r.fail("loop: %.3f s between starts, %.3f s expected" % (b - a, period))
        if not got[3][1] - got[3][0] < 0.2:
            r.fail("loop: snd_stop did not cut the fourth note")
    got = r.take(1, "loop without its tune")
    if got:
        s, e = r.edges(got, tempered("C", 5))[0]
        if abs(e - s - ticks([(8, 0)], 120)[0] * TICK) > FRAME + EDGE:
            r.fail("loop without its tune: %.3f s of sound, one eighth expected" % (e - s))
    got = r.take(1, "effect")
    if got:
        s, e = r.edges(got, 440.0)[0]
        # A4 for 30 frames, the effect's C6 saw for a quarter, then A4 again to the end
        r.check_pitch(piece(r.data, r.rate, s + 0.05, s + 0.45), 440.0, "music before the effect")
        fx = piece(r.data, r.rate, s + 0.6, s + 0.9)
        r.check_pitch(fx, tempered("C", 6), "the effect")
        r.check_pitch(piece(r.data, r.rate, s + 1.1, e - 0.1), 440.0, "music after the effect")
        whole = ticks([(1, 0)], 120)[0] * TICK
        if abs(e - s - whole) > FRAME + EDGE:
            r.fail("effect: the music lasts %.3f s, a whole note (%.3f s) expected" % (e - s, whole))
    got = r.take(1, "noise")
    if got:
        s, e = got[0]
        before = flatness(piece(r.data, r.rate, s + 0.05, s + 0.45), r.rate)
        noise = flatness(piece(r.data, r.rate, s + 0.6, s + 0.9), r.rate)
        if not (noise > 0.1 and before < 0.02):
            r.fail("noise: spectral flatness %.3f (the tone before %.3f)" % (noise, before))
        r.check_pitch(piece(r.data, r.rate, s + 1.1, e - 0.1), 440.0, "music after the noise")


def dips(data, rate, burst, f):
    """Stretches (start, end) in seconds inside a note's edges where the band around f
    falls below a quarter of its level: a note that stops for a moment."""
    s, e = edges(data, rate, burst, f)
    x = piece(data, rate, s, e)
    x = x - x.mean()
    spectrum = np.fft.fft(x)
    freqs = np.fft.fftfreq(len(x), 1.0 / rate)
    spectrum[(freqs < 0.6 * f) | (freqs > 1.4 * f)] = 0
    envelope = np.abs(np.fft.ifft(spectrum))
    level = np.median(envelope)
    inner = int(0.02 * rate)
    low = envelope < level / 4
    low[:inner] = low[-inner:] = False
    found, start = [], None
    for i, q in enumerate(low):
        if q and start is None:
            start = i
        elif not q and start is not None:
            found.append((s + start / rate, s + i / rate))
            start = None
    return found


def forms_checks(r):
    """forms.c: notes in a row are heard apart, a tie joins them, a note longer than one
    wait lasts its whole length, and the musicians' forms play what they say."""
    quarter = ticks([(4, 0)], 120)[0] * TICK
    for what, parted in (("a a", True), ("a&a", False)):
        got = r.take(1, what)
        if not got:
            continue
        s, e = r.edges(got, 440.0)[0]
        if abs(e - s - 2 * quarter) > FRAME + EDGE:
            r.fail("%s: %.3f s of sound, two quarters (%.3f s) expected" % (what, e - s, 2 * quarter))
        found = dips(r.data, r.rate, got[0], 440.0)
        if parted:
            # the second note's first tick is silent
            if len(found) != 1 or abs(found[0][0] - (s + quarter)) > FRAME + EDGE or \
                    not 0.5 * TICK < found[0][1] - found[0][0] < TICK + FRAME:
                r.fail("%s: silences %s inside the burst at %.3f s, one tick at %.3f s expected"
                       % (what, ["%.3f-%.3f" % d for d in found], s, s + quarter))
        elif found:
            r.fail("%s: silences %s inside a tied note" % (what, ["%.3f-%.3f" % d for d in found]))
    got = r.take(1, "T64 A1")
    if got:
        s, e = r.edges(got, 440.0)[0]
        if abs(e - s - 270 * TICK) > FRAME + EDGE:
            r.fail("T64 A1: %.3f s of sound, 270 ticks (%.3f s) expected" % (e - s, 270 * TICK))
    notes = [440.0, 440.0, 880.0, 440.0]
    for f, (s, e) in zip(notes, r.bursts[r.next: r.next + 4]):
        r.check_pitch(r.part(s, e, 0.15, 0.85), f, "forms")
    r.check_lengths(120, [(8, 0), (4, 0)] * 4, notes, "forms")  # R is a quarter whatever L says


def player_checks(r):
    """player.asm: C4 E4 G4 C5 on track 0 with a quarter rest between, at T120 (W2), while
    track 1 plays nothing."""
    pattern = [(8, 0), (8, 0)] * 3 + [(4, 0), (4, 0)]
    notes = [tempered(n, o) for n, o in (("C", 4), ("E", 4), ("G", 4), ("C", 5))]
    for f, (s, e) in zip(notes, r.bursts[r.next: r.next + 4]):
        r.check_pitch(r.part(s, e, 0.15, 0.85), f, "assembler note")
    r.check_lengths(120, pattern, notes, "assembler")


def cost_checks(r):
    """cost.c: the scan lines of the busiest frame six tracks can bring, in tenths; a frame
    has 262 lines and the driver is to take less than a tenth of them."""
    if r.bursts:
        r.next = len(r.bursts)  # six tracks at every tick: not measured here
    if rc.read_text(r.png, 4, r.font).strip() != "DONE":
        r.fail("the program did not finish")
        return
    text = rc.read_text(r.png, 2, r.font).split()
    if len(text) != 2 or text[0] != "LINES" or not text[1].isdigit():
        r.fail("the screen shows %r" % " ".join(text))
    elif not 0 < int(text[1]) < 262:
        r.fail("a frame of six tracks takes %.1f lines" % (int(text[1]) / 10.0))
    else:
        print("six tracks take at most %.1f lines a frame" % (int(text[1]) / 10.0))


# program: seconds of sound to record (the program's parts with their silences), checks
PROGRAMS = {
    "scale.c": (22, scale_checks),
    "effects.c": (25, effects_checks),
    "player.asm": (3, player_checks),
    "forms.c": (9, forms_checks),
    "cost.c": (1, cost_checks),
}


def build(bin_dir, work, source):
    if source.endswith(".c"):
        return rc.compile_c(bin_dir, work, source, 2)
    where = os.path.join(work, "asm")
    os.makedirs(where, exist_ok=True)
    shutil.copy(source, where)
    name = os.path.basename(source)
    r = subprocess.run([os.path.join(bin_dir, "pcewright"), name], cwd=where, env=rc.environment(),
                       capture_output=True, text=True)
    rom = os.path.join(where, name[:-4] + ".pce")
    if r.returncode != 0 or not os.path.exists(rom):
        return None, "pcewright %s failed:\n%s%s" % (source, r.stdout, r.stderr)
    return rom, None


def record(root, rom, seconds):
    wav, png = rom[:-4] + ".wav", rom[:-4] + ".png"
    cmd = ["/usr/bin/python3", os.path.join(root, "tools", "snap-rom.py"), rom, png,
           "--wait", "0.5", "--record", wav, "--seconds", str(seconds)]
    for _ in range(2):  # a display server may fail to start
        r = subprocess.run(cmd, capture_output=True, text=True)
        if r.returncode == 0:
            return wav, None
    return None, "no recording of %s:\n%s" % (rom, r.stderr[-2000:])


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    programs = os.path.join(root, "tests", "console", "sound")
    work = rc.scratch("sound-")
    font = rc.load_font(os.path.join(root, "runtime", "font.asm"))
    failures, passed, jobs = [], 0, []
    for name, (seconds, check) in PROGRAMS.items():
        rom, error = build(bin_dir, work, os.path.join(programs, name))
        if error:
            failures.append(error)
        else:
            jobs.append((name, rom, seconds, check))
    with ThreadPoolExecutor(max_workers=2) as pool:
        recordings = list(pool.map(lambda j: record(root, j[1], j[2]), jobs))
    for (name, rom, seconds, check), (wav, error) in zip(jobs, recordings):
        if error:
            failures.append(error)
            continue
        r = Recording(name, wav, font)
        check(r)
        if r.next != len(r.bursts):
            r.fail("%d bursts of sound, %d expected" % (len(r.bursts), r.next))
        if r.failures:
            failures += r.failures
        else:
            passed += 1
    return rc.finish(failures, passed, work)


if __name__ == "__main__":
    sys.exit(main())
