// Macro definitions, calls with their argument syntax, substitutions, nesting and listing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace wright::test {
namespace {

using Result = Run;  // inside a test, Run names the fixture's member

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

bool clean(const Result& run) { return run.out.find("error") == std::string::npos; }

// The arguments a call passes, as "[1][2]... #", trailing empty arguments left out.
std::string arguments_of(const std::string& call) {
  Scratch s;
  s.write("a.asm", " .list\n .mlist\nshow .macro\n ; [\\1][\\2][\\3][\\4][\\5][\\6][\\7][\\8][\\9] \\#\n .endm\n" +
                       call + "\n");
  Result run = s.run({"-raw", "a.asm"});
  if (!clean(run)) return run.out;
  std::istringstream in(run.text("a.lst"));
  for (std::string row; std::getline(in, row);) {
    size_t at = row.find("; [");
    if (at == std::string::npos || row.find("\\1") != std::string::npos) continue;
    std::string text = row.substr(at + 2);
    size_t count = text.rfind(' ');
    std::string args = text.substr(0, count);
    while (args.size() >= 2 && args.compare(args.size() - 2, 2, "[]") == 0) args.resize(args.size() - 2);
    return args + text.substr(count);
  }
  return "no expansion";
}

TEST(MacroCall, ArgumentSyntax) {
  struct Case {
    const char* call;
    const char* args;
  } cases[] = {
      {" show dest, #5", "[dest][#5] 2"},
      {" show", " 0"},
      {" show [zp],y", "[[zp],y] 1"},
      {" show [zp] , Y", "[[zp],Y] 1"},
      {" show x, [p],x++", "[x][[p],x++] 2"},
      {" show y", "[y] 1"},
      {" show \"a,b\", {c;d}", "[\"a,b\"][c;d] 2"},
      {" show {a}  ,  \"b\" ; comment", "[a][\"b\"] 2"},
      {" show (1,2),3", "[(1,2)][3] 2"},
      {" show f(1,2), g[1,2]", "[f(1,2)][g[1,2]] 2"},
      {" show (1;2)", "[(1] 1"},
      {" show 1, , 3", "[1][][3] 3"},
      {" show   a b  ,c", "[a b][c] 2"},
      {" show {}", " 0"},
      {" show 1,2,3,4,5,6,7,8,9", "[1][2][3][4][5][6][7][8][9] 9"},
      {" show 1, \\\n   2 ; continued", "[1][2] 2"},
      {" show 1, \\ ; comment\n \\\n 2", "[1][2] 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(arguments_of(c.call), c.args) << c.call;
}

TEST(MacroCall, ArgumentErrors) {
  const std::string s79(79, 'q'), s80(80, 'q'), s75(75, 'q');
  struct Case {
    std::string call;
    const char* message;  // null: accepted
  } cases[] = {
      {" quiet \"abc", "Unterminated string!"},
      {" quiet {abc", "Unterminated string!"},
      {" quiet \"" + s79 + "\"", nullptr},
      {" quiet \"" + s80 + "\"", "String too long, max. 80 characters!"},
      {" quiet {" + s80 + "}", nullptr},
      {" quiet {" + s80 + "q}", "String too long, max. 80 characters!"},
      {" quiet \"a\" b", "Syntax error!"},
      {" quiet {a}b", "Syntax error!"},
      {" quiet " + s79, nullptr},
      {" quiet " + s80, "Macro argument string too long, max. 80 characters!"},
      {" quiet " + s75 + ",y", nullptr},
      {" quiet " + s75 + "q,y", "Macro argument string too long, max. 80 characters!"},
      {" quiet 1,2,3,4,5,6,7,8,9,", "Too many arguments for a macro!"},
  };
  for (const Case& c : cases) {
    Result run = assemble("quiet .macro\n .endm\n" + c.call + "\n .db 1\n");
    if (c.message) {
      EXPECT_TRUE(run.reported(c.message)) << c.call << run.out;
    } else {
      EXPECT_TRUE(clean(run)) << c.call << run.out;
    }
  }
  // a failed call is not expanded
  Result run = assemble("mark .macro\nlab\\@:\n .endm\n mark \"open\n");
  EXPECT_TRUE(run.reported("Unterminated string!"));
  EXPECT_EQ(run.text("test.sym").find("lab00001"), std::string::npos) << run.text("test.sym");
}

TEST(MacroCall, ArgumentKinds) {
  struct Case {
    const char* arg;
    int kind;
  } cases[] = {
      {"", 0},          {"A", 1},          {"y", 1},          {"#1", 2},
      {"#<zp", 2},      {"[zp],y", 4},     {"\"s\"", 5},      {"1+2", 3},
      {"const", 3},     {"code", 6},       {"later", 6},      {"nosuch", 6},
      {"zpvar", 6},     {"a.b", 6},        {"1abc", 3},       {"<zpvar", 3},
      {"code+1", 3},    {"q23456789012345678901234567890123", 3},
  };
  std::string source = " .zp\nzpvar .ds 1\n .code\nconst = 5\ncode:\nkind .macro\n .db \\?1, \\?9\n .endm\n";
  for (const Case& c : cases) source += std::string(" kind ") + c.arg + "\n";
  source += "later:\n";
  Result run = assemble(source);
  ASSERT_TRUE(clean(run)) << run.out;
  auto bytes = image_bytes(run, 0, static_cast<int>(std::size(cases)) * 2);
  for (size_t i = 0; i < std::size(cases); i++) {
    EXPECT_EQ(bytes[2 * i], cases[i].kind) << cases[i].arg;
    EXPECT_EQ(bytes[2 * i + 1], 0) << cases[i].arg;
  }
}

TEST(MacroCall, UniqueNumbers) {
  Result run = assemble(
      "uniq .macro\nlab\\@: .db \\@\n .endm\n"
      "inner .macro\n .db \\@\n .endm\n"
      "outer .macro\n .db \\@\n inner\n .db \\@\n .endm\n"
      " uniq\n uniq\n outer\n outer\n .dw lab00001, lab00002\n");
  EXPECT_EQ(image_bytes(run, 0, 12), hex("01 02 03 04 03 05 06 05 00 E0 01 E0")) << run.out;
}

// A backslash that an argument brings into a body line continues the call on the next body
// line, which still belongs to the calling macro and takes its arguments.
TEST(MacroCall, ContinuedArgumentsInsideABodyUseTheCallersArguments) {
  Result run = assemble(
      "pair .macro\n .db \\1, \\2\n .endm\n"
      "wrap .macro\n pair \\1, \\2\n \\3\n .db \\#\n .endm\n"
      " wrap 5, {\\}, 6\n");
  EXPECT_EQ(image_bytes(run, 0, 3), hex("05 06 03")) << run.out;
  // continued on the last body line, the call reads on in the file, outside that body
  run = assemble(
      "pair .macro\n .db \\1, \\2\n .endm\n"
      "tail .macro\n pair \\1, \\2\n .endm\n"
      " tail 5, {\\}\n 6\n .db 7\n");
  EXPECT_EQ(image_bytes(run, 0, 3), hex("05 06 07")) << run.out;
}

TEST(MacroCall, SubstitutionErrors) {
  struct Case {
    const char* body;
    const char* message;
  } cases[] = {
      {" .db \\0", "Invalid macro argument index!"},
      {" .db \\\\", "Invalid macro argument index!"},
      {" .db 1 \\", "Invalid macro argument index!"},
      {" .db \\?0", "Invalid macro argument index!"},
      {" .db \\?x", "Invalid macro argument index!"},
      {" .db \\a", "Invalid macro argument index!"},
      {" .db \\1,\\1", "Invalid line length!"},
  };
  const std::string long_arg = "1" + std::string(63, '+') + "1";  // 65 characters twice exceed 130
  for (const Case& c : cases) {
    Result run = assemble(std::string("m .macro\n") + c.body + "\n .endm\n m " + long_arg + "\n bogus\n");
    EXPECT_TRUE(run.reported(c.message)) << c.body << run.out;
    EXPECT_FALSE(run.reported("Unknown instruction!")) << "the pass ends\n" << run.out;
  }
}

// Expanded lines keep 130 characters: a longer comment is cut, a longer statement reported.
TEST(MacroCall, LongBodyLines) {
  std::string values = "1";
  while (values.size() < 140) values += ",1";
  Result cut = assemble("m .macro\n .db 7 ; " + std::string(200, 'c') + "\n .endm\n .org $8000\n m\n");
  EXPECT_EQ(cut.status, 0) << cut.out;
  EXPECT_EQ(image_bytes(cut, 0, 1), hex("07"));
  Result refused = assemble("m .macro\n .db " + values + "\n .endm\n m\n");
  EXPECT_TRUE(refused.reported("Invalid line length!")) << refused.out;
  Result quoted = assemble("m .macro\n .db \";" + std::string(140, 'q') + "\"\n .endm\n m\n");
  EXPECT_TRUE(quoted.reported("Invalid line length!")) << "a ; inside a string starts no comment";
}

// Text copied from the body may reach 131 characters, a substitution only 130; a line with
// slots is copied in runs, and at these edges must come out as the character loop makes it.
TEST(MacroCall, ExpandedLengthEdges) {
  auto ones = [](int count) {  // "1,1,...,1": `count` values
    std::string v = "1";
    for (int i = 1; i < count; i++) v += ",1";
    return v;
  };
  auto product = [](size_t length) {  // "3*1*1...", an expression of `length` characters
    std::string v = length % 2 ? "3" : "13";
    while (v.size() < length) v += "*1";
    return v;
  };
  struct Case {
    std::string body;
    std::string args;
    int bytes;  // 0: refused
  } cases[] = {
      {"  .db " + ones(63), "", 63},                            // 131 characters of text
      {"  .db " + ones(63) + ",", "", 0},                       // 132
      {" .db \\1+\\2", product(62) + "," + product(62), 1},    // 130 with two substitutions
      {" .db \\1+\\2", product(62) + "," + product(63), 0},    // 131
      {" .db \\1, \\@, \\#, \\?1 ; " + std::string(150, 'c'), "7", 4},  // slots, a long comment cut
  };
  for (const Case& c : cases) {
    Result run = assemble("m .macro\n" + c.body + "\n .endm\n .org $8000\n m " + c.args + "\n");
    if (c.bytes == 0) {
      EXPECT_TRUE(run.reported("Invalid line length!")) << c.body << run.out;
      continue;
    }
    ASSERT_TRUE(clean(run)) << c.body << run.out;
    std::vector<uint8_t> want(static_cast<size_t>(c.bytes), 1);
    if (c.bytes == 1) want = {static_cast<uint8_t>(c.args[0] == '1' ? 13 + 13 : 3 + 13)};
    if (c.bytes == 4) want = {7, 1, 1, 3};
    EXPECT_EQ(image_bytes(run, 0, c.bytes), want) << c.body;
  }
}

TEST(MacroDefinition, FormsAndErrors) {
  struct Case {
    const char* source;
    const char* message;  // null: accepted
  } cases[] = {
      {"m1 .macro\n .db 1\n .endm\nm2 mac\n .db 2\n endm\n .macro m3\n .db 3\n .endm\n .mac m4\n .db 4\n"
       " .ENDM\n m1\n m2\n m3\n m4\n",
       nullptr},
      {" .macro\n .endm\n", "No name for this macro!"},
      {" .macro x\n .endm\n", "Reserved symbol!"},
      {"m .macro\n .endm\nm .macro\n .endm\n", "Macro already defined!"},
      {"f .func 1\n .macro f\n .endm\n", "Symbol already used by a function!"},
      {"lab: nop\nlab .macro\n .endm\n", "Symbol already used by a label!"},
      {" .dw later\nlater .macro\n .endm\n", "Symbol already used by a label!"},
      {" .macro a.b\n .endm\n", "Invalid macro name!"},
      {"m .macro junk\n .endm\n", "Syntax error!"},
      {" .macro m junk\n .endm\n", "Syntax error!"},
      {"m .macro\nn .macro\n .endm\n", "Can not nest macro definitions!"},
      {"gen .macro\n \\1 inner\n .endm\n gen .macro\n", "Can not nest macro definitions!"},
      {" .endm\n", "Unexpected ENDM!"},
      {"m .macro\n .endm junk\n", "Incomplete MACRO definition!"},
      {" m\nm .macro\n .endm\n", "Unknown instruction!"},
      {"m .macro\n .endm\n M\n", "Unknown instruction!"},
      {"m .macro\n .db 1\n .endm\nm:\n", "Symbol already used by a macro!"},
  };
  for (const Case& c : cases) {
    Result run = assemble(c.source);
    if (c.message) {
      EXPECT_TRUE(run.reported(c.message)) << c.source << run.out;
    } else {
      EXPECT_TRUE(clean(run)) << c.source << run.out;
      EXPECT_EQ(image_bytes(run, 0, 4), hex("01 02 03 04"));
    }
  }
  // a reserved name is reported once, without a second complaint about the missing name
  Result run = assemble(" .macro x\n .endm\n");
  EXPECT_FALSE(run.reported("No name for this macro!"));
}

TEST(MacroCall, NestingLimit) {
  std::string chain;
  for (int i = 1; i <= 7; i++)
    chain += "m" + std::to_string(i) + " .macro\n" + (i < 7 ? " m" + std::to_string(i + 1) + "\n" : " .db 7\n") + " .endm\n";
  Result run = assemble(chain + " m1\n");
  EXPECT_EQ(image_bytes(run, 0, 1), hex("07")) << run.out;
  run = assemble(chain + "m0 .macro\n m1\n .endm\n m0\n");
  EXPECT_TRUE(run.reported("Too many nested macro calls!")) << run.out;

  // recursion stops at the limit once instead of failing at every level
  run = assemble("rec .macro\n rec\n rec\n rec\n rec\n rec\n rec\n rec\n rec\n .endm\n rec\n");
  EXPECT_EQ(count_of(run.out, "Too many nested macro calls!"), 1u) << run.out.substr(0, 2000);
}

TEST(MacroCall, LabelOnTheCallLineAndListing) {
  Scratch s;
  s.write("a.asm", " .list\n .db 0\nemit .macro\n .db \\1, \\1\n .endm\nhere emit 5\n .dw here\n");
  Result run = s.run({"-raw", "-l", "3", "a.asm"});
  auto image = run.bytes("a.pce");
  ASSERT_GE(image.size(), 5u) << run.out;
  EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 5), hex("00 05 05 01 E0"));
  // without -m the call line carries the address and the expansion is not listed
  std::string listing = run.text("a.lst");
  EXPECT_NE(listing.find("00:E001" + std::string(12, ' ') + "here emit 5\n"), std::string::npos) << listing;
  EXPECT_EQ(listing.find(".db 5, 5"), std::string::npos) << listing;

  run = s.run({"-raw", "-m", "-l", "3", "a.asm"});
  listing = run.text("a.lst");
  EXPECT_NE(listing.find("    6" + std::string(21, ' ') + "here emit 5\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\n       00:E001  05 05" + std::string(5, ' ') + " .db 5, 5\n"), std::string::npos) << listing;
}

}  // namespace
}  // namespace wright::test
