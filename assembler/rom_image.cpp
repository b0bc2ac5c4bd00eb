/*
 * Keeps the ROM image and one map byte per ROM byte in a single allocation, and moves the location
 * counter through sections and banks. Banks reached through LazyBanks::range are made ready first,
 * and fill sets a bank to 0xFF; in the map, 0xFF means never written and other values hold page *
 * 32 + section. put_byte, put_word and put_buffer store bytes with their map marks, warn about
 * bytes written twice and keep highest_bank current. save_location and restore_location keep a
 * counter, page and scope label per section and bank, which switch_section and switch_bank
 * exchange.
 */
#include "rom_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "assembler.h"

namespace wright {

void LazyBanks::reset(uint8_t* bytes) {
  bytes_ = bytes;
  filled_.fill(false);
}

void LazyBanks::fill(size_t bank) const {
  std::memset(bytes_ + bank * BANK_SIZE, 0xFF, BANK_SIZE);
  filled_[bank] = true;
}

uint8_t* LazyBanks::range(size_t start, size_t size) const {
  // Readies every bank the span touches, stopping at ROM_BANKS: a span starting one byte before a
  // bank end with size 2 readies both banks.
  for (size_t bank = start / BANK_SIZE; bank < ROM_BANKS && bank * BANK_SIZE < start + size; bank++) ready(bank);
  return bytes_ + start;
}

void init_rom_image(Assembler& as) {
  RomState& rom = as.rom;
  // The first ROM_SIZE bytes are the image, the second ROM_SIZE bytes the map.
  rom.memory = PageBuffer(2 * size_t{ROM_SIZE});
  uint8_t* bytes = reinterpret_cast<uint8_t*>(rom.memory.data());
  rom.image.reset(bytes);
  rom.map.reset(bytes + ROM_SIZE);
}

void reset_location(Assembler& as) {
  RomState& rom = as.rom;
  for (int s = 0; s < SECTION_COUNT; s++) {
    rom.saved_location[s].fill(0);
    rom.saved_page[s].fill(0);
    rom.saved_scope[s].fill(nullptr);
  }
  const MachineProfile& p = *as.profile;
  rom.current_section = SECTION_CODE;
  rom.current_bank = 0;
  rom.location_counter = 0;
  rom.current_page = 7;
  // Code and data start in bank 0 page 7; the zero-page and bss sections start in the profile's
  // RAM bank and page, bss at offset 0x200.
  rom.section_bank = {p.ram_bank, p.ram_bank, 0, 0};
  rom.saved_page[SECTION_ZP][p.ram_bank] = p.ram_page;
  rom.saved_page[SECTION_BSS][p.ram_bank] = p.ram_page;
  rom.saved_location[SECTION_BSS][p.ram_bank] = 0x200;
  rom.saved_page[SECTION_CODE][0] = 7;
  rom.saved_page[SECTION_DATA][0] = 7;
}

static uint8_t map_mark(const RomState& rom) {
  return static_cast<uint8_t>(rom.current_page * 32 + rom.current_section);
}

// Bytes written twice in a run are mostly data placed over code by mistake (a table behind
// the interrupt vectors): said once per line, before they are replaced.
static void check_overwrite(Assembler& as, int64_t start, int size) {
  RomState& rom = as.rom;
  const uint8_t* map = rom.map.range(static_cast<size_t>(start), static_cast<size_t>(size));
  int i = 0;
  while (i < size && map[i] == 0xFF) i++;
  if (i == size || rom.overwrite_told == as.src.lines_read) return;
  rom.overwrite_told = as.src.lines_read;
  char message[96];
  std::snprintf(message, sizeof message, "Warning, this line writes over ROM bytes written before (bank $%02X, offset $%04X)!",
                static_cast<int>((start + i) / BANK_SIZE), static_cast<int>((start + i) % BANK_SIZE));
  report_warning(as, message);
}

void put_byte(Assembler& as, int offset, int value) {
  RomState& rom = as.rom;
  // Bytes outside a real bank or past the bank's end are dropped without a message.
  if (rom.current_bank >= ROM_BANKS || offset < 0 || offset > BANK_SIZE - 1) return;
  int index = rom.current_bank * BANK_SIZE + offset;
  check_overwrite(as, index, 1);
  rom.image[index] = static_cast<uint8_t>(value);
  rom.map[index] = map_mark(rom);
  rom.highest_bank = std::max(rom.highest_bank, rom.current_bank);
}

void put_word(Assembler& as, int offset, int value) {
  RomState& rom = as.rom;
  // Both bytes must fit in the bank; the low byte is stored first.
  if (rom.current_bank >= ROM_BANKS || offset < 0 || offset > BANK_SIZE - 2) return;
  int index = rom.current_bank * BANK_SIZE + offset;
  check_overwrite(as, index, 2);
  rom.image[index] = static_cast<uint8_t>(value);
  rom.image[index + 1] = static_cast<uint8_t>(value >> 8);
  rom.map[index] = rom.map[index + 1] = map_mark(rom);
  rom.highest_bank = std::max(rom.highest_bank, rom.current_bank);
}

void raise_highest_bank(Assembler& as) {
  RomState& rom = as.rom;
  if (rom.current_bank < BANK_NONE && rom.current_bank > rom.highest_bank)
    rom.highest_bank = rom.location_counter == 0 ? rom.current_bank - 1 : rom.current_bank;
}

void put_buffer(Assembler& as, const uint8_t* data, int size) {
  RomState& rom = as.rom;
  if (size <= 0) return;
  // Banks at or above BANK_NONE hold procedures not yet packed: only their size is checked and
  // nothing is stored.
  if (rom.current_bank >= BANK_NONE) {
    if (rom.location_counter + size > BANK_SIZE - 1) {
      report_fatal(as, "PROC overflow!");
      return;
    }
  } else {
    int64_t start = static_cast<int64_t>(rom.current_bank) * BANK_SIZE + rom.location_counter;
    if (start + size > as.drv.rom_limit) {
      report_fatal(as, "ROM overflow!");
      return;
    }
    if (as.final_pass()) {
      check_overwrite(as, start, size);
      // Null data stores zeros in the final pass.
      if (data)
        std::memcpy(rom.image.range(start, size), data, size);
      else
        std::memset(rom.image.range(start, size), 0, size);
      std::memset(rom.map.range(start, size), map_mark(rom), size);
    }
  }
  int end = rom.location_counter + size;
  // Output may run across banks: with a counter of BANK_SIZE - 16 and 48 bytes, the bank goes up
  // by one and the counter becomes 32.
  rom.current_bank += end / BANK_SIZE;
  rom.location_counter = end % BANK_SIZE;
  raise_highest_bank(as);
}

void save_location(Assembler& as) {
  RomState& rom = as.rom;
  // The bank is masked to its low byte to pick its slot.
  int s = rom.current_section, b = rom.current_bank & 0xFF;
  rom.saved_location[s][b] = rom.location_counter;
  rom.saved_page[s][b] = rom.current_page;
  rom.saved_scope[s][b] = as.sym.scope_label;
}

void restore_location(Assembler& as) {
  RomState& rom = as.rom;
  int s = rom.current_section, b = rom.current_bank & 0xFF;
  rom.location_counter = rom.saved_location[s][b];
  rom.current_page = rom.saved_page[s][b];
  as.sym.scope_label = rom.saved_scope[s][b];
}

void switch_section(Assembler& as, int section) {
  RomState& rom = as.rom;
  if (section == rom.current_section) return;
  // The bank being left is remembered for its section, so returning to it resumes in the same bank
  // at the same place.
  rom.section_bank[rom.current_section] = rom.current_bank;
  save_location(as);
  rom.current_section = section;
  rom.current_bank = rom.section_bank[section];
  restore_location(as);
}

void switch_bank(Assembler& as, int bank) {
  RomState& rom = as.rom;
  save_location(as);
  rom.current_bank = bank;
  restore_location(as);
  // Selecting a real bank counts it as used even before anything is written there.
  if (bank < BANK_NONE) rom.highest_bank = std::max(rom.highest_bank, bank);
}

}  // namespace wright
