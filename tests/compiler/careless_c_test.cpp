// Hostile and careless C: every input ends soon with little memory, every mistake is told at
// its C line (never first by the assembler) and no construct computes a wrong value quietly.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "harness.h"

using keldra_test::compile_source;

namespace {

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// The error lines of a run ("test.c:N: error: ..."), one per line.
std::string errors(const keldra_test::CompileResult& r) {
  std::string out;
  size_t at = 0;
  for (size_t end; (end = r.usage.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = r.usage.substr(at, end - at);
    if (line.find(": error: ") != std::string::npos) out += line + "\n";
  }
  return out;
}

double seconds_for(const std::string& source, keldra_test::CompileResult& r) {
  const auto start = std::chrono::steady_clock::now();
  r = compile_source(source);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Macro expansion that grows without end stops at the first "line too long", and the line
// is not compiled; a long line of many statements costs its length, not its square.
TEST(CarelessC, WorkIsBoundedByTheLine) {
  std::string nested = "1";
  for (int i = 0; i < 26; ++i) nested = "D(" + nested + ")";
  std::string sum = "1";
  for (int i = 0; i < 1999; ++i) sum += "+1";
  const struct {
    std::string source;
    size_t too_long;  // "line too long" told this often
  } cases[] = {
      {"#define D(x) x+x\nint main() { return " + nested + "; }\n", 1},
      {"#define c " + sum + "\nint main() { return " + repeat("c ", 2000) + "; }\n", 1},
      {"#define c c c c\nint main() { return c; }\n", 1},
      {"int main() {\n" + repeat(std::string(4094, ';') + "\n", 5) + "return 0; }\n", 0},
      {"int main() { " + repeat("c ", 2030) + "}\n", 0},
  };
  for (const auto& k : cases) {
    keldra_test::CompileResult r;
    EXPECT_LT(seconds_for(k.source, r), 10.0) << k.source.substr(0, 60);
    EXPECT_EQ(count_of(r.usage, "line too long"), k.too_long) << r.usage.substr(0, 400);
    // the line given up is not compiled: no error comes from its text
    if (k.too_long) {
      EXPECT_EQ(count_of(r.usage, ": error: "), 1u) << r.usage.substr(0, 400);
    }
  }
  keldra_test::CompileResult fine;
  seconds_for("int main() {\n" + repeat(std::string(4094, ';') + "\n", 5) + "return 0; }\n", fine);
  EXPECT_EQ(fine.status, 0) << fine.console.substr(0, 300);
}

// The initial values of globals are worked out by the compiler: addresses move by elements,
// and whatever is no constant is refused at its line.
TEST(CarelessC, GlobalInitialValuesAreCheckedAndWorkedOut) {
  const std::string top = "int g[4];\nchar b[4];\nint x;\nint f(int a) { return a; }\n";
  const struct {
    const char* declaration;
    const char* item;  // the value's line in the table of initial values
  } values[] = {
      {"int *p = g + 1;", "\t.dw\t_g+2\n"},
      {"int *p = &g[2];", "\t.dw\t_g+4\n"},
      {"int *p = &g[0] + 1;", "\t.dw\t_g+2\n"},
      {"int *p = g + 3 - 1;", "\t.dw\t_g+4\n"},
      {"int *p = g - 1 + 2;", "\t.dw\t_g+2\n"},
      {"char *p = (char *)g + 1;", "\t.dw\t_g+1\n"},
      {"int *p = &x + 1;", "\t.dw\t_x+2\n"},
      {"char *p = b + 1;", "\t.dw\t_b+1\n"},  // bytes: the text as it always was
      {"int *p = &x;", "\t.dw\t_x\n"},
      {"int *p[] = { g, g + 2 };", "\t.dw\t_g\n\t.dw\t_g+4\n"},
      {"int n = 2 * 8 + 1;", "\t.dw\t17\n"},
  };
  for (const auto& v : values) {
    auto r = compile_source(top + v.declaration + "\nint main() { return 0; }\n");
    EXPECT_EQ(r.status, 0) << v.declaration << r.console;
    EXPECT_NE(r.generated.find(v.item), std::string::npos) << v.declaration << r.generated;
  }
  const struct {
    const char* declaration;
    const char* message;
  } refused[] = {
      {"int one = 70000;", "initial value: constant out of range: more than 16 bits"},
      {"int t[] = { 1, -40000 };", "initial value: constant out of range: more than 16 bits"},
      {"int d = 1/0;", "initial value: division by zero in a constant expression"},
      {"int e[3] = {[1] = 5};", "initial value: a constant or the address of a global expected"},
      {"int y = x;", "initial value: the value of x is no constant (&x is its address)"},
      {"int *q = &nowhere;", "initial value: undeclared variable nowhere"},
      {"int z = f(3);", "initial value: syntax error"},
      {"int *h = f + 1;", "initial value: no arithmetic on the address of the function f"},
  };
  for (const auto& k : refused) {
    auto r = compile_source(top + k.declaration + "\nint main() { return 0; }\n");
    EXPECT_EQ(r.status, 1) << k.declaration;
    EXPECT_NE(r.usage.find("test.c:5: error: " + std::string(k.message)), std::string::npos)
        << k.declaration << "\n" << r.usage;
    EXPECT_EQ(count_of(r.usage, ": error: "), 1u) << k.declaration << "\n" << r.usage;
  }
  // const tables are checked the same way; what assembled before keeps its text
  auto table = compile_source(
      "int g[3];\nconst char s[] = { \"AB\" };\nconst char s2[] = \"C\";\n"
      "const char t[] = { 300, 0x10 };\nconst int *u[] = { &g[1], g + 1 };\n"
      "int main() { return sizeof s; }\n");
  EXPECT_EQ(table.status, 0) << table.console;
  EXPECT_NE(table.generated.find("_s:\n\t.db\t65\n\t.db\t66\n\t.db\t0\n_s2:\n\t.db\t67\n\t.db\t0\n"
                                 "_t:\n\t.db\t44\n\t.db\t0x10\n_u:\n\t.dw\t_g+2\n\t.dw\t_g+2\n"),
            std::string::npos) << table.generated;
  EXPECT_NE(table.generated.find("\t__ldwi\t3\n"), std::string::npos) << table.generated;
  const struct {
    const char* declaration;
    const char* message;
  } tables[] = {
      {"const int t[] = { 70000, 1 };", "initial value: constant out of range: more than 16 bits"},
      {"const int t[] = { 1/0 };", "initial value: division by zero in a constant expression"},
      {"const int t[] = { 2, 1 << 20 };", "initial value: shift count out of range in a constant expression: 20 (0 to 15)"},
  };
  for (const auto& k : tables) {
    auto bad = compile_source(top + k.declaration + "\nint main() { return 0; }\n");
    EXPECT_EQ(errors(bad), "test.c:5: error: " + std::string(k.message) + "\n") << k.declaration;
  }
  // a local static's address is its compiler label, not a global's name
  auto r = compile_source("int main() { static int s; static int *p = &s + 1; return *p; }\n");
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.generated.find("\t.dw\tLL2+2\n"), std::string::npos) << r.generated;
}

// A string in braces is the same as the string; a string that fills the array exactly leaves
// out its zero.
TEST(CarelessC, StringsInBracesAndStringsThatFillTheArray) {
  const struct {
    const char* source;
    const char* expected;
  } cases[] = {
      {"char s[] = { \"AB\" };\nint main() { return sizeof s; }",
       "\t.dw\t_s,3\n\t.db\tlow(65)\n\t.db\tlow(66)\n\t.db\tlow(0)\n"},
      {"char t[4] = { \"CD\", };\nint main() { return 0; }",
       "\t.dw\t_t,3\n\t.db\tlow(67)\n\t.db\tlow(68)\n\t.db\tlow(0)\n"},
      {"char u[4] = \"ABCD\";\nint main() { return 0; }",
       "\t.dw\t_u,4\n\t.db\tlow(65)\n\t.db\tlow(66)\n\t.db\tlow(67)\n\t.db\tlow(68)\n\t.dw\t0\n"},
      {"int main() { static char w[2] = \"PQ\"; return w[0]; }",
       "\t.db\tlow(80)\n\t.db\tlow(81)\n\t.dw\t0\n"},
      {"int main() { char a[] = { \"EF\" }; return a[1]; }",
       "\t__addmi\t-3,__stack\n\t__stbi_s\t69,0\n\t__stbi_s\t70,1\n\t__stbi_s\t0,2\n"},
      {"int main() { char v[2] = \"XY\"; return v[1]; }",
       "\t__addmi\t-2,__stack\n\t__stbi_s\t88,0\n\t__stbi_s\t89,1\n\t__ld"},
  };
  for (const auto& k : cases) {
    auto r = compile_source(std::string(k.source) + "\n");
    EXPECT_EQ(r.status, 0) << k.source << r.console;
    EXPECT_NE(r.generated.find(k.expected), std::string::npos) << k.source << r.generated;
  }
  // one character too many is still too many
  auto r = compile_source("char u[3] = \"ABCD\";\nint main() { char v[1] = { \"XY\" }; return 0; }\n");
  EXPECT_NE(r.usage.find("test.c:1: error: excess elements in array initializer"), std::string::npos)
      << r.usage;
  EXPECT_NE(r.usage.find("test.c:2: error: excess elements in array initializer"), std::string::npos)
      << r.usage;
}

// Sizes, shifts, remainders and enum values that do not fit are told, not wrapped or folded
// to 0, and what a case label cannot be is told by the compiler, not the assembler.
TEST(CarelessC, ValuesThatDoNotFitAreRefused) {
  const struct {
    const char* source;
    const char* message;
  } cases[] = {
      {"int main() { char a[70000]; return sizeof a; }", "constant out of range: more than 16 bits"},
      {"int main() { char a[30000]; return sizeof a; }",
       "array too large: 30000 bytes, more than the 6741 bytes of RAM for C"},
      {"char a[20000];", "array too large: 20000 bytes, more than the 6741 bytes of RAM for C"},
      {"int a[4000];", "array too large: 8000 bytes, more than the 6741 bytes of RAM for C"},
      {"int a[3000]; char b[1000];", "globals too large: 7000 bytes, more than the 6741 bytes of RAM for C"},
      {"char a[1 << 20];", "shift count out of range in a constant expression: 20 (0 to 15)"},
      {"enum { A = 1 << 100 };", "shift count out of range in a constant expression: 100 (0 to 15)"},
      {"int t[] = { 1 >> -1 };", "initial value: shift count out of range in a constant expression: -1 (0 to 15)"},
      {"int t[] = { (-32767 - 1) % -1 };",
       "initial value: overflow in a constant expression: -32768 / -1 is more than 16 bits"},
      {"int main() { switch (1) { case 1 << 16: return 1; } return 0; }",
       "shift count out of range in a constant expression: 16 (0 to 15)"},
      {"int main() { switch (1) { case 70000: return 1; } return 0; }", "constant out of range: more than 16 bits"},
      {"int main() { switch (1) { case -40000: return 1; } return 0; }", "constant out of range: more than 16 bits"},
      {"char b[0];", "zero size array: an array has at least one element"},
      {"enum { A = 32767, B };", "enum value out of range: B would be 32768, more than 32767"},
      {"enum { A = 65535u, B };", "enum value out of range: B would be 65536, more than 32767"},
  };
  for (const auto& k : cases) {
    auto r = compile_source(std::string(k.source) + "\nint zz(void) { return 0; }\n");
    EXPECT_EQ(errors(r), "test.c:1: error: " + std::string(k.message) + "\n") << k.source;
  }
  // what stays in range compiles: C folds -32768 % -1 as a long, 1 << 15 is the sign bit
  auto r = compile_source("enum { A = -32768 % -1, B = 1 << 15, C = 32766, D };\n"
                          "enum { N = -2, M, L = -1, K };\n"
                          "char big[6000];\nint main() { return A + B + D + M + K; }\n");
  EXPECT_EQ(r.status, 0) << r.console;
}

// A (void) cast throws a value away: it has none to give.
TEST(CarelessC, VoidCastHasNoValue) {
  const char* refused[] = {"x = (void)0;", "return f((void)5);", "return (void)h();",
                           "x = (void)h() + 1;", "if ((void)x) x = 1;"};
  for (const char* statement : refused) {
    auto r = compile_source(std::string("int x;\nint f(int a) { return a; }\nint h() { return 1; }\n"
                                        "int main() {\n") + statement + "\nreturn 0; }\n");
    EXPECT_EQ(errors(r),
              "test.c:5: error: a (void) cast has no value: it may only stand as a whole statement\n")
        << statement;
  }
  auto r = compile_source("int x;\nint h() { return 1; }\nint main() {\n(void)0; (void)h(); (void)x, x = 1;\n"
                          "for (x = 0; x < 2; (void)x++) ;\nreturn 0; }\n");
  EXPECT_EQ(r.status, 0) << r.console;
}

// A definition must agree with its prototype in the return type and each parameter's type.
TEST(CarelessC, PrototypesAndDefinitionsAgreeInEveryType) {
  const struct {
    const char* source;
    const char* message;
  } cases[] = {
      {"char g(int);\nint g(int a) { return a; }", "conflicting types for g: it returns int here, char before"},
      {"int *g(void);\nchar *g(void) { return 0; }",
       "conflicting types for g: it returns char * here, int * before"},
      {"int h2(int, char);\nint h2(char a, int b) { return a + b; }",
       "conflicting types for h2: parameter 1 is char here, int before"},
      {"int h3(int, char *);\nint h3(int a, int *b) { return a; }",
       "conflicting types for h3: parameter 2 is int * here, char * before"},
      {"int h4(unsigned);\nint h4(int a) { return a; }",
       "conflicting types for h4: parameter 1 is int here, unsigned int before"},
      {"int k(int a, ...);\nint k(int a) { return a; }",
       "conflicting types for k: 1 parameter here, 1 parameter and '...' before"},
      {"int m(int a);\nint m(int a, int b) { return a; }", "conflicting types for m: 2 parameters here, 1 before"},
  };
  for (const auto& k : cases) {
    auto r = compile_source(std::string(k.source) + "\nint main() { return 0; }\n");
    EXPECT_EQ(errors(r), "test.c:2: error: " + std::string(k.message) + "\n") << k.source;
  }
  // the same types written otherwise agree
  auto r = compile_source("int f(char *, unsigned int, int);\nint f(char s[], unsigned n, short k)"
                          " { return n + k + s[0]; }\nint g();\nint g(int a) { return a; }\n"
                          "int main() { return 0; }\n");
  EXPECT_EQ(r.status, 0) << r.console;
}

// What a macro makes is never a directive.
TEST(CarelessC, MacroTextIsNoDirective) {
  for (const char* source : {"#define CAT(a,b) a##b\nCAT(#,define) X 5\nint main() { return 0; }\n",
                             "#define DEF #define\nDEF Y 6\nint main() { return 0; }\n"}) {
    auto r = compile_source(source);
    EXPECT_EQ(errors(r),
              "test.c:2: error: a macro's text begins with '#' here: a directive cannot come from a macro\n")
        << source;
  }
}

// Constants, array sizes, enum values, case labels and brace lists go on over lines.
TEST(CarelessC, ConstructsGoOnOverLines) {
  auto r = compile_source(
      "enum { A = 1, B = A +\n 2 };\n"
      "int g[] = {\n 1, 2,\n 3 };\n"
      "int h = (\n 4 * 2);\n"
      "int main() {\n"
      "  int w[] = {\n 1, 2, 3 };\n"
      "  int v[] = { 7,\n 8 };\n"
      "  int a[3 *\n 2];\n"
      "  switch (B) { case 1 +\n 2: return sizeof w + sizeof v + sizeof a + sizeof g; }\n"
      "  return 0;\n}\n");
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.generated.find("\t__addmi\t-6,__stack\n\t__stwi_s\t1,0\n\t__stwi_s\t2,2\n\t__stwi_s\t3,4\n"),
            std::string::npos) << r.generated;
  EXPECT_NE(r.generated.find("\t__addmi\t-4,__stack\n\t__stwi_s\t7,0\n\t__stwi_s\t8,2\n"),
            std::string::npos) << r.generated;
  EXPECT_NE(r.generated.find("\t__addmi\t-12,__stack\n"), std::string::npos) << r.generated;
  EXPECT_NE(r.generated.find("\t.dw\t3,LL"), std::string::npos) << r.generated;  // case 3
  EXPECT_NE(r.generated.find("\t.dw\t_h,2\n\t.dw\t8\n"), std::string::npos) << r.generated;
  // an expression the file ends in is still an error, once
  auto end = compile_source("int a[3 *\n");
  EXPECT_EQ(count_of(end.usage, "must be constant"), 1u) << end.usage;
}

// One excess value is one error: the rest of the function is read as it stands.
TEST(CarelessC, ExcessValuesAreOneError) {
  auto r = compile_source("int main() {\n  int a[2] = { 1, 2, 3 };\n  char s[2] = \"abc\";\n"
                          "  int b; b = a[0];\n  return b;\n}\n");
  EXPECT_EQ(errors(r),
            "test.c:2: error: excess elements in array initializer\n"
            "test.c:3: error: excess elements in array initializer\n");
}

// Nesting reaches the documented 400 levels in expressions and constant expressions.
TEST(CarelessC, NestingReachesFourHundred) {
  const std::string parens = std::string(400, '(') + "1" + std::string(400, ')');
  const std::string nots = std::string(400, '!') + "1";
  for (const std::string& source :
       {"int g;\nint main() {\n g = " + parens + ";\n return g; }\n",
        "int g;\nint main() {\n g = " + nots + ";\n return g; }\n",
        "enum { A = " + parens + ", B = " + nots + " };\nint main() { return A; }\n",
        "int main() { switch (1) { case " + parens + ": return 1; } return 0; }\n",
        "char a[" + parens + "];\nint main() { return 0; }\n"}) {
    auto r = compile_source(source);
    EXPECT_EQ(r.status, 0) << source.substr(0, 60) << r.usage;
  }
}

// A typedef name is a type: no variable or function at file level takes it too.
TEST(CarelessC, TypeNamesAreNoVariables) {
  const struct {
    const char* source;
    const char* message;
  } cases[] = {
      {"typedef unsigned char byte;\nint byte;",
       "test.c:2: error: byte is a type name (typedef): it cannot also name a variable or function\n"},
      {"typedef int word;\nint word(void) { return 0; }",
       "test.c:2: error: word is a type name (typedef): it cannot also name a variable or function\n"},
      {"int count;\ntypedef int count;", "test.c:2: error: count names a variable already: it cannot also name a type\n"},
  };
  for (const auto& k : cases) {
    auto r = compile_source(std::string(k.source) + "\nint main() { return 0; }\n");
    EXPECT_EQ(errors(r), k.message) << k.source;
  }
  // a local may hide a type name, as in C
  auto r = compile_source("typedef char byte;\nint main() { int byte; byte = 3; return byte; }\n");
  EXPECT_EQ(r.status, 0) << r.console;
}

// Bad -D options are told on standard error too; a macro with parameters is not made an
// object-like one.
TEST(CarelessC, BadDefinitionsOnTheCommandLine) {
  const struct {
    const char* option;
    const char* message;
  } cases[] = {
      {"-D=5", "keldra: error: illegal symbol name\n"},
      {"-DF(x,y)=x##y", "keldra: error: -DF(x,y): a macro with parameters is defined in the source, not by -D\n"},
  };
  for (const auto& k : cases) {
    auto r = compile_source("int main() { return 0; }\n", {"-S", k.option});
    EXPECT_EQ(r.status, 1) << k.option;
    EXPECT_NE(r.usage.find(k.message), std::string::npos) << k.option << r.usage;
  }
}

// The assembler reads 1023 characters of a line: a copied source line is cut to that, and a
// line that must go whole is refused at its C line.
TEST(CarelessC, LinesFitTheAssembler) {
  const std::string name(30, 'v');
  const std::string long_line = "int main() { int " + name + "; " + name + " = 1" + repeat(" + 1", 300) + "; return 0; }\n";
  auto r = compile_source(long_line, {"-S", "-t"});
  EXPECT_EQ(r.status, 0) << r.console.substr(0, 300);
  size_t longest = 0, at = 0;
  for (size_t end; (end = r.generated.find('\n', at)) != std::string::npos; at = end + 1)
    longest = std::max(longest, end - at);
  EXPECT_LE(longest, 1023u);
  const struct {
    std::string source;
    const char* message;
  } cases[] = {
      {"int x;\nconst int t[] = { x" + repeat("+x", 600) + " };\nint main() { return 0; }\n",
       "test.c:2: error: table element too long for the assembler: it reads 1023 characters of a line\n"},
      {"#asm\n; " + std::string(1100, 'x') + "\n#endasm\nint main() { return 0; }\n",
       "test.c:2: error: line too long for the assembler: it reads 1023 characters of a line\n"},
      {"#asmdef NAME " + std::string(1100, '1') + "\nint main() { return 0; }\n",
       "test.c:1: error: line too long for the assembler: it reads 1023 characters of a line\n"},
  };
  for (const auto& k : cases) EXPECT_EQ(errors(compile_source(k.source)), k.message) << k.source.substr(0, 40);
  // a constant goes as its value when its text would not fit
  auto sum = compile_source("const int t[] = { 1" + repeat("+1", 600) + " };\nint main() { return 0; }\n");
  EXPECT_EQ(sum.status, 0) << sum.console.substr(0, 300);
  EXPECT_NE(sum.generated.find("_t:\n\t.dw\t601\n"), std::string::npos);
}

}  // namespace
