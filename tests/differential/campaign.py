#!/usr/bin/python3
"""The long differential campaign: random programs from gen.py (or gen_modern.py with
--generator modern), one seed after the other, at -O0, -O1 and -O2 on the console, each
function's checksum held against the 16-bit model and, when cc65 and sim65 are installed,
against them too.

    campaign.py [--minutes 60] [--first-seed 1000] [--functions 30] [--out DIR]
                [--bin build/bin] [--levels 0,1,2] [--generator old|modern]

Every program on which keldra disagrees with the model is saved in DIR with the names of the
functions and levels, and reduced: the program with only the first disagreeing function (the
model recomputes its checksum) is saved too when it still disagrees. Programs on which cc65
disagrees with the model are saved as reference-<seed>.c for a look: keldra's result on them
is the third vote. DIR/summary.txt holds the counts, rewritten after every program.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import differential as df  # noqa: E402


def run_keldra(a, root, font, work, seed, program, expected, levels):
    name = "d%d" % seed
    source = df.write_program(os.path.join(work, name), name,
                              a.g.keldra_text(program, expected, seed))
    jobs, errors = df.keldra_jobs(a.bin, work, source, levels)
    results = [(level, [], e) for level, e in errors]
    results += df.judge(root, font, len(expected), jobs)
    return source, results


def reference_only(a, out, note):
    first, last = (int(v) for v in a.reference_only.split("-"))
    functions = programs = disagreeing = 0
    for seed in range(first, last + 1):
        work = df.rc.scratch("reference-")
        differ, problem = df.reference_check(work, seed, a.functions, a.g)
        df.rc.shutil.rmtree(work, ignore_errors=True)
        if problem:
            note("seed %d: reference: %s" % (seed, problem[-300:]))
        programs += 1
        functions += a.functions
        if differ:
            disagreeing += 1
            program, _ = a.g.make(seed, a.functions)
            with open(os.path.join(out, "reference-%d.c" % seed), "w") as f:
                f.write("/* cc65 differs from the model in %s */\n"
                        % ", ".join("t%d (model %d, cc65 %s)" % d for d in differ)
                        + a.g.reference_text(program, seed))
    text = ("reference only, seeds %d to %d: %d programs, %d functions, cc65 disagrees with the "
            "model on %d programs\n" % (first, last, programs, functions, disagreeing))
    with open(os.path.join(out, "reference-summary.txt"), "w") as f:
        f.write(text)
    print(text, end="")
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--minutes", type=float, default=60)
    ap.add_argument("--first-seed", type=int, default=1000)
    ap.add_argument("--functions", type=int, default=30)
    ap.add_argument("--out", default="differential-campaign")
    ap.add_argument("--bin", default=None)
    ap.add_argument("--levels", default=None, help="the generator's levels when not given")
    ap.add_argument("--generator", choices=sorted(df.GENERATORS), default="old")
    ap.add_argument("--reference-only", metavar="FIRST-LAST",
                    help="only compare cc65 + sim65 with the model on these seeds (no console)")
    a = ap.parse_args()
    root = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    a.bin = os.path.abspath(a.bin or os.path.join(root, "build", "bin"))
    a.g = df.GENERATORS[a.generator]
    levels = [int(v) for v in a.levels.split(",")] if a.levels else list(getattr(a.g, "LEVELS", df.LEVELS))
    out = os.path.abspath(a.out)
    os.makedirs(out, exist_ok=True)
    font = df.rc.load_font(os.path.join(root, "runtime", "font.asm"))
    end = time.time() + a.minutes * 60
    counts = {"programs": 0, "functions": 0, "runs": 0, "disagreeing programs": 0,
              "disagreeing functions": 0, "reference disagreements (cc65 vs model)": 0,
              "reference disagreements where keldra agrees with the model": 0,
              "generator failures": 0, "seeds retried (no picture from the emulator)": 0,
              "harness errors (seed taken again)": 0}
    seed = a.first_seed
    retried = {}
    log = open(os.path.join(out, "campaign.log"), "a")

    def note(text):
        log.write(time.strftime("%H:%M:%S ") + text + "\n")
        log.flush()

    if a.reference_only:
        return reference_only(a, out, note)
    note("start: %s generator, seeds from %d, %d functions, levels %s"
         % (a.generator, seed, a.functions, levels))
    while time.time() < end:
        work = df.rc.scratch("campaign-")
        try:
            program, expected = a.g.make(seed, a.functions)
        except (AssertionError, RecursionError) as e:
            counts["generator failures"] += 1
            note("seed %d: the generator failed: %r" % (seed, e))
            seed += 1
            continue
        try:
            source, results = run_keldra(a, root, font, work, seed, program, expected, levels)
        except Exception as e:  # noqa: BLE001 - a broken run of the tools is no verdict
            counts["harness errors (seed taken again)"] += 1
            note("seed %d: the run broke: %r" % (seed, e))
            time.sleep(10)
            continue
        bad = {}
        whole = []
        if any(red is None for _, red, _ in results) and retried.get(seed, 0) < 3:
            retried[seed] = retried.get(seed, 0) + 1
            # no picture from the emulator (a loaded machine): no verdict, the seed comes again
            counts["seeds retried (no picture from the emulator)"] += 1
            note("seed %d: no picture from the emulator, taken again" % seed)
            df.rc.shutil.rmtree(work, ignore_errors=True)
            time.sleep(30)
            continue
        for level, red, problem in results:
            counts["runs"] += 1
            if problem:
                whole.append("-O%d: %s" % (level, problem))
            for k in red or []:
                bad.setdefault(k, []).append(level)
        counts["programs"] += 1
        counts["functions"] += len(expected)
        differ, problem = df.reference_check(os.path.join(work, "ref"), seed, a.functions, a.g)
        if differ:
            counts["reference disagreements (cc65 vs model)"] += 1
            if not any(k in bad for k, _, _ in differ) and not whole:
                counts["reference disagreements where keldra agrees with the model"] += 1
            with open(os.path.join(out, "reference-%d.c" % seed), "w") as f:
                f.write("/* cc65 differs from the model in %s; keldra disagrees in %s */\n"
                        % (", ".join("t%d (model %d, cc65 %s)" % d for d in differ), sorted(bad) or "none")
                        + a.g.reference_text(program, seed))
        if problem:
            note("seed %d: reference: %s" % (seed, problem[-300:]))
        if bad or whole:
            counts["disagreeing programs"] += 1
            counts["disagreeing functions"] += len(bad)
            text = open(source).read()
            summary = "; ".join(["t%d at -O%s" % (k, ",".join(map(str, v))) for k, v in sorted(bad.items())]
                                + whole)
            with open(os.path.join(out, "fail-%d.c" % seed), "w") as f:
                f.write("/* keldra disagrees: %s */\n" % summary + text)
            note("seed %d: DISAGREES: %s" % (seed, summary))
            if bad:
                k = min(bad)
                small, small_expected = a.g.make(seed, a.functions, only=[k])
                small_source, small_results = run_keldra(a, root, font, os.path.join(work, "reduced"),
                                                         seed, small, small_expected, bad[k])
                if any(red or problem for _, red, problem in small_results):
                    with open(os.path.join(out, "fail-%d-t%d-reduced.c" % (seed, k)), "w") as f:
                        f.write("/* t%d alone, keldra disagrees at -O%s */\n"
                                % (k, ",".join(map(str, bad[k]))) + open(small_source).read())
        else:
            df.rc.shutil.rmtree(work, ignore_errors=True)
        with open(os.path.join(out, "summary.txt"), "w") as f:
            f.write("seeds %d to %d, levels %s\n" % (a.first_seed, seed, ",".join(map(str, levels))))
            for key, v in counts.items():
                f.write("%s: %d\n" % (key, v))
        seed += 1
    note("end: " + ", ".join("%s %d" % kv for kv in counts.items()))
    print(open(os.path.join(out, "summary.txt")).read(), end="")
    return 1 if counts["disagreeing programs"] else 0


if __name__ == "__main__":
    sys.exit(main())
