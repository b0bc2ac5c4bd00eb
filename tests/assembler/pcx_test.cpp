// The PCX loader: pictures written by Pillow and by hand, every header check, broken files,
// the one-picture cache, and the tile checksum.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"
#include "harness.h"
#include "pce.h"
#include "pcx.h"
#include "pcx_writer.h"

namespace {

namespace fs = std::filesystem;
using wright::Picture;
using wright::test::PcxHeader;
using wright::test::pcx_header;
using wright::test::pcx_picture;
using wright::test::pcx_rle;

// The pictures live beside this source file and are found through `__FILE__`, so these tests need
// the source tree at the path the compiler saw.
const fs::path PICTURES = fs::path(__FILE__).parent_path() / "pictures";

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector, because the
// failed stream yields no characters.
std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes `bytes` as a file; returns the message ("" for success).
std::string decode(const std::vector<uint8_t>& bytes, Picture& picture) {
  // `decode_pcx` reads from a `FILE*`, so the bytes go through an anonymous temporary file that is
  // rewound before decoding; empty input leaves the file empty, which is how the empty-file case
  // is made.
  std::FILE* file = std::tmpfile();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  std::string message = wright::decode_pcx(file, picture);
  std::fclose(file);
  return message;
}

// The braces make a one-element vector holding the 12 mark, not 12 zeros. The 768 palette bytes
// that follow count up from `first` and wrap at 256: `first` 5 gives 5, 6, 7, and so on.
std::vector<uint8_t> palette_tail(int first) {
  std::vector<uint8_t> out{12};
  for (int i = 0; i < 768; i++) out.push_back(static_cast<uint8_t>(first + i));
  return out;
}

// Pictures saved by Pillow's PCX writer and planar pictures built by tests/assembler/pictures/make_pictures.py
// decode to the pixels and palette they were saved with.
TEST(PcxLoader, PicturesFromOtherWritersDecodeExactly) {
  struct Case {
    const char* name;
    int colors;
  };
  // `colors` is the count the decoder must report: 256 for the 8-bit files and 16 for the 1-bit
  // and planar ones.
  for (const Case c : {Case{"pillow_p_odd", 256}, Case{"pillow_p_runs", 256}, Case{"pillow_l", 256},
                       Case{"pillow_1", 16}, Case{"planes4", 16}, Case{"planes2", 16}}) {
    SCOPED_TRACE(c.name);
    // An .expect file holds the width and height as little-endian 16-bit values, then width ×
    // height pixels, then 768 palette bytes; the size check below relies on that layout.
    std::vector<uint8_t> want = read_file(PICTURES / (std::string(c.name) + ".expect"));
    ASSERT_GT(want.size(), 4u);
    int width = want[0] | want[1] << 8, height = want[2] | want[3] << 8;
    ASSERT_EQ(want.size(), 4u + static_cast<size_t>(width) * height + 768);
    Picture p;
    ASSERT_EQ(decode(read_file(PICTURES / (std::string(c.name) + ".pcx")), p), "");
    // The decoder pads odd widths to even and indexes rows with `p.width`, while the .expect file
    // stores the unpadded width. A width of 33 gives a stride of 34, so only the visible columns
    // are compared.
    EXPECT_EQ(p.width, width + (width & 1));
    EXPECT_EQ(p.height, height);
    EXPECT_EQ(p.colors, c.colors);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        ASSERT_EQ(p.pixels[static_cast<size_t>(y) * p.width + x], want[4 + y * width + x]) << x << "," << y;
    std::vector<uint8_t> palette(want.end() - 768, want.end());
    EXPECT_EQ(std::vector<uint8_t>(p.palette.begin(), p.palette.end()), palette);
  }
}

// Pillow's 24-bit colour file is refused with the generic format message, not an encoding one.
TEST(PcxLoader, RefusesPillowsRgbPicture) {
  Picture p;
  EXPECT_EQ(decode(read_file(PICTURES / "pillow_rgb.pcx"), p), "Unsupported or invalid PCX format!");
}

// The box starts at (10, 20), not at the origin, so the decoder must take the size as max − min +
// 1. `sized(16, 16)` gives x_max 25 and y_max 35.
PcxHeader sized(int width, int height) {
  PcxHeader h;
  h.x_min = 10;
  h.y_min = 20;
  h.x_max = 10 + width - 1;
  h.y_max = 20 + height - 1;
  return h;
}

// A 256-colour file with a header and all-zero pixels of the header's size.
std::vector<uint8_t> flat_file(PcxHeader h) {
  std::vector<uint8_t> file = pcx_header(h);
  int width = h.x_max - h.x_min + 1, height = h.y_max - h.y_min + 1;
  // The width is rounded up to even as the decoder does. When the width or height is not positive,
  // no pixel data is written, so only the header check can fail.
  width += width & 1;
  if (width > 0 && height > 0) pcx_rle(file, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0));
  std::vector<uint8_t> tail = palette_tail(0);
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

TEST(PcxLoader, HeaderChecksAndLimits) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* message;
  };
  // Copies the header, applies `change` to the copy and builds a flat file from it.
  auto with = [](PcxHeader h, auto change) {
    change(h);
    return flat_file(h);
  };
  // The rounding to even happens before the limit checks, so 1025 fails as 1026 and 15 passes as
  // 16. With x_max 2 and x_min 10 the width is 2 − 10 + 1 = −7, which is reported as too small.
  std::vector<Case> cases = {
      {"short header", std::vector<uint8_t>(100, 0), "Unsupported or invalid PCX format!"},
      {"empty file", {}, "Unsupported or invalid PCX format!"},
      {"8 bits, 2 planes", with(sized(16, 16), [](PcxHeader& h) { h.planes = 2; }),
       "Unsupported or invalid PCX format!"},
      {"4 bits", with(sized(16, 16), [](PcxHeader& h) { h.bits = 4; }), "Unsupported or invalid PCX format!"},
      {"1 bit, 5 planes", with(sized(16, 16), [](PcxHeader& h) { h.bits = 1, h.planes = 5; }),
       "Unsupported or invalid PCX format!"},
      {"1 bit, 0 planes", with(sized(16, 16), [](PcxHeader& h) { h.bits = 1, h.planes = 0; }),
       "Unsupported or invalid PCX format!"},
      {"encoding 2", with(sized(16, 16), [](PcxHeader& h) { h.encoding = 2; }), "Unsupported PCX encoding scheme!"},
      {"planar unencoded", with(sized(16, 16), [](PcxHeader& h) { h.bits = 1, h.planes = 4, h.encoding = 0; }),
       "Unsupported PCX encoding scheme!"},
      {"1026 wide", flat_file(sized(1026, 768)), "Picture size too big, max. 1024x768!"},
      {"1025 wide counts as 1026", flat_file(sized(1025, 16)), "Picture size too big, max. 1024x768!"},
      {"769 high", flat_file(sized(16, 769)), "Picture size too big, max. 1024x768!"},
      {"15 high", flat_file(sized(16, 15)), "Picture size too small, min. 16x16!"},
      {"14 wide", flat_file(sized(14, 16)), "Picture size too small, min. 16x16!"},
      {"x max before x min", with(sized(16, 16), [](PcxHeader& h) { h.x_max = 2; }),
       "Picture size too small, min. 16x16!"},
      {"1024 x 768", flat_file(sized(1024, 768)), ""},
      {"15 wide counts as 16", flat_file(sized(15, 16)), ""},
  };
  for (const Case& c : cases) {
    Picture p;
    EXPECT_EQ(decode(c.file, p), c.message) << c.what;
  }
}

TEST(PcxLoader, OddWidthIsMadeEven) {
  Picture p;
  // Each pixel is x + 1 and rows are padded to 34 with 0: index 32 holds 33, index 33 is padding
  // and index 34 is the second row's first pixel, 1.
  ASSERT_EQ(decode(pcx_picture(33, 16, [](int x, int) { return x + 1; }), p), "");
  EXPECT_EQ(p.width, 34);
  EXPECT_EQ(p.pixels[32], 33);
  EXPECT_EQ(p.pixels[33], 0) << "the padding byte of each row";
  EXPECT_EQ(p.pixels[34], 1) << "the second row starts after it";
}

// Truncated, overlong and malformed data: a message, no read past the end.
TEST(PcxLoader, BrokenData) {
  std::vector<uint8_t> good = pcx_picture(16, 16, [](int x, int y) { return x * 16 + y; });
  // The last 769 bytes are the 12 mark and the palette, so this offset is where the pixel data
  // ends.
  size_t pixels_end = good.size() - 769;
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* message;
  };
  std::vector<Case> cases;
  // 200 bytes are the 128-byte header plus 72 bytes of coded pixels, so the file ends inside the
  // pixel data.
  cases.push_back({"data cut in the middle", std::vector<uint8_t>(good.begin(), good.begin() + 200),
                   "PCX picture data truncated!"});
  cases.push_back({"no palette", std::vector<uint8_t>(good.begin(), good.begin() + pixels_end),
                   "PCX palette missing!"});
  cases.push_back({"palette cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), "PCX palette missing!"});
  std::vector<uint8_t> count_at_end = pcx_header(sized(16, 16));
  // 255 pixels are coded as runs of 63, 63, 63, 63 and 3; the 256th pixel is given only its count
  // byte before the end of the file.
  pcx_rle(count_at_end, std::vector<uint8_t>(255, 7));
  count_at_end.push_back(0xC1);  // the count of the last pixel, without its value
  cases.push_back({"count without value", count_at_end, "PCX picture data truncated!"});
  PcxHeader planar = sized(16, 16);
  planar.bits = 1;
  planar.planes = 4;
  std::vector<uint8_t> planar_short = pcx_header(planar);
  // Sixteen 1-bit pixels need 2 bytes per plane, so each row is 4 planes × 2 = 8 bytes; only 15 of
  // the 16 rows are written.
  pcx_rle(planar_short, std::vector<uint8_t>(8 * 15, 0xFF));
  cases.push_back({"planar rows missing", planar_short, "PCX picture data truncated!"});
  for (const Case& c : cases) {
    Picture p;
    EXPECT_EQ(decode(c.file, p), c.message) << c.what;
  }
}

TEST(PcxLoader, RunsCrossRowsAndExtraPixelsAreDropped) {
  // 0xFF is 0xC0 | 63, a run of 63. Four of these plus a run of 8 (0xC8) cover 260 pixels. Pixel
  // 63 begins the second run, in row 3 of a 16-wide picture. Pixels 252 to 255 take the last run's
  // value 9.
  std::vector<uint8_t> file = pcx_header(sized(16, 16));
  // 4 runs of 63 and one of 8 = 260 pixels: the last 4 fall outside the picture
  for (int i = 0; i < 4; i++) file.insert(file.end(), {0xFF, static_cast<uint8_t>(i + 1)});
  file.insert(file.end(), {0xC8, 9});
  std::vector<uint8_t> tail = palette_tail(5);
  file.insert(file.end(), tail.begin(), tail.end());
  Picture p;
  ASSERT_EQ(decode(file, p), "");
  EXPECT_EQ(p.pixels[62], 1);
  EXPECT_EQ(p.pixels[63], 2) << "the second run starts in row 3 and crosses into row 4";
  EXPECT_EQ(p.pixels[252], 9);
  EXPECT_EQ(p.pixels[255], 9);
  // The palette can only read as 5 if the decoder skipped the four extra pixels before looking for
  // the mark.
  EXPECT_EQ(p.palette[0], 5) << "the palette follows the dropped pixels";
}

TEST(PcxLoader, UnencodedPictureAndBytesBeforeThePaletteMark) {
  PcxHeader h = sized(16, 16);
  // Encoding 0 stores the pixels raw: 256 bytes counting down from 255. The three bytes placed
  // before the mark must be skipped, not taken as the palette.
  h.encoding = 0;
  std::vector<uint8_t> file = pcx_header(h);
  for (int i = 0; i < 256; i++) file.push_back(static_cast<uint8_t>(255 - i));
  file.insert(file.end(), {0, 1, 2});  // skipped up to the mark
  std::vector<uint8_t> tail = palette_tail(40);
  file.insert(file.end(), tail.begin(), tail.end());
  Picture p;
  ASSERT_EQ(decode(file, p), "");
  EXPECT_EQ(p.pixels[0], 255);
  EXPECT_EQ(p.pixels[255], 0);
  EXPECT_EQ(p.colors, 256);
  EXPECT_EQ(p.palette[0], 40);
  // The palette bytes wrap as uint8: 40 + 767 = 807 is stored as 39.
  EXPECT_EQ(p.palette[767], static_cast<uint8_t>(40 + 767));
}

// Lines longer than the pixels need (as the header's line length says) are skipped to their end.
TEST(PcxLoader, LongerLinesFromTheHeader) {
  PcxHeader h = sized(16, 16);
  // With 20 bytes per line, each row carries 4 filler bytes of 0xEE after its 16 pixels. Checking
  // each row's last pixel shows that no filler spilled into the next row.
  h.bytes_per_line = 20;
  std::vector<uint8_t> file = pcx_header(h);
  for (int y = 0; y < 16; y++) {
    std::vector<uint8_t> row(20, 0xEE);
    for (int x = 0; x < 16; x++) row[x] = static_cast<uint8_t>(y);
    pcx_rle(file, row);
  }
  std::vector<uint8_t> tail = palette_tail(0);
  file.insert(file.end(), tail.begin(), tail.end());
  Picture p;
  ASSERT_EQ(decode(file, p), "");
  for (int y = 0; y < 16; y++) EXPECT_EQ(p.pixels[y * 16 + 15], y);
}

TEST(PcxLoader, TwoPlanesGiveFourColoursAndTheHeaderPalette) {
  PcxHeader h = sized(16, 16);
  h.bits = 1;
  h.planes = 2;
  // Only the first 12 of these header palette bytes, 4 colours × 3, should reach the picture:
  // `palette[11]` is 111 and `palette[12]` stays 0.
  for (int i = 0; i < 48; i++) h.palette16[i] = static_cast<uint8_t>(100 + i);
  std::vector<uint8_t> file = pcx_header(h);
  // each row: plane 0 then plane 1, two bytes each
  for (int y = 0; y < 16; y++) pcx_rle(file, {0xAA, 0xAA, 0xCC, 0xCC});
  Picture p;
  ASSERT_EQ(decode(file, p), "");
  EXPECT_EQ(p.colors, 16);
  std::vector<uint8_t> row(p.pixels.begin(), p.pixels.begin() + 4);
  EXPECT_EQ(row, (std::vector<uint8_t>{3, 2, 1, 0}));
  EXPECT_EQ(p.palette[11], 111);
  EXPECT_EQ(p.palette[12], 0) << "only 4 colours come from the header";
}

// One picture is kept: the same name, in any case, does not read the file again.
TEST(PcxLoader, CachesTheCurrentPicture) {
  wright::test::Scratch s;
  std::vector<uint8_t> bytes = pcx_picture(16, 16, [](int x, int) { return x; });
  s.write_bytes("a.pcx", bytes);
  std::string a = (s.dir() / "a.pcx").string();
  std::ostringstream out;
  // The assembler's messages go to `out`, so the test can check that a load printed nothing.
  auto owned = std::make_unique<wright::Assembler>(wright::pce_profile, out);
  wright::Assembler& as = *owned;
  ASSERT_TRUE(wright::load_picture(as, a));
  // The file is deleted, so the next load can only succeed from the kept picture.
  fs::remove(a);
  std::string upper = a;
  // The path is upper-cased to show that names are compared without regard to case.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(wright::load_picture(as, upper)) << "still loaded";
  EXPECT_EQ(out.str(), "");
  // Loading a file that does not exist fails, reports the open error and drops the kept picture.
  // After that, `a` has to be read again, and it is gone.
  EXPECT_FALSE(wright::load_picture(as, (s.dir() / "b.pcx").string()));
  EXPECT_NE(out.str().find("Can not open file!"), std::string::npos);
  EXPECT_FALSE(wright::load_picture(as, a)) << "the failed load released the picture";
  EXPECT_EQ(as.gfx.picture.name, "");
}

TEST(TileCrc, KnownValues) {
  // These pinned values catch any change in how `tile_crc` computes its result; 128 zero bytes and
  // an empty span both give 0.
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(wright::tile_crc(abc), 0x9FF359u);
  std::vector<uint8_t> zeros(128, 0);
  EXPECT_EQ(wright::tile_crc(zeros), 0u);
  EXPECT_EQ(wright::tile_crc({}), 0u);
}

}  // namespace
