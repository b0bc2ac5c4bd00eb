#!/usr/bin/python3
"""The modern-C check programs built with cc65 for sim65 and run on the host: every check the
console test counts in keldra's build holds there too, so both compilers meet the same values."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from runtime_c_test import PROGRAMS  # noqa: E402

MODERN = ["modern_syntax", "modern_macros", "careless_values"]


def main():
    root = os.path.abspath(sys.argv[2])
    programs = os.path.join(root, "tests", "runtime", "programs")
    if not shutil.which("cl65") or not shutil.which("sim65"):
        print("cc65 or sim65 is missing (tools/deps.sh test installs them)")
        return 1
    failures = []
    work = tempfile.mkdtemp(prefix="modern-host-")
    try:
        for name in MODERN:
            exe = os.path.join(work, name + ".prg")
            # a copy, so that the object file cc65 writes beside it stays out of the sources
            shutil.copy2(os.path.join(programs, name + ".c"), work)
            built = subprocess.run(["cl65", "-t", "sim6502", "-O", "-I", programs, "-o", exe,
                                    name + ".c"], capture_output=True, text=True, cwd=work)
            if built.returncode != 0:
                failures.append("%s: cc65 refused it: %s" % (name, built.stderr[-800:]))
                continue
            ran = subprocess.run(["sim65", exe], capture_output=True, text=True, timeout=120)
            want = "%d checks, 0 failed" % PROGRAMS[name]
            if ran.returncode != 0 or want not in ran.stdout:
                failures.append("%s: sim65 printed %r (status %d), wanted %r"
                                % (name, ran.stdout[-500:], ran.returncode, want))
    finally:
        shutil.rmtree(work)
    for f in failures:
        print("FAIL:", f)
    print("%d programs, %d failed" % (len(MODERN), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
