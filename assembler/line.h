// Line assembler: field splitting, labels, instruction lookup and dispatch.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "types.h"

namespace wright {

// An instruction or directive name of at most 15 characters, zero-padded into two words, so
// that a lookup compares two integers instead of strings.
struct LineName {
  uint64_t key[2] = {0, 0};
  const OpcodeEntry* row = nullptr;  // nullptr: a free slot
};

// What the word scan found on a line whose start is the same each time it is read (a source
// line in both passes, a macro body line at every call): kept, so that it is done once.
struct LineWord {
  int16_t at = 0;  // column of the word; 0: not known yet
  int16_t end = 0;  // column after the word
  int8_t found = 0;  // what lookup_instruction returned
  char extension = 0;
  // The last operand, when it is one number (or A): what parse_operand read before its
  // final-pass checks. operand_at 0: not known.
  uint8_t post_increment = 0;
  // The bytes of an unlabelled instruction whose operand is kept and passes its checks:
  // `opcode`, then `size` - 1 bytes of `value` (size 0: none), then the post-increment.
  // The final pass places them without reading the line.
  uint8_t opcode = 0;
  const OpcodeEntry* row = nullptr;
  int16_t operand_at = 0;
  int16_t operand_end = 0;
  uint32_t candidates = 0;
  int32_t value = 0;
  // A source line: how far its text and end reach (0: not known, a line with a NUL or too long)
  uint16_t next = 0;
  uint8_t size = 0;
};

struct LineState {
  // Open addressing, a power of two in size, at most half full; a row registered later
  // replaces an earlier one of the same name, so it shadows it.
  std::vector<LineName> names;
  size_t names_used = 0;
  const OpcodeEntry* current = nullptr;  // the current instruction
  // The lookup made by the conditional check, kept so that the line is not looked up twice.
  int looked_at = -1;  // where that word starts, -1 for none on this line
  int looked_end = 0;
  int looked_found = -1;
  char extension = 0;                    // 'L', 'H' or 0
  int line_loc = -1;                     // start of this line's data, -1 for none
  // Set by the reader for each line: where the word scan of this line is kept (null: nowhere),
  // and the column up to which the line reads the same every time.
  LineWord* word = nullptr;
  int same_until = 0;
};

// The name hash shared by every table: bucket of `name`.
int name_hash(std::string_view name);
void register_table(Assembler& as, std::span<const OpcodeEntry> rows);
// Length of the instruction word, -1 when it is no instruction, -2 when there is no word.
int lookup_instruction(Assembler& as, int& pos);
// Where the name at `pos` ends: `pos` itself when there is none or it starts with a digit.
int name_end(const char* line, int pos);
// What a kept scan found (lookup_instruction's result), with the row and extension it set;
// `pos` moves past the word.
int take_word(LineState& ls, const LineWord& kept, int& pos);
// Keeps what the scan of an unlabelled line found (`word` where the word starts, `word_name_end`
// where its name characters end, `found` and `pos` what lookup_instruction gave) for the next
// time the line is read, where the line reads the same that far.
void keep_word(Assembler& as, int word, int word_name_end, int found, int pos);
// Keeps the bytes of the line's instruction (see LineWord) in the first pass, where the line's
// word and operand were kept and nothing changed them.
void keep_bytes(Assembler& as, int opcode, int size, int32_t value);
// Whether the word at `p` (the first of a line, ending before `stop` at the latest) is IF,
// IFDEF, IFNDEF, ELSE or ENDIF, dotted or not: a line of a skipped block that is none of
// them is passed over unread.
bool opens_or_closes_block(const Assembler& as, const char* p, const char* stop);
// Whether `name`, in any case, names an instruction or a directive.
bool names_instruction(const Assembler& as, std::string_view name);
bool check_line_end(Assembler& as, int& pos);
void assemble_line(Assembler& as);
inline void skip_blanks(const char* line, int& pos) {
  while (line[pos] == ' ' || line[pos] == '\t') pos++;
}

}  // namespace wright
