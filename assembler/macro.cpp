/*
 * Defines macros and expands calls to them. On a pass before the final one, do_macro creates a
 * Macro, indexes it by name and starts recording. record_macro_line then appends each following
 * line to the body until ENDM, and splits it ahead of time into text runs and slots. A call needs
 * three steps in order. find_macro matches the word. call_macro reads the arguments into the next
 * depth's slot and pushes the active state. start_macro numbers the call. build_macro_line then
 * writes one body line at a time into the line buffer, substituting \1-\9, \@, \# and \?n. It uses
 * the pre-split pieces where it can and a character loop otherwise.
 */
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
  // A quoted argument keeps its quotes and a braced one loses its braces, so {a,b} passes a,b as
  // one argument with its comma.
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
  // After the closing character, only blanks may come before a ',', a ';' or the end of the line.
  if (line[pos] != ',' && line[pos] != ';' && line[pos] != '\0') {
    report_error(as, "Syntax error!");
    return false;
  }
  return true;
}

// One plain argument: up to a ',' outside brackets, a ';' or the end of the line.
bool plain_argument(Assembler& as, int& pos, std::string& out) {
  const char* line = as.lb();
  const int start = pos;
  int level = 0;
  for (;;) {
    char c = line[pos];
    if (c == '\0' || c == ';' || (c == ',' && level == 0)) break;
    if (c == '(' || c == '[') level++;
    // A stray closer at level 0 does not send level negative, so it cannot hide a later separating
    // comma.
    if ((c == ')' || c == ']') && level > 0) level--;
    pos++;
    // The limit counts raw characters, including trailing blanks that are trimmed below.
    if (pos - start >= MACRO_ARG_MAX) {
      report_error(as, "Macro argument string too long, max. 80 characters!");
      return false;
    }
  }
  int end = pos;
  while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t')) end--;
  out.assign(line + start, static_cast<size_t>(end - start));
  return true;
}

// arguments = [argument] ("," [argument])*, continued over lines ending in '\'
bool parse_arguments(Assembler& as, int& pos, MacroArgs& args) {
  int arg = 0;
  for (;;) {
    // The buffer is read again on each turn, because next_line replaces its contents.
    const char* line = as.lb();
    skip_blanks(line, pos);
    char c = line[pos];
    if (c == ';' || c == '\0') return true;
    // "a,,b" leaves slot 1 empty and puts b in slot 2.
    if (c == ',') {
      if (++arg == MACRO_ARGS) {
        report_error(as, "Too many arguments for a macro!");
        return false;
      }
      pos++;
      continue;
    }
    // A backslash followed only by blanks or a comment carries the list on to the next source
    // line. That line's text starts at SOURCE_TEXT.
    if (c == '\\' && rest_is_blank(line + pos + 1)) {
      if (as.final_pass()) {
        list_line(as);
        clear_prefix(as);
      }
      if (next_line(as) < 0) return false;
      pos = SOURCE_TEXT;
      continue;
    }
    std::string& text = args[arg];
    if (c == '"' || c == '{') {
      if (!quoted_argument(as, pos, text)) return false;
      continue;
    }
    if (!plain_argument(as, pos, text)) return false;
    // "[zp],y,5" reads "[zp]" and then "y". The "y" joins slot 0 as "[zp],y", and arg steps back
    // so that the next comma sends "5" to slot 1.
    if (arg > 0 && is_index_suffix(text)) {
      // [zp],y passed as two arguments becomes one operand again
      std::string& previous = args[arg - 1];
      // This leaves room for ',' plus the longest suffix, "Y++", within the limit.
      if (previous.size() > MACRO_ARG_MAX - 5) {
        report_error(as, "Macro argument string too long, max. 80 characters!");
        return false;
      }
      previous += ',';
      previous += text;
      text.clear();
      arg--;
    }
  }
}

}  // namespace

const Macro* find_macro(Assembler& as, int& pos) {
  const char* line = as.lb();
  int p = pos;
  // The word must be letters, digits or '_', must not start with a digit and must fit a symbol
  // name. It is matched exactly against the index, and pos moves only on a match.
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
  // The level above is free until pushed: its strings keep their room from earlier calls.
  const int depth = m.macro_depth;
  // The arguments go into the level above the caller, which build_macro_line reads once
  // macro_depth is incremented.
  MacroArgs& args = m.macro_args[depth + 1];
  for (std::string& a : args) a.clear();
  if (!parse_arguments(as, pos, args)) return false;
  // a call continued past the end of a body has left that body's level meanwhile
  if (m.macro_depth != depth) std::swap(m.macro_args[m.macro_depth + 1], args);
  // saved[depth] keeps the caller's active body and line, so they can be restored when this
  // expansion ends.
  m.saved[m.macro_depth] = m.active;
  m.macro_depth++;
  m.active.macro = macro;
  return true;
}

void start_macro(Assembler& as) {
  MacroState& m = as.macro;
  // The counter is shared by every call, so \@ expands to a different number in each expansion.
  // next = 0 starts at the first body line.
  m.macro_call_count++;
  m.active.call_number = m.macro_call_count;
  m.active.next = 0;
  m.macro_expanding = true;
}

// The result is 0 for a blank argument, 1 for A, X or Y alone, 2 for a leading '#', 4 for '[' and
// 5 for '"'. It is 6 for a name that has no symbol, is undefined or has a bank other than
// BANK_NONE. Everything else gives 3.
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

namespace {

// Splits a body line into text runs and slots; a line with a slot that is no slot stays
// unsplit, so that its error is found where the character loop finds it.
void split_body_line(Macro& macro) {
  // Each piece is either a run of body text (slot 0, with start and length) or a slot character.
  // For \?n, the n is kept in arg.
  const std::string& text = macro.body.back();
  MacroLine& ml = macro.lines.emplace_back();
  ml.first = static_cast<uint32_t>(macro.pieces.size());
  size_t run = 0;
  auto end_run = [&](size_t i) {
    if (i > run) macro.pieces.push_back({static_cast<uint32_t>(run), static_cast<uint32_t>(i - run), 0, 0});
  };
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\\') continue;
    end_run(i);
    char n = i + 1 < text.size() ? text[i + 1] : '\0';
    if (n == '@' || n == '#' || (n >= '1' && n <= '9')) {
      macro.pieces.push_back({0, 0, n, 0});
      i++;
    } else if (n == '?' && i + 2 < text.size() && text[i + 2] >= '1' && text[i + 2] <= '9') {
      macro.pieces.push_back({0, 0, '?', text[i + 2]});
      i += 2;
    } else {
      // An unknown escape drops this line's pieces and leaves split false. The character loop then
      // reports the error when the line is built.
      macro.pieces.resize(ml.first);
      return;
    }
    run = i + 1;
  }
  end_run(text.size());
  ml.count = static_cast<uint32_t>(macro.pieces.size()) - ml.first;
  ml.split = true;
  // same_until is how much of the built line is identical at every call. For "  lda \1" it is 6,
  // the leading run. For "  nop" it is 6, the run plus its end, because there is no slot.
  if (ml.count == 0)
    ml.same_until = 1;  // an empty line: its end is the same each time
  else if (const MacroPiece& first = macro.pieces[ml.first]; first.slot == 0 && first.start == 0)
    ml.same_until = first.length + (ml.count == 1 ? 1 : 0);  // a whole line of text: its end too
}

// Gives the 1-based position of the last non-empty argument: "a,,c" gives 3, and no arguments give
// 0.
int highest_argument(const MacroArgs& args) {
  int highest = 0;
  for (int a = 0; a < MACRO_ARGS; a++)
    if (!args[a].empty()) highest = a + 1;
  return highest;
}

// Builds a split line; false, with nothing reported, when it would pass 130 characters,
// which the character loop then deals with.
bool build_split_line(Assembler& as, const Macro& macro, const MacroLine& ml, const std::string& text) {
  MacroState& m = as.macro;
  const auto& args = m.macro_args[m.macro_depth];
  char* line = as.lb();
  size_t col = SOURCE_TEXT;
  // The built text may be 130 characters long after the prefix.
  constexpr size_t ROOM = SOURCE_TEXT + 130;
  for (uint32_t k = ml.first; k < ml.first + ml.count; k++) {
    const MacroPiece& piece = macro.pieces[k];
    const char* from;
    size_t length;
    char one;
    switch (piece.slot) {
      case 0:
        from = text.data() + piece.start;
        length = piece.length;
        break;
      case '@': {
        char* out = line + col;
        // Five digits are written right to left with zero padding, so call 42 gives "00042". A
        // number above 99999 falls back to the character loop.
        if (m.active.call_number > 99999 || col + 5 > ROOM) return false;
        int n = m.active.call_number;
        for (int d = 4; d >= 0; d--, n /= 10) out[d] = static_cast<char>('0' + n % 10);
        col += 5;
        continue;
      }
      case '#':
        one = static_cast<char>('0' + highest_argument(args));
        from = &one;
        length = 1;
        break;
      case '?':
        one = static_cast<char>('0' + argument_kind(as, args[piece.arg - '1']));
        from = &one;
        length = 1;
        break;
      default:
        from = args[piece.slot - '1'].data();
        length = args[piece.slot - '1'].size();
        break;
    }
    if (col + length > ROOM) return false;
    std::memcpy(line + col, from, length);
    col += length;
  }
  line[col] = '\0';
  return true;
}

}  // namespace

bool build_macro_line(Assembler& as) {
  MacroState& m = as.macro;
  const Macro& macro = *m.active.macro;
  const std::string& text = macro.body[m.active.next];
  const MacroLine& split = macro.lines[m.active.next];
  // On the fast path the line's kept word scan and same_until come from its MacroLine, so the word
  // lookup done for this body line can be reused at later calls.
  if (split.split && build_split_line(as, macro, split, text)) {
    as.line.word = &split.word;
    as.line.same_until = SOURCE_TEXT + static_cast<int>(split.same_until);
    m.active.next++;
    return true;
  }
  const auto& args = m.macro_args[m.macro_depth];
  char* line = as.lb();
  int col = SOURCE_TEXT;
  // Up to 131 characters of literal text are copied. Past that, blanks and anything from an
  // unquoted ';' on are dropped silently, and any other character is an error.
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
      // %05d gives the same five digits as the fast path, and more digits above 99999.
      std::snprintf(digits, sizeof digits, "%05d", m.active.call_number);
      subst = digits;
      i++;
    } else if (n == '#') {
      subst = std::string(1, static_cast<char>('0' + highest_argument(args)));
      i++;
    } else if (n == '?' && i + 2 < text.size() && text[i + 2] >= '1' && text[i + 2] <= '9') {
      subst = std::string(1, static_cast<char>('0' + argument_kind(as, args[text[i + 2] - '1'])));
      i += 2;
    } else if (n >= '1' && n <= '9') {
      subst = args[n - '1'];
      i++;
    } else {
      // The line is terminated first, so the buffer holds the text built so far when the error is
      // reported.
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
  // A leading label is skipped, so the word after it can be checked for MACRO or ENDM.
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
    // ENDM ends the definition only when nothing but a comment follows it. The ENDM line itself is
    // never stored.
    if (as.line.current->value == DIR_ENDM) {
      if (check_line_end(as, pos)) as.macro.macro_defining = false;
      return;
    }
  }
  // The body is recorded on earlier passes only. In the final pass the definition is read again
  // just to list it.
  if (!as.final_pass()) {
    as.macro.defining->body.emplace_back(line + SOURCE_TEXT);
    split_body_line(*as.macro.defining);
  }
}

void do_macro(Assembler& as, int& pos) {
  MacroState& m = as.macro;
  // In the final pass the macro already exists, so the body lines are only listed until ENDM.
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
  // The name comes from the line's label or, failing that, from the operand, as in "MACRO name".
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
  // Nothing may follow the name on the MACRO line.
  if (!check_line_end(as, pos)) return;
  s->type = SYM_MACRO;
  if (s->name.find('.') != std::string::npos) {
    report_error(as, "Invalid macro name!");
    return;
  }
  Macro& macro = m.storage.emplace_back();
  macro.name = s->name;
  m.index.insert_or_assign(std::string_view(macro.name), &macro);
  // Once any macro has the name of an instruction or directive, in any case, assemble_line
  // searches the macros even for words that are found as instructions.
  if (names_instruction(as, macro.name)) m.shadows_instruction = true;
  m.defining = &macro;
  m.macro_defining = true;
}

// While a definition is being recorded, record_macro_line handles ENDM, so this runs only for an
// ENDM outside a definition.
void do_endm(Assembler& as, int&) { report_error(as, "Unexpected ENDM!"); }

}  // namespace wright
