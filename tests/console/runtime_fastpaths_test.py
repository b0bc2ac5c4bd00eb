#!/usr/bin/python3
"""The library's fast paths (tests/runtime/fastpaths/fastpaths.c) at -O0, -O1 and -O2, and the
same with the pushes and stack operators written out in place (INLINE_STACK), which also runs
the operator and statement programs of tests/runtime/programs: every block green."""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402

# program: number of checks it makes
CHECKS = {"fastpaths": 52, "ops": 82, "stmt": 43}


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    programs = os.path.join(root, "tests", "runtime", "programs")
    font = rc.load_font(os.path.join(root, "runtime", "font.asm"))
    work = rc.scratch("runtime-fastpaths-")
    source = os.path.join(work, "source")
    os.makedirs(source)
    for f in os.listdir(programs):
        if f in ("ops.c", "stmt.c") or f.endswith(".h"):
            shutil.copy(os.path.join(programs, f), source)
    shutil.copy(os.path.join(root, "tests", "runtime", "fastpaths", "fastpaths.c"), source)
    for name in CHECKS:
        with open(os.path.join(source, "inline_%s.c" % name), "w") as f:
            f.write("#asmdef INLINE_STACK 1\n#include \"%s.c\"\n" % name)
    builds = [("fastpaths", level) for level in (0, 1, 2)]
    builds += [("inline_fastpaths", level) for level in (0, 1, 2)]
    builds += [("inline_ops", 2), ("inline_stmt", 0), ("inline_stmt", 2)]
    failures, passed, jobs, names = [], 0, [], []
    for name, level in builds:
        rom, error = rc.compile_c(bin_dir, work, os.path.join(source, name + ".c"), level)
        if error:
            failures.append(error)
            continue
        jobs.append((rom, rom[:-4] + ".png", 1.5, ()))
        names.append((name, level))
    for (name, level), job, error in zip(names, jobs, rc.snap_all(root, jobs, until=rc.finished(font))):
        what = "%s at -O%d" % (name, level)
        if error:
            failures.append(what + ": " + error)
            continue
        problem = rc.check_program(root, job, CHECKS[name.replace("inline_", "")], font)
        if problem:
            failures.append(what + ": " + problem)
        else:
            passed += 1
    return rc.finish(failures, passed, work)


if __name__ == "__main__":
    sys.exit(main())
