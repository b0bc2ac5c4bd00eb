#!/usr/bin/python3
"""Runs every example ROM that tools/build-examples.sh builds in mednafen and checks its screen.

    examples_test.py BIN_DIR SOURCE_ROOT

Examples are examples/pce/*.asm, examples/nes/*.asm and examples/c/*.c (a PC Engine ROM, built
at the default level and again at -O3).
An example NAME.asm (or NAME.c) may ship NAME.check.py beside it with check(png_path) returning an error
text or None; it may also set WAIT (seconds before the snapshot) and KEYS (snap-rom --key
values), or SHOTS, a list of (name, wait, keys) for several runs, each judged by
check(png_path, name). Examples without a checker must at least show more than one flat colour.
"""
import glob
import os
import runpy
import shutil
import subprocess
import sys
import tempfile
import types

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402

# example folder, source pattern, ROM extension (C examples become PC Engine programs)
KINDS = [("pce", "*.asm", ".pce"), ("nes", "*.asm", ".nes"), ("c", "*.c", ".pce")]


def is_main_file(path):
    with open(path, "rb") as f:
        return b"; not a main file" not in f.read(200)


def load_checker(path):
    """An example's foo.check.py, run as a script: its check(), and optional WAIT and KEYS."""
    return types.SimpleNamespace(**runpy.run_path(path))


def not_flat(png_path):
    colours = Image.open(png_path).convert("RGB").getcolors(2)
    if colours is not None and len(colours) == 1:
        return "the screen is one flat colour %s" % (colours[0][1],)
    return None


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="examples-")
    failures = []
    runs = 0
    try:
        shutil.copytree(os.path.join(root, "examples"), os.path.join(work, "examples"))
        build = subprocess.run(["sh", os.path.join(root, "tools", "build-examples.sh"), bin_dir],
                               cwd=work, capture_output=True, text=True)
        if build.returncode != 0:
            print(build.stdout + build.stderr)
            print("FAIL: the examples did not build")
            return 1
        # the C examples again at -O3, the level for games, each in a folder of its own
        c_dir = os.path.join(work, "examples", "c")
        fast_dir = os.path.join(work, "examples", "c-O3")
        shutil.copytree(c_dir, fast_dir)
        for src in sorted(glob.glob(os.path.join(fast_dir, "*.c"))):
            name = os.path.basename(src)
            if os.path.exists(src[:-2] + ".pce"):
                os.remove(src[:-2] + ".pce")
            r = subprocess.run([os.path.join(bin_dir, "keldra"), "-O3", name], cwd=fast_dir,
                               env=rc.environment(), capture_output=True, text=True)
            if r.returncode != 0 or "rror(s)" in r.stdout.replace("0 error(s)", ""):
                print(r.stdout + r.stderr)
                failures.append("c-O3/%s: keldra -O3 failed" % name)
        for kind, pattern, ext in KINDS + [("c-O3", "*.c", ".pce")]:
            for src in sorted(glob.glob(os.path.join(work, "examples", kind, pattern))):
                if src.endswith(".asm") and not is_main_file(src):
                    continue
                base = os.path.splitext(src)[0]
                name = os.path.relpath(base, work)
                rom = base + ext
                if not os.path.isfile(rom):
                    failures.append("%s: no ROM %s was built" % (name, os.path.basename(rom)))
                    continue
                checker = load_checker(base + ".check.py") if os.path.exists(base + ".check.py") else None
                # SHOTS: several runs of the ROM, each (name, wait, keys), each judged by check(png, name)
                shots = getattr(checker, "SHOTS", None) or [
                    (None, getattr(checker, "WAIT", 3), getattr(checker, "KEYS", []))]
                for shot, wait, keys in shots:
                    png = base + ("-" + shot if shot else "") + ".png"
                    what = name + (" (%s)" % shot if shot else "")
                    runs += 1

                    def judge(png, checker=checker, shot=shot):
                        if not checker:
                            return not_flat(png)
                        return checker.check(png, shot) if shot else checker.check(png)
                    # snapshots until the checker is content (a loaded machine runs the example
                    # late); one it never accepts is judged as it was last seen
                    error = rc.snap(root, rom, png, wait, keys, until=lambda p, judge=judge: judge(p) is None)
                    if not os.path.exists(png):
                        failures.append("%s: no snapshot: %s" % (what, error))
                        continue
                    error = judge(png)
                    if error:
                        kept = os.path.join(tempfile.gettempdir(),
                                            os.path.basename(png)[:-4] + "-" + kind + ".png")
                        shutil.copyfile(png, kept)
                        failures.append("%s: %s (screen kept as %s)" % (what, error, kept))
                    else:
                        print("ok: %s" % what)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL: " + f)
    if runs == 0:
        print("FAIL: no example ROM was run")
        return 1
    print("%d passed, %d failed" % (runs - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
