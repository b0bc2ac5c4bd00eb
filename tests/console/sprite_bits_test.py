#!/usr/bin/python3
"""spr_ctrl's bits do what docs/library.md says: a sprite whose pattern fills only its top-left
8 x 8 dots is shown plain and with each documented value, and the filled squares are found on
the screen: $08 flips it left to right, $80 upside down, $01 makes it 32 dots wide, $10 32 lines
high, $30 64; the attribute word's own value for the flip ($0800) changes nothing."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402

# (spr_ctrl's mask and value, the filled 8 x 8 squares as (column, row) from the sprite's corner)
CASES = [
    (None, {(0, 0)}),
    ((0x08, 0x08), {(1, 0)}),
    ((0x80, 0x80), {(0, 1)}),
    ((0x0800, 0x0800), {(0, 0)}),
    ((0x01, 0x01), {(0, 0), (2, 0)}),
    ((0x30, 0x10), {(0, 0), (0, 2)}),
    ((0x30, 0x30), {(0, 0), (0, 2), (0, 4), (0, 6)}),
]
LEFT, TOP, STEP = 16, 64, 36  # where sprite n is: x = LEFT + n * STEP, y = TOP

QUARTER = "0x11111111, 0, " * 8 + "0, 0, " * 8  # 8 rows of 8 dots in colour 1, then 8 empty


def program():
    lines = ["#defspr(corner, 0x5000, 0, %s)" % QUARTER.rstrip(", "), "", "main() {", "\tint i;",
             "\tset_color(0, 0);", "\tset_color(257, 0x1FF);",
             "\tfor (i = 0; i < 8; i++)  /* eight copies: the patterns a 32 x 64 sprite shows */",
             "\t\tload_vram(0x5000 + i * 64, corner, 64);"]
    for n, (ctrl, _) in enumerate(CASES):
        lines += ["\tspr_set(%d);" % n, "\tspr_x(%d);" % (LEFT + n * STEP), "\tspr_y(%d);" % TOP,
                  "\tspr_pattern(0x5000);", "\tspr_pal(0);", "\tspr_pri(1);"]
        if ctrl:
            lines.append("\tspr_ctrl(0x%X, 0x%X);" % ctrl)
        lines.append("\tspr_show();")
    lines += ["\tsatb_update();", "\tdisp_on();", '\tput_string("DONE", 20, 1);', "\tfor (;;)",
              "\t\tvsync();", "}", ""]
    return "\n".join(lines)


def squares(png):
    """For each case, the filled 8 x 8 squares of its 32 x 64 box, from the first sprite's
    top-left dot (the plain sprite's square); the text above them is left out."""
    (w, h), px = rc.pixels(png)
    lit = [(x, y) for y in range(TOP - 24, h) for x in range(w) if px[x, y] == (252, 252, 252)]
    if not lit:
        return None
    x0 = min(x for x, _ in lit)
    y0 = min(y for _, y in lit)
    found = []
    for n in range(len(CASES)):
        left = x0 + n * STEP
        cells = {((x - left) // 8, (y - y0) // 8) for x, y in lit if left <= x < left + 32}
        found.append(cells)
    return found


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    font = rc.load_font(os.path.join(root, "runtime", "font.asm"))
    work = rc.scratch("sprbits-")
    source = os.path.join(work, "bits.c")
    with open(source, "w") as f:
        f.write(program())
    rom, error = rc.compile_c(bin_dir, work, source, 2)
    png = os.path.join(work, "bits.png")
    error = error or rc.snap(root, rom, png, 2, until=rc.finished(font))
    if error:
        return rc.finish([error], 0, work)
    found = squares(png)
    if found is None:
        return rc.finish(["no sprite on the screen"], 0, work)
    failures = []
    for (ctrl, expected), cells in zip(CASES, found):
        if cells != expected:
            failures.append("spr_ctrl%s: squares %s, not %s" % (ctrl and "(0x%X, 0x%X)" % ctrl or " not called",
                                                              sorted(cells), sorted(expected)))
    return rc.finish(failures, len(CASES) - len(failures), work)


if __name__ == "__main__":
    sys.exit(main())
