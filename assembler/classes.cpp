/*
 * Encodes the instruction classes that need their own operand syntax or byte layout. Each encoder
 * takes the opcode from the table row matched for the current line and advances the location
 * counter by the instruction's size on every pass, so addresses agree between passes. Operands are
 * parsed on every pass, but bytes are written and the line is listed only on the final pass.
 * Relative branch bytes are computed by put_branch_offset after the counter has already moved past
 * the instruction. Bit-numbered forms fold the bit into the opcode as 16 * bit.
 */
#include "classes.h"

#include "assembler.h"

namespace wright {

namespace {

// The value field of the table row matched for this line, which is the base opcode.
int opcode(const Assembler& as) { return as.line.current->value; }

// Branch offsets count from the instruction's end, which the location counter already marks.
bool put_branch_offset(Assembler& as, int at, int32_t target) {
  // Callers advance the location counter before this runs, so this is the address just past the
  // instruction, with the current page scaled by the bank size. The target is measured the same
  // way.
  int64_t from = int64_t{as.rom.current_page} * BANK_SIZE + as.rom.location_counter;
  int64_t offset = int64_t{target} - from;
  // The offset must fit a signed byte. Out of range, nothing is written and the caller skips
  // listing the line.
  if (offset < -128 || offset > 127) {
    report_error(as, "Branch address out of range!");
    return false;
  }
  // Masking gives the two's-complement byte: a target 16 bytes behind the instruction's end gives
  // -16, written as 0xF0.
  put_byte(as, at, static_cast<int>(offset & 0xFF));
  return true;
}

// The bit number is folded into the opcode as 16 * bit, so only 0..7 keep it inside the opcode
// group; bit 7 adds 0x70.
bool valid_bit(Assembler& as, int32_t bit) {
  if (bit >= 0 && bit <= 7) return true;
  report_error(as, "Incorrect bit number!");
  return false;
}

}  // namespace

void encode_implied(Assembler& as, int& pos) {
  // The counter advances even when the line end is malformed, so later addresses still match
  // between passes.
  const bool ends = check_line_end(as, pos);
  as.rom.location_counter += 1;
  if (as.final_pass()) {
    put_byte(as, as.line.line_loc, opcode(as));
    list_line(as);
  } else if (ends) {
    // In earlier passes the opcode goes to keep_bytes only when the line ended cleanly.
    keep_bytes(as, opcode(as), 1, 0);
  }
}

// branch target
void encode_branch(Assembler& as, int& pos) {
  // Two bytes are reserved before evaluation, so a failed operand still keeps later addresses in
  // step, and the branch offset counts from the instruction's end.
  as.rom.location_counter += 2;
  if (!evaluate(as, pos, ';')) return;
  if (!as.final_pass()) return;
  int start = as.line.line_loc;
  put_byte(as, start, opcode(as));
  if (put_branch_offset(as, start + 1, as.expr.expr_value)) list_line(as);
}

// BBRn/BBSn "<" zp "," target
void encode_bit_branch(Assembler& as, int& pos) {
  as.rom.location_counter += 3;
  if (!parse_operand(as, pos, AM_ZPG, ',')) return;
  // Saved now because the next parse_operand overwrites as.operand.value.
  int32_t zp = as.operand.value;
  if (!parse_operand(as, pos, AM_ABS, ';')) return;
  if (!as.final_pass()) return;
  int start = as.line.line_loc;
  put_byte(as, start, opcode(as));
  put_byte(as, start + 1, zp & 0xFF);
  // The offset is the third byte and is measured from the counter after the 3-byte advance.
  if (put_branch_offset(as, start + 2, as.operand.value)) list_line(as);
}

// BBR/BBS "#" bit "," "<" zp "," target
void encode_bit_branch_indexed(Assembler& as, int& pos) {
  as.rom.location_counter += 3;
  if (!parse_operand(as, pos, AM_IMM, ',')) return;
  int32_t bit = as.operand.value;
  if (!parse_operand(as, pos, AM_ZPG, ',')) return;
  int32_t zp = as.operand.value;
  if (!parse_operand(as, pos, AM_ABS, ';')) return;
  // The bit number is checked only on the final pass, after all three operands have parsed.
  if (!as.final_pass() || !valid_bit(as, bit)) return;
  int start = as.line.line_loc;
  // For example, bit 3 adds 0x30 to the base opcode.
  put_byte(as, start, opcode(as) + 16 * bit);
  put_byte(as, start + 1, zp & 0xFF);
  if (put_branch_offset(as, start + 2, as.operand.value)) list_line(as);
}

// RMB/SMB "#" bit "," "<" zp
void encode_bit_memory_indexed(Assembler& as, int& pos) {
  as.rom.location_counter += 2;
  if (!parse_operand(as, pos, AM_IMM, ',')) return;
  int32_t bit = as.operand.value;
  if (!parse_operand(as, pos, AM_ZPG, ';')) return;
  if (!as.final_pass() || !valid_bit(as, bit)) return;
  int start = as.line.line_loc;
  put_byte(as, start, opcode(as) + 16 * bit);
  put_byte(as, start + 1, as.operand.value & 0xFF);
  list_line(as);
}

// source "," destination "," length
void encode_block_transfer(Assembler& as, int& pos) {
  // Opcode plus three 16-bit words makes 7 bytes.
  as.rom.location_counter += 7;
  static constexpr char ends[3] = {',', ',', ';'};
  int32_t words[3];
  for (int i = 0; i < 3; i++) {
    if (!evaluate(as, pos, ends[i])) return;
    words[i] = as.expr.expr_value;
    // Each word must lie in 0..0xFFFF, and this is checked only on the final pass.
    if (as.final_pass() && (words[i] < 0 || words[i] > 0xFFFF)) {
      report_error(as, "Operand size error!");
      return;
    }
  }
  if (!as.final_pass()) return;
  int start = as.line.line_loc;
  put_byte(as, start, opcode(as));
  // The words land at offsets 1, 3 and 5.
  for (int i = 0; i < 3; i++) put_word(as, start + 1 + 2 * i, words[i]);
  list_line(as);
}

// TST "#" mask "," ( "<" zp | abs ) ( ",X" "++"? )?
void encode_test(Assembler& as, int& pos) {
  if (!parse_operand(as, pos, AM_IMM, ',')) return;
  int32_t mask = as.operand.value;
  // parse_operand returns the matched mode bit, or 0 when parsing failed.
  uint32_t mode = parse_operand(as, pos, AM_ZPG | AM_ZPG_X | AM_ABS | AM_ABS_X, ';');
  if (mode == 0) return;
  bool zero_page = (mode & (AM_ZPG | AM_ZPG_X)) != 0;
  // Zero page starts at 0x83 and absolute at 0x93; X-indexing adds 0x20, giving 0xA3 for zp,X and
  // 0xB3 for abs,X.
  int code = (zero_page ? 0x83 : 0x93) + ((mode & (AM_ZPG_X | AM_ABS_X)) ? 0x20 : 0);
  // The size is known only after parsing, so bytes are placed at the counter, and the counter is
  // advanced afterwards.
  int at = as.rom.location_counter;
  bool write = as.final_pass();
  if (write) {
    put_byte(as, at, code);
    put_byte(as, at + 1, mask & 0xFF);
    if (zero_page)
      put_byte(as, at + 2, as.operand.value & 0xFF);
    else
      put_word(as, at + 2, as.operand.value & 0xFFFF);
  }
  // Opcode, mask and a 1-byte zero-page address make 3 bytes; an absolute address makes 4.
  as.rom.location_counter += zero_page ? 3 : 4;
  // A non-zero post_increment adds one more byte holding its value.
  if (as.operand.post_increment != 0) {
    if (write) put_byte(as, as.rom.location_counter, as.operand.post_increment);
    as.rom.location_counter += 1;
  }
  if (write) list_line(as);
}

// TAM/TMA "#" register
void encode_mpr(Assembler& as, int& pos) {
  as.rom.location_counter += 2;
  if (!parse_operand(as, pos, AM_IMM, ';')) return;
  if (!as.final_pass()) return;
  // The register index is masked to a byte and encoded as a single bit, so 3 becomes 0x08.
  int reg = as.operand.value & 0xFF;
  if (reg > 7) {
    report_error(as, "Incorrect page index!");
    return;
  }
  int start = as.line.line_loc;
  put_byte(as, start, opcode(as));
  put_byte(as, start + 1, 1 << reg);
  list_line(as);
}

// The operand byte comes from the row's variant, not from the source. The line-end check's result
// is ignored, so the instruction is still emitted after a malformed tail.
void encode_mpr_fixed(Assembler& as, int& pos) {
  check_line_end(as, pos);
  as.rom.location_counter += 2;
  if (as.final_pass()) {
    int start = as.line.line_loc;
    put_byte(as, start, opcode(as));
    put_byte(as, start + 1, as.line.current->variant);
    list_line(as);
  }
}

}  // namespace wright
