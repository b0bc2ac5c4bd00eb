#!/usr/bin/python3
"""C test programs compiled by keldra at -O0, -O1, -O2 and -O3 run on the console;
every check must show a green block and none a red one."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402

# program: number of checks it makes
PROGRAMS = {"ops": 82, "stmt": 43, "lib": 33, "banks": 27, "computes": 40, "farcode": 8,
            "strmem": 11, "long": 20, "maps": 10, "screen": 10, "pads": 6,
            # modern C, and the same checks in the old form where it has one
            "modern_functions": 16, "old_functions": 16, "modern_types": 42,
            "modern_init": 23, "old_init": 23, "modern_syntax": 36, "modern_macros": 18,
            "pointer_arrays": 17, "vsync": 4, "careless_values": 12,
            "modern_values": 42, "headers": 14,
            # the shapes whose code -O3 chooses from the call graph and the types
            "frames": 16}
LEVELS = (0, 1, 2, 3)
# Programs -O3 does not build yet, each with what it lacks.
NOT_AT_O3 = {}
# Programs in C that only the typed tree (-O3) takes yet: a pointer to a function.
ONLY_AT_O3 = {"frames"}
# keys pressed after the first wait, for programs that wait for the pad
KEYS = {"pads": ("Return:0.5",)}


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    programs = os.path.join(root, "tests", "runtime", "programs")
    font = rc.load_font(os.path.join(root, "runtime", "font.asm"))
    work = rc.scratch("runtime-c-")
    failures, passed, jobs, names = [], 0, [], []
    for name in PROGRAMS:
        for level in LEVELS:
            if level == 3 and name in NOT_AT_O3:
                continue
            if level != 3 and name in ONLY_AT_O3:
                continue
            rom, error = rc.compile_c(bin_dir, work, os.path.join(programs, name + ".c"), level)
            if error:
                failures.append(error)
                continue
            jobs.append((rom, rom[:-4] + ".png", 1.5, KEYS.get(name, ())))
            names.append((name, level))
    # a function past the banks a function value can name: refused when built, not a hang
    rom, error = rc.compile_c(bin_dir, work, os.path.join(programs, "farcode.c"), 2, ("-DFAR_VALUE",))
    if rom or "first five banks of C code" not in error:
        failures.append("farcode -DFAR_VALUE was not refused: %s" % error)
    else:
        passed += 1
    for (name, level), job, error in zip(names, jobs, rc.snap_all(root, jobs, until=rc.finished(font))):
        what = "%s at -O%d" % (name, level)
        if error:
            failures.append(what + ": " + error)
            continue
        problem = rc.check_program(root, job, PROGRAMS[name], font)
        if problem:
            failures.append(what + ": " + problem)
        else:
            passed += 1
    return rc.finish(failures, passed, work)


if __name__ == "__main__":
    sys.exit(main())
