/*
 * Implements the PC Engine machine profile: packers that turn 4-bit pixels into the console's
 * bit-plane character, tile and sprite layouts, the 512-byte ROM header, and the palette, picture
 * and attribute directives. Each directive defines its label, reads arguments through the shared
 * evaluator or graphics helpers, builds bytes, then hands them to put_buffer and record_data_size
 * and lists the line only in the final pass. The packers write bytes only in the final pass but
 * return the same size in every pass, so the location counter advances alike in each pass. Every
 * directive appears in the table twice, plain and with a leading dot, and pce_profile joins that
 * table to the instructions, packers and header writer.
 */
#include "pce.h"

#include <algorithm>
#include <array>
#include <vector>

#include "assembler.h"
#include "mml.h"
#include "opcodes.h"

namespace wright {

namespace {

// Largest value read_attribute accepts for a VRAM attribute.
constexpr int VRAM_MAX = 0x7EFF;
constexpr int PALETTE_MAX = 15;
constexpr int BAT_ENTRIES_MAX = 8192;  // the work buffer's size in entries
constexpr int CHAR_BYTES = 32;
constexpr int TILE_BYTES = 128;

// The colour of pixel (x, y) of one packer source, as 4 bits.
struct PixelSource {
  const uint8_t* pixels;  // format 1
  const uint32_t* words;  // format 2: eight pixels per word, leftmost in the top bits
  int line_width;
  int words_per_row;
  // Format 1 reads one byte per pixel, line_width bytes to a row, keeping the low nibble; format 2
  // takes word x/8 of row y and shifts the pixel's nibble down, e.g. x = 3 shifts by 28 - 12 = 16
  // and keeps bits 19 to 16.
  int color(int x, int y) const {
    if (pixels) return pixels[static_cast<ptrdiff_t>(y) * line_width + x] & 15;
    uint32_t word = words[y * words_per_row + x / 8];
    return static_cast<int>(word >> (28 - 4 * (x & 7))) & 15;
  }
};

// Four bit planes: rows as byte pairs (planes 0, 1), then (planes 2, 3) 16 bytes on.
void pack_char(uint8_t* out, const PixelSource& src, int left, int top) {
  // The loop below only ORs bits in, so the character starts at zero.
  std::fill_n(out, CHAR_BYTES, 0);
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 8; c++) {
      int color = src.color(left + c, top + r);
      // Column 0 is the most significant bit: c = 2 gives 0x20.
      uint8_t bit = static_cast<uint8_t>(0x80 >> c);
      // Each colour bit selects a plane: colour 5 (binary 0101) sets this pixel's bit in plane 0
      // and plane 2 only.
      if (color & 1) out[2 * r] |= bit;
      if (color & 2) out[2 * r + 1] |= bit;
      if (color & 4) out[16 + 2 * r] |= bit;
      if (color & 8) out[17 + 2 * r] |= bit;
    }
}

PixelSource source_of(const uint8_t* pixels, const uint32_t* words, int line_width, int format, int words_per_row) {
  // words_per_row comes from the caller: 1 for an 8-pixel character row, 2 for a 16-pixel sprite
  // row.
  return format == 1 ? PixelSource{pixels, nullptr, line_width, 0} : PixelSource{nullptr, words, 0, words_per_row};
}

int pack_8x8_tile(Assembler& as, uint8_t* out, const uint8_t* pixels, const uint32_t* words, int line_width,
                  int format) {
  if (format != 1 && format != 2) {
    report_error(as, "Internal error: unsupported format passed to 'pack_8x8_tile'!");
    return 0;
  }
  // In earlier passes out is left as it is, yet the size is still returned.
  if (as.final_pass()) pack_char(out, source_of(pixels, words, line_width, format, 1), 0, 0);
  return CHAR_BYTES;
}

// Four characters: top left, top right, bottom left, bottom right.
int pack_16x16_tile(Assembler& as, uint8_t* out, const uint8_t* pixels, const uint32_t*, int line_width,
                    int format) {
  if (format != 1) {
    report_error(as, "Internal error: unsupported format passed to 'pack_16x16_tile'!");
    return 0;
  }
  if (as.final_pass()) {
    PixelSource src = source_of(pixels, nullptr, line_width, 1, 0);
    // q picks the quarter: 0 is (0,0), 1 is (8,0), 2 is (0,8), 3 is (8,8), each packed into its
    // own 32 bytes at out + 32q.
    for (int q = 0; q < 4; q++) pack_char(out + CHAR_BYTES * q, src, 8 * (q & 1), 8 * (q >> 1));
  }
  return TILE_BYTES;
}

// Four planes of sixteen little-endian row words, the leftmost pixel in bit 15.
int pack_16x16_sprite(Assembler& as, uint8_t* out, const uint8_t* pixels, const uint32_t* words, int line_width,
                      int format) {
  if (format != 1 && format != 2) {
    report_error(as, "Internal error: unsupported format passed to 'pack_16x16_sprite'!");
    return 0;
  }
  if (!as.final_pass()) return TILE_BYTES;
  // Sixteen pixels of format 2 take two words per row.
  PixelSource src = source_of(pixels, words, line_width, format, 2);
  std::fill_n(out, TILE_BYTES, 0);
  for (int r = 0; r < 16; r++)
    for (int c = 0; c < 16; c++) {
      int color = src.color(c, r);
      // A row word is little-endian, so pixels 0 to 7 form its high byte at offset 2r + 1 and
      // pixels 8 to 15 its low byte at 2r; plane k fills 32 bytes from 32k. Pixel (9, 0) of colour
      // 3 sets bit 0x40 in out[0] and out[32].
      int byte = c < 8 ? 2 * r + 1 : 2 * r;
      uint8_t bit = static_cast<uint8_t>(0x80 >> (c & 7));
      for (int k = 0; k < 4; k++)
        if (color & (1 << k)) out[32 * k + byte] |= bit;
    }
  return TILE_BYTES;
}

// The header holds nothing but the bank count, which wraps at 256.
void write_pce_header(Assembler& /*as*/, std::FILE* file, int bank_count) {
  // Zero-filled, so every byte but the first is 0; 258 banks store 2.
  std::array<uint8_t, 512> header{};
  header[0] = static_cast<uint8_t>(bank_count & 0xFF);
  std::fwrite(header.data(), 1, header.size(), file);
}

// 0x0RGB (3 bits each) to the console's GRB word.
int color_word(int red, int green, int blue) { return (green & 7) * 64 + (red & 7) * 8 + (blue & 7); }

void list_in_final_pass(Assembler& as) {
  if (as.final_pass()) list_line(as);
}

// Defines the line's label at the location counter and shows the address in the listing.
int start_picture_directive(Assembler& as) {
  int location = as.rom.location_counter;
  define_label(as, location, true);
  if (as.final_pass()) list_address(as, location, false);
  return location;
}

// Evaluates up to `end` and accepts 0 to max inclusive; on failure the error is reported, value is
// left unchanged and false is returned.
bool read_attribute(Assembler& as, int& pos, char end, int max, const char* message, int& value) {
  if (!evaluate(as, pos, end)) return false;
  // a negative value would read as "none" (-1) or worse
  if (as.expr.expr_value < 0 || as.expr.expr_value > max) {
    report_error(as, message);
    return false;
  }
  value = as.expr.expr_value;
  return true;
}

// attribute = expression; stored on the last label, which the dispatcher keeps for the next line
void set_attribute(Assembler& as, int& pos, int max, const char* message, int Symbol::*field) {
  // Defining the label here lets last_label point at this line's label when it has one.
  define_label(as, as.rom.location_counter, true);
  Symbol* label = as.sym.last_label;
  if (!label) {
    report_error(as, "No label!");
    return;
  }
  int value = 0;
  if (!read_attribute(as, pos, ';', max, message, value)) return;
  // The member pointer lets VRAM and PAL share this code.
  label->*field = value;
  if (as.final_pass()) {
    // The listing shows the attribute value where an address would go.
    list_address(as, value, true);
    list_line(as);
  }
}

void do_vram(Assembler& as, int& pos) { set_attribute(as, pos, VRAM_MAX, "Incorrect VRAM address!", &Symbol::vram); }
void do_pal(Assembler& as, int& pos) { set_attribute(as, pos, PALETTE_MAX, "Incorrect palette index!", &Symbol::pal); }

// defchr = [vram "," palette ","] row ("," row){rows - 1}  -- the attributes only after a label
void define_pixels(Assembler& as, int& pos, int rows, TilePacker packer, int code) {
  RomState& rom = as.rom;
  as.line.line_loc = rom.location_counter;
  as.listing.list_data_level = 3;
  // Each attribute is stored as soon as it is read, so a bad palette index leaves the VRAM
  // attribute already set.
  if (Symbol* label = as.sym.line_label) {
    define_label(as, rom.location_counter, true);
    int vram = 0, pal = 0;
    if (!read_attribute(as, pos, ',', VRAM_MAX, "Incorrect VRAM address!", vram)) return;
    label->vram = vram;
    if (!read_attribute(as, pos, ',', PALETTE_MAX, "Incorrect palette index!", pal)) return;
    label->pal = pal;
  }
  // Holds up to 32 words: DEFSPR's two words per row for sixteen rows; DEFCHR fills only eight,
  // one per row.
  std::array<uint32_t, 32> words{};
  for (int i = 0; i < rows; i++) {
    // Every row but the last ends at a comma and the last at ';'; a failed expression returns
    // before anything is emitted.
    if (!evaluate(as, pos, i < rows - 1 ? ',' : ';')) return;
    words[i] = static_cast<uint32_t>(as.expr.expr_value);
  }
  std::array<uint8_t, TILE_BYTES> packed{};
  // Format 2 packs from the row words; in earlier passes packed stays zero but is still put, so
  // the size matches the final pass.
  int size = packer(as, packed.data(), nullptr, words.data(), 0, 2);
  put_buffer(as, packed.data(), size);
  record_data_size(as, code, size);
  list_in_final_pass(as);
}

void do_defchr(Assembler& as, int& pos) { define_pixels(as, pos, 8, as.profile->pack_8x8_tile, DIR_DEFCHR); }
void do_defspr(Assembler& as, int& pos) { define_pixels(as, pos, 32, as.profile->pack_16x16_sprite, DIR_DEFSPR); }

// defpal = colour ("," colour)*
void do_defpal(Assembler& as, int& pos) {
  RomState& rom = as.rom;
  define_label(as, rom.location_counter, true);
  as.line.line_loc = rom.location_counter;
  as.listing.list_row_bytes = 2;
  as.listing.list_data_level = 3;
  const char* line = as.lb();
  std::vector<uint8_t> data;
  bool complete = true;
  for (;;) {
    if (!evaluate(as, pos, 0)) {
      complete = false;
      break;
    }
    int32_t v = as.expr.expr_value;
    // The value is 0x0RGB: v >> 8 is red, v >> 4 green, v blue, each masked to 3 bits. 0x0721
    // gives 2*64 + 7*8 + 1 = 185, stored low byte first as B9 00.
    int word = color_word(v >> 8, v >> 4, v);
    data.push_back(static_cast<uint8_t>(word));
    data.push_back(static_cast<uint8_t>(word >> 8));
    if (line[pos] != ',') break;
    pos++;
  }
  // Colours read before a failing expression are still emitted and counted.
  put_buffer(as, data.data(), static_cast<int>(data.size()));
  record_data_size(as, DIR_DEFPAL, static_cast<int>(data.size()));
  if (!complete) return;
  list_in_final_pass(as);
  // After the last colour the line must end or go on with ';'.
  if (line[pos] != ';' && line[pos] != '\0') report_error(as, "Syntax error!");
}

void do_incpal(Assembler& as, int& pos) {
  start_picture_directive(as);
  if (!read_graphics_args(as, pos)) return;
  const GraphicsState& g = as.gfx;
  // With no arguments every colour of the picture is taken from index 0; one argument is a palette
  // number of 16 colours; a second gives the count in palettes. Arguments 2 and 3 take indices 32
  // to 79. The 64-bit sums keep large arguments from wrapping before the check against 256.
  int64_t first = 0, count = g.picture.colors;
  if (g.arg_count >= 1) {
    first = static_cast<int64_t>(g.args[0]) * 16;
    count = 16;
  }
  if (g.arg_count == 2) count = static_cast<int64_t>(g.args[1]) * 16;
  if (first < 0 || count <= 0 || first + count > 256) {
    report_error(as, "Palette index out of range!");
    return;
  }
  std::vector<uint8_t> data;
  for (int64_t i = first; i < first + count; i++) {
    const uint8_t* rgb = &g.picture.palette[i * 3];
    // Each 8-bit channel becomes 3 bits: 255 gives 7, 200 gives 6.
    int word = color_word(rgb[0] / 32, rgb[1] / 32, rgb[2] / 32);
    data.push_back(static_cast<uint8_t>(word));
    data.push_back(static_cast<uint8_t>(word >> 8));
  }
  put_buffer(as, data.data(), static_cast<int>(data.size()));
  record_data_size(as, DIR_INCPAL, static_cast<int>(data.size()));
  list_in_final_pass(as);
}

void do_incbat(Assembler& as, int& pos) {
  start_picture_directive(as);
  TileRegion region;
  // The first argument is not part of the region; the region is measured in 8-pixel cells.
  if (!read_graphics_args(as, pos) || !get_tile_region(as, 1, as.gfx.arg_count - 1, 8, region)) return;
  int count = region.count();
  if (count > BAT_ENTRIES_MAX) {
    report_error(as, "BAT too big, max. 8192 entries!");
    return;
  }
  const Picture& p = as.gfx.picture;
  std::vector<uint8_t> data(static_cast<size_t>(count) * 2);
  int mixed = 0;  // cells of more than one palette; the first is named
  std::string first_mixed;
  // In earlier passes data stays zero, with the same size.
  if (as.final_pass()) {
    // The first argument divided by 16 is the character number of the first cell: 0x1000 gives
    // 256.
    int first_char = as.gfx.args[0] / 16;
    for (int n = 0; n < count; n++) {
      int left = region.x + 8 * (n % region.w), top = region.y + 8 * (n / region.w);
      // The palette is the high nibble of the cell's top-left pixel; every pixel of the cell is
      // compared, and other ends as the last one that differs.
      int palette = *p.at(left, top) >> 4;
      int other = palette;
      for (int r = 0; r < 8; r++)
        for (int c = 0; c < 8; c++)
          if (int q = *p.at(left + c, top + r) >> 4; q != palette) other = q;
      // Every mixed cell is counted, but only the first is described.
      if (other != palette && mixed++ == 0)
        first_mixed = "the cell at column " + std::to_string(n % region.w) + ", row " + std::to_string(n / region.w) +
                      " (pixels " + std::to_string(left) + "," + std::to_string(top) + " to " + std::to_string(left + 7) +
                      "," + std::to_string(top + 7) + ") mixes palettes " + std::to_string(palette) + " and " +
                      std::to_string(other);
      // Character number in the low 12 bits, palette in the top 4: character 256, n = 3 and
      // palette 2 give 0x2103, stored as 03 21.
      int entry = ((first_char + n) & 0xFFF) | (palette << 12);
      data[2 * n] = static_cast<uint8_t>(entry);
      data[2 * n + 1] = static_cast<uint8_t>(entry >> 8);
    }
  }
  put_buffer(as, data.data(), static_cast<int>(data.size()));
  // The error comes after the data is put, so the location counter still advances by the full
  // size.
  if (mixed)
    report_error(as, "Invalid color index found: " + first_mixed +
                         (mixed > 1 ? ", and " + std::to_string(mixed - 1) + " more cells do" : std::string()) + "!");
  record_data_size(as, DIR_INCBAT, static_cast<int>(data.size()));
  list_in_final_pass(as);
}

void do_incspr(Assembler& as, int& pos) {
  start_picture_directive(as);
  TileRegion region;
  if (!read_graphics_args(as, pos) || !get_tile_region(as, 0, as.gfx.arg_count, 16, region)) return;
  int total = put_tiles(as, as.profile->pack_16x16_sprite, 16, region);
  record_data_size(as, DIR_INCSPR, total);
  list_in_final_pass(as);
}

void do_inctile(Assembler& as, int& pos) {
  start_picture_directive(as);
  TileRegion region;
  if (!read_graphics_args(as, pos) || !get_tile_region(as, 0, as.gfx.arg_count, 16, region)) return;
  Symbol* label = as.sym.last_label;
  // or the label alone on the line just before (no byte between them)
  if (!label && as.sym.bare_label && as.sym.bare_label_line == as.src.lines_read - 1 &&
      as.sym.bare_label->value == ((as.rom.location_counter & 0x1FFF) | (as.rom.current_page << 13)))
    label = as.sym.bare_label;
  int total = put_tiles(as, as.profile->pack_16x16_tile, 16, region);
  // the label becomes a tile table that INCMAP can match against
  if (label && region.count() > 0) {
    label->tile_count = region.count();
    // The tile count is set in every pass, the tile size only in the final one.
    if (as.final_pass()) label->tile_size = total / region.count();
  }
  record_data_size(as, DIR_INCTILE, total);
  list_in_final_pass(as);
}

void do_incmap(Assembler& as, int& pos) {
  start_picture_directive(as);
  TileRegion region;
  if (!read_graphics_args(as, pos) || !get_tile_region(as, 0, as.gfx.arg_count - 1, 16, region)) return;
  const Picture& p = as.gfx.picture;
  std::vector<uint8_t> map;
  map.reserve(static_cast<size_t>(region.count()));
  std::array<uint8_t, TILE_BYTES> packed{};
  bool missing = false;
  for (int row = 0; row < region.h; row++)
    for (int col = 0; col < region.w; col++) {
      const uint8_t* at = p.at(region.x + 16 * col, region.y + 16 * row);
      // Each 16x16 block is packed straight from the picture bytes at its top-left, with the
      // picture width as line width, and looked up among the tile tables.
      int size = as.profile->pack_16x16_tile(as, packed.data(), at, nullptr, p.width, 1);
      int number = match_tile(as, {packed.data(), static_cast<size_t>(size)});
      // An unmatched block becomes tile 0, and one error is reported after the whole map.
      if (number < 0) {
        missing = true;
        number = 0;
      }
      // Each map entry is a single byte.
      map.push_back(static_cast<uint8_t>(number));
    }
  // one block, so a map that crosses a bank end goes on in the next bank
  put_buffer(as, map.data(), static_cast<int>(map.size()));
  if (missing) report_error(as, "One or more tiles didn't match!");
  record_data_size(as, DIR_INCMAP, static_cast<int>(map.size()));
  list_in_final_pass(as);
}

// Plain names first, then their dotted twins in the same order.
#define PCE_ROWS(ROW)                                  \
  ROW("DEFCHR", do_defchr, DIR_DEFCHR, 0)              \
  ROW("DEFPAL", do_defpal, DIR_DEFPAL, 0)              \
  ROW("DEFSPR", do_defspr, DIR_DEFSPR, 0)              \
  ROW("INCBAT", do_incbat, DIR_INCBAT, 0xD5)           \
  ROW("INCSPR", do_incspr, DIR_INCSPR, 0xEA)           \
  ROW("INCPAL", do_incpal, DIR_INCPAL, 0xF8)           \
  ROW("INCTILE", do_inctile, DIR_INCTILE, 0xEA)        \
  ROW("INCMAP", do_incmap, DIR_INCMAP, 0xD5)           \
  ROW("MML", do_mml, DIR_MML, 0)                       \
  ROW("PAL", do_pal, DIR_PAL, 0)                       \
  ROW("VRAM", do_vram, DIR_VRAM, 0)

// Adjacent string literals join, so "." name yields the dotted twin; every row gets
// DIRECTIVE_MODES.
#define PLAIN_ROW(name, handler, code, variant) {name, handler, DIRECTIVE_MODES, code, variant},
#define DOTTED_ROW(name, handler, code, variant) {"." name, handler, DIRECTIVE_MODES, code, variant},

constexpr OpcodeEntry pce_directive_rows[] = {
    PCE_ROWS(PLAIN_ROW)
    PCE_ROWS(DOTTED_ROW)
};

#undef PCE_ROWS
#undef PLAIN_ROW
#undef DOTTED_ROW

}  // namespace

// Positional initialisation, so the order must follow MachineProfile's members; directives reach
// the packers through as.profile rather than by name.
const MachineProfile pce_profile = {
    PROFILE_PCE,
    "PCEWRIGHT",
    "PC Engine Assembler (v3.11, 2001/09/26, Brisel Release)",
    ".pce",
    "PCE_INCLUDE",
    0xD8,
    0x2000,
    0x2000,
    1,
    0xF8,
    pce_instructions(),
    pce_directive_rows,
    pack_8x8_tile,
    pack_16x16_tile,
    pack_16x16_sprite,
    write_pce_header,
};

}  // namespace wright
