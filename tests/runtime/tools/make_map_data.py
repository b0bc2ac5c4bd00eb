#!/usr/bin/python3
"""Writes the map data of tests/runtime/programs/maps.c: maptiles.bin (four
16 x 16 tiles, 128 bytes each, tile t filled with colour t + 1), mappal.bin
(palette number per tile) and map.fmp (an FMP map of 20 x 3 tiles whose tile at
(x, y) is (x + y) % 4)."""
import os
import struct
import sys

WIDTH, HEIGHT = 20, 3


def tile(colour):
    out = bytearray(128)
    for q in range(4):                      # four characters of 32 bytes
        for row in range(8):
            for plane in range(4):
                if colour & (1 << plane):
                    byte = 32 * q + (2 * row + (plane & 1)) + (16 if plane >= 2 else 0)
                    out[byte] = 0xFF
    return bytes(out)


def fmp():
    body = b"".join(struct.pack("<H", (((x + y) % 4) + 1) * 32) for y in range(HEIGHT) for x in range(WIDTH))
    chunks = b"BODY" + struct.pack(">I", len(body)) + body
    return b"FORM" + struct.pack(">I", len(chunks) + 4) + b"FMAP" + chunks


def write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "programs")
    write(os.path.join(out, "maptiles.bin"), b"".join(tile(t + 1) for t in range(4)))
    write(os.path.join(out, "mappal.bin"), bytes([0, 1, 2, 3]))
    write(os.path.join(out, "map.fmp"), fmp())


if __name__ == "__main__":
    main()
