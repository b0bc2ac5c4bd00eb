#!/usr/bin/python3
"""What keldra says about C it does not take and about calls the library cannot satisfy: each
snippet is compiled with `keldra -S` and must give exactly the messages listed, in the
`file:line: kind: text` form on standard error (the console block is checked once too).

    messages_test.py BIN_DIR SOURCE_ROOT
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# (snippet, [(line, "error" or "warning", text the message contains), ...]); every message of
# the run must be listed, so a form that also sets off a cascade fails.
CASES = [
    # what stays out of modern C: one message each, the rest compiles
    ("long big;\nmain() { big = 1; }", [(1, "error", "'long' is not supported")]),
    ("main() { float f; f = 1; }", [(1, "error", "'float' is not supported")]),
    ("double d;\nmain() { }", [(1, "error", "'double' is not supported")]),
    ("long f(long a) { return a; }\nmain() { f(1); }", [(1, "error", "'long' is not supported")]),
    ("struct point { int x;\n int y; };\nmain() { }", [(1, "error", "'struct' is not supported")]),
    ("union u { int i; char c; };\nmain() { }", [(1, "error", "'union' is not supported")]),
    # modern C misused
    ("int add(int a, int b);\nint main(void)\n{\n\treturn add(1);\n}\nint add(int a, int b) { return a + b; }",
     [(4, "error", "add takes 2 arguments, not 1")]),
    ("void beep(void) { }\nint main(void) { return beep(); }",
     [(2, "error", "the value of beep is used, but it returns void")]),
    ("void beep(void) { return 1; }\nmain() { beep(); }",
     [(1, "error", "return with a value in a function returning void")]),
    ("int table[2] = { 1, 2, 3 };\nmain() { }", [(1, "error", "excess elements in array initializer")]),
    ("main() { int i; i = 0; int j; j = i; }", [(1, "error", "declaration after a statement")]),
    ("bool done;\nmain() { done = 1; }", [(1, "error", "'bool' is not supported: write int")]),
    ("main() { uint8_t b; b = 1; }", [(1, "error", "'uint8_t' is not a type here: write char")]),
    # a typedef may name uint8_t or bool, but long stays out in one too
    ("typedef long int32_t;\nmain() { }", [(1, "error", "'long' is not supported")]),
    ("typedef unsigned char uint8_t;\nmain() { int8_t b; b = 1; }",
     [(2, "error", "'int8_t' is not a type here")]),
    ("main() { int x; x = 3; x = (long)x; }",
     [(1, "error", "cast to a type the compiler lacks: (long)")]),
    # the forms taken now, used wrongly
    ("#define SQ(x) ((x) * (x))\nmain() { int a; a = SQ(1, 2); }",
     [(2, "error", "macro SQ takes 1 argument, not 2")]),
    ("main() { int a; a = 1; enum { E }; }", [(1, "error", "'enum' after a statement")]),
    ("main() { int a[4 / 0]; }", [(1, "error", "division by zero in a constant expression")]),
    ("main() { goto out; }", [(1, "error", "no label out in this function")]),
    # calls the library takes with other numbers of arguments
    ("main() { spr_x(); }", [(1, "error", "spr_x takes 1 argument, not 0")]),
    ("main() { put_number(1, 2); }", [(1, "error", "put_number takes 3 or 4 arguments, not 2")]),
    ("main() { vsync(1, 2); }", [(1, "error", "vsync takes 0 or 1 arguments, not 2")]),
    # calls of functions nobody defines: a warning at each call, before the assembler sees them
    ("main()\n{\n\tput_strng(\"A\", 1, 1);\n\tfoo();\n\tfoo(2);\n}",
     [(3, "warning", "put_strng is not defined in this file"), (4, "warning", "foo is not defined"),
      (5, "warning", "foo is not defined")]),
    ("#pragma fastcall blink(word acc)\nmain() { blink(1); }",
     [(2, "warning", "blink with 1 arguments is not in the library")]),
    # a global used before its declaration: that one error, nothing after it
    ("main()\n{\n\tscore = 5;\n}\nint score;", [(3, "error", "undeclared variable")]),
    ("main()\n{\n\tint a;\n\ta = score + 1;\n}\nint score;", [(4, "error", "undeclared variable")]),
    # a global under a name the library gives its own label: said at the C line
    ("int cx;\nmain() { cx = 1; }",
     [(1, "error", "the run-time library has its own _cx (a register, a routine or a table): give the global cx another name")]),
    ("int cx1, ax2;\nmain() { cx1 = ax2; }", []),
    ("char a, satb_update[4];\nmain() { }",
     [(1, "error", "the run-time library has its own _satb_update")]),
    # a function the assembler would refuse: at the line that names it, not after "No errors"
    ("int g;\nint big(int a)\n{\n" + "\tg = g * 3 + a;\n" * 400 + "\treturn g;\n}\n"
     "old(a) int a; {\n" + "\tg = g * 3 + a;\n" * 400 + "}\nmain() { big(1); old(2); }",
     [(2, "error", "function big: its code passes 8 KB"), (406, "error", "function old: its code passes 8 KB")]),
    # names longer than those kept: once, where cut
    ("int a_name_of_thirty_characters_;\nmain() { a_name_of_thirty_characters_ = 1; }",
     [(1, "warning", "only a_name_of_thirty_characte is kept")]),
]

# Snippets that must give no message: the dialect's own forms, and calls defined in C, in #asm
# or by the library, some of them before their definition.
CLEAN = [
    "main() { helper(2); }\nhelper(n) int n; { put_number(n, 3, 1, 1); }",
    "#asm\n_beep:\n\trts\n#endasm\nmain() { beep(); }",
    "#asm\n\t.proc _flash\n\trts\n\t.endp\n#endasm\nmain() { flash(); }",
    "#pragma fastcall twice(word acc)\n#asm\n_twice.1:\n\trts\n#endasm\nmain() { twice(3); }",
    "main() { srand(5); srand(1, 2); vsync(); vsync(2); spr_x(3); cls(); cls(0); rand(); }",
    "const int table[3] = { 1, 2, 3 };\nconst char *names[] = { \"A\" };\nmain() { }",
    "int fn_pointer;\nf() { }\nmain() { fn_pointer = f; fn_pointer(); }",
    "main() { int i; for (i = 0; i < 2; i++) i = sizeof(i); /* // not a comment */ }",
    # modern forms that were refused before
    "enum colour { RED, GREEN };\nmain() { }",
    "#define MAX(a, b) ((a) > (b) ? (a) : (b))\nmain() { int m; m = MAX(1, 2); }",
    "// a comment\nmain() { } // another",
    "main() { int n, x; n = sizeof x; }",
    "main() { int x; x = sizeof(int) + twice(2) * (x) + (sizeof(char)); }\ntwice(a) int a; { return a + a; }",
    # modern C
    "void main() { }",
    "int main() { return 0; }",
    "int main(void) { return 0; }",
    "char *name() { return 0; }\nmain() { name(); }",
    "static helper() { }\nmain() { helper(); }",
    "add(int a, char *b) { return a + *b; }\nmain() { add(1, \"x\"); }",
    "int twice(int x);\nmain() { twice(2); }\ntwice(x) int x; { return x + x; }",
    "unsigned char c;\nmain() { c = 1; }",
    "main() { unsigned int n; signed char s; n = 2; s = -1; }",
    "main() { void *p; p = 0; }",
    "typedef int word;\nword w;\nmain() { w = (word)3; }",
    "int lives = 3;\nmain() { lives--; }",
    "main() { int i = 0; i++; }",
    "main() { int n; for (int i = 0; i < 3; i++) n = i; }",
    "main() { int x; char c; x = 3; c = *(unsigned char *)x; }",
    # a typedef of a block ends with it; sizeof of a static local; subscripts on addresses
    "void f(void) { typedef int T; T x; x = 1; }\nvoid g(void) { typedef char T; T y; y = 2; }\nmain() { f(); g(); }",
    "typedef int T;\nmain() { { typedef char T; T c; c = 1; } { T w; w = 300; } }",
    "int f(void) { static int t[5]; static char b[3] = \"AB\"; return sizeof t + sizeof b + sizeof t[0]; }\nmain() { f(); }",
    "int a[4];\nint *at(void) { return a; }\nmain() { int x; x = (&a[1])[1] + at()[2]; (&a[0])[3] = x; }",
    "int g;\nint fits(int a)\n{\n" + "\tg = g * 3 + a;\n" * 100 + "\treturn g;\n}\nmain() { fits(1); }",
    # names of the standard headers, declared by the program itself
    "typedef unsigned char uint8_t;\ntypedef int bool;\nuint8_t b;\n"
    "main() { uint8_t c; bool f; c = (uint8_t)300; f = sizeof(uint8_t); b = c; }",
]

MESSAGE = re.compile(r"^(.*):(\d+): (error|warning): (.*)$")


def compile_snippet(bin_dir, work, n, text, include=None):
    where = os.path.join(work, "case%d" % n)
    os.makedirs(where)
    with open(os.path.join(where, "t.c"), "w") as f:
        f.write(text + "\n")
    env = dict(os.environ)
    env.pop("PCE_INCLUDE", None)
    if include:
        env["PCE_INCLUDE"] = include
    return subprocess.run([os.path.join(bin_dir, "keldra"), "-S", "t.c"], cwd=where, env=env,
                          capture_output=True, text=True)


def messages(stderr):
    out = []
    for line in stderr.splitlines():
        m = MESSAGE.match(line)
        if m:
            out.append((m.group(1), int(m.group(2)), m.group(3), m.group(4)))
    return out


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="messages-")
    failures = []
    for n, (text, expected) in enumerate(CASES):
        r = compile_snippet(bin_dir, work, n, text)
        got = messages(r.stderr)
        ok = len(got) == len(expected) and all(
            g[0] == "t.c" and g[1] == line and g[2] == kind and want in g[3]
            for g, (line, kind, want) in zip(got, expected))
        errors = any(kind == "error" for _, kind, _ in expected)
        if ok and (r.returncode != 0) != errors:
            ok = False
        if ok and errors and "; ERROR: t.c(%d)" % expected[0][0] not in r.stdout:
            ok = False
        if not ok:
            failures.append("%r\n  wanted %s\n  got %s (status %d)" % (text, expected, got, r.returncode))
    for n, text in enumerate(CLEAN, len(CASES)):
        r = compile_snippet(bin_dir, work, n, text)
        if r.returncode != 0 or messages(r.stderr):
            failures.append("%r gives:\n%s%s" % (text, r.stdout[-1500:], r.stderr))
    # a library of one's own (found first along PCE_INCLUDE) without a list: calls are not
    # judged against the shipped library's list
    own = os.path.join(work, "own-library")
    os.makedirs(own)
    open(os.path.join(own, "startup.asm"), "w").close()
    r = compile_snippet(bin_dir, work, len(CASES) + len(CLEAN), "main() { my_routine(); }", own)
    if messages(r.stderr):
        failures.append("with a library of one's own:\n" + r.stderr)
    for f in failures:
        print("FAIL: " + f)
    print("%d cases, %d failed" % (len(CASES) + len(CLEAN) + 1, len(failures)))
    if not failures:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
