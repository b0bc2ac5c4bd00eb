#!/usr/bin/env python3
"""Times pcewright against ca65 + ld65 on two generated programs of about 100,000 lines.

The program exists twice, once in each assembler's syntax: zero-page and BSS variables,
macros (one calling another, one with a unique local label), a user function, blocks of code
in many addressing modes with local loops and forward references, data tables, an include
file, a binary include, and procedures called from every bank (plain subroutines in the
ca65 version, which has no procedure packing). Each assembler runs a few times; the best
wall time counts, and the best processor time (user and system), which a busy machine
disturbs less; the ratios are given for both. Peak memory is the largest resident size of any
pcewright run.

ca65's time grows faster than the number of lines on this program (mostly with the number
of macro expansions), so the ratio depends on --lines; the default is the size of a game.

The second program is heavy with symbols: nearly every line carries a label, a third of the
instructions refer to one, and constants and local labels are many, so that it measures the
symbol lookups rather than the macro expansions.

With --peers it compares instead with the fast assemblers of Debian (64tass, acme, dasm) on
the program shapes of shapes.py: the same program in each syntax, the same bytes out (checked),
runs interleaved (one of each tool in turn, eleven rounds by default after an untimed one,
with the programs flushed to disk first), the minimum processor time of each tool counted,
and for each shape the ratio of the fastest peer's time to ours (above 1: we are faster).
A peer that is not installed is skipped with a note; acme writes at most 64 KB and xa65 has a
16-bit address space too, so acme runs only where the program fits and xa65 not at all.

usage: bench/run.py [--lines N] [--runs N] [--pcewright PATH] [--keep DIR] [--check]
       bench/run.py --peers [--shape NAME] [--lines N] [--runs N] [--pcewright PATH] [--keep DIR] [--check]
"""
import argparse
import os
import shutil
import sys
import tempfile

from timing import measure, run as run_once
import shapes

BLOCK_BYTES = 104       # upper bound of the bytes one block of code produces
BANK_BUDGET = 7800      # bytes placed in a bank before the next one starts
PROC_BYTES = 64         # upper bound of one procedure
BLOCKS_PER_PROC = 16    # one procedure for this many blocks


class Twin:
    """Collects the same program in both syntaxes, line by line."""

    def __init__(self):
        self.ours = []
        self.theirs = []

    def both(self, ours, theirs=None):
        self.ours.append(ours)
        self.theirs.append(ours if theirs is None else theirs)


def prologue(t):
    t.both('\t.include "bench_inc.asm"', '\t.include "bench_inc.s"')
    t.both('\t.zp', '\t.zeropage')
    for i in range(0, 16, 2):
        t.both(f'zp{i}\t.ds 2', f'zp{i}:\t.res 2')
    t.both('\t.bss')
    for i in range(8):
        t.both(f'buf{i}\t.ds 64', f'buf{i}:\t.res 64')
    t.both('\t.code')


def include_file():
    ours = [
        '; macros and constants shared by the benchmark',
        'SCREEN\t= $2200',
        'LIMIT\t.equ 200',
        'scale\t.func (\\1)*3+1',
        'addw\t.macro',
        '\tlda \\1',
        '\tclc',
        '\tadc #low(\\2)',
        '\tsta \\1',
        '\tlda \\1+1',
        '\tadc #high(\\2)',
        '\tsta \\1+1',
        '\t.endm',
        'incw\t.macro',
        '\taddw \\1, 1',
        '\t.endm',
        'waitz\t.macro',
        '.w\\@:\tlda \\1',
        '\tbne .w\\@',
        '\t.endm',
    ]
    theirs = [
        '; macros and constants shared by the benchmark',
        '\t.setcpu "huc6280"',
        'SCREEN\t= $2200',
        'LIMIT\t= 200',
        '.define scale(v) ((v)*3+1)',
        '.macro addw dest, val',
        '\tlda dest',
        '\tclc',
        '\tadc #<(val)',
        '\tsta dest',
        '\tlda dest+1',
        '\tadc #>(val)',
        '\tsta dest+1',
        '.endmacro',
        '.macro incw dest',
        '\taddw dest, 1',
        '.endmacro',
        '.macro waitz addr',
        '.local w',
        'w:\tlda addr',
        '\tbne w',
        '.endmacro',
    ]
    return ours, theirs


def block(t, n, proc):
    z = (n % 4) * 2
    t.both(f'blk{n}:\tlda #{n}&255')
    t.both(f'\tsta <zp{z}', f'\tsta zp{z}')
    t.both('\tldx #0')
    t.both(f'.loop:\tlda table{n},x', f'@loop:\tlda table{n},x')
    t.both(f'\tsta buf{n % 8},x')
    t.both('\tinx')
    t.both('\tcpx #16')
    t.both('\tbne .loop', '\tbne @loop')
    t.both(f'\taddw <zp{z}, {n}*3', f'\taddw zp{z}, {n}*3')
    t.both(f'\tincw <zp{(z + 2) % 16}', f'\tincw zp{(z + 2) % 16}')
    t.both(f'\twaitz <zp{(z + 4) % 16}', f'\twaitz zp{(z + 4) % 16}')
    t.both('\tldy #2')
    t.both(f'\tlda [zp{z}],y', f'\tlda (zp{z}),y')
    t.both(f'\tsta [zp{(z + 6) % 16}]', f'\tsta (zp{(z + 6) % 16})')
    t.both(f'\tlda #scale({n}&63)')
    t.both(f'\tcmp #LIMIT')
    t.both('\tbcs .skip', '\tbcs @skip')
    t.both(f'\tcall proc{proc}', f'\tjsr proc{proc}')
    t.both(f'\tlda SCREEN+{n % 32},x')
    t.both(f'\tsta buf{(n + 1) % 8}+{n % 32},y')
    t.both(f'\tjsr blk{n}', f'\tjsr blk{n}')
    t.both('.skip:\tinc <zp0', '@skip:\tinc zp0')
    t.both('\trts')
    t.both(f'table{n}:\t.db ' + ','.join(str((n + i) & 255) for i in range(16)),
           f'table{n}:\t.byte ' + ','.join(str((n + i) & 255) for i in range(16)))
    t.both(f'\t.dw blk{n}, table{n}, {n}', f'\t.word blk{n}, table{n}, {n}')


def procedure(t, k):
    t.both(f'proc{k}\t.proc', f'proc{k}:')
    t.both(f'\tlda <zp{k % 8 * 2}', f'\tlda zp{k % 8 * 2}')
    t.both('\tbeq .done', '\tbeq @done')
    t.both('\tldx #7')
    t.both(f'.next:\tlda buf{k % 8},x', f'@next:\tlda buf{k % 8},x')
    t.both('\tasl a')
    t.both('\trol a')
    t.both(f'\tsta buf{(k + 1) % 8},x')
    t.both('\tdex')
    t.both('\tbpl .next', '\tbpl @next')
    t.both(f'\ttam #{k % 8}', f'\ttam #{1 << (k % 8)}')
    t.both(f'\tincw <zp{k % 8 * 2}', f'\tincw zp{k % 8 * 2}')
    t.both('.done:\trts', '@done:\trts')
    t.both('\t.endp', '')


def generate(lines):
    t = Twin()
    prologue(t)
    per_block = 25
    blocks = max(1, (lines - 40) * BLOCKS_PER_PROC // (per_block * BLOCKS_PER_PROC + 14))
    procs = (blocks + BLOCKS_PER_PROC - 1) // BLOCKS_PER_PROC
    bank, used = 0, BANK_BUDGET
    for n in range(blocks):
        if used + BLOCK_BYTES > BANK_BUDGET:
            bank += 1
            used = 0
            t.both(f'\t.bank {bank}', f'\t.segment "BANK{bank}"')
            t.both('\t.org $C000', '')
            if n == 0:
                t.both('\t.incbin "bench.bin"')
                used += 4096
        block(t, n, n // BLOCKS_PER_PROC)
        used += BLOCK_BYTES
    # ca65 has no packing: its procedures go into banks of their own after the code
    per_bank = BANK_BUDGET // PROC_BYTES
    proc_banks = 0
    for k in range(procs):
        if k % per_bank == 0:
            proc_banks += 1
            t.theirs.append(f'\t.segment "BANK{bank + proc_banks}"')
        procedure(t, k)
    return t, bank + proc_banks


LABEL_LINES_PER_BANK = 2400   # at most 3 bytes a line: under 8 KB a bank


def generate_labels(lines):
    """The symbol-heavy program: labels, references to them, constants and locals."""
    t = Twin()
    t.both('\t.zp', '\t.zeropage')
    t.both('zv\t.ds 2', 'zv:\t.res 2')
    t.both('\t.code')
    bank = 0
    labels = max(1, lines - 8)
    for n in range(labels):
        if n % LABEL_LINES_PER_BANK == 0:
            bank += 1
            t.both(f'\t.bank {bank}', f'\t.segment "BANK{bank}"')
            t.both('\t.org $C000', '')
        kind = n % 6
        if kind == 0:
            t.both(f'k{n}\t= {n & 0xFFFF}', f'k{n}\t= {n & 0xFFFF}')
        elif kind == 1:
            t.both(f'g{n}:\tlda #k{n - 1}&255', f'g{n}:\tlda #<k{n - 1}')
        elif kind == 2:
            # forward and backward references across the whole program
            target = (n * 7919) % labels
            target -= target % 6
            target += 1
            if target >= labels:
                target -= 6
            t.both(f'.l{n}:\tsta g{target}', f'@l{n}:\tsta g{target}')
        elif kind == 3:
            t.both(f'.m{n}:\tinc <zv', f'@m{n}:\tinc zv')
        elif kind == 4:
            t.both(f'.n{n}:\tbne .m{n - 1}', f'@n{n}:\tbne @m{n - 1}')
        else:
            t.both(f'h{n}:\tjsr g{n - 4}', f'h{n}:\tjsr g{n - 4}')
    return t, bank


def linker_config(last_bank):
    memory = []
    segments = []
    for b in range(1, last_bank + 1):
        memory.append(f'  B{b}: start = $C000, size = $2000, file = %O, fill = yes;')
        segments.append(f'  BANK{b}: load = B{b}, type = ro;')
    return ('MEMORY {\n  ZP: start = $0, size = $100, type = rw;\n'
            '  RAM: start = $2200, size = $1E00, type = rw;\n'
            + '\n'.join(memory) + '\n}\nSEGMENTS {\n'
            '  ZEROPAGE: load = ZP, type = zp;\n  BSS: load = RAM, type = bss;\n'
            '  CODE: load = B1, type = ro, optional = yes;\n'
            + '\n'.join(segments) + '\n}\n')


def assembler_failed(text):
    return 'error' in text.lower()


def compare(name, t, last_bank, extra_files, pcewright, runs, keep):
    """Writes one program in both syntaxes, times both assemblers and prints the result."""
    work = os.path.join(keep, name) if keep else tempfile.mkdtemp(prefix=f'wright-bench-{name}-')
    os.makedirs(work, exist_ok=True)
    files = dict(extra_files, **{'bench.asm': t.ours, 'bench.s': t.theirs})
    for fname, lines in files.items():
        with open(os.path.join(work, fname), 'w') as f:
            f.write('\n'.join(lines) + '\n')
    with open(os.path.join(work, 'bench.bin'), 'wb') as f:
        f.write(bytes(i * 7 & 255 for i in range(4096)))
    with open(os.path.join(work, 'bench.cfg'), 'w') as f:
        f.write(linker_config(last_bank))

    ours = [[pcewright, '-raw', 'bench.asm']]
    theirs = [['ca65', '-o', 'bench.o', 'bench.s'], ['ld65', '-C', 'bench.cfg', '-o', 'bench.bin.out', 'bench.o']]
    t_ours, cpu_ours, peak_ours = measure(ours, work, runs, assembler_failed)
    t_theirs, cpu_theirs, _ = measure(theirs, work, max(1, runs // 2), assembler_failed)

    source_lines = sum(len(v) for k, v in files.items() if k.endswith('.asm'))
    banks = os.path.getsize(os.path.join(work, 'bench.pce')) // 8192
    print(f'{name}: {source_lines} lines ({len(t.ours)} in the main file), {banks} banks of 8 KB, in {work}')
    print(f'  pcewright:   {t_ours * 1000:8.1f} ms wall {cpu_ours * 1000:8.1f} ms processor'
          f'   peak memory {peak_ours / 1024:.1f} MB')
    print(f'  ca65 + ld65: {t_theirs * 1000:8.1f} ms wall {cpu_theirs * 1000:8.1f} ms processor')
    wall_ratio, cpu_ratio = t_theirs / t_ours, cpu_theirs / max(cpu_ours, 1e-3)
    print(f'  ratio:       {wall_ratio:8.1f} x faster (wall), {cpu_ratio:.1f} x (processor)')
    if not keep:
        shutil.rmtree(work)
    return max(wall_ratio, cpu_ratio), peak_ours / 1024


PEERS = {
    'tass': ('64tass', lambda main: ['64tass', '-X', '--nostart', '-q', '-o', 'out.tass.bin', main], 'out.tass.bin'),
    'acme': ('acme', lambda main: ['acme', '-f', 'plain', '-o', 'out.acme.bin', main], 'out.acme.bin'),
    'dasm': ('dasm', lambda main: ['dasm', main, '-f3', '-oout.dasm.bin'], 'out.dasm.bin'),
}
ACME_MAX = 65536


def compare_peers(name, what, program, pcewright, runs, keep):
    """Times one shape with pcewright and every peer found; returns (ratio, peak MB, row)."""
    work = os.path.join(keep, name) if keep else tempfile.mkdtemp(prefix=f'wright-peers-{name}-')
    os.makedirs(work, exist_ok=True)
    tools = {'ours': [os.path.abspath(pcewright), '-raw', program.write(work, 'ours')]}
    outputs = {'ours': 'main.pce'}
    notes = []
    for syntax, (tool, command, output) in PEERS.items():
        if not shutil.which(tool):
            notes.append(f'{tool} not installed')
            continue
        if syntax == 'acme' and program.size() > ACME_MAX:
            notes.append('acme: more than 64 KB')
            continue
        tools[syntax] = command(program.write(work, syntax))
        outputs[syntax] = output
    # the programs just written are flushed first, and each tool runs once untimed: writing
    # them back and the first reads of a tool disturbed whichever shape came first
    os.sync()
    for syntax, command in tools.items():
        run_once(command, work, assembler_failed if syntax == 'ours' else (lambda text: False))
    best = {}
    peak = 0
    for _ in range(runs):
        for syntax, command in tools.items():
            failed = assembler_failed if syntax == 'ours' else (lambda text: False)
            _, used, rss = run_once(command, work, failed)
            best[syntax] = min(best.get(syntax, used), used)
            if syntax == 'ours':
                peak = max(peak, rss)
    with open(os.path.join(work, outputs['ours']), 'rb') as f:
        ours = f.read()
    for syntax in tools:
        with open(os.path.join(work, outputs[syntax]), 'rb') as f:
            if f.read() != ours:
                sys.exit(f'{name}: {PEERS[syntax][0]} wrote other bytes than pcewright (in {work})')
    lines = sum(len('\n'.join(f['ours']).split('\n')) for f in program.files.values())
    peers = {PEERS[s][0]: t for s, t in best.items() if s != 'ours'}
    fastest = min(peers, key=peers.get)
    ratio = peers[fastest] / max(best['ours'], 1e-4)
    print(f'{name}: {what}; {lines} lines in {len(program.files)} files, {len(ours) // 1024} KB, in {work}')
    print(f'  pcewright {best["ours"] * 1000:7.1f} ms, peak {peak / 1024:.1f} MB; '
          + ', '.join(f'{tool} {t * 1000:.1f} ms' for tool, t in peers.items())
          + (f' ({"; ".join(notes)})' if notes else ''))
    print(f'  ratio {ratio:.2f} against {fastest}')
    if not keep:
        shutil.rmtree(work)
    row = f'| {what} | {best["ours"] * 1000:.0f} ms | {fastest} {peers[fastest] * 1000:.0f} ms | {ratio:.2f} |'
    return ratio, peak / 1024, row


def main_peers(opts):
    chosen = [s for s in shapes.SHAPES if not opts.shape or s[0] in opts.shape.split(',')]
    results = []
    load = os.getloadavg()[0]
    for name, what, generate_shape in chosen:
        results.append(compare_peers(name, what, generate_shape(opts.lines), opts.pcewright, opts.runs or 11, opts.keep))
    # times on a shared machine depend on what else runs: the load goes with them
    print(f'\nload average {load:.1f} at the start, {os.getloadavg()[0]:.1f} at the end, on {os.cpu_count()} processors')
    print('\n| program shape | pcewright | fastest peer | ratio |\n|---|---|---|---|')
    for _, _, row in results:
        print(row)
    if opts.check:
        bad = [row for ratio, peak, row in results if ratio < 1.0 or peak > 64]
        if bad:
            sys.exit('slower than the fastest peer or above 64 MB:\n' + '\n'.join(bad))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--lines', type=int, default=100000)
    parser.add_argument('--runs', type=int, help='rounds of runs (default 5, with --peers 11: the minimum of a '
                        'few millisecond runs needs more of them on a virtual machine)')
    parser.add_argument('--pcewright', default=os.path.join(here, '..', 'build', 'bin', 'pcewright'))
    parser.add_argument('--keep', help='generate into this directory and keep it')
    parser.add_argument('--check', action='store_true',
                        help='fail unless pcewright is 20 times faster within 64 MB on both programs')
    parser.add_argument('--peers', action='store_true', help='compare with 64tass, acme and dasm on every shape')
    parser.add_argument('--shape', help='with --peers: only these shapes (names separated by commas)')
    opts = parser.parse_args()
    if opts.peers:
        if not os.access(opts.pcewright, os.X_OK):
            sys.exit(f'{opts.pcewright} not found; build it with make')
        return main_peers(opts)

    pcewright = os.path.abspath(opts.pcewright)
    for tool in ('ca65', 'ld65'):
        if not shutil.which(tool):
            sys.exit(f'{tool} not found (Debian package cc65)')
    if not os.access(pcewright, os.X_OK):
        sys.exit(f'{pcewright} not found; build it with make')

    t, last_bank = generate(opts.lines)
    inc_ours, inc_theirs = include_file()
    results = [compare('mixed', t, last_bank, {'bench_inc.asm': inc_ours, 'bench_inc.s': inc_theirs},
                       pcewright, opts.runs or 5, opts.keep)]
    t, last_bank = generate_labels(opts.lines * 9 // 10)
    results.append(compare('labels', t, last_bank, {}, pcewright, opts.runs or 5, opts.keep))
    if opts.check:
        bad = [f'{r:.1f}x, {m:.1f} MB' for r, m in results if r < 20 or m > 64]
        if bad:
            sys.exit('below 20 times faster or above 64 MB: ' + '; '.join(bad))


if __name__ == '__main__':
    main()
