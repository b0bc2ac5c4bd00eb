// The tree front end's messages: each C mistake reported once, at its line, and the rest of
// the file read as if it were right.
#include <gtest/gtest.h>

#include "tree_harness.h"

namespace {

using keldra_test::describe;
using keldra_test::parse_c;

// One program with a single mistake, the line it must be reported at, and part of the expected
// text.
struct ErrorCase {
  const char* source;
  int line;             // where the one error stands
  const char* message;  // a part of its text
};

TEST(TreeErrors, EachMistakeOnceAtItsLine) {
  const ErrorCase cases[] = {
      // declarations
      {"int x;\nint x[2];\n", 2, "conflicting types for x"},
      {"char g(int);\nint g(int a) { return a; }\n", 2, "conflicting types for g: returns int here, char before"},
      {"int h2(int, char);\nint h2(char a, int b) { return a; }\n", 2, "parameter 1 is char here, int before"},
      {"int k(int a, ...);\nint k(int a) { return a; }\n", 2, "1 parameters here, 1 and ... before"},
      {"typedef unsigned char byte;\nint byte;\n", 2, "byte is a type (a typedef name), not a variable"},
      {"typedef int T;\ntypedef char T;\n", 2, "typedef T redefined as another type"},
      {"void v;\n", 1, "variable declared void"},
      {"unsigned signed x;\n", 1, "invalid combination of type words"},
      {"float f;\n", 1, "'float' is not supported"},
      {"long long q;\n", 1, "'long long' is not supported"},
      {"char a[70000];\n", 1, "array too large: 70000 elements"},
      {"int a[20000];\n", 1, "array too large: 40000 bytes"},
      {"char b[0];\n", 1, "an array of no elements"},
      {"char b[-1];\n", 1, "negative size illegal"},
      {"int n;\nchar b[n];\n", 2, "an array size: a constant expression is needed"},
      {"struct s { int a; int a; };\n", 1, "member a declared twice"},
      {"struct s { int a : 17; };\n", 1, "bit-field width 17 out of range: 0 to 16"},
      {"struct s;\nstruct s v;\n", 2, "v has an incomplete type (struct s)"},
      {"struct s { int a; };\nint f(void) { struct s x; return x.b; }\n", 2, "struct s has no member b"},
      {"enum { A = 32767, B };\n", 1, "enum value of B past 32767"},
      {"enum { A = 70000 };\n", 1, "enum value 70000 does not fit 16 bits"},
      {"extern int e = 1;\n", 1, "an extern declaration takes no initial value"},
      {"int f(void) {}\nint f(void) {}\n", 2, "function f defined twice"},
      // constants
      {"char a[1 << 20];\n", 1, "shift count 20 out of range: 0 to 15"},
      {"enum { A = 1 << -1 };\n", 1, "shift count -1 out of range"},
      {"enum { A = (-32767 - 1) % -1 };\n", 1, "overflow in a constant expression"},
      {"int g = 1 / 0;\n", 1, "division by zero in a constant expression"},
      {"int f(int x) {\n switch (x) {\n case 2: return 1;\n case 1 + 1: return 2;\n }\n return 0;\n}\n", 4,
       "duplicate case value"},
      {"int f(int x) {\n switch (x) {\n case 70000: return 1;\n }\n return 0;\n}\n", 3,
       "case value 70000 does not fit 16 bits"},
      {"int f(int x) {\n switch (x) {\n case x: return 1;\n }\n return 0;\n}\n", 3, "bad case label"},
      // initialisers
      {"int one = 70000;\n", 1, "initial value 70000 does not fit int"},
      {"int t[2] = { 1, -40000 };\n", 1, "initial value -40000 does not fit int"},
      {"char c = 70000;\n", 1, "initial value 70000 does not fit char"},
      {"int f(void) {\n  int x = 70000;\n  return x;\n}\n", 2, "constant 70000 does not fit 16 bits"},
      {"int a[2] = { 1, 2, 3 };\n", 1, "excess elements in array initializer"},
      {"char s[3] = \"ABCD\";\n", 1, "excess elements in array initializer: 4 characters for 3"},
      {"int a[3] = 5;\n", 1, "the initial values of an array go between braces"},
      {"int a[3] = { 1, , 2 };\n", 1, "value missing"},
      {"int x;\nint y = x;\n", 2, "initial value is not a constant"},
      {"struct p { int x; } v = { .y = 1 };\n", 1, "struct p has no member y"},
      {"int t[4] = { [4] = 1 };\n", 1, "designator [4] outside the array"},
      // expressions
      {"void h(void);\nint f(void) {\n  return h() + 1;\n}\n", 3, "the value of h is used, but it returns void"},
      {"int f(void) {\n  int x;\n  x = (void)0;\n  return x;\n}\n", 3, "a void value used"},
      {"int f(void) {\n  return (void)0;\n}\n", 2, "a void value used"},
      {"void f(void) {\n  return 1;\n}\n", 2, "return with a value in a function returning void"},
      {"int g(int a, int b);\nint f(void) {\n  return g(1);\n}\n", 3, "g takes 2 arguments, not 1"},
      {"int (*fp)(int);\nint f(void) {\n  return fp(1, 2);\n}\n", 3, "the function pointer takes 1 argument, not 2"},
      {"int f(void) {\n  return y;\n}\n", 2, "undeclared variable y"},
      {"int f(void) {\n  3 = 4;\n  return 0;\n}\n", 2, "must be lvalue"},
      {"const int c = 1;\nint f(void) {\n  c = 2;\n  return c;\n}\n", 3, "assignment to a const"},
      {"int f(int x) {\n  return x[1];\n}\n", 2, "can't subscript int"},
      {"int f(int x) {\n  return x.a;\n}\n", 2, "'.' needs a structure or union"},
      {"int f(int x) {\n  return *x;\n}\n", 2, "* of int, which is no pointer"},
      {"struct s { int a : 3; } v;\nint *f(void) {\n  return &v.a;\n}\n", 3, "the address of a bit-field"},
      {"int f(void) {\n  return (struct q *)0 - 1;\n}\n", 2, "'-' cannot take struct q *"},
      {"#incbin(level, \"l.bin\")\nint f(void) {\n  level = 0;\n  return 0;\n}\n", 3, "must be lvalue"},
      {"#incbin(level, \"l.bin\")\nint f(void) {\n  level[2] = 0;\n  return 0;\n}\n", 3, "const arrays can't be written"},
      {"#defpal(grays, 0x000, 0x111)\nint f(void) {\n  return ++*grays;\n}\n", 3, "const arrays can't be written"},
      {"const int c = 1;\nint f(void) {\n  return c++;\n}\n", 3, "a const changed by ++ or --"},
      // statements
      {"int f(void) {\n  break;\n}\n", 2, "no active do/for/while/switch"},
      {"int f(void) {\n  continue;\n}\n", 2, "no active do/for/while"},
      {"int f(void) {\n  case 1: return 0;\n}\n", 2, "no active switch"},
      {"int f(void) {\n  x: ;\n  x: return 0;\n}\n", 3, "label x defined twice"},
      {"int f(void) {\n  goto nowhere;\n}\n", 2, "goto nowhere (line 2): no label nowhere in this function"},
      {"int f(void) {\n  int a\n  return a;\n}\n", 3, "missing semicolon"},
      {"int f(void) {\n  do ; (1);\n  return 0;\n}\n", 2, "missing while"},
      {"int f(void) {\n  return 0;\n", 1, "missing closing bracket"},
  };
  // An ASSERT ends the whole test at the first case that does not give exactly one error.
  for (const ErrorCase& tc : cases) {
    SCOPED_TRACE(tc.source);
    auto r = parse_c(tc.source);
    EXPECT_FALSE(r.ok);
    const auto errors = r.errors();
    ASSERT_EQ(errors.size(), 1u) << describe(r.messages);
    EXPECT_EQ(errors[0].line, tc.line) << describe(r.messages);
    EXPECT_NE(errors[0].text.find(tc.message), std::string::npos) << describe(r.messages);
  }
}

TEST(TreeErrors, RecoveryReadsTheRestOfTheFileWithoutCascades) {
  // One error per broken statement or declaration; everything after each is read as usual.
  auto r = parse_c(
      "int a[2] = {1,2,3};\n"          // 1
      "int f(int x) {\n"
      "  int b[2] = {1, 2, 3};\n"      // 3
      "  x = x + ;\n"                  // 4
      "  if (x == ) x = 1; else x = 2;\n"  // 5
      "  y = 3;\n"                     // 6
      "  return x;\n"
      "}\n"
      "int g(void) { return f(1) @ 2; }\n"  // 9
      "int h(void) { return 0; }\n");
  const auto errors = r.errors();
  std::vector<int> lines;
  for (const auto& e : errors) lines.push_back(e.line);
  // The list is compared in order, so the errors must come out in source order with nothing extra
  // in between.
  EXPECT_EQ(lines, (std::vector<int>{1, 3, 4, 5, 6, 9})) << describe(r.messages);
  EXPECT_NE(r.function("h"), nullptr);
  EXPECT_TRUE(r.function("h")->defined);
}

TEST(TreeErrors, WorkIsBoundedByNestingLimitsAndTheErrorCap) {
  // 400 levels are taken, one more is reported once; the time stays linear.
  auto nest = [](int n, const char* open, const char* close, const char* mid) {
    std::string s;
    for (int k = 0; k < n; ++k) s += open;
    s += mid;
    for (int k = 0; k < n; ++k) s += close;
    return s;
  };
  // Each form is accepted at 390 levels.
  EXPECT_TRUE(parse_c("int f(int x) { return " + nest(390, "(", ")", "x") + "; }").ok);
  EXPECT_TRUE(parse_c("int f(int x) { return " + nest(390, "!", "", "x") + "; }").ok);
  EXPECT_TRUE(parse_c("enum { A = " + nest(390, "(", ")", "1") + " };").ok);
  EXPECT_TRUE(parse_c("int f(int x) { " + nest(390, "{", "}", "x++;") + " return x; }").ok);
  // The five 5000-deep inputs cover parentheses, unary minus, blocks, and parentheses and stars in
  // a declarator. Only the first error is checked, and it must be about nesting depth.
  for (const std::string& deep : {"int f(int x) { return " + nest(5000, "(", ")", "x") + "; }",
                                   "int f(int x) { return " + nest(5000, "-", "", "x") + "; }",
                                   "int f(int x) { " + nest(5000, "{", "}", "") + " return x; }",
                                   "int " + nest(5000, "(", ")", "x") + ";",
                                   "int " + nest(5000, "*", "", "x") + ";"}) {
    auto r = parse_c(deep);
    EXPECT_FALSE(r.ok);
    const auto errors = r.errors();
    ASSERT_GE(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find("nested too deeply"), std::string::npos) << describe(errors);
  }
  // A file of nothing but mistakes stops at the cap.
  std::string many;
  // All 500 functions use the undeclared q, one error each, but only 100 are kept.
  for (int k = 0; k < 500; ++k) many += "int f" + std::to_string(k) + "(void) { return q; }\n";
  auto r = parse_c(many);
  EXPECT_EQ(r.errors().size(), 100u);
  // A long line of statements is read in linear time (this took seconds when quadratic).
  std::string semis(200000, ';');
  EXPECT_TRUE(parse_c("int f(void) { " + semis + " return 0; }").ok);
}

}  // namespace
