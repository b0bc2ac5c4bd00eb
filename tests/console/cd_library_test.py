#!/usr/bin/python3
"""The CD library on the stand-in system card (cdcard/card.asm), which drives
mednafen's emulated drive: a track of a main program, a data part and two more
programs, where the main program reads the data part into far and video
memory, asks for parts that are not there, and runs another part that starts
it again with a value (cdlib/main.c, sub.c, other.c), built for CD and for
Super CD; and a disc of a data
track and a track of a tone, where cdlib/audio.c finds the tracks, is refused
what is not there, plays the tone and pauses it, which mednafen's recording
must show: the tone, then silence."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, "/usr/lib/python3/dist-packages")
import numpy  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402

SECTOR = 2048
DATA_SECTORS = 6  # part 2: sector k > 0 holds byte (i * 7 + k * 29 + 3) & 255 at i
TONE_HZ, TONE_SECONDS, RATE = 1000, 20, 44100
MAIN_CHECKS, AUDIO_CHECKS = 15, 9
CUT_AFTER = 2  # sectors of part 5 left in the track image
CUE = """FILE "data.iso" BINARY
  TRACK 01 MODE1/2048
    INDEX 01 00:00:00
FILE "tone.bin" BINARY
  TRACK 02 AUDIO
    INDEX 01 00:00:00
"""


def run(cmd, cwd):
    r = subprocess.run(cmd, cwd=cwd, env=rc.environment(), capture_output=True, text=True)
    if r.returncode != 0 or "error(s)" in r.stdout.replace("0 error(s)", ""):
        return "%s failed:\n%s%s" % (" ".join(os.path.basename(c) for c in cmd), r.stdout, r.stderr)
    return None


def data_part():
    out = bytearray(SECTOR)  # sector 0: not a program (trackweld writes the index into byte 1)
    for k in range(1, DATA_SECTORS):
        out += bytes((i * 7 + k * 29 + 3) & 255 for i in range(SECTOR))
    return bytes(out)


def tone():
    """TONE_SECONDS of a sine in CD audio: 16-bit stereo, whole sectors of 2352 bytes."""
    t = numpy.arange(TONE_SECONDS * RATE) / RATE
    wave = (numpy.sin(2 * numpy.pi * TONE_HZ * t) * 12000).astype("<i2")
    return numpy.repeat(wave, 2).tobytes()


def level(samples, hz, rate):
    """The strength of a frequency in a stretch of samples, and of everything."""
    window = samples * numpy.hanning(len(samples))
    power = numpy.abs(numpy.fft.rfft(window))
    at = int(round(hz * len(samples) / rate))
    return power[at - 2:at + 3].max(), numpy.sqrt(numpy.mean(samples ** 2))


def check_recording(wav):
    """None when the recording holds the tone somewhere and ends in silence."""
    import wave
    with wave.open(wav) as w:
        rate, channels = w.getframerate(), w.getnchannels()
        data = numpy.frombuffer(w.readframes(w.getnframes()), "<i2").astype(float)
    left = data[::channels]
    step = rate // 10
    stretches = [left[i:i + step] for i in range(0, len(left) - step, step)]
    if len(stretches) < 10:
        return "a recording of %d samples" % len(left)
    loud = [i for i, s in enumerate(stretches)
            if level(s, TONE_HZ, rate)[0] > 20 * max(1.0, level(s, TONE_HZ * 1.37, rate)[0])
            and level(s, TONE_HZ, rate)[1] > 1000]
    if not loud:
        return "no stretch of the recording holds the %d Hz tone" % TONE_HZ
    tail = [level(s, TONE_HZ, rate)[1] for s in stretches[-4:]]
    if max(tail) > 100:
        return "the recording does not end in silence (levels %s)" % [round(x) for x in tail]
    if loud[-1] >= len(stretches) - 4:
        return "the tone goes on to the end of the recording"
    return None


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    pcewright, keldra = os.path.join(bin_dir, "pcewright"), os.path.join(bin_dir, "keldra")
    trackweld = os.path.join(bin_dir, "trackweld")
    font = rc.load_font(os.path.join(root, "runtime", "font.asm"))
    work = rc.scratch("cd-library-")

    for f in ("card.asm", "bram.asm"):
        shutil.copy(os.path.join(root, "tests", "console", "cdcard", f), work)
    shutil.copy(os.path.join(root, "tests", "runtime", "programs", "check.h"), work)
    sources = os.path.join(root, "tests", "console", "cdlib")
    for f in os.listdir(sources):
        shutil.copy(os.path.join(sources, f), work)
    with open(os.path.join(work, "space.bin"), "wb") as f:
        f.write(bytes(10000))
    with open(os.path.join(work, "data.ovl"), "wb") as f:
        f.write(data_part())
    with open(os.path.join(work, "tone.bin"), "wb") as f:
        f.write(tone())
    for step in ([pcewright, "-raw", "card.asm"], [keldra, "-O2", "-cd", "audio.c"]):
        error = run(step, work)
        if error:
            return rc.finish([error], 0, work)
    os.rename(os.path.join(work, "audio.iso"), os.path.join(work, "data.iso"))
    with open(os.path.join(work, "audio.cue"), "w") as f:
        f.write(CUE)
    card = os.path.join(work, "card.pce")

    def weld(option):
        """The track of five parts built with option, in a folder of its own; (track, error)."""
        where = os.path.join(work, option[1:])
        os.mkdir(where)
        for f in os.listdir(work):
            if f.endswith((".c", ".h", ".ovl")) or f == "space.bin":
                shutil.copy(os.path.join(work, f), where)
        for name in ("main", "sub", "other"):
            error = run([keldra, "-O2", option, "-over", name + ".c"], where)
            if error:
                return None, error
        shutil.copy(os.path.join(where, "sub.ovl"), os.path.join(where, "cut.ovl"))
        error = run([trackweld, "track.iso", "main.ovl", "data.ovl", "sub.ovl", "other.ovl", "cut.ovl"], where)
        if error:
            return None, error
        # part 5 loses all but its first sectors: the track ends there
        sizes = [os.path.getsize(os.path.join(where, n)) for n in ("main.ovl", "data.ovl", "sub.ovl", "other.ovl")]
        cut = 2 + sum((n + SECTOR - 1) // SECTOR for n in sizes) + CUT_AFTER
        track = os.path.join(where, "track.iso")
        with open(track, "r+b") as f:
            f.truncate(cut * SECTOR)
        return track, None

    def parts(option):
        track, error = weld(option)
        if error:
            return error
        job = (track, track[:-4] + ".png", 4, (), card)
        error = rc.snap(root, *job, until=rc.finished(font))
        return error or rc.check_program(root, job, MAIN_CHECKS, font)

    def audio():
        tool = rc.snap_rom_module(root)
        cue, png, wav = (os.path.join(work, "audio" + e) for e in (".cue", ".png", ".wav"))
        error = None
        for _ in range(3):
            error = tool.capture(cue, png, 1, (), card, rc.finished(font), None,
                                 tool.DEFAULT_TIMEOUT, wav, 2.0)
            if error is None or error.startswith(tool.NOT_SHOWN):
                break
        if error:
            return error
        return rc.check_program(root, (cue, png, 1, (), card), AUDIO_CHECKS, font) or check_recording(wav)

    failures, passed = rc.run_checks(
        [("a track of a main program, data and more programs, built with " + option,
          lambda option=option: parts(option)) for option in ("-cd", "-scd")] +
        [("CD audio after the data track", audio)])
    return rc.finish(failures, passed, work)


if __name__ == "__main__":
    sys.exit(main())
