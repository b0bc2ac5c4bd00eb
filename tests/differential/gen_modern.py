#!/usr/bin/python3
"""Random C programs in the newer forms keldra takes, and a 16-bit model that runs them.

Next to gen.py (the old dialect, kept as it is) this one writes typed C: unsigned and signed
char and int, short, casts, the usual arithmetic conversions, compound assignments used as
values, initialised locals, globals and local arrays (lists shorter than the array), static
locals, enum, typedef (also a block's own), nested ?:, the comma operator, declarations in
for, macros with parameters, prototypes with char parameters and char results, goto, sizeof
(an unsigned value) and the element forms *&a[k], *(&a[k] + n) and (&a[k])[n].

Every node knows its C type and computes what C says for a 16-bit int; programs are free of
undefined behaviour by construction (divisors never 0 nor -1, shift counts 0..15, indexes
inside their arrays, at most one change per expression, which nothing else in it reads).

FEATURES switches forms on and off, so that the generator grows with the compiler (structures,
long and the new level are names waiting there); LEVELS are the levels its programs run at.

    gen_modern.py SEED [--functions N] [--out DIR]   writes DIR/m<SEED>.c (keldra check program)
                                                     and DIR/m<SEED>_ref.c (for cc65), prints
                                                     the expected checksums
"""
import argparse
import copy
import os
import random

LEVELS = (0, 1, 2)
FEATURES = {"casts": True, "compound_values": True, "comma": True, "cond": True, "sizeof": True,
            "enum": True, "typedef": True, "block_typedef": True, "macros": True, "goto": True,
            "static_locals": True, "local_arrays": True, "element_forms": True,
            "element_subscripts": True, "pointers": True,
            "for_declarations": True, "switch": True, "calls": True,
            # waiting for the compiler
            "struct": False, "long": False}

ARRAY_LEN = 8

# ---- types -------------------------------------------------------------------------------

TYPES = ("uchar", "schar", "char", "short", "int", "uint")
SIZE = {"uchar": 1, "schar": 1, "char": 1, "short": 2, "int": 2, "uint": 2}
# ways of writing each type
SPELLINGS = {"uchar": ["unsigned char", "byte"], "schar": ["signed char", "sbyte"],
             "char": ["char"], "short": ["short", "short int"],
             "int": ["int", "signed int", "signed"], "uint": ["unsigned", "unsigned int", "word"]}
GLOBAL_TYPEDEFS = (("byte", "unsigned char"), ("sbyte", "signed char"), ("word", "unsigned int"))
CAST_SPELLINGS = {"uchar": ["unsigned char", "byte"], "schar": ["signed char"], "char": ["char"],
                  "short": ["short"], "int": ["int"], "uint": ["unsigned", "word"]}


def conv(t, v):
    if t in ("uchar", "char"):
        return v & 0xFF
    if t == "schar":
        return ((v + 0x80) & 0xFF) - 0x80
    if t == "uint":
        return v & 0xFFFF
    return ((v + 0x8000) & 0xFFFF) - 0x8000


def promote(t):
    return "uint" if t == "uint" else "int"


def common(a, b):
    return "uint" if "uint" in (promote(a), promote(b)) else "int"


def cdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def arith(op, t, x, y):
    """x op y in type t (int or uint), operands already converted to t."""
    if op == "+": r = x + y
    elif op == "-": r = x - y
    elif op == "*": r = x * y
    elif op == "/":
        assert y != 0 and not (t == "int" and x == -32768 and y == -1)
        r = cdiv(x, y)
    elif op == "%":
        assert y != 0 and not (t == "int" and x == -32768 and y == -1)
        r = x - y * cdiv(x, y)
    elif op == "&": r = x & y
    elif op == "|": r = x | y
    elif op == "^": r = x ^ y
    elif op == "<<":
        assert 0 <= y <= 15
        r = x << y
    elif op == ">>":
        assert 0 <= y <= 15
        r = x >> y
    else:
        raise AssertionError(op)
    return conv(t, r)


def lit(v, t="int"):
    if t == "uint":
        return "%du" % v
    return "(-32767 - 1)" if v == -32768 else "%d" % v


class Return(Exception):
    def __init__(self, value):
        self.value = value


class Break(Exception):
    pass


class Continue(Exception):
    pass


REFERENCE = [False]  # writing the text for cc65

# ---- the machine state -------------------------------------------------------------------


class Frame:
    def __init__(self, glob=None):
        self.glob = glob
        self.vals = {}

    def owner(self, name):
        if name in self.vals or self.glob is None:
            return self
        return self.glob

    def get(self, name):
        return self.owner(name).vals[name]

    def put(self, name, value):
        self.owner(name).vals[name] = value


class Obj:
    """A variable or an array of the program: its C type and, for arrays, the length."""

    def __init__(self, name, t, length=0, pointer_to=None):
        self.name, self.t, self.length, self.pointer_to = name, t, length, pointer_to


# ---- expressions -------------------------------------------------------------------------
# c() the text, ev(f, p) the value (in the node's type t), reads() and writes() the names.

PREC = {"*": 13, "/": 13, "%": 13, "+": 12, "-": 12, "<<": 11, ">>": 11, "<": 10, "<=": 10,
        ">": 10, ">=": 10, "==": 9, "!=": 9, "&": 8, "^": 7, "|": 6, "&&": 5, "||": 4}


def sub(node, need):
    text = node.c()
    return text if node.prec >= need else "(" + text + ")"


class Node:
    KIDS = ()
    prec = 15

    def kids(self):
        out = []
        for k in self.KIDS:
            v = getattr(self, k)
            out += v if isinstance(v, list) else [v]
        return out

    def reads(self):
        r = set()
        for k in self.kids():
            r |= k.reads()
        return r

    def writes(self):
        w = set()
        for k in self.kids():
            w |= k.writes()
        return w

    def subst(self, args):
        """A copy with the parameters of a macro body replaced by its arguments."""
        n = copy.copy(self)
        for k in self.KIDS:
            v = getattr(self, k)
            setattr(n, k, [x.subst(args) for x in v] if isinstance(v, list) else v.subst(args))
        n.settype()
        return n

    def settype(self):
        pass


class Const(Node):
    def __init__(self, v, t="int", form="dec"):
        self.v, self.t, self.form = conv(t, v), t, form
        self.prec = 14 if self.v < 0 and self.v != -32768 else 15

    def c(self):
        if self.form == "char":
            return "'%s'" % chr(self.v)
        if self.form == "hex":
            return "0x%X%s" % (self.v, "u" if self.t == "uint" else "")
        if self.form == "oct" and self.v > 0:
            return "0%o%s" % (self.v, "u" if self.t == "uint" else "")
        return lit(self.v, self.t)

    def ev(self, f, p):
        return self.v


class Named(Node):
    """An enum constant (int) or any other name that stands for a constant."""

    def __init__(self, name, v):
        self.name, self.v, self.t = name, v, "int"

    def c(self):
        return self.name

    def ev(self, f, p):
        return self.v


class Var(Node):
    def __init__(self, obj):
        self.obj, self.t = obj, obj.t

    def c(self):
        return self.obj.name

    def ev(self, f, p):
        return f.get(self.obj.name)

    def reads(self):
        return {self.obj.name}

    def store(self, f, p, v, place=None):
        f.put(self.obj.name, conv(self.t, v))
        return f.get(self.obj.name)

    def place(self, f, p):
        return None

    def load(self, f, p, place):
        return f.get(self.obj.name)


class Param(Node):
    """A parameter in the body of a macro."""

    def __init__(self, k, name):
        self.k, self.name, self.t = k, name, "int"

    def c(self):
        return "(%s)" % self.name

    def ev(self, f, p):
        raise AssertionError("a macro body is not run")

    def subst(self, args):
        return Paren(args[self.k])


class Paren(Node):
    KIDS = ("e",)

    def __init__(self, e):
        self.e, self.t = e, e.t

    def c(self):
        return "(%s)" % self.e.c()

    def ev(self, f, p):
        return self.e.ev(f, p)


class Element(Node):
    """An element of an array: a[i], *&a[i], *(&a[k] + n), (&a[k])[n] or through a pointer
    p[i], *(p + i), (p + k)[i]. The index is made safe by the generator; `base` (and `extra`,
    the k of (p + k)) is added to it."""

    KIDS = ("index",)

    def __init__(self, arr, index, form="plain", base=0, ptr=None, extra=0):
        self.arr, self.index, self.form, self.base, self.ptr = arr, index, form, base, ptr
        self.extra = extra
        self.t = arr.t
        self.prec = 14 if form in ("star", "starplus", "pstar") else 15

    def c(self):
        a, i = self.arr.name, self.index.c()
        if self.form == "plain":
            return "%s[%s]" % (a, i)
        if self.form == "star":
            return "*&%s[%s]" % (a, i)
        if self.form == "starplus":
            return "*(&%s[%d] + %s)" % (a, self.base, sub(self.index, 13))
        if self.form == "addrsub":
            return "(&%s[%d])[%s]" % (a, self.base, i)
        if self.form == "psub":
            return "%s[%s]" % (self.ptr.name, i)
        if self.form == "pstar":
            return "*(%s + %s)" % (self.ptr.name, sub(self.index, 13))
        if self.form == "psum":
            return "(%s + %d)[%s]" % (self.ptr.name, self.extra, i)
        raise AssertionError(self.form)

    def place(self, f, p):
        i = self.index.ev(f, p)
        k = self.base + self.extra + i
        assert 0 <= k < self.arr.length, (self.arr.name, k)
        return k

    def load(self, f, p, k):
        return f.get(self.arr.name)[k]

    def ev(self, f, p):
        return self.load(f, p, self.place(f, p))

    def store(self, f, p, v, k):
        f.get(self.arr.name)[k] = conv(self.t, v)
        return f.get(self.arr.name)[k]

    def reads(self):
        r = {self.arr.name} | self.index.reads()
        return r | {self.ptr.name} if self.ptr else r


class Cast(Node):
    KIDS = ("e",)
    prec = 14

    def __init__(self, t, spelling, e):
        self.t, self.spelling, self.e = t, spelling, e

    def c(self):
        return "(%s)%s" % (self.spelling, sub(self.e, 14))

    def ev(self, f, p):
        return conv(self.t, self.e.ev(f, p))


class Unary(Node):
    KIDS = ("e",)
    prec = 14

    def __init__(self, op, e):
        self.op, self.e = op, e
        self.settype()

    def settype(self):
        self.t = "int" if self.op == "!" else promote(self.e.t)

    def c(self):
        text = sub(self.e, 14)
        if text[0] in "-+~!":
            text = "(" + text + ")"
        return self.op + text

    def ev(self, f, p):
        v = conv(self.t, self.e.ev(f, p))
        if self.op == "-":
            return conv(self.t, -v)
        if self.op == "~":
            return conv(self.t, ~v)
        if self.op == "+":
            return v
        return int(v == 0)


class Binary(Node):
    KIDS = ("a", "b")

    def __init__(self, op, a, b):
        self.op, self.a, self.b = op, a, b
        self.prec = PREC[op]
        self.settype()

    def settype(self):
        op = self.op
        if op in ("<<", ">>"):
            self.t = promote(self.a.t)
        elif op in ("+", "-", "*", "/", "%", "&", "|", "^"):
            self.t = common(self.a.t, self.b.t)
        else:
            self.t = "int"

    def c(self):
        return "%s %s %s" % (sub(self.a, self.prec), self.op, sub(self.b, self.prec + 1))

    def ev(self, f, p):
        op = self.op
        if op == "&&":
            return int(self.a.ev(f, p) != 0 and self.b.ev(f, p) != 0)
        if op == "||":
            return int(self.a.ev(f, p) != 0 or self.b.ev(f, p) != 0)
        x, y = self.a.ev(f, p), self.b.ev(f, p)
        if op in ("<<", ">>"):
            return arith(op, self.t, conv(self.t, x), y)
        if op in PREC and PREC[op] in (9, 10):
            ct = common(self.a.t, self.b.t)
            x, y = conv(ct, x), conv(ct, y)
            return int({"==": x == y, "!=": x != y, "<": x < y, "<=": x <= y, ">": x > y,
                        ">=": x >= y}[op])
        return arith(op, self.t, conv(self.t, x), conv(self.t, y))


class Cond(Node):
    KIDS = ("k", "a", "b")
    prec = 3

    def __init__(self, k, a, b):
        self.k, self.a, self.b = k, a, b
        self.settype()

    def settype(self):
        self.t = common(self.a.t, self.b.t)

    def c(self):
        return "%s ? %s : %s" % (sub(self.k, 4), sub(self.a, 3), sub(self.b, 3))

    def ev(self, f, p):
        return conv(self.t, (self.a if self.k.ev(f, p) != 0 else self.b).ev(f, p))


class Comma(Node):
    KIDS = ("a", "b")
    prec = 15  # always written in its parentheses

    def __init__(self, a, b):
        self.a, self.b = a, b
        self.settype()

    def settype(self):
        self.t = self.b.t

    def c(self):
        return "(%s, %s)" % (self.a.c(), sub(self.b, 2))

    def ev(self, f, p):
        self.a.ev(f, p)
        return self.b.ev(f, p)


class SizeOf(Node):
    def __init__(self, text, v):
        self.text, self.v, self.t = text, v, "uint"
        self.prec = 14 if not text.startswith("(") else 15

    def c(self):
        return "sizeof" + ("" if self.text.startswith("(") else " ") + self.text

    def ev(self, f, p):
        return self.v


class Call(Node):
    KIDS = ("args",)

    def __init__(self, fn, args):
        self.fn, self.args, self.t = fn, args, fn.ret

    def c(self):
        return "%s(%s)" % (self.fn.name, ", ".join(sub(a, 2) for a in self.args))

    def ev(self, f, p):
        return p.call(self.fn.name, [a.ev(f, p) for a in self.args])

    def writes(self):
        return Node.writes(self) | self.fn.touches


class MacroCall(Node):
    KIDS = ("args",)

    def __init__(self, macro, args):
        self.macro, self.args = macro, args
        self.settype()

    def settype(self):
        self.expansion = self.macro.body.subst(self.args)
        self.t = self.expansion.t

    def c(self):
        return "%s(%s)" % (self.macro.name, ", ".join(a.c() for a in self.args))

    def ev(self, f, p):
        return self.expansion.ev(f, p)


class Assign(Node):
    """target op= value (op "" is "="), an expression of the target's type."""

    KIDS = ("value",)
    prec = 2

    def __init__(self, target, op, value):
        self.target, self.op, self.value = target, op, value
        self.t = target.t

    def c(self):
        return "%s %s= %s" % (self.target.c(), self.op, sub(self.value, 2))

    def ev(self, f, p):
        t = self.target
        place = t.place(f, p)
        v = self.value.ev(f, p)
        if self.op:
            old = t.load(f, p, place)
            ct = promote(t.t) if self.op in ("<<", ">>") else common(t.t, self.value.t)
            v = arith(self.op, ct, conv(ct, old), v if self.op in ("<<", ">>") else conv(ct, v))
        return t.store(f, p, v, place)

    def reads(self):
        return self.target.reads() | self.value.reads()

    def writes(self):
        return {self.target.arr.name if isinstance(self.target, Element) else self.target.obj.name} \
            | self.value.writes()


class IncDec(Node):
    def __init__(self, target, op, prefix):
        self.target, self.op, self.prefix = target, op, prefix
        self.t = target.t
        self.prec = 14 if prefix else 15

    def c(self):
        t = sub(self.target, 15)
        return self.op + t if self.prefix else t + self.op

    def ev(self, f, p):
        t = self.target
        place = t.place(f, p)
        old = t.load(f, p, place)
        new = t.store(f, p, old + (1 if self.op == "++" else -1), place)
        return new if self.prefix else old

    def reads(self):
        return self.target.reads()

    def writes(self):
        return {self.target.arr.name if isinstance(self.target, Element) else self.target.obj.name}


# ---- statements --------------------------------------------------------------------------

def block_lines(stmts, ind):
    out = []
    for s in stmts:
        out += s.lines(ind)
    return out


def run_block(stmts, f, p):
    for s in stmts:
        s.run(f, p)


class ExprStmt:
    def __init__(self, e):
        self.e = e

    def lines(self, ind):
        return [ind + self.e.c() + ";"]

    def run(self, f, p):
        self.e.ev(f, p)


class Fill(ExprStmt):
    """The first values of an array declared without them."""


class Decl:
    """A local's declaration with its initial value (an expression, a list, a string)."""

    def __init__(self, obj, spelling, init=None, items=None, string=None, static=False,
                 sized=True):
        self.obj, self.spelling, self.init, self.items, self.string = obj, spelling, init, items, string
        self.static, self.sized = static, sized

    def lines(self, ind):
        o = self.obj
        head = ("static " if self.static else "") + self.spelling + " "
        if o.pointer_to:
            return [ind + "%s*%s = %s;" % (head, o.name, self.init.c())]
        if o.length:
            size = "[%d]" % o.length if self.sized else "[]"
            if self.string is not None:
                return [ind + '%s%s%s = "%s";' % (head, o.name, size, self.string)]
            if self.items is not None:
                return [ind + "%s%s%s = { %s };" % (head, o.name, size, ", ".join(i.c() for i in self.items))]
            return [ind + "%s%s%s;" % (head, o.name, size)]
        if self.init is None:
            return [ind + "%s%s;" % (head, o.name)]
        return [ind + "%s%s = %s;" % (head, o.name, sub(self.init, 2))]

    def run(self, f, p):
        o = self.obj
        if self.static:
            # a static lives on between calls: set once, kept with the globals
            if id(self) not in p.statics:
                p.statics[id(self)] = True
                f.glob.vals[o.name] = self.initial(f, p)
            return
        f.vals[o.name] = self.initial(f, p)

    def initial(self, f, p):
        o = self.obj
        if o.pointer_to:
            return None
        if o.length:
            vals = [0] * o.length
            if self.string is not None:
                for k, ch in enumerate(self.string):
                    vals[k] = ord(ch)
            elif self.items is not None:
                for k, e in enumerate(self.items):
                    vals[k] = conv(o.t, e.ev(f, p))
            return vals
        return conv(o.t, self.init.ev(f, p)) if self.init is not None else 0


class If:
    def __init__(self, k, a, b):
        self.k, self.a, self.b = k, a, b

    def lines(self, ind):
        out = [ind + "if (%s) {" % self.k.c()] + block_lines(self.a, ind + "\t")
        if self.b:
            out += [ind + "} else {"] + block_lines(self.b, ind + "\t")
        return out + [ind + "}"]

    def run(self, f, p):
        run_block(self.a if self.k.ev(f, p) != 0 else (self.b or []), f, p)


class Block:
    """{ declarations statements }: a block of its own, perhaps with a typedef."""

    def __init__(self, decls, body, typedef=None):
        self.decls, self.body, self.typedef = decls, body, typedef

    def lines(self, ind):
        out = [ind + "{"]
        if self.typedef:
            out.append(ind + "\ttypedef %s %s;" % self.typedef)
        return out + block_lines(self.decls + self.body, ind + "\t") + [ind + "}"]

    def run(self, f, p):
        run_block(self.decls + self.body, f, p)


def loop_round(body, f, p):
    try:
        run_block(body, f, p)
    except Continue:
        pass
    except Break:
        return False
    return True


class For:
    """for (int v = 0; v < n; v++): the counter declared by the for, or a local."""

    def __init__(self, var, n, body, declare):
        self.var, self.n, self.body, self.declare = var, n, body, declare

    def lines(self, ind):
        v = self.var.name
        head = "int %s = 0" % v if self.declare and not REFERENCE[0] else "%s = 0" % v
        return ([ind + "for (%s; %s < %d; %s++) {" % (head, v, self.n, v)]
                + block_lines(self.body, ind + "\t") + [ind + "}"])

    def run(self, f, p):
        v = self.var.name
        f.vals[v] = 0
        while f.vals[v] < self.n and loop_round(self.body, f, p):
            f.vals[v] += 1


class While:
    def __init__(self, var, n, body, do):
        self.var, self.n, self.body, self.do = var, n, body, do

    def lines(self, ind):
        v = self.var.name
        step = ind + "\t%s++;" % v
        body = block_lines(self.body, ind + "\t")
        if self.do:
            return [ind + "%s = 0;" % v, ind + "do {", step] + body + [ind + "} while (%s < %d);" % (v, self.n)]
        return [ind + "%s = 0;" % v, ind + "while (%s < %d) {" % (v, self.n), step] + body + [ind + "}"]

    def run(self, f, p):
        v = self.var.name
        f.vals[v] = 0
        first = True
        while (first and self.do) or f.vals[v] < self.n:
            first = False
            f.vals[v] += 1
            if not loop_round(self.body, f, p):
                break


class Switch:
    def __init__(self, e, cases, default):
        self.e, self.cases, self.default = e, cases, default  # cases: [(label node, stmts, brk)]

    def lines(self, ind):
        # cc65 takes a switch on an expression of char operands for a char switch
        cast = "(%s)" % ("unsigned" if self.e.t == "uint" else "int") if REFERENCE[0] else ""
        out = [ind + "switch (%s(%s)) {" % (cast, self.e.c()) if cast else ind + "switch (%s) {" % self.e.c()]
        for label, body, brk in self.cases:
            # cc65 refuses a negative label of an unsigned switch, which C converts
            text = "(unsigned)(%s)" % label.c() if REFERENCE[0] and self.e.t == "uint" else label.c()
            out.append(ind + "case %s:" % text)
            out += block_lines(body, ind + "\t")
            if brk:
                out.append(ind + "\tbreak;")
        if self.default is not None:
            out.append(ind + "default:")
            out += block_lines(self.default, ind + "\t")
        return out + [ind + "}"]

    def run(self, f, p):
        t = promote(self.e.t)
        v = conv(t, self.e.ev(f, p))
        arms = [(conv(t, label.ev(f, p)), body, brk) for label, body, brk in self.cases]
        start = next((k for k, (cv, _, _) in enumerate(arms) if cv == v), None)
        try:
            if start is None:
                if self.default is not None:
                    run_block(self.default, f, p)
                return
            for _, body, brk in arms[start:]:
                run_block(body, f, p)
                if brk:
                    return
            if self.default is not None:
                run_block(self.default, f, p)
        except Break:
            pass


class Jump:
    def __init__(self, what, k):
        self.what, self.k = what, k

    def lines(self, ind):
        return [ind + "if (%s) %s;" % (self.k.c(), self.what)]

    def run(self, f, p):
        if self.k.ev(f, p) != 0:
            raise Break() if self.what == "break" else Continue()


class Skip:
    """if (k) goto label; statements label: a forward goto over code."""

    def __init__(self, label, k, body):
        self.label, self.k, self.body = label, k, body

    def lines(self, ind):
        return ([ind + "if (%s) goto %s;" % (self.k.c(), self.label)] + block_lines(self.body, ind)
                + [ind[:-1] + "%s:" % self.label, ind + ";"])

    def run(self, f, p):
        if self.k.ev(f, p) == 0:
            run_block(self.body, f, p)


class Ret:
    def __init__(self, e, k=None):
        self.e, self.k = e, k

    def lines(self, ind):
        if self.k:
            return [ind + "if (%s) return %s;" % (self.k.c(), self.e.c())]
        return [ind + "return %s;" % self.e.c()]

    def run(self, f, p):
        if self.k is None or self.k.ev(f, p) != 0:
            raise Return(self.e.ev(f, p))


# ---- functions and programs --------------------------------------------------------------

class Function:
    def __init__(self, name, ret, params, body, ret_spelling="int"):
        self.name, self.ret, self.params, self.body = name, ret, params, body
        self.ret_spelling = ret_spelling
        self.touches = set()  # globals it changes (for the rule of one change per expression)
        self.hoisted = []     # names the for statements declare (declared at the top for cc65)

    def head(self):
        ps = ", ".join("%s %s" % (sp, o.name) for o, sp in self.params) or "void"
        return "%s %s(%s)" % (self.ret_spelling, self.name, ps)

    def text(self):
        out = [self.head(), "{"]
        if REFERENCE[0] and self.hoisted:
            out.append("\tint %s;" % ", ".join(self.hoisted))
        return "\n".join(out + block_lines(self.body, "\t") + ["}"])


class Macro:
    def __init__(self, name, params, body):
        self.name, self.params, self.body = name, params, body

    def text(self):
        return "#define %s(%s) (%s)" % (self.name, ", ".join(self.params), self.body.c())


class Program:
    def __init__(self):
        self.functions, self.order, self.tests = {}, [], []
        self.globals = []  # (obj, spelling, text of its initial value or None, values)
        self.enums, self.macros, self.prototypes = [], [], []
        self.statics = {}

    def add(self, fn):
        self.functions[fn.name] = fn
        self.order.append(fn.name)

    def call(self, name, args):
        fn = self.functions[name]
        f = Frame(self.glob)
        for (o, _), v in zip(fn.params, args):
            f.vals[o.name] = conv(o.t, v)
        try:
            run_block(fn.body, f, self)
        except Return as r:
            return conv(fn.ret, r.value)
        raise AssertionError("%s ends without return" % name)

    def run(self):
        self.glob = Frame()
        self.statics = {}
        for o, _, _, vals in self.globals:
            self.glob.vals[o.name] = list(vals) if o.length else vals
        return [self.call(t, []) for t in self.tests]


# ---- the generator -----------------------------------------------------------------------

class Gen:
    def __init__(self, seed, nfun, features=None):
        self.r = random.Random(seed)
        self.nfun = nfun
        self.f = dict(FEATURES, **(features or {}))
        self.labels = 0

    def on(self, name):
        return self.f.get(name, False)

    def spelling(self, t):
        names = SPELLINGS[t] if self.on("typedef") else [s for s in SPELLINGS[t] if s not in ("byte", "sbyte", "word")]
        return self.r.choice(names)

    # --- leaves and expressions

    def const(self, t=None):
        r = self.r
        t = t or r.choice(["int", "int", "int", "uint"])
        if t == "uint":
            v = r.choice([0, 1, 2, 7, 255, 256, 1000, 32767, 32768, 40000, 65535, r.randint(0, 65535)])
            return Const(v, "uint", r.choice(["dec", "dec", "hex", "oct"]))
        k = r.random()
        if k < 0.1:
            return Const(r.choice([65, 72, 97, 48, 122]), "int", "char")
        v = r.choice([0, 1, -1, 2, 3, 7, 100, -100, 127, 128, 255, 256, -128, -129, 1000, -3000,
                      32767, -32768, r.randint(-300, 300), r.randint(-32768, 32767)])
        form = "hex" if v >= 0 and r.random() < 0.15 else "oct" if v > 0 and r.random() < 0.05 else "dec"
        return Const(v, "int", form)

    def leaf(self, sc):
        r = self.r
        k = r.random()
        if k < 0.25 or not sc.vars:
            if k < 0.07 and self.on("enum") and sc.enums:
                name, v = r.choice(sc.enums)
                return Named(name, v)
            if k < 0.1 and self.on("sizeof"):
                return self.sizeof(sc)
            return self.const()
        if k < 0.75 or not sc.arrays:
            return Var(r.choice(sc.vars))
        return self.element(sc, pure=True)

    def sizeof(self, sc):
        r = self.r
        k = r.random()
        if k < 0.3:
            t = r.choice(TYPES)
            return SizeOf("(%s)" % self.spelling(t), SIZE[t])
        if k < 0.45:
            return SizeOf("(%s *)" % r.choice(["char", "int", "unsigned"]), 2)
        if k < 0.7 and sc.vars:
            o = r.choice(sc.vars)
            return SizeOf(o.name if r.random() < 0.5 else "(%s)" % o.name, SIZE[o.t])
        if sc.arrays:
            a = r.choice(sc.arrays)
            if r.random() < 0.5:
                return SizeOf(a.name if r.random() < 0.5 else "(%s)" % a.name, SIZE[a.t] * a.length)
            return SizeOf("%s[0]" % a.name, SIZE[a.t])
        return SizeOf("(int)", 2)

    def index(self, sc, limit):
        """An index expression in 0..limit-1 (limit a power of 2 or any for a constant)."""
        r = self.r
        if r.random() < 0.5 or limit & (limit - 1):
            return Const(r.randint(0, limit - 1))
        e = self.expr(sc, 1, pure=True)
        return Binary("&", e if e.prec >= 8 else Paren(e), Const(limit - 1))

    def element(self, sc, pure):
        r = self.r
        a = r.choice(sc.arrays)
        k = r.random()
        if self.on("element_forms") and k < 0.35:
            form = r.choice(["star", "starplus"] + (["addrsub"] if self.on("element_subscripts") else []))
            if form == "star":
                return Element(a, self.index(sc, a.length), "star")
            base = r.randint(0, a.length // 2)
            return Element(a, self.index(sc, a.length // 2), form, base)
        if self.on("pointers") and k < 0.55:
            ptrs = [q for q in sc.pointers if q.pointer_to[0] is a]
            if ptrs:
                q = r.choice(ptrs)
                if self.on("element_subscripts") and r.random() < 0.3:
                    return Element(a, self.index(sc, 2), "psum", q.pointer_to[1], q, r.randint(0, 2))
                return Element(a, self.index(sc, 4), r.choice(["psub", "pstar"]), q.pointer_to[1], q)
        return Element(a, self.index(sc, a.length))

    def divisor(self, sc):
        r = self.r
        k = r.random()
        if k < 0.4:
            return Const(r.choice([2, 3, 7, 10, 16, 100, -2, -3, -7, 255, 1000]))
        if k < 0.5:
            return Const(r.choice([3, 7, 300, 40000]), "uint")
        e = self.expr(sc, 1, pure=True)
        m = Binary("&", e if e.prec >= 8 else Paren(e), Const(7))
        return Paren(Binary("+", m, Const(1))) if r.random() < 0.6 else Paren(Binary("-", m, Const(9)))

    def shift_count(self, sc):
        r = self.r
        if r.random() < 0.5:
            return Const(r.randint(0, 15))
        e = self.expr(sc, 1, pure=True)
        return Paren(Binary("&", e if e.prec >= 8 else Paren(e), Const(15)))

    def expr(self, sc, depth, pure=False):
        """An expression; pure ones change nothing (macro arguments, indexes, divisors)."""
        r = self.r
        if depth <= 0:
            return self.leaf(sc)
        k = r.random()
        d = depth - 1
        if k < 0.38:
            op = r.choice(list(PREC))
            a = self.expr(sc, d, pure)
            if op in ("/", "%", "<<", ">>"):
                b = self.divisor(sc) if op in ("/", "%") else self.shift_count(sc)
                # the operands are unsequenced: the right one must not read what the left changes
                return Binary(op, a, Const(7 if op in ("/", "%") else 3) if a.writes() & b.reads() else b)
            return self.join(op, a, self.expr(sc, d, pure))
        if k < 0.46:
            return Unary(r.choice(["-", "~", "!", "+"]), self.expr(sc, d, pure))
        if k < 0.56 and self.on("casts"):
            t = r.choice(TYPES)
            return Cast(t, r.choice(CAST_SPELLINGS[t]), self.expr(sc, d, pure))
        if k < 0.63 and self.on("cond"):
            # nested to the right now and then, without parentheses
            return Cond(self.expr(sc, d, pure), self.expr(sc, d, pure),
                        self.expr(sc, d, pure) if r.random() < 0.6 else
                        Cond(self.expr(sc, 1, pure), self.expr(sc, 1, pure), self.expr(sc, 1, pure)))
        if k < 0.68 and self.on("macros") and self.macros:
            m = r.choice(self.macros)
            return MacroCall(m, [self.expr(sc, d - 1, True) for _ in m.params])
        calls = [fn for fn in sc.calls if not (pure and fn.touches)]
        if k < 0.74 and self.on("calls") and calls and not sc.no_calls:
            fn = r.choice(calls)
            return Call(fn, [self.expr(sc, d - 1, True) for _ in fn.params])
        if k < 0.82 and not pure and self.on("compound_values"):
            ch = self.change(sc, d)
            other = self.expr(sc, d, True)
            if not (ch.writes() & (other.reads() | other.writes())):
                op = r.choice(["+", "-", "^", "*", "<", ">", "==", "|"])
                div = self.divisor(sc)
                if ch.writes() & div.reads():
                    div = Const(7)
                return self.join(op, ch, other) if r.random() < 0.5 else Binary("/", ch, div)
            return other
        if k < 0.86 and not pure and self.on("comma"):
            ch = self.change(sc, d)
            return Comma(ch, self.expr(sc, d, True))
        return self.leaf(sc)

    def join(self, op, a, b):
        if a.writes() & (b.reads() | b.writes()) or b.writes() & a.reads():
            return a
        return Binary(op, a, b)

    def target(self, sc):
        r = self.r
        if r.random() < 0.65 or not sc.warrays:
            return Var(r.choice(sc.wvars))
        saved = sc.arrays
        sc.arrays = sc.warrays
        e = self.element(sc, pure=True)
        sc.arrays = saved
        return e

    def change(self, sc, depth):
        """One change: =, op= or ++/--, whose target nothing else in it reads."""
        r = self.r
        t = self.target(sc)
        if r.random() < 0.2:
            return IncDec(t, r.choice(["++", "--"]), r.random() < 0.5)
        op = r.choice(["", "", "+", "-", "*", "&", "|", "^", "/", "%", "<<", ">>"])
        if op in ("/", "%"):
            value = self.divisor(sc)
        elif op in ("<<", ">>"):
            value = self.shift_count(sc)
        else:
            value = self.expr(sc, depth, True)
            if r.random() < 0.3:
                value = self.const("uint")  # x op= unsigned: the value is still x's type
        return Assign(t, op, value)

    # --- statements

    def statement(self, sc, depth, loops):
        for _ in range(30):
            st = self.any_statement(sc, depth, loops)
            if all(len(line) <= 400 for line in st.lines("")):
                return st
        return ExprStmt(IncDec(Var(sc.s), "++", False))

    def any_statement(self, sc, depth, loops):
        r = self.r
        k = r.random()
        if k < 0.35 or depth <= 0:
            return ExprStmt(self.change(sc, 3))
        if k < 0.47:
            ch = self.change(sc, 2)
            if sc.s.name not in ch.reads() | ch.writes():
                return ExprStmt(Assign(Var(sc.s), r.choice(["+", "^", "-"]), ch))
            return ExprStmt(ch)
        if k < 0.58:
            return If(self.expr(sc, 2, True), self.block(sc, depth - 1, loops),
                      self.block(sc, depth - 1, loops) if r.random() < 0.5 else None)
        free = [v for v in sc.counters if v not in loops]
        if k < 0.7 and free:
            var = free[0]
            body = self.block(sc, depth - 1, loops + [var], jumps=True)
            n = r.randint(1, 4)
            if r.random() < 0.5:
                return For(var, n, body, False)
            return While(var, n, body, r.random() < 0.5)
        if k < 0.76 and self.on("for_declarations"):
            sc.fresh += 1
            var = Obj("f%d" % sc.fresh, "int")
            sc.fn.hoisted.append(var.name)
            sc.vars.append(var)  # read in the body, written by nobody but the for
            body = self.block(sc, depth - 1, loops, jumps=True)
            sc.vars.remove(var)
            return For(var, r.randint(1, 4), body, True)
        if k < 0.82 and self.on("switch"):
            cases, used = [], set()
            for _ in range(r.randint(1, 4)):
                label = self.case_label(sc)
                if label.v in used:
                    continue
                used.add(label.v)
                cases.append((label, self.block(sc, depth - 1, loops), r.random() < 0.7))
            default = self.block(sc, depth - 1, loops) if r.random() < 0.6 else None
            e = self.expr(sc, 2, True)
            sw = Binary("-", Paren(Binary("&", e if e.prec >= 8 else Paren(e), Const(7))), Const(2))
            return Switch(sw, cases, default)
        if k < 0.87 and self.on("goto"):
            self.labels += 1
            return Skip("skip%d" % self.labels, self.expr(sc, 2, True), self.block(sc, depth - 1, loops))
        if k < 0.92:
            return Ret(self.expr(sc, 2), self.expr(sc, 1, True))
        return self.inner_block(sc, depth, loops)

    def case_label(self, sc):
        """A case label from -2 to 5, as a constant expression now and then."""
        r = self.r
        v = r.randint(-2, 5)
        k = r.random()
        if k < 0.15 and self.on("sizeof"):
            return Named("(int)sizeof(int) * %d %s %d" % (1, "+" if v - 2 >= 0 else "-", abs(v - 2)), v)
        if k < 0.3 and self.on("enum") and sc.enums:
            name, ev = r.choice(sc.enums)
            return Named("%s %s %d" % (name, "+" if v - ev >= 0 else "-", abs(v - ev)), v)
        if k < 0.4:
            return Named("%d * 2 %s %d" % (v, "-" if v >= 0 else "+", abs(v)), v)
        return Const(v)

    def inner_block(self, sc, depth, loops):
        """A block with its own locals (and a typedef now and then)."""
        r = self.r
        decls = []
        typedef = None
        new = []
        for _ in range(r.randint(1, 2)):
            sc.fresh += 1
            t = r.choice(TYPES)
            spelling = self.spelling(t)
            if self.on("block_typedef") and typedef is None and r.random() < 0.4:
                typedef = (spelling, "bt%d" % sc.fresh)
                spelling = typedef[1]
            o = Obj("b%d" % sc.fresh, t)
            decls.append(Decl(o, spelling, self.expr(sc, 2)))
            new.append(o)
        sc.vars += new
        sc.wvars += new
        body = [self.statement(sc, depth - 1, loops) for _ in range(r.randint(1, 3))]
        fold = new[0]
        body.append(ExprStmt(Assign(Var(sc.s), "^", Cast("int", "int", Var(fold)))))
        for o in new:
            sc.vars.remove(o)
            sc.wvars.remove(o)
        return Block(decls, body, typedef)

    def block(self, sc, depth, loops, jumps=False):
        r = self.r
        out = [self.statement(sc, depth, loops) for _ in range(r.randint(1, 3))]
        if jumps and r.random() < 0.4:
            out.insert(r.randint(0, len(out)), Jump(r.choice(["break", "continue"]), self.expr(sc, 2, True)))
        return out

    # --- functions

    def scope(self, fn):
        sc = Scope()
        sc.fn = fn
        sc.vars = [o for o, _, _, _ in self.prog.globals if not o.length]
        sc.wvars = list(sc.vars)
        sc.arrays = [o for o, _, _, _ in self.prog.globals if o.length]
        sc.warrays = list(sc.arrays)
        sc.enums = list(self.enums)
        sc.calls = list(self.helpers)
        return sc

    def helper(self, n):
        """h<n>: typed parameters (chars too), declared by a prototype before its callers and
        defined after them; a char result now and then, a static local counting calls."""
        r = self.r
        ret = r.choice(["int", "int", "uint", "uchar", "schar", "char", "short"])
        params = [(Obj("x%d_%d" % (n, k), t), self.spelling(t))
                  for k, t in enumerate(r.choice(TYPES) for _ in range(r.randint(1, 3)))]
        fn = Function("h%d" % n, ret, params, [], self.spelling(ret))
        sc = self.scope(fn)
        sc.arrays = []
        sc.vars = [o for o, _ in params]  # helpers read no globals: calls commute with changes
        sc.wvars = [o for o, _ in params]  # helpers change no globals
        sc.warrays = []
        sc.s = Obj("hs%d" % n, "int")
        body = [Decl(sc.s, "int", self.expr(sc, 2, True))]
        sc.vars.append(sc.s)
        sc.wvars.append(sc.s)
        steps = []
        if self.on("static_locals") and r.random() < 0.6:
            st = Obj("calls%d" % n, r.choice(["int", "uchar", "uint"]))
            body.append(Decl(st, self.spelling(st.t), Const(r.randint(0, 250)), static=True))
            steps.append(ExprStmt(Assign(Var(st), r.choice(["+", "^"]), Const(r.randint(1, 40)))))
            sc.vars.append(st)
            fn.touches.add(st.name)
        if self.on("static_locals") and r.random() < 0.3:
            sa = Obj("tab%d" % n, r.choice(TYPES), 4)
            items = [self.const() for _ in range(r.randint(1, 4))]
            body.append(Decl(sa, self.spelling(sa.t), items=items, static=True))
            steps.append(ExprStmt(Assign(Element(sa, Const(r.randint(0, 3))), "+", Const(r.randint(1, 9)))))
            sc.arrays = sc.arrays + [sa]
            fn.touches.add(sa.name)
        sc.counters = []
        sc.no_calls = True
        body += steps
        for _ in range(r.randint(1, 3)):
            body.append(self.statement(sc, 1, []))
        body.append(Ret(Binary(r.choice(["+", "^", "-"]), Var(sc.s), self.expr(sc, 2, True))))
        fn.body = body
        return fn

    def local_array(self, name, sc):
        r = self.r
        t = r.choice(TYPES)
        o = Obj(name, t, ARRAY_LEN)
        spelling = self.spelling(t)
        k = r.random()
        if not self.on("local_arrays") or k < 0.2:
            decl = Decl(o, spelling)
            fill = [Fill(Assign(Element(o, Const(i)), "", self.const())) for i in range(ARRAY_LEN)]
            return decl, fill
        if t in ("char", "uchar", "schar") and k < 0.4 and spelling != "byte":
            text = "".join(r.choice("ABCXYZ019") for _ in range(r.randint(0, ARRAY_LEN - 1)))
            return Decl(o, spelling, string=text), []
        items = [self.const() for _ in range(r.randint(1, ARRAY_LEN))]
        return Decl(o, spelling, items=items, sized=len(items) < ARRAY_LEN or r.random() < 0.5), []

    def test(self, n):
        r = self.r
        fn = Function("t%d" % n, "int", [], [])
        sc = self.scope(fn)
        body = []
        sc.s = Obj("s", "int")
        locals_ = []
        if self.on("block_typedef") and r.random() < 0.5:
            lt = r.choice(TYPES)
            sp = self.spelling(lt)
            body.append(RawLine("typedef %s lt;" % sp))
            lt_spelling = "lt"
        else:
            lt, lt_spelling = None, None
        if self.on("enum") and r.random() < 0.3:
            base = r.randint(-5, 5)
            names = ["le%d_%d" % (n, k) for k in range(2)]
            body.append(RawLine("enum { %s = %d, %s };" % (names[0], base, names[1])))
            sc.enums += [(names[0], base), (names[1], base + 1)]
        sc.fresh = 0
        for k in range(r.randint(3, 6)):
            t = r.choice(TYPES)
            sp = self.spelling(t)
            if lt and k == 0:
                t, sp = lt, lt_spelling
            o = Obj("v%d" % k, t)
            init = self.expr(sc, 2, True) if sc.vars else self.const()
            body.append(Decl(o, sp, init))
            locals_.append(o)
            sc.vars.append(o)
            sc.wvars.append(o)
        fills = []
        arrays = []
        for k in range(r.randint(1, 2)):
            decl, fill = self.local_array("la%d" % k, sc)
            body.append(decl)
            fills += fill
            arrays.append(decl.obj)
        if self.on("static_locals") and r.random() < 0.3:
            sa = Obj("sa", r.choice(TYPES), r.choice([4, 8]))
            body.append(Decl(sa, self.spelling(sa.t), items=[self.const() for _ in range(r.randint(1, 4))],
                             static=True))
            arrays.append(sa)
        pointers = []
        if self.on("pointers"):
            whole = [a for a in arrays + sc.arrays if a.length == ARRAY_LEN]
            for k, a in enumerate(r.sample(whole, min(2, len(whole)))):
                at = r.randint(0, 4)
                q = Obj("p%d" % k, "ptr", pointer_to=(a, at))
                body.append(Decl(q, self.spelling(a.t), init=RawExpr("&%s[%d]" % (a.name, at)
                                                                      if at or r.random() < 0.5 else a.name)))
                pointers.append(q)
        counters = [Obj("i", "int"), Obj("j", "int")]
        body.append(Decl(sc.s, "int", Const(n)))
        sc.vars.append(sc.s)
        sc.wvars.append(sc.s)
        body.append(RawLine("int i, j;"))
        body += fills
        sc.arrays += arrays
        sc.warrays += arrays
        sc.pointers = pointers
        sc.counters = counters
        sc.no_calls = False
        for _ in range(r.randint(3, 7)):
            body.append(self.statement(sc, 2, []))
        total = Var(sc.s)
        for o in locals_:
            total = Binary(r.choice(["+", "^", "-"]), total, Var(o) if r.random() < 0.7 else Cast("int", "int", Var(o)))
        for a in arrays + [r.choice(sc.arrays)]:
            total = Binary(r.choice(["+", "^"]), total, Element(a, Const(r.randint(0, a.length - 1))))
        g = r.choice([o for o, _, _, _ in self.prog.globals if not o.length])
        total = Binary("^", total, Var(g))
        body.append(Ret(total))
        fn.body = body
        return fn

    def program(self):
        r = self.r
        p = self.prog = Program()
        self.enums = []
        if self.on("enum"):
            base = r.randint(-3, 3)
            self.enums = [("EA", base), ("EB", base + 1), ("EC", 10), ("ED", 11)]
            p.enums.append("enum { EA = %d, EB, EC = %d, ED };" % (base, 10))
        for k, t in enumerate(["uchar", "schar", "char", "short", "int", "uint", r.choice(TYPES)]):
            o = Obj("g%d" % k, t)
            init = self.const(promote(t)) if r.random() < 0.8 else None
            p.globals.append((o, self.spelling(t), init.c() if init else None,
                              conv(t, init.v) if init else 0))
        for k in range(3):
            t = r.choice(TYPES)
            o = Obj("ga%d" % k, t, ARRAY_LEN)
            items = [self.const() for _ in range(r.randint(0, ARRAY_LEN))]
            vals = [conv(t, i.v) for i in items] + [0] * (ARRAY_LEN - len(items))
            p.globals.append((o, self.spelling(t), "{ %s }" % ", ".join(i.c() for i in items) if items else None,
                              vals))
        self.macros = []
        self.helpers = []
        if self.on("macros"):
            sc = self.scope(None)
            for k in range(r.randint(1, 3)):
                names = ["a", "b", "c"][:r.randint(1, 3)]
                sc.vars = []
                sc.arrays = []
                params = [Param(i, nm) for i, nm in enumerate(names)]
                body = self.macro_body(params, 2)
                self.macros.append(Macro("M%d" % k, names, body))
            p.macros = self.macros
        self.helpers = []
        for n in range(r.randint(2, 4)):
            fn = self.helper(n)
            p.prototypes.append(fn)
            self.helpers.append(fn)
        for n in range(self.nfun):
            fn = self.test(n)
            p.add(fn)
            p.tests.append(fn.name)
        for fn in self.helpers:
            p.add(fn)  # defined after their callers: the prototypes convert the arguments
        return p

    def macro_body(self, params, depth):
        r = self.r
        if depth <= 0 or r.random() < 0.2:
            return r.choice(params) if r.random() < 0.8 else self.const()
        k = r.random()
        if k < 0.6:
            op = r.choice(["+", "-", "*", "&", "|", "^", "<", "==", "&&"])
            return Binary(op, self.macro_body(params, depth - 1), self.macro_body(params, depth - 1))
        if k < 0.75:
            t = r.choice(TYPES)
            return Cast(t, r.choice(CAST_SPELLINGS[t]), self.macro_body(params, depth - 1))
        if k < 0.9:
            return Cond(self.macro_body(params, depth - 1), self.macro_body(params, depth - 1),
                        self.macro_body(params, depth - 1))
        return Binary(">>", self.macro_body(params, depth - 1), Const(r.randint(0, 15)))


class Scope:
    def __init__(self):
        self.vars, self.wvars, self.arrays, self.warrays = [], [], [], []
        self.enums, self.calls, self.pointers, self.counters = [], [], [], []
        self.no_calls = False
        self.fresh = 0
        self.fn = None
        self.s = None


class RawLine:
    def __init__(self, text):
        self.text = text

    def lines(self, ind):
        return [ind + self.text]

    def run(self, f, p):
        pass


class RawExpr(Node):
    prec = 2

    def __init__(self, text):
        self.text, self.t = text, "ptr"

    def c(self):
        return self.text

    def ev(self, f, p):
        return None


# ---- texts -------------------------------------------------------------------------------

def head_text(p):
    out = ["typedef %s %s;" % (b, a) for a, b in GLOBAL_TYPEDEFS] + p.enums
    for o, sp, init, _ in p.globals:
        size = "[%d]" % o.length if o.length else ""
        out.append("%s %s%s%s;" % (sp, o.name, size, " = " + init if init else ""))
    out += [m.text() for m in p.macros]
    out += [fn.head() + ";" for fn in p.prototypes]
    return out


def keldra_text(p, expected, seed):
    out = ["/* differential program in the newer forms, seed %d */" % seed, '#include "check.h"', ""]
    out += head_text(p) + [""]
    for name in p.order:
        out += [p.functions[name].text(), ""]
    out += ["main() {", "\tsetup_values();", '\tput_string("MDIFF", 1, 1);']
    for name, v in zip(p.tests, expected):
        out.append("\tcheck(%s() == %s);" % (name, lit(v)))
    out += ['\tput_string("DONE", 20, 1);', "\tfor (;;) ;", "}", ""]
    return "\n".join(out)


def reference_text(p, seed):
    REFERENCE[0] = True
    try:
        out = ["/* differential program in the newer forms, seed %d, for the reference compiler */" % seed,
               "#include <stdio.h>", ""]
        out += head_text(p) + [""]
        for name in p.order:
            out += [p.functions[name].text(), ""]
        out += ["int main(void) {"]
        for name in p.tests:
            out.append('\tprintf("%%d\\n", %s());' % name)
        out += ["\treturn 0;", "}", ""]
    finally:
        REFERENCE[0] = False
    return "\n".join(out)


def make(seed, functions, only=None, features=None):
    """(program, expected checksums); `only` keeps just those test functions (for reducing)."""
    p = Gen(seed, functions, features).program()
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
    ap.add_argument("--functions", type=int, default=20)
    ap.add_argument("--out", default=".")
    a = ap.parse_args()
    p, expected = make(a.seed, a.functions)
    os.makedirs(a.out, exist_ok=True)
    with open(os.path.join(a.out, "m%d.c" % a.seed), "w") as f:
        f.write(keldra_text(p, expected, a.seed))
    with open(os.path.join(a.out, "m%d_ref.c" % a.seed), "w") as f:
        f.write(reference_text(p, a.seed))
    print(" ".join(map(str, expected)))


if __name__ == "__main__":
    main()
