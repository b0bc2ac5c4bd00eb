// The ROM image, its map and the location state (sections, banks, pages).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "types.h"

namespace wright {

struct Symbol;

struct RomState {
  std::vector<uint8_t> image;  // ROM_SIZE bytes, 0xFF where never written
  std::vector<uint8_t> map;    // page * 32 + section per written byte, 0xFF elsewhere
  int current_section = SECTION_CODE;
  int current_bank = 0;
  int location_counter = 0;
  int current_page = 7;
  std::array<int, SECTION_COUNT> section_bank{};
  // Per section and bank: the state in force when that pair was last left.
  std::array<std::array<int, 256>, SECTION_COUNT> saved_location{};
  std::array<std::array<int, 256>, SECTION_COUNT> saved_page{};
  std::array<std::array<Symbol*, 256>, SECTION_COUNT> saved_scope{};
  int highest_bank = 0;
  std::array<std::string, 256> bank_names;
  int zp_high = 1;
  int bss_high = 0x201;
};

// Fills image and map with 0xFF; once per run.
void init_rom_image(Assembler& as);
// The location state at the start of a pass.
void reset_location(Assembler& as);

void put_byte(Assembler& as, int offset, int value);
void put_word(Assembler& as, int offset, int value);
// `data` may be null, which stands for zeros.
void put_buffer(Assembler& as, const uint8_t* data, int size);
void switch_section(Assembler& as, int section);
void switch_bank(Assembler& as, int bank);
// Stores location, page and scope of the current section and bank.
void save_location(Assembler& as);
// Loads location, page and scope of the current section and bank.
void restore_location(Assembler& as);
// Raises highest_bank after data advanced into `bank` (location 0 means it ended at the boundary).
void raise_highest_bank(Assembler& as);

}  // namespace wright
