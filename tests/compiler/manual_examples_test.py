#!/usr/bin/python3
"""Every ```c block of docs/c.md is a whole program: each is compiled by keldra and assembled
by pcewright in a directory of its own, with the pictures and files the examples name drawn
here, and must build a ROM without an error or a warning.

    manual_examples_test.py BIN_DIR SOURCE_ROOT
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from PIL import Image


def palette():
    """16 palettes of 16 colours: colour 0 the backdrop, then a ramp per palette."""
    pal = []
    for p in range(16):
        for c in range(16):
            pal += [0, 0, 0] if c == 0 else [(p * 16) & 0xFF, c * 16, 255 - c * 16]
    return pal


def picture(width, height, pixel):
    im = Image.new("P", (width, height))
    im.putpalette(palette())
    im.putdata([pixel(x, y) for y in range(height) for x in range(width)])
    return im


def draw_files(where):
    # ship.pcx: two 16x16 sprites in colours 1 to 3 of palette 0
    picture(32, 16, lambda x, y: 1 + (x // 4 + y // 4) % 3 if abs(x % 16 - 8) + abs(y - 8) < 8 else 0) \
        .save(os.path.join(where, "ship.pcx"))
    # title.pcx: 8 x 4 characters, the left half in palette 0, the right in palette 1
    picture(64, 32, lambda x, y: (16 if x >= 32 else 0) + (x + y) % 16).save(os.path.join(where, "title.pcx"))
    with open(os.path.join(where, "level.bin"), "wb") as f:
        f.write(bytes(range(16)))


def examples(text):
    return re.findall(r"^```c\n(.*?)^```", text, re.S | re.M)


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    blocks = examples(open(os.path.join(root, "docs", "c.md")).read())
    work = tempfile.mkdtemp(prefix="manual-")
    env = dict(os.environ)
    env.pop("PCE_INCLUDE", None)
    failures = []
    for n, source in enumerate(blocks, 1):
        where = os.path.join(work, "example%d" % n)
        os.makedirs(where)
        draw_files(where)
        with open(os.path.join(where, "example.c"), "w") as f:
            f.write(source)
        r = subprocess.run([os.path.join(bin_dir, "keldra"), "example.c"], cwd=where, env=env,
                           capture_output=True, text=True)
        first = source.strip().splitlines()[0]
        if r.returncode != 0 or not os.path.exists(os.path.join(where, "example.pce")):
            failures.append("example %d (%s) did not build:\n%s%s" % (n, first, r.stdout[-3000:], r.stderr[-2000:]))
        elif "warning" in r.stderr:
            failures.append("example %d (%s) gives warnings:\n%s" % (n, first, r.stderr))
    for f in failures:
        print("FAIL: " + f)
    if len(blocks) < 10:
        failures.append("only %d examples found" % len(blocks))
        print("FAIL: only %d examples found in docs/c.md" % len(blocks))
    print("%d examples, %d failed" % (len(blocks), len(failures)))
    if not failures:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print("work files kept in " + work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
