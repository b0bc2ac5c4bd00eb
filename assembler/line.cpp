#include "line.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "assembler.h"

namespace wright {

namespace {

constexpr uint32_t EXTENSION_MODES = AM_IMM | AM_ZPG | AM_ZPG_X | AM_ZPG_IND_Y | AM_ABS | AM_ABS_X | AM_ABS_Y;

constexpr bool word_end(char c) { return c == ' ' || c == '\t' || c == ';' || c == '\0'; }

constexpr size_t WORD_MAX = 15;  // a longer word is never an instruction

// `name` already upper case, zero-padded to 16 bytes.
void pack_name(const char* name, uint64_t key[2]) {
  std::memcpy(key, name, 16);
}

size_t name_slot(const LineState& ls, const uint64_t key[2]) {
  const uint64_t h = (key[0] * 0x9E3779B97F4A7C15ull) ^ (key[1] * 0xC2B2AE3D27D4EB4Full);
  const size_t mask = ls.names.size() - 1;
  size_t i = static_cast<size_t>(h ^ (h >> 29)) & mask;
  while (ls.names[i].row && (ls.names[i].key[0] != key[0] || ls.names[i].key[1] != key[1])) i = (i + 1) & mask;
  return i;
}

const OpcodeEntry* find_name(const LineState& ls, const char* name) {
  if (ls.names.empty()) return nullptr;
  uint64_t key[2];
  pack_name(name, key);
  return ls.names[name_slot(ls, key)].row;
}

void add_name(LineState& ls, const uint64_t key[2], const OpcodeEntry* row) {
  LineName& slot = ls.names[name_slot(ls, key)];
  if (!slot.row) ls.names_used++;
  slot.key[0] = key[0];
  slot.key[1] = key[1];
  slot.row = row;
}

}  // namespace

void register_table(Assembler& as, std::span<const OpcodeEntry> rows) {
  LineState& ls = as.line;
  for (const OpcodeEntry& row : rows) {
    if (!row.name) break;
    const size_t length = std::strlen(row.name);
    if (length > WORD_MAX) continue;
    if (ls.names.empty() || 2 * (ls.names_used + 1) > ls.names.size()) {
      std::vector<LineName> old = std::move(ls.names);
      ls.names.assign(old.empty() ? 512 : 2 * old.size(), LineName{});
      ls.names_used = 0;
      for (const LineName& entry : old)
        if (entry.row) add_name(ls, entry.key, entry.row);
    }
    char name[16] = {};
    std::memcpy(name, row.name, length);
    uint64_t key[2];
    pack_name(name, key);
    add_name(ls, key, &row);
  }
}

namespace {

// Each byte of an instruction word in upper case; WORD_END where a word ends, NOT_WORD for a
// byte no instruction or directive name holds.
constexpr unsigned char WORD_END = 0;
constexpr unsigned char NOT_WORD = 1;
constexpr std::array<unsigned char, 256> WORD_BYTES = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; c++) {
    const int u = c >= 'a' && c <= 'z' ? c - 32 : c;
    if (word_end(static_cast<char>(c)))
      t[static_cast<size_t>(c)] = WORD_END;
    else if (is_letter(u) || is_digit(u) || u == '.' || u == '*' || u == '=')
      t[static_cast<size_t>(c)] = static_cast<unsigned char>(u);
    else
      t[static_cast<size_t>(c)] = NOT_WORD;
  }
  return t;
}();

}  // namespace

int lookup_instruction(Assembler& as, int& pos) {
  const char* line = as.lb();
  char name[16] = {};
  int len = 0;
  int p = pos;
  bool dot = false;
  char extension = 0;
  // the letters of the word (all of most words) in a tight loop, the rest in the full one
  for (;;) {
    const unsigned char u = WORD_BYTES[static_cast<unsigned char>(line[p])];
    if (u < 'A') break;  // letters only: digits, '*', '.', '=' and the ends go below
    if (len == 15) return -1;
    name[len++] = static_cast<char>(u);
    p++;
  }
  for (;;) {
    const unsigned char u = WORD_BYTES[static_cast<unsigned char>(line[p])];
    if (u == WORD_END) break;
    if (u == NOT_WORD) return -1;
    const char c = static_cast<char>(u);
    if (dot) {
      if (extension || c == '.') return -1;
      extension = c;
      p++;
      continue;
    }
    if (c == '.' && len > 0) {
      dot = true;
      p++;
      continue;
    }
    if (len == 15) return -1;
    name[len++] = c;
    p++;
    if (c == '=') break;
  }
  if (dot && extension != 'L' && extension != 'H') return -1;
  if (len == 0) return -2;
  const OpcodeEntry* row = find_name(as.line, name);
  if (!row) return -1;
  if (extension && (row->modes == DIRECTIVE_MODES || (row->modes & EXTENSION_MODES) == 0)) return -1;
  as.line.current = row;
  as.line.extension = extension;
  pos = p;
  return len;
}

int name_end(const char* line, int pos) {
  int end = pos;
  if (!is_digit(line[end]))
    while (is_name_char(line[end])) end++;
  return end;
}

int take_word(LineState& ls, const LineWord& kept, int& pos) {
  if (kept.found >= 0) {
    ls.current = kept.row;
    ls.extension = kept.extension;
  }
  pos = kept.end;
  return kept.found;
}

void keep_word(Assembler& as, int word, int word_name_end, int found, int pos) {
  LineWord* known = as.line.word;
  if (!known) return;
  // kept when every character the scan read (up to the one that ended it) is the same the
  // next time the line is read
  const char* line = as.lb();
  int read_to = std::max(word_name_end, pos);
  if (found == -1)  // refused somewhere in the word: it read no further than the word's end
    while (!word_end(line[read_to]) && read_to < as.line.same_until) read_to++;
  if (read_to >= as.line.same_until || as.line.same_until > INT16_MAX) return;
  known->at = static_cast<int16_t>(word);
  known->end = static_cast<int16_t>(pos);
  known->found = static_cast<int8_t>(found);
  known->extension = as.line.extension;
  known->row = found >= 0 ? as.line.current : nullptr;
}

void keep_bytes(Assembler& as, int opcode, int size, int32_t value) {
  LineWord* known = as.line.word;
  // the word kept for this row (so no label and no macro in its place), and nothing that
  // made the line read otherwise: a continued line or an extension
  if (!known || known->at == 0 || known->row != as.line.current || known->found < 0 || as.line.extension != 0 ||
      as.listing.continued)
    return;
  known->opcode = static_cast<uint8_t>(opcode);
  known->value = value;
  known->size = static_cast<uint8_t>(size);
}

bool opens_or_closes_block(const Assembler& as, const char* p, const char* stop) {
  char name[16] = {};
  int len = 0;
  for (; p < stop && !word_end(*p); p++) {
    const unsigned char u = WORD_BYTES[static_cast<unsigned char>(*p)];
    if (u == NOT_WORD || len == 15) return false;
    name[len++] = static_cast<char>(u);
  }
  const OpcodeEntry* row = find_name(as.line, name);
  if (!row || row->modes != DIRECTIVE_MODES) return false;
  const int code = row->value;
  return code == DIR_IF || code == DIR_IFDEF || code == DIR_IFNDEF || code == DIR_ELSE || code == DIR_ENDIF;
}

bool names_instruction(const Assembler& as, std::string_view name) {
  if (name.size() > WORD_MAX) return false;
  char upper[16] = {};
  for (size_t i = 0; i < name.size(); i++) upper[i] = static_cast<char>(to_upper(static_cast<unsigned char>(name[i])));
  return find_name(as.line, upper) != nullptr;
}

// Whether the operand at `pos` is one parenthesised group, optionally followed by ",x" or
// ",y": other assemblers read that as indirection, this syntax as plain grouping.
bool looks_indirect(const char* line, int pos) {
  skip_blanks(line, pos);
  if (line[pos] != '(') return false;
  int depth = 0;
  for (;; pos++) {
    char c = line[pos];
    if (c == '\0' || c == ';') return false;
    if (c == '\'' && line[pos + 1] != '\0' && line[pos + 2] == '\'') {
      pos += 2;  // a character constant may be a parenthesis
      continue;
    }
    if (c == '(') depth++;
    if (c == ')' && --depth == 0) break;
  }
  pos++;
  skip_blanks(line, pos);
  if (line[pos] == ',') {
    pos++;
    skip_blanks(line, pos);
    char r = static_cast<char>(to_upper(static_cast<unsigned char>(line[pos])));
    if (r != 'X' && r != 'Y') return false;
    pos++;
    skip_blanks(line, pos);
  }
  return line[pos] == '\0' || line[pos] == ';';
}

bool check_line_end(Assembler& as, int& pos) {
  const char* line = as.lb();
  skip_blanks(line, pos);
  if (line[pos] == ';' || line[pos] == '\0') return true;
  report_error(as, "Syntax error!");
  return false;
}

void assemble_line(Assembler& as) {
  char* line = as.lb();
  as.sym.line_label = nullptr;
  as.listing.continued = false;
  as.line.line_loc = -1;
  as.line.extension = 0;
  as.line.looked_at = -1;
  as.listing.list_row_bytes = 3;
  as.listing.list_data_level = 1;

  if (as.macro.macro_defining) {
    record_macro_line(as);
    return;
  }
  if (as.cond.cond_open && conditional_line(as)) return;
  if (as.cond.cond_skipping) return;

  char first = line[SOURCE_TEXT];
  if (first == ';' || first == '*' || first == '\0') {
    as.sym.last_label = nullptr;
    if (as.final_pass()) list_line(as);
    return;
  }

  LineWord* known = as.line.word;
  int pos = SOURCE_TEXT;
  int word;
  int found;
  if (known && known->at != 0) {
    // the line was scanned before: no label, and this word
    word = known->at;
    found = take_word(as.line, *known, pos);
  } else {
    // label = name at the first column, or an indented name followed by ':'
    while (pos + 8 <= LINE_SIZE && std::memcmp(line + pos, "        ", 8) == 0) pos += 8;  // a tab's blanks
    skip_blanks(line, pos);
    const int end = name_end(line, pos);
    const bool labelled = end > pos && (pos == SOURCE_TEXT || line[end] == ':');
    if (labelled) {
      if (read_symbol_name(as, pos) != 0) {
        Symbol* s = find_symbol(as, true);
        if (!s) return;
        as.sym.line_label = s;
      }
      if (line[pos] == ':') pos++;
      skip_blanks(line, pos);
    }
    word = pos;
    // most words are instructions: the macros are searched only when the word is none
    if (word == as.line.looked_at) {
      found = as.line.looked_found;
      pos = as.line.looked_end;
    } else {
      found = lookup_instruction(as, pos);
    }
    if (!labelled) keep_word(as, word, end, found, pos);
  }

  int location = as.rom.location_counter;
  const Macro* macro = found < 0 || as.macro.shadows_instruction ? find_macro(as, word) : nullptr;
  if (macro) {
    define_label(as, location, true);
    if (as.final_pass() && !as.drv.option_flags[OPTF_MACRO]) list_address(as, location, false);
    pos = word;
    if (!call_macro(as, pos, macro)) return;
    if (as.final_pass()) list_line(as);
    start_macro(as);
    return;
  }

  if (found < 0) {
    define_label(as, location, true);
    if (found == -2 && as.sym.line_label) {
      as.sym.bare_label = as.sym.line_label;
      as.sym.bare_label_line = as.src.lines_read;
    }
    if (found == -1) report_error(as, "Unknown instruction!");
    if (found == -2 && as.final_pass()) {
      if (as.sym.line_label) list_address(as, location, false);
      list_line(as);
    }
    as.sym.last_label = nullptr;
    return;
  }
  const OpcodeEntry* row = as.line.current;
  if (row->modes == DIRECTIVE_MODES) {
    dispatch_directive(as, pos);
    return;
  }
  if (define_label(as, location, true) < 0) return;
  as.line.line_loc = as.rom.location_counter;
  if (as.rom.current_section != SECTION_CODE) report_fatal(as, "Instructions not allowed in this section!");
  if (as.final_pass() && looks_indirect(line, pos))
    report_warning(as, "Parentheses only group here: use [ ] for indirection!");
  row->handler(as, pos);
  as.sym.last_label = nullptr;
}

}  // namespace wright
