"""Program shapes written in this assembler's syntax and in the syntax of three fast
6502 assemblers from Debian (64tass, acme, dasm), so that all of them assemble the same
program into the same bytes.

Each program is a run of 8 KB banks, every one assembled at $C000 and filled with $FF to
its end, which is what pcewright's raw image holds. The peers place bank n at offset
n * $2000 of their output with a logical address of $C000 (64tass .logical, acme
!pseudopc, dasm rorg) and fill each bank themselves.

Syntax differences the generators deal with: this assembler forces zero-page addressing
with "<" and writes indirection with brackets; the peers choose zero page by value and
write indirection with parentheses.
"""

SYNTAXES = ('ours', 'tass', 'acme', 'dasm')
BANK_BUDGET = 8000  # bytes placed in a bank before the next one starts


class Program:
    """One program in every syntax: files by name (without extension), each a list of
    lines per syntax."""

    EXT = {'ours': '.asm', 'tass': '.tass', 'acme': '.a', 'dasm': '.dasm'}

    def __init__(self):
        self.files = {}
        self.bank = -1
        self.used = BANK_BUDGET  # the first byte opens bank 0
        self.open_file('main')
        self.syntax_start()

    def open_file(self, name):
        self.current = {s: [] for s in SYNTAXES}
        self.files[name] = self.current

    def add(self, **lines):
        """One line per syntax; `all` stands for every syntax not given."""
        common = lines.get('all')
        for s in SYNTAXES:
            text = lines.get(s, common)
            if text is not None:
                self.current[s].append(text)

    def syntax_start(self):
        self.add(tass='* = $0000', acme='* = $0000', dasm='\tprocessor 6502\n\torg $0000')

    def room(self, size):
        """Opens a new bank when `size` more bytes would not fit the current one."""
        if self.used + size <= BANK_BUDGET:
            self.used += size
            return
        if self.bank >= 0:
            self.close_bank()
        self.bank += 1
        self.used = size
        self.add(ours=f'\t.bank {self.bank}\n\t.org $C000', tass='.logical $c000',
                 acme='!pseudopc $c000 {', dasm='\trorg $c000')

    def close_bank(self):
        self.add(ours=None, tass='.fill $e000 - *, $ff\n.here', acme='!fill $e000 - *, $ff\n}',
                 dasm='\tds $e000 - ., $ff\n\trend')

    def finish(self):
        """Closes the last bank; the main file must be the current one."""
        self.current = self.files['main']
        self.close_bank()

    def size(self):
        return (self.bank + 1) * 8192

    def write(self, directory, syntax):
        """Writes every file of the syntax; returns the main file's name."""
        import os
        ext = self.EXT[syntax]
        for name, lines in self.files.items():
            path = os.path.join(directory, name + ext)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as f:
                f.write('\n'.join(lines[syntax]) + '\n')
        return 'main' + ext


def include_line(name):
    return {'ours': f'\t.include "{name}.asm"', 'tass': f'.include "{name}.tass"',
            'acme': f'!source "{name}.a"', 'dasm': f'\tinclude "{name}.dasm"'}


# Operand forms: (ours, peers, size). The value x is 0..255.
def modes(x):
    w = 0x0300 + x * 13
    return [
        ('lda', f'#${x:02X}', f'#${x:02X}', 2),
        ('lda', f'<${x:02X}', f'${x:02X}', 2),
        ('sta', f'<${x:02X},x', f'${x:02X},x', 2),
        ('ldx', f'<${x:02X},y', f'${x:02X},y', 2),
        ('lda', f'${w:04X}', f'${w:04X}', 3),
        ('sta', f'${w:04X},x', f'${w:04X},x', 3),
        ('lda', f'${w:04X},y', f'${w:04X},y', 3),
        ('lda', f'[${x:02X},x]', f'(${x:02X},x)', 2),
        ('sta', f'[${x:02X}],y', f'(${x:02X}),y', 2),
        ('asl', 'a', 'a', 1),
        ('inc', f'${w:04X}', f'${w:04X}', 3),
        ('cpx', f'#{x}', f'#{x}', 2),
        ('and', f'#%{x:08b}', f'#%{x:08b}', 2),
        ('adc', f'<${x:02X}', f'${x:02X}', 2),
        ('jmp', f'[${w:04X}]', f'(${w:04X})', 3),
        ('bit', f'${w:04X}', f'${w:04X}', 3),
    ]


def instruction(p, op, ours, peer, size, placed=True):
    """One instruction line; `placed` false for a line in a skipped block, which takes no room."""
    if placed:
        p.room(size)
    if op == 'asl':  # the accumulator form: acme wants no operand
        p.add(ours='\tasl a', tass='\tasl a', acme='\tasl', dasm='\tasl')
        return
    p.add(ours=f'\t{op} {ours}', tass=f'\t{op} {peer}', acme=f'\t{op} {peer}', dasm=f'\t{op} {peer}')


def addressing_modes(lines):
    """Instructions in every addressing mode, a label every 50 lines and a loop back to it."""
    p = Program()
    n = 0
    while n < lines:
        p.room(60 * 3 + 2)
        p.used -= 60 * 3 + 2  # keep a block of 50 lines in one bank
        p.add(all=f'b{n}')
        for i in range(48):
            op, ours, peer, size = modes((n + i * 7) & 255)[i % 16]
            instruction(p, op, ours, peer, size)
        p.room(3)
        p.add(all=f'\tjmp b{n}')
        n += 50
    p.finish()
    return p


def conditionals(lines):
    """Nested conditional blocks, about half of the lines skipped."""
    p = Program()
    p.add(ours='ON\t= 1\nOFF\t= 0', tass='ON = 1\nOFF = 0', acme='ON = 1\nOFF = 0', dasm='ON\t= 1\nOFF\t= 0')
    n = 0

    def open_if(cond):
        p.add(ours=f'\t.if {cond}', tass=f'.if {cond}', acme=f'!if {cond} {{', dasm=f'\tif {cond}')

    def else_():
        p.add(ours='\t.else', tass='.else', acme='} else {', dasm='\telse')

    def close():
        p.add(ours='\t.endif', tass='.endif', acme='}', dasm='\tendif')

    def body(k, taken):
        for i in range(k):
            op, ours, peer, size = modes((n + i) & 255)[(n + i) % 9]
            instruction(p, op, ours, peer, size, taken)

    while n < lines:
        outer = (n // 30) & 1  # half of the outer blocks taken
        p.room(3 * 12)
        p.used -= 3 * 12
        cond = 'ON' if outer else 'OFF'
        open_if(cond)
        body(6, outer)
        open_if('ON')
        body(5, outer)
        else_()
        body(5, False)
        close()
        else_()
        body(6, not outer)
        open_if('OFF')
        body(3, False)
        close()
        close()
        n += 33
    p.finish()
    return p


def includes(count=2251):
    """Many small include files, each a few instructions and a label."""
    p = Program()
    for f in range(count):
        name = f'inc/f{f}'
        p.current = p.files['main']
        p.room(36)  # banks change in the main file only: a block may not span files
        p.used -= 36
        p.add(**include_line(name))
        p.open_file(name)
        p.add(all=f'i{f}')
        for i in range(12):
            op, ours, peer, size = modes((f * 3 + i) & 255)[i % 16]
            instruction(p, op, ours, peer, size)
    p.finish()
    return p


def data_lines(lines):
    """Long .db and .dw lines (32 bytes each: dasm writes at most 640 KB)."""
    p = Program()
    for n in range(lines):
        if n % 2:
            values = [(n * 31 + i * 17) & 0xFFFF for i in range(16)]
            p.room(32)
            text = ','.join(f'${v:04X}' for v in values)
            p.add(ours=f'\t.dw {text}', tass=f'\t.word {text}', acme=f'\t!word {text}', dasm=f'\t.word {text}')
        else:
            values = [(n + i * 7) & 255 for i in range(32)]
            p.room(32)
            text = ','.join(str(v) for v in values)
            p.add(ours=f'\t.db {text}', tass=f'\t.byte {text}', acme=f'\t!byte {text}', dasm=f'\t.byte {text}')
    p.finish()
    return p


def labels(lines):
    """A label on every line; a third of the instructions refer to another label."""
    p = Program()
    for n in range(lines):
        kind = n % 3
        if kind == 0:
            p.room(3)
            target = (n * 7919) % lines
            p.add(all=f'a{n}\tlda a{target}')
        elif kind == 1:
            p.room(2)
            p.add(ours=f'a{n}\tsta <${n & 255:02X}', tass=f'a{n}\tsta ${n & 255:02X}',
                  acme=f'a{n}\tsta ${n & 255:02X}', dasm=f'a{n}\tsta ${n & 255:02X}')
        else:
            p.room(1)
            p.add(all=f'a{n}\tinx')
    p.finish()
    return p


def macros(expanded=450000):
    """Macro calls: a body of nine lines with two arguments, called until `expanded` lines."""
    p = Program()
    # 12 bytes a call, so that 50,000 calls stay below dasm's largest output (640 KB)
    body = [('lda', '#\\1'), ('sta', '<\\2'), ('inx', None), ('clc', None), ('adc', '#\\1+1'),
            ('dey', None), ('tay', None), ('txa', None), ('pha', None)]
    size = 12

    def lines_for(syntax, arg1, arg2):
        out = []
        for op, operand in body:
            if operand is None:
                out.append(f'\t{op}')
                continue
            text = operand if syntax == 'ours' else operand.replace('<', '')
            out.append(f'\t{op} ' + text.replace('\\1', arg1).replace('\\2', arg2))
        return '\n'.join(out)

    p.add(ours='store\t.macro\n' + lines_for('ours', '\\1', '\\2') + '\n\t.endm',
          tass='store .macro\n' + lines_for('tass', '\\1', '\\2') + '\n.endm',
          acme='!macro store .a, .b {\n' + lines_for('acme', '.a', '.b') + '\n}',
          dasm='\tmac store\n' + lines_for('dasm', '{1}', '{2}') + '\n\tendm')
    for n in range(expanded // len(body)):
        p.room(size)
        a, b = n & 127, (n * 3) & 127
        p.add(ours=f'\tstore {a}, ${b:02X}', tass=f'\t#store {a}, ${b:02X}', acme=f'\t+store {a}, ${b:02X}',
              dasm=f'\tstore {a}, ${b:02X}')
    p.finish()
    return p


def one_line():
    """A one-line program: what starting the assembler costs."""
    p = Program()
    p.room(1)
    p.add(all='\tnop')
    p.finish()
    return p


# name, description, generator of a program of about `lines` lines
SHAPES = [
    ('modes', 'instructions in every addressing mode, few labels', addressing_modes),
    ('conditionals', 'nested conditional assembly, about half skipped', conditionals),
    ('includes', '2,251 small include files', lambda lines: includes()),
    ('data', 'long .db/.dw lines', lambda lines: data_lines(lines // 6)),
    ('labels', 'a label on every line', labels),
    ('macros', 'macro calls (450,000 lines expanded)', lambda lines: macros()),
    ('startup', 'a one-line program (start-up)', lambda lines: one_line()),
]
