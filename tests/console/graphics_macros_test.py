#!/usr/bin/python3
"""The graphics pseudo-functions of C on the console: graphics/macros.c loads a
whole-screen background and a small one over its corner with load_background,
replaces palettes with set_bgpal, loads three sprites with load_sprites and
their palettes with set_sprpal. The pictures are drawn here, and the screen must
equal them pixel by pixel, in exact 3-bit colours, at -O0 and -O2.

    graphics_macros_test.py BIN_DIR SOURCE_ROOT
"""
import os
import random
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402

LEVEL = 36  # mednafen shows a 3-bit level n as 36 * n
WIDTH, HEIGHT = 256, 224

# As macros.c places them: (x, y, pattern, sprite palette); pattern 3 was never
# loaded, so that sprite must not show.
SPRITES = [(40, 50, 0, 1), (120, 100, 1, 2), (200, 30, 2, 3), (64, 150, 3, 1)]
# Cells that macros.c redraws with background palette 5.
PALETTE5_CELLS = [(3, 20), (23, 21)]


def colour_sets():
    """Sixteen distinct 3-bit colours for each of 12 palettes; colour 0 is one backdrop for all."""
    triples = [(r, g, b) for r in range(8) for g in range(8) for b in range(8)]
    random.Random(5).shuffle(triples)
    backdrop, rest = triples[0], triples[1:]
    sets = []
    for p in range(12):
        sets.append([backdrop] + rest[15 * p:15 * p + 15])
    return sets


COLOURS = colour_sets()
# background palettes as the screen must show them (5 is the one set before
# load_background), decoys that bg.pcx gives palettes 1, 2 and 5, sprite palettes 1 to 3
TRUE_BG = {p: COLOURS[p] for p in range(6)}
DECOY = {1: COLOURS[6], 2: COLOURS[7], 5: COLOURS[8]}
SPRITE_PAL = {1: COLOURS[9], 2: COLOURS[10], 3: COLOURS[11]}


def eight_bit(triples):
    return [v << 5 | 0x10 for t in triples for v in t]


def picture(size, palettes, pixel):
    """A 256-colour picture: palettes is a list of 16-colour lists from palette 0 on."""
    im = Image.new("P", size)
    flat = [c for pal in palettes for c in pal]
    im.putpalette(eight_bit(flat + [(0, 0, 0)] * (256 - len(flat))))
    im.putdata([pixel(x, y) for y in range(size[1]) for x in range(size[0])])
    return im


def bg_palette(x, y):
    return (x // 8 + 2 * (y // 8)) % 5


# random colours, so that no two characters are alike and a misplaced one shows
_RNG = random.Random(9)
BG_COLOURS = [_RNG.randrange(16) for _ in range(WIDTH * HEIGHT)]


def bg_colour(x, y):
    return BG_COLOURS[y * WIDTH + x]


def small_palette(x, y):
    return 3 * ((x // 8 + y // 8) % 2)


def small_colour(x, y):
    return BG_COLOURS[(y + 100) * WIDTH + x + 37] ^ 5


def sprite_colour(x, y):
    """Patterns side by side; transparent border and diagonal; the second row is never loaded."""
    k, sx, sy = x // 16, x % 16, y % 16
    if sx in (0, 15) or sy in (0, 15) or sx == sy:
        return 0
    return (sx * 3 + sy * 7 + k * 5 + y // 16) % 15 + 1


def make_pictures(where):
    bg = [DECOY[p] if p in DECOY else TRUE_BG[p] for p in range(6)] + COLOURS[6:12]
    picture((WIDTH, HEIGHT), bg, lambda x, y: bg_palette(x, y) * 16 + bg_colour(x, y)).save(
        os.path.join(where, "bg.pcx"))
    # the second background loads palettes 0 to 3 again: 1 and 2 are still decoys there
    small = [TRUE_BG[0], DECOY[1], DECOY[2], TRUE_BG[3]]
    picture((32, 16), small, lambda x, y: small_palette(x, y) * 16 + small_colour(x, y)).save(
        os.path.join(where, "small.pcx"))
    picture((16, 16), [TRUE_BG[1], TRUE_BG[2], TRUE_BG[5]], lambda x, y: 0).save(os.path.join(where, "pal.pcx"))
    picture((48, 32), [SPRITE_PAL[1], SPRITE_PAL[2], SPRITE_PAL[3]], sprite_colour).save(
        os.path.join(where, "spr.pcx"))


def expected():
    screen = [[TRUE_BG[bg_palette(x, y)][bg_colour(x, y)] for x in range(WIDTH)] for y in range(HEIGHT)]
    for y in range(16):
        for x in range(32):
            screen[y][x] = TRUE_BG[small_palette(x, y)][small_colour(x, y)]
    for col, row in PALETTE5_CELLS:
        for y in range(row * 8, row * 8 + 8):
            for x in range(col * 8, col * 8 + 8):
                screen[y][x] = TRUE_BG[5][bg_colour(x, y)]
    for sx, sy, pattern, pal in SPRITES:
        if pattern > 2:
            continue
        for y in range(16):
            for x in range(16):
                c = sprite_colour(pattern * 16 + x, y)
                if c:
                    screen[sy + y][sx + x] = SPRITE_PAL[pal][c]
    return screen


def compare(png, want):
    (w, h), got = rc.pixels(png)
    if (w, h) != (WIDTH, 232):
        return "frame is %dx%d" % (w, h)
    levels = {v for y in range(h) for x in range(w) for v in got[x, y]}
    if any(v % LEVEL for v in levels):
        return "unexpected channel levels %s" % sorted(levels)
    wrong = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            shown = tuple(v // LEVEL for v in got[x, y + rc.FIRST_LINE])
            if shown != want[y][x]:
                wrong.append((x, y, shown, want[y][x]))
    if not wrong:
        return None
    x, y, shown, w = wrong[0]
    return "%d pixels differ; first at (%d, %d): screen %s, picture %s" % (len(wrong), x, y, shown, w)


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = rc.scratch("graphics-macros-")
    source = os.path.join(root, "tests", "console", "graphics", "macros.c")
    failures, passed, jobs = [], 0, []
    for level in (0, 2):
        where = os.path.join(work, "macros-O%d" % level)
        os.makedirs(where)
        make_pictures(where)
        rom, error = rc.compile_c(bin_dir, work, source, level)
        if error:
            failures.append(error)
        else:
            jobs.append((level, rom))
    want = expected()
    # the picture is whole when it is the one expected; a wrong one is judged after the timeout
    errors = rc.snap_all(root, [(rom, rom[:-4] + ".png", 2, ()) for _, rom in jobs],
                         until=lambda png: compare(png, want) is None)
    for (level, rom), error in zip(jobs, errors):
        error = error or compare(rom[:-4] + ".png", want)
        if error:
            failures.append("-O%d: %s" % (level, error))
        else:
            passed += 1
    return rc.finish(failures, passed, work)


if __name__ == "__main__":
    sys.exit(main())
