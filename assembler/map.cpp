#include "map.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "assembler.h"

namespace wright {

namespace {

constexpr int FMP_PIECE = 512;  // bytes of BODY converted at a time

uint32_t big_endian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// A cell value keeps its tile number (bits 5 to 12) counted from 1; the byte counts from 0.
uint8_t cell_byte(unsigned value) { return static_cast<uint8_t>((value >> 5) - 1); }

int64_t size_of(std::FILE* file) {
  long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(file);
  if (std::fseek(file, here, SEEK_SET) != 0) return -1;
  return end;
}

// Final pass: converts `count` cells from the file in pieces; false after a report.
bool store_cells(Assembler& as, std::FILE* file, int count) {
  std::array<uint8_t, FMP_PIECE> raw;
  std::array<uint8_t, FMP_PIECE / 2> cells;
  for (int left = count; left > 0;) {
    int n = std::min(left, FMP_PIECE / 2);
    if (std::fread(raw.data(), 1, static_cast<size_t>(n) * 2, file) != static_cast<size_t>(n) * 2) {
      report_error(as, "Can not read FMP file!");
      return false;
    }
    for (int i = 0; i < n; i++) cells[i] = cell_byte(raw[2 * i] | (raw[2 * i + 1] << 8));
    int errors = as.drv.error_count;
    put_buffer(as, cells.data(), n);
    if (as.drv.error_count != errors) return false;
    left -= n;
  }
  return true;
}

}  // namespace

bool include_fmp(Assembler& as, const std::string& name) {
  FilePtr file = open_on_path(as, name, "rb");
  if (!file) {
    report_fatal(as, "Can not open file!");
    return true;
  }
  std::array<uint8_t, 12> head;
  if (std::fread(head.data(), 1, head.size(), file.get()) != head.size() ||
      std::memcmp(head.data(), "FORM", 4) != 0 || std::memcmp(head.data() + 8, "FMAP", 4) != 0)
    return false;

  RomState& rom = as.rom;
  define_label(as, rom.location_counter, true);
  if (as.final_pass()) list_address(as, rom.location_counter, false);

  // Sizes are checked against the file as well as the FORM, so a damaged or
  // lying header can neither read past the data nor reserve more than there is.
  int64_t file_end = size_of(file.get());
  int64_t left = static_cast<int64_t>(big_endian(head.data() + 4)) - 4;
  int64_t at = 12;
  int cells = 0;
  bool found = false, damaged = false;
  while (left > 0) {
    std::array<uint8_t, 8> chunk;
    if (std::fread(chunk.data(), 1, chunk.size(), file.get()) != chunk.size()) {
      damaged = true;
      break;
    }
    int64_t size = big_endian(chunk.data() + 4);
    left -= 8 + size;
    at += 8;
    if (left < 0 || at + size > file_end) {
      damaged = true;
      break;
    }
    if (std::memcmp(chunk.data(), "BODY", 4) == 0) {
      found = true;
      cells = static_cast<int>(size / 2);
      if (as.final_pass())
        store_cells(as, file.get(), cells);
      else
        put_buffer(as, nullptr, cells);
      break;
    }
    at += size;
    if (std::fseek(file.get(), static_cast<long>(at), SEEK_SET) != 0) {
      damaged = true;
      break;
    }
  }
  if (damaged)
    report_error(as, "FMP chunk runs past the end of the file!");
  else if (!found)
    report_error(as, "No BODY chunk in FMP file!");
  file.reset();
  record_data_size(as, DIR_INCBIN, cells);
  if (as.final_pass()) list_line(as);
  return true;
}

}  // namespace wright
