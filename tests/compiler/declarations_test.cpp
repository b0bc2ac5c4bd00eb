// Declarations: the end-of-file dumps, constant arrays, local frames, local statics, the
// tables' limits and every message.
#include <gtest/gtest.h>

#include "harness.h"
#include "stack_check.h"

using keldra_test::body_of;
using keldra_test::compile_source;
using keldra_test::proc_text;

namespace {

// The generated text after the last function: pools, constant arrays and variables.
std::string dumps_of(const std::string& generated) {
  // Starts after the last .endp if there is one, otherwise after the last .code followed by a
  // blank line, otherwise at the start of the body. Adding 8 skips the 7 characters of .endp and
  // the one after it.
  const std::string body = body_of(generated);
  const size_t endp = body.rfind("\t.endp\n");
  const size_t code = body.rfind("\t.code\n\n");
  size_t from = 0;
  if (endp != std::string::npos)
    from = endp + 8;
  else if (code != std::string::npos)
    from = code + 8;
  return body.substr(from);
}

TEST(Declarations, GlobalsConstantArraysAndPoolInTheirOrder) {
  // Several initialisers in tb are not plain constants. They are copied with an underscore before
  // each name, and the words of "a b" are joined into _ab.
  auto r = compile_source(
      "int x, *p;\n"
      "char buf[10];\n"
      "char a[];\n"
      "extern int y;\n"
      "extern char ext[];\n"
      "static int s;\n"
      "const char t[] = { 1, 2, 3 };\n"
      "const int t4[4] = { 5 };\n"
      "const char *msg[] = { \"A\",\n"
      "                      \"BC\" };\n"
      "const int tb[] = { BANK(data), size*2, a b, f(x, y), \"q,r\" };\n");
  EXPECT_EQ(r.status, 0) << r.console;
  // The expected order is the data-segment pool, then the constant arrays, then bss for the
  // variables. extern y and ext reserve nothing. a[] without a size gets 2 bytes. The pool holds
  // "A" and "BC" with their terminators, 65,0,66,67,0, so the second msg entry is LL0+2.
  EXPECT_EQ(dumps_of(r.generated),
            "\t.data\n\t.bank CONST_BANK\n\t.org $4000\n"
            "LL0:\n\t.db\t65,0,66,67,0\n"
            "_t:\n\t.db\t1\n\t.db\t2\n\t.db\t3\n"
            "_t4:\n\t.dw\t5\n\t.dw\t0\n\t.dw\t0\n\t.dw\t0\n"
            "_msg:\n\t.dw\tLL0+0\n\t.dw\tLL0+2\n"
            "_tb:\n\t.dw\tBANK(_data)\n\t.dw\t_size*2\n\t.dw\t_ab\n\t.dw\tf(_x,_y)\n"
            "\t.dw\t\"q,r\"\n"
            "\n\t.bss\n"
            "_x:\t\t.ds\t2\n_p:\t\t.ds\t2\n_buf:\t\t.ds\t10\n_a:\t\t.ds\t2\n_s:\t\t.ds\t2\n"
            "__arg:\n");
  // 25 is the constant arrays' bytes: t 3 + t4 8 + msg 4 + tb 10. The literal pool's 5 is the five
  // pool bytes.
  EXPECT_NE(r.generated.find(";\tconstant pool:25\n"), std::string::npos);
  EXPECT_NE(r.generated.find(";\tliteral pool:5\n"), std::string::npos);
  // x p buf a y ext s t t4 msg tb and the five predefined names after the mark
  EXPECT_NE(r.generated.find(";\tglobal pool:" + std::to_string(32 * 16) + "\n"),
            std::string::npos);
}

TEST(Declarations, CharacterConstantsInInitialisersAreCopiedWhole) {
  // Quoted ',' and '}' must stay inside their constants rather than end the list or the brace; x
  // becomes the symbol _x.
  auto r = compile_source("const char g[] = { ' ', 'o', ',', '}', x };\n");
  EXPECT_NE(r.generated.find("_g:\n\t.db\t' '\n\t.db\t'o'\n\t.db\t','\n\t.db\t'}'\n"
                             "\t.db\t_x\n"),
            std::string::npos)
      << r.generated;
  EXPECT_EQ(r.status, 0) << r.console;
}

// The assembler reads only 'c': escapes and longer constants are written as numbers.
TEST(Declarations, EscapedCharacterConstantsInInitialisersBecomeNumbers) {
  auto r = compile_source("const char g[] = { '\\n', '\\\\', '\\'', '\\0', 'x', ';' };\n"
                          "const int h[] = { 'ab', -'\\t' };\n");
  EXPECT_NE(r.generated.find("_g:\n\t.db\t10\n\t.db\t92\n\t.db\t39\n\t.db\t0\n\t.db\t'x'\n"
                             "\t.db\t';'\n"),
            std::string::npos)
      << r.generated;
  EXPECT_NE(r.generated.find("_h:\n\t.dw\t24930\n\t.dw\t-9\n"), std::string::npos) << r.generated;
  EXPECT_EQ(r.status, 0) << r.console;
}

TEST(Declarations, OnlyDeclarationsNeedNoStartupBlock) {
  auto r = compile_source("int x;\nchar c;\n");
  // With only declarations, the body is the bss reservations and __arg.
  EXPECT_EQ(body_of(r.generated), "\n_x:\t\t.ds\t2\n_c:\t\t.ds\t1\n__arg:\n");
}

TEST(Declarations, PoolLinesHoldEightBytesOfSevenBits) {
  auto r = compile_source("main()\n{\n  \"abcdefghij\\xff\";\n}\n");
  // The 14 pool bytes, including the terminator, are split into a line of eight and a line of six.
  // The \xff escape comes out as the three bytes 120,102,102.
  EXPECT_NE(r.generated.find("LL0:\n\t.db\t97,98,99,100,101,102,103,104\n"
                             "\t.db\t105,106,120,102,102,0\n"),
            std::string::npos)
      << r.generated;
}

TEST(Declarations, LocalFramesAndAdjustments) {
  auto r = compile_source(
      "main()\n{\n  int a, b;\n  char c;\n  register d;\n  char *q[4], e[3], *f;\n"
      "  a = 1; b = 2; c = 3; d = 4; e[0] = 5; f = 0;\n}\n",
      {"-S", "-O0"});
  // The depth ends at -16, and each stack offset is the frame offset minus that depth. a at -2
  // gives 14, c at -5 gives 11, e at -14 gives 2 and f at -16 gives 0.
  const std::string text = proc_text(r.generated, "main");
  // a -2, b -4 | c -5 | d -7 | q -11 (four char), e -14, f -16: one adjustment per line
  EXPECT_EQ(text.find("\t__addmi\t-4,__stack\n\t__addmi\t-1,__stack\n\t__addmi\t-2,__stack\n"
                      "\t__addmi\t-9,__stack\n"),
            0u)
      << text;
  EXPECT_NE(text.find("\t__lea_s\t14\n\t__pushw\n\t__ldwi\t1\n"), std::string::npos);   // a
  EXPECT_NE(text.find("\t__lea_s\t12\n\t__pushw\n\t__ldwi\t2\n"), std::string::npos);   // b
  EXPECT_NE(text.find("\t__lea_s\t11\n\t__pushw\n\t__ldwi\t3\n\t__stbps\n"),
            std::string::npos);                                                      // c
  EXPECT_NE(text.find("\t__lea_s\t9\n\t__pushw\n\t__ldwi\t4\n\t__stwps\n"),
            std::string::npos);                                                      // d
  EXPECT_NE(text.find("\t__lea_s\t2\n\t__pushw\n\t__ldwi\t0\n\t__addws\n\t__pushw\n"
                      "\t__ldwi\t5\n\t__stbps\n"),
            std::string::npos);                                                      // e[0]
  EXPECT_NE(text.find("\t__lea_s\t0\n\t__pushw\n\t__ldwi\t0\n\t__stwps\n"),
            std::string::npos);                                                      // f
  // The function's exit undoes all 16 bytes of locals in one adjustment before rts.
  EXPECT_NE(text.find("\t__addmi\t16,__stack\n\t  rts\n"), std::string::npos);
}

TEST(Declarations, LocalStaticIsReservedWhereDeclared) {
  auto r = compile_source(
      "main()\n{\n  static char c;\n  static int t[3];\n  int x;\n  c = 1;\n  x = t[1];\n}\n",
      {"-S", "-O0"});
  // The statics are reserved in bss where they are declared: LL2 holds one byte, and LL3 holds six
  // for three ints. Then .code resumes before the auto x gets its 2 bytes. Index 1 of t is scaled
  // by __aslw before being added to LL3.
  EXPECT_EQ(proc_text(r.generated, "main"),
            "\t.bss\n"
            "LL2:\t\t.ds\t1\n"
            "LL3:\t\t.ds\t6\n"
            "\t.code\n"
            "\t__addmi\t-2,__stack\n"
            "\t__ldwi\t1\n"
            "\t  stx\tLL2\n"
            "\t__lea_s\t0\n"
            "\t__pushw\n"
            "\t__ldwi\tLL3\n"
            "\t__pushw\n"
            "\t__ldwi\t1\n"
            "\t__aslw\n"
            "\t__addws\n"
            "\t__stw\t__ptr\n"
            "\t__ldwp\t__ptr\n"
            "\t__stwps\n"
            "LL1:\n\n"
            "\t__addmi\t2,__stack\n"
            "\t  rts\n");
}

TEST(Declarations, AddressOfALocalStaticIsItsLabel) {
  auto r = compile_source("int *p;\nmain()\n{\n  static int s;\n  p = &s;\n}\n", {"-S", "-O0"});
  // A local static's address is its label loaded as an immediate, with no stack-relative
  // arithmetic.
  EXPECT_NE(proc_text(r.generated, "main").find("\t__ldwi\tLL2\n\t__stw\t_p\n"),
            std::string::npos)
      << r.generated;
}

TEST(Declarations, LocalsHideGlobalsAndAreGoneAfterTheFunction) {
  auto r = compile_source("int x;\nf()\n{\n  char x;\n  x = 1;\n}\ng()\n{\n  x = 2;\n}\n",
                          {"-S", "-O0"});
  // Inside f the char local x shadows the global and sits at stack offset 0. In g, x again names
  // the global _x.
  EXPECT_NE(proc_text(r.generated, "f").find("\t__lea_s\t0\n"), std::string::npos);
  EXPECT_NE(proc_text(r.generated, "g").find("\t__ldwi\t2\n\t__stw\t_x\n"), std::string::npos);
}

struct ErrorCase {
  const char* source;
  const char* message;
};

TEST(Declarations, EveryMessageIsReachable) {
  // Each source triggers exactly one of the declaration messages; the list covers both global and
  // local declarations.
  const ErrorCase cases[] = {
      {"int 5;\n", "illegal symbol name"},
      {"int x;\nint x;\n", "already defined"},
      {"int *p[3];\n", "array of pointers not supported"},
      {"const int e[];\n", "empty const array"},
      {"const int v;\n", "const variable not supported"},
      {"int a[n];\n", "must be constant"},
      {"int a[-3];\n", "negative size illegal"},
      {"int a[3] = 1;\n", "the initial values of an array go between braces"},
      {"int a[2] = { 1, 2, 3 };\n", "excess elements in array initializer"},
      {"int a = ;\n", "value missing"},
      {"extern int e = 1;\n", "an extern declaration takes no initial value"},
      {"void v;\n", "variable declared void: only a function returns void"},
      {"unsigned signed u;\n", "invalid combination of type words"},
      {"main()\n{\n  int a[2] = { 1, 2, 3 };\n}\n", "excess elements in array initializer"},
      {"main()\n{\n  char s[2] = { 1 2 };\n}\n", "syntax error"},
      {"typedef long big;\n", "'long' is not supported: int (16 bits) is the widest type; write int"},
      {"const int a[] = 1;\n", "syntax error"},
      {"const char *a[] = { \"s\" 2 };\n", "syntax error"},
      {"const int a[] = { f(1 };\n", "syntax error"},
      {"int x y;\n", "syntax error"},
      {"const int a[] = { 1,, 2 };\n", "value missing"},
      {"const int a[] = { 1, };\n", "value missing"},
      {"const int a[2] = { 1, 2, 3 };\n", "excess elements in array initializer"},
      {"const int *a[] = { \"s\" };\n", "incompatible pointer type"},
      {"int x\n", "missing semicolon"},
      {"int a[3;\n", "missing bracket"},
      {"main()\n{\n  int 5;\n}\n", "illegal symbol name"},
      {"main()\n{\n  int a, a;\n}\n", "already defined"},
      {"main()\n{\n  int a[x];\n}\n", "must be constant"},
      {"main()\n{\n  int a\n}\n", "missing semicolon"},
  };
  for (const ErrorCase& k : cases) {
    auto r = compile_source(k.source);
    // Messages reach the console framed by six asterisks and two spaces on each side, and the
    // status must be exactly 1.
    EXPECT_NE(r.console.find(std::string("******  ") + k.message + "  ******"),
              std::string::npos)
        << k.source << "\n" << r.console;
    EXPECT_EQ(r.status, 1) << k.source;
  }
}

TEST(Declarations, RedefinitionKeepsTheFirstEntryAndNamesIt) {
  auto r = compile_source("int x;\nchar x[4];\n");
  // The message is followed by a line naming the symbol. The reserved size stays the 2 bytes of
  // the first, int, definition rather than the 4 of char x[4].
  EXPECT_NE(r.generated.find("******  already defined  ******\n;x\n"), std::string::npos);
  EXPECT_NE(r.generated.find("_x:\t\t.ds\t2\n"), std::string::npos) << r.generated;
}

TEST(Declarations, AbandonedConstArrayLeavesNothingBehind) {
  auto r = compile_source("const char a[] = 1, 2;\nconst char b[] = { 7 };\n");
  EXPECT_NE(r.console.find("syntax error"), std::string::npos);
  // After the failed array a, the compiler recovers at b, which is written normally, and no _a
  // label remains.
  EXPECT_NE(r.generated.find("_b:\n\t.db\t7\n\n"), std::string::npos) << r.generated;
  EXPECT_EQ(r.generated.find("_a:"), std::string::npos);
}

TEST(Declarations, LongNamesFindThemselves) {
  // Lines that are not rewritten can carry names beyond 25 characters; such a name must find
  // its own entry rather than be entered again.
  keldra::Compiler c;
  const std::string name(30, 'n');
  // The second add with a different kind and type returns the first entry instead of entering a
  // new one. Lookup uses the full name, so its first 25 characters find nothing and the table
  // holds one entry.
  keldra::SymbolEntry* first = keldra::add_global(c, name, keldra::ID_VARIABLE, keldra::TY_INT, 1,
                                                  keldra::SC_PUBLIC);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(keldra::add_global(c, name, keldra::ID_ARRAY, keldra::TY_CHAR, 4, keldra::SC_STATIC),
            first);
  EXPECT_EQ(keldra::find_global(c, name), first);
  EXPECT_EQ(keldra::find_global(c, name.substr(0, 25)), nullptr);
  EXPECT_EQ(c.symbols.global_table.size(), 1u);
}

TEST(Declarations, GlobalTableLimit) {
  // Seven names are predefined; 2041 more fill the 2048 entries.
  std::string src;
  for (int i = 0; i < 2041; ++i) src += "int v" + std::to_string(i) + ";\n";
  auto full = compile_source(src);
  EXPECT_EQ(full.status, 0) << full.console.substr(0, 400);
  src += "int last;\nint more;\n";
  auto over = compile_source(src);
  size_t count = 0;
  // Counts every occurrence of the overflow message; both last and more are reported, and last is
  // not reserved.
  for (size_t at = 0; (at = over.console.find("global symbol table overflow", at)) !=
                      std::string::npos;
       ++at)
    ++count;
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(over.generated.find("_last:"), std::string::npos);
}

TEST(Declarations, LocalTableLimit) {
  std::string src = "main()\n{\n";
  // 2046 char locals compile cleanly, and one more reports the overflow.
  for (int i = 0; i < 2046; ++i) src += "  char c" + std::to_string(i) + ";\n";
  auto full = compile_source(src + "}\n");
  EXPECT_EQ(full.status, 0) << full.console.substr(0, 400);
  auto over = compile_source(src + "  char one_more;\n}\n");
  EXPECT_NE(over.console.find("local symbol table overflow"), std::string::npos);
}

TEST(Declarations, ConstantDataLimits) {
  std::string arrays;
  // 1025 arrays exceed the limit by one: k0 to k1023 are written and k1024 is refused.
  for (int i = 0; i < 1025; ++i) arrays += "const char k" + std::to_string(i) + "[] = { 1 };\n";
  auto r = compile_source(arrays);
  EXPECT_NE(r.console.find("too much constant arrays"), std::string::npos);
  EXPECT_EQ(r.generated.find("_k1024:\n"), std::string::npos);
  EXPECT_NE(r.generated.find("_k1023:\n\t.db\t1\n"), std::string::npos);

  // 8193 bytes is one more than 8192, enough to trigger the constant-data limit.
  auto big = compile_source("const char big[8193] = { 1 };\n");
  EXPECT_NE(big.console.find("too much constant data (> 8KB)"), std::string::npos);
}

}  // namespace
