#!/usr/bin/env python3
"""Compiles every C example and test program, and generated random programs, at -O0, -O1 and
-O2 and compares each assembler text and keldra's console output with the checksums that a
reference build recorded: C that was accepted before must compile to the same text.

usage: reference_texts.py BIN_DIR SOURCE_DIR [--record]
  BIN_DIR holds keldra; --record writes the list instead of checking it.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'assembler'))
from reference_outputs import digest, settle  # noqa: E402
SUMS = os.path.join(HERE, 'reference_texts.txt')
FOLDERS = ('examples/c', 'tests/runtime/programs', 'tests/compiler/programs')
SEEDS = (101, 202, 303, 404)
# program-specific definitions the console tests compile with as well
DEFINES = {'farcode.c': [[], ['-DFAR_VALUE']]}


def programs(source, work):
    """(name, folder, file) for every program; generated ones are written into `work`."""
    found = []
    for rel in FOLDERS:
        folder = os.path.join(source, rel)
        for name in sorted(os.listdir(folder)):
            if name.endswith('.c'):
                found.append((f'{rel}/{name}', folder, name))
    sys.path.insert(0, os.path.join(source, 'tests', 'differential'))
    import gen
    generated = os.path.join(work, 'generated')
    os.makedirs(generated)
    for seed in SEEDS:
        program, expected = gen.make(seed, 24)
        with open(os.path.join(generated, f'd{seed}.c'), 'w') as f:
            f.write(gen.keldra_text(program, expected, seed))
        found.append((f'generated/d{seed}.c', generated, f'd{seed}.c'))
    return found


def compile_all(keldra, source, work, index, case):
    name, folder, fname = case
    sums = []
    for defines in DEFINES.get(fname, [[]]):
        for level in ('-O0', '-O1', '-O2'):
            run_dir = os.path.join(work, f'run{index}')
            shutil.copytree(folder, run_dir)
            if not os.path.exists(os.path.join(run_dir, 'check.h')):  # the console tests' checks
                shutil.copy2(os.path.join(source, 'tests', 'runtime', 'programs', 'check.h'), run_dir)
            done = subprocess.run([keldra, '-S', level] + defines + [fname], cwd=run_dir,
                                  capture_output=True, env={'PATH': '/usr/bin:/bin'})
            key = ' '.join([name, level] + defines)
            sums += [(f'{key} status', str(done.returncode)),
                     (f'{key} console', digest(done.stdout + b'\0' + done.stderr))]
            text = os.path.join(run_dir, fname[:-2] + '.s')
            if os.path.exists(text):
                with open(text, 'rb') as f:
                    # the header's time of compilation is the one line that may differ
                    body = re.sub(rb'(?m)^; on .*\n', b'', f.read(), count=1)
                    sums.append((f'{key} text', digest(body)))
            shutil.rmtree(run_dir)
    return sums


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    bin_dir, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    record = '--record' in sys.argv[3:]
    work = tempfile.mkdtemp(prefix='keldra-reference-')
    try:
        # keldra alone, so that the names of the library beside it do not enter its messages
        alone = os.path.join(work, 'bin')
        os.mkdir(alone)
        keldra = os.path.join(alone, 'keldra')
        shutil.copy2(os.path.join(bin_dir, 'keldra'), keldra)
        cases = programs(source, work)
        sums = []
        for index, case in enumerate(cases):
            sums += compile_all(keldra, source, work, index, case)
    finally:
        shutil.rmtree(work)
    known = set()
    if os.path.exists(SUMS):
        with open(SUMS) as f:
            known = {line.split(' -O')[0] for line in f if line.strip()}
    # programs written after the list are new C, not C that was accepted before
    sys.exit(settle(SUMS, sums, record, len(cases), lambda line: line.split(' -O')[0] not in known))

if __name__ == '__main__':
    main()
