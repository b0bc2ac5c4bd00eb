#!/usr/bin/python3
"""Run a console ROM in mednafen under a private Xvfb and save what the console shows.

    snap-rom.py ROM OUT.png [--wait SECONDS] [--key KEY:SECONDS ...] [--cdbios CARD]
                [--record OUT.wav --seconds SECONDS]

The picture is the console's own frame (mednafen's snapshot), not the window.
--key presses a key (an X key name, e.g. Right, Return, z) for the given time
before the snapshot; keys are pressed in order after the first wait.
--cdbios runs ROM as a PC Engine CD (a .cue, or a .iso track image, for which a
.cue is written in a scratch folder) with CARD as the system card.
--record also records what the console plays (48000 Hz, 16-bit stereo) until the
recording holds SECONDS of sound; the wait is counted in the console's time, so a
busy machine only makes it last longer. The snapshot is taken after that.
Exit status 0 when OUT.png (and OUT.wav) were written, 1 otherwise.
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


def wait_for(pred, seconds, step=0.1):
    end = time.time() + seconds
    while time.time() < end:
        value = pred()
        if value:
            return value
        time.sleep(step)
    return None


RATE = 48000
WAV_HEADER = 44


def copy_through_temp(source, target):
    """A failed copy never leaves half a file under the target's name."""
    temp = target + ".tmp"
    shutil.copyfile(source, temp)
    os.replace(temp, target)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("rom")
    ap.add_argument("out")
    ap.add_argument("--wait", type=float, default=3.0)
    ap.add_argument("--key", action="append", default=[])
    ap.add_argument("--cdbios")
    ap.add_argument("--record")
    ap.add_argument("--seconds", type=float, default=5.0)
    args = ap.parse_args()
    image, card_options = os.path.abspath(args.rom), []
    home = tempfile.mkdtemp(prefix="snap-")
    if args.cdbios:
        card_options = ["-force_module", "pce", "-pce.cdbios", os.path.abspath(args.cdbios)]
        if image.lower().endswith(".iso"):
            # the track's description goes into the scratch folder, never beside the user's
            # files; it names a link to the track there (mednafen takes no path in a .cue)
            os.symlink(image, os.path.join(home, "track.iso"))
            cue = os.path.join(home, "track.cue")
            with open(cue, "w") as f:
                f.write('FILE "track.iso" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n')
            image = cue

    xvfb = mednafen = None
    try:
        # -displayfd lets Xvfb pick a free display, so tests may run side by side.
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
            print("snap-rom: Xvfb did not start", file=sys.stderr)
            return 1
        env = dict(os.environ, DISPLAY=":" + display.decode().strip(), MEDNAFEN_HOME=home,
                   SDL_AUDIODRIVER="dummy")
        log = open(os.path.join(home, "log.txt"), "w")
        wav = os.path.join(home, "sound.wav")
        sound = (["-sound", "1", "-sound.driver", "dummy", "-sound.rate", str(RATE),
                  "-soundrecord", wav] if args.record else ["-sound", "0"])
        mednafen = subprocess.Popen([MEDNAFEN] + sound + ["-video.driver", "softfb",
                                     "-video.fs", "0"] + card_options + [image],
                                    env=env, stdout=log, stderr=subprocess.STDOUT)

        def window():
            r = subprocess.run(["xdotool", "search", "--class", "mednafen"], env=env,
                               capture_output=True, text=True)
            ids = r.stdout.split()
            return ids[-1] if ids else None

        win = wait_for(window, 20)
        if not win:
            print("snap-rom: no mednafen window; log:\n" + open(log.name).read(), file=sys.stderr)
            return 1
        time.sleep(args.wait)
        if args.record:
            size = WAV_HEADER + int(args.seconds * RATE) * 4
            if not wait_for(lambda: os.path.exists(wav) and os.path.getsize(wav) >= size,
                            args.seconds * 20 + 30):
                print("snap-rom: the recording did not grow to %g seconds; log:\n%s"
                      % (args.seconds, open(log.name).read()), file=sys.stderr)
                return 1
        for press in args.key:
            key, _, hold = press.partition(":")
            subprocess.run(["xdotool", "keydown", "--window", win, key], env=env)
            time.sleep(float(hold or 0.2))
            subprocess.run(["xdotool", "keyup", "--window", win, key], env=env)
            time.sleep(0.2)
        subprocess.run(["xdotool", "key", "--window", win, "F9"], env=env)
        snaps = wait_for(lambda: glob.glob(os.path.join(home, "snaps", "*.png")), 10)
        if not snaps:
            print("snap-rom: no snapshot written; log:\n" + open(log.name).read(), file=sys.stderr)
            return 1
        time.sleep(0.3)  # let mednafen finish writing the file
        if args.record:
            mednafen.terminate()  # it closes the recording as it ends
            mednafen.wait(20)
            copy_through_temp(wav, args.record)
        copy_through_temp(snaps[0], args.out)
        return 0
    finally:
        for p in (mednafen, xvfb):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
