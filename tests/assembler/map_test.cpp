// FMP tile maps through INCBIN: the chunk walk, the cell bytes and damaged files.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"
#include "harness.h"
#include "map.h"
#include "pce.h"

namespace wright::test {
namespace {

using Result = Run;  // inside a test, Run names the fixture's member

constexpr int BANK = 8192;
constexpr uint32_t DATA_SIZE = 0xFFFFFFFF;  // declare the chunk's real size

struct Chunk {
  std::string name;
  std::vector<uint8_t> data;
  uint32_t size = DATA_SIZE;
};

void put_be(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// An FMP file as the map editor lays it out: big-endian chunk headers; the FORM size
// counts everything after itself unless `form_size` says otherwise.
std::vector<uint8_t> fmp(const std::vector<Chunk>& chunks, uint32_t form_size = DATA_SIZE) {
  std::vector<uint8_t> body;
  for (const Chunk& c : chunks) {
    body.insert(body.end(), c.name.begin(), c.name.end());
    put_be(body, c.size == DATA_SIZE ? static_cast<uint32_t>(c.data.size()) : c.size);
    body.insert(body.end(), c.data.begin(), c.data.end());
  }
  std::vector<uint8_t> file{'F', 'O', 'R', 'M'};
  put_be(file, form_size == DATA_SIZE ? static_cast<uint32_t>(body.size() + 4) : form_size);
  file.insert(file.end(), {'F', 'M', 'A', 'P'});
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// BODY data: 16-bit little-endian cells.
std::vector<uint8_t> cells(const std::vector<unsigned>& values) {
  std::vector<uint8_t> data;
  for (unsigned v : values) data.insert(data.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  return data;
}

// The chunks an editor writes ahead of the map: header, editor data, colour map, and an odd-sized one.
std::vector<Chunk> leading_chunks() {
  return {{"MPHD", std::vector<uint8_t>(24, 0x42)},
          {"EDHD", std::vector<uint8_t>(10, 0x43)},
          {"CMAP", std::vector<uint8_t>(768, 0x44)},
          {"ANDT", std::vector<uint8_t>(7, 0x45)}};
}

// A 64 x 32 map behind the editor's other chunks, running from bank 1 into bank 2.
TEST(FmpMap, RealSizeMapAcrossABank) {
  std::vector<unsigned> values;
  std::vector<uint8_t> want;
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 64; x++) {
      unsigned tile = static_cast<unsigned>((x + 3 * y) % 300);
      // bits 0 to 4 and 13 to 15 carry flags that do not reach the byte
      values.push_back(((tile + 1) << 5) | static_cast<unsigned>(y & 31) | (static_cast<unsigned>(x & 7) << 13));
      want.push_back(static_cast<uint8_t>(tile));
    }
  std::vector<Chunk> chunks = leading_chunks();
  chunks.push_back({"BODY", cells(values)});
  chunks.push_back({"LYR1", cells(std::vector<unsigned>(2048, 0x20))});

  Scratch s;
  s.write_bytes("level.fmp", fmp(chunks));
  s.write("a.asm",
          " .bank 1\n .org $5C00\nmap .incbin \"level.fmp\"\nafter .dw map, after, sizeof(map)\n .db bank(after)\n");
  Result run = s.run({"-raw", "a.asm"});
  auto image = run.bytes("a.pce");
  ASSERT_EQ(image.size(), 3u * BANK) << run.out;
  EXPECT_EQ(slice(image, BANK + 0x1C00, 2048), want);
  EXPECT_EQ(slice(image, 2 * BANK + 0x400, 7), hex("00 5C 00 44 00 08 02"));
  EXPECT_EQ(image[BANK + 0x1BFF], 0xFF);
}

TEST(FmpMap, CellBytes) {
  Scratch s;
  // the tile number in bits 5 to 12 counts from 1: 0x40 is tile 1, byte 1; 0x20 byte 0; 0 wraps to FF
  s.write_bytes("m.fmp", fmp({{"BODY", cells({0x0040, 0x0020, 0x0000, 0x001F, 0x1FFF, 0x2020, 0xFFFF, 0x1FE0})}}));
  s.write_bytes("upper.FMP", fmp({{"BODY", cells({0x0060})}}));
  s.write_bytes("odd.fmp", fmp({{"BODY", {0x40, 0x00, 0x60, 0x00, 0x80}}}));
  s.write_bytes("two.fmp", fmp({{"BODY", cells({0x0040})}, {"BODY", cells({0x0060})}}));
  s.write_bytes("empty.fmp", fmp({{"MPHD", {1, 2, 3}}, {"BODY", {}}}));
  s.write_bytes("skip.fmp", fmp({{"XXXX", cells({0x0040})}, {"BODY", cells({0x0080})}}));
  // a FORM size beyond what the file holds is no fault as long as BODY is whole
  s.write_bytes("longform.fmp", fmp({{"BODY", cells({0x0040})}}, 0x7FFFFFF0));
  // other files named .fmp are plain data
  s.write("text.fmp", "FORMAT");
  s.write_bytes("ilbm.fmp", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B', 'M'});
  s.write_bytes("short.fmp", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'F', 'M', 'A'});
  const struct {
    const char* file;
    const char* bytes;
  } cases[] = {
      {"m.fmp", "01 00 FF FF FE 00 FE FE"},
      {"upper.FMP", "02"},
      {"odd.fmp", "01 02"},
      {"two.fmp", "01"},
      {"empty.fmp", ""},
      {"skip.fmp", "03"},
      {"longform.fmp", "01"},
      {"text.fmp", "46 4F 52 4D 41 54"},
      {"ilbm.fmp", "46 4F 52 4D 00 00 00 04 49 4C 42 4D"},
      {"short.fmp", "46 4F 52 4D 00 00 00 04 46 4D 41"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    s.write("a.asm", std::string("m .incbin \"") + c.file + "\"\n nop\n .dw m, sizeof(m)\n");
    Result run = s.run({"-raw", "a.asm"});
    std::vector<uint8_t> want = hex(c.bytes);
    auto size = static_cast<uint8_t>(want.size());
    want.insert(want.end(), {0xEA, 0x00, 0xE0, size, 0x00});
    EXPECT_EQ(slice(run.bytes("a.pce"), 0, want.size()), want) << run.out;
    EXPECT_EQ(run.out.find("rror"), std::string::npos) << run.out;
  }
}

TEST(FmpMap, InsideAProcedure) {
  Scratch s;
  s.write_bytes("m.fmp", fmp({{"MPHD", {0}}, {"BODY", cells({0x40, 0x60, 0x80})}}));
  s.write("a.asm", " .dw mid, last, sizeof(mid)\np .proc\n nop\nmid .incbin \"m.fmp\"\nlast: rts\n .endp\n");
  Result run = s.run({"-raw", "a.asm"});
  auto image = run.bytes("a.pce");
  ASSERT_EQ(image.size(), 2u * BANK) << run.out;
  EXPECT_EQ(slice(image, 0, 6), hex("01 A0 04 A0 03 00"));
  EXPECT_EQ(slice(image, BANK, 5), hex("EA 01 02 03 60"));
}

TEST(FmpMap, DamagedFiles) {
  Scratch s;
  std::vector<uint8_t> whole = fmp({{"MPHD", std::vector<uint8_t>(24, 1)}, {"BODY", cells({0x40, 0x60, 0x80, 0xA0})}});
  const std::string past = "FMP chunk runs past the end of the file!";
  const std::string no_body = "No BODY chunk in FMP file!";
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    std::string message;
  } cases[] = {
      {"no BODY", fmp(leading_chunks()), no_body},
      {"FORM ends before BODY", fmp({{"MPHD", {1, 2}}, {"BODY", cells({0x40})}}, 4 + 10), no_body},
      {"FORM size 0", fmp({{"BODY", cells({0x40})}}, 0), no_body},
      {"BODY runs past the FORM", fmp({{"MPHD", {1, 2}}, {"BODY", cells({0x40, 0x40})}}, 4 + 10 + 8 + 2), past},
      {"a skipped chunk runs past the file", fmp({{"MPHD", {1, 2}, 5000}}, 0x10000), past},
      {"BODY runs past the file", fmp({{"BODY", cells({0x40}), 4000}}, 0x10000), past},
      {"huge BODY size", fmp({{"BODY", cells({0x40}), 0xFFFFFFFE}}, 0xFFFFFFFF), past},
      {"huge chunk size ahead of BODY", fmp({{"MPHD", {}, 0xFFFFFFF0}, {"BODY", cells({0x40})}}, 0xFFFFFFFF), past},
      {"cut inside a chunk header", slice(whole, 0, 12 + 8 + 24 + 5), past},
      {"cut inside BODY", slice(whole, 0, whole.size() - 3), past},
      {"cut after the header", slice(whole, 0, 12), past},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.write_bytes("bad.fmp", c.file);
    s.write("a.asm", "m .incbin \"bad.fmp\"\n nop\n");
    Result run = s.run({"-raw", "a.asm"});
    EXPECT_TRUE(run.reported(c.message)) << run.out;
    EXPECT_EQ(count_of(run.out, "\n       "), 1u) << run.out;
    EXPECT_FALSE(run.exists("a.pce"));
  }

  s.write("a.asm", " .incbin \"none.fmp\"\n nop\n");
  Result missing = s.run({"-raw", "a.asm"});
  EXPECT_EQ(count_of(missing.out, "       Can not open file!\n"), 1u) << missing.out;

  s.write_bytes("big.fmp", fmp({{"BODY", std::vector<uint8_t>(2 * 100, 0x40)}}));
  s.write("a.asm", " .bank 127\n .org $1FA0\n .incbin \"big.fmp\"\n");
  Result overflow = s.run({"-raw", "a.asm"});
  EXPECT_TRUE(overflow.reported("ROM overflow!")) << overflow.out;
}

// A final-pass assembler that runs include_fmp directly, to look at the image after a report.
struct Direct {
  std::ostringstream out;
  Assembler as{pce_profile, out};
  explicit Direct(int pass) {
    init_rom_image(as);
    reset_location(as);
    as.drv.pass = pass;
  }
};

TEST(FmpMap, DamageStoresNothing) {
  Scratch s;
  std::vector<uint8_t> whole = fmp({{"BODY", cells(std::vector<unsigned>(600, 0x40))}});
  s.write_bytes("cut.fmp", slice(whole, 0, whole.size() - 1));
  for (int pass : {0, 1}) {
    Direct d(pass);
    d.as.rom.location_counter = 0x100;
    EXPECT_TRUE(include_fmp(d.as, (s.dir() / "cut.fmp").string()));
    EXPECT_EQ(d.as.drv.error_count, 1) << d.out.str();
    EXPECT_EQ(d.as.rom.location_counter, 0x100);
    EXPECT_EQ(d.as.rom.image[0x100], 0xFF);
  }
}

// Mutated maps: every run ends, stays in bounds (sanitizers) and both passes end at the same place.
TEST(FmpMap, MutatedFiles) {
  Scratch s;
  std::vector<Chunk> chunks = leading_chunks();
  chunks.push_back({"BODY", cells(std::vector<unsigned>(300, 0x1234))});
  std::vector<uint8_t> base = fmp(chunks);
  std::mt19937 rng(10);
  std::string path = (s.dir() / "f.fmp").string();
  Direct passes[2] = {Direct(0), Direct(1)};
  for (int round = 0; round < 300; round++) {
    std::vector<uint8_t> file = base;
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !file.empty(); e++) {
      size_t at = 0;
      switch (rng() % 3) {
        case 0:  // any byte up to the end of BODY's header
          file[rng() % std::min<size_t>(file.size(), 12 + 8 * 5 + 24 + 10 + 768 + 7)] = static_cast<uint8_t>(rng());
          break;
        case 1:  // the top byte of the FORM size or of a chunk size set to an extreme
          at = std::vector<size_t>{4, 16, 48, 66, 842, 857}[rng() % 6];
          if (at < file.size()) file[at] = static_cast<uint8_t>(rng() % 2 ? 0xFF : 0x7F);
          break;
        default:
          file.resize(rng() % file.size());
      }
    }
    s.write_bytes("f.fmp", file);
    int location[2];
    for (int pass : {0, 1}) {
      Assembler& as = passes[pass].as;
      reset_location(as);
      include_fmp(as, path);
      location[pass] = as.rom.current_bank * BANK + as.rom.location_counter;
    }
    EXPECT_EQ(location[0], location[1]) << "round " << round;
  }
}

}  // namespace
}  // namespace wright::test
