/*
 * Encodes 6502-family instructions from two name-sorted tables, whose rows give a handler, the
 * accepted addressing modes, a base value and a variant. parse_operand turns an operand's text
 * into one mode bit: a prefix ("#", "<", "[" or none) and a suffix each give a mode set, and their
 * intersection with the row's accepted modes picks the mode. Plain numbers go through
 * quick_operand; everything else goes through evaluate and read_suffix. For the line's last
 * operand, parse_operand caches the value, the candidate modes and the text span in the line word,
 * so a later pass over the same text skips parsing. encode_general adds the mode_offset_table
 * entry to the row value to get the opcode, then emits an optional preload, the instruction and an
 * optional post-increment byte, writing bytes only in the final pass.
 */
#include "opcodes.h"

#include <bit>
#include <iterator>
#include <string_view>

#include "assembler.h"
#include "classes.h"

namespace wright {

namespace {

// Mode groups that choose which range check check_value and value_fits apply; the bracket subsets
// mark the indirect forms that refuse a byte extension.
constexpr uint32_t ZPG_MODES = AM_ZPG | AM_ZPG_X | AM_ZPG_Y | AM_ZPG_IND | AM_ZPG_X_IND | AM_ZPG_IND_Y;
constexpr uint32_t ZPG_BRACKET_MODES = AM_ZPG_IND | AM_ZPG_X_IND | AM_ZPG_IND_Y;
constexpr uint32_t ABS_MODES = AM_ABS | AM_ABS_X | AM_ABS_Y | AM_ABS_IND | AM_ABS_X_IND;
constexpr uint32_t BRACKET_MODES = ZPG_BRACKET_MODES | AM_ABS_IND | AM_ABS_X_IND;
constexpr uint32_t PLAIN_MODES = AM_IMM | AM_ZPG | AM_ABS;  // what an operand without suffix may be

// Accepted mode sets of the instruction groups.
constexpr uint32_t M_ALU = AM_IMM | AM_ZPG | AM_ZPG_X | AM_ZPG_IND | AM_ZPG_X_IND | AM_ZPG_IND_Y | AM_ABS |
                           AM_ABS_X | AM_ABS_Y;
// Stores accept every ALU mode except immediate.
constexpr uint32_t M_STA = M_ALU & ~AM_IMM;
constexpr uint32_t M_SHIFT = AM_ACC | AM_ZPG | AM_ZPG_X | AM_ABS | AM_ABS_X;
constexpr uint32_t M_BIT = AM_IMM | AM_ZPG | AM_ZPG_X | AM_ABS | AM_ABS_X;
constexpr uint32_t M_CPXY = AM_IMM | AM_ZPG | AM_ABS;
constexpr uint32_t M_LDX = AM_IMM | AM_ZPG | AM_ZPG_Y | AM_ABS | AM_ABS_Y;
constexpr uint32_t M_LDY = AM_IMM | AM_ZPG | AM_ZPG_X | AM_ABS | AM_ABS_X;
constexpr uint32_t M_STX = AM_ZPG | AM_ZPG_Y | AM_ABS;
constexpr uint32_t M_STY = AM_ZPG | AM_ZPG_X | AM_ABS;
constexpr uint32_t M_JMP = AM_ABS | AM_ABS_IND | AM_ABS_X_IND;
constexpr uint32_t M_STZ = AM_ZPG | AM_ZPG_X | AM_ABS | AM_ABS_X;
constexpr uint32_t M_TSB = AM_ZPG | AM_ABS;

// For encode_general, the opcode is value plus mode_offset_table[variant][bit number of the mode].
// BIT, DEC and INC have value 0 with variants 2 to 4, so their table rows hold whole opcodes. CPX,
// CPY, LDX and LDY use the index-register row 1. Rows must stay in strictly ascending name order.
constexpr OpcodeEntry base_table[] = {
    {"ADC", encode_general, M_ALU, 0x61, 0},
    {"AND", encode_general, M_ALU, 0x21, 0},
    {"ASL", encode_general, M_SHIFT, 0x02, 0},
    {"BCC", encode_branch, 0, 0x90, 0},
    {"BCS", encode_branch, 0, 0xB0, 0},
    {"BEQ", encode_branch, 0, 0xF0, 0},
    {"BIT", encode_general, M_BIT, 0x00, 2},
    {"BMI", encode_branch, 0, 0x30, 0},
    {"BNE", encode_branch, 0, 0xD0, 0},
    {"BPL", encode_branch, 0, 0x10, 0},
    {"BRK", encode_implied, 0, 0x00, 0},
    {"BVC", encode_branch, 0, 0x50, 0},
    {"BVS", encode_branch, 0, 0x70, 0},
    {"CLC", encode_implied, 0, 0x18, 0},
    {"CLD", encode_implied, 0, 0xD8, 0},
    {"CLI", encode_implied, 0, 0x58, 0},
    {"CLV", encode_implied, 0, 0xB8, 0},
    {"CMP", encode_general, M_ALU, 0xC1, 0},
    {"CPX", encode_general, M_CPXY, 0xE0, 1},
    {"CPY", encode_general, M_CPXY, 0xC0, 1},
    {"DEC", encode_general, M_SHIFT, 0x00, 3},
    {"DEX", encode_implied, 0, 0xCA, 0},
    {"DEY", encode_implied, 0, 0x88, 0},
    {"EOR", encode_general, M_ALU, 0x41, 0},
    {"INC", encode_general, M_SHIFT, 0x00, 4},
    {"INX", encode_implied, 0, 0xE8, 0},
    {"INY", encode_implied, 0, 0xC8, 0},
    {"JMP", encode_general, M_JMP, 0x40, 0},
    {"JSR", encode_general, AM_ABS, 0x14, 0},
    {"LDA", encode_general, M_ALU, 0xA1, 0},
    {"LDX", encode_general, M_LDX, 0xA2, 1},
    {"LDY", encode_general, M_LDY, 0xA0, 1},
    {"LSR", encode_general, M_SHIFT, 0x42, 0},
    {"NOP", encode_implied, 0, 0xEA, 0},
    {"ORA", encode_general, M_ALU, 0x01, 0},
    {"PHA", encode_implied, 0, 0x48, 0},
    {"PHP", encode_implied, 0, 0x08, 0},
    {"PLA", encode_implied, 0, 0x68, 0},
    {"PLP", encode_implied, 0, 0x28, 0},
    {"ROL", encode_general, M_SHIFT, 0x22, 0},
    {"ROR", encode_general, M_SHIFT, 0x62, 0},
    {"RTI", encode_implied, 0, 0x40, 0},
    {"RTS", encode_implied, 0, 0x60, 0},
    {"SBC", encode_general, M_ALU, 0xE1, 0},
    {"SEC", encode_implied, 0, 0x38, 0},
    {"SED", encode_implied, 0, 0xF8, 0},
    {"SEI", encode_implied, 0, 0x78, 0},
    {"STA", encode_general, M_STA, 0x81, 0},
    {"STX", encode_general, M_STX, 0x82, 0},
    {"STY", encode_general, M_STY, 0x80, 0},
    {"TAX", encode_implied, 0, 0xAA, 0},
    {"TAY", encode_implied, 0, 0xA8, 0},
    {"TSX", encode_implied, 0, 0xBA, 0},
    {"TXA", encode_implied, 0, 0x8A, 0},
    {"TXS", encode_implied, 0, 0x9A, 0},
    {"TYA", encode_implied, 0, 0x98, 0},
};

// For TAMn and TMAn the variant is a one-bit mask, register n giving 1 << n (TAM3 gives 0x08). ST0
// to ST2 take only an immediate operand through row 1. STZ has value 0 and uses row 5.
constexpr OpcodeEntry pce_table[] = {
    {"BBR", encode_bit_branch_indexed, 0, 0x0F, 0},
    {"BBR0", encode_bit_branch, 0, 0x0F, 0},
    {"BBR1", encode_bit_branch, 0, 0x1F, 0},
    {"BBR2", encode_bit_branch, 0, 0x2F, 0},
    {"BBR3", encode_bit_branch, 0, 0x3F, 0},
    {"BBR4", encode_bit_branch, 0, 0x4F, 0},
    {"BBR5", encode_bit_branch, 0, 0x5F, 0},
    {"BBR6", encode_bit_branch, 0, 0x6F, 0},
    {"BBR7", encode_bit_branch, 0, 0x7F, 0},
    {"BBS", encode_bit_branch_indexed, 0, 0x8F, 0},
    {"BBS0", encode_bit_branch, 0, 0x8F, 0},
    {"BBS1", encode_bit_branch, 0, 0x9F, 0},
    {"BBS2", encode_bit_branch, 0, 0xAF, 0},
    {"BBS3", encode_bit_branch, 0, 0xBF, 0},
    {"BBS4", encode_bit_branch, 0, 0xCF, 0},
    {"BBS5", encode_bit_branch, 0, 0xDF, 0},
    {"BBS6", encode_bit_branch, 0, 0xEF, 0},
    {"BBS7", encode_bit_branch, 0, 0xFF, 0},
    {"BRA", encode_branch, 0, 0x80, 0},
    {"BSR", encode_branch, 0, 0x44, 0},
    {"CLA", encode_implied, 0, 0x62, 0},
    {"CLX", encode_implied, 0, 0x82, 0},
    {"CLY", encode_implied, 0, 0xC2, 0},
    {"CSH", encode_implied, 0, 0xD4, 0},
    {"CSL", encode_implied, 0, 0x54, 0},
    {"PHX", encode_implied, 0, 0xDA, 0},
    {"PHY", encode_implied, 0, 0x5A, 0},
    {"PLX", encode_implied, 0, 0xFA, 0},
    {"PLY", encode_implied, 0, 0x7A, 0},
    {"RMB", encode_bit_memory_indexed, 0, 0x07, 0},
    {"RMB0", encode_general, AM_ZPG, 0x03, 0},
    {"RMB1", encode_general, AM_ZPG, 0x13, 0},
    {"RMB2", encode_general, AM_ZPG, 0x23, 0},
    {"RMB3", encode_general, AM_ZPG, 0x33, 0},
    {"RMB4", encode_general, AM_ZPG, 0x43, 0},
    {"RMB5", encode_general, AM_ZPG, 0x53, 0},
    {"RMB6", encode_general, AM_ZPG, 0x63, 0},
    {"RMB7", encode_general, AM_ZPG, 0x73, 0},
    {"SAX", encode_implied, 0, 0x22, 0},
    {"SAY", encode_implied, 0, 0x42, 0},
    {"SET", encode_implied, 0, 0xF4, 0},
    {"SMB", encode_bit_memory_indexed, 0, 0x87, 0},
    {"SMB0", encode_general, AM_ZPG, 0x83, 0},
    {"SMB1", encode_general, AM_ZPG, 0x93, 0},
    {"SMB2", encode_general, AM_ZPG, 0xA3, 0},
    {"SMB3", encode_general, AM_ZPG, 0xB3, 0},
    {"SMB4", encode_general, AM_ZPG, 0xC3, 0},
    {"SMB5", encode_general, AM_ZPG, 0xD3, 0},
    {"SMB6", encode_general, AM_ZPG, 0xE3, 0},
    {"SMB7", encode_general, AM_ZPG, 0xF3, 0},
    {"ST0", encode_general, AM_IMM, 0x03, 1},
    {"ST1", encode_general, AM_IMM, 0x13, 1},
    {"ST2", encode_general, AM_IMM, 0x23, 1},
    {"STZ", encode_general, M_STZ, 0x00, 5},
    {"SXY", encode_implied, 0, 0x02, 0},
    {"TAI", encode_block_transfer, 0, 0xF3, 0},
    {"TAM", encode_mpr, 0, 0x53, 0},
    {"TAM0", encode_mpr_fixed, 0, 0x53, 0x01},
    {"TAM1", encode_mpr_fixed, 0, 0x53, 0x02},
    {"TAM2", encode_mpr_fixed, 0, 0x53, 0x04},
    {"TAM3", encode_mpr_fixed, 0, 0x53, 0x08},
    {"TAM4", encode_mpr_fixed, 0, 0x53, 0x10},
    {"TAM5", encode_mpr_fixed, 0, 0x53, 0x20},
    {"TAM6", encode_mpr_fixed, 0, 0x53, 0x40},
    {"TAM7", encode_mpr_fixed, 0, 0x53, 0x80},
    {"TDD", encode_block_transfer, 0, 0xC3, 0},
    {"TIA", encode_block_transfer, 0, 0xE3, 0},
    {"TII", encode_block_transfer, 0, 0x73, 0},
    {"TIN", encode_block_transfer, 0, 0xD3, 0},
    {"TMA", encode_mpr, 0, 0x43, 0},
    {"TMA0", encode_mpr_fixed, 0, 0x43, 0x01},
    {"TMA1", encode_mpr_fixed, 0, 0x43, 0x02},
    {"TMA2", encode_mpr_fixed, 0, 0x43, 0x04},
    {"TMA3", encode_mpr_fixed, 0, 0x43, 0x08},
    {"TMA4", encode_mpr_fixed, 0, 0x43, 0x10},
    {"TMA5", encode_mpr_fixed, 0, 0x43, 0x20},
    {"TMA6", encode_mpr_fixed, 0, 0x43, 0x40},
    {"TMA7", encode_mpr_fixed, 0, 0x43, 0x80},
    {"TRB", encode_general, M_TSB, 0x10, 0},
    {"TSB", encode_general, M_TSB, 0x00, 0},
    {"TST", encode_test, 0, 0x00, 0},
};

// Uses a strict less-than, so a duplicate name fails as surely as a misplaced one; the comparison
// is plain byte order, so upper-case names sort as written.
constexpr bool sorted_and_unique(std::span<const OpcodeEntry> rows) {
  for (size_t i = 1; i < rows.size(); i++)
    if (!(std::string_view(rows[i - 1].name) < std::string_view(rows[i].name))) return false;
  return true;
}

// The counts must change together with the tables; a row added without updating them stops
// compilation.
static_assert(std::size(base_table) == 56);
static_assert(std::size(pce_table) == 81);
static_assert(sorted_and_unique(base_table));
static_assert(sorted_and_unique(pce_table));

// Longest word that can be an operand keyword such as low_byte.
constexpr size_t KEYWORD_MAX = 31;

// After a lone "A", one of these characters makes it the accumulator operand; "ADDR" or "A+1"
// continues as an expression.
bool is_operand_break(char c) { return c == ' ' || c == '\t' || c == 0 || c == ';' || c == ','; }

// Adds through uint32_t so INT32_MAX wraps to INT32_MIN instead of overflowing a signed int.
int32_t plus_one(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) + 1u); }

// One accepted suffix: its upper-cased text with blanks removed, the modes it allows, and the byte
// emitted after the instruction (0 for none).
struct SuffixForm {
  std::string_view text;
  uint32_t modes;
  int post_increment;
};

// The empty text matches an operand with no suffix at all and allows the plain modes.
constexpr SuffixForm suffix_forms[] = {
    {"", PLAIN_MODES, 0},
    {"]", AM_ZPG_IND | AM_ABS_IND, 0},
    {",Y", AM_ZPG_Y | AM_ABS_Y, 0},
    {",X", AM_ZPG_X | AM_ABS_X, 0},
    {",X]", AM_ZPG_X_IND | AM_ABS_X_IND, 0},
    {"],Y", AM_ZPG_IND_Y, 0},
    {",Y++", AM_ZPG_Y | AM_ABS_Y, 0xC8},
    {",X++", AM_ZPG_X | AM_ABS_X, 0xE8},
    {"],Y++", AM_ZPG_IND_Y, 0xC8},
};

// suffix = ( "]" | ",X" | ",Y" | ",X]" | "],Y" ) "++"? | "]." expr
// Returns the modes the suffix allows, or 0 after a failed preload expression.
// An unrecognised suffix allows the plain modes and is left unread: from its first comma
// on it belongs to the next operand, and without a comma the end check reports it.
uint32_t read_suffix(Assembler& as, int& pos) {
  const char* line = as.lb();
  const int start = pos;
  char text[8];
  int length = 0;
  bool recognised = true;
  int first_comma = -1;
  // Collects upper-cased suffix characters and skips blanks. It stops at the end, a ';', a second
  // comma, a ".name" start, or any character other than X, Y, ], + or a comma.
  for (;;) {
    char c = line[pos];
    if (c == ' ' || c == '\t') {
      pos++;
      continue;
    }
    if (c == 0 || c == ';') break;
    // A second comma separates the next operand, as in "BBR0 $10,label"-style lists.
    if (c == ',' && first_comma >= 0) break;
    // A full stop starts a local name or an index preload, not part of the suffix.
    if ((c == ']' || c == ',' || c == '+') && line[pos + 1] == '.') break;
    c = static_cast<char>(to_upper(c));
    if (c != 'X' && c != 'Y' && c != ']' && c != '+' && c != ',') {
      recognised = false;
      break;
    }
    if (c == ',') first_comma = pos;
    // Eight characters hold the longest form "],Y++" with room to spare; anything longer is marked
    // unrecognised instead of overflowing text.
    if (length < static_cast<int>(sizeof text))
      text[length++] = c;
    else
      recognised = false;
    pos++;
  }

  // "]." directly after the expression is the preload form. The expression after the full stop
  // becomes preload_value, and expr_value is restored to the operand. encode_general then emits
  // LDY immediate (0xA0) with that value before the (zp),Y instruction.
  if (length == 0 && line[pos] == ']' && line[pos + 1] == '.') {
    pos += 2;
    int32_t value = as.operand.value;
    if (!evaluate(as, pos, 0)) return 0;
    as.operand.preload = true;
    as.operand.preload_value = as.expr.expr_value;
    as.expr.expr_value = value;
    return AM_ZPG_IND_Y;
  }
  if (recognised) {
    std::string_view read(text, static_cast<size_t>(length));
    // Example: "[ptr],Y++" leaves text "],Y++", which matches the last form: AM_ZPG_IND_Y with
    // post_increment 0xC8.
    for (const SuffixForm& form : suffix_forms) {
      if (form.text == read) {
        as.operand.post_increment = form.post_increment;
        return form.modes;
      }
    }
  }
  // Rewinding to the first comma hands ",label" back to the caller's separator check; with no
  // comma, pos returns to the suffix start for the end check.
  pos = first_comma >= 0 ? first_comma : start;
  return PLAIN_MODES;
}

// Each byte's value as a digit; 99 for a byte that is none.
constexpr std::array<unsigned char, 256> DIGITS = [] {
  // 99 is above any base used, so the digit loop below stops on it.
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; c++)
    t[static_cast<size_t>(c)] = c >= '0' && c <= '9'   ? static_cast<unsigned char>(c - '0')
                                : c >= 'a' && c <= 'f' ? static_cast<unsigned char>(c - 'a' + 10)
                                : c >= 'A' && c <= 'F' ? static_cast<unsigned char>(c - 'A' + 10)
                                                       : 99;
  return t;
}();

// The common operand, read without the evaluator: a number that is all of its expression
// ("$" and hex digits, "0x" and hex digits, or decimal digits, followed by ',', ';', ']' or
// the end), then "", ",X", ",Y", "]", ",X]" or "],Y" and blanks up to the statement's end.
// Returns the suffix's modes, with `value` read and `pos` at the end; 0, with nothing read,
// for any other form, which evaluate and read_suffix then take whole.
uint32_t quick_operand(const char* line, int& pos, int32_t& value) {
  const char* p = line + pos;
  uint32_t base = 10;
  if (*p == '$') {
    base = 16;
    p++;
  } else if (!is_digit(*p)) {
    return 0;
  } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  uint32_t v = 0;
  // Stops at the first byte whose digit value is not below the base; in decimal "12a" stops at 'a'
  // (10). Accumulation is unsigned and wraps modulo 2^32.
  for (uint32_t d; (d = DIGITS[static_cast<unsigned char>(*p)]) < base; p++) v = v * base + d;
  uint32_t modes;
  // OR-ing 0x20 lowers an ASCII upper-case letter, so 'X' and 'x' both match.
  auto is = [](char c, char lower) { return (c | 0x20) == lower; };
  switch (*p) {
    case '\0':
    case ';':
      modes = PLAIN_MODES;
      break;
    case ',':
      // ",X]" is tested before ",X" so that the bracket is not left behind as trailing text.
      if (is(p[1], 'x') && p[2] == ']') {
        modes = AM_ZPG_X_IND | AM_ABS_X_IND;
        p += 3;
      } else if (is(p[1], 'x') || is(p[1], 'y')) {
        modes = is(p[1], 'x') ? AM_ZPG_X | AM_ABS_X : AM_ZPG_Y | AM_ABS_Y;
        p += 2;
      } else {
        return 0;
      }
      break;
    case ']':
      // "]" followed by ",Y" is (zp),Y; a bare "]" is plain indirect.
      if (p[1] == ',' && is(p[2], 'y')) {
        modes = AM_ZPG_IND_Y;
        p += 3;
      } else {
        modes = AM_ZPG_IND | AM_ABS_IND;
        p++;
      }
      break;
    // Any other byte after the digits, such as '+', a blank or '.', makes the whole operand go
    // through the evaluator.
    default:
      return 0;
  }
  while (*p == ' ' || *p == '\t') p++;
  // Trailing text beyond blanks, such as "++" in "$20,X++", also falls back; nothing is stored in
  // that case.
  if (*p != ';' && *p != '\0') return 0;
  value = static_cast<int32_t>(v);
  pos = static_cast<int>(p - line);
  return modes;
}

// Checks and adjusts the operand value in the final pass; the instruction is still emitted.
void check_value(Assembler& as, uint32_t accepted, uint32_t candidates) {
  // An extension adjusts memory operands only when no post-increment byte is present.
  OperandState& op = as.operand;
  char extension = as.line.extension;
  bool adjust = extension != 0 && op.post_increment == 0;
  // The zero-page check wins when both zero-page and absolute modes are possible, then immediate,
  // then absolute.
  if (accepted & candidates & ZPG_MODES) {
    if (adjust) {
      if (candidates & ZPG_BRACKET_MODES) report_error(as, "Instruction extension not supported in indirect modes!");
      // high_byte on a memory operand addresses the next byte: $10 becomes $11.
      if (extension == 'H') op.value = plus_one(op.value);
    }
    // Only the page is checked: with a ram_base of 0x2000, $2010 passes and $2110 is reported.
    int32_t page = op.value & ~0xFF;
    if (page != 0 && page != as.profile->ram_base) report_error(as, "Incorrect zero page address!");
  } else if (accepted & candidates & AM_IMM) {
    // Example: 0x1234 gives 0x34 with 'L' and 0x12 with 'H'; with no extension, -256 to 255 is
    // accepted.
    if (extension == 'L')
      op.value &= 0xFF;
    else if (extension == 'H')
      op.value = (op.value >> 8) & 0xFF;
    else if (op.value < -256 || op.value > 255)
      report_error(as, "Incorrect immediate value!");
  } else if (accepted & candidates & ABS_MODES) {
    if (adjust) {
      if (candidates & (AM_ABS_IND | AM_ABS_X_IND))
        report_error(as, "Instruction extension not supported in indirect modes!");
      if (extension == 'H') op.value = plus_one(op.value);
    }
    if (op.value < 0 || op.value > 0xFFFF) report_error(as, "Incorrect absolute address!");
  }
}

// Whether check_value passes a value without an extension: then the final pass need not see it.
bool value_fits(const Assembler& as, uint32_t accepted, uint32_t candidates, int32_t value) {
  // The same range tests as check_value, without the extension adjustments. An accumulator operand
  // always fits.
  if (candidates == AM_ACC) return true;
  if (accepted & candidates & ZPG_MODES) {
    const int32_t page = value & ~0xFF;
    return page == 0 || page == as.profile->ram_base;
  }
  if (accepted & candidates & AM_IMM) return value >= -256 && value <= 255;
  if (accepted & candidates & ABS_MODES) return value >= 0 && value <= 0xFFFF;
  return true;
}

// The length of an instruction of the general class in `mode`, without preload or post-increment.
int general_length(uint32_t mode) {
  // One byte for accumulator, three for any absolute-family mode, two for everything else,
  // including immediate and zero page.
  if (mode == AM_ACC) return 1;
  if (mode & ABS_MODES) return 3;
  return 2;
}

}  // namespace

// Rows: regular groups, index registers, BIT, DEC, INC, STZ; columns: mode bit numbers.
const std::array<std::array<int32_t, 16>, 6> mode_offset_table = {{
    {0x08, 0x08, 0x04, 0x14, 0x14, 0x11, 0x00, 0x10, 0x0C, 0x1C, 0x18, 0x2C, 0x3C, 0, 0, 0},
    {0x00, 0x00, 0x04, 0x14, 0x14, 0x00, 0x00, 0x00, 0x0C, 0x1C, 0x1C, 0x00, 0x00, 0, 0, 0},
    {0x00, 0x89, 0x24, 0x34, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x3C, 0x00, 0x00, 0x00, 0, 0, 0},
    {0x3A, 0x00, 0xC6, 0xD6, 0x00, 0x00, 0x00, 0x00, 0xCE, 0xDE, 0x00, 0x00, 0x00, 0, 0, 0},
    {0x1A, 0x00, 0xE6, 0xF6, 0x00, 0x00, 0x00, 0x00, 0xEE, 0xFE, 0x00, 0x00, 0x00, 0, 0, 0},
    {0x00, 0x00, 0x64, 0x74, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x9E, 0x00, 0x00, 0x00, 0, 0, 0},
}};

std::span<const OpcodeEntry> base_instructions() { return base_table; }
std::span<const OpcodeEntry> pce_instructions() { return pce_table; }

// operand = "A" | ( "#" | "<" | "[" )? expr suffix
uint32_t parse_operand(Assembler& as, int& pos, uint32_t accepted, char end) {
  // Cleared on every call so no preload or post-increment leaks from an earlier operand.
  OperandState& op = as.operand;
  op.value = 0;
  op.preload = false;
  op.preload_value = 0;
  op.post_increment = 0;
  // the line's last operand read before, when it was one number: only the checks again
  LineWord* known = end == ';' ? as.line.word : nullptr;
  // The same text at the same position seen before: the stored value and candidates are reused,
  // and only the final-pass checks run again.
  if (known && known->operand_at == pos) {
    op.value = known->value;
    op.post_increment = known->post_increment;
    if (known->candidates != AM_ACC && as.final_pass()) check_value(as, accepted, known->candidates);
    pos = known->operand_end;
    uint32_t mode = known->candidates & accepted;
    // ~mode + 1 is the two's complement, so the AND keeps the lowest set bit: 0b0110 becomes
    // 0b0010.
    return mode & (~mode + 1);
  }
  const int start = pos;
  bool lone = true;

  const char* line = as.lb();
  skip_blanks(line, pos);
  char c = line[pos];
  if (c == 0 || c == ';') {
    report_error(as, "Operand missing!");
    return 0;
  }

  uint32_t candidates;
  // An "A" followed by a break character is the accumulator and has no value to check.
  if ((c == 'A' || c == 'a') && is_operand_break(line[pos + 1])) {
    candidates = AM_ACC;
    pos++;
  } else {
    // Without a prefix only absolute modes are possible, so "$10" assembles as absolute and zero
    // page needs "<$10". Example: "<$10,X" gives the zero-page set AND (ZPG_X|ABS_X), which is
    // AM_ZPG_X.
    uint32_t prefix = AM_ABS | AM_ABS_X | AM_ABS_Y;
    if (c == '#') {
      prefix = AM_IMM;
      pos++;
    } else if (c == '<') {
      prefix = AM_ZPG | AM_ZPG_X | AM_ZPG_Y;
      pos++;
    } else if (c == '[') {
      prefix = BRACKET_MODES;
      pos++;
    }
    int32_t value;
    uint32_t suffix = quick_operand(line, pos, value);
    if (suffix != 0) {
      // what evaluate leaves for a lone number
      ExprState& e = as.expr;
      e.expr_value = value;
      e.expr_undefined = 0;
      e.expr_symbol = nullptr;
      e.expr_symbol_count = 0;
      e.lone_number = !as.listing.continued;
      op.value = value;
      lone = e.lone_number;
    } else {
      if (!evaluate(as, pos, 0)) return 0;
      op.value = as.expr.expr_value;
      lone = as.expr.lone_number;
      suffix = read_suffix(as, pos);
      if (suffix == 0) return 0;
    }
    // A preload operand is not cached, since the cache holds no preload value.
    lone = lone && !op.preload;
    candidates = prefix & suffix;
    if (as.final_pass()) check_value(as, accepted, candidates);
  }

  uint32_t mode = candidates & accepted;
  // The candidates are nonempty but none is accepted, e.g. "#" on STA or ",Y" on CPX.
  if (mode == 0) {
    report_error(as, "Incorrect addressing mode!");
    return 0;
  }
  mode &= ~mode + 1;  // no row accepts two modes one syntax selects; keep one bit regardless

  skip_blanks(line, pos);
  // With ',' the separator is required and consumed; with 0 the caller checks what follows.
  if (end == ',') {
    if (line[pos] != ',') {
      report_error(as, "Operand missing!");
      return 0;
    }
    pos++;
  } else if (end == ';') {
    if (line[pos] != ';' && line[pos] != 0) {
      report_error(as, "Syntax error!");
      return 0;
    }
    // kept when every character read up to the end is the same the next time
    if (known && lone && pos < as.line.same_until && as.line.same_until <= INT16_MAX) {
      // Positions are stored as int16_t, which is why same_until must not exceed INT16_MAX.
      known->operand_at = static_cast<int16_t>(start);
      known->operand_end = static_cast<int16_t>(pos);
      known->candidates = candidates;
      known->value = op.value;
      known->post_increment = static_cast<uint8_t>(op.post_increment);
    }
  }
  return mode;
}

void encode_general(Assembler& as, int& pos) {
  const OpcodeEntry& row = *as.line.current;
  const char* line = as.lb();

  skip_blanks(line, pos);
  // An optional low_byte or high_byte word before the operand sets the extension. It is taken only
  // when followed by a blank, ';' or the end, so "low_byte+1" is read as an expression.
  if (is_letter(line[pos])) {
    int end = pos;
    while (is_letter(line[end]) || line[end] == '_') end++;
    char after = line[end];
    std::string_view word(line + pos, static_cast<size_t>(end - pos));
    if ((after == ' ' || after == '\t' || after == ';' || after == 0) && word.size() <= KEYWORD_MAX) {
      if (equal_ignore_case(word, "low_byte")) {
        as.line.extension = 'L';
        pos = end;
      } else if (equal_ignore_case(word, "high_byte")) {
        as.line.extension = 'H';
        pos = end;
      }
    }
  }

  uint32_t mode = parse_operand(as, pos, row.modes, ';');
  if (mode == 0) return;
  // The variant chooses the row, and the bit number of the one-bit mode chooses the column.
  int opcode = row.value + mode_offset_table[static_cast<size_t>(row.variant)][std::countr_zero(mode)];
  const OperandState& op = as.operand;
  bool write = as.final_pass();

  // The preload's two bytes come before the instruction, and the location counter advances in
  // every pass so labels agree between passes.
  if (op.preload) {
    if (write) {
      put_byte(as, as.rom.location_counter, 0xA0);
      put_byte(as, as.rom.location_counter + 1, op.preload_value & 0xFF);
    }
    as.rom.location_counter += 2;
  }

  int at = as.rom.location_counter;
  int length = general_length(mode);
  // Bytes are written only in the final pass, but the counter moves by the same length in every
  // pass.
  if (write) {
    put_byte(as, at, opcode);
    if (length == 2)
      put_byte(as, at + 1, op.value & 0xFF);
    else if (length == 3)
      put_word(as, at + 1, op.value & 0xFFFF);
  }
  as.rom.location_counter += length;

  // The post-increment byte (INY or INX) follows the instruction and counts in its length.
  if (op.post_increment != 0) {
    if (write) put_byte(as, as.rom.location_counter, op.post_increment);
    as.rom.location_counter += 1;
  }
  // Outside the final pass, a cached operand with a nonzero operand_at, ending where parsing
  // ended, with no preload and passing the range checks, hands the opcode, length and value to
  // keep_bytes.
  if (write) {
    list_line(as);
  } else if (const LineWord* known = as.line.word; known && known->operand_at != 0 && known->operand_end == pos &&
             !op.preload && value_fits(as, row.modes, known->candidates, op.value)) {
    keep_bytes(as, opcode, length, op.value);
  }
}

}  // namespace wright
