/*
 * Reads PCX pictures for the graphics directives and turns them into ROM data: decode_pcx fills a
 * Picture from 8-bit chunky or 1- to 4-plane files, load_picture keeps one picture cached by name
 * in the assembler's graphics state, and read_graphics_args parses a directive's file name and
 * numbers before loading it. get_tile_region and put_tiles then cut the picture into square tiles
 * and hand each one to a profile packer. For INCMAP, index_tile_table hashes a table of tiles
 * already placed in the ROM image with a CRC-24 so that match_tile can find a packed tile's
 * number; both act only in the final pass, when the image holds the table's bytes.
 */
#include "pcx.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "assembler.h"

namespace wright {

namespace {

constexpr int PCX_HEADER_SIZE = 128;
constexpr int FILE_NAME_MAX = 127;
constexpr int PALETTE_MARK = 12;

// Builds the byte table for tile_crc: entry i is i moved to the top of a 24-bit register and run
// through eight shift steps, XORing in the polynomial whenever bit 23 was set before the shift.
constexpr std::array<uint32_t, 256> make_crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t crc = i << 16;
    for (int bit = 0; bit < 8; bit++) crc = (crc & 0x800000) ? (crc << 1) ^ 0x864CFB : crc << 1;
    table[i] = crc & 0xFFFFFF;
  }
  return table;
}
constexpr std::array<uint32_t, 256> CRC_TABLE = make_crc_table();

// Buffered bytes of an open file; get() is -1 at its end.
class ByteReader {
 public:
  explicit ByteReader(std::FILE* file) : file_(file) {}
  // Refills the 8192-byte buffer when it is used up; a read of zero bytes means end of file or an
  // error, and each later call tries to read again.
  int get() {
    if (pos_ == len_) {
      len_ = std::fread(buf_.data(), 1, buf_.size(), file_);
      pos_ = 0;
      if (len_ == 0) return -1;
    }
    return buf_[pos_++];
  }
  // Copies up to `n` bytes; returns how many there were.
  size_t read(uint8_t* out, size_t n) {
    size_t got = 0;
    for (int c; got < n && (c = get()) >= 0;) out[got++] = static_cast<uint8_t>(c);
    return got;
  }

 private:
  std::FILE* file_;
  std::array<uint8_t, 8192> buf_{};
  size_t len_ = 0, pos_ = 0;
};

unsigned le16(const uint8_t* p) { return p[0] | (p[1] << 8); }

// Reads the picture's rows into `row` one after the other, calling `done_row(y)` after each;
// run-length runs may cross rows. False when the data ends before the last row.
template <typename RowDone>
bool decode_rows(ByteReader& in, int encoding, std::vector<uint8_t>& row, int height, RowDone done_row) {
  size_t filled = 0;
  int y = 0;
  // Stores `count` copies of a value, handing each full row to done_row and starting the next, so
  // a run that passes a row end continues on the next row; copies past the last row are dropped.
  auto put = [&](uint8_t value, int count) {
    while (count-- > 0 && y < height) {
      row[filled++] = value;
      if (filled == row.size()) {
        done_row(y++);
        filled = 0;
      }
    }
  };
  while (y < height) {
    int b = in.get();
    if (b < 0) return false;
    // With run-length encoding, a byte with both top bits set holds a repeat count in its low six
    // bits for the byte after it: C3 05 gives three bytes of 05, and C0 gives none. Any other
    // byte, and every byte of an unencoded file, stands for itself.
    if (encoding == 1 && b >= 0xC0) {
      int value = in.get();
      if (value < 0) return false;
      put(static_cast<uint8_t>(value), b & 0x3F);
    } else {
      put(static_cast<uint8_t>(b), 1);
    }
  }
  return true;
}

}  // namespace

std::string decode_pcx(std::FILE* file, Picture& picture) {
  ByteReader in(file);
  std::array<uint8_t, PCX_HEADER_SIZE> header{};
  if (in.read(header.data(), header.size()) != header.size()) return "Unsupported or invalid PCX format!";
  int encoding = header[2];
  int bits = header[3];
  int planes = header[65];
  // The window's corners are inclusive, so xmin 0 and xmax 319 give a width of 320.
  int width = static_cast<int>(le16(&header[8])) - static_cast<int>(le16(&header[4])) + 1;
  int height = static_cast<int>(le16(&header[10])) - static_cast<int>(le16(&header[6])) + 1;
  int bytes_per_line = static_cast<int>(le16(&header[66]));
  // Odd widths are rounded up to keep Picture's width even: 17 becomes 18.
  if (width & 1) width++;
  if (width > PICTURE_WIDTH_MAX || height > PICTURE_HEIGHT_MAX) return "Picture size too big, max. 1024x768!";
  if (width < PICTURE_SIZE_MIN || height < PICTURE_SIZE_MIN) return "Picture size too small, min. 16x16!";

  // Only two layouts are taken: one byte per pixel in one plane, or one bit per pixel in 1 to 4
  // planes, each plane giving one bit of the colour.
  bool chunky = bits == 8 && planes == 1;
  bool planar = bits == 1 && planes >= 1 && planes <= 4;
  if (!chunky && !planar) return "Unsupported or invalid PCX format!";
  // Unencoded data is accepted only for the chunky layout; planar files must be run-length
  // encoded.
  if (encoding != 1 && !(chunky && encoding == 0)) return "Unsupported PCX encoding scheme!";

  // Rows are padded to the header's line length when that is longer than the pixels need.
  int plane_bytes = chunky ? width : (width + 7) / 8;
  // Planar example: width 18 needs (18+7)/8 = 3 bytes per plane; a header line length of 4 makes
  // each plane 4 bytes and, with 4 planes, the row buffer 16 bytes.
  plane_bytes = std::max(plane_bytes, bytes_per_line);
  std::vector<uint8_t> row;
  // Sizes come from the file, so an allocation failure is turned into a message instead of
  // escaping as an exception.
  try {
    picture.pixels.assign(static_cast<size_t>(width) * height, 0);
    row.resize(static_cast<size_t>(plane_bytes) * planes);
  } catch (const std::bad_alloc&) {
    return "Can not load file, not enough memory!";
  }
  picture.width = width;
  picture.height = height;

  if (chunky) {
    // Only the first `width` bytes of each decoded row are pixels; any padding up to the line
    // length is left out.
    bool complete = decode_rows(in, encoding, row, height, [&](int y) {
      std::copy_n(row.begin(), width, picture.pixels.begin() + static_cast<ptrdiff_t>(y) * width);
    });
    if (!complete) return "PCX picture data truncated!";
    int c;
    // The 256-colour palette follows its marker byte after the pixel data; bytes before the marker
    // are skipped.
    while ((c = in.get()) >= 0 && c != PALETTE_MARK) {
    }
    std::array<uint8_t, 768> palette{};
    // A file that ends before the marker or before all 768 red, green, blue bytes gives no
    // palette, and the picture's palette is left as it was.
    if (c < 0 || in.read(palette.data(), palette.size()) != palette.size()) return "PCX palette missing!";
    picture.palette = palette;
    picture.colors = 256;
    return "";
  }

  bool complete = decode_rows(in, encoding, row, height, [&](int y) {
    uint8_t* out = picture.pixels.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; x++) {
      int color = 0;
      for (int k = 0; k < planes; k++)
        if (row[static_cast<size_t>(k) * plane_bytes + x / 8] & (0x80 >> (x & 7))) color |= 1 << k;
      out[x] = static_cast<uint8_t>(color);
    }
  });
  if (!complete) return "PCX picture data truncated!";
  picture.palette.fill(0);
  // The header holds a 16-entry palette at offset 16; 3 << planes copies the entries the planes
  // can address, 6 bytes for 1 plane and 48 for 4.
  std::copy_n(header.begin() + 16, 3 << planes, picture.palette.begin());
  picture.colors = 16;
  return "";
}

bool load_picture(Assembler& as, const std::string& name) {
  Picture& p = as.gfx.picture;
  // A repeated name, compared without case, reuses the loaded picture; an empty name never counts
  // as the loaded one.
  if (!name.empty() && equal_ignore_case(name, p.name)) return true;
  // The old picture is dropped before opening, so a failed load leaves no picture behind.
  p.name.clear();
  p.pixels.clear();
  p.width = p.height = 0;
  FilePtr file = open_on_path(as, name, "rb");
  if (!file) {
    report_error(as, "Can not open file!");
    return false;
  }
  std::string message = decode_pcx(file.get(), p);
  // On a decode failure the partly filled pixels are discarded and the name stays empty, so the
  // next directive naming this file reads it again.
  if (!message.empty()) {
    p.pixels.clear();
    p.width = p.height = 0;
    report_error(as, message);
    return false;
  }
  p.name = name;
  return true;
}

bool read_graphics_args(Assembler& as, int& pos) {
  std::string name;
  if (!read_string_arg(as, pos, name, FILE_NAME_MAX)) return false;
  GraphicsState& g = as.gfx;
  g.arg_count = 0;
  const char* line = as.lb();
  // Reads at most GRAPHICS_ARGS_MAX comma-led expressions into args, stopping at a comment or the
  // line end.
  while (g.arg_count < GRAPHICS_ARGS_MAX) {
    skip_blanks(line, pos);
    char c = line[pos];
    if (c == ';' || c == '\0') break;
    if (c != ',') {
      report_error(as, "Syntax error!");
      return false;
    }
    pos++;
    if (!evaluate(as, pos, 0)) return false;
    g.args[g.arg_count++] = as.expr.expr_value;
  }
  const OpcodeEntry* row = as.line.current;
  // The directive row's variant is a bitmask of refused argument counts: bit n set rejects n
  // numbers, checked before the file is opened.
  if ((row->variant >> g.arg_count) & 1) {
    report_error(as, "Invalid number of arguments!");
    return false;
  }
  if (!load_picture(as, name)) return false;
  if (row->value == DIR_INCMAP) {
    // the last number names the tile table
    if (as.expr.expr_symbol_count == 0) {
      report_error(as, "No tile table reference!");
      return false;
    }
    if (as.expr.expr_symbol_count > 1) {
      report_error(as, "Too many tile table references!");
      return false;
    }
    // The last expression must mention exactly one symbol, the table, and its value is the
    // reference into it.
    index_tile_table(as, as.expr.expr_symbol, as.expr.expr_value);
  }
  return true;
}

bool get_tile_region(Assembler& as, int first, int count, int tile, TileRegion& region) {
  const Picture& p = as.gfx.picture;
  const auto& a = as.gfx.args;
  // With no numbers the region is the whole picture in whole tiles: 100 by 50 pixels with 8-pixel
  // tiles gives 12 by 6 tiles, the leftover pixels unused. Two numbers give width and height in
  // tiles from the corner; four give x and y in pixels, then width and height.
  int64_t x = 0, y = 0, w = p.width / tile, h = p.height / tile;
  if (count == 2) {
    w = a[first];
    h = a[first + 1];
  } else if (count == 4) {
    x = a[first];
    y = a[first + 1];
    w = a[first + 2];
    h = a[first + 3];
  } else if (count != 0) {
    report_error(as, "Invalid number of arguments!");
    return false;
  }
  // The sums are 64-bit so large argument values cannot overflow past the check.
  if (x < 0 || y < 0 || w < 0 || h < 0 || x + w * tile > p.width || y + h * tile > p.height) {
    report_error(as, "Coordinates out of range!");
    return false;
  }
  region = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
  return true;
}

int put_tiles(Assembler& as, TilePacker packer, int tile, const TileRegion& region) {
  const Picture& p = as.gfx.picture;
  std::array<uint8_t, 128> packed{};
  std::vector<uint8_t> data;
  int total = 0;
  for (int row = 0; row < region.h; row++)
    for (int col = 0; col < region.w; col++) {
      // Each call packs the tile whose top-left pixel is given, with the picture width as the row
      // stride, into `packed` and returns its byte count.
      int size = packer(as, packed.data(), p.at(region.x + tile * col, region.y + tile * row), nullptr, p.width, 1);
      // Bytes are collected only in the final pass; earlier passes hand put_buffer null, which
      // only advances the location, so addresses move the same in every pass.
      if (as.final_pass()) data.insert(data.end(), packed.begin(), packed.begin() + size);
      total += size;
    }
  put_buffer(as, as.final_pass() ? data.data() : nullptr, total);
  return total;
}

uint32_t tile_crc(std::span<const uint8_t> bytes) {
  uint32_t crc = 0;
  // The register's top byte meets each input byte; bits that pile up above bit 23 never reach the
  // table index and are cut off at the end.
  for (uint8_t b : bytes) crc = CRC_TABLE[((crc >> 16) ^ b) & 0xFF] ^ (crc << 8);
  return crc & 0xFFFFFF;
}

void index_tile_table(Assembler& as, const Symbol* table, int32_t reference) {
  if (!as.final_pass()) return;
  TileIndex& t = as.gfx.tiles;
  // Indexing the same table at the same reference again is skipped; any later failure leaves table
  // null, so match_tile then finds nothing.
  if (!table || (table == t.table && reference == t.reference)) return;
  t.table = nullptr;
  if (table->tile_count == 0) {
    bool undefined = table->type == SYM_UNDEFINED || table->type == SYM_UNDEFINED_IN_IF;
    report_error(as, undefined ? "Tile table undefined!" : "Incorrect tile table reference!");
    return;
  }
  if (table->tile_size == 0) {
    report_error(as, "Tile table has not been compiled yet!");
    return;
  }
  int64_t size = table->tile_size;
  int64_t d = static_cast<int64_t>(reference) - table->value;
  // The reference must be the table's address plus a whole number of tiles inside it: value $C000,
  // tile size 32 and reference $C040 give d = 64, tile 2.
  if (d < 0 || d % size != 0 || d / size >= table->tile_count) {
    report_error(as, "Incorrect tile table reference!");
    return;
  }
  t.buckets.fill(-1);
  t.entries.clear();
  int first = static_cast<int>(d / size);
  int count = std::min(table->tile_count - first, TILE_INDEX_MAX);
  // The reference's offset in the ROM image: the table's bank counted from the output's first
  // bank, its offset within that bank, then the distance d.
  int64_t base = static_cast<int64_t>(table->bank - as.drv.bank_base) * BANK_SIZE + (table->value & (BANK_SIZE - 1)) + d;
  const LazyBanks& image = as.rom.image;
  for (int i = 0; i < count; i++) {
    int64_t offset = base + i * size;
    // a table outside the image (a bank beyond it) has nothing to match
    if (offset < 0 || offset + size > static_cast<int64_t>(image.size())) break;
    uint32_t crc = tile_crc({image.range(static_cast<size_t>(offset), static_cast<size_t>(size)), static_cast<size_t>(size)});
    // Each bucket is a list threaded through entries by index, newest first; the bucket array
    // holds the head and -1 marks the end or an empty bucket.
    int bucket = static_cast<int>(crc % TILE_BUCKETS);
    t.entries.push_back({i, static_cast<int>(offset), crc, t.buckets[bucket]});
    t.buckets[bucket] = static_cast<int>(t.entries.size()) - 1;
  }
  t.table = table;
  t.reference = reference;
  t.tile_size = static_cast<int>(size);
}

int match_tile(Assembler& as, std::span<const uint8_t> bytes) {
  if (!as.final_pass()) return 0;
  const TileIndex& t = as.gfx.tiles;
  if (!t.table || bytes.size() != static_cast<size_t>(t.tile_size)) return -1;
  uint32_t crc = tile_crc(bytes);
  // Walks the bucket of this CRC; a matching CRC is confirmed by comparing the bytes in the ROM
  // image, so a collision cannot return a wrong tile.
  for (int e = t.buckets[crc % TILE_BUCKETS]; e >= 0; e = t.entries[e].next) {
    const TileIndex::Entry& entry = t.entries[e];
    if (entry.crc == crc && std::memcmp(as.rom.image.range(entry.offset, bytes.size()), bytes.data(), bytes.size()) == 0)
      return entry.number;
  }
  return -1;
}

void do_incchr(Assembler& as, int& pos) {
  int location = as.rom.location_counter;
  // The line's label takes the address where the tiles start.
  define_label(as, location, true);
  if (as.final_pass()) list_address(as, location, false);
  TileRegion region;
  if (!read_graphics_args(as, pos) || !get_tile_region(as, 0, as.gfx.arg_count, 8, region)) return;
  // INCCHR packs 8-pixel tiles with the machine profile's packer, and the byte total is recorded
  // for the directive.
  int total = put_tiles(as, as.profile->pack_8x8_tile, 8, region);
  record_data_size(as, DIR_INCCHR, total);
  if (as.final_pass()) list_line(as);
}

}  // namespace wright
