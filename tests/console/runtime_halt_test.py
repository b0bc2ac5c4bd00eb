#!/usr/bin/python3
"""What a C program that divides by zero, overflows its stack or returns from main
shows: it halts, with a red screen and a message for the first two."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402

# program: (text expected on row 0 or 1, red screen)
CASES = {
    "divzero": ((0, "DIVISION BY ZERO"), True),
    "divzero32": ((0, "DIVISION BY ZERO"), True),
    "overflow": ((0, "STACK OVERFLOW"), True),
    "runaway": ((0, "STACK OVERFLOW"), True),
    "mainret": ((1, " RETURNED"), False),
}


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    programs = os.path.join(root, "tests", "runtime", "programs")
    font = rc.load_font(os.path.join(root, "runtime", "font.asm"))
    work = rc.scratch("runtime-halt-")
    failures, passed, jobs, names = [], 0, [], []
    for name in CASES:
        rom, error = rc.compile_c(bin_dir, work, os.path.join(programs, name + ".c"), 2)
        if error:
            failures.append(error)
            continue
        jobs.append((rom, rom[:-4] + ".png", 1.5, ()))
        names.append(name)
    errors = [rc.snap(root, *job, until=lambda png, name=name: not judge(name, png, font))
              for name, job in zip(names, jobs)]
    for name, job, error in zip(names, jobs, errors):
        # a screen that never became the expected one is judged as it was last seen
        problems = judge(name, job[1], font) if os.path.exists(job[1]) else [error]
        if problems:
            failures.append(name + ": " + "; ".join(problems))
        else:
            passed += 1
    return rc.finish(failures, passed, work)


def judge(name, png, font):
    (row, text), red_screen = CASES[name]
    problems = []
    shown = rc.read_text(png, row, font)
    if not shown.startswith(text):
        problems.append("row %d shows %r, not %r" % (row, shown, text))
    (w, h), px = rc.pixels(png)
    if rc.is_red(px[w // 2, h - 20]) != red_screen:
        problems.append("the screen is %sred" % ("not " if red_screen else ""))
    if not red_screen and rc.read_checks(png)[0] != 1:
        problems.append("not exactly 1 green block")
    return problems


if __name__ == "__main__":
    sys.exit(main())
