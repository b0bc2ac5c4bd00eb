// INCBIN with plain files and S-records, and INCLUDE.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"
#include "harness.h"
#include "pce.h"

namespace wright::test {
namespace {

using Result = Run;  // inside a test, Run names the fixture's member

constexpr int BANK = 8192;

std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; i++) data[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return data;
}

// One S2 record with its checksum.
std::string s2(int address, const std::vector<uint8_t>& data) {
  int count = static_cast<int>(data.size()) + 4;
  unsigned sum = static_cast<unsigned>(count + (address >> 16) + ((address >> 8) & 0xFF) + (address & 0xFF));
  char text[16];
  std::snprintf(text, sizeof text, "S2%02X%06X", count, address);
  std::string line = text;
  for (uint8_t b : data) {
    std::snprintf(text, sizeof text, "%02X", b);
    line += text;
    sum += b;
  }
  std::snprintf(text, sizeof text, "%02X", ~sum & 0xFF);
  return line + text + "\n";
}

// A final-pass assembler that runs the INCBIN handler on one line, to look at the image after errors.
struct Direct {
  std::ostringstream out;
  Assembler as{pce_profile, out};
  Direct() {
    init_rom_image(as);
    reset_location(as);
    as.drv.pass = 1;
  }
  void incbin(const std::string& file) {
    std::string text = std::string(SOURCE_TEXT, ' ') + " .incbin \"" + file + "\"";
    ASSERT_LT(text.size(), static_cast<size_t>(LINE_SIZE));
    std::copy(text.begin(), text.end(), as.lb());
    as.lb()[text.size()] = '\0';
    int pos = SOURCE_TEXT + 8;
    do_incbin(as, pos);
  }
  bool reported(const std::string& message) const { return out.str().find("       " + message + "\n") != std::string::npos; }
};

TEST(Incbin, RunsOnIntoTheFollowingBanks) {
  Scratch s;
  std::vector<uint8_t> data = pattern(10000);
  s.write_bytes("big.bin", data);
  s.write("a.asm",
          " .bank 2\n .org $C000\nbin .incbin \"big.bin\"\nafter .dw after, sizeof(bin)\n .db bank(after)\n");
  Result run = s.run({"-raw", "a.asm"});
  auto image = run.bytes("a.pce");
  ASSERT_EQ(image.size(), 4u * BANK) << run.out;
  EXPECT_EQ(slice(image, 2 * BANK, 10000), data);
  EXPECT_EQ(slice(image, 3 * BANK + 1808, 5), hex("10 C7 10 27 03"));
  EXPECT_EQ(image[2 * BANK - 1], 0xFF);
}

TEST(Incbin, RomLimitAndEndOfRom) {
  Scratch s;
  s.write_bytes("full.bin", std::vector<uint8_t>(BANK, 0x11));
  s.write_bytes("more.bin", std::vector<uint8_t>(BANK + 1, 0x22));
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> options;
    const char* message;  // null: accepted
  } cases[] = {
      {"ends at the end of the rom", " .bank 127\n .incbin \"full.bin\"\n", {}, nullptr},
      {"one byte beyond", " .bank 127\n .incbin \"more.bin\"\n", {}, "ROM overflow!"},
      {"cd limit", " .bank 7\n .incbin \"more.bin\"\n", {"-cd"}, "ROM overflow!"},
      {"a byte after the end", " .bank 127\n .incbin \"full.bin\"\n .db 1\n", {}, "ROM overflow!"},
      {"an instruction after the end", " .bank 7\n .incbin \"full.bin\"\n nop\n", {"-cd"}, "ROM overflow!"},
      {"missing file", " .incbin \"none.bin\"\n nop\n", {}, "Can not open file!"},
      {"a directory", " .incbin \".\"\n", {}, "Can not open file!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.write("a.asm", c.source);
    auto args = c.options;
    args.insert(args.end(), {"-raw", "-S", "a.asm"});
    Result run = s.run(args);
    if (c.message) {
      EXPECT_TRUE(run.reported(c.message)) << run.out;
      EXPECT_EQ(count_of(run.out, c.message), 1u) << run.out;
    } else {
      EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;
      EXPECT_EQ(run.bytes("a.pce").size(), 128u * BANK);
    }
  }

  // nothing is stored and the location stays when the file does not fit
  Direct d;
  d.as.rom.current_bank = 127;
  d.as.rom.location_counter = 10;
  d.incbin((s.dir() / "more.bin").string());
  EXPECT_TRUE(d.reported("ROM overflow!")) << d.out.str();
  EXPECT_EQ(d.as.rom.location_counter, 10);
  EXPECT_EQ(d.as.rom.image[127 * BANK + 10], 0xFF);
}

TEST(Incbin, InsideAProcedure) {
  Scratch s;
  std::vector<uint8_t> data = pattern(100);
  s.write_bytes("d.bin", data);
  s.write_bytes("big.bin", std::vector<uint8_t>(BANK, 0));
  s.write("a.asm",
          " .dw mid, last, sizeof(mid)\np .proc\n nop\nmid .incbin \"d.bin\"\nlast: rts\n .endp\n");
  Result run = s.run({"-raw", "a.asm"});
  auto image = run.bytes("a.pce");
  ASSERT_EQ(image.size(), 2u * BANK) << run.out;
  EXPECT_EQ(slice(image, 0, 6), hex("01 A0 65 A0 64 00"));
  EXPECT_EQ(image[BANK], 0xEA);
  EXPECT_EQ(slice(image, BANK + 1, 100), data);
  EXPECT_EQ(image[BANK + 101], 0x60);

  s.write("b.asm", "p .proc\n nop\n .incbin \"big.bin\"\n .endp\n");
  run = s.run({"-raw", "b.asm"});
  EXPECT_TRUE(run.reported("PROC overflow!")) << run.out;
}

// A record that would run past the end of its bank is refused, not cut: its tail would be lost.
TEST(Srecords, RecordPastTheEndOfTheBankIsAnError) {
  std::vector<uint8_t> data(48);
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i + 1);
  struct Case {
    int address;
    size_t size;
    bool fits;
  } cases[] = {{0xFFF0, 48, false}, {0xFFF0, 16, true}, {0xDFFF, 2, false}, {0xDFFE, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    Scratch s;
    s.write("t.mx", s2(c.address, std::vector<uint8_t>(data.begin(), data.begin() + static_cast<long>(c.size))) +
                        s2(0xE000, {0xEA}) + "S804000000FB\n");
    s.write("a.asm", " .incbin \"t.mx\"\n");
    Result run = s.run({"-raw", "a.asm"});
    EXPECT_EQ(run.reported("S-record data runs past the end of the bank!"), !c.fits) << run.out;
    EXPECT_EQ(run.status, c.fits ? 0 : 1) << run.out;
  }
}

TEST(Srecords, PlacedByTheirAddresses) {
  Scratch s;
  std::string records = "; written by hand\n\n" + s2(0xC000, {1, 2, 3}) + s2(0xC010, {4, 5}) +
                        "S804000000FB\nS1 after the end is never read\n";
  s.write("data.mx", records);
  s.write("upper.MX", s2(0x8100, {9}) + "S804000000FB\n");
  for (char& c : records)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  s.write("lower.mx", records);
  s.write("empty.mx", "S804000000FB\r\n");
  s.write("dir.mx/data", "PLAIN");
  s.write("map.FMP", "MAP");
  s.write("a.asm",
          " .bank 1\nlab .incbin \"data.mx\"\n .dw lab, sizeof(lab), *\n"
          " .bank 2\n .incbin \"lower.mx\"\n"
          " .bank 3\n .org $4000\nnone .incbin \"empty.mx\"\n .dw none, sizeof(none)\n"
          " .incbin \"upper.MX\"\n .incbin \"dir.mx/data\"\n .incbin \"map.FMP\"\n");
  Result run = s.run({"-raw", "a.asm"});
  auto image = run.bytes("a.pce");
  ASSERT_EQ(image.size(), 4u * BANK) << run.out;
  EXPECT_EQ(slice(image, BANK, 3), hex("01 02 03"));
  EXPECT_EQ(slice(image, BANK + 16, 8), hex("04 05 00 C0 05 00 12 C0"));
  EXPECT_EQ(slice(image, 2 * BANK, 3), hex("01 02 03")) << "lower-case digits";
  EXPECT_EQ(slice(image, 2 * BANK + 16, 2), hex("04 05"));
  EXPECT_EQ(slice(image, 3 * BANK, 4), hex("00 40 00 00")) << "no data record: the label stays";
  EXPECT_EQ(slice(image, 3 * BANK + 0x100, 6), hex("09 50 4C 41 49 4E")) << "the dot of a directory is no extension";
  EXPECT_EQ(slice(image, 3 * BANK + 0x106, 3), hex("4D 41 50")) << "a map file is plain data for now";
}

// A record is as long as its count says: the longest (count $FF, 251 data bytes) is read whole.
TEST(Srecords, LongestRecordIsReadWhole) {
  std::vector<uint8_t> data = pattern(251);
  Scratch s;
  s.write("long.mx", s2(0xC000, data) + s2(0xC000 + 251, {0xEA}) + "S804000000FB\n");
  s.write("a.asm", " .incbin \"long.mx\"\n");
  Result run = s.run({"-raw", "a.asm"});
  EXPECT_EQ(run.status, 0) << run.out;
  auto image = run.bytes("a.pce");
  ASSERT_EQ(image.size(), static_cast<size_t>(BANK)) << run.out;
  EXPECT_EQ(slice(image, 0, 251), data);
  EXPECT_EQ(image[251], 0xEA);
}

TEST(Srecords, BadRecordsStopTheFile) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"type 1", "S1030000FC\n", "Unsupported S-record type!"},
      {"no type", "S\n", "Unsupported S-record type!"},
      {"too short", "S203C00000\n", "Incorrect S-record line!"},
      {"count below 4", "S203C000003C\n", "Incorrect S-record line!"},
      {"bad address", "S204C0Z00000\n", "Incorrect S-record line!"},
      {"bad data digit", "S205C00000G100\n", "Syntax error in a S-record line!"},
      {"data shorter than the count", "S206C0000001\n", "Syntax error in a S-record line!"},
      {"checksum", "S205C0000001FF\n", "Checksum error!"},
      {"address above 64K", s2(0x10000, {1}), "Invalid address!"},
  };
  Scratch s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.write("bad.mx", s2(0xC000, {0xAA}) + c.text + s2(0xC001, {0xBB}));
    Direct d;
    d.incbin((s.dir() / "bad.mx").string());
    EXPECT_TRUE(d.reported(c.message)) << d.out.str();
    EXPECT_EQ(d.as.drv.error_count, 1);
    EXPECT_EQ(d.as.rom.image[0], 0xAA) << "records before the bad one are stored";
    EXPECT_EQ(d.as.rom.image[1], 0xFF) << "the rest of the file is not read";
  }
  Direct d;
  d.incbin((s.dir() / "missing.mx").string());
  EXPECT_TRUE(d.reported("Can not open file!"));
  EXPECT_TRUE(d.as.drv.stop_assembly);
}

TEST(Include, OpensTheFileAsTheNextSourceLevel) {
  Scratch s;
  s.write("main.asm", " .list\n .db 1\nhere .include \"inc.asm\"\n .dw here\n");
  s.write("inc.asm", " .db 2\n");
  Result run = s.run({"-raw", "main.asm"});
  EXPECT_EQ(slice(run.bytes("main.pce"), 0, 4), hex("01 02 01 E0")) << run.out;
  std::string listing = run.text("main.lst");
  size_t inner = listing.find("#[2]   inc.asm\n");
  size_t line = listing.find(".include \"inc.asm\"");
  size_t back = listing.find("#[1]   main.asm\n", inner);
  EXPECT_NE(inner, std::string::npos) << listing;
  EXPECT_LT(inner, line) << listing;
  EXPECT_LT(line, back) << listing;
  EXPECT_LT(back, listing.find(".dw here")) << listing;

  s.write("main.asm", " .include \"none.asm\"\n bogus\n");
  run = s.run({"main.asm"});
  EXPECT_TRUE(run.reported("Can not open file!"));
  EXPECT_FALSE(run.reported("Unknown instruction!")) << "fatal: the pass ends at once\n" << run.out;
}

TEST(Include, SelfIncludeStopsOnce) {
  // a file that includes itself several times would otherwise be refused at every level
  Scratch s;
  std::string self;
  for (int i = 0; i < 9; i++) self += " .include \"self.asm\"\n";
  s.write("self.asm", self);
  Result run = s.run({"self.asm"});
  EXPECT_EQ(count_of(run.out, "Too many include levels, max. 7!"), 1u) << run.out;
  EXPECT_EQ(run.out.find("pass 2"), std::string::npos);
}

}  // namespace
}  // namespace wright::test
