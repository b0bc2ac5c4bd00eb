// Line assembler: field splitting, labels, instruction lookup and dispatch.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "types.h"

namespace wright {

struct LineName {
  std::string_view name;  // the row's name, measured once
  const OpcodeEntry* row;
};

struct LineState {
  // 256 buckets; the row registered last is searched first, so it shadows earlier rows.
  std::array<std::vector<LineName>, 256> lookup;
  const OpcodeEntry* current = nullptr;  // the current instruction
  char extension = 0;                    // 'L', 'H' or 0
  int line_loc = -1;                     // start of this line's data, -1 for none
};

// The name hash shared by every table: bucket of `name`.
int name_hash(std::string_view name);
void register_table(Assembler& as, std::span<const OpcodeEntry> rows);
// Length of the instruction word, -1 when it is no instruction, -2 when there is no word.
int lookup_instruction(Assembler& as, int& pos);
// Whether `name`, in any case, names an instruction or a directive.
bool names_instruction(const Assembler& as, std::string_view name);
bool check_line_end(Assembler& as, int& pos);
void assemble_line(Assembler& as);
inline void skip_blanks(const char* line, int& pos) {
  while (line[pos] == ' ' || line[pos] == '\t') pos++;
}

}  // namespace wright
