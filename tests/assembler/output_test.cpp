// Output files: ROM image, CD track, overlay, S-records and MX, symbol file, segment report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"
#include "harness.h"
#include "line.h"
#include "output.h"
#include "pce.h"

namespace fs = std::filesystem;
using Result = wright::test::Run;
using wright::test::Scratch;

namespace {

// Sizes in bytes: a bank is 8192 bytes and the CD boot area 4096, and CD_DATA is the size both CD
// tests expect for the part of a track after any boot area.
constexpr int BANK = 8192;
constexpr int BOOT = 4096;
constexpr int CD_DATA = 0x95000;

// Splits on newlines with the newline dropped; a last line without a newline is still returned.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Builds names such as s12 for the hash search; the pair and the lower-bucket name use different
// prefixes, so they can never coincide.
std::string numbered(char prefix, int n) {
  std::string name(1, prefix);
  name += std::to_string(n);
  return name;
}

// The report text from its first line to the end of the output.
std::string segment_report(const Result& run) {
  // Returns an empty string when no report was printed; without the check, substr would throw for
  // npos.
  const auto at = run.out.find("segment usage:");
  return at == std::string::npos ? "" : run.out.substr(at);
}

// ---------------------------------------------------------------- ROM image

struct RomCase {
  const char* what;
  const char* program;
  std::vector<std::string> options;
  const char* file;
  size_t size;
  std::vector<uint8_t> head;  // the file's first bytes
  size_t data_at;             // where bank 0 starts in the file
};

TEST(RomImageFile, HeaderThenBanks) {
  const std::vector<uint8_t> ines{0x4E, 0x45, 0x53, 0x1A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // A PCE image starts with a 512-byte header whose first byte is the bank count (1 here) and
  // whose other bytes are zero; a NES image starts with the 16 bytes in ines. With -raw there is
  // no header, so head is the data itself: 1, 2, 3 and then an unwritten 0xFF.
  const RomCase cases[] = {
      {"one bank", "pcewright", {}, "a.pce", 512 + BANK, {1, 0, 0, 0}, 512},
      {"raw", "pcewright", {"-raw"}, "a.pce", BANK, {1, 2, 3, 0xFF}, 0},
      {"nes", "neswright", {}, "a.nes", 16 + BANK, ines, 16},
      {"nes raw", "neswright", {"-raw"}, "a.nes", BANK, {1, 2, 3}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.write("a.asm", " .db 1,2,3\n");
    auto args = c.options;
    args.push_back("a.asm");
    Result run = s.run(args, c.program);
    ASSERT_EQ(run.status, 0) << run.out;
    auto file = run.bytes(c.file);
    ASSERT_EQ(file.size(), c.size);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + c.head.size()), c.head);
    // Header bytes between the expected head and bank 0 must be zero; for raw images data_at is 0
    // and the loop does not run.
    for (size_t i = c.head.size(); i < c.data_at; i++) ASSERT_EQ(file[i], 0) << "header byte " << i;
    // The source writes three bytes, so offset 2 holds 3, and everything after it, up to the last
    // byte of the bank, keeps the fill value 0xFF.
    EXPECT_EQ(file[c.data_at + 2], 3);
    EXPECT_EQ(file[c.data_at + 3], 0xFF) << "unwritten bytes stay 0xFF";
    EXPECT_EQ(file.back(), 0xFF);
  }
}

TEST(RomImageFile, WritesEveryBankUpToTheHighest) {
  Scratch s;
  s.write("a.asm", " .db 1\n .bank 2\n .db 9\n");
  Result run = s.run({"a.asm"});
  ASSERT_EQ(run.status, 0) << run.out;
  auto file = run.bytes("a.pce");
  // Bank 1 is never written but is still output because bank 2 is, and the header's first byte
  // counts all three banks.
  ASSERT_EQ(file.size(), 512u + 3 * BANK);
  EXPECT_EQ(file[0], 3);
  EXPECT_EQ(file[512], 1);
  EXPECT_EQ(file[512 + BANK], 0xFF) << "bank 1 is empty";
  EXPECT_EQ(file[512 + 2 * BANK], 9);
}

// ---------------------------------------------------------------- CD track and overlay

std::vector<uint8_t> boot_pattern() {
  std::vector<uint8_t> boot(BOOT);
  // i * 7 + 3 only repeats every 256 bytes, so a shifted or misplaced copy of the boot area shows
  // up as a mismatch.
  for (int i = 0; i < BOOT; i++) boot[i] = static_cast<uint8_t>(i * 7 + 3);
  return boot;
}

TEST(CdTrack, BootAreaWithRewrittenBlockFoundAlongIncludePath) {
  for (const char* kind : {"-cd", "-scd"}) {
    SCOPED_TRACE(kind);
    Scratch s;
    s.write_bytes("lib/ipl.bin", boot_pattern());
    s.write("a.asm", " .db 1,2,3\n");
    // PCE_INCLUDE points at lib, the only place where ipl.bin exists, so a correct track shows
    // that the boot file is looked up along the include path.
    Result run = s.run({kind, "a.asm"}, "pcewright", {{"PCE_INCLUDE", (s.dir() / "lib").string()}});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_FALSE(run.exists("a.pce"));
    auto track = run.bytes("a.iso");
    // Track layout: the BOOT bytes of the boot file, then bank 0 and padding up to CD_DATA bytes;
    // no .pce image is written.
    ASSERT_EQ(track.size(), static_cast<size_t>(BOOT + CD_DATA));

    const auto ipl = boot_pattern();
    const std::vector<uint8_t> info{0, 0, 2, 8, 0x00, 0x40, 0x28, 0x40, 0, 1, 2, 3, 0, 0x60};
    for (int i = 0; i < BOOT; i++) {
      uint8_t want = ipl[i];
      // Only the 32 bytes from 0x800 are rewritten: the first info.size() bytes take the values in
      // info and the rest become zero, while every other boot byte comes from the file unchanged.
      if (i >= 0x800 && i < 0x820) want = i - 0x800 < static_cast<int>(info.size()) ? info[i - 0x800] : 0;
      ASSERT_EQ(track[i], want) << "boot byte " << std::hex << i;
    }
    EXPECT_EQ(track[BOOT], 1);
    EXPECT_EQ(track[BOOT + 2], 3);
    EXPECT_EQ(track[BOOT + 3], 0xFF);
    // Padding after the last bank is zero, unlike the unwritten bytes inside a bank, which stay
    // 0xFF.
    for (size_t i = BOOT + BANK; i < track.size(); i++) ASSERT_EQ(track[i], 0) << "padding byte " << i;
  }
}

TEST(CdTrack, RawHasNoBootAreaButIsPadded) {
  Scratch s;
  s.write("a.asm", " .db 1,2,3\n");
  Result run = s.run({"-raw", "-cd", "a.asm"});
  ASSERT_EQ(run.status, 0) << run.out;
  auto track = run.bytes("a.iso");
  // With -raw the track has no boot area, so bank 0 starts at offset 0 and the file is exactly
  // CD_DATA bytes; the byte after the only bank is padding, so it is zero.
  ASSERT_EQ(track.size(), static_cast<size_t>(CD_DATA));
  EXPECT_EQ(track[0], 1);
  EXPECT_EQ(track[BANK], 0);
}

TEST(CdTrack, MissingBootFileFails) {
  Scratch s;
  // An empty library_root leaves no shipped boot area to fall back on, and no include path holds
  // one, so the run exits with status 1 and names the file.
  s.library_root = "";
  s.write("a.asm", " .db 1\n");
  Result run = s.run({"-cd", "a.asm"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Can not find CD boot file 'ipl.bin'!\n"), std::string::npos) << run.out;
}

// The boot area shipped with the run-time library serves when no directory of the user's has
// one; the NES profile looks in its own library folder, not the PC Engine's.
TEST(CdTrack, ShippedBootAreaIsTheLastChoice) {
  Scratch s;
  std::vector<uint8_t> shipped = boot_pattern(), own = boot_pattern();
  shipped[5] = 0xAA;
  own[5] = 0x55;
  s.write_bytes("share/pce/ipl.bin", shipped);
  s.write_bytes("lib/ipl.bin", own);
  s.write("a.asm", " .db 1\n");
  // The PCE profile reads the pce folder under library_root. The two copies differ only at byte 5,
  // so 0xAA shows the shipped copy was used and 0x55 shows the include-path copy won.
  s.library_root = (s.dir() / "share").string();
  Result run = s.run({"-cd", "a.asm"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.bytes("a.iso").at(5), 0xAA);
  run = s.run({"-cd", "a.asm"}, "pcewright", {{"PCE_INCLUDE", (s.dir() / "lib").string()}});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.bytes("a.iso").at(5), 0x55);

  // s keeps its library_root, so under pcewright b.asm finds only_pce.inc in share/pce, while
  // neswright does not search that folder and fails.
  s.write("b.asm", "\t.include \"only_pce.inc\"\n");
  s.write("share/pce/only_pce.inc", "\t.db 1\n");
  EXPECT_EQ(s.run({"-raw", "b.asm"}).status, 0);
  EXPECT_NE(s.run({"-raw", "b.asm"}, "neswright").status, 0);
}

// Programs this large do not fit the CD limits of the driver, so the writer is driven directly.
TEST(CdTrack, PaddingDependsOnProgramSize) {
  struct Case {
    int banks;
    size_t padding_sectors;
  };
  // The size is banks * 8192 + sectors * 2048, and it totals CD_DATA until the banks alone exceed
  // it. For example, 1 bank gives 8192 + 294 * 2048 = 610304 = 0x95000, 74 banks give 606208 + 2 *
  // 2048 = 610304, and 75 banks (614400 bytes) need no padding.
  for (const Case c : {Case{1, 294}, Case{40, 138}, Case{74, 2}, Case{75, 0}, Case{80, 0}}) {
    SCOPED_TRACE(c.banks);
    Scratch s;
    std::ostringstream out;
    wright::Assembler as(wright::pce_profile, out);
    wright::init_rom_image(as);
    // highest_bank is zero-based, so banks - 1 makes the writer output c.banks banks; header =
    // false leaves out the boot area, so the file holds only banks and padding.
    as.rom.highest_bank = c.banks - 1;
    as.opt.header = false;
    as.drv.bin_fname = (s.dir() / "t.iso").string();
    ASSERT_EQ(wright::write_cd_track(as), 0);
    EXPECT_EQ(fs::file_size(s.dir() / "t.iso"), static_cast<size_t>(c.banks) * BANK + c.padding_sectors * 2048);
  }
}

TEST(Overlay, OnlyTheBanks) {
  Scratch s;  // no ipl.bin anywhere: an overlay does not need it
  s.write("a.asm", " .db 7\n .bank 1\n .db 8\n");
  Result run = s.run({"-cd", "-over", "a.asm"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_FALSE(run.exists("a.iso"));
  auto overlay = run.bytes("a.ovl");
  // Two banks were written, so the overlay is exactly two banks, with bank 1 starting at offset
  // BANK and no boot area or padding around them.
  ASSERT_EQ(overlay.size(), 2u * BANK);
  EXPECT_EQ(overlay[0], 7);
  EXPECT_EQ(overlay[BANK], 8);
}

// ---------------------------------------------------------------- S-records and MX

std::vector<std::string> s2_records(const std::string& text) {
  std::vector<std::string> records;
  for (const auto& line : lines_of(text))
    if (line.rfind("S2", 0) == 0) records.push_back(line);
  return records;
}

// The sum of every byte from the count to the checksum is 0xFF in a valid record.
bool checksum_ok(const std::string& record) {
  unsigned sum = 0;
  // Pairs start after the two-character type, and the i + 1 bound skips a lone trailing character.
  // For example, S207000000010203F2 gives 07 + 00 + 00 + 00 + 01 + 02 + 03 + F2 = 0xFF.
  for (size_t i = 2; i + 1 < record.size(); i += 2) sum += std::stoul(record.substr(i, 2), nullptr, 16);
  return (sum & 0xFF) == 0xFF;
}

TEST(SRecords, ExactRecordsAndEndRecord) {
  Scratch s;
  s.write("a.asm", " .db 1,2,3\n");
  Result run = s.run({"-srec", "a.asm"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("writing s-record file... OK\n"), std::string::npos) << run.out;
  // -srec writes the record file in place of the ROM image.
  EXPECT_FALSE(run.exists("a.pce"));
  // Bank 0 is assembled for page 7, so the end record points at 0xE000.
  EXPECT_EQ(run.text("a.s28"), "S207000000010203F2\nS80400E0001B");
}

TEST(SRecords, RunsOfAtMost32BytesSplitByGapsAndBanks) {
  std::string seventy;
  // Each .db writes the decimal value i + 16, so byte n of the run is 0x10 + n, and 70 bytes split
  // into records of 32, 32 and 6.
  for (int i = 0; i < 70; i++) seventy += " .db " + std::to_string(i + 0x10) + "\n";
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::pair<std::string, int>> records;  // address, byte count
  };
  // Record addresses are bank * 0x2000 plus the offset in the bank, so $FFFF in bank 0 is 001FFF
  // and the start of bank 1 is 002000. In the gap case, the unwritten byte at $E002 splits the
  // output into two records.
  const Case cases[] = {
      {"70 bytes", seventy, {{"000000", 32}, {"000020", 32}, {"000040", 6}}},
      {"gap", " .db 1,2\n .org $E003\n .db 3\n", {{"000000", 2}, {"000003", 1}}},
      {"bank end", " .org $FFFF\n .db 1\n .bank 1\n .db 2\n", {{"001FFF", 1}, {"002000", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.write("a.asm", c.source);
    Result run = s.run({"-srec", "a.asm"});
    ASSERT_EQ(run.status, 0) << run.out;
    auto records = s2_records(run.text("a.s28"));
    ASSERT_EQ(records.size(), c.records.size()) << run.text("a.s28");
    for (size_t i = 0; i < records.size(); i++) {
      const auto& r = records[i];
      const int count = c.records[i].second;
      // The count byte covers three address bytes, the data and the checksum, hence count + 4. The
      // text length is 10 characters of type, count and address, plus two per data byte and two
      // for the checksum.
      EXPECT_EQ(std::stoi(r.substr(2, 2), nullptr, 16), count + 4) << r;
      EXPECT_EQ(r.substr(4, 6), c.records[i].first) << r;
      EXPECT_EQ(r.size(), 10u + 2 * count + 2) << r;
      EXPECT_TRUE(checksum_ok(r)) << r;
    }
  }
  // The data of the 70-byte run comes through in order.
  Scratch s;
  s.write("a.asm", seventy);
  auto records = s2_records(s.run({"-srec", "a.asm"}).text("a.s28"));
  ASSERT_EQ(records.size(), 3u);
  // Record 1 starts at byte 32, whose value is 32 + 16 = 48 = 0x30; record 2 starts at byte 64,
  // whose value is 64 + 16 = 80 = 0x50.
  EXPECT_EQ(records[1].substr(10, 4), "3031");
  EXPECT_EQ(records[2].substr(10, 12), "505152535455");
}

TEST(MxFile, LoadBaseFollowsFirstPageAndBankCount) {
  struct Case {
    const char* what;
    const char* source;
    const char* first_record_address;
    const char* end_record;
  };
  // The first record address and the end record depend on the first written page and on the bank
  // count. Adding bank 3 moves a page-4 program's first record from 008000 to 0D0000. When the
  // first byte is never written, the end record points at page 7, as in S-record output.
  const Case cases[] = {
      {"page 4, banks 0-2", " .org $8000\n .db 1\n .bank 2\n .db 2\n", "008000", "S8040080007B"},
      {"page 4, banks 0-3", " .org $8000\n .db 1\n .bank 3\n .db 2\n", "0D0000", "S8040080007B"},
      {"page 2, banks 0-4", " .org $4000\n .db 1\n .bank 4\n .db 2\n", "004000", "S804004000BB"},
      {"first byte unwritten counts as page 7", " .org $8001\n .db 1\n", "0D0001", "S80400E0001B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.write("a.asm", c.source);
    Result run = s.run({"-mx", "a.asm"});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("writing mx file... OK\n"), std::string::npos) << run.out;
    const std::string mx = run.text("a.mx");
    auto records = s2_records(mx);
    ASSERT_FALSE(records.empty()) << mx;
    EXPECT_EQ(records[0].substr(4, 6), c.first_record_address);
    EXPECT_TRUE(checksum_ok(records[0])) << records[0];
    EXPECT_EQ(mx.substr(mx.rfind('\n') + 1), c.end_record);
  }
}

TEST(MxFile, LaterBanksFollowTheBase) {
  Scratch s;
  s.write("a.asm", " .org $8000\n .db 1\n .bank 2\n .db 2\n");
  auto records = s2_records(s.run({"-mx", "a.asm"}).text("a.mx"));
  ASSERT_EQ(records.size(), 2u);
  // Bank 2 lies two banks of 0x2000 past the $8000 base, so its one byte (02) lands at 00C000,
  // with count 05 and checksum 38.
  EXPECT_EQ(records[1], "S20500C0000238");
}

// ---------------------------------------------------------------- Develo upload

class DeveloTool : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    // The tests replace PATH so that the assembler finds only the scratch tool; TearDown puts back
    // the value read here, or an empty string if PATH was unset.
    saved_ = path ? path : "";
  }
  void TearDown() override { setenv("PATH", saved_.c_str(), 1); }
  std::string saved_;
};

// The base name reaches the tool as one argument and is never run as a command.
TEST_F(DeveloTool, BaseNameIsOneArgument) {
  Scratch s;
  const fs::path log = s.dir() / "vantrel.log";
  // The fake tool writes its argument count and its first argument, one per line, to the log.
  s.write("bin/vantrel", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + log.string() + "'\n");
  ::chmod((s.dir() / "bin/vantrel").c_str(), 0755);
  setenv("PATH", (s.dir() / "bin").c_str(), 1);
  // The base name holds a command substitution, a semicolon and a space. If it went through a
  // shell, hit or hit2 would appear and the argument count would not be 1.
  const std::string base = "g $(touch hit);touch hit2";
  s.write(base + ".asm", " .db 1\n");
  Result run = s.run({"-dev", base + ".asm"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(run.exists(base + ".mx"));
  EXPECT_EQ(run.text("vantrel.log"), "1\n" + base + "\n");
  EXPECT_FALSE(run.exists("hit"));
  EXPECT_FALSE(run.exists("hit2"));
}

TEST_F(DeveloTool, MissingToolIsSilent) {
  Scratch s;
  fs::create_directories(s.dir() / "empty");
  // With only an empty directory on PATH no upload tool can be found, yet the run still succeeds,
  // writes the mx file and prints nothing after its message.
  setenv("PATH", (s.dir() / "empty").c_str(), 1);
  s.write("a.asm", " .db 1\n");
  Result run = s.run({"-dev", "a.asm"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.exists("a.mx"));
  EXPECT_TRUE(run.out.ends_with("writing mx file... OK\n")) << run.out;
}

// ---------------------------------------------------------------- files that cannot be created

TEST(OutputFiles, UncreatableFileReportsAndSetsStatus) {
  struct Case {
    std::vector<std::string> args;
    const char* blocked;
    const char* message;
    int status;
  };
  const Case cases[] = {
      {{"a.asm"}, "a.pce", "Can not open binary file 'a.pce'!\n", 1},
      {{"-cd", "a.asm"}, "a.iso", "Can not open output file 'a.iso'!\n", 1},
      {{"-scd", "-over", "a.asm"}, "a.ovl", "Can not open output file 'a.ovl'!\n", 1},
      {{"-srec", "a.asm"}, "a.s28", "writing s-record file... can not open file 'a.s28'!\n", 1},
      {{"-mx", "a.asm"}, "a.mx", "writing mx file... can not open file 'a.mx'!\n", 1},
      {{"a.asm"}, "a.sym", "Can not open symbol file 'a.sym'!\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocked);
    Scratch s;
    // Each case gets a boot file in the scratch directory, so the failure checked is the blocked
    // output file.
    s.write_bytes("ipl.bin", boot_pattern());
    s.write("a.asm", " .db 1\n");
    fs::create_directories(s.dir() / c.blocked);  // a directory cannot be opened as a file
    Result run = s.run(c.args);
    EXPECT_EQ(run.status, c.status);
    if (*c.message) {
      EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.out.find(c.blocked), std::string::npos) << run.out;
    }
  }
}

// ---------------------------------------------------------------- symbol file

TEST(SymbolFile, ColumnsLineUpAndLocalsAreIndented) {
  Scratch s;
  // Column widths by trace: names of 7 characters get four tabs before the address, 8 get three,
  // 15, 16 and 23 get two, and 24 get one. Locals start with one tab. A constant prints as eight
  // hex digits (-2 as fffffffe) with bank f0.
  s.write("a.asm",
          " .org $E000\n"
          "seven_7 .db 1\n"
          "eight_88 .db 2\n"
          ".l .db 3\n"
          ".local_8 .db 4\n"
          "fifteen_chars15 .db 5\n"
          "sixteen_chars_16 .db 6\n"
          "twenty_three_chars_23ab .db 7\n"
          "twenty_four_characters24 .db 8\n"
          "const = -2\n");
  Result run = s.run({"a.asm"});
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string sym = run.text("a.sym");
  EXPECT_EQ(sym.rfind("Label\t\t\t\tAddr\tBank\n-----\t\t\t\t----\t----\n", 0), 0u) << sym;
  for (const char* line : {
           "seven_7\t\t\t\te000\t 00\n",
           "fifteen_chars15\t\t\te004\t 00\n",
           "sixteen_chars_16\t\te005\t 00\n",
           "twenty_three_chars_23ab\t\te006\t 00\n",
           "twenty_four_characters24\te007\t 00\n",
           "const\t\t\t\tfffffffe\t f0\n",
           "HALVORIN\t\t\t0001\t f0\n",
       }) {
    // Each line is matched together with its leading newline, so a name cannot match as the tail
    // of a longer one.
    EXPECT_NE(sym.find(std::string("\n") + line), std::string::npos) << line << "\n" << sym;
  }
  // Locals follow their global label, most recent first.
  EXPECT_NE(sym.find("\neight_88\t\t\te001\t 00\n"
                     "\t.local_8\t\te003\t 00\n"
                     "\t.l\t\t\te002\t 00\n"),
            std::string::npos)
      << sym;
}

TEST(SymbolFile, BucketOrderThenMostRecentFirst) {
  // Two names that share a bucket, and one in a lower bucket.
  std::string first, second, lower;
  // Searches s0 to s9999 for the first pair with the same nonzero hash; a nonzero hash leaves room
  // for a name in a lower bucket.
  for (int i = 0; i < 10000 && second.empty(); i++) {
    const std::string a = numbered('s', i);
    for (int j = i + 1; j < 10000; j++) {
      const std::string b = numbered('s', j);
      if (wright::name_hash(a) == wright::name_hash(b) && wright::name_hash(a) > 0) {
        first = a;
        second = b;
        break;
      }
    }
  }
  ASSERT_FALSE(second.empty());
  // Any t-name whose hash is smaller than the pair's serves as the lower bucket.
  for (int i = 0; i < 10000 && lower.empty(); i++) {
    const std::string c = numbered('t', i);
    if (wright::name_hash(c) < wright::name_hash(first)) lower = c;
  }
  ASSERT_FALSE(lower.empty());

  Scratch s;
  s.write("a.asm", first + " = 1\n" + second + " = 2\n" + lower + " = 3\n");
  Result run = s.run({"a.asm"});
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string sym = run.text("a.sym");
  // Matches a name at the start of a line followed by its tab, so s1 cannot match inside s12.
  const auto at = [&](const std::string& name) { return sym.find("\n" + name + "\t"); };
  ASSERT_NE(at(first), std::string::npos) << sym;
  // first is defined before second, so most-recent-first puts second ahead of it; lower must come
  // before both because buckets print in ascending order.
  EXPECT_LT(at(second), at(first)) << sym;
  EXPECT_LT(at(lower), at(second)) << sym;
}

// ---------------------------------------------------------------- segment report

TEST(SegmentReport, ShortAndLongForms) {
  // Trace: .db 1-4 at $E000 and .db 5 at $C004 fill bank offsets 0-4, so CODE prints as one run
  // $E000-$E004 of 5 bytes, and with the DATA byte bank 0 uses 6 of 8192. ZP shows 256 bytes
  // (4/252) and BSS 8192 (16/8176).
  const std::string source =
      " .zp\n"
      "zv .ds 4\n"
      " .bss\n"
      "bv .ds 16\n"
      " .code\n"
      " .bank 0,\"Main\"\n"
      " .org $E000\n"
      " .db 1,2,3,4\n"
      " .org $C004\n"  // same section on another page: still one run
      " .db 5\n"
      " .data\n"
      " .org $E010\n"
      " .db 6\n"
      " .code\n"
      " .bank 2\n"
      " .org $C000\n"
      " .ds 10\n";
  const std::string head =
      "segment usage:\n"
      "\n"
      "\t\t\t\t    USED/FREE\n"
      "      ZP    $2000-$2003  [   4]        4/ 252\n"
      "     BSS    $2200-$220F  [  16]       16/8176\n"
      "\n";
  const std::string bank0 = "BANK  0  Main                          6/8186\n";
  const std::string bank0_runs =
      "    CODE    $E000-$E004  [   5]\n"
      "    DATA    $E010-$E010  [   1]\n";
  const std::string bank1 = "BANK  1                                0/8192\n";
  const std::string bank2 = "BANK  2                               10/8182\n";
  const std::string bank2_runs = "    CODE    $C000-$C009  [  10]\n";
  const std::string tail =
      "\t\t\t\t    ---- ----\n"
      "\t\t\t\t       1K  23K\n"
      "\n"
      "\t\t\tTOTAL SIZE =       24K\n";

  Scratch s;
  s.write("a.asm", source);
  // Three banks of 8K give the 24K total; -s prints only the bank lines, while -S adds each bank's
  // runs below its line.
  Result brief = s.run({"-s", "a.asm"});
  ASSERT_EQ(brief.status, 0) << brief.out;
  EXPECT_EQ(segment_report(brief), head + bank0 + bank1 + bank2 + tail);
  Result full = s.run({"-S", "a.asm"});
  ASSERT_EQ(full.status, 0) << full.out;
  EXPECT_EQ(segment_report(full), head + bank0 + bank0_runs + bank1 + bank2 + bank2_runs + tail);
}

TEST(SegmentReport, EmptyRamAndSingleBank) {
  Scratch s;
  s.write("a.asm", " .db 1\n");
  Result run = s.run({"-s", "a.asm"}, "neswright");
  ASSERT_EQ(run.status, 0) << run.out;
  // With nothing in ZP or BSS their lines show only a dash and no blank line follows them; one
  // bank gives an 8K total.
  EXPECT_EQ(segment_report(run),
            "segment usage:\n"
            "\n"
            "      ZP    -\n"
            "     BSS    -\n"
            "BANK  0                                1/8191\n"
            "\t\t\t\t    ---- ----\n"
            "\t\t\t\t       1K   7K\n"
            "\n"
            "\t\t\tTOTAL SIZE =        8K\n");
}

TEST(SegmentReport, OnlyWhenAsked) {
  Scratch s;
  s.write("a.asm", " .db 1\n");
  // Without -s or -S no report is printed.
  EXPECT_EQ(s.run({"a.asm"}).out.find("segment usage:"), std::string::npos);
}

}  // namespace
