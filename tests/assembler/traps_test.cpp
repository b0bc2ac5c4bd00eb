// Habits from other assemblers that this syntax reads differently are pointed out.
#include <gtest/gtest.h>

#include "harness.h"
#include "line.h"

namespace wright::test {
namespace {

const char* const WARNING = "Parentheses only group here: use [ ] for indirection!";

TEST(Traps, WholeParenthesisedOperandWarnsAndKeepsItsBytes) {
  struct Case {
    const char* line;
    const char* bytes;
    bool warns;
  } cases[] = {
      {"\tlda ($20),y", "B9 20 00", true},  // absolute,Y, not indirect
      {"\tjmp ($FFFC)", "4C FC FF", true},
      {"\tlda ($20) , X", "BD 20 00", true},
      {"\tlda ($20)+1", "AD 21 00", false},
      {"\tlda ($10)*(2)", "AD 20 00", false},
      {"\tlda [$20],y", "B1 20", false},
      {"\tlda #($20)", "A9 20", false},
      {"\tlda ('(')", "AD 28 00", true},
      {"\tlda ($20) ; comment", "AD 20 00", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto run = assemble(std::string("\t.org $8000\n") + c.line + "\n");
    EXPECT_EQ(run.reported(WARNING), c.warns) << run.out;
    if (*c.bytes) {
      EXPECT_EQ(run.status, 0) << run.out;
      std::vector<uint8_t> expected = hex(c.bytes);
      EXPECT_EQ(image_bytes(run, 0, static_cast<int>(expected.size())), expected);
    }
  }
}

// Lookups go through an index; the symbol file keeps the bucket order, most recent first.
TEST(Traps, ManySymbolsKeepTheirOrderAndScopes) {
  std::string source = "\t.org $8000\n";
  for (int i = 0; i < 3000; i++) {
    std::string n = std::to_string(i);
    source += "g" + n + ":\t.db " + std::to_string(i & 0xFF) + "\n.l:\t.db 0\nc" + n + " = " + n + "\n";
  }
  source += "\t.bank 1\n\t.org $A000\n\t.dw g2999, c1234\n";
  auto run = assemble(source);
  ASSERT_EQ(run.status, 0) << run.out.substr(0, 500);
  auto image = run.bytes("test.pce");
  ASSERT_EQ(image.size(), 2u * 8192);
  EXPECT_EQ(image[8192], 0x6E);  // g2999 at $8000 + 2 * 2999
  EXPECT_EQ(image[8193], 0x97);
  EXPECT_EQ(image[8194], 0xD2);  // 1234
  const std::string sym = run.text("test.sym");
  // each global is followed by its own local; equal hashes list the later name first
  EXPECT_NE(sym.find("g2999\t\t\t\t976e\t 00\n\t.l\t\t\t976f\t 00\n"), std::string::npos);
  // two globals of one bucket: the later one is listed first
  int first = -1, second = -1;
  for (int i = 1; i < 3000 && second < 0; i++)
    if (name_hash("g" + std::to_string(i)) == name_hash("g0")) second = i, first = 0;
  ASSERT_GE(second, 0);
  size_t later = sym.find("\ng" + std::to_string(second) + "\t");
  size_t earlier = sym.find("\ng" + std::to_string(first) + "\t");
  ASSERT_NE(later, std::string::npos);
  ASSERT_NE(earlier, std::string::npos);
  EXPECT_LT(later, earlier);
}

}  // namespace
}  // namespace wright::test
