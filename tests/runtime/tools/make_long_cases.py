#!/usr/bin/python3
"""Writes tests/runtime/programs/long_cases.h: operand pairs for the 32-bit
functions with every result worked out here, so that long.c only compares."""
import os
import sys

M = 1 << 32
PAIRS = [
    (0x0000FFFF, 1),            # carry out of the low word
    (0xFFFFFFFF, 1),            # carry out of the top
    (0x7FFFFFFF, 1),            # into the sign
    (0x12345678, 0x9ABCDEF0),
    (-100000, 300),
    (1000000, -7),
    (-7, 2),                    # quotients truncate towards zero
    (7, -2),
    (-2147483648, -1),          # the one quotient that does not fit: wraps
    (0, 5),
    (123456789, 123456789),
    (-1, 0x10000),
]


def signed(v):
    v %= M
    return v - M if v & 0x80000000 else v


def words(v):
    v %= M
    return [v & 0xFFFF, v >> 16]


def cword(w):
    return str(w - 0x10000) if w & 0x8000 else str(w)


def main():
    rows = []
    for a, b in PAIRS:
        sa, sb = signed(a), signed(b)
        q = abs(sa) // abs(sb) if sb else 0
        if (sa < 0) != (sb < 0):
            q = -q
        cmp = (sa > sb) - (sa < sb)
        vals = words(a) + words(b) + words(a + b) + words(a - b) + words(sa * sb) + words(q) + [cmp, 0]
        rows.append("\t" + ", ".join(cword(v & 0xFFFF) for v in vals) + ",")
    text = ("/* Written by tests/runtime/tools/make_long_cases.py: per case a, b, a + b, a - b,\n"
            " * a * b, a / b (32 bits each, low word first), then cmp32(a, b) and a pad. */\n"
            "#define NCASES %d\n#define CASE_WORDS 14\nconst int cases[] = {\n%s\n\t0\n};\n"
            % (len(rows), "\n".join(rows)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "programs", "long_cases.h")
    tmp = out + ".tmp"
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
