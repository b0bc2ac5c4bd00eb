#!/usr/bin/python3
"""Random C programs in keldra's dialect, and a 16-bit model that runs them on the host.

A program is a set of test functions t0, t1, ... that each return a checksum, a few helper
functions they call, and globals they share. The generator builds every program as a tree,
so it can both write it as C and run it: the model is what C says for a 16-bit int and an
unsigned 8-bit char. Programs are free of undefined behaviour by construction: divisors are
never 0 (nor -1 under a possible -32768), shift counts lie in 0..15, every index and pointer
stays inside its array, and an expression changes at most one object, which it reads
nowhere else. Loops are bounded by counters nothing else writes.

    gen.py SEED [--functions N] [--out DIR]   writes DIR/d<SEED>.c (keldra check program),
                                              DIR/d<SEED>_ref.c (for cc65) and prints the
                                              expected checksums
"""
import argparse
import os
import random


def w16(v):
    return ((v + 0x8000) & 0xFFFF) - 0x8000


def cdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def lit(v):
    """An int constant as C text that stays an int even in a 16-bit C (no long, no unsigned)."""
    return "(-32767 - 1)" if v == -32768 else "%d" % v


class Return(Exception):
    def __init__(self, value):
        self.value = value


class Break(Exception):
    pass


class Continue(Exception):
    pass


# ---- the machine state of the model ------------------------------------------------------

class Frame:
    """Locals and parameters of one call; globals live in the program's frame."""

    def __init__(self, glob, types):
        self.glob = glob
        self.vals = {}
        self.types = dict(types)  # name -> "int", "char", "int[]", "char[]", "int*", "char*"

    def owner(self, name):
        return self if name in self.vals else self.glob

    def vals_of(self, name):
        return self.owner(name).vals

    def get(self, name):
        return self.owner(name).vals[name]

    def set(self, name, value):
        o = self.owner(name)
        t = o.types[name]
        o.vals[name] = value & 0xFF if t == "char" else w16(value) if t == "int" else value

    def elem_type(self, array):
        return self.owner(array).types[array][:-2]

    def load(self, array, index):
        arr = self.owner(array).vals[array]
        assert 0 <= index < len(arr), (array, index)
        return arr[index]

    def store(self, array, index, value):
        o = self.owner(array)
        assert 0 <= index < len(o.vals[array]), (array, index)
        v = value & 0xFF if o.types[array] == "char[]" else w16(value)
        o.vals[array][index] = v
        return v


# ---- expressions -------------------------------------------------------------------------
# Each node: c() gives its C text, ev(frame, prog) its value, reads() the names it reads.
# Pointer values in the model are (array, index).

# C precedence of what a node's text is at the top: 15 primary, 14 unary, 13 multiplicative
# ... 4 "||", 3 "?:", 2 assignment. Operands are bracketed only where C needs it.
PREC = {"*": 13, "/": 13, "%": 13, "+": 12, "-": 12, "<<": 11, ">>": 11, "<": 10, "<=": 10,
        ">": 10, ">=": 10, "==": 9, "!=": 9, "&": 8, "^": 7, "|": 6, "&&": 5, "||": 4}


def sub(node, need, test=False):
    """The text of an operand that must bind at least as tightly as `need`."""
    text = as_test(node) if test else node.c()
    if test and text != node.c():
        return text
    return text if node.prec >= need else "(" + text + ")"


class Const:
    def __init__(self, v):
        self.v = v
        self.prec = 14 if -32768 < v < 0 else 15

    def c(self):
        return lit(self.v)

    def ev(self, f, p):
        return self.v

    def reads(self):
        return set()


class Octal(Const):
    def c(self):
        return "0%o" % self.v if self.v else "0"


class Var:
    prec = 15

    def __init__(self, name):
        self.name = name

    def c(self):
        return self.name

    def ev(self, f, p):
        return f.get(self.name)

    def reads(self):
        return {self.name}


class Index:
    """array[index]; the index is reduced into the array by the generator."""

    prec = 15

    def __init__(self, array, index):
        self.array, self.index = array, index

    def c(self):
        return "%s[%s]" % (self.array, self.index.c())

    def ev(self, f, p):
        return f.load(self.array, self.index.ev(f, p))

    def reads(self):
        return {self.array} | self.index.reads()


class Mask:
    """(e & m) + add: an index, a shift count or a divisor that is safe by construction."""

    prec = 15

    def __init__(self, e, m, add=0):
        self.e, self.m, self.add = e, m, add

    def c(self):
        if self.add:
            return "((%s & %d) %s %d)" % (sub(self.e, 9), self.m, "+" if self.add > 0 else "-", abs(self.add))
        return "(%s & %d)" % (sub(self.e, 9), self.m)

    def ev(self, f, p):
        return (self.e.ev(f, p) & self.m) + self.add

    def reads(self):
        return self.e.reads()


class Unary:
    prec = 14

    def __init__(self, op, e):
        self.op, self.e = op, e

    def c(self):
        text = sub(self.e, 14, test=self.op == "!")
        if text[0] in "-+~!":
            text = "(" + text + ")"  # "- -5" must not read as "--5"
        return self.op + text

    def ev(self, f, p):
        v = self.e.ev(f, p)
        if self.op == "-":
            return w16(-v)
        if self.op == "~":
            return w16(~v)
        return int(not (v if not isinstance(v, tuple) else True))

    def reads(self):
        return self.e.reads()


# Each pointer points into one array, at an index from 0 to 3 between statements.
POINTER_ARRAY = {"p": "la", "q": "la", "cp": "lc", "gp": "garr"}
POINTERS = tuple(POINTER_ARRAY)


def as_test(node):
    """A pointer used as a truth value: the reference compiler wants it compared with 0."""
    if REFERENCE[0] and isinstance(node, Var) and node.name in POINTERS:
        return "(%s != 0)" % node.name
    return node.c()


def truth(v):
    return True if isinstance(v, tuple) else v != 0


class Binary:
    def __init__(self, op, a, b):
        self.op, self.a, self.b = op, a, b
        self.prec = PREC[op]

    def c(self):
        test = self.op in ("&&", "||")
        return "%s %s %s" % (sub(self.a, self.prec, test), self.op, sub(self.b, self.prec + 1, test))

    def ev(self, f, p):
        op = self.op
        if op == "&&":
            return int(truth(self.a.ev(f, p)) and truth(self.b.ev(f, p)))
        if op == "||":
            return int(truth(self.a.ev(f, p)) or truth(self.b.ev(f, p)))
        x, y = self.a.ev(f, p), self.b.ev(f, p)
        if isinstance(x, tuple) or isinstance(y, tuple):
            return pointer_op(op, x, y)
        if op == "+": return w16(x + y)
        if op == "-": return w16(x - y)
        if op == "*": return w16(x * y)
        if op == "/":
            assert y != 0 and not (x == -32768 and y == -1)
            return w16(cdiv(x, y))
        if op == "%":
            assert y != 0 and not (x == -32768 and y == -1)
            return w16(x - y * cdiv(x, y))
        if op == "<<":
            assert 0 <= y <= 15
            return w16(x << y)
        if op == ">>":
            assert 0 <= y <= 15
            return w16(x >> y)
        if op == "&": return w16(x & y)
        if op == "|": return w16(x | y)
        if op == "^": return w16(x ^ y)
        return int({"==": x == y, "!=": x != y, "<": x < y, "<=": x <= y, ">": x > y,
                    ">=": x >= y}[op])

    def reads(self):
        return self.a.reads() | self.b.reads()


def pointer_op(op, x, y):
    if op == "+":
        return (x[0], x[1] + y)
    if op == "-" and isinstance(y, tuple):
        assert x[0] == y[0]
        return x[1] - y[1]
    if op == "-":
        return (x[0], x[1] - y)
    assert x[0] == y[0]
    return int({"==": x[1] == y[1], "!=": x[1] != y[1], "<": x[1] < y[1], "<=": x[1] <= y[1],
                ">": x[1] > y[1], ">=": x[1] >= y[1]}[op])


class Cond:
    prec = 3

    def __init__(self, t, a, b):
        self.t, self.a, self.b = t, a, b

    def c(self):
        # both branches may be conditionals themselves, unbracketed: they nest to the right
        return "%s ? %s : %s" % (sub(self.t, 4, True), sub(self.a, 3), sub(self.b, 3))

    def ev(self, f, p):
        return self.a.ev(f, p) if truth(self.t.ev(f, p)) else self.b.ev(f, p)

    def reads(self):
        return self.t.reads() | self.a.reads() | self.b.reads()


class AddrOf:
    """&array[k] with a constant k, or array + k."""

    def __init__(self, array, k, plus):
        self.array, self.k, self.plus = array, k, plus
        self.prec = 15 if plus else 14

    def c(self):
        return "(%s + %d)" % (self.array, self.k) if self.plus else "&%s[%d]" % (self.array, self.k)

    def ev(self, f, p):
        return (self.array, self.k)

    def reads(self):
        return set()


class Deref:
    """*(ptr + k) or ptr[k] with k masked to 0..3."""

    def __init__(self, ptr, k, form):
        self.ptr, self.k, self.form = ptr, k, form
        self.prec = 15 if form == 1 else 14

    def c(self):
        if self.form == 0:
            return "*(%s + %s)" % (self.ptr.c(), sub(self.k, 13))
        if self.form == 1:
            return "%s[%s]" % (self.ptr.c(), self.k.c())
        return "*%s" % self.ptr.c()

    def ev(self, f, p):
        a, i = self.ptr.ev(f, p)
        return f.load(a, i + (self.k.ev(f, p) if self.form < 2 else 0))

    def reads(self):
        r = self.ptr.reads() | self.k.reads()
        return r | {"*"}


class Walk:
    """*p++, *++p, *p-- or *--p: reads through a pointer and moves it."""

    prec = 14

    def __init__(self, ptr, delta, pre):
        self.ptr, self.delta, self.pre = ptr, delta, pre

    def c(self):
        op = "++" if self.delta > 0 else "--"
        return "*%s%s" % (op, self.ptr) if self.pre else "*%s%s" % (self.ptr, op)

    def ev(self, f, p):
        a, i = f.get(self.ptr)
        f.vals_of(self.ptr)[self.ptr] = (a, i + self.delta)
        return f.load(a, i + self.delta if self.pre else i)

    def reads(self):
        return {self.ptr, "*"}


class Call:
    prec = 15

    def __init__(self, fn, args):
        self.fn, self.args = fn, args

    def c(self):
        return "%s(%s)" % (self.fn, ", ".join(a.c() for a in self.args))

    def ev(self, f, p):
        return p.call(self.fn, [a.ev(f, p) for a in self.args])

    def reads(self):
        r = set()
        for a in self.args:
            r |= a.reads()
        return r


class Assign:
    """target op= value as an expression; target is a Var or an Index; op "" is plain '='."""

    prec = 2

    def __init__(self, target, op, value):
        self.target, self.op, self.value = target, op, value

    def c(self):
        return "%s %s= %s" % (self.target.c(), self.op, sub(self.value, 2))

    def ev(self, f, p):
        t = self.target
        idx = t.index.ev(f, p) if isinstance(t, Index) else None
        v = self.value.ev(f, p)
        if self.op:
            old = f.load(t.array, idx) if idx is not None else f.get(t.name)
            v = Binary(self.op, Const(old), Const(v)).ev(f, p)
        if idx is not None:
            return f.store(t.array, idx, v)
        f.set(t.name, v)
        return f.get(t.name)

    def reads(self):
        return self.target.reads() | self.value.reads()


class IncDec:
    def __init__(self, target, op, prefix):
        self.target, self.op, self.prefix = target, op, prefix
        self.prec = 14 if prefix else 15

    def c(self):
        t = sub(self.target, 15)
        return "%s%s" % (self.op, t) if self.prefix else "%s%s" % (t, self.op)

    def ev(self, f, p):
        t = self.target
        idx = t.index.ev(f, p) if isinstance(t, Index) else None
        old = f.load(t.array, idx) if idx is not None else f.get(t.name)
        new = old + (1 if self.op == "++" else -1)
        if idx is not None:
            new = f.store(t.array, idx, new)
        else:
            f.set(t.name, new)
            new = f.get(t.name)
        return new if self.prefix else old

    def reads(self):
        return self.target.reads()


# ---- statements --------------------------------------------------------------------------

class ExprStmt:
    def __init__(self, e):
        self.e = e

    def lines(self, ind):
        return [ind + self.e.c() + ";"]

    def run(self, f, p):
        self.e.ev(f, p)


class PtrSet:
    def __init__(self, name, e):
        self.name, self.e = name, e

    def lines(self, ind):
        return [ind + "%s = %s;" % (self.name, self.e.c())]

    def run(self, f, p):
        f.vals_of(self.name)[self.name] = self.e.ev(f, p)


class PtrMove:
    """p += k, p -= k, p++, --p as a statement."""

    def __init__(self, name, delta, form):
        self.name, self.delta, self.form = name, delta, form

    def lines(self, ind):
        if self.form == 0:
            return [ind + "%s %s= %d;" % (self.name, "+" if self.delta > 0 else "-", abs(self.delta))]
        op = "++" if self.delta > 0 else "--"
        return [ind + ("%s%s;" % (op, self.name) if self.form == 1 else "%s%s;" % (self.name, op))]

    def run(self, f, p):
        a, i = f.get(self.name)
        f.vals_of(self.name)[self.name] = (a, i + self.delta)


class Poke:
    """poke(&var, e) or pokew(&var, e): a fastcall with an argument of any shape."""

    def __init__(self, word, name, e):
        self.word, self.name, self.e = word, name, e

    def lines(self, ind):
        return [ind + "%s(&%s, %s);" % ("pokew" if self.word else "poke", self.name, self.e.c())]

    def run(self, f, p):
        v = self.e.ev(f, p)
        f.set(self.name, v if self.word else v & 0xFF)


class If:
    def __init__(self, t, a, b):
        self.t, self.a, self.b = t, a, b

    def lines(self, ind):
        out = [ind + "if (%s) {" % self.t.c()] + block_lines(self.a, ind + "\t")
        if self.b:
            out += [ind + "} else {"] + block_lines(self.b, ind + "\t")
        return out + [ind + "}"]

    def run(self, f, p):
        run_block(self.a if truth(self.t.ev(f, p)) else self.b, f, p)


class For:
    def __init__(self, var, n, body):
        self.var, self.n, self.body = var, n, body

    def lines(self, ind):
        return ([ind + "for (%s = 0; %s < %d; %s++) {" % (self.var, self.var, self.n, self.var)]
                + block_lines(self.body, ind + "\t") + [ind + "}"])

    def run(self, f, p):
        f.set(self.var, 0)
        while f.get(self.var) < self.n and loop_round(self.body, f, p):
            f.set(self.var, f.get(self.var) + 1)


class While:
    def __init__(self, var, n, body, do):
        self.var, self.n, self.body, self.do = var, n, body, do

    def lines(self, ind):
        step = ind + "\t%s++;" % self.var
        body = block_lines(self.body, ind + "\t")
        if self.do:
            return ([ind + "%s = 0;" % self.var, ind + "do {", step] + body
                    + [ind + "} while (%s < %d);" % (self.var, self.n)])
        return ([ind + "%s = 0;" % self.var, ind + "while (%s < %d) {" % (self.var, self.n), step]
                + body + [ind + "}"])

    def run(self, f, p):
        f.set(self.var, 0)
        first = True
        while (first and self.do) or f.get(self.var) < self.n:
            first = False
            f.set(self.var, f.get(self.var) + 1)
            if not loop_round(self.body, f, p):
                break


class Switch:
    def __init__(self, e, cases, default):
        self.e, self.cases, self.default = e, cases, default  # cases: [(value, stmts, brk)]

    def lines(self, ind):
        # the reference compiler takes a switch on a char expression for a char switch
        out = [ind + ("switch ((int)%s) {" if REFERENCE[0] else "switch (%s) {") % self.e.c()]
        for v, body, brk in self.cases:
            out.append(ind + "case %d:" % v)
            out += block_lines(body, ind + "\t", braces=False)
            if brk:
                out.append(ind + "\tbreak;")
        if self.default is not None:
            out.append(ind + "default:")
            out += block_lines(self.default, ind + "\t", braces=False)
        return out + [ind + "}"]

    def run(self, f, p):
        v = self.e.ev(f, p)
        arms = [(cv, body, brk) for cv, body, brk in self.cases]
        start = next((k for k, (cv, _, _) in enumerate(arms) if cv == v), None)
        try:
            if start is None:
                if self.default is not None:
                    run_block(self.default, f, p)
                return
            for cv, body, brk in arms[start:]:
                run_block(body, f, p)
                if brk:
                    return
            if self.default is not None:
                run_block(self.default, f, p)
        except Break:
            pass


class Jump:
    def __init__(self, what, t):
        self.what, self.t = what, t

    def lines(self, ind):
        return [ind + "if (%s) %s;" % (self.t.c(), self.what)]

    def run(self, f, p):
        if truth(self.t.ev(f, p)):
            raise Break() if self.what == "break" else Continue()


class Ret:
    def __init__(self, e, t=None):
        self.e, self.t = e, t

    def lines(self, ind):
        if self.t:
            return [ind + "if (%s) return %s;" % (self.t.c(), self.e.c())]
        return [ind + "return %s;" % self.e.c()]

    def run(self, f, p):
        if self.t is None or truth(self.t.ev(f, p)):
            raise Return(self.e.ev(f, p))


def block_lines(stmts, ind, braces=True):
    out = []
    for s in stmts or []:
        out += s.lines(ind)
    return out


def run_block(stmts, f, p):
    for s in stmts or []:
        s.run(f, p)


def loop_round(body, f, p):
    """One round of a loop's body; False when it breaks out."""
    try:
        run_block(body, f, p)
    except Break:
        return False
    except Continue:
        pass
    return True


# ---- the program -------------------------------------------------------------------------

GLOBALS = {"gi0": "int", "gi1": "int", "gi2": "int", "gc0": "char", "gc1": "char",
           "garr": "int[]", "gcarr": "char[]", "gp": "int*"}
# Locals of a test function. i, j, k count loops and are written by nothing else.
LOCALS = {"a": "int", "b": "int", "c": "int", "d": "char", "e": "char", "s": "int",
          "i": "int", "j": "int", "k": "int", "la": "int[]", "lc": "char[]",
          "p": "int*", "q": "int*", "cp": "char*"}
COUNTERS = ("i", "j", "k")
ARRAY_LEN = 8
REFERENCE = [False]  # writing the text for the reference compiler


class Function:
    def __init__(self, name, params, ptypes, local_types, body):
        self.name, self.params, self.ptypes = name, params, ptypes
        self.local_types, self.body = local_types, body

    def text(self):
        out = ["%s(%s)" % (self.name, ", ".join(self.params))]
        for prm, t in zip(self.params, self.ptypes):
            out.append("%s %s;" % (t, prm))
        out.append("{")
        decl = {}
        for n, t in self.local_types.items():
            if n in self.params:
                continue
            base = t.rstrip("[]*")
            item = "*" + n if t.endswith("*") else n + "[%d]" % ARRAY_LEN if t.endswith("[]") else n
            decl.setdefault(base, []).append(item)
        for base in ("int", "char"):
            if decl.get(base):
                out.append("\t%s %s;" % (base, ", ".join(decl[base])))
        out += block_lines(self.body, "\t")
        out.append("}")
        return "\n".join(out)


class Program:
    def __init__(self):
        self.functions = {}
        self.order = []
        self.tests = []
        self.depth = 0

    def add(self, fn):
        self.functions[fn.name] = fn
        self.order.append(fn.name)

    def call(self, name, args):
        fn = self.functions[name]
        self.depth += 1
        assert self.depth < 60
        f = Frame(self.glob, fn.local_types)
        for prm, t, v in zip(fn.params, fn.ptypes, args):
            f.vals[prm] = v & 0xFF if t == "char" else w16(v)
        for n, t in fn.local_types.items():
            if n not in f.vals:
                f.vals[n] = [0] * ARRAY_LEN if t.endswith("[]") else ("la", 0) if t == "int*" \
                    else ("lc", 0) if t == "char*" else 0
        try:
            run_block(fn.body, f, self)
            result = 0
        except Return as r:
            result = r.value
        self.depth -= 1
        return w16(result)

    def run(self):
        """Checksums of the test functions in order, with the globals set as main sets them."""
        self.glob = Frame(None, GLOBALS)
        self.glob.glob = self.glob
        for n, t in GLOBALS.items():
            self.glob.vals[n] = [0] * ARRAY_LEN if t.endswith("[]") else 0
        self.call("init", [])
        return [self.call(t, []) for t in self.tests]


class Gen:
    """Builds one program from a seed."""

    def __init__(self, seed, functions):
        self.r = random.Random(seed)
        self.nfun = functions
        self.helpers = []  # (name, param types)
        self.no_calls = False

    # --- expressions

    def const(self):
        r = self.r
        k = r.random()
        if k < 0.4:
            return Const(r.randint(-9, 20))
        if k < 0.55:
            return Const(r.choice([0, 1, -1, 127, 128, 255, 256, 300, -300, 32767, -32768, 0x7F00,
                                   -129, 1000, 4660]))
        if k < 0.62:
            return Octal(r.randint(0, 63))
        return Const(r.randint(-32768, 32767))

    def leaf(self, scope):
        r = self.r
        k = r.random()
        if k < 0.2:
            return self.const()
        scalars = [n for n, t in scope.items() if t in ("int", "char")]
        if k < 0.7:
            return Var(r.choice(scalars))
        arrays = [n for n, t in scope.items() if t.endswith("[]")]
        if not arrays:
            return Var(r.choice(scalars))
        if k < 0.88 or "p" not in scope:
            a = r.choice(arrays)
            idx = Const(r.randint(0, ARRAY_LEN - 1)) if r.random() < 0.5 else \
                Mask(Var(r.choice(scalars)), ARRAY_LEN - 1)
            return Index(a, idx)
        return self.deref(scope)

    def deref(self, scope, depth=2):
        r = self.r
        ptr = r.choice([n for n, t in scope.items() if t.endswith("*")])
        form = r.randint(0, 2)
        k = Const(r.randint(0, 3)) if r.random() < 0.5 else Mask(self.expr(scope, depth - 1), 3)
        return Deref(Var(ptr), k, form)

    def pointer_expr(self, scope, ptr):
        """A value for an int pointer into la (p, q) or a char pointer into lc (cp): index 0..3."""
        r = self.r
        array = POINTER_ARRAY[ptr]
        k = r.random()
        if k < 0.45:
            return AddrOf(array, r.randint(0, 3), r.random() < 0.4)
        if k < 0.65 and array == "la":
            return Cond(self.expr(scope, 1), Var("p"), AddrOf(array, r.randint(0, 3), False))
        if ptr != "cp" and r.random() < 0.5:
            return AddrOf(array, r.randint(0, 3), True)
        return AddrOf(array, r.randint(0, 3), False)

    def pointer_int(self, scope, depth):
        """An int made from pointers: differences, comparisons, logic."""
        r = self.r
        k = r.randint(0, 6)
        if k == 0:
            return Binary("-", Var("p"), Var("q"))
        if k == 1:
            return Binary(r.choice(["<", "<=", ">", ">=", "==", "!="]), Var("p"), Var("q"))
        if k == 2:
            return Unary("!", Var(r.choice(POINTERS)))
        if k == 3:
            return Binary(r.choice(["&&", "||"]), Var(r.choice(["p", "cp"])), self.expr(scope, depth - 1))
        if k == 4:
            return Cond(Var("q"), self.expr(scope, depth - 1), self.expr(scope, depth - 1))
        if k == 5:
            return Binary("-", AddrOf("la", r.randint(4, 7), r.random() < 0.5), Var("p"))
        return Binary("-", Binary("+", Var("p"), Const(r.randint(0, 4))), AddrOf("la", r.randint(0, 3), False))

    def expr(self, scope, depth, allow_calls=True):
        r = self.r
        allow_calls = allow_calls and not self.no_calls
        if depth <= 0 or r.random() < 0.18:
            return self.leaf(scope)
        k = r.random()
        if k < 0.5:
            op = r.choice(["+", "-", "*", "&", "|", "^", "+", "-", "==", "!=", "<", "<=", ">",
                           ">=", "&&", "||", "/", "%", "<<", ">>"])
            a = self.expr(scope, depth - 1, allow_calls)
            b = self.expr(scope, depth - 1, allow_calls)
            if op in ("/", "%"):
                b = r.choice([Const(r.choice([2, 3, 7, 10, 16, 100, -2, -3, -7, 255])),
                              Mask(b, 7, 1), Mask(b, 7, -9)])
            elif op in ("<<", ">>"):
                b = Const(r.randint(0, 15)) if r.random() < 0.5 else Mask(b, 15)
            return Binary(op, a, b)
        if k < 0.62:
            return Unary(r.choice(["-", "~", "!"]), self.expr(scope, depth - 1, allow_calls))
        if k < 0.72:
            return Cond(self.expr(scope, depth - 1, allow_calls), self.expr(scope, depth - 1, allow_calls),
                        self.expr(scope, depth - 1, allow_calls))
        if k < 0.82 and "p" in scope:
            return self.pointer_int(scope, depth)
        if k < 0.9 and allow_calls and self.helpers:
            name, ptypes = r.choice(self.helpers)
            return Call(name, [self.expr(scope, depth - 2, allow_calls) for _ in ptypes])
        return self.leaf(scope)

    def target(self, scope, writable):
        r = self.r
        k = r.random()
        scalars = [n for n in writable if scope[n] in ("int", "char")]
        arrays = [n for n in writable if scope[n].endswith("[]")]
        if k < 0.7 or not arrays:
            return Var(r.choice(scalars))
        idx = Const(r.randint(0, ARRAY_LEN - 1)) if r.random() < 0.5 else \
            Mask(Var(r.choice([n for n in scope if scope[n] in ("int", "char")])), ARRAY_LEN - 1)
        return Index(r.choice(arrays), idx)

    def side_effect(self, scope, writable, depth):
        """One change: an assignment, a compound assignment or an increment, whose target the
        value does not otherwise read (the value of a plain assignment may read it)."""
        r = self.r
        t = self.target(scope, writable)
        k = r.random()
        if k < 0.25:
            return IncDec(t, r.choice(["++", "--"]), r.random() < 0.5)
        value = self.expr(scope, depth)
        if k < 0.6:
            return Assign(t, "", value)
        op = r.choice(["+", "-", "*", "&", "|", "^", "/", "%", "<<", ">>"])
        if op in ("/", "%"):
            value = r.choice([Const(r.choice([3, 5, -7, 11])), Mask(value, 7, 1)])
        elif op in ("<<", ">>"):
            value = Const(r.randint(0, 15)) if r.random() < 0.5 else Mask(value, 15)
        return Assign(t, op, value)

    # --- statements

    def statement(self, scope, writable, depth, loops, in_switch=False):
        # the compiler reads lines of at most 147 characters
        for _ in range(40):
            st = self.any_statement(scope, writable, depth, loops, in_switch)
            if all(len(line) <= 120 for line in st.lines("")):
                return st
        return ExprStmt(IncDec(Var("s" if "s" in scope else "t"), "++", False))

    def any_statement(self, scope, writable, depth, loops, in_switch):
        r = self.r
        k = r.random()
        free = [n for n in COUNTERS if n in scope and n not in loops]
        if k < 0.3:
            return ExprStmt(self.side_effect(scope, writable, 3))
        if k < 0.42:
            # the value of a change used once more: s gets it
            se = self.side_effect(scope, [w for w in writable if w != "s"], 2)
            if "s" in scope and "s" not in se.reads():
                return ExprStmt(Assign(Var("s"), r.choice(["+", "^", "-"]), se))
            return ExprStmt(se)
        if k < 0.5 and "p" in scope:
            ptr = r.choice(POINTERS)
            kind = r.random()
            if kind < 0.3:
                return PtrSet(ptr, self.pointer_expr(scope, ptr))
            if kind < 0.5:
                return self.walk(scope, ptr)
            arr = POINTER_ARRAY[ptr]
            op = r.choice(["", "", "+", "-", "^", "|"])
            return ExprStmt(Assign(Index(arr, Const(r.randint(0, 7))), op, self.expr(scope, 2))) \
                if kind < 0.6 else ExprStmt(Assign(self.deref_target(ptr), op, self.expr(scope, 2))) \
                if kind < 0.85 else ExprStmt(IncDec(self.deref_target(ptr), r.choice(["++", "--"]),
                                                    r.random() < 0.5))
        if k < 0.56:
            word = r.random() < 0.5
            names = [n for n in writable if scope[n] == ("int" if word else "char") and n in GLOBALS]
            if names:
                self.no_calls = True
                value = self.expr(scope, 3)
                self.no_calls = False
                return Poke(word, r.choice(names), value)
            return ExprStmt(self.side_effect(scope, writable, 2))
        if depth <= 0:
            return ExprStmt(self.side_effect(scope, writable, 2))
        if k < 0.68:
            return If(self.expr(scope, 2), self.block(scope, writable, depth - 1, loops, in_switch),
                      self.block(scope, writable, depth - 1, loops, in_switch) if r.random() < 0.5 else None)
        if k < 0.8 and free:
            var = free[0]
            body = self.block(scope, writable, depth - 1, loops + [var], False, jumps=True)
            n = r.randint(1, 5)
            if r.random() < 0.5:
                return For(var, n, body)
            return While(var, n, body, r.random() < 0.5)
        if k < 0.88 and not in_switch:
            cases = []
            values = r.sample(range(-3, 9), r.randint(1, 4))
            for v in values:
                cases.append((v, self.block(scope, writable, depth - 1, loops, True), r.random() < 0.7))
            default = self.block(scope, writable, depth - 1, loops, True) if r.random() < 0.6 else None
            return Switch(Mask(self.expr(scope, 2), 7, -2), cases, default)
        if k < 0.94 and "s" in scope:
            return Ret(self.expr(scope, 2), self.expr(scope, 1))
        return ExprStmt(self.side_effect(scope, writable, 2))

    def walk(self, scope, ptr):
        """A pointer set, moved and read through as it moves; it ends at an index 0 to 3."""
        r = self.r
        arr = POINTER_ARRAY[ptr]
        at = r.randint(0, 7)
        out = [PtrSet(ptr, AddrOf(arr, at, r.random() < 0.3))]
        for _ in range(r.randint(1, 4)):
            delta = r.choice([1, -1]) if 0 < at < 7 else 1 if at == 0 else -1
            if r.random() < 0.3:
                step = r.randint(1, 7 - at) if delta > 0 else -r.randint(1, at)
                out.append(PtrMove(ptr, step, 0 if abs(step) > 1 else r.randint(0, 2)))
                at += step
                continue
            pre = r.random() < 0.5
            if pre and not 0 <= at + delta <= 7:
                pre = False
            if not pre and not 0 <= at + delta <= 7:
                delta = -delta
            out.append(ExprStmt(Assign(Var("s"), r.choice(["+", "^", "-"]), Walk(ptr, delta, pre))))
            at += delta
        back = r.randint(0, 3)
        if back != at:
            out.append(PtrMove(ptr, back - at, 0 if abs(back - at) > 1 else r.randint(0, 2)))
        return If(Const(1), out, None)

    def deref_target(self, ptr):
        r = self.r
        arr = POINTER_ARRAY[ptr]

        class PtrTarget(Index):
            # *(p + k) as a place: the model finds p's array and index at run time
            def __init__(s, k):
                s.array, s.k = arr, k
                s.index = s
                s.prec = 15 if k else 14

            def c(s):
                return "%s[%d]" % (ptr, s.k) if s.k else "*%s" % ptr

            def ev(s, f, p):
                return f.get(ptr)[1] + s.k

            def reads(s):
                return {ptr, "*"}

        return PtrTarget(r.randint(0, 3))

    def block(self, scope, writable, depth, loops, in_switch, jumps=False):
        r = self.r
        out = []
        for _ in range(r.randint(1, 3)):
            out.append(self.statement(scope, writable, depth, loops, in_switch))
        if jumps and r.random() < 0.4:
            out.insert(r.randint(0, len(out)), Jump(r.choice(["break", "continue"]), self.expr(scope, 2)))
        return out

    # --- functions

    def helper(self, n):
        r = self.r
        name = "h%d" % n
        ptypes = [r.choice(["int", "char"]) for _ in range(r.randint(1, 3))]
        params = ["x", "y", "z"][:len(ptypes)]
        scope = dict(zip(params, ptypes))
        body = [ExprStmt(Assign(Var("t"), "", self.expr(scope, 3))),
                ExprStmt(Assign(Var("u"), "", self.expr(scope, 2)))]
        scope.update({"t": "int", "u": "char"})
        writable = params + ["t", "u"]
        for _ in range(r.randint(1, 4)):
            body.append(self.statement(scope, writable, 1, list(COUNTERS)))
        body.append(Ret(Binary(r.choice(["+", "^", "-"]), Var("t"), self.expr(scope, 2))))
        fn = Function(name, params, ptypes, scope, body)
        self.helpers.append((name, ptypes))
        return fn

    def recursive(self, n):
        """r<n>(m, x): calls itself m more times (m is 0..5 at the first call)."""
        r = self.r
        name = "r%d" % n
        scope = {"m": "int", "x": "int"}
        step = Binary(r.choice(["+", "-", "^"]), Binary("*", Var("x"), Const(r.randint(2, 5))), Var("m"))
        body = [Ret(Var("x"), Binary("<=", Var("m"), Const(0))),
                Ret(Binary(r.choice(["-", "+"]), Call(name, [Binary("-", Var("m"), Const(1)), step]),
                           Var("m")))]
        fn = Function(name, ["m", "x"], ["int", "int"], scope, body)
        return fn

    def test(self, n):
        r = self.r
        scope = dict(GLOBALS)
        scope.update(LOCALS)
        writable = [v for v in scope if v not in COUNTERS and not scope[v].endswith("*")]
        body = []
        for v in ("a", "b", "c", "d", "e"):
            body.append(ExprStmt(Assign(Var(v), "", self.const())))
        body.append(ExprStmt(Assign(Var("s"), "", Const(n))))
        body.append(ExprStmt(Assign(Var("j"), "", Const(r.randint(-3, 3)))))
        body.append(ExprStmt(Assign(Var("k"), "", Const(r.randint(0, 9)))))
        body.append(For("i", ARRAY_LEN, [ExprStmt(Assign(Index("la", Var("i")), "", Binary(
            "-", Binary("*", Var("i"), Const(r.randint(1, 99))), Const(r.randint(0, 300))))),
            ExprStmt(Assign(Index("lc", Var("i")), "", Binary("+", Var("i"), Const(r.randint(0, 250)))))]))
        body.append(PtrSet("p", AddrOf("la", r.randint(0, 3), False)))
        body.append(PtrSet("q", AddrOf("la", r.randint(0, 3), True)))
        body.append(PtrSet("cp", AddrOf("lc", r.randint(0, 3), False)))
        for _ in range(r.randint(4, 9)):
            body.append(self.statement(scope, writable, 2, []))
        if self.recursives and r.random() < 0.5:
            rn = r.choice(self.recursives)
            for _ in range(40):  # within the compiler's line length, as every statement
                st = ExprStmt(Assign(Var("s"), "+", Call(rn, [Mask(self.expr(scope, 1), 3), self.expr(scope, 2)])))
                if len(st.lines("\t")[0]) <= 120:
                    body.append(st)
                    break
        total = Var("s")
        for v in ("a", "b", "c", "d", "e"):
            total = Binary(r.choice(["+", "^", "-"]), total, Var(v))
        total = Binary("+", total, Binary("-", Var("p"), Var("q")))
        total = Binary("^", total, Index("la", Const(r.randint(0, 7))))
        total = Binary("+", total, Index("lc", Const(r.randint(0, 7))))
        total = Binary("^", total, Binary("+", Var("gi0"), Var("gc0")))
        body.append(Ret(total))
        return Function("t%d" % n, [], [], LOCALS, body)

    def program(self):
        p = Program()
        init = [ExprStmt(Assign(Var(n), "", self.const())) for n, t in GLOBALS.items()
                if t in ("int", "char")]
        init.append(PtrSet("gp", AddrOf("garr", self.r.randint(0, 3), False)))
        init.append(For("i", ARRAY_LEN, [ExprStmt(Assign(Index("garr", Var("i")), "", Binary("*", Var("i"), Const(self.r.randint(-500, 500))))),
                                         ExprStmt(Assign(Index("gcarr", Var("i")), "", Binary("*", Var("i"), Const(self.r.randint(1, 40)))))]))
        p.add(Function("init", [], [], {"i": "int"}, init))
        self.recursives = []
        for n in range(2):
            p.add(self.recursive(n))
            self.recursives.append("r%d" % n)
        for n in range(self.r.randint(2, 4)):
            p.add(self.helper(n))
        for n in range(self.nfun):
            fn = self.test(n)
            p.add(fn)
            p.tests.append(fn.name)
        return p


def globals_text():
    out = []
    for n, t in GLOBALS.items():
        base = t.rstrip("[]*")
        star = "*" if t.endswith("*") else ""
        out.append("%s %s%s%s;" % (base, star, n, "[%d]" % ARRAY_LEN if t.endswith("[]") else ""))
    return "\n".join(out)


def keldra_text(p, expected, seed):
    """A check program: one block per test function, green when its checksum is right."""
    out = ["/* differential program, seed %d */" % seed, '#include "check.h"', "", globals_text(), ""]
    for name in p.order:
        out += [p.functions[name].text(), ""]
    out += ["main() {", "\tsetup_values();", '\tput_string("DIFF", 1, 1);', "\tinit();"]
    for name, v in zip(p.tests, expected):
        out.append("\tcheck(%s() == %s);" % (name, lit(v)))
    out += ['\tput_string("DONE", 20, 1);', "\tfor (;;) ;", "}", ""]
    return "\n".join(out)


def reference_text(p, seed):
    """The same program for cc65: it prints every checksum."""
    REFERENCE[0] = True
    out = ["/* differential program, seed %d, for the reference compiler */" % seed,
           "#include <stdio.h>",
           "#define poke(a, v) (*(unsigned char *)(a) = (v))",
           "#define pokew(a, v) (*(int *)(a) = (v))", "", globals_text(), ""]
    for name in p.order:
        out += [p.functions[name].text(), ""]
    out += ["int main(void) {", "\tinit();"]
    for name in p.tests:
        out.append('\tprintf("%%d\\n", %s());' % name)
    out += ["\treturn 0;", "}", ""]
    REFERENCE[0] = False
    return "\n".join(out)


def make(seed, functions, only=None):
    """(program, expected checksums); `only` keeps just those test functions (for reducing)."""
    p = Gen(seed, functions).program()
    if only is not None:
        keep = [p.tests[k] for k in only]
        for t in p.tests:
            if t not in keep:
                p.order.remove(t)
        p.tests = keep
    return p, p.run()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("seed", type=int)
    ap.add_argument("--functions", type=int, default=24)
    ap.add_argument("--out", default=".")
    a = ap.parse_args()
    p, expected = make(a.seed, a.functions)
    os.makedirs(a.out, exist_ok=True)
    with open(os.path.join(a.out, "d%d.c" % a.seed), "w") as f:
        f.write(keldra_text(p, expected, a.seed))
    with open(os.path.join(a.out, "d%d_ref.c" % a.seed), "w") as f:
        f.write(reference_text(p, a.seed))
    print(" ".join(map(str, expected)))


if __name__ == "__main__":
    main()
