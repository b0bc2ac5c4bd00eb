// Damaged sources must give reports, never a crash, a hang or a sanitizer finding.
#include <gtest/gtest.h>

#include <cstdlib>

#include "harness.h"

namespace wright::test {
namespace {

// The seed source touches sections, functions, macros with local labels, addressing modes,
// conditionals, a procedure with CALL, and options, so mutations reach many parsing paths.
const char* const SEED =
    "\t.list\n\t.zp\nzv:\t.ds 2\n\t.bss\nbv:\t.ds 8\n\t.code\n\t.bank 0,\"main\"\n\t.org $E000\n"
    "twice\t.func \\1*2\n"
    "m\t.macro\n\tlda \\1\n\tsta \\2\n.l\\@:\tdex\n\tbne .l\\@\n\t.endm\n"
    "start:\tlda #twice(3)\n\tm #1, <zv\n\tldx <zv,y\n\tlda [zv],y\n\tjmp [start]\n"
    "\t.if DEFINED(start) & (1<<2)\n\t.db \"text\\n\", 1, 2\n\t.else\n\t.dw start, HIGH(start)\n\t.endif\n"
    "p\t.proc\n\tbbr3 <zv, .x\n.x:\ttii $2000,$2001,16\n\trts\n\t.endp\n"
    "\tcall p\n\t.rsset $10\nfield\t.rs 2\n\topt l-,w+\n\t.db SIZEOF(start)\n";

TEST(Robustness, MutatedSourcesAreHandled) {
  uint32_t seed = 2026;
  auto next = [&seed] {
    // A fixed-seed linear congruential generator makes every run mutate the same way; only the
    // upper 24 bits of each state are returned.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  const std::string alphabet = "\t\n\r ,;:.\\\"'#<>[]()+-*/%&|^~!=${}@?0123456789AXYaxyz_";
  // WRIGHT_FUZZ_ROUNDS raises the count for a longer local run.
  const char* rounds_env = std::getenv("WRIGHT_FUZZ_ROUNDS");
  int rounds = rounds_env ? std::atoi(rounds_env) : 150;
  for (int round = 0; round < rounds; round++) {
    std::string text = SEED;
    // Each round applies 1 to 6 edits, each a replacement, an insertion, or a deletion of 1 to 4
    // characters.
    int edits = 1 + next() % 6;
    for (int e = 0; e < edits; e++) {
      size_t at = next() % text.size();
      switch (next() % 3) {
        case 0: text[at] = alphabet[next() % alphabet.size()]; break;
        case 1: text.insert(at, 1, alphabet[next() % alphabet.size()]); break;
        default: text.erase(at, 1 + next() % 4); break;
      }
      // An empty text would make the next `% text.size()` divide by zero.
      if (text.empty()) text = "x";
    }
    auto run = assemble(text, {"-l", "3", "-m"});
    // The exit status must match the report: 0 without an error count and 1 with one.
    ASSERT_EQ(run.status, run.out.find("error(s)") == std::string::npos ? 0 : 1) << text << run.out;
  }
}

TEST(Robustness, OverLongNamesAndLines) {
  std::string name(300, 'n');
  // A 300-character name, 500 unclosed parentheses, a 1000-character line and an unterminated
  // string must still end in an error count and status 1.
  std::string source = name + ":\n\t.dw " + name + "\n\t.db " + std::string(500, '(') + "1\n" +
                       std::string(1000, 'z') + "\n" + "\t.db \"" + std::string(400, 's') + "\n";
  auto run = assemble(source, {"-l", "3"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("error(s)"), std::string::npos);
}

}  // namespace
}  // namespace wright::test
