#!/usr/bin/python3
"""scroll(x, y) and scroll_split(lines) on the console (tests/runtime/programs/scroll.c at
-O0 and -O2): the still band shows the BAT's top rows unscrolled and the lines below it the
scrolled background, from its first line on; without the band the whole screen scrolls."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402

LEVELS = (0, 2)


def expect(text, rows, mark):
    """Problems of the rows read against {screen row: expected start}, and the finished mark."""
    problems = []
    if not any(mark in line for line in text):
        problems.append("no %s mark: the program did not get there" % mark)
    for row, start in rows.items():
        if not text[row].startswith(start):
            problems.append("screen row %d: %r, expected %r" % (row, text[row], start))
    return problems


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    font = rc.load_font(os.path.join(root, "runtime", "font.asm"))
    work = rc.scratch("runtime-scroll-")
    source = os.path.join(root, "tests", "runtime", "programs", "scroll.c")
    failures, passed = [], 0
    # the band: rows 0 and 1 as written; from row 2 on BAT line 16 + 64 (row 10), one character left
    split = {0: "ROW00", 1: "ROW01", 2: "OW0A", 3: "OW0B"}
    # the whole screen at (16, 8): row 0 is BAT row 1 from its third character
    whole = {0: "W01", 1: "W02", 27: "W1C"}
    for level in LEVELS:
        rom, error = rc.compile_c(bin_dir, work, source, level)
        if error:
            failures.append(error)
            continue
        for name, keys, rows, mark in (("split", (), split, "SPLIT"),
                                       ("whole", ("Return:0.5",), whole, "WHOLE")):
            png = rom[:-4] + "-%s.png" % name
            problems = []
            for wait in (1.5, 6):   # a loaded machine may run the emulator late: once more
                error = rc.snap(root, rom, png, wait, keys)
                if error:
                    problems = [error]
                    break
                problems = expect([rc.read_text(png, r, font) for r in range(28)], rows, mark)
                if not problems:
                    break
            if problems:
                failures.append("-O%d %s: %s" % (level, name, "; ".join(problems)))
            else:
                passed += 1
    return rc.finish(failures, passed, work)


if __name__ == "__main__":
    sys.exit(main())
