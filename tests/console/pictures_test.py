#!/usr/bin/python3
"""Runs the two picture examples in mednafen and compares the screens with their source pictures.

    pictures_test.py BIN_DIR SOURCE_ROOT

PC Engine: every pixel of the 224 displayed lines has the picture's colour cut to 3 bits per
channel, with the four sprites (cut from the picture's bottom strip) drawn over it where their
colour is not 0. NES: mednafen's palette is its own, so the screen's colours must map one to
one onto the picture's colour indices; the frame shows picture lines 8 to 231.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402

# The sprites as examples/pce/picture.asm places them: screen x, y and their column in the strip.
PCE_SPRITES = [(24, 24, 0), (216, 24, 1), (24, 184, 2), (120, 104, 3)]
PCE_SPRITE_PALETTE = 14
PCE_LEVEL = 36  # mednafen shows a 3-bit level n as 36 * n


def build(bin_dir, work, kind):
    tool = os.path.join(bin_dir, kind + "wright")
    r = subprocess.run([tool, "-l", "2", "picture.asm"], cwd=os.path.join(work, kind),
                       capture_output=True, text=True)
    if r.returncode != 0 or "error(s)" in r.stdout:
        raise RuntimeError("%s/picture.asm did not assemble:\n%s" % (kind, r.stdout + r.stderr))
    return os.path.join(work, kind, "picture." + kind)


def snap(root, rom, png, until):
    """The screen once until(screen) holds, or as it was last seen when it never did."""
    error = rc.snap(root, rom, png, 3, until=lambda p: until(Image.open(p).convert("RGB")))
    if not os.path.exists(png):
        raise RuntimeError("no snapshot of %s: %s" % (rom, error))
    return Image.open(png).convert("RGB")


def pce_expected(picture):
    """The 256x224 screen as 3-bit (r, g, b) triples."""
    pal = picture.getpalette()
    pal += [0] * (768 - len(pal))
    px = picture.load()

    def colour(index):
        return tuple(v >> 5 for v in pal[3 * index:3 * index + 3])

    screen = [[colour(px[x, y]) for x in range(256)] for y in range(224)]
    for sx, sy, n in PCE_SPRITES:
        for y in range(16):
            for x in range(16):
                c = px[16 * n + x, 224 + y] & 15
                if c and 0 <= sy + y < 224 and 0 <= sx + x < 256:
                    screen[sy + y][sx + x] = colour(PCE_SPRITE_PALETTE * 16 + c)
    return screen


def check_pce(shot, picture):
    want = pce_expected(picture)
    if shot.size != (256, 232):
        return "PC Engine frame is %dx%d, expected 256x232" % shot.size
    got = shot.load()
    levels = {v for p in shot.getdata() for v in p}
    if any(v % PCE_LEVEL for v in levels):
        return "unexpected channel levels %s" % sorted(levels)
    # the example starts the display on the frame's first line; below it the backdrop
    backdrop = want_backdrop(picture)
    wrong = [(x, y) for y in range(232) for x in range(256)
             if tuple(v // PCE_LEVEL for v in got[x, y]) != (want[y][x] if y < 224 else backdrop)]
    if not wrong:
        return None
    x, y = wrong[0]
    shifts = [dy for dy in range(-4, 5) if dy and all(
        tuple(v // PCE_LEVEL for v in got[x, y + dy]) == want[y][x] for y in range(8, 216) for x in range(0, 256, 4))]
    return "%d pixels differ%s; first at (%d, %d): screen %s, picture %s" % (
        len(wrong), " (the picture matches %d lines lower)" % shifts[0] if shifts else "", x, y,
        tuple(v // PCE_LEVEL for v in got[x, y]), want[y][x] if y < 224 else backdrop)


def want_backdrop(picture):
    return tuple(v >> 5 for v in picture.getpalette()[0:3])


def check_nes(shot, picture):
    if shot.size != (256, 224):
        return "NES frame is %dx%d, expected 256x224" % shot.size
    got, px = shot.load(), picture.load()
    to_index, to_colour = {}, {}
    for y in range(224):
        for x in range(256):
            c, i = got[x, y], px[x, y + 8]
            if to_index.setdefault(c, i) != i:
                return "at (%d, %d) screen colour %s shows index %d, elsewhere %d" % (x, y, c, i, to_index[c])
            if to_colour.setdefault(i, c) != c:
                return "at (%d, %d) index %d shows as %s, elsewhere as %s" % (x, y, i, c, to_colour[i])
    if len(to_colour) != 4:
        return "the screen shows %d of the 4 colours" % len(to_colour)
    return None


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="pictures-")
    failures = []
    try:
        for kind, checker in (("pce", check_pce), ("nes", check_nes)):
            os.makedirs(os.path.join(work, kind))
            for name in ("picture.asm", "picture.pcx"):
                shutil.copy(os.path.join(root, "examples", kind, name), os.path.join(work, kind))
            try:
                rom = build(bin_dir, work, kind)
                png = os.path.join(work, kind, "screen.png")
                source = Image.open(os.path.join(work, kind, "picture.pcx"))
                screen = snap(root, rom, png, lambda im: checker(im, source) is None)
                error = checker(screen, source)
            except RuntimeError as e:
                error = str(e)
            if error:
                kept = os.path.join(tempfile.gettempdir(), "pictures-%s.png" % kind)
                if os.path.exists(os.path.join(work, kind, "screen.png")):
                    shutil.copyfile(os.path.join(work, kind, "screen.png"), kept)
                    error += " (screen kept as %s)" % kept
                failures.append("%s: %s" % (kind, error))
            else:
                print("ok: %s picture" % kind)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
