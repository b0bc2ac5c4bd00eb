#!/usr/bin/python3
"""unsigned and signed arithmetic and conversions against cc65 + sim65: a table of operations
on the edge values 0, 1, 127, 128, 255, 32767, 32768 and 65535, held in arrays of each type,
is folded into one checksum per operation and pair of types. cc65 + sim65 compute the
checksums on the host; the same C, with those checksums as checks, runs through keldra at
-O0, -O1 and -O2 on the console and must show every block green."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402

EDGES = (0, 1, 127, 128, 255, 32767, 32768, 65535)
SHIFTS = (0, 1, 7, 8, 15)
# array name: its C type
ARRAYS = {"UV": "unsigned int", "SV": "int", "CV": "unsigned char", "SCV": "signed char",
          "PV": "char", "HV": "short"}
BINARY = ("+", "-", "*", "/", "%", "<", "<=", ">", ">=", "==", "!=", "&", "|", "^")
PAIRS = (("UV", "UV"), ("SV", "SV"), ("UV", "SV"), ("SV", "UV"), ("SCV", "SV"), ("SCV", "UV"),
         ("CV", "SCV"), ("PV", "HV"), ("SCV", "SCV"), ("SV", "CV"))
# cc65 divides and compares an unsigned char with a signed int as unsigned, where C promotes
# both to int (0 < -1 is false): those pairs are checked for the other operators here and for
# C's meaning in modern_types.c.
CC65_UNSIGNED_CHAR = {("CV", "SCV"), ("PV", "HV"), ("SV", "CV")}
# a value of SV converted on its way: the cast, then what it is read as
CASTS = ("(char)", "(signed char)", "(unsigned char)", "(unsigned)", "(unsigned int)",
         "(int)(signed char)", "(unsigned)(signed char)", "(int)(unsigned char)",
         "(short)", "(signed int)")


def cases():
    """(C function body, description) for every checksum."""
    out = []
    loop = ("\tunsigned int h = 0;\n\tint i, j;\n\tfor (i = 0; i < %d; i++)\n"
            "\t\tfor (j = 0; j < %d; j++) {\n%s\t\t}\n\treturn h;\n")
    for a, b in PAIRS:
        for op in BINARY:
            if (a, b) in CC65_UNSIGNED_CHAR and op in ("/", "%", "<", "<=", ">", ">="):
                continue
            guard = "\t\t\tif (%s[j] == 0) continue;\n" % b if op in "/%" else ""
            body = guard + "\t\t\th = h * 31 + (%s[i] %s %s[j]);\n" % (a, op, b)
            out.append((loop % (len(EDGES), len(EDGES), body), "%s %s %s" % (a, op, b)))
    for a in ARRAYS:
        for op in (">>", "<<"):
            body = "\t\t\th = h * 31 + (%s[i] %s SH[j]);\n" % (a, op)
            out.append((loop % (len(EDGES), len(SHIFTS), body), "%s %s" % (a, op)))
    for cast in CASTS:
        body = "\t\t\th = h * 31 + (%sSV[i] < 0) * 7 + %sUV[i];\n" % (cast, cast)
        out.append((loop % (len(EDGES), 1, body), cast))
    # stores convert too: into each array and read back
    for a in ARRAYS:
        body = "\t\t\tT_%s[0] = UV[i] + j; h = h * 31 + T_%s[0] + (T_%s[0] < 0);\n" % (a, a, a)
        out.append((loop % (len(EDGES), 2, body), "store into " + ARRAYS[a]))
    return out


def program(checks=None):
    """The C text: with checks (the expected checksums) for keldra, else printing for sim65."""
    edges = ", ".join("%du" % v if v > 32767 else str(v) for v in EDGES)
    lines = ['#include "check.h"' if checks else "#include <stdio.h>"]
    for name, ctype in ARRAYS.items():
        lines.append("%s %s[%d] = { %s };" % (ctype, name, len(EDGES), edges))
        lines.append("%s T_%s[1];" % (ctype, name))
    lines.append("int SH[%d] = { %s };" % (len(SHIFTS), ", ".join(map(str, SHIFTS))))
    for k, (body, what) in enumerate(cases()):
        lines.append("/* %s */\nunsigned int f%d(void)\n{\n%s}" % (what, k, body))
    lines.append("int main(void)\n{")
    for k in range(len(cases())):
        if checks:
            lines.append("\tcheck(f%d() == %du);" % (k, checks[k]))
        else:
            lines.append('\tprintf("%%u\\n", f%d());' % k)
    if checks:
        lines.append('\tput_string("DONE", 20, 1);')
    lines.append("\treturn 0;\n}\n")
    return "\n".join(lines)


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = rc.scratch("unsigned-oracle-")
    failures, passed = [], 0
    if not shutil.which("cl65") or not shutil.which("sim65"):
        return rc.finish(["cc65 and sim65 are needed (tools/deps.sh test installs them)"], 0, work)
    src = os.path.join(work, "oracle.c")
    with open(src, "w") as f:
        f.write(program())
    exe = os.path.join(work, "oracle")
    r = subprocess.run(["cl65", "-t", "sim6502", "-O", "-o", exe, src], capture_output=True, text=True)
    if r.returncode != 0:
        return rc.finish(["cc65 refused the program: " + r.stderr[-800:]], 0, work)
    r = subprocess.run(["sim65", exe], capture_output=True, text=True, timeout=300)
    expected = [int(v) for v in r.stdout.split()]
    if len(expected) != len(cases()):
        return rc.finish(["sim65 printed %d values, not %d" % (len(expected), len(cases()))], 0, work)
    where = os.path.join(work, "keldra")
    os.makedirs(where)
    shutil.copy(os.path.join(root, "tests", "runtime", "programs", "check.h"), where)
    source = os.path.join(where, "unsigned_oracle.c")
    with open(source, "w") as f:
        f.write(program(expected))
    font = rc.load_font(os.path.join(root, "runtime", "font.asm"))
    jobs, levels = [], []
    for level in (0, 1, 2):
        rom, error = rc.compile_c(bin_dir, work, source, level)
        if error:
            failures.append(error)
            continue
        jobs.append((rom, rom[:-4] + ".png", 1.5, ()))
        levels.append(level)
    what = [w for _, w in cases()]
    for level, job, error in zip(levels, jobs, rc.snap_all(root, jobs, until=rc.finished(font))):
        if error:
            failures.append("-O%d: %s" % (level, error))
            continue
        green, red, problems = rc.read_checks(job[1])
        if red:
            failures.append("-O%d differs from cc65 + sim65 in: %s" %
                            (level, "; ".join(what[k] for k in red if k < len(what))))
        elif problems or green != len(what):
            failures.append("-O%d: %d of %d checks green %s" % (level, green, len(what), problems))
        else:
            passed += 1
    return rc.finish(failures, passed, work)


if __name__ == "__main__":
    sys.exit(main())
