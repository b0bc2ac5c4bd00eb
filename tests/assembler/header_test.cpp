// ROM headers of both profiles and the NES header directives.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"
#include "harness.h"
#include "nes.h"
#include "pce.h"

using wright::test::hex;
using Result = wright::test::Run;
using wright::test::Scratch;

namespace {

// Images are checked to be a header plus a whole number of banks of this size.
constexpr int BANK = 8192;

// Returns empty when the file is shorter than `size`, so the comparison fails instead of reading
// past the end.
std::vector<uint8_t> header_of(const Result& run, const std::string& file, size_t size) {
  auto bytes = run.bytes(file);
  if (bytes.size() < size) return {};
  return {bytes.begin(), bytes.begin() + static_cast<long>(size)};
}

// The writer's bytes for a given bank count, without a whole assembly.
std::vector<uint8_t> pce_header_for(int bank_count) {
  std::ostringstream out;
  wright::Assembler as(wright::pce_profile, out);
  std::FILE* file = std::tmpfile();
  wright::pce_profile.write_header(as, file, bank_count);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(file)));
  std::rewind(file);
  if (!bytes.empty()) {
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
  }
  std::fclose(file);
  return bytes;
}

TEST(PceHeader, BankCountInFirstByteRestZero) {
  struct Case {
    const char* source;
    int banks;
  };
  // .bank 99 brings banks 0 to 99 into use, hence 100 banks and a 512 + 100 * 8192 byte file.
  for (const Case c : {Case{" .db 1\n", 1}, Case{" .db 1\n .bank 99\n .db 2\n", 100}}) {
    SCOPED_TRACE(c.banks);
    Scratch s;
    s.write("a.asm", c.source);
    Result run = s.run({"a.asm"});
    ASSERT_EQ(run.status, 0) << run.out;
    auto file = run.bytes("a.pce");
    ASSERT_EQ(file.size(), 512u + static_cast<size_t>(c.banks) * BANK);
    EXPECT_EQ(file[0], c.banks);
    for (int i = 1; i < 512; i++) ASSERT_EQ(file[i], 0) << "byte " << i;
    EXPECT_EQ(file[512], 1) << "bank 0 follows the header";
  }
}

TEST(PceHeader, BankCountWrapsAt256) {
  // Only the low eight bits of the count are kept: 300 - 256 = 44 = 0x2C, and 256 gives 0.
  for (const auto& [banks, first] : std::vector<std::pair<int, int>>{{128, 0x80}, {256, 0}, {300, 0x2C}}) {
    auto header = pce_header_for(banks);
    ASSERT_EQ(header.size(), 512u);
    EXPECT_EQ(header[0], first) << banks;
  }
}

TEST(NesHeader, DirectivesFillTheHeader) {
  struct Case {
    const char* what;
    const char* source;
    const char* header;
  };
  // Bytes 4 and 5 hold the PRG and CHR counts. The mapper's low nibble goes above the mirroring
  // value in byte 6 and its high nibble into byte 7, so mapper $42 with mirroring 3 gives 23 40,
  // and 255 with 15 gives FF F0. A repeated directive overwrites the earlier value.
  const Case cases[] = {
      {"no directives", "", "4E 45 53 1A 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"all four", " INESPRG 2\n INESCHR 1\n INESMAP 4\n INESMIR 1\n",
       "4E 45 53 1A 02 01 41 00 00 00 00 00 00 00 00 00"},
      {"mirroring before mapper", " .inesmir 3\n .inesmap $42\n", "4E 45 53 1A 00 00 23 40 00 00 00 00 00 00 00 00"},
      {"mapper before mirroring", " .inesmap $42\n .inesmir 3\n", "4E 45 53 1A 00 00 23 40 00 00 00 00 00 00 00 00"},
      {"largest values", " .InesPrg 64\n .INESCHR 64\n InesMap 255\n inesmir 15\n",
       "4E 45 53 1A 40 40 FF F0 00 00 00 00 00 00 00 00"},
      {"last value wins", " INESMAP $1F\n INESMAP 2\n INESMIR 5\n INESMIR 0\n INESPRG 3\n INESPRG 0\n",
       "4E 45 53 1A 00 00 20 00 00 00 00 00 00 00 00 00"},
      {"allowed in every section", " .zp\n .inesprg 1\n .bss\n .ineschr 2\n",
       "4E 45 53 1A 01 02 00 00 00 00 00 00 00 00 00 00"},
      {"expression operand", "PRG = 2\n INESPRG PRG*2 ; four\n", "4E 45 53 1A 04 00 00 00 00 00 00 00 00 00 00 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    // One byte of code makes the file exactly the 16-byte header plus one bank, with that byte 1
    // right after the header.
    s.write("a.asm", std::string(c.source) + " .code\n .db 1\n");
    Result run = s.run({"a.asm"}, "neswright");
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.bytes("a.nes").size(), 16u + BANK) << run.out;
    EXPECT_EQ(header_of(run, "a.nes", 16), hex(c.header));
    EXPECT_EQ(run.bytes("a.nes")[16], 1);
  }
}

TEST(NesHeader, ValuesOutOfRangeAreReported) {
  struct Case {
    const char* line;
    const char* message;
  };
  // The previous test accepts 64, 255 and 15, so each case lies just outside 0 to 64, 0 to 255 or
  // 0 to 15.
  const Case cases[] = {
      {" INESPRG 65", "Prg bank value out of range!"},
      {" INESPRG -1", "Prg bank value out of range!"},
      {" .ineschr 65", "Chr bank value out of range!"},
      {" INESMAP 256", "Mapper value out of range!"},
      {" INESMAP -1", "Mapper value out of range!"},
      {" INESMIR $10", "Mirror value out of range!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Scratch s;
    s.write("a.asm", std::string(c.line) + "\n .db 1\n");
    Result run = s.run({"a.asm"}, "neswright");
    EXPECT_TRUE(run.reported(c.message)) << run.out;
    EXPECT_NE(run.out.find("# 1 error(s)"), std::string::npos) << run.out;
    // An error leaves no image file behind.
    EXPECT_FALSE(run.exists("a.nes"));
  }
}

TEST(NesHeader, DirectivesBelongToTheNesProfileOnly) {
  Scratch s;
  s.write("a.asm", " INESPRG 1\n");
  Result run = s.run({"a.asm"}, "pcewright");
  EXPECT_TRUE(run.reported("Unknown instruction!")) << run.out;
}

// Every directive exists plain and with a leading full stop, with the same row contents.
TEST(NesHeader, DirectiveRowsComeInTwins) {
  // Each row needs exactly one twin whose name differs only by the leading full stop, with the
  // same handler, value and variant, and every row must take the directive modes.
  const auto rows = wright::nes_profile.pseudo_table;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.modes, wright::DIRECTIVE_MODES);
    const std::string name = row.name;
    const std::string twin = name[0] == '.' ? name.substr(1) : "." + name;
    int found = 0;
    for (const auto& other : rows) {
      if (twin != other.name) continue;
      found++;
      EXPECT_EQ(other.handler, row.handler);
      EXPECT_EQ(other.value, row.value);
      EXPECT_EQ(other.variant, row.variant);
    }
    EXPECT_EQ(found, 1);
  }
  for (const auto& [name, code] : std::vector<std::pair<std::string, int>>{
           {"INESPRG", 37}, {"INESCHR", 38}, {"INESMAP", 39}, {"INESMIR", 40}}) {
    int found = 0;
    for (const auto& row : rows)
      if (name == row.name && row.value == code) found++;
    EXPECT_EQ(found, 1) << name;
  }
}

}  // namespace
