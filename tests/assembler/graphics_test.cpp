// Graphics directives of both profiles: formats, label attributes, tile tables and maps, and their reports.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assembler.h"
#include "harness.h"
#include "nes.h"
#include "pce.h"
#include "pcx_writer.h"

namespace {

using wright::test::hex;
using wright::test::image_bytes;
using wright::test::pcx_picture;
using Result = wright::test::Run;
using wright::test::Scratch;

using Pictures = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Assembles `source` (with -raw) beside the given picture files.
Result assemble_with(const Pictures& pictures, const std::string& source, const std::string& program = "pcewright",
                  std::vector<std::string> extra = {}) {
  // The Scratch is shared so the returned Run can hold it in `keep`, and the directory is removed
  // only when the last copy of the Run is gone.
  auto scratch = std::make_shared<Scratch>();
  for (const auto& [name, bytes] : pictures) scratch->write_bytes(name, bytes);
  scratch->write("test.asm", source);
  // -raw goes first and the source last, so any extra options sit between them, for example -raw
  // -l 3 test.asm.
  extra.insert(extra.begin(), "-raw");
  extra.push_back("test.asm");
  Result run = scratch->run(extra, program);
  run.keep = scratch;
  return run;
}

bool clean(const Result& run) { return run.out.find("error(s)") == std::string::npos; }

// Each copy is followed by a space, so repeat("81", 3) gives "81 81 81 ", which hex() reads as
// three bytes and which joins directly onto the next piece.
std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; i++) out += text + " ";
  return out;
}

// Every row: colours 1 (in palette 3), 2, 4, 8 in columns 0 to 3 and 15 in column 7; row 7 blank.
std::vector<uint8_t> columns_picture() {
  return pcx_picture(16, 16, [](int x, int y) {
    if (y == 7 || x > 7) return 0;
    // Pixel values are palette indices; 0x31 is colour 1 with 3 in the high nibble, which the
    // character formats must drop.
    static const int colour[8] = {0x31, 2, 4, 8, 0, 0, 0, 15};
    return colour[x];
  });
}
// Each row has colour 1 at the left, which sets bit 7 of the first plane, and colour 15 at column
// 7, which sets bit 0 of every plane. So the first plane reads 0x81, the second 0x40|1 = 0x41
// (colour 2 in column 1), the third 0x21 and the fourth 0x11. Planes come in interleaved pairs,
// and the blank row 7 gives 00 00.
const std::string PCE_COLUMNS_CHAR = repeat("81 41", 7) + "00 00 " + repeat("21 11", 7) + "00 00";
// A NES character has only the two low planes, stored one after the other, eight bytes each.
const std::string NES_COLUMNS_CHAR = repeat("81", 7) + "00 " + repeat("41", 7) + "00";

// Every row: colour 1 at column 0, 8 at 7, 2 at 8 and 4 at 15.
std::vector<uint8_t> sprite_picture() {
  return pcx_picture(16, 16, [](int x, int) { return x == 0 ? 1 : x == 7 ? 8 : x == 8 ? 2 : x == 15 ? 4 : 0; });
}
// Sixteen little-endian words per plane. Colour 1 at column 0 is bit 15 (00 80), colour 2 at
// column 8 is bit 7 (80 00), colour 4 at column 15 is bit 0 (01 00) and colour 8 at column 7 is
// bit 8 (00 01).
const std::string SPRITE_BYTES = repeat("00 80", 16) + repeat("80 00", 16) + repeat("01 00", 16) + repeat("00 01", 16);

// Quarters of one colour each: 1 top left, 2 top right, 4 bottom left, 8 bottom right.
std::vector<uint8_t> quarters_picture() {
  // x >= 8 adds 1 and y >= 8 adds 2 to the exponent, so pixel (15,15) gets 1 << 3 = 8.
  return pcx_picture(16, 16, [](int x, int y) { return 1 << ((x >= 8) + 2 * (y >= 8)); });
}

// Tiles of one colour: 1, 2, 3, 4 and 1 again.
std::vector<uint8_t> table_picture() {
  // x runs to 79, so x / 16 stays in 0..4 and picks one colour per 16-pixel tile.
  return pcx_picture(80, 16, [](int x, int) { return "\1\2\3\4\1"[x / 16]; });
}
// Tiles of colours 3, 1, 9 (in no tile of the table) and 2.
std::vector<uint8_t> map_picture() {
  // \11 is octal 9, a colour found in no table tile, so a full map of this picture cannot match.
  return pcx_picture(64, 16, [](int x, int) { return "\3\1\11\2"[x / 16]; });
}

// Tile n (rows of `per_row` tiles) shows the bits of `content(n)` in its top row.
std::vector<uint8_t> numbered_tiles(int width, int height, int (*content)(int)) {
  return pcx_picture(width, height, [width, content](int x, int y) {
    // Tiles are numbered row by row: in a 320-pixel picture, pixel (0,208) is in tile 13 * 20 + 0
    // = 260.
    int n = (y / 16) * (width / 16) + x / 16;
    // Only the top row of each tile carries content, one bit per column for columns 0 to 11, so up
    // to 4096 distinct tiles can be told apart.
    return y % 16 == 0 && x % 16 < 12 ? (content(n) >> (x % 16)) & 1 : 0;
  });
}

TEST(Characters, PcEngineFromPictureAndFromWords) {
  Pictures files{{"columns.pcx", columns_picture()}};
  // The first .defchr spells the picture's row in hex digits, one pixel per digit from the left:
  // 1, 2, 4, 8, 0, 0, 0, F, with a last word of 0 for the blank row 7.
  Result run = assemble_with(files,
                          " .incchr \"columns.pcx\", 0, 0, 1, 1\n"
                          " .defchr $1248000F,$1248000F,$1248000F,$1248000F,$1248000F,$1248000F,$1248000F,0\n"
                          " .defchr $11111111,$11111111,$11111111,$11111111,$11111111,$11111111,$11111111,$11111111\n"
                          " nop\n");
  ASSERT_TRUE(clean(run)) << run.out;
  EXPECT_EQ(image_bytes(run, 0, 32), hex(PCE_COLUMNS_CHAR)) << "from the picture; the palette bits are ignored";
  EXPECT_EQ(image_bytes(run, 32, 32), hex(PCE_COLUMNS_CHAR)) << "from row words";
  // $11111111 makes every pixel colour 1, so only the first plane is set: FF 00 for each of the
  // eight rows, sixteen zero bytes for the other planes, then the NOP.
  EXPECT_EQ(image_bytes(run, 64, 33), hex(repeat("FF 00", 8) + repeat("00", 16) + "EA"));
}

TEST(Characters, NesFromPictureAndFromWords) {
  Pictures files{{"columns.pcx", columns_picture()}, {"p16.pcx", pcx_picture(16, 16, [](int, int) { return 3; })}};
  Result run = assemble_with(files,
                          " .incchr \"columns.pcx\", 0, 0, 1, 1\n"
                          " .defchr $01230123,$01230123,$01230123,$01230123,$01230123,$01230123,$01230123,$01230123\n"
                          " .incchr \"p16.pcx\", 2, 1\n"
                          " nop\n",
                          "neswright");
  ASSERT_TRUE(clean(run)) << run.out;
  EXPECT_EQ(image_bytes(run, 0, 16, ".nes"), hex(NES_COLUMNS_CHAR)) << "colours 4 and 8 have no bits here";
  // $01230123 gives pixels 0,1,2,3,0,1,2,3. Colours 1 and 3 set the first plane at bits 6, 4, 2
  // and 0 (0x55), and colours 2 and 3 set the second at bits 5, 4, 1 and 0 (0x33).
  EXPECT_EQ(image_bytes(run, 16, 16, ".nes"), hex(repeat("55", 8) + repeat("33", 8)));
  // p16.pcx is colour 3 throughout, so both planes of both characters read FF.
  EXPECT_EQ(image_bytes(run, 32, 33, ".nes"), hex(repeat("FF", 32) + "EA")) << "16 x 8 pixels: two characters";
}

TEST(Characters, NesRowWordsWithHighColoursAreReportedAndStored) {
  Result run = assemble_with({},
                          " .list\n"
                          " .defchr $1248000F,$1248000F,$1248000F,$1248000F,$1248000F,$1248000F,$1248000F,0\n",
                          "neswright", {"-l", "3"});
  // Only the two low bits of each digit reach the NES planes, so $1248000F still yields 0x81 in
  // the first plane even though 4, 8 and F are reported.
  EXPECT_TRUE(run.reported("Incorrect pixel color index!")) << run.out;
  // find and rfind agree only if the message appears once, although seven of the eight row words
  // hold colours above 3.
  EXPECT_EQ(run.out.find("Incorrect pixel color index!"), run.out.rfind("Incorrect pixel color index!"))
      << "once per character";
  EXPECT_NE(run.text("test.lst").find("81 81 81"), std::string::npos) << "the character is still stored";
}

TEST(Characters, PackersRefuseUnknownFormats) {
  struct Case {
    wright::TilePacker packer;
    int format;
    const char* message;
  };
  const wright::MachineProfile& pce = wright::pce_profile;
  // Each packer is given a format number it refuses; it must return 0 and print an internal error
  // that names itself.
  for (const Case c : {Case{pce.pack_8x8_tile, 3, "Internal error: unsupported format passed to 'pack_8x8_tile'!"},
                       Case{pce.pack_16x16_tile, 2, "Internal error: unsupported format passed to 'pack_16x16_tile'!"},
                       Case{pce.pack_16x16_sprite, 0,
                            "Internal error: unsupported format passed to 'pack_16x16_sprite'!"},
                       Case{wright::nes_profile.pack_8x8_tile, 3,
                            "Internal error: unsupported format passed to 'pack_8x8_tile'!"}}) {
    std::ostringstream out;
    auto as = std::make_unique<wright::Assembler>(pce, out);
    // 256 pixels and 128 packed bytes cover a 16x16 sprite, the largest shape among the cases.
    std::vector<uint8_t> pixels(256), packed(128);
    EXPECT_EQ(c.packer(*as, packed.data(), pixels.data(), nullptr, 16, c.format), 0);
    EXPECT_NE(out.str().find(c.message), std::string::npos) << out.str();
  }
  // The NES profile has no 16x16 tile packer at all, rather than one that refuses.
  EXPECT_EQ(wright::nes_profile.pack_16x16_tile, nullptr);
}

TEST(Sprites, FromPictureAndFromWords) {
  Pictures files{{"sprite.pcx", sprite_picture()}};
  std::string rows;
  // Each sprite row is two eight-digit words: colour 1 at pixel 0 and 8 at pixel 7, then 2 at
  // pixel 8 and 4 at pixel 15, matching sprite_picture.
  for (int r = 0; r < 16; r++) rows += std::string(r ? "," : "") + "$10000008,$20000004";
  Result run = assemble_with(files, " .incspr \"sprite.pcx\"\n .defspr " + rows + "\n nop\n");
  ASSERT_TRUE(clean(run)) << run.out;
  EXPECT_EQ(image_bytes(run, 0, 128), hex(SPRITE_BYTES));
  // The NOP right after the second copy shows the location counter advanced by exactly 128 bytes.
  EXPECT_EQ(image_bytes(run, 128, 129), hex(SPRITE_BYTES + " EA"));
}

TEST(Tiles, FourCharactersInQuarterOrder) {
  Result run = assemble_with({{"q.pcx", quarters_picture()}}, " .inctile \"q.pcx\"\n nop\n");
  ASSERT_TRUE(clean(run)) << run.out;
  // A tile packs as four 32-byte characters. Colour 1 fills the first plane (FF 00 per row),
  // colour 2 the second (00 FF), and colours 4 and 8 the third and fourth planes, which follow the
  // first sixteen bytes.
  std::string tl = repeat("FF 00", 8) + repeat("00", 16), tr = repeat("00 FF", 8) + repeat("00", 16);
  std::string bl = repeat("00", 16) + repeat("FF 00", 8), br = repeat("00", 16) + repeat("00 FF", 8);
  EXPECT_EQ(image_bytes(run, 0, 129), hex(tl + tr + bl + br + "EA"));
}

TEST(GraphicsArgs, RegionsCountsAndReports) {
  Pictures files{{"p16.pcx", pcx_picture(16, 16, [](int x, int y) { return x ^ y; })},
                 {"p20.pcx", pcx_picture(20, 20, [](int x, int) { return x & 3; })}};
  struct Case {
    const char* source;
    const char* message;  // null: assembles, and `size` is what SIZEOF gives
    int size;
  };
  // Output starts at offset 0, so the .dw SIZEOF(c) after each source lands at offset `size`. A
  // 20x20 picture holds two whole characters each way, hence 4 * 32.
  const Case cases[] = {
      {"c: .incchr \"p20.pcx\"", nullptr, 4 * 32},  // partial characters dropped
      {"c: .incchr \"p16.pcx\", 1, 2", nullptr, 2 * 32},
      {"c: .incchr \"p16.pcx\", 8, 0, 1, 2", nullptr, 2 * 32},
      {"c: .incspr \"p20.pcx\"", nullptr, 128},
      {"c: .inctile \"p16.pcx\", 0, 0, 1, 1", nullptr, 128},
      {"c: .incbat \"p16.pcx\", 0, 1, 1", nullptr, 2},
      {"c: .incchr \"p16.pcx\", 8, 8, 2, 2", "Coordinates out of range!", 0},
      {"c: .incchr \"p16.pcx\", -8, 0, 1, 1", "Coordinates out of range!", 0},
      {"c: .incchr \"p16.pcx\", 0, 0, 1, -1", "Coordinates out of range!", 0},
      {"c: .incspr \"p16.pcx\", 2, 1", "Coordinates out of range!", 0},
      {"c: .incchr \"p16.pcx\", 1", "Invalid number of arguments!", 0},
      {"c: .incchr \"p16.pcx\", 0, 0, 1, 1, 1, 1, 1, 1", "Invalid number of arguments!", 0},
      {"c: .incbat \"p16.pcx\"", "Invalid number of arguments!", 0},
      {"c: .incbat \"p16.pcx\", 0, 1", "Invalid number of arguments!", 0},
      {"c: .incpal \"p16.pcx\", 1, 1, 1", "Invalid number of arguments!", 0},
      {"c: .incchr \"p16.pcx\" 1", "Syntax error!", 0},
      {"c: .incchr p16.pcx", "Incorrect string syntax!", 0},
      {"c: .incchr \"none.pcx\"", "Can not open file!", 0},
  };
  for (const Case& c : cases) {
    Result run = assemble_with(files, std::string(c.source) + "\n .dw SIZEOF(c)\n");
    if (c.message) {
      EXPECT_TRUE(run.reported(c.message)) << c.source << "\n" << run.out;
    } else {
      ASSERT_TRUE(clean(run)) << c.source << "\n" << run.out;
      // The word is little-endian: 128 reads back as 80 00.
      EXPECT_EQ(image_bytes(run, c.size, 2), (std::vector<uint8_t>{static_cast<uint8_t>(c.size),
                                                                    static_cast<uint8_t>(c.size >> 8)}))
          << c.source;
    }
  }
}

TEST(Palettes, DefpalColourWords) {
  struct Case {
    const char* operand;
    const char* bytes;
  };
  // Each of the three low digits keeps its low three bits. The top one goes to bits 3-5, the
  // middle to 6-8 and the low one to 0-2, so $123 gives 1<<3 | 2<<6 | 3 = 0x8B. In $F888 every
  // digit masks to 0.
  for (const Case c : {Case{"$0777", "FF 01"}, Case{"$0700", "38 00"}, Case{"$0070", "C0 01"},
                       Case{"$0007", "07 00"}, Case{"$F888", "00 00"}, Case{"$123, $456 ; two", "8B 00 66 01"}}) {
    wright::test::expect_bytes(std::string(" .defpal ") + c.operand, c.bytes);
  }
  // A stray bracket after the operand must be a syntax error rather than being ignored.
  wright::test::expect_report(" .defpal $777]", "Syntax error!");
}

std::vector<uint8_t> palette_picture() {
  std::vector<uint8_t> palette(768, 0);
  const uint8_t entries[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {31, 32, 224}};
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++) palette[(32 + i) * 3 + k] = entries[i][k];
  // Entry 255 gets full values, so the last of all 256 colours reads FF 01.
  palette[765] = palette[766] = palette[767] = 255;
  return pcx_picture(16, 16, [](int, int) { return 0; }, palette);
}

std::vector<uint8_t> two_plane_picture() {
  wright::test::PcxHeader h;
  h.bits = 1;
  h.planes = 2;
  // Sixteen header colours of three components, every value 0xE0 or above.
  for (int i = 0; i < 48; i++) h.palette16[i] = static_cast<uint8_t>(0xE0 + i % 32);
  std::vector<uint8_t> file = wright::test::pcx_header(h);
  // Sixteen rows of four bytes, two per 1-bit plane, all colour 0.
  for (int y = 0; y < 16; y++) wright::test::pcx_rle(file, {0, 0, 0, 0});
  return file;
}

TEST(Palettes, IncpalRangesAndColours) {
  Pictures files{{"pal.pcx", palette_picture()}, {"planar.pcx", two_plane_picture()}};
  Result run = assemble_with(files,
                          "p2: .incpal \"pal.pcx\", 2\n"
                          "all: .incpal \"pal.pcx\"\n"
                          "pl: .incpal \"planar.pcx\", 2\n"
                          "pl16: .incpal \"planar.pcx\"\n"
                          " .dw SIZEOF(p2), SIZEOF(all), SIZEOF(pl16)\n");
  ASSERT_TRUE(clean(run)) << run.out;
  // Each component keeps its top three bits. Entry 35 (31, 32, 224) gives 0, 1 and 7, packed as
  // 0<<3 | 1<<6 | 7 = 0x47. The other twelve colours of palette 2 are zero.
  EXPECT_EQ(image_bytes(run, 0, 32), hex("38 00 C0 01 07 00 47 00" + repeat(" 00", 24)));
  EXPECT_EQ(image_bytes(run, 32 + 510, 2), hex("FF 01")) << "the last of 256 colours";
  EXPECT_EQ(image_bytes(run, 32 + 512, 32), hex(repeat("00", 32))) << "a planar picture has 16 colours";
  // Two 1-bit planes give 4 colours; header values of 0xE0 and above map every component to 7,
  // giving 0x1FF.
  EXPECT_EQ(image_bytes(run, 32 + 512 + 32, 10), hex("FF 01 FF 01 FF 01 FF 01 00 00"))
      << "4 colours from the header, the rest black";
  // SIZEOF gives 32, 512 and 32 bytes.
  EXPECT_EQ(image_bytes(run, 32 + 512 + 32 + 32, 6), hex("20 00 00 02 20 00"));

  // Each argument list must draw the palette range report rather than assemble.
  for (const char* args : {"15, 2", "-1", "2, 0", "0, 17", "16"}) {
    Result bad = assemble_with(files, std::string(" .incpal \"pal.pcx\", ") + args + "\n");
    EXPECT_TRUE(bad.reported("Palette index out of range!")) << args << "\n" << bad.out;
  }
}

std::vector<uint8_t> bat_picture(bool mixed) {
  // Every pixel is palette 1 with colour x; the mixed picture alone puts palette 2 at pixel
  // (11,3).
  return pcx_picture(16, 16, [mixed](int x, int y) { return (mixed && x == 11 && y == 3 ? 0x20 : 0x10) | (x & 15); });
}

TEST(Bat, EntriesAndPalettes) {
  Pictures files{{"bat.pcx", bat_picture(false)}, {"mixed.pcx", bat_picture(true)}};
  Result run = assemble_with(files,
                          " .incbat \"bat.pcx\", $1000, 0, 0, 2, 1\n"
                          " .incbat \"bat.pcx\", $1000, 2, 2\n"
                          " .incbat \"bat.pcx\", $FFF0\n nop\n");
  ASSERT_TRUE(clean(run)) << run.out;
  // Each entry is palette << 12 | VRAM / 16. $1000 gives character $100, so entry $1100 reads 00
  // 11. $FFF0 gives $FFF, and the next three wrap to $000, $001 and $002.
  EXPECT_EQ(image_bytes(run, 0, 21), hex("00 11 01 11  00 11 01 11 02 11 03 11  FF 1F 00 10 01 10 02 10  EA"))
      << "character numbers keep 12 bits";

  // Pixel (11,3) lies in the cell covering pixels 8 to 15 and 0 to 7, so that single cell mixes
  // palettes 1 and 2.
  Result mixed = assemble_with(files, " .list\n .incbat \"mixed.pcx\", $1000\nafter: nop\n", "pcewright", {"-l", "3"});
  // the cell's place among the entries, its pixels and its two palettes
  EXPECT_TRUE(
      mixed.reported("Invalid color index found: the cell at column 1, row 0 (pixels 8,0 to 15,7) mixes palettes 1 and 2!"))
      << mixed.out;
  // Starting at pixel 8 and taking 2 x 2 cells, x == 20 falls in both cells of the right column,
  // so two cells mix palettes 1 and 3. Pixel (4,12) lies outside the region.
  Pictures many{{"many.pcx", pcx_picture(24, 16, [](int x, int y) { return x == 20 || (x == 4 && y == 12) ? 0x30 : 0x10; })}};
  Result three = assemble_with(many, " .incbat \"many.pcx\", $1000, 8, 0, 2, 2\n");
  EXPECT_TRUE(three.reported("Invalid color index found: the cell at column 1, row 0 (pixels 16,0 to 23,7) "
                             "mixes palettes 1 and 3, and 1 more cells do!"))
      << three.out;
  // Four two-byte entries from the 16x16 picture put `after` 8 bytes on.
  EXPECT_NE(mixed.text("test.lst").find("00:E008  EA        after:"), std::string::npos)
      << "the entries are still stored\n" << mixed.text("test.lst");
}

TEST(Bat, AtMost8192Entries) {
  Pictures files{{"huge.pcx", pcx_picture(1024, 768, [](int, int) { return 0; })}};
  // 1024 x 768 pixels make 128 x 96 = 12288 cells, above the limit.
  Result big = assemble_with(files, "b: .incbat \"huge.pcx\", 0\nafter: nop\n .dw after\n");
  EXPECT_TRUE(big.reported("BAT too big, max. 8192 entries!")) << big.out;
  // A 128 x 64 region is exactly 8192 entries, which is still accepted.
  Result fits = assemble_with(files, " .incbat \"huge.pcx\", 0, 0, 0, 128, 64\n nop\n");
  EXPECT_TRUE(clean(fits)) << fits.out;
}

TEST(Attributes, VramPalAndSizeOnLabels) {
  Pictures files{{"sprite.pcx", sprite_picture()}};
  std::string rows = "1,2,3,4,5,6,7,8";
  // .vram and .pal attach to the most recent label (spr here); chr gives its VRAM address and
  // palette inline before the rows; late carries no colon.
  Result run = assemble_with(files,
                          "spr: .incspr \"sprite.pcx\"\n"
                          " .vram $5000\n"
                          " .pal 3\n"
                          "chr: .defchr $7EFF, 15, " + rows + "\n"
                          "late .vram $1234\n"
                          " .incchr \"sprite.pcx\", 1, 1\n"
                          " .dw VRAM(spr), PAL(spr), SIZEOF(spr), VRAM(chr), PAL(chr), SIZEOF(chr), VRAM(late)\n");
  ASSERT_TRUE(clean(run)) << run.out;
  // The .dw follows 128 sprite bytes and two 32-byte characters. It reads $5000, 3, 128, $7EFF,
  // 15, 32 and $1234; $7EFF is accepted where $7F00 is not.
  EXPECT_EQ(image_bytes(run, 128 + 32 + 32, 14), hex("00 50 03 00 80 00 FF 7E 0F 00 20 00 34 12"));

  struct Case {
    const char* source;
    const char* message;
  };
  for (const Case c : {Case{" .vram $100", "No label!"}, Case{" .pal 1", "No label!"},
                       Case{"lbl .vram $7F00", "Incorrect VRAM address!"}, Case{"lbl .vram -1", "Incorrect VRAM address!"},
                       Case{"lbl .pal 16", "Incorrect palette index!"},
                       Case{"lbl .defchr $7F00, 0, 1,2,3,4,5,6,7,8", "Incorrect VRAM address!"},
                       Case{"lbl .defchr 0, 16, 1,2,3,4,5,6,7,8", "Incorrect palette index!"},
                       Case{"lbl .defspr -2, 0, 1", "Incorrect VRAM address!"},
                       Case{" .vram $100\n", "Unknown instruction!"}}) {
    // Only the last case runs under the NES profile, where .vram is not an instruction.
    bool nes = std::string(c.message) == "Unknown instruction!";
    Result bad = assemble_with({}, std::string(c.source) + "\n", nes ? "neswright" : "pcewright");
    EXPECT_TRUE(bad.reported(c.message)) << c.source << "\n" << bad.out;
  }
}

TEST(NesProfile, HasNoPceGraphicsDirectives) {
  for (const char* line : {" .incspr \"x.pcx\"", " .inctile \"x.pcx\"", " .incmap \"x.pcx\", t", " .incpal \"x.pcx\"",
                           " .incbat \"x.pcx\", 0", " .defpal $777", " .pal 1"})
    wright::test::expect_report(line, "Unknown instruction!", "neswright");
}

// Table: colours 1, 2, 3, 4, 1; map: 3, 1, 9, 2.
const Pictures TILE_FILES{{"table.pcx", table_picture()}, {"map.pcx", map_picture()}};

TEST(TileMaps, NumbersFromTheTable) {
  // The table's five tiles are 640 bytes. whole maps colours 3 and 1 to tiles 2 and 4, since
  // colour 1 is found at 0 and 4. From tiles+256 (two tiles on) they become 0 and 2. At tiles+512
  // colour 1 is tile 0.
  Result run = assemble_with(TILE_FILES,
                          "tiles: .inctile \"table.pcx\"\n"
                          "whole: .incmap \"map.pcx\", 0, 0, 2, 1, tiles\n"
                          " .incmap \"map.pcx\", 0, 0, 2, 1, tiles+256\n"
                          " .incmap \"map.pcx\", 16, 0, 1, 1, tiles+128*4\n"
                          " .dw SIZEOF(tiles), SIZEOF(whole)\n");
  ASSERT_TRUE(clean(run)) << run.out;
  // After the three maps (2 + 2 + 1 bytes) come SIZEOF(tiles) = 0x280 and SIZEOF(whole) = 5.
  EXPECT_EQ(image_bytes(run, 640, 9), hex("02 04  00 02  00  80 02 05 00"))
      << "a tile found twice gives its higher number; numbers count from the reference; the maps after "
         "the label add to its size";

  // the label alone on the line before, as keldra writes it, names the table too; one with
  // anything between them does not
  Result apart = assemble_with(TILE_FILES,
                               " .data\n_tiles:\n\t.inctile \"table.pcx\"\n"
                               "whole: .incmap \"map.pcx\", 0, 0, 2, 1, _tiles\n");
  ASSERT_TRUE(clean(apart)) << apart.out;
  EXPECT_EQ(image_bytes(apart, 640, 2), hex("02 04"));
  // The .db between the label and .inctile stops the label from naming the table.
  Result between = assemble_with(TILE_FILES, "tiles:\n .db 1\n .inctile \"table.pcx\"\n .incmap \"map.pcx\", tiles\n");
  EXPECT_TRUE(between.reported("Incorrect tile table reference!")) << between.out;

  // The whole map includes the colour 9 tile, which no table tile holds.
  Result missing = assemble_with(TILE_FILES, "tiles: .inctile \"table.pcx\"\n .incmap \"map.pcx\", tiles\n");
  EXPECT_TRUE(missing.reported("One or more tiles didn't match!")) << missing.out;
}

TEST(TileMaps, BadReferences) {
  struct Case {
    const char* source;
    const char* message;
  };
  const std::string table = "tiles: .inctile \"table.pcx\"\n";
  // The cases cover a reference off a tile boundary, one past the fifth tile, one before the
  // table, a non-table label, an undefined name, a plain number, two labels, a region outside the
  // picture and too few arguments.
  const Case cases[] = {
      {" .incmap \"map.pcx\", 0, 0, 1, 1, tiles+1", "Incorrect tile table reference!"},
      {" .incmap \"map.pcx\", 0, 0, 1, 1, tiles+128*5", "Incorrect tile table reference!"},
      {" .incmap \"map.pcx\", 0, 0, 1, 1, tiles-128", "Incorrect tile table reference!"},
      {"data: .db 1\n .incmap \"map.pcx\", 0, 0, 1, 1, data", "Incorrect tile table reference!"},
      {" .incmap \"map.pcx\", 0, 0, 1, 1, nowhere", "Tile table undefined!"},
      {" .incmap \"map.pcx\", 0, 0, 1, 1, 0", "No tile table reference!"},
      {" .incmap \"map.pcx\", 0, 0, 1, 1, tiles+data\ndata: .db 1", "Too many tile table references!"},
      {" .incmap \"map.pcx\", 1, 2, tiles", "Coordinates out of range!"},
      {" .incmap \"map.pcx\"", "Invalid number of arguments!"},
  };
  for (const Case& c : cases) {
    Result run = assemble_with(TILE_FILES, table + c.source + "\n");
    EXPECT_TRUE(run.reported(c.message)) << c.source << "\n" << run.out;
  }
  // the table is made only when the final pass reaches it
  Result early = assemble_with(TILE_FILES, " .incmap \"map.pcx\", 0, 0, 1, 1, tiles\n" + table);
  // The missing table also leaves the map unmatched, so both reports appear.
  EXPECT_TRUE(early.reported("Tile table has not been compiled yet!")) << early.out;
  EXPECT_TRUE(early.reported("One or more tiles didn't match!")) << early.out;
}

TEST(TileMaps, OnlyTheFirst256TilesFromTheReferenceAreIndexed) {
  // 20 x 15 = 300 tiles, each showing its own number.
  Pictures files{{"big.pcx", numbered_tiles(320, 240, [](int n) { return n; })}};
  Result run = assemble_with(files,
                          "tiles: .inctile \"big.pcx\"\n"
                          " .incmap \"big.pcx\", 0, 0, 1, 1, tiles\n"
                          " .incmap \"big.pcx\", 240, 192, 1, 1, tiles\n"
                          " .incmap \"big.pcx\", 0, 208, 1, 1, tiles+128*100\n"
                          " nop\n");
  ASSERT_TRUE(clean(run)) << run.out;
  // The table ends at 300 * 128. Pixel (240,192) is tile 12 * 20 + 15 = 255, and (0,208) is tile
  // 260, which counts as 160 = 0xA0 from tile 100.
  EXPECT_EQ(image_bytes(run, 300 * 128, 4), hex("00 FF A0 EA")) << "tiles 0, 255, and 260 from tile 100";
  Result beyond = assemble_with(files, "tiles: .inctile \"big.pcx\"\n .incmap \"big.pcx\", 0, 208, 1, 1, tiles\n");
  // Numbered from the table's start, tile 260 is past the first 256.
  EXPECT_TRUE(beyond.reported("One or more tiles didn't match!")) << "tile 260 is not indexed\n" << beyond.out;
}

TEST(TileMaps, MapAcrossABankEnd) {
  Result run = assemble_with(TILE_FILES,
                          "tiles: .inctile \"table.pcx\"\n"
                          " .org $FFFF\n"
                          " .incmap \"map.pcx\", 0, 0, 2, 1, tiles\n"
                          " nop\n");
  ASSERT_TRUE(clean(run)) << run.out;
  // $FFFF is offset $1FFF of an 8 KB bank, so the second map byte and the NOP start the next bank,
  // contiguous in the raw image.
  EXPECT_EQ(image_bytes(run, 0x1FFF, 3), hex("02 04 EA"));
}

TEST(TileMaps, LargePictureIsFast) {
  // 64 x 32 = 2048 tiles whose contents repeat every 200.
  Pictures files{{"big.pcx", numbered_tiles(1024, 512, [](int n) { return n % 200; })}};
  auto start = std::chrono::steady_clock::now();
  Result run = assemble_with(files,
                          "tiles: .inctile \"big.pcx\"\n"
                          "map: .incmap \"big.pcx\", tiles\n"
                          " .dw SIZEOF(map)\n");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(clean(run)) << run.out;
  const int map = 2048 * 128;
  // Only tiles 0 to 255 are indexed and the higher number wins, so tiles 0 and 1 map to 200 and
  // 201.
  EXPECT_EQ(image_bytes(run, map, 2), hex("C8 C9")) << "tiles 200 and 201 repeat tiles 0 and 1";
  // Tile 56 has twin 256, which is not indexed, so it keeps 56.
  EXPECT_EQ(image_bytes(run, map + 56, 1), hex("38"));
  // Tile 2047 holds 47, whose highest indexed twin is 247 (0xF7); SIZEOF(map) then reads 2048.
  EXPECT_EQ(image_bytes(run, map + 2047, 3), hex("F7 00 08"));
  EXPECT_LT(seconds, 1.0) << "2048 tiles cut and mapped";
}

}  // namespace
