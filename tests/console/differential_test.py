#!/usr/bin/python3
"""A few random programs (tests/differential/gen.py, fixed seeds) compiled by keldra at -O0,
-O1, -O2 and -O3 run on the console: every function's checksum must be the one the 16-bit model
of the program computes."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "differential"))
import differential as df  # noqa: E402

SEEDS = (1, 2, 3)
FUNCTIONS = 30


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    font = df.rc.load_font(os.path.join(root, "runtime", "font.asm"))
    work = df.rc.scratch("differential-")
    failures, passed = [], 0
    for seed in SEEDS:
        program, expected = df.gen.make(seed, FUNCTIONS)
        name = "d%d" % seed
        source = df.write_program(os.path.join(work, name), name,
                                  df.gen.keldra_text(program, expected, seed))
        jobs, errors = df.keldra_jobs(bin_dir, work, source, df.LEVELS)
        failures += ["seed %d at -O%d: %s" % (seed, level, e) for level, e in errors]
        for level, red, problem in df.judge(root, font, FUNCTIONS, jobs):
            what = "seed %d at -O%d" % (seed, level)
            if red:
                failures.append("%s: functions %s disagree" % (what, ", ".join("t%d" % k for k in red)))
            if problem:
                failures.append("%s: %s" % (what, problem))
            if not red and not problem:
                passed += 1
    return df.rc.finish(failures, passed, work)


if __name__ == "__main__":
    sys.exit(main())
