// Instruction tables, addressing modes, the operand parser and the general class.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "types.h"

namespace wright {

// Per-line operand state, set by parse_operand and read by the class handlers.
struct OperandState {
  int32_t value = 0;
  bool preload = false;
  int32_t preload_value = 0;
  int post_increment = 0;  // 0, 0xC8 (INY) or 0xE8 (INX)
};

extern const std::array<std::array<int32_t, 16>, 6> mode_offset_table;

std::span<const OpcodeEntry> base_instructions();
std::span<const OpcodeEntry> pce_instructions();

// The chosen mode as a one-bit set, or 0 after a reported error. `end` is ',', ';' or 0.
uint32_t parse_operand(Assembler& as, int& pos, uint32_t accepted, char end);
void encode_general(Assembler& as, int& pos);

}  // namespace wright
