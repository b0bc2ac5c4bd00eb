#!/usr/bin/python3
"""A few random programs of each generator (tests/differential/gen.py in the old dialect,
gen_modern.py in the newer forms; fixed seeds) compiled by keldra at each of the generator's
levels run on the console: every function's checksum must be the one the 16-bit model of the
program computes."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "differential"))
import differential as df  # noqa: E402

# generator: (seeds, functions per program)
RUNS = {"old": ((1, 2, 3), 30), "modern": ((1, 2, 3), 20)}


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    font = df.rc.load_font(os.path.join(root, "runtime", "font.asm"))
    work = df.rc.scratch("differential-")
    failures, passed = [], 0
    for kind, (seeds, functions) in RUNS.items():
        g = df.GENERATORS[kind]
        for seed in seeds:
            passed += run(bin_dir, root, font, work, g, kind, seed, functions, failures)
    return df.rc.finish(failures, passed, work)


def run(bin_dir, root, font, work, g, kind, seed, functions, failures):
    """The program of one seed at each level: the number of levels at which it agrees."""
    passed = 0
    program, expected = g.make(seed, functions)
    name = "%s%d" % ("d" if kind == "old" else "m", seed)
    source = df.write_program(os.path.join(work, name), name, g.keldra_text(program, expected, seed))
    jobs, errors = df.keldra_jobs(bin_dir, work, source, getattr(g, "LEVELS", df.LEVELS))
    failures += ["%s seed %d at -O%d: %s" % (kind, seed, level, e) for level, e in errors]
    for level, red, problem in df.judge(root, font, functions, jobs):
        what = "%s seed %d at -O%d" % (kind, seed, level)
        if red:
            failures.append("%s: functions %s disagree" % (what, ", ".join("t%d" % k for k in red)))
        if problem:
            failures.append("%s: %s" % (what, problem))
        if not red and not problem:
            passed += 1
    return passed


if __name__ == "__main__":
    sys.exit(main())
