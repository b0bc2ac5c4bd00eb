#!/usr/bin/python3
"""Draws the pictures of the picture examples and saves them as PCX files (with Pillow).

    draw-pictures.py [SOURCE_ROOT]

examples/pce/picture.pcx: 256x240, 256 colours. Rows 0-223 are the screen: every 8x8 cell
uses one of 16 palettes of 16 colours (the pixel's high four bits), as the console's
background needs. Rows 224-239 hold four 16x16 sprites in palette 14; their colour 0 is
transparent.
examples/nes/picture.pcx: 256x240, 4 colours. A 128x128 block of 16x16 tiles at tile
column 8, row 7 on colour 0; the block's first tile is blank, so the rest of the name
table can point at it.
"""
import math
import os
import sys

from PIL import Image

SPRITE_PALETTE = 14


def pce_palette():
    # any 8-bit levels: the console keeps the top three bits of each
    pal = []
    for p in range(16):
        for c in range(16):
            if c == 0:
                pal += [8, 16, 40]  # colour 0 of every palette is the backdrop
                continue
            t = c / 15.0
            hue = p * 2 * math.pi / 16
            r = int(127 + 120 * t * math.cos(hue)) & 0xFF
            g = int(127 + 120 * t * math.cos(hue - 2.1)) & 0xFF
            b = int(127 + 120 * t * math.cos(hue + 2.1)) & 0xFF
            pal += [r, g, b]
    return pal


def pce_screen_pixel(x, y):
    cx, cy = x // 8, y // 8
    palette = ((cx // 4) + (cy // 4) * 3) % 16
    d = math.hypot(x - 128, y - 112)
    colour = int(d / 3) % 16
    if (x // 2 + y // 2) % 11 == 0:
        colour = 0
    return palette * 16 + colour


def sprite_pixel(n, x, y):
    # four shapes: a diamond, a ring, a cross, a chequered square
    dx, dy = x - 7.5, y - 7.5
    if n == 0:
        on = abs(dx) + abs(dy) <= 8
        colour = 1 + int(abs(dx) + abs(dy)) % 15
    elif n == 1:
        r = math.hypot(dx, dy)
        on = 4 <= r <= 8
        colour = 1 + int(r * 2) % 15
    elif n == 2:
        on = abs(dx) < 3 or abs(dy) < 3
        colour = 15 if abs(dx) < 1 or abs(dy) < 1 else 9
    else:
        on = 1 <= x <= 14 and 1 <= y <= 14
        colour = 3 + ((x // 2 + y // 2) % 2) * 10
    return SPRITE_PALETTE * 16 + colour if on else 0


def draw_pce(path):
    im = Image.new("P", (256, 240))
    im.putpalette(pce_palette())
    px = im.load()
    for y in range(224):
        for x in range(256):
            px[x, y] = pce_screen_pixel(x, y)
    for n in range(4):
        for y in range(16):
            for x in range(16):
                px[n * 16 + x, 224 + y] = sprite_pixel(n, x, y)
    im.save(path)


def draw_nes(path):
    im = Image.new("P", (256, 240))
    im.putpalette([0, 0, 0, 40, 80, 220, 90, 210, 60, 250, 250, 250] + [0] * (3 * 252))
    px = im.load()
    left, top = 8 * 8, 7 * 8
    for y in range(128):
        for x in range(128):
            if x < 8 and y < 8:
                continue  # the blank tile
            d = math.hypot(x - 63.5, y - 63.5)
            if d < 60:
                colour = 1 + int(d / 5) % 3
            else:
                colour = 3 if (x // 4 + y // 4) % 2 else 0
            px[left + x, top + y] = colour
    im.save(path)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    draw_pce(os.path.join(root, "examples", "pce", "picture.pcx"))
    draw_nes(os.path.join(root, "examples", "nes", "picture.pcx"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
