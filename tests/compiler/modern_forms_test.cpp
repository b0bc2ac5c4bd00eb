// Forms of today's C taken beside the old dialect: each new form gives the text of the old
// form it stands for, its errors are reported at the C line, and goto keeps the stack whole.
#include <gtest/gtest.h>

#include "harness.h"
#include "stack_check.h"

using keldra_test::check_stack;
using keldra_test::compile_source;
using keldra_test::proc_text;

namespace {

// Wraps the declarations and main's body in a program with globals g, h, p and buf[20], compiles
// it with -S at the given level, and returns only main's text. Both sides of a case share this
// wrapper, so only the statements under test can make the texts differ; status is an EXPECT, so a
// failed compile still yields text to compare.
std::string body(const std::string& top, const std::string& main_body,
                 const std::string& opt = "-O2") {
  auto r = compile_source(top + "int g, h, *p;\nchar buf[20];\nmain()\n{\n" + main_body + "\n}\n",
                          {"-S", opt});
  EXPECT_EQ(r.status, 0) << r.console;
  return proc_text(r.generated, "main");
}

TEST(ModernForms, GiveTheTextOfTheOldFormTheyStandFor) {
  struct Case {
    const char* top_new;
    const char* new_form;
    const char* top_old;
    const char* old_form;
  };
  // Worked values of the old forms: RED is 0, GREEN 5, BLUE 6, so BLUE + GREEN is 6 + 5; sizeof
  // gives buf 20, buf[0] 1, *p and char * 2; CAT(g, ) pastes g with nothing; 'a'+1 is 98 and
  // -(2*3) is -6. A // inside a string literal is no comment.
  const Case cases[] = {
      {"#define SQ(x) ((x) * (x))\n", "g = SQ(h + 1);", "", "g = ((h + 1) * (h + 1));"},
      {"#define MAX(a, b) ((a) > (b) ? (a) : (b))\n#define TOP 9\n", "g = MAX(h, TOP);", "",
       "g = ((h) > (9) ? (h) : (9));"},
      {"#define CAT(a, b) a ## b\n", "CAT(g, ) = CAT(1, 2);", "", "g = 12;"},
      {"#define STR(x) #x\n", "p = STR(a \"b\");", "", "p = \"a \\\"b\\\"\";"},
      {"#define ID(x) x\n#define APPLY(m, v) m(v)\n", "g = APPLY(ID, ID(h));", "", "g = h;"},
      {"#define F() 7\n", "g = F();", "", "g = 7;"},
      {"enum colour { RED, GREEN = 5, BLUE };\n", "g = BLUE + GREEN;", "", "g = 6 + 5;"},
      {"", "g = sizeof buf + sizeof(buf[0]) + sizeof *p + sizeof(char *);", "",
       "g = 20 + 1 + 2 + 2;"},
      {"", "g = sizeof g;", "", "g = 2;"},
      {"", "g = +h;", "", "g = h;"},
      {"", "g = h; // g = 1;", "", "g = h;"},
      {"", "p = \"a//b\"; // \"c\"", "", "p = \"a//b\";"},
      {"", "switch (g) { case 1+1: h = 1; case 'a'+1: h = 2; case -(2*3): h = 3; }", "",
       "switch (g) { case 2: h = 1; case 98: h = 2; case -6: h = 3; }"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(body(k.top_new, k.new_form), body(k.top_old, k.old_form)) << k.new_form;
  // array sizes
  auto a = compile_source("enum { N = 4 };\nint a[2 * 8];\nchar b[N + 1];\nmain() { int l[N * 2]; l[0] = 0; }\n");
  auto b = compile_source("int a[16];\nchar b[5];\nmain() { int l[8]; l[0] = 0; }\n");
  EXPECT_EQ(a.status, 0) << a.console;
  EXPECT_EQ(keldra_test::body_of(a.generated), keldra_test::body_of(b.generated));
}

TEST(ModernForms, ErrorsSayWhatIsWrong) {
  struct Case {
    std::string source;
    const char* message;
  };
  const Case cases[] = {
      // macros with parameters
      {"#define SQ(x) ((x) * (x))\nmain() { int a; a = SQ(1, 2); }\n", "macro SQ takes 1 argument, not 2"},
      {"#define P(a, b) a\nmain() { int a; a = P(1); }\n", "macro P takes 2 arguments, not 1"},
      {"#define Z() 0\nmain() { int a; a = Z(1); }\n", "macro Z takes 0 arguments, not 1"},
      {"#define SQ(x) x\nmain() { int a; a = SQ(1,\n2); }\n",
       "macro SQ: the ')' that ends its arguments is not on this line"},
      {"#define P(a, a) a\n", "macro P: parameter a named twice"},
      {"#define P(a, ...) a\n", "macro P: '...' (a variable number of arguments) is not supported"},
      {"#define P(a b) a\n", "macro P: ',' or ')' expected in its parameters"},
      {"#define S(x) #y\n", "macro S: '#' must be followed by a parameter"},
      {"#define C(x) ## x\n", "macro C: '##' needs an operand on each side"},
      // the line limit, after macros too
      {"main() { int a; a = 1" + std::string(4096 - 24, ' ') + "; }\n", "line too long"},
      {"#define W \"" + std::string(3000, 'x') + "\"\nmain() { char *p; p = W; p = W; }\n",
       "line too long"},
      // constant expressions
      {"main() { switch (1) { case 1 / 0: ; } }\n", "division by zero in a constant expression"},
      {"int g;\nmain() { switch (1) { case g + 1: ; } }\n", "bad case label"},
      {"main() { switch (1) { case 1+1: case 2: ; } }\n", "duplicate case value"},
      {"main() { switch (1) { case 'a': case 96+1: ; } }\n", "duplicate case value"},
      {"int a[2 - 5];\n", "negative size illegal"},
      {"enum { A, B };\nmain() { char a[B - 2]; }\n", "negative size illegal"},
      {"int n;\nint a[n + 1];\n", "must be constant"},
      {"int a[70000 + 1];\n", "constant out of range: more than 16 bits"},
      {"enum { A, A };\n", "already defined"},
      {"int x;\nenum { x };\n", "already defined"},
      {"enum { A = 1 %  0 };\n", "division by zero in a constant expression"},
      {"main() { int g; g = sizeof(long); }\n", "sizeof(long): 'long' is not supported"},
      // goto
      {"main() { goto nowhere; }\n", "goto nowhere (line 1): no label nowhere in this function"},
      {"main() { a: ; a: ; }\n", "label a defined twice"},
  };
  // Each message must appear framed by six asterisks and two spaces on each side, and the run must
  // end with status 1.
  for (const Case& k : cases) {
    auto r = compile_source(k.source);
    EXPECT_NE(r.console.find(std::string("******  ") + k.message + "  ******"), std::string::npos)
        << k.source.substr(0, 200) << "\n" << r.console.substr(0, 2000);
    EXPECT_EQ(r.status, 1) << k.source.substr(0, 200);
  }
  // a line of 4,095 characters is no error
  auto ok = compile_source("main() { int a; a = 1" + std::string(4095 - 24, ' ') + "; }\n");
  EXPECT_EQ(ok.status, 0) << ok.console;
}

// Jumps back into a block's start, out of blocks holding locals of different sizes (two ints, a
// char, an int, an int[3]), and forward over them, at every level; f is declared to check_stack
// with one parameter.
TEST(ModernForms, GotoLandsAtTheDepthOfItsLabel) {
  const std::string source =
      "f(n) int n; {\n"
      "  int t;\n"
      "  t = 0;\n"
      "again:\n"
      "  { int x, y; x = n; y = 2; t += x * y; if (--n > 0) goto again; }\n"
      "  { char c; c = 1; if (n == 0) goto out; { int d; d = c; goto inner; } }\n"
      "  t = 5;\n"
      "inner:\n"
      "  { int e[3]; e[0] = t; if (e[0]) goto out; }\n"
      "out:\n"
      "  return t;\n"
      "}\n"
      "main() { f(3); }\n";
  for (const char* level : {"-O0", "-O1", "-O2"}) {
    auto r = compile_source(source, {"-S", level});
    ASSERT_EQ(r.status, 0) << r.console;
    const auto report = check_stack(r.generated, {{"f", 1}});
    EXPECT_TRUE(report.faults.empty()) << level << "\n" << report.describe() << r.generated;
  }
}

// LOCAL is declared inside f, so main's use of it must be rejected; a tagged enum then types a
// global, a second global and a local without error.
TEST(ModernForms, EnumConstantsOfAFunctionEndWithIt) {
  auto r = compile_source("f() { enum { LOCAL = 3 }; return LOCAL; }\nmain() { return LOCAL; }\n");
  EXPECT_NE(r.console.find("undeclared variable"), std::string::npos) << r.console;
  auto v = compile_source("enum e { A = 2 } v;\nenum e w;\nmain() { enum e x; x = A; v = x; w = v; }\n");
  EXPECT_EQ(v.status, 0) << v.console;
}

}  // namespace
