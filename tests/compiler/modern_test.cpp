// Modern C declarations: typed functions and prototypes, void, unsigned and signed types,
// casts, typedef, initial values and declarations in for. Where the old form says the same
// thing, the new one must make the same code.
#include <gtest/gtest.h>

#include "harness.h"
#include "stack_check.h"

using keldra_test::check_stack;
using keldra_test::compile_source;
using keldra_test::proc_text;

namespace {

// One function written in a modern form and in the old form it must compile to.
struct SameCode {
  const char* modern;
  const char* old;
};

// Both forms are compiled at -O2 and only f's text is compared, so code outside f plays no part;
// the modern form must also compile cleanly. "char c = 300" is held to the assignment "c = 300",
// whatever that assignment makes of the value.
TEST(Modern, SameCodeAsTheOldForm) {
  const SameCode cases[] = {
      // typed parameters sit where K&R ones do
      {"int f(int a, char *b, char c) { return a + *b + c; }",
       "f(a, b, c) int a; char *b; char c; { return a + *b + c; }"},
      {"void f(void) { g(); }", "f() { g(); }"},
      {"static int f(int a) { return a; }", "f(a) int a; { return a; }"},
      // an initial value is the assignment at the point of declaration
      {"f() { int a = 3; return a; }", "f() { int a; a = 3; return a; }"},
      {"f() { char c = 300; return c; }", "f() { char c; c = 300; return c; }"},
      // unsigned char and plain char are the same type
      {"f() { unsigned char c; c = 2; return c / 3 < c; }", "f() { char c; c = 2; return c / 3 < c; }"},
      {"f() { short s; signed int t; s = t; return s; }", "f() { int s; int t; s = t; return s; }"},
      {"typedef char *text;\nf(text t) { return *t; }", "f(t) char *t; { return *t; }"},
  };
  for (const SameCode& k : cases) {
    auto modern = compile_source(std::string(k.modern) + "\n", {"-S", "-O2"});
    auto old = compile_source(std::string(k.old) + "\n", {"-S", "-O2"});
    EXPECT_EQ(modern.status, 0) << k.modern << "\n" << modern.console;
    EXPECT_EQ(proc_text(modern.generated, "f"), proc_text(old.generated, "f")) << k.modern;
  }
}

// A null wanted or not_wanted skips that check; both are searched as plain substrings of f's text,
// so "sdiv" rules out any line containing it.
struct Routine {
  const char* body;
  const char* wanted;  // a library routine the code must call
  const char* not_wanted;
};

// Each body becomes f's body, compiled at -O0, and the test looks for the operator routine the
// types choose. 30000u is unsigned, so a > 30000u compares unsigned; -a keeps a's unsigned type;
// unsigned char c < int b stays signed because unsigned char is plain char here.
TEST(Modern, UnsignedAndSignedPickTheirRoutines) {
  const Routine cases[] = {
      {"unsigned a, b; return a / b;", "jsr\tudiv", "sdiv"},
      {"unsigned a; int b; return b % a;", "jsr\tumod", "smod"},
      {"unsigned a; return a >> 3;", "jsr\tushr", "jsr\tasr"},
      {"unsigned a; a >>= 3; a /= 2; return a;", "jsr\tushr", "sdiv"},
      {"unsigned a; int b; return a < b;", "jsr\tult", "jsr\tlt"},
      {"int a, b; return (unsigned)a >= b;", "jsr\tuge", "jsr\tge"},
      {"int a; return a > 30000u;", "jsr\tugt", "jsr\tgt"},
      {"unsigned a; return -a / 2;", "jsr\tudiv", "sdiv"},
      // the shift takes the left operand's type only; int and char stay signed
      {"unsigned a; int b; return b >> a;", "jsr\tasr", "ushr"},
      {"int a, b; return a / b < a >> 1;", "jsr\tlt", "udiv"},
      {"char c; int b; return c / b;", "jsr\tsdiv", "udiv"},
      {"unsigned char c; int b; return c < b;", "jsr\tlt", "ult"},
      // a comparison's value is an int again
      {"unsigned a, b; return (a < b) / 2;", "jsr\tsdiv", "udiv"},
      // signed char is sign-extended where it is read, char is not
      {"signed char c; return c;", "jsr\tsext", nullptr},
      {"signed char c[3]; return c[1];", "jsr\tsext", nullptr},
      {"signed char *p; return *p;", "jsr\tsext", nullptr},
      {"int v; return (signed char)v;", "jsr\tsext", nullptr},
      {"char c; return c;", nullptr, "sext"},
  };
  for (const Routine& k : cases) {
    const std::string source = std::string("f() { ") + k.body + " }\n";
    auto r = compile_source(source, {"-S", "-O0"});
    EXPECT_EQ(r.status, 0) << source << r.console;
    const std::string text = proc_text(r.generated, "f");
    if (k.wanted) {
      EXPECT_NE(text.find(k.wanted), std::string::npos) << source << text;
    }
    if (k.not_wanted) {
      EXPECT_EQ(text.find(k.not_wanted), std::string::npos) << source << text;
    }
  }
}

struct Message {
  const char* source;
  int line;  // of the C line the message names
  const char* message;
};

// The console must hold both the block "; ERROR: test.c(N)" for the expected line and the message
// text, and status must be 1. A variadic prototype with one named parameter reports "at least 1".
TEST(Modern, MessagesAtTheirLine) {
  const Message cases[] = {
      // prototypes count the arguments of every call
      {"int add(int a, int b);\nmain()\n{\n\tadd(1);\n}\n", 4, "add takes 2 arguments, not 1"},
      {"int one(int a) { return a; }\nmain() { one(1, 2); }\n", 2, "one takes 1 argument, not 2"},
      {"void none(void);\nmain() { none(3); }\n", 2, "none takes 0 arguments, not 1"},
      {"int pr(char *f, ...);\nmain() { pr(); }\n", 2, "pr takes at least 1 argument, not 0"},
      {"int f(int a);\nint f(int a, int b) { return a; }\n", 2,
       "conflicting types for f: 2 parameters here, 1 before"},
      {"int f(void);\nvoid f(void) { }\n", 2, "conflicting types for f: its return type differs"},
      // void
      {"void f(void) { }\nmain() { int x; x = f(); }\n", 2, "the value of f is used, but it returns void"},
      {"void f(void) { }\nmain() { return f() + 1; }\n", 2, "the value of f is used"},
      {"void f(void) { }\nmain() { g(f()); }\n", 2, "the value of f is used"},
      {"void f(void)\n{\n\treturn 1;\n}\n", 3, "return with a value in a function returning void"},
      {"main() { void v; }\n", 1, "variable declared void"},
      {"int f(int a, void);\n", 1, "void parameter: (void) alone means no parameters"},
      {"int f(int, int) { return 0; }\n", 1, "parameter name missing in a function definition"},
      // initial values
      {"int a[2] = { 1, 2, 3 };\n", 1, "excess elements in array initializer"},
      {"char s[2] = \"abc\";\n", 1, "excess elements in array initializer"},
      {"main()\n{\n\tchar s[2] = \"abc\";\n}\n", 3, "excess elements in array initializer"},
      {"int x = ;\n", 1, "value missing"},
      // types
      {"main() { long n; }\n", 1, "'long' is not supported"},
      {"main() { int x; x = (float)x; }\n", 1, "cast to a type the compiler lacks: (float)"},
      {"typedef int t;\ntypedef char t;\n", 2, "typedef t redefined as another type"},
  };
  for (const Message& k : cases) {
    auto r = compile_source(k.source);
    const std::string block = "; ERROR: test.c(" + std::to_string(k.line) + ")";
    EXPECT_NE(r.console.find(block), std::string::npos) << k.source << "\n" << r.console;
    EXPECT_NE(r.console.find(k.message), std::string::npos) << k.source << "\n" << r.console;
    EXPECT_EQ(r.status, 1) << k.source;
  }
}

// Each program must compile with status 0: a void function called as a statement, cast to void,
// used as a for step and in a comma expression; extra arguments to a variadic function; any count
// to an old-style declaration; and void * and unsigned mixed through casts.
TEST(Modern, NoMessageForWhatCompiles) {
  const char* const programs[] = {
      "void f(void);\nmain() { f(); }\nvoid f(void) { }\n",
      "void f(void) { }\nmain() { int i; (void)f(); for (i = 0; i < 2; f()) i++; f(), f(); }\n",
      "int pr(char *f, ...);\nmain() { pr(\"a\"); pr(\"a\", 1, 2); }\nint pr(char *f, ...) { return 0; }\n",
      "char *h();\nmain() { h(1); h(); }\nchar *h() { return 0; }\n",
      "void *p;\nunsigned u = 40000u;\nmain() { p = &u; u = (unsigned)p; }\n",
  };
  for (const char* p : programs) {
    auto r = compile_source(p);
    EXPECT_EQ(r.status, 0) << p << "\n" << r.console;
  }
}

// Initial values of globals and of a static local must not become code in main; they go into a
// table that main walks first.
TEST(Modern, InitialValuesGoToATableThatMainCopies) {
  auto r = compile_source(
      "int g = -5, h;\nchar s[] = \"AB\";\nchar *p = \"XY\";\nint t[4] = { 1, 2 * 3 };\n"
      "int *q = &g;\nunsigned u = sizeof(int) * 20000u;\nint main(void) { static char c = 'z'; return g; }\n");
  ASSERT_EQ(r.status, 0) << r.console;
  // find must return 0, so the call to init_data has to be the very first text of main.
  EXPECT_EQ(proc_text(r.generated, "main")
                .find("\tldx\t#low(__init_table)\n\tlda\t#high(__init_table)\n\tjsr\tinit_data\n"),
            0u)
      << r.generated;
  const size_t table = r.generated.find("__init_table:\n");
  ASSERT_NE(table, std::string::npos);
  // Each entry is a symbol with its byte count, then its values, and a zero word ends the table. s
  // is "AB" plus a terminator in 3 bytes (65, 66, 0); t gives 4 bytes, its two written words 1 and
  // 2*3 = 6, not its full 8; u is 2 * 20000 = 40000; the static c, 'z' = 122, is stored under a
  // generated label. h has no initial value and no entry.
  const std::string expected =
            std::string("__init_table:\n") +
                "\t.dw\t_g,2\n\t.dw\t-5\n"
                "\t.dw\t_s,3\n\t.db\tlow(65)\n\t.db\tlow(66)\n\t.db\tlow(0)\n"
                "\t.dw\t_p,2\n\t.dw\tLL0+0\n"
                "\t.dw\t_t,4\n\t.dw\t1\n\t.dw\t6\n"
                "\t.dw\t_q,2\n\t.dw\t_g\n"
                "\t.dw\t_u,2\n\t.dw\t40000\n"
                "\t.dw\tLL2,1\n\t.db\tlow(122)\n"
                "\t.dw\t0\n";
  EXPECT_EQ(r.generated.substr(table, expected.size()), expected);
  // the RAM is reserved as for any global: s and t by their sizes
  EXPECT_NE(r.generated.find("_s:\t\t.ds\t3\n"), std::string::npos) << r.generated;
  // t takes 8 bytes for 4 two-byte ints.
  EXPECT_NE(r.generated.find("_t:\t\t.ds\t8\n"), std::string::npos) << r.generated;
  // without initial values nothing is added
  auto plain = compile_source("int g;\nmain() { return g; }\n");
  // Not even the call to init_data appears without initial values.
  EXPECT_EQ(plain.generated.find("init"), std::string::npos);
}

TEST(Modern, LocalsOfForAndInitialValuesKeepTheStackBalanced) {
  const char* const programs[] = {
      "main() { int n = 0; for (int i = 0, j = 2; i < j; i++) { int k = i; n += k; } return n; }",
      "main() { for (char c = 'a'; c < 'z'; c++) if (c == 'q') break; else continue; }",
      "main() { int a[3] = { 1, 2, 3 }; char s[] = \"hi\"; { int b = a[1]; return b + s[0]; } }",
      "main() { switch (g) { case 1: for (int i = 0; i < 2; i++) return i; } }",
  };
  for (const char* p : programs) {
    // int g is prepended for the switch program; check_stack gets no parameter counts since every
    // function here is main.
    auto r = compile_source(std::string("int g;\n") + p + "\n");
    EXPECT_EQ(r.status, 0) << p << "\n" << r.console;
    auto report = check_stack(r.generated, {});
    EXPECT_TRUE(report.faults.empty()) << p << "\n" << report.describe() << r.generated;
  }
}

}  // namespace
