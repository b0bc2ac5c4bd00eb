// Core types shared by every module of the assembler.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace wright {

struct Assembler;

// Columns of the line buffer: 0-25 hold the listing prefix, the text starts at 26.
constexpr int SOURCE_TEXT = 26;      // first column of the source text
// A source line of 1023 characters fits even when every one is a tab (8 columns).
constexpr int LINE_LAST = SOURCE_TEXT + 1023 * 8 - 1;  // last column a source character may occupy
constexpr int LINE_SIZE = LINE_LAST + 3;               // the text and the terminating zero
constexpr int SYMBOL_NAME_MAX = 31;         // significant characters of a name
constexpr int BANK_SIZE = 8192;
constexpr int ROM_BANKS = 128;
constexpr int ROM_SIZE = ROM_BANKS * BANK_SIZE;
constexpr int BANK_NONE = 240;       // banks from here on hold no image bytes
constexpr int BANK_PROC = 241;       // pseudo-bank of a procedure in the first pass
constexpr int BANK_GROUP = 242;      // pseudo-bank of a procedure group in the first pass
constexpr int MAX_INCLUDE_DEPTH = 7;
constexpr int MAX_MACRO_DEPTH = 7;
constexpr int MAX_FUNCTION_DEPTH = 7;
constexpr int MAX_IF_DEPTH = 255;

enum Section { SECTION_ZP = 0, SECTION_BSS = 1, SECTION_CODE = 2, SECTION_DATA = 3, SECTION_COUNT = 4 };

// Slots of option_flags.
enum OptionFlag { OPTF_LIST = 0, OPTF_MACRO = 1, OPTF_WARNING = 2, OPTF_OPTIMIZE = 3, OPTF_SEGMENTS = 4, OPTF_COUNT = 5 };

// Addressing modes; bit n is the mode of row n of the mode offset table.
enum AddressingMode : uint32_t {
  AM_ACC = 0x0001,
  AM_IMM = 0x0002,
  AM_ZPG = 0x0004,
  AM_ZPG_X = 0x0008,
  AM_ZPG_Y = 0x0010,
  AM_ZPG_IND = 0x0020,
  AM_ZPG_X_IND = 0x0040,
  AM_ZPG_IND_Y = 0x0080,
  AM_ABS = 0x0100,
  AM_ABS_X = 0x0200,
  AM_ABS_Y = 0x0400,
  AM_ABS_IND = 0x0800,
  AM_ABS_X_IND = 0x1000,
};
constexpr uint32_t DIRECTIVE_MODES = 0x8000;  // `modes` of a directive row

// A handler receives the context and the column where its operand field starts.
using Handler = void (*)(Assembler& as, int& pos);

// One row of an instruction or directive table. The hash chains live in the
// lookup of each run (LineState), so the static tables stay read-only.
struct OpcodeEntry {
  const char* name;   // upper case
  Handler handler;
  uint32_t modes;     // accepted modes, or DIRECTIVE_MODES
  int32_t value;      // base opcode, or directive code
  int32_t variant;    // class parameter
};

// Packs one picture tile or sprite into console format; returns the bytes placed.
// Format 1 reads `pixels` with `line_width`, format 2 reads eight 4-bit pixels per word.
using TilePacker = int (*)(Assembler& as, uint8_t* out, const uint8_t* pixels, const uint32_t* words,
                           int line_width, int format);
// Writes the ROM header in front of the image.
using HeaderWriter = void (*)(Assembler& as, std::FILE* file, int bank_count);

struct MachineProfile {
  int type;                 // 0 = PC Engine, 1 = NES
  const char* name;
  const char* title;
  const char* rom_ext;
  const char* include_env;
  int zp_limit;
  int ram_limit;
  int ram_base;
  int ram_page;
  int ram_bank;
  std::span<const OpcodeEntry> inst_table;
  std::span<const OpcodeEntry> pseudo_table;
  TilePacker pack_8x8_tile;
  TilePacker pack_16x16_tile;
  TilePacker pack_16x16_sprite;
  HeaderWriter write_header;
};

constexpr int PROFILE_PCE = 0;
constexpr int PROFILE_NES = 1;

struct FileCloser {
  void operator()(std::FILE* f) const { if (f) std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

constexpr bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
// Names are scanned on every line: one table look-up per character.
inline constexpr std::array<bool, 256> NAME_CHARS = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; c++) t[static_cast<size_t>(c)] = is_letter(c) || is_digit(c) || c == '_' || c == '.';
  return t;
}();
inline bool is_name_char(int c) { return static_cast<unsigned>(c) < 256 && NAME_CHARS[static_cast<unsigned>(c)]; }
// A byte of the line: no bound to check, as no byte past 127 is a name character.
inline bool is_name_char(char c) { return NAME_CHARS[static_cast<unsigned char>(c)]; }
inline int to_upper(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
bool equal_ignore_case(std::string_view a, std::string_view b);

}  // namespace wright
