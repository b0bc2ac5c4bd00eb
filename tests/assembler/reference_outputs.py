#!/usr/bin/env python3
"""Assembles every example and test program, and generated programs of every benchmark shape,
and compares each output file (image, symbols, listing, S-records) and the console text with
the checksums that a reference build recorded: a change of speed must not change a byte.

usage: reference_outputs.py BIN_DIR SOURCE_DIR [--record]
  BIN_DIR holds pcewright and neswright; --record writes the list instead of checking it.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SUMS = os.path.join(HERE, 'reference_outputs.txt')
OUTPUTS = ('.pce', '.nes', '.sym', '.lst', '.s28', '.mx', '.iso', '.ovl')


def cases(source):
    """(name, directory to copy, tool, arguments) for every program."""
    found = []
    for profile in ('pce', 'nes'):
        folder = os.path.join(source, 'examples', profile)
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            path = os.path.join(folder, name)
            if not name.endswith('.asm'):
                continue
            with open(path, errors='replace') as f:
                if '; not a main file' in f.read(200):
                    continue
            found.append((f'examples/{profile}/{name}', folder, profile + 'wright', ['-S', '-l', '3', name]))
    e2e = os.path.join(source, 'tests', 'e2e', 'cases')
    for case in sorted(os.listdir(e2e)):
        cmd = os.path.join(e2e, case, 'cmd')
        if not os.path.exists(cmd):
            continue
        folder = os.path.join(e2e, case)
        with open(cmd) as f:
            for line in f:
                if line.startswith('from: '):  # the sources of another case
                    folder = os.path.join(e2e, line.split()[1])
                if line.startswith('run: ') and line.split()[1] in ('pcewright', 'neswright'):
                    words = line.split()[1:]
                    found.append((f'e2e/{case}', folder, words[0], words[1:]))
                    break
    for name in ('card.asm', 'reader.asm'):
        found.append((f'console/cdcard/{name}', os.path.join(source, 'tests', 'console', 'cdcard'), 'pcewright',
                      ['-l', '3', name]))
    return found


def generated(work, source):
    """Benchmark programs, smaller than in the benchmark, written into `work`."""
    sys.path.insert(0, os.path.join(source, 'bench'))
    import shapes
    import run as bench
    found = []
    for name, _, generate in shapes.SHAPES:
        folder = os.path.join(work, 'shape-' + name)
        os.makedirs(folder)
        main = generate(6000).write(folder, 'ours')
        found.append((f'shape/{name}', folder, 'pcewright', ['-raw', '-l', '3', main]))
    for name, (t, _) in (('mixed', bench.generate(6000)), ('labels', bench.generate_labels(6000))):
        folder = os.path.join(work, 'bench-' + name)
        os.makedirs(folder)
        files = {'bench.asm': t.ours}
        if name == 'mixed':
            files['bench_inc.asm'] = bench.include_file()[0]
        for fname, lines in files.items():
            with open(os.path.join(folder, fname), 'w') as f:
                f.write('\n'.join(lines) + '\n')
        with open(os.path.join(folder, 'bench.bin'), 'wb') as f:
            f.write(bytes(i * 7 & 255 for i in range(4096)))
        found.append((f'bench/{name}', folder, 'pcewright', ['-S', '-l', '3', 'bench.asm']))
    return found


def digest(data):
    return hashlib.sha256(data).hexdigest()[:32]


def assemble(bin_dir, work, index, case):
    name, folder, tool, args = case
    run_dir = os.path.join(work, f'run{index}')
    shutil.copytree(folder, run_dir)
    # outputs a `make` left beside the examples are copied too: what the run wrote is what
    # is new or changed
    before = {f: os.stat(os.path.join(run_dir, f)).st_mtime_ns for f in os.listdir(run_dir)}
    done = subprocess.run([os.path.join(bin_dir, tool)] + args, cwd=run_dir, capture_output=True,
                          env={'PATH': '/usr/bin:/bin'})
    sums = [(f'{name} status', str(done.returncode)), (f'{name} console', digest(done.stdout))]
    written = [f for f in os.listdir(run_dir) if before.get(f) != os.stat(os.path.join(run_dir, f)).st_mtime_ns]
    for fname in sorted(written):
        if os.path.splitext(fname)[1].lower() in OUTPUTS:
            with open(os.path.join(run_dir, fname), 'rb') as f:
                sums.append((f'{name} {fname}', digest(f.read())))
    shutil.rmtree(run_dir)
    return sums


def settle(path, sums, record, programs, new=lambda line: False):
    """Writes the (key, checksum) pairs to the list at path, or compares them with it; lines
    for which `new` is true are not in the list by design. Returns the exit status."""
    lines = [f'{key}\t{value}' for key, value in sums]
    if record:
        with open(path, 'w') as f:
            f.write('\n'.join(lines) + '\n')
        print(f'{len(lines)} checksums of {programs} programs written')
        return 0
    with open(path) as f:
        expected = [line.rstrip('\n') for line in f if line.strip()]
    lines = [line for line in lines if not new(line)]
    missing = sorted(set(expected) - set(lines))
    extra = sorted(set(lines) - set(expected))
    for line in missing:
        print('expected:', line)
    for line in extra:
        print('got:     ', line)
    print(f'{len(set(expected) & set(lines))} passed, {len(missing)} failed')
    return 1 if missing or extra else 0


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    bin_dir, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    record = '--record' in sys.argv[3:]
    work = tempfile.mkdtemp(prefix='wright-reference-')
    try:
        # the programs alone, without the run-time library beside them, as when the list was
        # recorded: a library's ipl.bin would change what a CD case without one gives
        alone = os.path.join(work, 'bin')
        os.mkdir(alone)
        for tool in ('pcewright', 'neswright'):
            shutil.copy2(os.path.join(bin_dir, tool), os.path.join(alone, tool))
        bin_dir = alone
        sums = []
        all_cases = cases(source) + generated(os.path.join(work, 'generated'), source)
        for index, case in enumerate(all_cases):
            sums += assemble(bin_dir, work, index, case)
    finally:
        shutil.rmtree(work)
    sys.exit(settle(SUMS, sums, record, len(all_cases)))

if __name__ == '__main__':
    main()
