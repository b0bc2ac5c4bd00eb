// Constant evaluation on the tree: the values of constant expressions in C's 16-bit types,
// and the address constants of static initialisers.
#include <gtest/gtest.h>

#include "fold.h"
#include "tree_harness.h"

namespace {

using keldra_test::describe;
using keldra_test::parse_c;
using namespace keldra::tree;

TEST(TreeFold, EnumValuesFoldAsCDoesFor16BitInt) {
  struct Case {
    const char* expr;
    int64_t value;
  };
  // Worked values: (char)300 keeps the low byte, 300 - 256 = 44; (signed char)200 gives 200 - 256
  // = -56; -7 / 2 truncates toward zero to -3; sizeof(long[3]) is 3 * 4 = 12.
  const Case cases[] = {
      {"1 + 2 * 3", 7},
      {"-32768", -32768},
      {"40000 > 30000", 1},            // a long while worked out
      {"100000 / 10 - 9000", 1000},
      {"(unsigned)-1 > 1", 1},
      {"-1 < 0u", 0},                  // the usual conversions: -1 becomes 65535
      {"sizeof(char) - 2 > 0", 1},     // sizeof is unsigned
      {"0x7fff + 1", -32768},          // an int wraps
      {"-7 / 2", -3},
      {"-7 % 2", -1},
      {"0xF000u >> 12", 15},
      {"-16 >> 2", -4},
      {"1 || 1 / 0", 1},               // the side not taken is not worked out
      {"0 && 1 / 0", 0},
      {"1 ? 5 : 1 / 0", 5},
      {"'a' + 1", 98},
      {"(char)300", 44},
      {"(signed char)200", -56},
      {"~0u", -1},                     // 65535 as the enum's int
      {"sizeof(long[3])", 12},
  };
  for (const Case& tc : cases) {
    // The enum forces the expression to be folded as a constant expression, and the probe array's
    // bound uses V in a second one whose size is 1 whatever V is. f's return of V then lets the
    // test read the folded value straight from the tree.
    const std::string src = std::string("enum { V = ") + tc.expr + " };\nint probe[V == 0 ? 1 : 1];\n"
                            "int f(void) { return V; }\n";
    SCOPED_TRACE(tc.expr);
    auto r = parse_c(src);
    ASSERT_TRUE(r.ok) << describe(r.messages);
    // The return is the first statement of f's body; any op other than Num there means V was not
    // replaced by its value.
    const Stmt* ret = r.function("f")->body->body[0];
    ASSERT_EQ(ret->expr->op, Op::Num);
    EXPECT_EQ(ret->expr->value, tc.value);
  }
}

TEST(TreeFold, LongConstantsUse32Bits) {
  auto r = parse_c(
      "long a = 70000L * 3;\n"
      "unsigned long b = 0xFFFFFFFFUL + 2;\n"
      "long c = 1L << 20;\n"
      "long d = -2147483647L - 1;\n"
      "int e = (int)70000L;\n");
  ASSERT_TRUE(r.ok) << describe(r.messages);
  // Each global's folded value is read from the Num expression its initialiser holds.
  auto value = [&](const char* n) { return r.global(n)->init->expr->value; };
  EXPECT_EQ(value("a"), 210000);
  // 0xFFFFFFFF + 2 wraps modulo 2^32 to 1.
  EXPECT_EQ(value("b"), 1);
  EXPECT_EQ(value("c"), 1 << 20);
  // Subtracting 1 reaches -2^31, the lowest 32-bit long, from a constant that still fits in long.
  EXPECT_EQ(value("d"), -2147483648LL);
  // The cast keeps the low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(value("e"), 70000 - 65536);
  // A 32-bit long may shift only 0 to 31 places, so a count of 32 gives exactly one error naming
  // that range.
  auto bad = parse_c("long x = 1L << 32;\n");
  ASSERT_EQ(bad.errors().size(), 1u);
  EXPECT_NE(bad.errors()[0].text.find("shift count 32 out of range: 0 to 31"), std::string::npos);
}

TEST(TreeFold, StaticInitialisersAreValuesOrAddressesWithByteOffsets) {
  auto r = parse_c(
      "int g[4];\n"
      "struct pt { int x, y; } pts[3];\n"
      "int f(void);\n"
      "int *p1 = g + 1;\n"          // 2 bytes on, not 1
      "int *p2 = &g[3];\n"
      "int *p3 = &g[0] + 2;\n"
      "char *p4 = (char *)g + 1;\n"
      "int *p5 = &pts[2].y;\n"
      "char *s = \"hello\" + 1;\n"
      "int (*fp)(void) = f;\n"
      "char *port = (char *)0x2200;\n"
      "int n = sizeof g / sizeof g[0];\n"
      "int *np = 0;\n");
  ASSERT_TRUE(r.ok) << describe(r.messages);
  struct Want {
    const char* name;
    const char* target;  // object or function name, or "" for a string, nullptr for no address
    int64_t value;
  };
  // Values are byte offsets with 2-byte ints: g + 1 is 2, &g[3] is 6, &g[0] + 2 is 4, the char
  // cast makes + 1 a single byte, and &pts[2].y is 2 * 4 + 2 = 10. n is 8 / 2 = 4.
  const Want want[] = {{"p1", "g", 2},  {"p2", "g", 6},        {"p3", "g", 4},
                       {"p4", "g", 1},  {"p5", "pts", 10},     {"s", "", 1},
                       {"fp", "f", 0},  {"port", nullptr, 0x2200}, {"n", nullptr, 4},
                       {"np", nullptr, 0}};
  for (const Want& w : want) {
    SCOPED_TRACE(w.name);
    const Object* o = r.global(w.name);
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->init && o->init->expr);
    keldra::fold::Value v;
    keldra::fold::Fault fault;
    // fold::constant works out the initialiser on its own; when it fails, the fault's message
    // explains why.
    ASSERT_TRUE(keldra::fold::constant(o->init->expr, v, fault)) << fault.message;
    EXPECT_EQ(v.value, w.value);
    // Entries with no target must fold to a plain number: port's 0x2200, n's 4, np's 0.
    if (!w.target) {
      EXPECT_FALSE(v.is_address);
      EXPECT_EQ(o->init->expr->op, Op::Num);  // integers are folded in the tree itself
      continue;
    }
    ASSERT_TRUE(v.is_address);
    if (*w.target == 0) {
      ASSERT_NE(v.string, nullptr);
      EXPECT_EQ(v.string->text, "hello");
    } else if (v.object) {
      EXPECT_EQ(v.object->name, w.target);
    } else {
      ASSERT_NE(v.function, nullptr);
      EXPECT_EQ(v.function->name, w.target);
    }
  }
}

TEST(TreeFold, AggregateInitialisersWithDesignatorsAndElidedBraces) {
  auto r = parse_c(
      "struct pt { int x, y; };\n"
      "struct pt line[2] = { 1, 2, { 3, 4 } };\n"
      "struct pt one = { .y = 7 };\n"
      "int grid[2][3] = { { 1 }, [1][2] = 9 };\n"
      "union u { char c; int w; } un = { .w = 0x1234 };\n"
      "const int t[4] = { [2] = 1 };\n"
      "char name[8] = \"HI\";\n");
  ASSERT_TRUE(r.ok) << describe(r.messages);
  auto num = [](const Init* in) { return in && in->expr ? in->expr->value : -999; };
  const Init* line = r.global("line")->init.get();
  // The first pt's braces are elided and filled from 1, 2; the second is given in braces.
  ASSERT_EQ(line->elems.size(), 2u);
  EXPECT_EQ(num(line->elems[0]->elems[0].get()), 1);
  EXPECT_EQ(num(line->elems[0]->elems[1].get()), 2);
  EXPECT_EQ(num(line->elems[1]->elems[1].get()), 4);
  const Init* one = r.global("one")->init.get();
  ASSERT_EQ(one->elems.size(), 2u);
  // A member that is not initialised is stored as a null element.
  EXPECT_EQ(one->elems[0], nullptr);  // not given: zero
  EXPECT_EQ(num(one->elems[1].get()), 7);
  const Init* grid = r.global("grid")->init.get();
  EXPECT_EQ(num(grid->elems[0]->elems[0].get()), 1);
  // The designator [1][2] reaches row 1 after row 0's braces set only its first element.
  EXPECT_EQ(num(grid->elems[1]->elems[2].get()), 9);
  const Init* un = r.global("un")->init.get();
  // A union initialiser records the designated member, here w rather than the first.
  ASSERT_NE(un->member, nullptr);
  EXPECT_EQ(un->member->name, "w");
  EXPECT_EQ(num(un->elems[0].get()), 0x1234);
  const Init* t = r.global("t")->init.get();
  // Only entries up to the highest designated index are kept, so t's 4 elements give 3 entries.
  ASSERT_EQ(t->elems.size(), 3u);
  EXPECT_EQ(num(t->elems[2].get()), 1);
  const Init* name = r.global("name")->init.get();
  ASSERT_NE(name->expr, nullptr);
  EXPECT_EQ(name->expr->op, Op::Str);
  EXPECT_EQ(name->expr->text, "HI");
  // The string stays a single Str node, and the declared size 8 holds even though "HI" needs only
  // 3 bytes.
  EXPECT_EQ(r.global("name")->type->size, 8);
}

}  // namespace
