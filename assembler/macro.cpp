#include "macro.h"

#include <cstdio>
#include <cstring>

#include "assembler.h"

namespace wright {

namespace {

bool word_end(char c) { return c == ' ' || c == '\t' || c == ';' || c == '\0'; }

bool rest_is_blank(const char* p) {
  while (*p == ' ' || *p == '\t') p++;
  return *p == ';' || *p == '\0';
}

bool is_index_suffix(const std::string& text) {
  static const char* const forms[] = {"X", "Y", "X++", "Y++"};
  for (const char* f : forms)
    if (equal_ignore_case(text, f)) return true;
  return false;
}

// One quoted ("...") or braced ({...}) argument.
bool quoted_argument(Assembler& as, int& pos, std::string& out) {
  const char* line = as.lb();
  char open = line[pos];
  char close = open == '"' ? '"' : '}';
  out.clear();
  if (open == '"') out += open;
  pos++;
  for (;;) {
    char c = line[pos];
    if (c == '\0') {
      report_error(as, "Unterminated string!");
      return false;
    }
    pos++;
    if (c == close) break;
    out += c;
    if (out.size() > MACRO_ARG_MAX) {
      report_error(as, "String too long, max. 80 characters!");
      return false;
    }
  }
  if (open == '"') out += close;
  skip_blanks(line, pos);
  if (line[pos] != ',' && line[pos] != ';' && line[pos] != '\0') {
    report_error(as, "Syntax error!");
    return false;
  }
  return true;
}

// One plain argument: up to a ',' outside brackets, a ';' or the end of the line.
bool plain_argument(Assembler& as, int& pos, std::string& out) {
  const char* line = as.lb();
  out.clear();
  int level = 0;
  for (;;) {
    char c = line[pos];
    if (c == '\0' || c == ';' || (c == ',' && level == 0)) break;
    if (c == '(' || c == '[') level++;
    if ((c == ')' || c == ']') && level > 0) level--;
    out += c;
    pos++;
    if (out.size() >= MACRO_ARG_MAX) {
      report_error(as, "Macro argument string too long, max. 80 characters!");
      return false;
    }
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  return true;
}

// arguments = [argument] ("," [argument])*, continued over lines ending in '\'
bool parse_arguments(Assembler& as, int& pos, MacroArgs& args) {
  int arg = 0;
  for (;;) {
    const char* line = as.lb();
    skip_blanks(line, pos);
    char c = line[pos];
    if (c == ';' || c == '\0') return true;
    if (c == ',') {
      if (++arg == MACRO_ARGS) {
        report_error(as, "Too many arguments for a macro!");
        return false;
      }
      pos++;
      continue;
    }
    if (c == '\\' && rest_is_blank(line + pos + 1)) {
      if (as.final_pass()) {
        list_line(as);
        clear_prefix(as);
      }
      if (next_line(as) < 0) return false;
      pos = SOURCE_TEXT;
      continue;
    }
    std::string text;
    if (c == '"' || c == '{') {
      if (!quoted_argument(as, pos, text)) return false;
      args[arg] = std::move(text);
      continue;
    }
    if (!plain_argument(as, pos, text)) return false;
    if (arg > 0 && is_index_suffix(text)) {
      // [zp],y passed as two arguments becomes one operand again
      std::string& previous = args[arg - 1];
      if (previous.size() > MACRO_ARG_MAX - 5) {
        report_error(as, "Macro argument string too long, max. 80 characters!");
        return false;
      }
      previous += ',' + text;
      args[arg].clear();
      arg--;
    } else {
      args[arg] = std::move(text);
    }
  }
}

}  // namespace

const Macro* find_macro(Assembler& as, int& pos) {
  const char* line = as.lb();
  int p = pos;
  if (is_digit(line[p])) return nullptr;
  while (!word_end(line[p])) {
    char c = line[p];
    if (!is_letter(c) && !is_digit(c) && c != '_') return nullptr;
    if (p - pos == SYMBOL_NAME_MAX) return nullptr;
    p++;
  }
  if (p == pos) return nullptr;
  std::string_view name(line + pos, p - pos);
  auto it = as.macro.index.find(name);
  if (it == as.macro.index.end()) return nullptr;
  pos = p;
  return it->second;
}

bool call_macro(Assembler& as, int& pos, const Macro* macro) {
  MacroState& m = as.macro;
  if (m.macro_depth == MAX_MACRO_DEPTH) {
    // a recursive macro would go on failing at every level; stop the pass
    report_fatal(as, "Too many nested macro calls!");
    return false;
  }
  // Continuation lines inside a body are still built with the caller's
  // arguments, so the new level is pushed only once the arguments are read.
  MacroArgs args;
  if (!parse_arguments(as, pos, args)) return false;
  m.saved[m.macro_depth] = m.active;
  m.macro_depth++;
  m.macro_args[m.macro_depth] = std::move(args);
  m.active.macro = macro;
  return true;
}

void start_macro(Assembler& as) {
  MacroState& m = as.macro;
  m.macro_call_count++;
  m.active.call_number = m.macro_call_count;
  m.active.next = 0;
  m.macro_expanding = true;
}

int argument_kind(Assembler& as, const std::string& full) {
  size_t start = full.find_first_not_of(" \t");
  if (start == std::string::npos) return 0;
  std::string_view text = std::string_view(full).substr(start);
  if (text.size() == 1 && (to_upper(text[0]) == 'A' || to_upper(text[0]) == 'X' || to_upper(text[0]) == 'Y'))
    return 1;
  if (text[0] == '#') return 2;
  if (text[0] == '[') return 4;
  if (text[0] == '"') return 5;
  bool name = !is_digit(text[0]) && text.size() <= SYMBOL_NAME_MAX;
  for (char c : text) name = name && is_name_char(c);
  if (name) {
    Symbol* s = peek_symbol(as, text);
    if (!s || s->type == SYM_UNDEFINED || s->type == SYM_UNDEFINED_IN_IF || s->bank != BANK_NONE) return 6;
  }
  return 3;
}

bool build_macro_line(Assembler& as) {
  MacroState& m = as.macro;
  const std::string& text = m.active.macro->body[m.active.next];
  const auto& args = m.macro_args[m.macro_depth];
  char* line = as.lb();
  int col = SOURCE_TEXT;
  constexpr int KEEP = 131;
  bool quoted = false;
  bool comment = false;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (c != '\\') {
      if (c == '"' && !comment) quoted = !quoted;
      if (c == ';' && !quoted) comment = true;
      if (col - SOURCE_TEXT < KEEP) {
        line[col++] = c;
      } else if (!comment && c != ' ' && c != '\t') {
        // a comment or blanks may be cut, but never the statement itself
        line[col] = '\0';
        report_error(as, "Invalid line length!");
        return false;
      }
      continue;
    }
    char n = i + 1 < text.size() ? text[i + 1] : '\0';
    std::string subst;
    if (n == '@') {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%05d", m.active.call_number);
      subst = digits;
      i++;
    } else if (n == '#') {
      int highest = 0;
      for (int a = 0; a < 9; a++)
        if (!args[a].empty()) highest = a + 1;
      subst = std::string(1, static_cast<char>('0' + highest));
      i++;
    } else if (n == '?' && i + 2 < text.size() && text[i + 2] >= '1' && text[i + 2] <= '9') {
      subst = std::string(1, static_cast<char>('0' + argument_kind(as, args[text[i + 2] - '1'])));
      i += 2;
    } else if (n >= '1' && n <= '9') {
      subst = args[n - '1'];
      i++;
    } else {
      line[col] = '\0';
      report_error(as, "Invalid macro argument index!");
      return false;
    }
    if (col - SOURCE_TEXT + static_cast<int>(subst.size()) > 130) {
      line[col] = '\0';
      report_error(as, "Invalid line length!");
      return false;
    }
    std::memcpy(line + col, subst.data(), subst.size());
    col += static_cast<int>(subst.size());
  }
  line[col] = '\0';
  m.active.next++;
  return true;
}

void record_macro_line(Assembler& as) {
  const char* line = as.lb();
  int pos = SOURCE_TEXT;
  if (is_name_char(line[pos]) && !is_digit(line[pos])) {
    read_symbol_name(as, pos);
    if (line[pos] == ':') pos++;
  }
  skip_blanks(line, pos);
  if (as.final_pass()) list_line(as);
  if (lookup_instruction(as, pos) >= 0 && as.line.current->modes == DIRECTIVE_MODES) {
    if (as.line.current->value == DIR_MACRO) {
      report_error(as, "Can not nest macro definitions!");
      return;
    }
    if (as.line.current->value == DIR_ENDM) {
      if (check_line_end(as, pos)) as.macro.macro_defining = false;
      return;
    }
  }
  if (!as.final_pass()) as.macro.defining->body.emplace_back(line + SOURCE_TEXT);
}

void do_macro(Assembler& as, int& pos) {
  MacroState& m = as.macro;
  if (as.final_pass()) {
    list_line(as);
    m.macro_defining = true;
    return;
  }
  if (m.macro_expanding) {
    report_error(as, "Can not nest macro definitions!");
    return;
  }
  Symbol* s = as.sym.line_label;
  if (!s) {
    const char* line = as.lb();
    skip_blanks(line, pos);
    bool has_name = is_name_char(line[pos]) && !is_digit(line[pos]);
    if (read_symbol_name(as, pos) == 0) {
      if (!has_name) report_error(as, "No name for this macro!");  // else reserved, reported
      return;
    }
    s = find_symbol(as, true);
    if (!s) return;
    as.sym.line_label = s;
  }
  if (s->refcount != 0) {
    if (s->type == SYM_MACRO)
      report_fatal(as, "Macro already defined!");
    else if (s->type == SYM_FUNCTION)
      report_fatal(as, "Symbol already used by a function!");
    else
      report_fatal(as, "Symbol already used by a label!");
    return;
  }
  if (!check_line_end(as, pos)) return;
  s->type = SYM_MACRO;
  if (s->name.find('.') != std::string::npos) {
    report_error(as, "Invalid macro name!");
    return;
  }
  Macro& macro = m.storage.emplace_back();
  macro.name = s->name;
  m.index.insert_or_assign(std::string_view(macro.name), &macro);
  if (names_instruction(as, macro.name)) m.shadows_instruction = true;
  m.defining = &macro;
  m.macro_defining = true;
}

void do_endm(Assembler& as, int&) { report_error(as, "Unexpected ENDM!"); }

}  // namespace wright
