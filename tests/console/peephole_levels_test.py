#!/usr/bin/python3
"""The program of the optimizer's rewrites compiled at -O0, -O1 and -O2 runs on
the console; every check must show a green block at every level."""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402

CHECKS = 25
LEVELS = (0, 1, 2)


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = rc.scratch("peephole-")
    failures, passed, jobs = [], 0, []
    source = os.path.join(work, "src")
    os.makedirs(source)
    shutil.copy(os.path.join(root, "tests", "compiler", "programs", "peephole.c"), source)
    shutil.copy(os.path.join(root, "tests", "runtime", "programs", "check.h"), source)
    for level in LEVELS:
        rom, error = rc.compile_c(bin_dir, work, os.path.join(source, "peephole.c"), level)
        if error:
            failures.append(error)
        else:
            jobs.append((level, (rom, rom[:-4] + ".png", 1.5, ())))
    font = rc.load_font(os.path.join(root, "runtime", "font.asm"))
    results = rc.snap_all(root, [job for _, job in jobs], until=rc.finished(font))
    for (level, job), error in zip(jobs, results):
        what = "peephole at -O%d" % level
        if error:
            failures.append(what + ": " + error)
            continue
        problems = rc.check_blocks(job[1], CHECKS)
        if problems:
            failures.append(what + ": " + "; ".join(problems))
        else:
            passed += 1
    return rc.finish(failures, passed, work)


if __name__ == "__main__":
    sys.exit(main())
