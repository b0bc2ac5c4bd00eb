"""Shared by the runtime_*_test.py scripts: compile C programs with keldra and
read the check blocks that tests/runtime/programs/check.h draws."""
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

from PIL import Image

# check.h draws block n at text column (n % 16) * 2, row 4 + (n / 16) * 2; the
# glyph is 5 x 7 pixels from the cell's second column; text row 0 starts at
# line 7 of the console's frame.
FIRST_LINE = 7
BLOCK_PIXELS = 35


def environment():
    """keldra and pcewright are to work with nothing set."""
    env = dict(os.environ)
    env.pop("PCE_INCLUDE", None)
    return env


def compile_c(bin_dir, work, source, level, options=()):
    """Compile source (a path) in its own directory of work with -O<level> and any further keldra
    options; return the ROM (a CD track image for -cd or -scd, an overlay with -over) or an error."""
    name = os.path.splitext(os.path.basename(source))[0]
    where = os.path.join(work, "%s-O%d%s" % (name, level, "".join(options)))
    os.makedirs(where, exist_ok=True)
    for f in os.listdir(os.path.dirname(source)):
        if f.endswith((".c", ".h")):
            shutil.copy(os.path.join(os.path.dirname(source), f), where)
    r = subprocess.run([os.path.join(bin_dir, "keldra"), "-O%d" % level] + list(options) + [name + ".c"],
                       cwd=where, env=environment(), capture_output=True, text=True)
    ext = ".ovl" if "-over" in options else ".iso" if {"-cd", "-scd"} & set(options) else ".pce"
    rom = os.path.join(where, name + ext)
    if r.returncode != 0 or not os.path.exists(rom) or "error(s)" in r.stdout.replace("0 error(s)", ""):
        return None, "keldra %s failed:\n%s%s" % (" ".join(["-O%d" % level] + list(options) + [name]),
                                                   r.stdout, r.stderr)
    return rom, None


def snap(root, rom, png, wait=1.5, keys=(), card=None):
    """Run the ROM (with card: a CD track image on that system card) and save the frame; one
    retry, since a display server may fail to start."""
    cmd = ["/usr/bin/python3", os.path.join(root, "tools", "snap-rom.py"), rom, png, "--wait", str(wait)]
    for k in keys:
        cmd += ["--key", k]
    if card:
        cmd += ["--cdbios", card]
    for _ in range(3):
        r = subprocess.run(cmd, capture_output=True, text=True)
        # Under load the emulator now and then hands over a frame from before the
        # program started: one flat colour. Programs under test never show that.
        if r.returncode == 0 and os.path.exists(png) and not flat(png):
            return None
    return "no snapshot of %s:\n%s" % (rom, r.stderr[-2000:])


def flat(png):
    """Also true for a picture the emulator left half written (a loaded machine)."""
    try:
        im = Image.open(png).convert("RGB")
    except (OSError, ValueError):
        return True
    return im.getcolors(1) is not None


def snap_all(root, jobs):
    """jobs: (rom, png, wait, keys) or (rom, png, wait, keys, card); two at a time, for two cores."""
    with ThreadPoolExecutor(max_workers=2) as pool:
        return list(pool.map(lambda j: snap(root, *j), jobs))


def pixels(png):
    im = Image.open(png).convert("RGB")
    return im.size, im.load()


def is_green(p):
    return p[1] > 150 and p[0] < 100 and p[2] < 100


def is_red(p):
    return p[0] > 150 and p[1] < 100 and p[2] < 100


def read_checks(png):
    """(number of green blocks, sorted indexes of red blocks, problems)."""
    (w, h), px = pixels(png)
    green = red = 0
    red_at = set()
    for y in range(h):
        for x in range(w):
            p = px[x, y]
            if is_green(p):
                green += 1
            elif is_red(p):
                red += 1
                red_at.add((x // 16) + 16 * ((y - FIRST_LINE - 32) // 16))
    problems = []
    if green % BLOCK_PIXELS or red % BLOCK_PIXELS:
        problems.append("blocks are not whole (%d green, %d red pixels)" % (green, red))
    return green // BLOCK_PIXELS, sorted(red_at), problems


def check_blocks(png, expected):
    """Problems with a screen of check blocks: red ones, or not as many as the program makes."""
    green, red, problems = read_checks(png)
    if red:
        problems.append("checks %s failed" % ", ".join(map(str, red)))
    if green + len(red) != expected:
        problems.append("%d of %d checks shown" % (green + len(red), expected))
    return problems


def scratch(prefix):
    return tempfile.mkdtemp(prefix=prefix)


def finish(failures, passed, work=None):
    """Prints the outcome; a scratch directory goes when all passed and stays for a look when not."""
    for f in failures:
        print("FAIL: " + f)
    print("%d passed, %d failed" % (passed, len(failures)))
    if work and not failures:
        shutil.rmtree(work, ignore_errors=True)
    elif work:
        print("work files kept in " + work)
    return 1 if failures else 0


def load_font(path):
    """Glyph rows of the library's font, keyed by the rows as a tuple."""
    glyphs, code = {}, 32
    for line in open(path):
        line = line.strip()
        if line.startswith(".db"):
            rows = tuple(int(v.strip().lstrip("$"), 16) for v in line[3:].split(";")[0].split(","))
            glyphs.setdefault(rows, chr(code))
            code += 1
    return glyphs


def read_text(png, row, font):
    """The 32 characters of a text row; '?' where no glyph matches. Ink is any
    colour other than the one at the cell's bottom-right pixel (always blank)."""
    (w, h), px = pixels(png)
    out = []
    for col in range(32):
        x0, y0 = col * 8, FIRST_LINE + row * 8
        paper = px[x0 + 7, y0 + 7]
        rows = tuple(sum(0x80 >> x for x in range(8) if px[x0 + x, y0 + y] != paper) for y in range(8))
        out.append(font.get(rows, "?"))
    return "".join(out)


def check_program(root, job, count, font, later):
    """What is wrong with the screen of a check.h program that shows "DONE" on row 1 when it
    has finished, or None. job is as for snap and was taken once; a program not finished yet is
    taken again after `later` seconds, since a loaded machine runs the emulator late."""
    if "DONE" not in read_text(job[1], 1, font):
        error = snap(root, job[0], job[1], later, *job[3:])
        if error:
            return error
    problems = check_blocks(job[1], count)
    if "DONE" not in read_text(job[1], 1, font):
        problems.append("the program did not finish")
    return "; ".join(problems) or None
