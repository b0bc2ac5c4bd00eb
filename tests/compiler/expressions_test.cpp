// Expressions: the generated text of every operator at -O0 (the generator's own output,
// before the optimizer), pointer scaling, the video pseudo-objects and every message.
#include <gtest/gtest.h>

#include "harness.h"
#include "stack_check.h"

using keldra_test::compile_source;
using keldra_test::proc_text;

namespace {

// Every case below compiles against these globals, so the expected text depends on their names and
// types: ints and int pointers take two bytes, which is why int-pointer arithmetic shifts by one
// (__aslw, __asrw) while char-pointer arithmetic does not, and why sizeof(ga) is 10.
const char* const kGlobals =
    "int g, h, *gp, *gq, ga[5];\n"
    "char gc, *gcp, gca[4];\n";

// The text of one statement in main, without the exit code.
std::string statement_text(const std::string& stmt, const std::string& opt = "-O0",
                           const std::string& locals = "") {
  // The statement is wrapped into a complete program and compiled with -S plus the given level:
  // the globals come first, then main containing any locals followed by the indented statement.
  auto r = compile_source(std::string(kGlobals) + "main()\n{\n" + locals + "  " + stmt + "\n}\n",
                          {"-S", opt});
  std::string body = proc_text(r.generated, "main");
  // Main's text is cut at its last "LL1:" label, which drops the exit code; labels made by the
  // statement itself start at LL2 in the cases below, so the cut never lands inside them. If the
  // label is absent the whole text is returned.
  const size_t exit = body.rfind("LL1:\n");
  return exit == std::string::npos ? body : body.substr(0, exit);
}

// Pairs one statement with the exact text expected for it, compared whole rather than searched
// for.
struct Case {
  const char* stmt;
  const char* text;
};

// Binary operators load the left operand, push it, load the right one, then either combine with a
// stack form (__addws, __subws, __andws) or call a runtime routine (lt, smul, asr); pointer
// compares call the unsigned routines ult and uge. Int-pointer offsets are doubled with __aslw, or
// __aslws when the pointer is on the right, and gp - gq halves the byte difference with __asrw.
// Postfix g++ stores the new value then subtracts one to leave the old value, while --gc stores
// its byte with stx. Character constants pack two bytes: 'ab' is 97*256 + 98 = 24930.
const Case kOperators[] = {
    {"g = h = 3;",
         "\t__ldwi\t3\n"
         "\t__stw\t_h\n"
         "\t__stw\t_g\n"},
    {"g = h - gc - 1;",
         "\t__ldw\t_h\n"
         "\t__pushw\n"
         "\t__ldb\t_gc\n"
         "\t__subws\n"
         "\t__pushw\n"
         "\t__ldwi\t1\n"
         "\t__subws\n"
         "\t__stw\t_g\n"},
    {"g = gp + 1;",
         "\t__ldw\t_gp\n"
         "\t__pushw\n"
         "\t__ldwi\t1\n"
         "\t__aslw\n"
         "\t__addws\n"
         "\t__stw\t_g\n"},
    {"g = 1 + gp;",
         "\t__ldwi\t1\n"
         "\t__pushw\n"
         "\t__ldw\t_gp\n"
         "\t__aslws\n"
         "\t__addws\n"
         "\t__stw\t_g\n"},
    {"g = gp - gq;",
         "\t__ldw\t_gp\n"
         "\t__pushw\n"
         "\t__ldw\t_gq\n"
         "\t__subws\n"
         "\t__asrw\n"
         "\t__stw\t_g\n"},
    {"g = gcp - gcp;",
         "\t__ldw\t_gcp\n"
         "\t__pushw\n"
         "\t__ldw\t_gcp\n"
         "\t__subws\n"
         "\t__stw\t_g\n"},
    {"g = gp < gq;",
         "\t__ldw\t_gp\n"
         "\t__pushw\n"
         "\t__ldw\t_gq\n"
         "\t  jsr\tult\n"
         "\t__stw\t_g\n"},
    {"g = g < h;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldw\t_h\n"
         "\t  jsr\tlt\n"
         "\t__stw\t_g\n"},
    {"g = g <= h;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldw\t_h\n"
         "\t  jsr\tle\n"
         "\t__stw\t_g\n"},
    {"g = g > h;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldw\t_h\n"
         "\t  jsr\tgt\n"
         "\t__stw\t_g\n"},
    {"g = g >= h;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldw\t_h\n"
         "\t  jsr\tge\n"
         "\t__stw\t_g\n"},
    {"g = gp >= gq;",
         "\t__ldw\t_gp\n"
         "\t__pushw\n"
         "\t__ldw\t_gq\n"
         "\t  jsr\tuge\n"
         "\t__stw\t_g\n"},
    {"g = g ? h : gc ? 1 : 2;",
         "\t__ldw\t_g\n"
         "\t__tstw\n"
         "\t__lbeq\tLL2\n"
         "\t__ldw\t_h\n"
         "\t__lbra\tLL3\n"
         "LL2:\n"
         "\n"
         "\t__ldb\t_gc\n"
         "\t__tstw\n"
         "\t__lbeq\tLL4\n"
         "\t__ldwi\t1\n"
         "\t__lbra\tLL5\n"
         "LL4:\n"
         "\n"
         "\t__ldwi\t2\n"
         "LL5:\n"
         "\n"
         "LL3:\n"
         "\n"
         "\t__stw\t_g\n"},
    {"g++;",
         "\t__ldw\t_g\n"
         "\t__addwi\t1\n"
         "\t__stw\t_g\n"
         "\t__subwi\t1\n"},
    {"gp--;",
         "\t__ldw\t_gp\n"
         "\t__subwi\t2\n"
         "\t__stw\t_gp\n"
         "\t__addwi\t2\n"},
    {"--gc;",
         "\t__ldb\t_gc\n"
         "\t__subwi\t1\n"
         "\t  stx\t_gc\n"},
    {"g = ga[3];",
         "\t__ldwi\t_ga\n"
         "\t__pushw\n"
         "\t__ldwi\t3\n"
         "\t__aslw\n"
         "\t__addws\n"
         "\t__stw\t__ptr\n"
         "\t__ldwp\t__ptr\n"
         "\t__stw\t_g\n"},
    {"ga[g] = 1;",
         "\t__ldwi\t_ga\n"
         "\t__pushw\n"
         "\t__ldw\t_g\n"
         "\t__aslw\n"
         "\t__addws\n"
         "\t__pushw\n"
         "\t__ldwi\t1\n"
         "\t__stwps\n"},
    {"gca[1] = gc;",
         "\t__ldwi\t_gca\n"
         "\t__pushw\n"
         "\t__ldwi\t1\n"
         "\t__addws\n"
         "\t__pushw\n"
         "\t__ldb\t_gc\n"
         "\t__stbps\n"},
    {"g = -g;",
         "\t__ldw\t_g\n"
         "\t__negw\n"
         "\t__stw\t_g\n"},
    {"g = ~g;",
         "\t__ldw\t_g\n"
         "\t__comw\n"
         "\t__stw\t_g\n"},
    {"g = !g;",
         "\t__ldw\t_g\n"
         "\t__notw\n"
         "\t__stw\t_g\n"},
    {"g = &h;",
         "\t__ldwi\t_h\n"
         "\t__stw\t_g\n"},
    {"g = *gp;",
         "\t__ldw\t_gp\n"
         "\t__stw\t__ptr\n"
         "\t__ldwp\t__ptr\n"
         "\t__stw\t_g\n"},
    {"*gcp = 1;",
         "\t__ldw\t_gcp\n"
         "\t__pushw\n"
         "\t__ldwi\t1\n"
         "\t__stbps\n"},
    {"gp += 2;",
         "\t__ldw\t_gp\n"
         "\t__pushw\n"
         "\t__ldwi\t2\n"
         "\t__aslw\n"
         "\t__addws\n"
         "\t__stw\t_gp\n"},
    {"g -= 1;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldwi\t1\n"
         "\t__subws\n"
         "\t__stw\t_g\n"},
    {"g *= 3;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldwi\t3\n"
         "\t  jsr\tsmul\n"
         "\t__stw\t_g\n"},
    {"g /= 3;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldwi\t3\n"
         "\t  jsr\tsdiv\n"
         "\t__stw\t_g\n"},
    {"g %= 3;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldwi\t3\n"
         "\t  jsr\tsmod\n"
         "\t__stw\t_g\n"},
    {"g >>= 1;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldwi\t1\n"
         "\t  jsr\tasr\n"
         "\t__stw\t_g\n"},
    {"g <<= 1;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldwi\t1\n"
         "\t  jsr\tasl\n"
         "\t__stw\t_g\n"},
    {"g &= h;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldw\t_h\n"
         "\t__andws\n"
         "\t__stw\t_g\n"},
    {"g ^= h;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldw\t_h\n"
         "\t__eorws\n"
         "\t__stw\t_g\n"},
    {"g |= h;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldw\t_h\n"
         "\t__orws\n"
         "\t__stw\t_g\n"},
    {"g = g || h || gc;",
         "\t__ldw\t_g\n"
         "\t__tstw\n"
         "\t__lbne\tLL2\n"
         "\t__ldw\t_h\n"
         "LL2:\n"
         "\n"
         "\t__boolw\n"
         "\t__tstw\n"
         "\t__lbne\tLL3\n"
         "\t__ldb\t_gc\n"
         "LL3:\n"
         "\n"
         "\t__boolw\n"
         "\t__stw\t_g\n"},
    {"g = g && h;",
         "\t__ldw\t_g\n"
         "\t__tstw\n"
         "\t__lbeq\tLL2\n"
         "\t__ldw\t_h\n"
         "LL2:\n"
         "\n"
         "\t__boolw\n"
         "\t__stw\t_g\n"},
    {"g = g | h ^ gc & 1;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldw\t_h\n"
         "\t__pushw\n"
         "\t__ldb\t_gc\n"
         "\t__pushw\n"
         "\t__ldwi\t1\n"
         "\t__andws\n"
         "\t__eorws\n"
         "\t__orws\n"
         "\t__stw\t_g\n"},
    {"g = g == h != 0;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldw\t_h\n"
         "\t  jsr\teq\n"
         "\t__pushw\n"
         "\t__ldwi\t0\n"
         "\t  jsr\tne\n"
         "\t__stw\t_g\n"},
    {"g = g % 3 / 2 * 4;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldwi\t3\n"
         "\t  jsr\tsmod\n"
         "\t__pushw\n"
         "\t__ldwi\t2\n"
         "\t  jsr\tsdiv\n"
         "\t__pushw\n"
         "\t__ldwi\t4\n"
         "\t  jsr\tsmul\n"
         "\t__stw\t_g\n"},
    {"g = g >> h << 1;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldw\t_h\n"
         "\t  jsr\tasr\n"
         "\t__pushw\n"
         "\t__ldwi\t1\n"
         "\t  jsr\tasl\n"
         "\t__stw\t_g\n"},
    {"g = sizeof(ga) + sizeof(gca) + sizeof(int) + sizeof(char) + sizeof(gp);",
         "\t__ldwi\t10\n"
         "\t__pushw\n"
         "\t__ldwi\t4\n"
         "\t__addws\n"
         "\t__pushw\n"
         "\t__ldwi\t2\n"
         "\t__addws\n"
         "\t__pushw\n"
         "\t__ldwi\t1\n"
         "\t__addws\n"
         "\t__pushw\n"
         "\t__ldwi\t2\n"
         "\t__addws\n"
         "\t__stw\t_g\n"},
    {"g = 0x1F + 010 + 09 + -5;",
         "\t__ldwi\t31\n"
         "\t__pushw\n"
         "\t__ldwi\t8\n"
         "\t__addws\n"
         "\t__pushw\n"
         "\t__ldwi\t9\n"
         "\t__addws\n"
         "\t__pushw\n"
         "\t__ldwi\t5\n"
         "\t__negw\n"
         "\t__addws\n"
         "\t__stw\t_g\n"},
    {"g = 'ab' + '\\n' + '\\0';",
         "\t__ldwi\t24930\n"
         "\t__pushw\n"
         "\t__ldwi\t10\n"
         "\t__addws\n"
         "\t__pushw\n"
         "\t__ldwi\t0\n"
         "\t__addws\n"
         "\t__stw\t_g\n"},
    {"g = (g + h) * 2;",
         "\t__ldw\t_g\n"
         "\t__pushw\n"
         "\t__ldw\t_h\n"
         "\t__addws\n"
         "\t__pushw\n"
         "\t__ldwi\t2\n"
         "\t  jsr\tsmul\n"
         "\t__stw\t_g\n"},
    {"g = *(gp + h);",
         "\t__ldw\t_gp\n"
         "\t__pushw\n"
         "\t__ldw\t_h\n"
         "\t__aslw\n"
         "\t__addws\n"
         "\t__stw\t__ptr\n"
         "\t__ldwp\t__ptr\n"
         "\t__stw\t_g\n"},
    {"g = ga;",
         "\t__ldwi\t_ga\n"
         "\t__stw\t_g\n"},
};

// Each table entry is compiled on its own at -O0; a mismatch is reported with the statement that
// caused it, so one broken operator does not hide the rest.
TEST(Expressions, EveryOperatorWritesItsTextAtLevelZero) {
  for (const Case& k : kOperators) EXPECT_EQ(statement_text(k.stmt), k.text) << k.stmt;
}

TEST(Expressions, OffsetsOfLocalsFollowEveryPush) {
  // x at -2, y at -4, c at -5: each push moves the next access two bytes further.
  const std::string locals = "  int x, y;\n  char c;\n";
  // At -O0 the frame is reserved once per declaration (-4 for the ints, -1 for the char), and x's
  // address is pushed before y and c are read, so the result is written through that pushed
  // address with __stwps; at -O2 the two reservations merge into -5 and x is stored directly with
  // __stw_s 3.
  EXPECT_EQ(statement_text("x = y - c;", "-O0", locals),
            "\t__addmi\t-4,__stack\n"
            "\t__addmi\t-1,__stack\n"
            "\t__lea_s\t3\n"       // &x at sp -5
            "\t__pushw\n"
            "\t__lea_s\t3\n"       // &y at sp -7
            "\t__stw\t__ptr\n"
            "\t__ldwp\t__ptr\n"
            "\t__pushw\n"
            "\t__lea_s\t4\n"       // &c at sp -9
            "\t__stw\t__ptr\n"
            "\t__ldbp\t__ptr\n"
            "\t__subws\n"
            "\t__stwps\n");
  // With the optimizer the same accesses become stack loads at the same offsets.
  EXPECT_EQ(statement_text("x = y - c;", "-O2", locals),
            "\t__addmi\t-5,__stack\n"
            "\t__ldw_s\t1\n"
            "\t__pushw\n"
            "\t__ldb_s\t2\n"
            "\t__subws\n"
            "\t__stw_s\t3\n");
}

// vram and vdc are not among the globals, so the compiler recognises them by name: *vram, with or
// without ++, loads or stores video_data directly, vdc subscripts are doubled and go through
// setvdc or getvdc, vram subscripts call readvram or writevram, and vram(h) becomes the address
// expression VRAM(_h).
TEST(Expressions, VideoPseudoObjects) {
  const Case cases[] = {
      {"*vram++ = g;", "\t__ldw\t_g\n\t__stw\tvideo_data\n"},
      {"*vram = g;", "\t__ldw\t_g\n\t__stw\tvideo_data\n"},
      {"g = *vram;", "\t__ldw\tvideo_data\n\t__stw\t_g\n"},
      {"vdc[5] = g;", "\t__ldwi\t5\n\t__aslw\n\t__pushw\n\t__ldw\t_g\n\t  jsr\tsetvdc\n"},
      {"g = vdc[h];", "\t__ldw\t_h\n\t__aslw\n\t  jsr\tgetvdc\n\t__stw\t_g\n"},
      {"g = vram[h];", "\t__ldw\t_h\n\t  jsr\treadvram\n\t__stw\t_g\n"},
      {"vram[h] = g;", "\t__ldw\t_h\n\t__pushw\n\t__ldw\t_g\n\t  jsr\twritevram\n"},
      {"g = vram(h);", "\t__ldwi\tVRAM(_h)\n\t__stw\t_g\n"},
  };
  // Each case is checked at -O0, where the shift that doubles a vdc index is still emitted.
  for (const Case& k : cases) EXPECT_EQ(statement_text(k.stmt), k.text) << k.stmt;
  // vdc[5] folds its scaled index at the default level
  EXPECT_EQ(statement_text("vdc[5] = g;", "-O2"),
            "\t__ldwi\t10\n\t__pushw\n\t__ldw\t_g\n\t  jsr\tsetvdc\n");
}

// #incbin declares a byte-wide far array and #defpal a word-wide one: both compute the index first
// and select the far address with __farptr_i, but bytes are read with __fgetb and words, whose
// index 1 is first doubled, with a call to _farpeekw.fast.
TEST(Expressions, FarArraysLoadThroughTheirBank) {
  const std::string src =
      "#incbin(tiles, \"t.bin\")\n"
      "#defpal(pals, 1, 2)\n"
      "int g;\n"
      "main()\n{\n  g = tiles[g];\n  g = pals[1];\n}\n";
  auto r = compile_source(src, {"-S", "-O0"});
  // The pattern is searched for rather than compared whole, so the rest of main is not
  // constrained; the status check confirms both reads compile without a message.
  EXPECT_NE(proc_text(r.generated, "main")
                .find("\t__ldw\t_g\n\t__farptr_i\t_tiles\n\t__fgetb\n\t__stw\t_g\n"
                      "\t__ldwi\t1\n\t__aslw\n\t__farptr_i\t_pals\n\t  jsr\t_farpeekw.fast\n"),
            std::string::npos)
      << r.generated;
  EXPECT_EQ(r.status, 0) << r.console;
}

// The byte read from tiles[1] is used as a near pointer: it goes into __ptr and a word is loaded
// through it with __ldwp.
TEST(Expressions, DereferencingAFarElementReadsThroughItsValue) {
  auto r = compile_source("#incbin(tiles, \"t.bin\")\nint g;\nmain()\n{\n  g = *tiles[1];\n}\n",
                          {"-S", "-O0"});
  EXPECT_NE(proc_text(r.generated, "main")
                .find("\t__ldwi\t1\n\t__farptr_i\t_tiles\n\t__fgetb\n\t__stw\t__ptr\n"
                      "\t__ldwp\t__ptr\n\t__stw\t_g\n"),
            std::string::npos)
      << r.generated;
}

TEST(Expressions, WritingAFarDataArrayIsRefusedAndTheStackStaysBalanced) {
  auto r = compile_source("#incbin(tiles, \"t.bin\")\nmain()\n{\n  tiles[1] = 2;\n}\n",
                          {"-S", "-O0"});
  EXPECT_NE(r.console.find("const arrays can't be written"), std::string::npos);
  // The assignment is refused with a message, yet the index 1 was already pushed and the value 2
  // loaded; __popw then removes the pushed entry, which keeps the stack depth right for the rest
  // of main.
  EXPECT_NE(keldra_test::code_lines(proc_text(r.generated, "main"))
                .find("\t__ldwi\t1\n\t__pushw\n\t__ldwi\t2\n\t__popw\n"),
            std::string::npos)
      << r.generated;
}

// One erroneous statement for main and the text of the message it must produce.
struct ErrorCase {
  const char* source;  // body of main, after the globals
  const char* message;
};

// Each case reaches a separate error path: for instance "g += (1) = 2;" reaches the lvalue check
// on the inner assignment, and h[1] fails because h is a plain int rather than an array or
// pointer.
TEST(Expressions, EveryMessageIsReachable) {
  const ErrorCase cases[] = {
      {"3 = g;", "must be lvalue"},
      {"g++ = 1;", "must be lvalue"},
      {"(1)++;", "must be lvalue"},
      {"g += (1) = 2;", "must be lvalue"},
      {"g = g ? h ;", "missing colon"},
      {"g = &3;", "illegal address"},
      {"*vram--;", "can't decrement vram pointer"},
      {"g = h[1];", "can't subscript"},
      {"g = (1)[2];", "can't subscript"},
      {"g = (1)(2);", "invalid or unsupported function call"},
      {"g = sizeof(nothing);", "sizeof undeclared variable"},
      {"g = sizeof(g + 1);", "sizeof only on a type, a variable, an element or a string"},
      {"g = vram;", "can't access vram this way"},
      {"g = nothing;", "undeclared variable"},
      {"g = );", "invalid expression"},
      {"g = (h;", "missing bracket"},
      {"g = ga[1;", "missing bracket"},
  };
  for (const ErrorCase& k : cases) {
    // Compiled without -S or a level; the message must appear in the console framed by six
    // asterisks and two spaces on each side, and each of these cases must end with status 1.
    auto r = compile_source(std::string(kGlobals) + "main()\n{\n  " + k.source + "\n}\n");
    EXPECT_NE(r.console.find(std::string("******  ") + k.message + "  ******"),
              std::string::npos)
        << k.source << "\n" << r.console;
    EXPECT_EQ(r.status, 1) << k.source;
  }
}

TEST(Expressions, ConstantsAndLiterals) {
  // 'ab' keeps the last two characters; an unterminated constant ends with its line.
  EXPECT_EQ(statement_text("g = 'xab';"), "\t__ldwi\t24930\n\t__stw\t_g\n");
  EXPECT_EQ(statement_text("g = '\\q';"), "\t__ldwi\t113\n\t__stw\t_g\n");
  // Strings share the pool: the second literal starts after the first one's zero.
  auto r = compile_source(std::string(kGlobals) +
                              "main()\n{\n  gcp = \"ab\";\n  gcp = \"c\\td\";\n}\n",
                          {"-S", "-O0"});
  // The first literal with its zero fills three bytes, so the second is addressed as LL0+3, and
  // its tab escape is stored as 9 in the pool.
  EXPECT_NE(r.generated.find("\t__ldwi\tLL0+3\n"), std::string::npos);
  EXPECT_NE(r.generated.find("LL0:\n\t.db\t97,98,0,99,9,100,0\n"), std::string::npos)
      << r.generated;
}

TEST(Expressions, LiteralPoolLimit) {
  // 8191 bytes fit with their zeros; the next character is refused once, and the file fails.
  std::string src = std::string(kGlobals) + "main()\n{\n";
  // Each of the 81 literals takes 99 characters plus a zero, 100 bytes, giving 8100.
  for (int i = 0; i < 81; ++i) src += "  gcp = \"" + std::string(99, 'a') + "\";\n";
  src += "  gcp = \"" + std::string(90, 'b') + "\";\n";  // 8100 + 91 = 8191 bytes
  src += "}\n";
  auto ok = compile_source(src);
  EXPECT_EQ(ok.status, 0) << ok.console;
  // The pool size is written into the generated text as a literal pool line, so the exact total of
  // 8191 can be checked.
  EXPECT_NE(ok.generated.find(";\tliteral pool:8191\n"), std::string::npos);
  // size() - 2 is just before the final closing brace and newline, so the extra three-byte literal
  // lands inside main after the pool is already full.
  src.insert(src.size() - 2, "  gcp = \"xy\";\n");
  auto full = compile_source(src);
  EXPECT_NE(full.console.find("string space exhausted"), std::string::npos);
  // The reported pool size stays 8191, showing the refused literal added nothing.
  EXPECT_NE(full.generated.find(";\tliteral pool:8191\n"), std::string::npos);
}

}  // namespace
