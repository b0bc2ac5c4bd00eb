#!/usr/bin/python3
"""The console benchmark of compiled C: bench/kernels/kernels.c built with keldra at each level
and with cc65 -t pce -Oirs, each ROM run in mednafen, which shows the frames each kernel took (the
program counts them itself: emulated frames, not host time) and its checksum.

    bench/kernels.py [--bin build/bin] [--before OTHER_BIN] [--levels 0,1,2,3] [--inline] [--keep DIR]

Prints one row per kernel: frames and code bytes (the kernel's C functions, without either
run-time library) for every build, and the ratios of -O2 to cc65. Fails when a checksum differs
between builds. -O3 is left out while keldra writes for it the same text as for -O2 (or refuses
it). --before OTHER_BIN adds the frames of -O2 built by another build's keldra, pcewright and
library (e.g. the library of an earlier commit), and the speed-up. --inline adds -O2 with the
library's pushes and stack operators written out in place (keldra -DINLINE_STACK). Needs cc65, ca65, ld65 and
mednafen with Xvfb and xdotool (see tests/console/README.md)."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "console"))
import runtime_common as rc  # noqa: E402

# Rows as kernels.c's main shows them (row 3 is the calibration loop), with each kernel's functions.
KERNELS = [
    ("sieve", ["sieve"]),
    ("bubble sort", ["sort_next", "bubble"]),
    ("string loops", ["s_len", "s_cpy", "s_cat", "s_cmp", "strings"]),
    ("CRC-16", ["crc16"]),
    ("fib(18)", ["fib", "fibonacci"]),
    ("mul/div fixed point", ["fx_mul", "fx_div", "fixed"]),
    ("game loop", ["game"]),
    ("Life 32 x 24", ["life"]),
    ("table look-ups", ["lookup"]),
    ("text to decimal", ["to_decimal", "text_put", "text"]),
    ("8-bit arithmetic", ["arith8"]),
    ("16-bit arithmetic", ["arith16"]),
    ("pointer walks", ["pointers"]),
]
FIRST_ROW = 3
TIMEOUT = 1200


class Failed(Exception):
    pass


def run(argv, cwd):
    r = subprocess.run(argv, cwd=cwd, env=rc.environment(), capture_output=True, text=True)
    if r.returncode != 0 or "error(s)" in r.stdout.replace("0 error(s)", ""):
        raise Failed("%s failed:\n%s%s" % (" ".join(argv), r.stdout[-3000:], r.stderr[-2000:]))
    return r


def keldra_text(bin_dir, work, level, options=()):
    """The generated text of kernels.c at -O<level>, or None when keldra refuses the level."""
    where = os.path.join(work, "O%d%s" % (level, "".join(options)))
    os.makedirs(where, exist_ok=True)
    shutil.copy(os.path.join(HERE, "kernels", "kernels.c"), where)
    r = subprocess.run([os.path.join(bin_dir, "keldra"), "-O%d" % level, "-S"] + list(options) + ["kernels.c"],
                       cwd=where,
                       env=rc.environment(), capture_output=True, text=True)
    path = os.path.join(where, "kernels.s")
    if r.returncode != 0 or not os.path.exists(path):
        if level == 3:
            return None
        raise Failed("keldra -O%d failed:\n%s%s" % (level, r.stdout, r.stderr))
    return path


def keldra_build(bin_dir, text):
    """Assembles the text with an end label in every procedure; (ROM, {function: bytes})."""
    lines, name = [], None
    for line in open(text):
        m = re.match(r"\s*\.proc\s+_(\w+)", line)
        if m:
            name = m.group(1)
        elif re.match(r"\s*\.endp\b", line) and name:
            lines.append("bench_end_%s:\n" % name)  # no byte: only an address
            name = None
        lines.append(line)
    with open(text, "w") as f:
        f.writelines(lines)
    where = os.path.dirname(text)
    run([os.path.join(bin_dir, "pcewright"), os.path.basename(text)], where)
    symbols = {}
    for line in open(os.path.join(where, "kernels.sym")):
        parts = line.split()
        if len(parts) == 3 and re.fullmatch(r"[0-9a-fA-F]{4}", parts[1]):
            symbols[parts[0]] = (int(parts[1], 16), parts[2])
    sizes = {}
    for label, (end, bank) in symbols.items():
        if label.startswith("bench_end_"):
            start, start_bank = symbols["_" + label[len("bench_end_"):]]
            if start_bank != bank:
                raise Failed("%s: start and end in different banks" % label)
            sizes[label[len("bench_end_"):]] = end - start
    return os.path.join(where, "kernels.pce"), sizes


def cc65_build(work):
    """Compiles kernels.c with cc65 -t pce -Oirs and links it with our start-up glue; (ROM, sizes)."""
    where = os.path.join(work, "cc65")
    os.makedirs(where, exist_ok=True)
    shutil.copy(os.path.join(HERE, "kernels", "kernels.c"), where)
    for f in os.listdir(os.path.join(HERE, "kernels", "cc65")):
        shutil.copy(os.path.join(HERE, "kernels", "cc65", f), where)
    with open(os.path.join(where, "font.inc"), "w") as out:  # the library's font, in ca65's words
        for line in open(os.path.join(ROOT, "runtime", "font.asm")):
            if line.lstrip().startswith(".db"):
                out.write(line.replace(".db", ".byte", 1))
    for c in ("kernels", "glue"):
        run(["cc65", "-t", "pce", "-Oirs", c + ".c", "-o", c + ".s"], where)
        if c == "kernels":
            mark_cc65_ends(os.path.join(where, c + ".s"))
    for s in ("kernels", "glue", "crt0"):
        run(["ca65", "--cpu", "huc6280", s + ".s"], where)
    run(["ld65", "-C", "bench.cfg", "-o", "kernels.pce", "-Ln", "kernels.lbl", "crt0.o", "glue.o", "kernels.o",
         "pce.lib"], where)
    labels = {}
    for line in open(os.path.join(where, "kernels.lbl")):
        parts = line.split()
        if len(parts) == 3:
            labels[parts[2].lstrip(".")] = int(parts[1], 16)
    sizes = {}
    for label, end in labels.items():
        if label.startswith("bench_end_"):
            sizes[label[len("bench_end_"):]] = end - labels["_" + label[len("bench_end_"):]]
    return os.path.join(where, "kernels.pce"), sizes


def mark_cc65_ends(path):
    lines, name = [], None
    for line in open(path):
        m = re.match(r"\.proc\s+_(\w+)", line)
        if m:
            name = m.group(1)
        if line.startswith(".endproc") and name:
            lines += ["bench_end:\n", line, "bench_end_%s = _%s::bench_end\n" % (name, name),
                      ".export bench_end_%s\n" % name]
            name = None
            continue
        lines.append(line)
    with open(path, "w") as f:
        f.writelines(lines)


def results(png, font):
    """[(frames, checksum)] for the calibration row and each kernel, read off the screen."""
    out = []
    for row in range(FIRST_ROW, FIRST_ROW + 1 + len(KERNELS)):
        text = rc.read_text(png, row, font)
        m = re.match(r" ([0-9A-F]{4}) ([0-9A-F]{4})", text)
        if not m:
            raise Failed("%s: row %d reads %r" % (png, row, text))
        out.append((int(m.group(1), 16), int(m.group(2), 16)))
    return out


def ratio(a, b):
    return "%.2f" % (a / b) if b else "-"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"))
    ap.add_argument("--before", help="another build's bin directory: its -O2 as a column of its own")
    ap.add_argument("--levels", default="0,1,2,3")
    ap.add_argument("--inline", action="store_true", help="also -O2 with INLINE_STACK")
    ap.add_argument("--keep", help="build in this directory and keep it")
    args = ap.parse_args()
    args.bin = os.path.abspath(args.bin)
    args.before = args.before and os.path.abspath(args.before)
    work = args.keep or tempfile.mkdtemp(prefix="kernels-")
    os.makedirs(work, exist_ok=True)
    font = rc.load_font(os.path.join(ROOT, "runtime", "font.asm"))
    builds = []  # (column name, ROM, sizes)
    try:
        texts = {}
        for level in [int(v) for v in args.levels.split(",")]:
            text = keldra_text(args.bin, work, level)
            if text is None:
                print("-O3: keldra refuses it; left out")
                continue
            body = open(text).read()
            if level == 3 and body == texts.get(2):
                print("-O3: the same text as -O2 (no such level in this keldra); left out")
                continue
            texts[level] = body
            rom, sizes = keldra_build(args.bin, text)
            builds.append(("-O%d" % level, rom, sizes))
        if args.inline:
            text = keldra_text(args.bin, work, 2, ["-DINLINE_STACK"])
            rom, sizes = keldra_build(args.bin, text)
            builds.append(("-O2 inline", rom, sizes))
        if args.before:
            text = keldra_text(args.before, os.path.join(work, "before"), 2)
            rom, sizes = keldra_build(args.before, text)
            builds.append(("-O2 before", rom, sizes))
        rom, sizes = cc65_build(work)
        builds.append(("cc65", rom, sizes))
        jobs = [(rom, rom[:-4] + ".png", 1.0, ()) for _, rom, _ in builds]
        errors = rc.snap_all(ROOT, jobs, until=rc.finished(font), timeout=TIMEOUT)
        for e in errors:
            if e:
                raise Failed(e)
        measured = {name: results(job[1], font) for (name, _, _), job in zip(builds, jobs)}
    except Failed as e:
        print("FAIL: %s\nwork files kept in %s" % (e, work))
        return 1
    names = [b[0] for b in builds]
    sizes = {name: s for name, _, s in builds}
    bad = []
    for i, (kernel, _) in enumerate(KERNELS, 1):
        sums = {name: measured[name][i][1] for name in names}
        if len(set(sums.values())) != 1:
            bad.append("%s: checksums %s" % (kernel, ", ".join("%s %04X" % kv for kv in sums.items())))

    def kernel_bytes(name, functions):
        return sum(sizes[name][f] for f in functions)

    levels = [n for n in names if n.startswith("-O") and n != "-O2 before"]
    head = ["kernel"] + ["frames %s" % n for n in ["cc65"] + levels + (["-O2 before"] if args.before else [])]
    faster = [n for n in ("-O2", "-O2 inline") if n in names] if args.before else []
    head += ["-O2 / cc65 frames"] + ["speed-up of %s" % n for n in faster]
    head += ["bytes %s" % n for n in ["cc65"] + levels] + ["-O2 / cc65 bytes"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    totals = {}
    for i, (kernel, functions) in enumerate(KERNELS, 1):
        frames = {n: measured[n][i][0] for n in names}
        size = {n: kernel_bytes(n, functions) for n in ["cc65"] + levels}
        for n in names:
            totals.setdefault(("f", n), 0)
            totals[("f", n)] += frames[n]
        for n in size:
            totals.setdefault(("b", n), 0)
            totals[("b", n)] += size[n]
        row = [kernel] + [str(frames[n]) for n in ["cc65"] + levels + (["-O2 before"] if args.before else [])]
        row += [ratio(frames.get("-O2", 0), frames["cc65"])]
        row += [ratio(frames["-O2 before"], frames[n]) for n in faster]
        row += [str(size[n]) for n in ["cc65"] + levels] + [ratio(size.get("-O2", 0), size["cc65"])]
        print("| " + " | ".join(row) + " |")
    f, b = (lambda n: totals.get(("f", n), 0)), (lambda n: totals.get(("b", n), 0))
    row = ["**all %d**" % len(KERNELS)] + [str(f(n)) for n in ["cc65"] + levels + (["-O2 before"] if args.before else [])]
    row += ["**%s**" % ratio(f("-O2"), f("cc65"))]
    row += ["**%s**" % ratio(f("-O2 before"), f(n)) for n in faster]
    row += [str(b(n)) for n in ["cc65"] + levels] + ["**%s**" % ratio(b("-O2"), b("cc65"))]
    print("| " + " | ".join(row) + " |")
    print("calibration (the same assembler loop in every program): " +
          ", ".join("%s %d frames" % (n, measured[n][0][0]) for n in names))
    for line in bad:
        print("FAIL: " + line)
    if bad:
        print("work files kept in " + work)
        return 1
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
