// The ROM image, its map and the location state (sections, banks, pages).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pages.h"
#include "types.h"

namespace wright {

struct Symbol;

// ROM_SIZE bytes that read as 0xFF until written. A bank is filled when one of its bytes is
// first reached, so a small program neither fills nor touches the memory of the whole ROM
// (filling it was most of the time of a one-line program).
class LazyBanks {
 public:
  // `bytes` holds ROM_SIZE bytes, untouched.
  void reset(uint8_t* bytes);
  uint8_t& operator[](size_t index) const {
    ready(index / BANK_SIZE);
    return bytes_[index];
  }
  // `size` bytes from `start`, every bank of them filled.
  uint8_t* range(size_t start, size_t size) const;
  size_t size() const { return bytes_ ? ROM_SIZE : 0; }

 private:
  void ready(size_t bank) const {
    if (!filled_[bank]) fill(bank);
  }
  void fill(size_t bank) const;
  uint8_t* bytes_ = nullptr;
  mutable std::array<bool, ROM_BANKS> filled_{};
};

struct RomState {
  PageBuffer memory;  // image and map
  LazyBanks image;  // 0xFF where never written
  LazyBanks map;    // page * 32 + section per written byte, 0xFF elsewhere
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
  std::vector<std::string> bank_names;  // by bank, as far as one was named; grown when named
  int zp_high = 1;
  int bss_high = 0x201;
  long overwrite_told = -1;  // the line (counted in the run) whose overwriting was reported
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
