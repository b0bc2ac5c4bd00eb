#!/usr/bin/python3
"""A few random programs of tests/differential/gen.py (the old dialect; fixed seeds) compiled by
keldra at -O0, -O1, -O2 and -O3 run on the console: every function's checksum must be the one the
16-bit model of the program computes. modern_differential_test.py does the same for
gen_modern.py (the newer forms) with the helpers here."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "differential"))
import differential as df  # noqa: E402

# generator: (seeds, functions per program)
RUNS = {"old": ((1, 2, 3), 30), "modern": ((1, 2, 3), 20)}


def model_faults():
    """The model against values C gives with a 16-bit int (the issue's reduced cases among them)."""
    g = df.gen_modern
    O = g.Obj
    x, c, uc, u, sh = O("x", "int"), O("c", "schar"), O("uc", "uchar"), O("u", "uint"), O("sh", "short")
    arr = O("a", "schar", 4)
    V, K, B, A = g.Var, g.Const, g.Binary, g.Assign
    cases = [  # (start values, expression, C's value)
        ({"x": 5}, B("/", A(V(x), "^", K(1000, "uint")), K(-7)), -143),
        ({"x": -100}, B("/", A(V(x), "+", K(1, "uint")), K(7)), -14),
        ({"c": -5}, B("<", A(V(c), "+", K(1, "uint")), K(0)), 1),
        ({"uc": 5}, B("<", B("-", A(V(uc), "+", K(1, "uint")), K(300)), K(0)), 1),
        ({"x": -100}, A(V(x), "/", K(2, "uint")), 32718),
        ({"c": 100}, A(V(c), "*", K(2, "uint")), -56),
        ({}, B(">", B("-", g.SizeOf("(char)", 1), K(2)), K(0)), 1),
        ({}, B("%", B("-", g.SizeOf("(char)", 1), K(2)), K(1000)), 535),
        ({"uc": 97}, B("-", B("<", K(7), K(-129)), V(uc)), -97),
        ({"uc": 200}, B("/", V(uc), K(-7)), -28),
        ({"u": 40000}, B(">>", V(u), K(15)), 1),
        ({"x": -8}, B(">>", V(x), K(1, "uint")), -4),
        ({"sh": -1, "u": 1}, B("<", V(sh), V(u)), 0),
        ({"c": -1, "uc": 1}, B("<", V(c), V(uc)), 1),
        ({"x": 1}, g.Cond(V(x), g.Cast("uchar", "unsigned char", K(-1)), g.Cast("schar", "signed char", K(-1))), 255),
        ({"x": 0}, g.Cond(V(x), K(1, "uint"), K(-1)), 65535),
        ({"a": [1, -56, 3, 0]}, g.Element(arr, K(1), "star"), -56),
        ({"a": [1, -56, 3, 0]}, g.Element(arr, K(1), "starplus", 1), 3),
        ({"x": 3}, g.IncDec(V(O("uc", "uchar")), "--", True), 255),
    ]
    faults = []
    for k, (vals, e, want) in enumerate(cases):
        f = g.Frame(g.Frame())
        f.glob.vals = {"uc": 0, **vals}
        got = e.ev(f, None)
        if got != want:
            faults.append("model case %d (%s): %s, C gives %s" % (k, e.c(), got, want))
    return faults


def main(kinds=("old",), check_model=False):
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    font = df.rc.load_font(os.path.join(root, "runtime", "font.asm"))
    work = df.rc.scratch("differential-")
    failures = model_faults() if check_model else []
    passed = 1 if check_model and not failures else 0
    for kind in kinds:
        seeds, functions = RUNS[kind]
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
