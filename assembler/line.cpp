#include "line.h"

#include <string>

#include "assembler.h"

namespace wright {

namespace {

constexpr uint32_t EXTENSION_MODES = AM_IMM | AM_ZPG | AM_ZPG_X | AM_ZPG_IND_Y | AM_ABS | AM_ABS_X | AM_ABS_Y;

bool word_end(char c) { return c == ' ' || c == '\t' || c == ';' || c == '\0'; }

}  // namespace

void register_table(Assembler& as, std::span<const OpcodeEntry> rows) {
  for (const OpcodeEntry& row : rows) {
    if (!row.name) break;
    as.line.lookup[name_hash(row.name)].push_back({row.name, &row});
  }
}

int lookup_instruction(Assembler& as, int& pos) {
  const char* line = as.lb();
  char name[16];
  int len = 0;
  int p = pos;
  bool dot = false;
  char extension = 0;
  while (!word_end(line[p])) {
    char c = static_cast<char>(to_upper(static_cast<unsigned char>(line[p])));
    if (!is_letter(c) && !is_digit(c) && c != '.' && c != '*' && c != '=') return -1;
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
  std::string_view word(name, len);
  const auto& bucket = as.line.lookup[name_hash(word)];
  for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
    if (word != it->name) continue;
    const OpcodeEntry* row = it->row;
    if (extension && (row->modes == DIRECTIVE_MODES || (row->modes & EXTENSION_MODES) == 0)) return -1;
    as.line.current = row;
    as.line.extension = extension;
    pos = p;
    return len;
  }
  return -1;
}

bool names_instruction(const Assembler& as, std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(to_upper(static_cast<unsigned char>(c)));
  for (const LineName& entry : as.line.lookup[name_hash(upper)])
    if (entry.name == upper) return true;
  return false;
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

  // label = name at the first column, or an indented name followed by ':'
  int pos = SOURCE_TEXT;
  skip_blanks(line, pos);
  int end = pos;
  if (!is_digit(line[end]))
    while (is_name_char(line[end])) end++;
  if (end > pos && (pos == SOURCE_TEXT || line[end] == ':')) {
    if (read_symbol_name(as, pos) != 0) {
      Symbol* s = find_symbol(as, true);
      if (!s) return;
      as.sym.line_label = s;
    }
    if (line[pos] == ':') pos++;
  } else {
    pos = SOURCE_TEXT;
  }
  skip_blanks(line, pos);

  int location = as.rom.location_counter;
  int word = pos;
  // most words are instructions: the macros are searched only when the word is none
  int found = lookup_instruction(as, pos);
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
