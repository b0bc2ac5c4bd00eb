#!/usr/bin/python3
"""The standard headers the library ships: each compiles and assembles alone with nothing set,
twice over (its guard), and all together; a header of the user's own of the same name, in the
current directory or along PCE_INCLUDE, is taken before the library's.

    headers_test.py BIN_DIR SOURCE_ROOT
"""
import os
import shutil
import subprocess
import sys
import tempfile

HEADERS = ["stdint.h", "stdbool.h", "stddef.h", "limits.h", "string.h", "stdlib.h", "ctype.h",
           "console.h"]

# a use of each header, so that what it declares is compiled and linked
USES = {
    "stdint.h": "uint8_t a; int8_t b; uint16_t c; int16_t d;\n"
                "main() { a = UINT8_MAX; b = INT8_MIN; c = UINT16_MAX; d = INT16_MIN; }",
    "stdbool.h": "bool done = false;\nmain() { done = true; }",
    "stddef.h": "size_t n; ptrdiff_t d;\nmain() { char *p; p = NULL; n = sizeof n; d = p - p; }",
    "limits.h": "int a[CHAR_BIT];\nmain() { a[0] = INT_MAX; a[1] = UCHAR_MAX; a[2] = INT_MIN; }",
    "string.h": "char s[8];\nmain() { strcpy(s, \"A\"); strcat(s, \"B\"); memset(s, 0, strlen(s));\n"
                " memcpy(s, \"C\", 2); strncpy(s, \"D\", 2); strncat(s, \"E\", 1);\n"
                " return strcmp(s, \"D\") + strncmp(s, \"D\", 1) + memcmp(s, s, 1); }",
    "stdlib.h": "main() { srand(3); return abs(rand() - RAND_MAX); }",
    "ctype.h": "main(c) int c; { return isdigit(c) + isupper(c) + islower(c) + isalpha(c)\n"
               " + isprint(c) + isgraph(c); }",
    "console.h": "main() { spr_ctrl(SPR_SIZE_MASK, SPR_SIZE_32x32); set_color(0, RGB(1, 2, 3));\n"
                 " return joy(0) & PAD_RUN; }",
}


def keldra(bin_dir, where, text, include=None):
    with open(os.path.join(where, "t.c"), "w") as f:
        f.write(text + "\n")
    env = dict(os.environ)
    env.pop("PCE_INCLUDE", None)
    if include:
        env["PCE_INCLUDE"] = include
    r = subprocess.run([os.path.join(bin_dir, "keldra"), "t.c"], cwd=where, env=env,
                       capture_output=True, text=True)
    built = os.path.exists(os.path.join(where, "t.pce"))
    return r.returncode == 0 and built and not r.stderr, r.stdout[-2000:] + r.stderr


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="headers-")
    failures = []
    cases = []
    for h in HEADERS:
        cases.append(("%s alone" % h, "#include <%s>\n%s" % (h, USES[h])))
        cases.append(("%s twice" % h, "#include <%s>\n#include \"%s\"\n%s" % (h, h, USES[h])))
    everything = "".join("#include <%s>\n" % h for h in HEADERS)
    cases.append(("all", everything + "main() { }"))
    cases.append(("all, backwards", "".join(reversed(everything.splitlines(True))) + "main() { }"))
    for n, (what, text) in enumerate(cases):
        where = os.path.join(work, "case%d" % n)
        os.makedirs(where)
        ok, out = keldra(bin_dir, where, text)
        if not ok:
            failures.append("%s:\n%s" % (what, out))
    # the user's own header comes first: in the current directory for "", along PCE_INCLUDE for <>
    own = os.path.join(work, "own")
    os.makedirs(own)
    with open(os.path.join(own, "stdint.h"), "w") as f:
        f.write("#define OWN_STDINT 1\n")
    for n, (text, include) in enumerate([("#include \"stdint.h\"\nmain() { return OWN_STDINT; }", None),
                                         ("#include <stdint.h>\nmain() { return OWN_STDINT; }", own)]):
        where = os.path.join(work, "own%d" % n)
        os.makedirs(where)
        if include is None:
            shutil.copy(os.path.join(own, "stdint.h"), where)
        ok, out = keldra(bin_dir, where, text, include)
        if not ok:
            failures.append("own stdint.h not taken first:\n" + out)
    # a header nobody has is still reported
    where = os.path.join(work, "missing")
    os.makedirs(where)
    ok, out = keldra(bin_dir, where, "#include <stdio_of_nobody.h>\nmain() { }")
    if ok or "Could not open include file" not in out:
        failures.append("a missing header was not reported:\n" + out)
    for f in failures:
        print("FAIL: " + f)
    print("%d cases, %d failed" % (len(cases) + 3, len(failures)))
    if not failures:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
