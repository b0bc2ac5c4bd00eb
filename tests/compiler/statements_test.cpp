// Functions and statements: frames, exit code, every statement's labels and jumps, the case
// table, the loop-and-switch stack and its limits, and the stack depth on every path.
#include <gtest/gtest.h>

#include "harness.h"
#include "stack_check.h"

using keldra_test::check_stack;
using keldra_test::code_lines;
using keldra_test::compile_source;
using keldra_test::proc_text;

namespace {

// Wraps body in a main that can use the globals g and h, compiles it to assembler text at the
// given level (-O2 unless told otherwise) and keeps only main's procedure. Main's exit takes LL1,
// so the body's own labels start at LL2.
std::string main_text(const std::string& body, const std::string& opt = "-O2") {
  auto r = compile_source("int g, h;\nmain()\n{\n" + body + "\n}\n", {"-S", opt});
  return proc_text(r.generated, "main");
}

// Nothing is pushed and there are no parameters, so the exit label LL1 is followed directly by rts
// with no __addmi release.
TEST(Functions, EmptyMainHasOnlyItsExit) {
  auto r = compile_source("main() { }\n");
  EXPECT_NE(r.generated.find("\t.proc _main\nLL1:\n\n\t  rts\n\t.endp\n\n"), std::string::npos)
      << r.generated;
}

TEST(Functions, ParametersLieAboveTheEntryPush) {
  auto r = compile_source("add(a, b)\nint a, b;\n{\n  return a + b;\n}\n");
  // The exit of add releases 4 bytes, two for each of a and b, before rts. The return still
  // branches to LL1 although LL1 is the very next line.
  EXPECT_EQ(proc_text(r.generated, "add"),
            "\t__pushw\n\t__ldw_s\t2\n\t__addw_s\t0\n\t__lbra\tLL1\nLL1:\n\n"
            "\t__addmi\t4,__stack\n\t  rts\n");
  // declaration lines in any order and grouping: the list order decides the offsets
  auto r2 = compile_source("f(a, b, c)\nchar c; int *b;\nregister a;\n{\n  return a + *b + c;\n}\n",
                           {"-S", "-O0"});
  // At -O0 every operand access keeps its own __lea_s with the stack offset, so the places of a, b
  // and c can be read from the text. Each __pushw moves them up by two, as the trailing notes
  // show.
  const std::string f = proc_text(r2.generated, "f");
  EXPECT_EQ(f.find("\t__pushw\n\t__lea_s\t4\n"), 0u) << f;           // a at 4
  EXPECT_NE(f.find("\t__lea_s\t4\n\t__stw\t__ptr\n\t__ldwp\t__ptr\n\t__stw\t__ptr\n"
                   "\t__ldwp\t__ptr\n"),
            std::string::npos)
      << f;                                                          // *b: b at 2, after a push
  EXPECT_NE(f.find("\t__lea_s\t2\n\t__stw\t__ptr\n\t__ldbp\t__ptr\n"), std::string::npos)
      << f;                                                          // c at 0, after a push
  // Three parameters release six bytes although c is declared char, so every parameter takes a
  // two-byte slot.
  EXPECT_NE(f.find("\t__addmi\t6,__stack\n"), std::string::npos);
}

// The char s[] parameter is read with __ldwp like any word pointer and n is added to it. Only then
// is one byte loaded through __ptr with __ldbp. The exit releases 4 bytes, as for two int
// parameters.
TEST(Functions, ArrayParameterIsAPointer) {
  auto r = compile_source("f(s, n) char s[]; int n; { return s[n]; }\n", {"-S", "-O0"});
  EXPECT_EQ(proc_text(r.generated, "f"),
            "\t__pushw\n\t__lea_s\t2\n\t__stw\t__ptr\n\t__ldwp\t__ptr\n\t__pushw\n"
            "\t__lea_s\t2\n\t__stw\t__ptr\n\t__ldwp\t__ptr\n\t__addws\n\t__stw\t__ptr\n"
            "\t__ldbp\t__ptr\n\t__lbra\tLL1\nLL1:\n\n\t__addmi\t4,__stack\n\t  rts\n");
}

// A call placed before the function's definition compiles with status 0. A second body for f, or a
// function named after the global v, is refused with "already defined".
TEST(Functions, DefinitionsAndRedefinitions) {
  auto later = compile_source("main() { f(1); }\nf(a) int a; { }\n");
  EXPECT_EQ(later.status, 0) << later.console;
  auto twice = compile_source("f() { }\nf() { }\n");
  EXPECT_NE(twice.console.find("already defined"), std::string::npos);
  // a return type makes the same function
  auto typed = compile_source("int f() { }\n");
  EXPECT_EQ(typed.status, 0) << typed.console;
  EXPECT_NE(typed.generated.find(".proc _f"), std::string::npos);
  auto var = compile_source("int v;\nv() { }\n");
  EXPECT_NE(var.console.find("already defined"), std::string::npos);
}

// One refused program and the text the compiler must print between its "******" markers.
struct ErrorCase {
  const char* source;
  const char* message;
};

// Every source is compiled after "int g;", so only the named mistake is present, and each must
// print its message and end with status 1. 65536 collides with 0, so case values are compared as
// 16-bit numbers, and 'a' collides with 97.
TEST(Functions, EveryMessageIsReachable) {
  // The break and continue messages differ by what is allowed. A break outside anything names all
  // four statements, a continue inside a switch names only the loops, and a case inside a while
  // asks only for a switch.
  const ErrorCase cases[] = {
      {"main() { }\n}\n", "illegal function or declaration"},
      {"main { }\n", "missing open paren"},
      {"f(a, 3) int a; { }\n", "illegal argument name"},
      {"f(a b) int a, b; { }\n", "expected comma"},
      {"f(a, b) int a b; { }\n", "expected comma"},
      {"f(a) { }\n", "wrong number args"},
      {"f(a) int b; { }\n", "expecting argument name"},
      {"f(a, b) int a, a; { }\n", "already defined"},
      {"f(a, a) int a; { }\n", "already defined"},
      {"main() return 1;\n", "function requires compound statement"},
      {"main() { do g = 1; (g); }\n", "missing while"},
      {"main() { switch (1) { case x: ; } }\n", "bad case label"},
      {"main() { switch (1) { case 1: case 2: case 1: ; } }\n", "duplicate case value"},
      {"main() { switch (1) { case 'a': case 97: ; } }\n", "duplicate case value"},
      {"main() { switch (1) { case 0: case 65536: ; } }\n", "duplicate case value"},
      {"main() { switch (1) { default: ; case 1: default: ; } }\n", "duplicate default"},
      {"main() { switch (1) { case 1 ; } }\n", "missing colon"},
      {"main() { switch (1) { default ; } }\n", "missing colon"},
      {"main() { while (1) { case 1: ; } }\n", "no active switch"},
      {"main() { while (1) { default: ; } }\n", "no active switch"},
      {"main() { case 1: ; }\n", "no active do/for/while/switch"},
      {"main() { break; }\n", "no active do/for/while/switch"},
      {"main() { switch (1) { continue; } }\n", "no active do/for/while"},
      {"main() { if 1) ; }\n", "missing bracket"},
      {"main() { while (1 ; }\n", "missing bracket"},
      {"main() { return 1 }\n", "missing semicolon"},
      {"main() { ; \n", "missing closing bracket"},
  };
  for (const ErrorCase& k : cases) {
    auto r = compile_source(std::string("int g;\n") + k.source);
    // The message must stand between six asterisks and two spaces on each side.
    EXPECT_NE(r.console.find(std::string("******  ") + k.message + "  ******"),
              std::string::npos)
        << k.source << "\n" << r.console;
    EXPECT_EQ(r.status, 1) << k.source;
  }
}

// Each expected text runs from main's first instruction up to LL1. In the while, LL2 is the test
// and LL3 the exit. In the do, LL2 is the body, LL3 the test and LL4 the exit.
TEST(Statements, IfElseAndLoops) {
  // In the first for, LL2 is the test, LL3 the increment, LL4 the body and LL5 the exit. A true
  // test jumps to the body and a false one falls to the jump out. The body ends by jumping to the
  // increment, and the increment jumps back to the test. g++ restores the old value with __subwi 1
  // even as a statement.
  struct Case {
    // In the switch case the address of the table LL6 and the value of g are pushed before the
    // jump to ___case. Case 1's break goes to the switch exit LL7, and case 2's continue goes to
    // the increment LL3.
    const char* body;
    const char* text;
  } cases[] = {
      {"if (g) h = 1; else h = 2;",
       "\t__ldw\t_g\n\t__tstw\n\t__lbeq\tLL2\n\t__ldwi\t1\n\t__stw\t_h\n\t__lbra\tLL3\n"
       "LL2:\n\n\t__ldwi\t2\n\t__stw\t_h\nLL3:\n\n"},
      {"while (g) h = 1;",
       "LL2:\n\n\t__ldw\t_g\n\t__tstw\n\t__lbeq\tLL3\n\t__ldwi\t1\n\t__stw\t_h\n"
       "\t__lbra\tLL2\nLL3:\n\n"},
      {"do h = 1; while (g);",
       "LL2:\n\n\t__ldwi\t1\n\t__stw\t_h\nLL3:\n\n\t__ldw\t_g\n\t__tstw\n\t__lbne\tLL2\n"
       "LL4:\n\n"},
      {"for (g = 0; g < 3; g++) h = g;",
       "\t__ldwi\t0\n\t__stw\t_g\nLL2:\n\n\t__ldw\t_g\n\t__pushw\n\t__ldwi\t3\n\t  jsr\tlt\n"
       "\t__tstw\n\t__lbne\tLL4\n\t__lbra\tLL5\nLL3:\n\n\t__ldw\t_g\n\t__addwi\t1\n"
       "\t__stw\t_g\n\t__subwi\t1\n\t__lbra\tLL2\nLL4:\n\n\t__ldw\t_g\n\t__stw\t_h\n"
       "\t__lbra\tLL3\nLL5:\n\n"},
      // no parts: through the body label and back, without a test
      {"for (;;) h = 1;",
       "LL2:\n\nLL3:\n\nLL4:\n\n\t__ldwi\t1\n\t__stw\t_h\n\t__lbra\tLL4\nLL5:\n\n"},
      // break leaves the switch; continue goes to the loop's increment
      {"for (;; g++) switch (g) { case 1: break; case 2: continue; }",
       "LL2:\n\nLL3:\n\n\t__ldw\t_g\n\t__addwi\t1\n\t__stw\t_g\n\t__subwi\t1\n\t__lbra\tLL4\n"
       "LL4:\n\n\t__ldwa\tLL6\n\t__pushw\n\t__ldw\t_g\n\t  jmp\t___case\nLL8:\n\n"
       "\t__lbra\tLL7\nLL9:\n\n\t__lbra\tLL3\n\t__lbra\tLL7\nLL6:\n\n"
       "\t.dw\t1,LL8,2,LL9\n\t.dw\tLL7,0\nLL7:\n\n\t__lbra\tLL3\nLL5:\n\n"},
  };
  for (const auto& k : cases) {
    std::string text = main_text(k.body);
    // rfind takes the last LL1, main's exit label, so the epilogue after it is dropped from the
    // comparison.
    text = text.substr(0, text.rfind("LL1:\n"));
    EXPECT_EQ(text, k.text) << k.body;
  }
}

// Five cases fill one table line with four value,label pairs and start a second line for the
// fifth. The last line holds the default label LL9 and 0. The table LL2 sits just before the
// switch exit LL3, and the cases take LL4 to LL8 in order.
TEST(Statements, SwitchTableLinesHoldFourPairs) {
  const std::string text = main_text(
      "switch (g) { case 1: case 2: case 3: case 4: case 5: h = 0; break; default: h = 1; }");
  EXPECT_NE(text.find("LL2:\n\n\t.dw\t1,LL4,2,LL5,3,LL6,4,LL7\n\t.dw\t5,LL8\n\t.dw\tLL9,0\nLL3:\n"),
            std::string::npos)
      << text;
  // without default, unmatched values go to the exit; character and negative values
  const std::string plain = main_text("switch (g) { case 'a': h = 1; case -2: h = 2; }");
  // With no default the closing line names the exit LL3 itself, so unmatched values leave the
  // switch. 'a' is written as 97.
  EXPECT_NE(plain.find("\t.dw\t97,LL4,-2,LL5\n\t.dw\tLL3,0\nLL3:\n"), std::string::npos)
      << plain;
}

TEST(Statements, NestedSwitchesShareTheCaseTable) {
  std::string cases;
  for (int i = 0; i < 60; ++i) cases += "case " + std::to_string(i) + ":\n";
  const std::string inner = "switch (h) { " + cases + "h = 1; }";
  // The inner switch's 60 labels are added while the outer switch's 60 are still held, and the 120
  // together are refused.
  auto ok = compile_source("int g, h;\nmain()\n{\n  switch (g) {\n" + cases + "\n" + inner +
                           "\n  }\n  switch (g) {\n" + cases + "\n  }\n}\n");
  EXPECT_NE(ok.console.find("too many case labels"), std::string::npos);  // 60 + 60 active
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "case " + std::to_string(i) + ":\n";
  // Here 60 outer plus 40 inner labels, 100 active at once, fit. The later 60-case switch also
  // fits, so a finished switch's entries are freed. The table therefore holds at least 100 and
  // fewer than 120 active labels.
  auto fits = compile_source("int g, h;\nmain()\n{\n  switch (g) {\n" + cases +
                             "\n  switch (h) {\n" + forty + "h = 1;\n  }\n  }\n  switch (g) {\n" +
                             cases + "h = 2;\n  }\n}\n");
  EXPECT_EQ(fits.status, 0) << fits.console.substr(0, 500);
}

TEST(Statements, LoopAndSwitchStackLimit) {
  std::string open, close;
  // Fourteen nested whiles around one break compile, and a fifteenth is refused with "too many
  // active whiles".
  for (int i = 0; i < 14; ++i) {
    open += "while (g)\n";
  }
  auto fits = compile_source("int g;\nmain()\n{\n" + open + "break;\n}\n");
  EXPECT_EQ(fits.status, 0) << fits.console;
  auto over = compile_source("int g;\nmain()\n{\n" + open + "while (g)\n{ break; }\n}\n");
  EXPECT_NE(over.console.find("too many active whiles"), std::string::npos);
  // the refused loop pops nothing: the fourteenth loop's break still finds its own exit
  auto report = check_stack(over.generated, {});
  EXPECT_TRUE(report.faults.empty()) << report.describe();
}

// After "missing while" the do no longer counts as a loop. The break must jump to the while's exit
// LL3, and nothing may jump to the do's exit LL6.
TEST(Statements, DoWithoutWhileIsNoLongerABreakTarget) {
  auto r = compile_source("int g;\nmain()\n{\n  while (g) {\n  do g = 1; g = 2;\n  break;\n  }\n}\n");
  EXPECT_NE(r.console.find("missing while"), std::string::npos);
  const std::string text = code_lines(proc_text(r.generated, "main"));
  // labels: while test 2, exit 3; do body 4, test 5, exit 6; break goes to 3
  EXPECT_NE(text.find("\t__lbra\tLL3\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\t__lbra\tLL6\n"), std::string::npos) << text;
}

TEST(Statements, AssemblerBlocksInsideFunctions) {
  // The line between #asm and #endasm is copied as written, with its two leading spaces and no
  // tab, between the code of the two assignments.
  auto r = compile_source("int g;\nmain()\n{\n  g = 1;\n#asm\n  nop\n#endasm\n  g = 2;\n}\n");
  EXPECT_NE(proc_text(r.generated, "main")
                .find("\t__ldwi\t1\n\t__stw\t_g\n  nop\n\t__ldwi\t2\n\t__stw\t_g\n"),
            std::string::npos)
      << r.generated;
}

// Blocks with locals in every position: each path must reach every label at one depth and
// every function must leave with its arguments released.
TEST(Statements, StackDepthAgreesOnEveryPath) {
  // Each program puts locals inside loops, switch cases, if branches or plain blocks, and leaves
  // them by break, continue, return or falling through.
  const char* programs[] = {
      "main() { while (g) { int k; k = g; if (k) break; if (h) continue; g = k; } }",
      "main() { do { char d; d = g; if (d) continue; } while (g); }",
      "main() { int i; for (i = 0; i < 3; i++) { int t; t = i; if (t) continue; } }",
      "main() { switch (g) { case 1: { int u; u = 1; } case 2: { int v; v = 2; break; }"
      " default: h = 3; } }",
      "f(a) int a; { if (a) { int z; z = a; return z; } { int y; y = 2; } return a; }",
      "f(a) int a; { { int y; y = a; } if (a) return 1; }",
      "main() { int i; while (g) { int a; for (i = 0; i < 2; i++) { int b;"
      " switch (i) { case 0: { int c; c = b; continue; } case 1: break; } b = a; } } }",
      "main() { if (g) { int a; a = 1; } else { char b; b = 2; } g = 3; }",
  };
  for (const char* p : programs) {
    auto r = compile_source(std::string("int g, h;\n") + p + "\n");
    EXPECT_EQ(r.status, 0) << p << "\n" << r.console;
    // f is given 1, the count of its parameter a. main declares no parameters and is not listed.
    auto report = check_stack(r.generated, {{"f", 1}});
    EXPECT_TRUE(report.faults.empty()) << p << "\n" << report.describe() << r.generated;
  }
}

TEST(Statements, StackCheckFindsAnUnbalancedText) {
  // In this hand-written text the __lbeq skips the second push. LL2 is therefore reached at depth
  // 2 by the branch and at depth 4 by the fall-through, and releasing only 2 afterwards leaves the
  // stack unbalanced at rts. The checker must report exactly two faults.
  const std::string broken =
      "\t.proc _main\n\t__addmi\t-2,__stack\n\t__lbeq\tLL2\n\t__addmi\t-2,__stack\nLL2:\n\n"
      "\t__addmi\t2,__stack\n\t  rts\n\t.endp\n";
  auto report = check_stack(broken, {});
  EXPECT_EQ(report.faults.size(), 2u) << report.describe();
}

TEST(Statements, ReturnFromAnInnerBlockReleasesItsLocals) {
  // The return inside the block must release the two bytes of z before its jump to LL1. The second
  // search checks the text that closes the block just ahead of the exit.
  const std::string text =
      main_text("{ int z; z = g; if (z) return z; }\n  return;", "-O0");
  EXPECT_NE(text.find("\t__addmi\t2,__stack\n\t__lbra\tLL1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t__lbra\tLL1\n\t__addmi\t2,__stack\nLL1:\n\n\t  rts\n"),
            std::string::npos)
      << text;
}

// Each 20000-deep input must be refused with one depth message and status 1, so the compiler has
// to stop at a nesting limit rather than go on nesting 20000 times.
TEST(Statements, NestingBeyondTheLimitsIsRefusedWithoutExhaustingTheStack) {
  struct Case {
    std::string source;
    const char* message;
  };
  std::string parens = "int g;\nmain()\n{\n  g = ", unary = parens, ifs = "int g;\nmain()\n{\n",
              blocks = ifs;
  for (int i = 0; i < 20000; ++i) parens += "(\n";
  for (int i = 0; i < 20000; ++i) unary += "-\n";
  for (int i = 0; i < 20000; ++i) ifs += "if (g)\n";
  for (int i = 0; i < 20000; ++i) blocks += "{\n";
  const Case cases[] = {
      {parens + "1;\n}\n", "expression too deeply nested"},
      {unary + "1;\n}\n", "expression too deeply nested"},
      {ifs + "g = 1;\n}\n", "statements too deeply nested"},
      {blocks + "}\n", "statements too deeply nested"},
  };
  for (const Case& k : cases) {
    auto r = compile_source(k.source);
    EXPECT_NE(r.console.find(std::string("******  ") + k.message + "  ******"), std::string::npos)
        << k.source.substr(0, 40);
    EXPECT_EQ(r.status, 1);
  }
  // within the limits nothing is refused
  std::string fine = "int g;\nmain()\n{\n  g = ";
  // 150 parentheses stay within the limit and compile with status 0.
  for (int i = 0; i < 150; ++i) fine += "(";
  fine += "1";
  for (int i = 0; i < 150; ++i) fine += ")";
  std::string fine_src;
  // The source is cut into lines of 100 characters.
  for (size_t i = 0; i < fine.size(); i += 100) fine_src += fine.substr(i, 100) + "\n";
  auto ok = compile_source(fine_src + ";\n}\n");
  EXPECT_EQ(ok.status, 0) << ok.console.substr(0, 500);
}

TEST(Statements, BadInputNeverStopsTheFile) {
  // deep opens 300 block-and-while pairs and never closes them, expr chains 2000 additions, and
  // parens opens 500 parentheses that never close.
  std::string deep = "int g;\nmain()\n{\n";
  for (int i = 0; i < 300; ++i) deep += "{ while (g) {\n";
  std::string expr = "int g;\nmain()\n{\n  g = 1";
  for (int i = 0; i < 2000; ++i) expr += "\n + g";
  expr += ";\n}\n";
  std::string parens = "int g;\nmain()\n{\n  g = ";
  for (int i = 0; i < 500; ++i) parens += "(\n";
  parens += "1;\n}\n";
  // compiled whole; its code is too large for one function, and that is the only message
  auto long_expression = compile_source(expr);
  EXPECT_EQ(long_expression.status, 1) << long_expression.console.substr(0, 300);
  const std::string& said = long_expression.console;
  size_t errors = 0;
  // Each search resumes one character after the last hit, so every occurrence is counted once.
  for (size_t at = said.find("; ERROR:"); at != std::string::npos; at = said.find("; ERROR:", at + 1))
    ++errors;
  EXPECT_EQ(errors, 1u) << said.substr(0, 300);
  EXPECT_NE(long_expression.console.find("function main: its code passes 8 KB"), std::string::npos)
      << long_expression.console.substr(0, 300);
  const std::string inputs[] = {
      deep,
      parens,
      "main() { g = (1 + ; }\n",
      "main() { g = \"abc ; }\n",
      "main() { /* never closed\n",
      "main() { g = 'a ; }\n",
      "main() { if (g) { while (g) { \n",
      "main() { switch (g) { case 1: default: case 2: } \n",
      "f(a, b int a; { return a + ; \n",
      "main() { int x[; char *; x[2 = ; }\n",
      "main() { ++; --; &; *; g++++; }\n",
      "main() { g = sizeof(; g = sizeof( int ; }\n",
      "main() { for (;;\n",
      "main() { for (g = 0; g < 1; g++ { } }\n",
      "}}}}{{{{\n",
  };
  // Every broken input must end with status 1 and still write the " error(s) in compilation"
  // summary, so compilation reaches the end of the file instead of stopping at the first error.
  for (const std::string& src : inputs) {
    auto r = compile_source(src);
    EXPECT_EQ(r.status, 1) << src.substr(0, 200);
    EXPECT_NE(r.generated.find(" error(s) in compilation\n"), std::string::npos)
        << src.substr(0, 200);
  }
}

}  // namespace
