#!/usr/bin/python3
"""CD track images boot in the emulator on a stand-in system card (cdcard/card.asm):
the card's sector read as a program sees it, its refusal of a disc without the
boot texts, its screen for a call it does not have, C check programs built
with -cd and -scd or linked by trackweld, which must show every check green,
and a C program on a card whose reads fail, which must say so and halt."""
import os
import shutil
import subprocess
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402
from runtime_c_test import PROGRAMS  # noqa: E402

# whole-screen colours the card and reader.asm show
GREEN, MAGENTA, YELLOW, CYAN = (0, 252, 0), (252, 0, 252), (252, 252, 0), (0, 252, 252)
CARD_SCREENS = {MAGENTA: "the card refused the disc", YELLOW: "an unsupported card call",
                CYAN: "the drive did not answer the card"}

# reader.asm paints red when a step fails, with step // 4 as green and step % 4 as blue;
# what each step tries
READER_STEPS = [
    "a read of one bank through page 4", "page 4 gets its bank back",
    "bank 2's bytes at $8000", "a read of two banks through page 5",
    "page 5 gets its bank back", "bank 3's bytes at $A000", "bank 2's bytes from the first bank",
    "the other pages are left alone", "a read of a sector to an address", "the sector's bytes at $3000",
    "bank 1 as loaded by the boot", "destinations 7 and $80 refused", "RAM in banks $68 and $7F",
    "a sector past the end of the disc fails", "a sector number of more than 21 bits fails",
    "a read of $802 bytes", "those bytes and no more", "a read of no bytes refused",
    "a read of a sector to video memory", "its words in video memory",
    "a read of four bytes to video memory", "those words and no more",
]

# (what is damaged, offset in the track, byte written there)
DAMAGED_BOOT_AREA = [
    ("system text", 0x820 + 3, b"e"),
    ("copyright text", 0x838 + 20, b"!"),
    ("end of the copyright text", 0x838 + 49, b"."),  # its zero byte
]

UNSUPPORTED_CALL = """
	.bank 0
	.org $4000
	.db 0
	.org $4028
	jsr $E006		; the slot just below the sector read
halt:	bra halt
"""

# C programs and how they are built; -cd allows 8 banks, which banks.c exceeds
C_BUILDS = [("ops", "-cd"), ("lib", "-cd"), ("ops", "-scd"), ("banks", "-scd")]
LINKED = "stmt"  # built with -cd -over and joined to a track by trackweld
# the card with every sector read of a program failing (the boot still loads)
FAILING_CARD = 'FAILING_READS\t.equ 1\n\t.include "card.asm"\n'
RED = (252, 0, 0)
WAIT = 4


def run(cmd, cwd):
    r = subprocess.run(cmd, cwd=cwd, env=rc.environment(), capture_output=True, text=True)
    if r.returncode != 0 or "error(s)" in r.stdout:
        return "%s failed:\n%s%s" % (" ".join(cmd), r.stdout, r.stderr)
    return None


def screen(png):
    """The colour of a whole-screen picture, or None when it shows more than one."""
    colours = Image.open(png).convert("RGB").getcolors(1)
    return colours[0][1] if colours else None


def failed_step(colour):
    if colour is None:
        return None
    r, g, b = colour
    if r == 252 and b < 252 and colour != YELLOW:
        return (g // 36) * 4 + b // 36
    return None


def describe(colour):
    if colour in CARD_SCREENS:
        return CARD_SCREENS[colour]
    step = failed_step(colour)
    if step is not None:
        return "step %d failed: %s" % (step, READER_STEPS[step] if step < len(READER_STEPS) else "?")
    return "a screen of colour %s" % (colour,)


def snap_colour(root, iso, card, expected):
    """Run a track that ends on a whole-screen colour; None when it is the expected one.
    A frame from before the card started is one colour too: such frames are taken again."""
    png = iso[:-4] + ".png"

    def known(png):
        colour = screen(png)
        return colour == expected or colour in CARD_SCREENS or failed_step(colour) is not None
    # a frame from before the card started is one colour too: wait for one that means something
    error = rc.snap(root, iso, png, WAIT, (), card, until=known)
    if not os.path.exists(png):
        return error
    colour = screen(png)
    if colour == expected:
        return None
    return "the screen shows %s" % (describe(colour) if colour else "a picture, not one colour")


def check_c_screen(root, job, count, font):
    """None, or what is wrong with the screen of a C check program run on the card."""
    error = rc.snap(root, *job, until=rc.finished(font))
    if error:
        if os.path.exists(job[1]) and screen(job[1]):
            return describe(screen(job[1]))
        return error
    return rc.check_program(root, job, count, font)


def check_read_error(root, iso, card, font):
    """None when the program halted on a red screen that names the read error."""
    png = iso[:-4] + "-failed.png"
    error = rc.snap(root, iso, png, WAIT, (), card,
                    until=lambda png: rc.read_text(png, 0, font).strip() == "CD READ ERROR")
    if not os.path.exists(png):
        return error
    text = rc.read_text(png, 0, font).strip()
    colours = Image.open(png).convert("RGB").getcolors(8) or []
    red = sum(n for n, colour in colours if colour == RED)
    if text != "CD READ ERROR" or red < 256 * 200:
        return "the screen shows %r on %d red pixels" % (text, red)
    return None


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    pcewright, trackweld = os.path.join(bin_dir, "pcewright"), os.path.join(bin_dir, "trackweld")
    sources = os.path.join(root, "tests", "console", "cdcard")
    programs = os.path.join(root, "tests", "runtime", "programs")
    font = rc.load_font(os.path.join(root, "runtime", "font.asm"))
    work = rc.scratch("cd-program-")
    failures = []

    for f in ("card.asm", "bram.asm", "reader.asm"):
        shutil.copy(os.path.join(sources, f), work)
    with open(os.path.join(work, "unsupported.asm"), "w") as f:
        f.write(UNSUPPORTED_CALL)
    with open(os.path.join(work, "failing.asm"), "w") as f:
        f.write(FAILING_CARD)
    errors = [run([pcewright, "-raw", "card.asm"], work), run([pcewright, "-cd", "reader.asm"], work),
              run([pcewright, "-cd", "unsupported.asm"], work), run([pcewright, "-raw", "failing.asm"], work)]
    if any(errors):
        return rc.finish([e for e in errors if e], 0, work)
    card = os.path.join(work, "card.pce")
    reader = os.path.join(work, "reader.iso")

    # (what, a check that returns None or the fault); run two at a time, for two cores
    runs = [("the card's sector read", lambda: snap_colour(root, reader, card, GREEN)),
            ("an unsupported call", lambda: snap_colour(root, os.path.join(work, "unsupported.iso"),
                                                         card, YELLOW))]
    track = open(reader, "rb").read()
    for what, offset, byte in DAMAGED_BOOT_AREA:
        iso = os.path.join(work, "damaged-%d.iso" % offset)
        with open(iso, "wb") as f:
            f.write(track[:offset] + byte + track[offset + 1:])
        runs.append(("a boot area with a damaged " + what,
                     lambda iso=iso: snap_colour(root, iso, card, MAGENTA)))

    def c_run(what, iso, count):
        runs.append((what, lambda: check_c_screen(root, (iso, iso[:-4] + ".png", WAIT, (), card),
                                                  count, font)))

    for name, option in C_BUILDS:
        rom, error = rc.compile_c(bin_dir, work, os.path.join(programs, name + ".c"), 2, (option,))
        if error:
            failures.append(error)
        else:
            c_run("%s %s" % (name, option), rom, PROGRAMS[name])
            if name == "ops":
                failing = os.path.join(work, "failing.pce")
                runs.append(("%s %s on a card that cannot read" % (name, option),
                             lambda rom=rom: check_read_error(root, rom, failing, font)))
    overlay, error = rc.compile_c(bin_dir, work, os.path.join(programs, LINKED + ".c"), 2, ("-cd", "-over"))
    if error:
        failures.append(error)
    else:
        where = os.path.dirname(overlay)
        shutil.copy(overlay, os.path.join(where, "main.bin"))  # not an overlay to trackweld
        shutil.copy(overlay, os.path.join(where, "other.ovl"))
        # the first part is started by the card, whether trackweld sees an overlay (part 1) or not
        for track, parts in (("game.iso", ["main.bin"]),
                             ("parts.iso", [os.path.basename(overlay), "other.ovl"])):
            error = run([trackweld, track] + parts, where)
            if error:
                failures.append(error)
            else:
                c_run("%s linked by trackweld as %s" % (LINKED, " + ".join(parts)),
                      os.path.join(where, track), PROGRAMS[LINKED])

    more, passed = rc.run_checks(runs)
    return rc.finish(failures + more, passed, work)


if __name__ == "__main__":
    sys.exit(main())
