"""Shared by the runtime_*_test.py scripts: compile C programs with keldra and
read the check blocks that tests/runtime/programs/check.h draws."""
import importlib.util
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
        if f.endswith((".c", ".h", ".bin", ".fmp")):
            shutil.copy(os.path.join(os.path.dirname(source), f), where)
    r = subprocess.run([os.path.join(bin_dir, "keldra"), "-O%d" % level] + list(options) + [name + ".c"],
                       cwd=where, env=environment(), capture_output=True, text=True)
    ext = ".ovl" if "-over" in options else ".iso" if {"-cd", "-scd"} & set(options) else ".pce"
    rom = os.path.join(where, name + ext)
    if r.returncode != 0 or not os.path.exists(rom) or "error(s)" in r.stdout.replace("0 error(s)", ""):
        return None, "keldra %s failed:\n%s%s" % (" ".join(["-O%d" % level] + list(options) + [name]),
                                                   r.stdout, r.stderr)
    return rom, None


def snap_rom_module(root):
    """tools/snap-rom.py as a module (its name is not one Python can import)."""
    path = os.path.join(root, "tools", "snap-rom.py")
    if path not in _loaded:
        found = importlib.util.spec_from_file_location("snap_rom", path)
        module = importlib.util.module_from_spec(found)
        found.loader.exec_module(module)
        _loaded[path] = module
    return _loaded[path]


_loaded = {}


def snap(root, rom, png, wait=1.5, keys=(), card=None, until=None, ready=None, timeout=None,
         home=None):
    """Run the ROM (with card: a CD track image on that system card) and save the frame; None,
    or what went wrong. wait is the least time before the first snapshot, not a guess at how
    long the program needs: snapshots are taken until until(png) holds (by default: until the
    screen is not one flat colour, which is a frame from before the program drew), up to
    timeout seconds; with keys, ready(png) is the screen to wait for before pressing them.
    Starting the display or the emulator, which a loaded machine may fail, is tried again.
    home: mednafen's folder, kept between runs (see tools/snap-rom.py)."""
    tool = snap_rom_module(root)
    error = None
    for _ in range(3):
        error = tool.capture(rom, png, wait, keys, card, until, ready, timeout or tool.DEFAULT_TIMEOUT,
                             home=home)
        if error is None or error.startswith(tool.NOT_SHOWN):
            break
    return error and "%s: %s" % (os.path.basename(rom), error[-2000:])


def flat(png):
    """Also true for a picture the emulator left half written (a loaded machine)."""
    try:
        im = Image.open(png).convert("RGB")
    except (OSError, ValueError):
        return True
    return im.getcolors(1) is not None


def finished(font, row=1, mark="DONE"):
    """The condition that a check program has drawn its finished mark (check.h programs show
    "DONE" on row 1 after their last check), for snap's until."""
    return lambda png: mark in read_text(png, row, font)


def snap_all(root, jobs, until=None, ready=None, timeout=None):
    """jobs: (rom, png, wait, keys) or (rom, png, wait, keys, card); two at a time, for two
    cores. until, ready and timeout are as for snap, for every job."""
    with ThreadPoolExecutor(max_workers=2) as pool:
        return list(pool.map(lambda j: snap(root, *j, until=until, ready=ready, timeout=timeout), jobs))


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


def run_checks(runs):
    """runs: (what, a check that returns None or the fault), two at a time for two cores;
    returns (failures, number passed)."""
    with ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(lambda r: r[1](), runs))
    failures = ["%s: %s" % (what, error) for (what, _), error in zip(runs, results) if error]
    return failures, len(runs) - len(failures)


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


def check_program(root, job, count, font, later=None):
    """What is wrong with the screen of a check.h program that shows "DONE" on row 1 when it
    has finished, or None. job is as for snap and was taken once (with or without waiting for
    the mark); a program not finished then is run again until it shows the mark, so a screen is
    never judged half drawn. later is the least time before that second look."""
    if "DONE" not in read_text(job[1], 1, font):
        error = snap(root, job[0], job[1], later or job[2], *job[3:], until=finished(font))
        if error:
            return error
    problems = check_blocks(job[1], count)
    if "DONE" not in read_text(job[1], 1, font):
        problems.append("the program did not finish")
    return "; ".join(problems) or None
