/*
 * Handles the NES target. The header directives check each operand and record it in `as.nes`: the
 * PRG and CHR counts and the mapper and mirroring flag bytes. `write_ines_header` later writes
 * those fields as a 16-byte iNES header. DEFCHR packs eight row words into a two-plane tile
 * through `pack_8x8_tile`, which the profile also exposes to other code. The profile ties these
 * directive rows and hooks to the rest of the assembler.
 */
#include "nes.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "assembler.h"
#include "directives.h"
#include "expr.h"
#include "listing.h"
#include "report.h"

namespace wright {

namespace {

// operand = expression (0 to `max`), up to the end of the line
// A rejected value leaves the header state as it was.
bool read_header_value(Assembler& as, int& pos, int32_t max, std::string_view message, int32_t& value) {
  // The operand runs up to a comment or the end of the line; a failed evaluation has already been
  // reported.
  if (!evaluate(as, pos, ';')) return false;
  value = as.expr.expr_value;
  if (value < 0 || value > max) {
    report_error(as, message);
    return false;
  }
  return true;
}

void list_in_final_pass(Assembler& as) {
  if (as.final_pass()) list_line(as);
}

void do_inesprg(Assembler& as, int& pos) {
  int32_t value = 0;
  if (!read_header_value(as, pos, 64, "Prg bank value out of range!", value)) return;
  as.nes.prg_count = static_cast<uint8_t>(value);
  list_in_final_pass(as);
}

void do_ineschr(Assembler& as, int& pos) {
  int32_t value = 0;
  if (!read_header_value(as, pos, 64, "Chr bank value out of range!", value)) return;
  as.nes.chr_count = static_cast<uint8_t>(value);
  list_in_final_pass(as);
}

// The mapper number is split over the high nibbles of flags 6 and 7.
void do_inesmap(Assembler& as, int& pos) {
  int32_t value = 0;
  if (!read_header_value(as, pos, 255, "Mapper value out of range!", value)) return;
  // The low nibble (mirroring) is kept. For example, mapper 0x42 gives flags6 high nibble 4 and
  // flags7 = 0x40.
  as.nes.flags6 = static_cast<uint8_t>((as.nes.flags6 & 0x0F) | ((value & 0x0F) << 4));
  as.nes.flags7 = static_cast<uint8_t>(value & 0xF0);
  list_in_final_pass(as);
}

void do_inesmir(Assembler& as, int& pos) {
  int32_t value = 0;
  if (!read_header_value(as, pos, 15, "Mirror value out of range!", value)) return;
  // The high nibble, holding the mapper's low bits, is kept; the range check lets the value fill
  // only the low nibble.
  as.nes.flags6 = static_cast<uint8_t>((as.nes.flags6 & 0xF0) | value);
  list_in_final_pass(as);
}

// Two bit planes of eight bytes; colours above 3 do not exist here.
int pack_8x8_tile(Assembler& as, uint8_t* out, const uint8_t* pixels, const uint32_t* words, int line_width,
                  int format) {
  if (format != 1 && format != 2) {
    report_error(as, "Internal error: unsupported format passed to 'pack_8x8_tile'!");
    return 0;
  }
  // Earlier passes only need the size to advance the location counter, so no pixels are read.
  if (!as.final_pass()) return 16;
  std::fill_n(out, 16, 0);
  bool high_bits = false;
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 8; c++) {
      // Format 1 reads one byte per pixel from rows `line_width` apart. Format 2 reads one word
      // per row, one nibble per pixel, with the leftmost pixel in bits 28 to 31. For example, row
      // 0x12000000 gives 1 at column 0 and 2 at column 1.
      int color = format == 1 ? pixels[static_cast<ptrdiff_t>(r) * line_width + c]
                              : static_cast<int>(words[r] >> (28 - 4 * c)) & 15;
      if (format == 2 && (color & 12)) high_bits = true;
      uint8_t bit = static_cast<uint8_t>(0x80 >> c);
      // Colour bit 0 goes to bytes 0 to 7 and bit 1 to bytes 8 to 15. Colour 3 in column 0 sets
      // 0x80 in both out[r] and out[8 + r].
      if (color & 1) out[r] |= bit;
      if (color & 2) out[8 + r] |= bit;
    }
  // The error is reported once per tile, and the tile is still stored using the low two bits of
  // each colour.
  if (high_bits) report_error(as, "Incorrect pixel color index!");
  return 16;
}

// defchr = row ("," row){7}
void do_defchr(Assembler& as, int& pos) {
  RomState& rom = as.rom;
  define_label(as, rom.location_counter, true);
  as.line.line_loc = rom.location_counter;
  as.listing.list_data_level = 3;
  std::array<uint32_t, 8> rows{};
  for (int i = 0; i < 8; i++) {
    // The first seven rows end at a comma and the last at the line's end. A failed row abandons
    // the directive before anything is stored.
    if (!evaluate(as, pos, i < 7 ? ',' : ';')) return;
    rows[i] = static_cast<uint32_t>(as.expr.expr_value);
  }
  std::array<uint8_t, 16> packed{};
  int size = pack_8x8_tile(as, packed.data(), nullptr, rows.data(), 0, 2);
  put_buffer(as, packed.data(), size);
  record_data_size(as, DIR_DEFCHR, size);
  list_in_final_pass(as);
}

// The bank count is not part of this header: the directives give the sizes.
void write_ines_header(Assembler& as, std::FILE* file, int /*bank_count*/) {
  // Bytes 8 to 15 are left zero by the value initialisation.
  const std::array<uint8_t, 16> header{
      'N', 'E', 'S', 0x1A, as.nes.prg_count, as.nes.chr_count, as.nes.flags6, as.nes.flags7,
  };
  std::fwrite(header.data(), 1, header.size(), file);
}

constexpr OpcodeEntry nes_directive_rows[] = {
    {"DEFCHR", do_defchr, DIRECTIVE_MODES, DIR_DEFCHR, 0},
    {"INESCHR", do_ineschr, DIRECTIVE_MODES, DIR_INESCHR, 0},
    {"INESMAP", do_inesmap, DIRECTIVE_MODES, DIR_INESMAP, 0},
    {"INESMIR", do_inesmir, DIRECTIVE_MODES, DIR_INESMIR, 0},
    {"INESPRG", do_inesprg, DIRECTIVE_MODES, DIR_INESPRG, 0},

    {".DEFCHR", do_defchr, DIRECTIVE_MODES, DIR_DEFCHR, 0},
    {".INESCHR", do_ineschr, DIRECTIVE_MODES, DIR_INESCHR, 0},
    {".INESMAP", do_inesmap, DIRECTIVE_MODES, DIR_INESMAP, 0},
    {".INESMIR", do_inesmir, DIRECTIVE_MODES, DIR_INESMIR, 0},
    {".INESPRG", do_inesprg, DIRECTIVE_MODES, DIR_INESPRG, 0},
};

}  // namespace

const MachineProfile nes_profile = {
    PROFILE_NES,
    "NESWRIGHT",
    "NES Assembler (v3.11, 2001/09/26, Brisel Release)",
    ".nes",
    "NES_INCLUDE",
    0x100,
    0x800,
    0,
    0,
    0xF0,
    {},
    nes_directive_rows,
    pack_8x8_tile,
    nullptr,
    nullptr,
    write_ines_header,
};

}  // namespace wright
