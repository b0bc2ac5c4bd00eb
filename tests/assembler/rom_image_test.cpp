// The image, its map, and the location state of sections and banks.
#include <gtest/gtest.h>

#include <sstream>

#include "assembler.h"
#include "harness.h"
#include "pce.h"

namespace wright {
namespace {

// Every test starts from a fresh image: init_rom_image leaves unwritten image and map bytes at
// 0xFF, as the later checks show, and reset_location comes after it so that bank and location
// start from that empty image.
struct Fixture {
  std::ostringstream out;
  Assembler as{pce_profile, out};
  Fixture() {
    init_rom_image(as);
    reset_location(as);
    as.drv.pass = 1;
  }
};

// Banks are 8192 bytes. Here 10000 bytes starting at bank 2, location 0, fill all 8192 of bank 2
// and put the other 1808 in bank 3, at locations 0 to 1807; location 1808 keeps the initial 0xFF.
TEST(RomImage, BufferCrossesBanks) {
  Fixture f;
  f.as.rom.current_bank = 2;
  std::vector<uint8_t> data(10000, 0x42);
  put_buffer(f.as, data.data(), 10000);
  EXPECT_EQ(f.as.rom.current_bank, 3);
  EXPECT_EQ(f.as.rom.location_counter, 1808);
  EXPECT_EQ(f.as.rom.highest_bank, 3);
  EXPECT_EQ(f.as.rom.image[3 * 8192 + 1807], 0x42);
  EXPECT_EQ(f.as.rom.image[3 * 8192 + 1808], 0xFF);
  // Each written byte also gets a map entry, which records the CODE section alongside a multiple
  // of 32, as the test composes it.
  EXPECT_EQ(f.as.rom.map[2 * 8192], 7 * 32 + SECTION_CODE);
}

// 8000 + 192 ends exactly at the bank's end. The counter moves on to bank 6, location 0, but
// highest_bank stays 5 because nothing was written in bank 6. A null buffer writes zeros, not
// 0xFF.
TEST(RomImage, BufferEndingAtBankEnd) {
  Fixture f;
  f.as.rom.current_bank = 5;
  f.as.rom.location_counter = 8000;
  put_buffer(f.as, nullptr, 192);
  EXPECT_EQ(f.as.rom.current_bank, 6);
  EXPECT_EQ(f.as.rom.location_counter, 0);
  EXPECT_EQ(f.as.rom.highest_bank, 5);
  EXPECT_EQ(f.as.rom.image[5 * 8192 + 8191], 0);
}

// 8000 + 193 would pass the end of bank 127. That is reported, and nothing is written or counted.
TEST(RomImage, BufferLimits) {
  Fixture f;
  f.as.rom.current_bank = 127;
  f.as.rom.location_counter = 8000;
  put_buffer(f.as, nullptr, 193);
  EXPECT_NE(f.out.str().find("ROM overflow!"), std::string::npos);
  EXPECT_EQ(f.as.rom.location_counter, 8000);
  EXPECT_EQ(f.as.rom.image[127 * 8192 + 8000], 0xFF);

  // Unlike an ordinary bank in BufferEndingAtBankEnd, the PROC bank reports overflow once the
  // 192nd byte would fill it to 8192 exactly.
  Fixture p;
  p.as.rom.current_bank = BANK_PROC;
  p.as.rom.location_counter = 8000;
  put_buffer(p.as, nullptr, 191);
  EXPECT_EQ(p.out.str().find("PROC overflow!"), std::string::npos);
  put_buffer(p.as, nullptr, 1);
  EXPECT_NE(p.out.str().find("PROC overflow!"), std::string::npos);
}

// A word that would straddle two banks is dropped whole: neither the image nor the map is touched.
// At 8190 it fits, low byte first.
TEST(RomImage, WordAtBankEndIsDropped) {
  Fixture f;
  put_word(f.as, 8191, 0x1234);
  EXPECT_EQ(f.as.rom.image[8191], 0xFF);
  EXPECT_EQ(f.as.rom.map[8191], 0xFF);
  put_word(f.as, 8190, 0x1234);
  EXPECT_EQ(f.as.rom.image[8190], 0x34);
  EXPECT_EQ(f.as.rom.image[8191], 0x12);
  f.as.rom.current_bank = BANK_NONE;
  put_byte(f.as, 0, 1);  // no image bank: ignored
  EXPECT_EQ(f.as.rom.highest_bank, 0);
}

using test::assemble;
using test::hex;
using test::image_bytes;

// CODE and DATA each keep their own bank, location and local scope across switches. CODE resumes
// at $8001, where .here was defined, so .dw .here gives 01 80. DATA resumes in bank 1 after its
// 02.
TEST(RomImage, SectionsAndBanksKeepTheirPlace) {
  auto run = assemble(
      "\t.org $8000\n"
      "code1:\t.db 1\n"
      ".here:\n"
      "\t.data\n\t.bank 1\n\t.org $4000\n\t.db 2\n"
      "\t.code\n"
      "\t.dw .here\n"            // the local scope of CODE came back with it
      "\t.bank 2\n"
      "\t.dw *\n"                 // a new bank starts at page 0, location 0
      "\t.data\n\t.db 3\n");
  EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;
  auto image = run.bytes("test.pce");
  ASSERT_EQ(image.size(), 3u * 8192);
  EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 3), hex("01 01 80"));
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 8192, image.begin() + 8194), hex("02 03"));
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 2 * 8192, image.begin() + 2 * 8192 + 2), hex("00 00"));
}

// The RAM sections ZP ($2000) and BSS ($2200) only give addresses; the -S usage report lists them,
// but the image holds just the words.
TEST(RomImage, RamSectionsNeverReachTheImage) {
  auto run = assemble("\t.zp\nzvar:\t.ds 2\n\t.bss\nbvar:\t.ds 4\n\t.code\n\t.org $8000\n\t.dw zvar, bvar\n", {"-S"});
  EXPECT_EQ(image_bytes(run, 0, 4), hex("00 20 00 22"));
  EXPECT_NE(run.out.find("      ZP    $2000-$2001  [   2]        2/ 254\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("     BSS    $2200-$2203  [   4]        4/8188\n"), std::string::npos) << run.out;
}

// A byte written a second time is warned about once per line, at the first such byte, and
// still written; the image written once gives no warning.
TEST(RomImage, BytesWrittenTwiceAreWarnedAbout) {
  // The offset in the message is that of the first rewritten byte, $E001.
  const char* warning = "Warning, this line writes over ROM bytes written before (bank $00, offset $0001)!";
  struct Case {
    const char* source;
    int warnings;
  } cases[] = {
      {"\t.org $E000\n\t.db 1, 2, 3\n\t.org $E001\n\t.db 4, 5, 6\n", 1},
      {"\t.org $E000\n\t.db 1, 2, 3\n\t.org $E001\n\t.dw $0504\n", 1},
      {"\t.org $E000\n\t.db 1, 2, 3\n\t.org $E001\n\tlda #4\n", 1},
      {"\t.org $E000\n\t.db 1, 2, 3\n\t.org $E001\n\t.db 4\n\t.db 5\n", 2},
      {"\t.org $E000\n\t.db 1\n\t.db 2, 3\n\t.org $E003\n\t.db 4\n", 0},
  };
  for (const Case& c : cases) {
    auto run = assemble(c.source);
    EXPECT_EQ(run.status, 0) << c.source << run.out;
    size_t found = 0;
    // Counts every occurrence, so two warnings from one line would show up as a failure.
    for (size_t at = 0; (at = run.out.find("Warning, this line writes over", at)) != std::string::npos; ++at) ++found;
    EXPECT_EQ(found, static_cast<size_t>(c.warnings)) << c.source << run.out;
    if (c.warnings == 1) EXPECT_TRUE(run.reported(warning)) << run.out;
  }
  // The rewritten bytes take the new values.
  auto run = assemble("\t.org $E000\n\t.db 1, 2, 3\n\t.org $E001\n\t.db 4, 5\n");
  EXPECT_EQ(image_bytes(run, 0, 3), hex("01 04 05"));
}

}  // namespace
}  // namespace wright
