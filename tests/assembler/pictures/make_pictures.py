#!/usr/bin/python3
"""Writes the PCX pictures the loader tests read, with what each must decode to.

    make_pictures.py [DIR]

pillow_*.pcx are saved by Pillow's PCX writer; planes*.pcx are 16- and 4-colour planar
files built here byte by byte, as paint programs write them (Pillow writes no planar
pictures). Each NAME.pcx that must load has NAME.expect: width and height (16-bit,
little-endian, the picture's own width before any padding), the colour indices row by
row, then the 768 palette bytes the loader must give.
"""
import os
import random
import struct
import sys

from PIL import Image


def expect(path, width, height, pixels, palette):
    palette = bytes(palette) + bytes(768 - len(palette))
    with open(path, "wb") as f:
        f.write(struct.pack("<HH", width, height) + bytes(pixels) + palette)


def pillow_picture(out, name, mode, size, pixel, palette=None):
    im = Image.new(mode, size)
    if palette is not None:
        im.putpalette(palette)
    im.putdata([pixel(x, y) for y in range(size[1]) for x in range(size[0])])
    im.save(os.path.join(out, name + ".pcx"))
    return im


def rle(data):
    out = bytearray()
    i = 0
    while i < len(data):
        run = 1
        while i + run < len(data) and data[i + run] == data[i] and run < 63:
            run += 1
        if run > 1 or data[i] >= 0xC0:
            out += bytes([0xC0 | run, data[i]])
        else:
            out.append(data[i])
        i += run
    return bytes(out)


def planar_picture(out, name, width, height, planes, pixel, palette16):
    stride = (width + 7) // 8
    stride += stride % 2  # lines are an even number of bytes
    header = bytearray(128)
    header[0:4] = bytes([10, 5, 1, 1])
    struct.pack_into("<HHHH", header, 4, 3, 5, 3 + width - 1, 5 + height - 1)  # a picture not at 0, 0
    header[16:16 + 48] = bytes(palette16)
    header[65] = planes
    struct.pack_into("<H", header, 66, stride)
    body = bytearray()
    pixels = []
    for y in range(height):
        row = [pixel(x, y) for x in range(width)]
        pixels += row
        line = bytearray()
        for k in range(planes):
            plane = bytearray(stride)
            for x, c in enumerate(row):
                if c >> k & 1:
                    plane[x // 8] |= 0x80 >> (x % 8)
            line += plane
        body += rle(line)
    with open(os.path.join(out, name + ".pcx"), "wb") as f:
        f.write(bytes(header) + bytes(body))
    expect(os.path.join(out, name + ".expect"), width, height, pixels, palette16[:3 << planes])


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    rnd = random.Random(9)

    # every colour index, an odd width and a palette of arbitrary colours
    palette = [rnd.randrange(256) for _ in range(768)]
    im = pillow_picture(out, "pillow_p_odd", "P", (33, 20), lambda x, y: rnd.randrange(256), palette)
    expect(os.path.join(out, "pillow_p_odd.expect"), 33, 20, im.getdata(), palette)

    # long runs, runs of values that need a count byte, and single values among them
    def runs(x, y):
        if y % 5 == 0:
            return (x * 7 + y) % 256
        return 0xC0 + y % 64 if x < 150 else 3 + (x // 60)
    palette = [(i * 5) % 256 for i in range(768)]
    im = pillow_picture(out, "pillow_p_runs", "P", (200, 37), runs, palette)
    expect(os.path.join(out, "pillow_p_runs.expect"), 200, 37, im.getdata(), palette)

    # greyscale: Pillow adds a grey palette
    im = pillow_picture(out, "pillow_l", "L", (16, 16), lambda x, y: x * 16 + y)
    expect(os.path.join(out, "pillow_l.expect"), 16, 16, im.getdata(), [i // 3 for i in range(768)])

    # one bit per pixel, 24 wide: 3 bytes a line, stored as 4
    im = pillow_picture(out, "pillow_1", "1", (24, 17), lambda x, y: 255 if (x * y + x) % 3 == 0 else 0)
    expect(os.path.join(out, "pillow_1.expect"), 24, 17, [1 if v else 0 for v in im.getdata()], [0] * 6)

    # three planes of 8 bits: not a format the loader reads
    pillow_picture(out, "pillow_rgb", "RGB", (16, 16), lambda x, y: (x * 16, y * 16, 0))

    palette16 = [rnd.randrange(256) for _ in range(48)]
    planar_picture(out, "planes4", 21, 18, 4, lambda x, y: (x + 3 * y) % 16 if y % 4 else x % 16, palette16)
    planar_picture(out, "planes2", 16, 16, 2, lambda x, y: (x // 4 + y // 4) % 4, palette16)
    return 0


if __name__ == "__main__":
    sys.exit(main())
