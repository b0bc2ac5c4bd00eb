#!/usr/bin/python3
"""Run a console ROM in mednafen under a private Xvfb and save what the console shows.

    snap-rom.py ROM OUT.png [--wait SECONDS] [--key KEY:SECONDS ...] [--cdbios CARD]
                [--until-steady] [--timeout SECONDS] [--record OUT.wav --seconds SECONDS]

The picture is the console's own frame (mednafen's snapshot), not the window.
--wait is the least time the program runs before the first snapshot (and before keys).
--key presses a key (an X key name, e.g. Right, Return, z) for the given time
before the snapshot; keys are pressed in order after the first wait.
--cdbios runs ROM as a PC Engine CD (a .cue, or a .iso track image, for which a
.cue is written in a scratch folder) with CARD as the system card.
A frame of one flat colour (from before the program drew) is never kept: snapshots are
taken again until the screen shows more, up to --timeout seconds (default 90). With
--until-steady they are taken until two in a row are the same (and not flat).
--record also records what the console plays (48000 Hz, 16-bit stereo) until the
recording holds SECONDS of sound; the wait is counted in the console's time, so a
busy machine only makes it last longer. The snapshot is taken after that, as it is
(a program may play on a blank screen).
Exit status 0 when OUT.png (and OUT.wav) were written, 1 otherwise.

Test scripts import this file and call capture(), which also takes conditions written in
Python: `ready` (a screen to wait for before the keys are pressed) and `until` (the screen
to wait for before the snapshot is kept).
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

MEDNAFEN = shutil.which("mednafen") or "/usr/games/mednafen"
# A loaded machine starts the server and the emulator late and runs the emulator slowly;
# these are the most any step may take, not how long one takes.
START_SECONDS = 60
SNAPSHOT_SECONDS = 30
DEFAULT_TIMEOUT = 90
# starts the text capture() returns when the program ran but never showed the screen waited
# for: taking it again will not help
NOT_SHOWN = "the screen did not show"
RATE = 48000
WAV_HEADER = 44
# what a CD program needs besides its .cue, the card image following (docs/library.md says so)
CD_OPTIONS = ("-force_module", "pce", "-pce.cdbios")


def wait_for(pred, seconds, step=0.1):
    end = time.time() + seconds
    while time.time() < end:
        value = pred()
        if value:
            return value
        time.sleep(step)
    return None


def copy_through_temp(source, target):
    """A failed copy never leaves half a file under the target's name."""
    temp = target + ".tmp"
    shutil.copyfile(source, temp)
    os.replace(temp, target)


def flat(png):
    """True when the picture is one colour (the console has not drawn yet)."""
    from PIL import Image
    with Image.open(png) as im:
        return im.convert("RGB").getcolors(1) is not None


def whole_png(path):
    """True once mednafen has written the whole file: PIL reads it to the end."""
    from PIL import Image
    try:
        with Image.open(path) as im:
            im.load()
        return True
    except Exception:
        return False


def same_picture(a, b):
    from PIL import Image
    with Image.open(a) as x, Image.open(b) as y:
        return x.convert("RGB").tobytes() == y.convert("RGB").tobytes()


def start_display():
    """(Xvfb process, display name) or (None, None); -displayfd lets Xvfb pick a free
    display, so tests may run side by side."""
    rfd, wfd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=(wfd,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(wfd)
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(rfd, 16)
        if not chunk:
            break
        display += chunk
    os.close(rfd)
    if not display.strip():
        stop(xvfb)
        return None, None
    return xvfb, ":" + display.decode().strip()


def stop(p, seconds=5):
    """Asks p to end (mednafen then closes the game normally, saving what it keeps), and
    kills it after that many seconds."""
    if p and p.poll() is None:
        p.terminate()
        try:
            p.wait(seconds)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def capture(rom, out, wait=3.0, keys=(), cdbios=None, until=None, ready=None,
            timeout=DEFAULT_TIMEOUT, record=None, seconds=5.0, home=None):
    """Run rom and copy a snapshot to out. Returns None, or a text saying what went wrong.

    until(png) -> bool: snapshots are taken until one satisfies it (without it: until one is
    not flat; "steady": until two in a row are the same and not flat); when
    none does within timeout seconds, the last is still copied to out (for a look) and the
    text says so. ready(png) -> bool: with keys, the screen to wait for before pressing them
    (without it: one that is not flat). record: a WAV file that gets what the console
    plays, once the recording holds `seconds` of sound (the snapshot comes after that).
    home: mednafen's own folder (MEDNAFEN_HOME) to use and keep, for what it saves between
    runs (backup memory, in home/sav, written as it closes); by default a scratch folder.
    """
    image, card_options = os.path.abspath(rom), []
    keep = home is not None
    home = home or tempfile.mkdtemp(prefix="snap-")
    if cdbios:
        card_options = list(CD_OPTIONS) + [os.path.abspath(cdbios)]
        if image.lower().endswith(".iso"):
            # the track's description goes into the scratch folder, never beside the user's
            # files; it names a link to the track there (mednafen takes no path in a .cue)
            link = os.path.join(home, "track.iso")
            if os.path.lexists(link):
                os.remove(link)
            os.symlink(image, link)
            cue = os.path.join(home, "track.cue")
            with open(cue, "w") as f:
                f.write('FILE "track.iso" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n')
            image = cue

    xvfb = mednafen = None
    log_path = os.path.join(home, "log.txt")

    def log():
        try:
            return open(log_path).read()
        except OSError:
            return ""

    try:
        for _ in range(3):  # a display server may fail to start
            xvfb, display = start_display()
            if xvfb:
                break
        if not xvfb:
            return "Xvfb did not start"
        env = dict(os.environ, DISPLAY=display, MEDNAFEN_HOME=home, SDL_AUDIODRIVER="dummy")
        wav = os.path.join(home, "sound.wav")
        sound = (["-sound", "1", "-sound.driver", "dummy", "-sound.rate", str(RATE),
                  "-soundrecord", wav] if record else ["-sound", "0"])
        with open(log_path, "w") as log_file:
            mednafen = subprocess.Popen([MEDNAFEN] + sound + ["-video.driver", "softfb",
                                         "-video.fs", "0"] + card_options + [image],
                                        env=env, stdout=log_file, stderr=subprocess.STDOUT)

        def window():
            r = subprocess.run(["xdotool", "search", "--class", "mednafen"], env=env,
                               capture_output=True, text=True)
            ids = r.stdout.split()
            return ids[-1] if ids else None

        win = wait_for(lambda: mednafen.poll() is None and window(), START_SECONDS, 0.2)
        if not win:
            return "no mednafen window; log:\n" + log()
        taken = set(glob.glob(os.path.join(home, "snaps", "*.png")))  # a kept home's earlier runs

        def snapshot():
            """A new, whole snapshot, or None. An emulator that is still starting drops keys:
            F9 is pressed again every few seconds until a snapshot comes."""
            new, end = None, time.time() + SNAPSHOT_SECONDS
            while not new and time.time() < end and mednafen.poll() is None:
                subprocess.run(["xdotool", "key", "--window", win, "F9"], env=env)
                new = wait_for(lambda: sorted(set(glob.glob(os.path.join(home, "snaps", "*.png"))) - taken),
                               3)
            if not new:
                return None
            taken.update(new)
            return new[-1] if wait_for(lambda: whole_png(new[-1]), SNAPSHOT_SECONDS) else None

        def until_met(cond, seconds):
            """(the last snapshot, whether it satisfied cond and was not flat)."""
            end, last, previous = time.time() + seconds, None, None
            while True:
                png = snapshot()
                if png is None:
                    return last, False
                previous, last = last, png
                if cond(png, previous):
                    return png, True
                if time.time() >= end or mednafen.poll() is not None:
                    return png, False
                time.sleep(0.3)

        start = time.time()
        time.sleep(wait)
        if record:
            size = WAV_HEADER + int(seconds * RATE) * 4
            if not wait_for(lambda: os.path.exists(wav) and os.path.getsize(wav) >= size,
                            seconds * 20 + 30):
                return "the recording did not grow to %g seconds; log:\n%s" % (seconds, log())
        if keys:
            # keys go to a program that has drawn (and so runs), never to one still starting
            _, ok = until_met(lambda png, _prev: not flat(png) and (ready is None or ready(png)),
                              timeout)
            if not ok:
                return "%s the screen to press keys on within %ds" % (NOT_SHOWN, timeout)
            for press in keys:
                key, _, hold = press.partition(":")
                subprocess.run(["xdotool", "keydown", "--window", win, key], env=env)
                time.sleep(float(hold or 0.2))
                subprocess.run(["xdotool", "keyup", "--window", win, key], env=env)
                time.sleep(0.2)
        if record and until is None:
            # the sound is what is waited for; a program may play on a blank screen
            until = lambda png: True  # noqa: E731
        if until == "steady":
            def cond(png, prev):
                return prev is not None and not flat(png) and same_picture(png, prev)
        elif until:
            def cond(png, _prev):
                return until(png)
        else:
            def cond(png, _prev):
                return not flat(png)
        png, ok = until_met(cond, max(timeout - (time.time() - start), 5))
        if png is None:
            return "no snapshot written; log:\n" + log()
        copy_through_temp(png, out)
        if record:
            mednafen.terminate()  # it closes the recording as it ends
            mednafen.wait(20)
            copy_through_temp(wav, record)
        if not ok:
            return "%s what was waited for within %ds (the last one is kept in %s)" % (
                NOT_SHOWN, timeout, out)
        return None
    finally:
        stop(mednafen, START_SECONDS if keep else 5)  # what it saves must be written whole
        stop(xvfb)
        if not keep:
            shutil.rmtree(home, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("rom")
    ap.add_argument("out")
    ap.add_argument("--wait", type=float, default=3.0)
    ap.add_argument("--key", action="append", default=[])
    ap.add_argument("--cdbios")
    ap.add_argument("--until-steady", action="store_true")
    ap.add_argument("--timeout", type=float, default=DEFAULT_TIMEOUT)
    ap.add_argument("--record")
    ap.add_argument("--seconds", type=float, default=5.0)
    args = ap.parse_args()
    error = capture(args.rom, args.out, args.wait, args.key, args.cdbios,
                    "steady" if args.until_steady else None, timeout=args.timeout,
                    record=args.record, seconds=args.seconds)
    if error:
        print("snap-rom: " + error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
