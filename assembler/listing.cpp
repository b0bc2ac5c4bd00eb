/*
 * Writes listing rows, using the line buffer's prefix columns. The first five columns hold the
 * line number, columns 7-8 the bank, column 9 a ':', columns 10-13 the address, and column 16
 * onward the data bytes in three-column cells. list_line writes only when a listing file is open,
 * the level is nonzero and listing was both requested and enabled. When a line placed more bytes
 * than fit one row, each extra row has a cleared prefix and an empty text.
 */
#include "listing.h"

#include <cstdio>
#include <cstring>

#include "assembler.h"

namespace wright {

namespace {

const char HEX[] = "0123456789ABCDEF";

void put_hex(char* at, unsigned value, int digits) {
  for (int i = digits - 1; i >= 0; i--, value >>= 4) at[i] = HEX[value & 15];
}

void write_row(Assembler& as, const char* line) {
  std::fputs(line, as.listing.file.get());
  std::fputc('\n', as.listing.file.get());
}

}  // namespace

void clear_prefix(Assembler& as) { std::memset(as.lb(), ' ', SOURCE_TEXT); }

void list_address(Assembler& as, int value, bool value_form) {
  char* line = as.lb();
  if (value_form) {
    // In value form the four hex digits go into the data columns and the bank and address fields
    // are left alone.
    put_hex(line + 16, static_cast<unsigned>(value) & 0xFFFF, 4);
    return;
  }
  if (as.rom.current_bank >= BANK_NONE) {
    line[7] = line[8] = '-';
  } else {
    put_hex(line + 7, as.rom.current_bank & 0xFF, 2);
  }
  line[9] = ':';
  // The page adds page << 13 to the address: page 2 with value 0x0010 lists as 0x4010.
  put_hex(line + 10, static_cast<unsigned>(value + (as.rom.current_page << 13)) & 0xFFFF, 4);
}

void list_file_header(Assembler& as, int depth, const std::string& name) {
  if (!as.listing.file || !as.final_pass() || !as.listing.listing_requested || as.listing.list_level == 0) return;
  std::fprintf(as.listing.file.get(), "#[%i]   %s\n", depth, name.c_str());
}

void list_line(Assembler& as) {
  ListingState& l = as.listing;
  if (!l.file || l.list_level == 0 || !l.listing_requested || !as.drv.option_flags[OPTF_LIST]) return;
  if (as.macro.macro_expanding && !as.drv.option_flags[OPTF_MACRO]) return;
  char* line = as.lb();
  // A continued line is listed with the first line's number and text, in front of this line's
  // prefix.
  if (l.continued) {
    // the first line's number and text, with this line's prefix
    std::memcpy(line, l.continued_line.data(), 5);
    std::memcpy(line + SOURCE_TEXT, l.continued_line.data() + SOURCE_TEXT, LINE_SIZE - SOURCE_TEXT);
    l.continued = false;
  }
  int& loc = as.line.line_loc;
  // -1 means the line placed no data, so only its text is written.
  if (loc == -1) {
    write_row(as, line);
    return;
  }
  list_address(as, loc, false);
  int count = as.rom.location_counter - loc;
  // When list_data_level is above list_level, a line of more than three bytes is written with its
  // address and no bytes.
  if (l.list_data_level > l.list_level && count > 3) {
    write_row(as, line);
    return;
  }
  int in_row = 0;
  bool pseudo = as.rom.current_bank >= ROM_BANKS;
  // loc refers to line_loc itself, so listing the line moves it on to the location counter.
  for (int i = 0; i < count; i++) {
    char* cell = line + 16 + 3 * in_row;
    if (pseudo || loc < 0 || loc >= BANK_SIZE) {
      cell[0] = cell[1] = '-';
    } else {
      put_hex(cell, as.rom.image[as.rom.current_bank * BANK_SIZE + loc], 2);
    }
    loc++;
    // With list_row_bytes 3 and five bytes, this writes two rows, holding three bytes and then
    // two. Each further row shows only its own address and its bytes.
    if (++in_row == l.list_row_bytes) {
      write_row(as, line);
      clear_prefix(as);
      line[SOURCE_TEXT] = '\0';
      list_address(as, loc, false);
      in_row = 0;
    }
  }
  if (in_row > 0) write_row(as, line);
}

}  // namespace wright
