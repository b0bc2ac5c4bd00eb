// User functions: definitions and their textual expansion inside expressions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace wright::test {
namespace {

using Result = Run;  // inside a test, Run names the fixture's member

// Bodies are pasted as text, with \1 to \9 replaced by the arguments. cm shows that ';' starts a
// comment in a body, and rec calls itself to reach the nesting limit.
const char* const FUNCTIONS =
    "twice .func \\1*2\n"
    "one .func 1+1\n"
    "sum .func \\1+\\2\n"
    "inc1 .func \\1+1\n"
    "app .func inc1(\\1)*2\n"
    "pick .func \\3\n"
    "par .func (\\1)\n"
    "cm .func 5 ; +1 is a comment\n"
    "rec .func rec(\\1)+1\n";

// Expansion is textual, with no brackets added. twice(1+2) is 1+2*2 = 5, 2*one() is 2*1+1 = 3, and
// app(3) is 3+1*2 = 5. A bracketed comma does not split arguments, so pick(1,(2,3),4) gives 4.
// TWICE stays a separate symbol, so names are case-sensitive.
TEST(Function, ExpandsTextually) {
  struct Case {
    const char* expr;
    int value;
  } cases[] = {
      {"twice(3)+1", 7},        {"twice(1+2)", 5},      {"2*one()", 3},
      {"sum(4,5)", 9},          {"app(3)", 5},          {"pick(1,2,3)", 3},
      {"pick(1,(2,3),4)", 4},   {"twice( 3 )", 6},      {"par(twice(2))", 4},
      {"twice(one())", 3},      {"cm()", 5},            {"TWICE", 0x201},
      {"par(1) + par ( 2 )", 3},
  };
  std::string source = std::string(FUNCTIONS) + "TWICE = $201\n";
  for (const Case& c : cases) source += std::string(" .dw ") + c.expr + "\n";
  Result run = assemble(source);
  auto bytes = image_bytes(run, 0, static_cast<int>(std::size(cases)) * 2);
  ASSERT_EQ(bytes.size(), std::size(cases) * 2) << run.out;
  // Each .dw word is read back little-endian.
  for (size_t i = 0; i < std::size(cases); i++) EXPECT_EQ(bytes[2 * i] | bytes[2 * i + 1] << 8, cases[i].value) << cases[i].expr;
}

// sum(4) leaves \2 empty, giving "4+". Nine arguments are accepted and ten are refused. An
// argument of 79 digits is accepted but overflows, while 80 is too long. rec never ends, so it
// hits the nesting limit.
TEST(Function, CallErrors) {
  struct Case {
    std::string expr;
    const char* message;  // null: accepted
  } cases[] = {
      {"sum(4)", "Syntax error in expression!"},
      {"sum(1,2", "Syntax error in function call!"},
      {"sum(1,2;3)", "Syntax error in function call!"},
      {"twice", "Syntax error in function call!"},
      {"twice + 1", "Syntax error in function call!"},
      {"sum(1,2,3,4,5,6,7,8,9)", nullptr},
      {"sum(1,2,3,4,5,6,7,8,9,10)", "Too many arguments for a function!"},
      {"twice(\\1)", "Syntax error!"},
      {"twice(" + std::string(79, '1') + ")", "Overflow error!"},
      {"twice(" + std::string(80, '1') + ")", "Invalid function argument length!"},
      {"rec(1)", "Too many nested function calls!"},
  };
  for (const Case& c : cases) {
    Result run = assemble(std::string(FUNCTIONS) + " .db " + c.expr + "\n");
    if (c.message) {
      EXPECT_TRUE(run.reported(c.message)) << c.expr << run.out;
    } else {
      EXPECT_EQ(run.out.find("error"), std::string::npos) << c.expr << run.out;
    }
  }
}

TEST(Function, DefinitionErrors) {
  struct Case {
    std::string source;
    const char* message;
  } cases[] = {
      {" .func 1\n", "No name for this function!"},
      {"m .macro\n .endm\nm .func 1\n", "Symbol already used by a macro!"},
      {"f .func 1\nf .func 2\n", "Function already defined!"},
      {"lab: nop\nlab .func 1\n", "Symbol already used by a label!"},
      {" .db late(1)\nlate .func \\1\n", "Symbol already used by a label!"},
      {"a.b .func 1\n", "Invalid function name!"},
      {"f .func \\0\n", "Invalid function argument!"},
      {"f .func 1+\\x\n", "Invalid function argument!"},
      {"f .func 1\\\n", "Invalid function argument!"},
      {"f .func 1\nf:\n", "Symbol already used by a function!"},
  };
  for (const Case& c : cases) EXPECT_TRUE(assemble(c.source).reported(c.message)) << c.source;

  // the longest body a line can hold (a line keeps 132 characters) is below the limit of 126
  Result run = assemble("f .func " + std::string(123, '0') + "7\n .db f()\n");
  EXPECT_EQ(image_bytes(run, 0, 1), hex("07")) << run.out;
}

TEST(Function, SevenNestedBodies) {
  // f1 expands f2 and so on: seven bodies fit the expansion stack, an eighth does not
  std::string chain;
  // f8 is 1 and each lower function adds 1, so f2 expands seven bodies (f2 to f8) and yields 7.
  // Calling f1 would need an eighth.
  for (int i = 8; i >= 2; i--) chain += "f" + std::to_string(i) + " .func " + (i == 8 ? "1" : "f" + std::to_string(i + 1) + "()+1") + "\n";
  chain += "f1 .func f2()+1\n";
  Result run = assemble(chain + " .db f2()\n");
  EXPECT_EQ(image_bytes(run, 0, 1), hex("07")) << run.out;
  run = assemble(chain + " .db f1()\n");
  EXPECT_TRUE(run.reported("Too many nested function calls!")) << run.out;
}

TEST(Function, DefinitionIsListedOnce) {
  Scratch s;
  s.write("a.asm", " .list\ntwice .func \\1*2\n .db twice(2)\n");
  Result run = s.run({"-raw", "a.asm"});
  std::string listing = run.text("a.lst");
  EXPECT_NE(listing.find("    2" + std::string(21, ' ') + "twice .func \\1*2\n"), std::string::npos) << listing;
  EXPECT_EQ(run.bytes("a.pce")[0], 4);
}

}  // namespace
}  // namespace wright::test
