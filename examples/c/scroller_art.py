#!/usr/bin/python3
"""Draws the pictures of scroller.c: scroller_tiles.pcx (four 16 x 16 tiles: sky,
ground, brick, coin) and scroller_map.pcx (the level, 64 x 13 tiles, drawn with
those tiles so that .incmap finds each one). Colours are indices of palette 0."""
import os

from PIL import Image

SKY, GROUND, BRICK, COIN = range(4)
W, H = 64, 13
PALETTE = [(0, 0, 0), (64, 160, 255), (32, 192, 64), (160, 96, 32), (255, 224, 0), (224, 32, 32),
           (255, 255, 255)] + [(0, 0, 0)] * 249


def tile_pixels(t):
    """16 x 16 colour indices of tile t."""
    px = [[1] * 16 for _ in range(16)]
    if t == GROUND:
        px = [[2 if y < 3 else 3] * 16 for y in range(16)]
    elif t == BRICK:
        px = [[6 if y % 8 == 0 or (x + (8 if y >= 8 else 0)) % 16 == 0 else 5 for x in range(16)]
              for y in range(16)]
    elif t == COIN:
        for y in range(16):
            for x in range(16):
                if (x - 7.5) ** 2 + (y - 7.5) ** 2 < 30:
                    px[y][x] = 4
    return px


def level(x, y):
    if y >= 10:
        return GROUND
    if y == 6 and x % 9 in (3, 4, 5):
        return BRICK
    if y == 5 and x % 9 == 4:
        return COIN
    if y == 9 and x % 7 == 2:
        return COIN
    return SKY


def picture(w, h, cell):
    im = Image.new("P", (w * 16, h * 16))
    im.putpalette([c for rgb in PALETTE for c in rgb])
    for ty in range(h):
        for tx in range(w):
            px = tile_pixels(cell(tx, ty))
            for y in range(16):
                for x in range(16):
                    im.putpixel((tx * 16 + x, ty * 16 + y), px[y][x])
    return im


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    picture(4, 1, lambda x, y: x).save(os.path.join(here, "scroller_tiles.pcx"))
    picture(W, H, level).save(os.path.join(here, "scroller_map.pcx"))


if __name__ == "__main__":
    main()
