#!/usr/bin/python3
"""Makes shooter_font.bin (96 characters from space, 8x8, colour 15; character 127 is a
solid block) and shooter_logo.bin (12 rows of 32 BAT entries: the word SHOOTER drawn in
blocks of palette 2) from a DejaVu font. Needs Pillow and fonts-dejavu-core."""
import os
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
VRAM_FONT = 0x1000
LETTERS = {
    "S": ["###", "#..", "###", "..#", "###"],
    "H": ["#.#", "#.#", "###", "#.#", "#.#"],
    "O": ["###", "#.#", "#.#", "#.#", "###"],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "E": ["###", "#..", "##.", "#..", "###"],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"],
}


def char_rows(font, ch):
    im = Image.new("1", (8, 8), 0)
    ImageDraw.Draw(im).text((0, -1), ch, font=font, fill=1)
    return [sum(im.getpixel((x, y)) << (7 - x) for x in range(8)) for y in range(8)]


def tile(rows):
    # planes 0 and 1 word by word, then planes 2 and 3: all four set gives colour 15
    return bytes(b for r in rows for b in (r, r)) * 2


def main():
    font = ImageFont.truetype(FONT_DIR + "DejaVuSansMono-Bold.ttf", 9)
    data = b"".join(tile(char_rows(font, chr(c))) for c in range(32, 127)) + tile([0xFF] * 8)
    open(os.path.join(HERE, "shooter_font.bin"), "wb").write(data)

    # the word in 3x5 letters, each letter row two map rows high
    lit = set()
    for i, ch in enumerate("SHOOTER"):
        for y, row in enumerate(LETTERS[ch]):
            for x, c in enumerate(row):
                if c == "#":
                    lit |= {(2 + i * 4 + x, 1 + y * 2), (2 + i * 4 + x, 2 + y * 2)}
    blank, block = (2 << 12) | (VRAM_FONT >> 4), (2 << 12) | ((VRAM_FONT >> 4) + 127 - 32)
    words = [block if (x, y) in lit else blank for y in range(12) for x in range(32)]
    open(os.path.join(HERE, "shooter_logo.bin"), "wb").write(b"".join(w.to_bytes(2, "little") for w in words))


if __name__ == "__main__":
    main()
