#!/usr/bin/python3
"""Data of the compiler's #inc and #def directives on the console: read back
through far arrays and bank()/vram()/pal(), and a character defined with
#defchr in a palette loaded with set_bgpal drawn as four blue cells. Then the
picture of examples/pce/picture.asm converted by #incchr, #incpal and #incbat
and loaded from C must show as the assembler example shows it."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402

CHECKS = 8
# text row 20, columns 10 to 13
CELLS = (80, rc.FIRST_LINE + 20 * 8, 32, 8)


def is_blue(p):
    return p[2] > 150 and p[0] < 100 and p[1] < 100


def picture(bin_dir, root, work):
    where = os.path.join(work, "picture")
    os.makedirs(where)
    for f in (("tests", "compiler", "programs", "picture.c"), ("examples", "pce", "picture.pcx"),
              ("examples", "pce", "picture.asm")):
        shutil.copy(os.path.join(root, *f), where)
    # Both programs are named picture: the example's image is moved aside first.
    r = subprocess.run([os.path.join(bin_dir, "pcewright"), "picture.asm"], cwd=where, env=rc.environment(),
                       capture_output=True, text=True)
    if r.returncode != 0:
        return "pcewright picture.asm failed:\n%s" % r.stdout
    os.rename(os.path.join(where, "picture.pce"), os.path.join(where, "example.pce"))
    r = subprocess.run([os.path.join(bin_dir, "keldra"), "picture.c"], cwd=where, env=rc.environment(),
                       capture_output=True, text=True)
    if r.returncode != 0:
        return "keldra picture.c failed:\n%s%s" % (r.stdout, r.stderr)
    c_png, asm_png = os.path.join(where, "c.png"), os.path.join(where, "example.png")
    for rom, png in (("picture.pce", c_png), ("example.pce", asm_png)):
        error = rc.snap(root, os.path.join(where, rom), png, 2, until="steady")
        if error:
            return error
    (_, _), pc = rc.pixels(c_png)
    (_, _), pa = rc.pixels(asm_png)
    # The library's screen starts 7 lines lower than the example's; the example's sprite in the
    # middle is the only difference inside this region.
    same = total = 0
    for y in range(40, 180):
        for x in range(60, 200):
            total += 1
            same += pc[x, y + rc.FIRST_LINE] == pa[x, y]
    if same < total * 0.97:
        return "the picture from C differs from the assembler's: %d of %d pixels agree" % (same, total)
    return None


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = rc.scratch("graphics-data-")
    font = rc.load_font(os.path.join(root, "runtime", "font.asm"))
    failures, passed = [], 0
    shutil.copy(os.path.join(root, "tests", "compiler", "programs", "gfxdata.c"), work)
    shutil.copy(os.path.join(root, "tests", "runtime", "programs", "check.h"), work)
    with open(os.path.join(work, "raw.bin"), "wb") as f:
        f.write(bytes([1, 2, 3, 4, 5, 6, 7, 0x80]))
    for level in (0, 2):
        where = os.path.join(work, "O%d" % level)
        os.makedirs(where)
        for f in ("gfxdata.c", "check.h", "raw.bin"):
            shutil.copy(os.path.join(work, f), where)
        r = subprocess.run([os.path.join(bin_dir, "keldra"), "-O%d" % level, "gfxdata.c"], cwd=where,
                           env=rc.environment(), capture_output=True, text=True)
        rom = os.path.join(where, "gfxdata.pce")
        if r.returncode != 0 or not os.path.exists(rom):
            failures.append("keldra -O%d gfxdata.c failed:\n%s%s" % (level, r.stdout, r.stderr))
            continue
        png = rom[:-4] + ".png"
        error = rc.snap(root, rom, png, until=rc.finished(font))
        if error:
            failures.append(error)
            continue
        problems = rc.check_blocks(png, CHECKS)
        (_, _), px = rc.pixels(png)
        x0, y0, w, h = CELLS
        if not all(is_blue(px[x, y]) for x in range(x0, x0 + w) for y in range(y0, y0 + h)):
            problems.append("the defined character is not drawn in blue at row 20")
        if any(is_blue(px[x, y0]) for x in (x0 - 1, x0 + w)):
            problems.append("blue outside the four cells")
        if problems:
            failures.append("gfxdata at -O%d: %s" % (level, "; ".join(problems)))
        else:
            passed += 1
    error = picture(bin_dir, root, work)
    if error:
        failures.append(error)
    else:
        passed += 1
    return rc.finish(failures, passed, work)


if __name__ == "__main__":
    sys.exit(main())
