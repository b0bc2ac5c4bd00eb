#!/usr/bin/python3
"""set_xres on the console (tests/runtime/programs/xres.c at -O2): at 320 dots the frame is
the wider one mednafen shows for that dot clock; at 512 it is 512 dots wide and the BAT's
columns 60 to 63 are on screen, so the text functions reach across the whole width."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402


def judge(png, name, font):
    (w, h), px = rc.pixels(png)
    if name == "narrow":
        return [] if w == 341 else ["the frame is %d dots wide, not 341" % w]
    if w != 512:
        return ["the frame is %d dots wide, not 512" % w]
    text = rc.read_text(png, 2, font) if w == 512 else ""
    problems = []
    if not text.startswith("LEFT"):
        problems.append("row 2 starts %r" % text[:8])
    # read_text reads 32 cells; the last four of 64 lie at dots 480 to 511
    right = "".join(font.get(tuple(sum(0x80 >> x for x in range(8) if px[480 + c * 8 + x, rc.FIRST_LINE + 16 + y]
                                        != px[480 + c * 8 + 7, rc.FIRST_LINE + 16 + 7]) for y in range(8)), "?")
                    for c in range(4))
    if right != "WIDE":
        problems.append("columns 60 to 63 show %r" % right)
    return problems


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    font = rc.load_font(os.path.join(root, "runtime", "font.asm"))
    work = rc.scratch("runtime-xres-")
    failures, passed = [], 0
    rom, error = rc.compile_c(bin_dir, work, os.path.join(root, "tests", "runtime", "programs", "xres.c"), 2)
    if error:
        return rc.finish([error], 0, work)
    for name, keys in (("narrow", ()), ("wide", ("Return:0.5",))):
        png = rom[:-4] + "-%s.png" % name
        problems = []
        for wait in (1.5, 6):   # a loaded machine may run the emulator late: once more
            error = rc.snap(root, rom, png, wait, keys)
            problems = [error] if error else judge(png, name, font)
            if not problems or error:
                break
        if problems:
            failures.append("%s: %s" % (name, "; ".join(problems)))
        else:
            passed += 1
    return rc.finish(failures, passed, work)


if __name__ == "__main__":
    sys.exit(main())
