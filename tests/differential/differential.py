"""Runs random programs of gen.py (the old dialect) or gen_modern.py (the newer forms) through
keldra on the console and, for the long campaign, through cc65 + sim65: shared by the CTest
case and campaign.py. A generator is a module with make, keldra_text, reference_text and
LEVELS."""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "console"))
import gen  # noqa: E402
import gen_modern  # noqa: E402
import runtime_common as rc  # noqa: E402

LEVELS = (0, 1, 2, 3)
GENERATORS = {"old": gen, "modern": gen_modern}


def write_program(where, name, text):
    os.makedirs(where, exist_ok=True)
    shutil.copy(os.path.join(HERE, "..", "runtime", "programs", "check.h"), where)
    path = os.path.join(where, name + ".c")
    with open(path, "w") as f:
        f.write(text)
    return path


def keldra_jobs(bin_dir, work, source, levels):
    """Compiles source at each level: ([(level, job)], [(level, error)])."""
    jobs, errors = [], []
    for level in levels:
        rom, error = rc.compile_c(bin_dir, work, source, level)
        if error:
            errors.append((level, error))
        else:
            jobs.append((level, (rom, rom[:-4] + ".png", 1.5, ())))
    return jobs, errors


def judge(root, font, count, jobs, later=(8, 20, 40)):
    """For each (level, job): (level, sorted indexes of functions that disagree, problem).
    A program that did not finish or shows broken blocks disagrees as a whole; red is None
    when the emulator gave no picture at all (not a verdict on the program). A busy machine
    runs the emulator late, so an unfinished program is taken again after each of `later`
    seconds."""
    out = []
    snaps = rc.snap_all(root, [j for _, j in jobs])
    for (level, job), error in zip(jobs, snaps):
        for wait in later:
            if not error and "DONE" in rc.read_text(job[1], 1, font):
                break
            error = rc.snap(root, job[0], job[1], wait)
        if error:
            out.append((level, None, error))
            continue
        green, red, problems = rc.read_checks(job[1])
        if "DONE" not in rc.read_text(job[1], 1, font):
            problems.append("the program did not finish")
        if green + len(red) != count:
            problems.append("%d of %d checks shown" % (green + len(red), count))
        out.append((level, red, "; ".join(problems) or None))
    return out


REFERENCE_CHUNK = 15  # test functions per reference program: cc65's code must fit sim65's memory


def reference_check(work, seed, functions, g=gen):
    """Functions of the program of this seed on which cc65 + sim65 and the model disagree:
    ([(index, model, cc65)], problem). The program is checked in parts that fit sim65's
    memory; the model computes every part's checksums afresh."""
    differ, problems = [], []
    for first in range(0, functions, REFERENCE_CHUNK):
        part = list(range(first, min(first + REFERENCE_CHUNK, functions)))
        program, expected = g.make(seed, functions, only=part)
        got = reference(os.path.join(work, "part%d" % first), seed, program, g)
        if got is None:
            return None, "cc65 or sim65 is missing"
        if isinstance(got, str):
            problems.append(got)
            continue
        differ += [(k, v, got[j] if j < len(got) else None)
                   for j, (k, v) in enumerate(zip(part, expected)) if j >= len(got) or got[j] != v]
    return differ, "; ".join(problems) or None


def reference(work, seed, program, g=gen):
    """Checksums that cc65 + sim65 compute for the program, or None when they are missing."""
    if not shutil.which("cl65") or not shutil.which("sim65"):
        return None
    os.makedirs(work, exist_ok=True)
    src = os.path.join(work, "r%d.c" % seed)
    exe = os.path.join(work, "r%d" % seed)
    with open(src, "w") as f:
        f.write(g.reference_text(program, seed))
    r = subprocess.run(["cl65", "-t", "sim6502", "-O", "-o", exe, src], capture_output=True, text=True)
    if r.returncode != 0:
        return "cc65 refused it: " + r.stderr[-500:]
    r = subprocess.run(["sim65", exe], capture_output=True, text=True, errors="replace",
                       timeout=120)
    try:
        return [int(v) for v in r.stdout.split()]
    except ValueError:
        return "sim65 printed: " + r.stdout[-200:]
