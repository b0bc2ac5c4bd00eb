#!/usr/bin/env python3
"""Code size of the C test programs: keldra (-O0, -O1, -O2) against cc65 -t pce -Oirs.

    tests/runtime/size_compare.py BIN_DIR

Both compile the same source with SIZE_COMPARE defined (which leaves out the few
checks that use what only this toolchain has: vdc[], vram[], #defpal). Counted:
for keldra the C functions, their trampolines and the string and constant pool;
for cc65 the CODE, RODATA and DATA segments of the object. Neither counts its
run-time library; ours is given on its own line.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = ("ops", "stmt")


def keldra_size(bin_dir, work, name, level):
    subprocess.run([os.path.join(bin_dir, "keldra"), "-O%d" % level, "-DSIZE_COMPARE", "-S", name + ".c"],
                   cwd=work, check=True, capture_output=True)
    out = subprocess.run([os.path.join(bin_dir, "pcewright"), "-S", name + ".s"], cwd=work, check=True,
                         capture_output=True, text=True).stdout
    program = library = 0
    bank = None
    for line in out.splitlines():
        m = re.match(r"BANK\s+(\d+)", line)
        if m:
            bank = int(m.group(1))
            continue
        m = re.search(r"\[\s*(\d+)\]", line)
        if m and bank is not None:
            if bank <= 1:
                library += int(m.group(1))
            elif bank != 3:  # bank 3 holds far data only
                program += int(m.group(1))
    return program, library


def cc65_size(work, name):
    subprocess.run(["cc65", "-t", "pce", "-Oirs", "-DSIZE_COMPARE", name + ".c", "-o", name + "_cc.s"],
                   cwd=work, check=True, capture_output=True)
    subprocess.run(["ca65", "-t", "pce", name + "_cc.s", "-o", name + "_cc.o"], cwd=work, check=True)
    out = subprocess.run(["od65", "--dump-segsize", name + "_cc.o"], cwd=work, check=True,
                         capture_output=True, text=True).stdout
    return sum(int(n) for seg, n in re.findall(r"(\w+):\s+(\d+)", out) if seg in ("CODE", "RODATA", "DATA"))


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="size-")
    try:
        for f in os.listdir(os.path.join(HERE, "programs")):
            shutil.copy(os.path.join(HERE, "programs", f), work)
        print("| program | keldra -O0 | keldra -O1 | keldra -O2 | cc65 -t pce -Oirs |")
        print("|---|---|---|---|---|")
        library = 0
        for name in PROGRAMS:
            sizes = []
            for level in (0, 1, 2):
                size, library = keldra_size(bin_dir, work, name, level)
                sizes.append(size)
            print("| %s.c | %d | %d | %d | %d |" % (name, *sizes, cc65_size(work, name)))
        print("\nrun-time library (start-up, routines, font): %d bytes" % library)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
