// Constant expressions: the 16-bit arithmetic of int and unsigned int, what is no constant,
// and where the reading stops.
#include <gtest/gtest.h>

#include "compiler.h"
#include "harness.h"

using keldra_test::compile_source;

namespace {

struct Folded {
  bool ok;
  keldra::ConstValue value;
  std::string why;
  size_t end;
};

Folded fold(const std::string& text) {
  keldra::Compiler c;
  c.input.src_line = text;
  c.input.main_at_end = true;
  Folded f{};
  f.ok = keldra::read_constant(c, f.value, f.why);
  f.end = c.input.src_pos;
  return f;
}

TEST(ConstExpr, FoldsWithTheArithmeticOfA16BitInt) {
  struct Case {
    const char* text;
    int value;
    bool is_unsigned;
  };
  const Case cases[] = {
      {"1+1", 2, false},
      {"'a'+1", 98, false},
      {"2*8", 16, false},
      {"1 + 2 * 3 - 4 / 2", 5, false},
      {"(1 + 2) * 3", 9, false},
      {"-7 / 2", -3, false},  // truncates toward zero
      {"-7 % 2", -1, false},
      {"32767 + 1", -32768, false},  // int wraps
      {"-32768", -32768, false},  // 32768 is a long, as in C: its negation fits an int
      {"-32768 / -1", 32768, true},  // a long that fits only unsigned
      {"-1 < 40000", 1, false},  // a long comparison
      {"40000 - 50000", -10000, false},
      {"65535", 65535, true},  // beyond int: unsigned
      {"0x8000", 32768, true},
      {"100000 / 10", 10000, false},  // beyond 16 bits on the way only
      {"0xFFFF + 1", 0, true},
      {"0x8000 >> 1", 0x4000, true},  // unsigned shifts in zeros
      {"-32768 >> 1", -16384, false},  // int keeps its sign
      {"1 << 15", -32768, false},
      {"40000u > 30000", 1, false},  // unsigned comparison
      {"-1 < 1u", 0, false},  // -1 becomes 65535
      {"-1 < 1", 1, false},
      {"65535u / 2", 32767, true},
      {"~0", -1, false},
      {"~0u", 65535, true},
      {"!0 + !5", 1, false},
      {"1 ? 2 : 3", 2, false},
      {"0 ? 2 : 1 ? 3 : 4", 3, false},  // nests to the right
      {"1 || 1 / 0", 1, false},  // the skipped side is not evaluated
      {"0 && 1 / 0", 0, false},
      {"1 ? 5 : 1 / 0", 5, false},
      {"(char)300", 44, false},
      {"(signed char)200", -56, false},
      {"(unsigned)-1", 65535, true},
      {"(int)65535u", -1, false},
      {"sizeof(int) * 4", 8, true},
      {"sizeof(char *)", 2, true},
      {"sizeof 'a'", 2, true},
      {"sizeof \"abc\"", 4, true},
      {"010 + 0x10", 24, false},
      {"6 & 3 | 8 ^ 1", 11, false},
      {"3 == 3 != 0", 1, false},
      {"+ - + 5", -5, false},
  };
  for (const Case& k : cases) {
    const Folded f = fold(k.text);
    EXPECT_TRUE(f.ok) << k.text << ": " << f.why;
    EXPECT_EQ(f.value.value, k.value) << k.text;
    EXPECT_EQ(f.value.is_unsigned, k.is_unsigned) << k.text;
  }
}

TEST(ConstExpr, StopsAtTheFirstTokenThatEndsIt) {
  // a case label's colon, an array's bracket, a list's comma, an assignment
  const struct {
    const char* text;
    size_t end;
  } cases[] = {{"1+1: x", 3}, {"2*8] ;", 3}, {"3, 4", 1}, {"a ? 1 : 2", 0}, {"5 += 1", 2},
               {"(1)(2)", 3}};
  for (const auto& k : cases) {
    const Folded f = fold(k.text);
    EXPECT_EQ(f.end, k.end) << k.text << " " << f.why;
  }
}

TEST(ConstExpr, WhatIsNoConstantSaysWhyAndLeavesThePosition) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"1 / 0", "division by zero in a constant expression"},
      {"5 % (2 - 2)", "division by zero in a constant expression"},
      {"x + 1", "not a constant: x"},
      {"1 + y", "not a constant: y"},
      {"70000", "constant out of range: more than 16 bits"},
      {"30000 + 40000", "constant out of range: more than 16 bits"},  // 40000 is a long
      {"-40000", "constant out of range: more than 16 bits"},
      {"5L", "'long' constants are not supported: int is 16 bits"},
      {"12ab", "bad digit in a number"},
      {"(1 + 2", "missing ')' in a constant expression"},
      {"1 ? 2", "missing ':' in a constant expression"},
      {"\"abc\"", "a string is not a constant number"},
      {"", "constant expected"},
      {"&x", "constant expected at '&'"},
      {"++x", "'++' in a constant expression"},
      {"sizeof(long)", "sizeof(long): 'long' is not supported"},
      // what C leaves undefined is told, not folded to a value
      {"(-32767 - 1) / -1", "overflow in a constant expression: -32768 / -1 is more than 16 bits"},
      {"(-32767 - 1) % -1", "overflow in a constant expression: -32768 / -1 is more than 16 bits"},
      {"1 << 16", "shift count out of range in a constant expression: 16 (0 to 15)"},
      {"1 >> -1", "shift count out of range in a constant expression: -1 (0 to 15)"},
      {"1L", "'long' constants are not supported: int is 16 bits"},
  };
  for (const auto& k : cases) {
    const Folded f = fold(k.text);
    EXPECT_FALSE(f.ok) << k.text;
    EXPECT_EQ(f.why, k.why) << k.text;
    EXPECT_EQ(f.end, 0u) << k.text;
  }
  // nesting is bounded, not the compiler's own stack
  EXPECT_EQ(fold(std::string(5000, '(') + "1" + std::string(5000, ')')).why,
            "constant expression too deeply nested");
  EXPECT_EQ(fold(std::string(5000, '-') + "1").ok, false);
}

}  // namespace
