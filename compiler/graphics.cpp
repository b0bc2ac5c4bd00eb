// The #inc and #def data directives and the graphics pseudo-functions. The compiler converts
// nothing itself: it hands pictures and numbers on to the assembler's graphics directives and
// declares the data under its C name.
#include "graphics.h"

#include "compiler.h"
#include "lex.h"

namespace keldra {

namespace {

// Directives are read on their own line only: a missing part never takes the next line.
void skip_line_blanks(Compiler& c) {
  while (is_blank(cur_char(c))) take_char(c);
}

bool line_match(Compiler& c, int ch) {
  skip_line_blanks(c);
  if (cur_char(c) != ch) return false;
  take_char(c);
  return true;
}

void keep_char(Compiler& c, std::string& text, int ch, bool& reported) {
  if (text.size() < TEXT_BUFFER_CHARS) {
    text.push_back(static_cast<char>(ch));
  } else if (!reported) {
    compile_error(c, "string space exhausted");
    reported = true;
  }
}

// data name = { letter | digit | "_" }, possibly empty
std::string data_name(Compiler& c) {
  skip_line_blanks(c);
  std::string name;
  bool reported = false;
  while (is_alnum(cur_char(c))) keep_char(c, name, take_char(c), reported);
  return name;
}

// file name = "\"" { char | escape } ["\""]; false when no quote opens it
bool file_name(Compiler& c, std::string& name) {
  skip_line_blanks(c);
  if (cur_char(c) != '"') return false;
  take_char(c);
  name.clear();
  bool reported = false;
  for (int ch; (ch = cur_char(c)) != 0;) {
    take_char(c);
    if (ch == '"') break;
    if (ch == '\\') ch = escape(c);
    keep_char(c, name, ch, reported);
  }
  return true;
}

// A number of a directive's list; anything else ends the list.
bool line_number(Compiler& c, int& value) {
  skip_line_blanks(c);
  const int ch = cur_char(c);
  if (!is_digit(ch) && ch != '+' && ch != '-') return false;
  return parse_number(c, value) != 0;
}

void end_data(Compiler& c) {
  out_newline(c);
  out_line(c, ".code");
  c.codegen.in_code = true;
}

void declare(Compiler& c, const std::string& name, int type) {
  if (!name.empty()) add_far_global(c, name, type);
}

// --- #inc ----------------------------------------------------------------------------------

struct IncRow {
  const char* word;       // after "#inc"
  const char* directive;  // the assembler's directive
  int type;               // element type of the declared far array
  unsigned counts;        // bit n set: n numbers are accepted; 0 for raw files, which take none
  const char* count_message;
};

constexpr IncRow INC_ROWS[] = {
    {"pal", ".incpal", TY_INT, 0x07,
     "Maximum 2 numeric arg for incpal(name,\"filename\" [,start_pal] [,nb_pal])"},
    {"bin", ".incbin", TY_CHAR, 0, ""},
    {"bat", ".incbat", TY_INT, 0x2A,
     "Either 1,3 or 5 numeric arguments are needed for incbat statement"},
    {"spr", ".incspr", TY_INT, 0x15,
     "Either 0,2 or 4 numeric arguments are needed for incspr statement"},
    {"chr", ".incchr", TY_INT, 0x15,
     "Either 0,2 or 4 numeric arguments are needed for incchr statement"},
    {"tile", ".inctile", TY_INT, 0x15,
     "Either 0,2 or 4 numeric arguments are needed for inctile statement"},
};

// numbers = { number [","] } ")"; writes them in decimal, separated as they were
int inc_numbers(Compiler& c) {
  int count = 0;
  while (!line_match(c, ')')) {
    int value = 0;
    if (!line_number(c, value)) {
      compile_error(c, "missing )");
      break;
    }
    out_decimal(c, value);
    ++count;
    if (line_match(c, ',')) out_char(c, ',');
  }
  return count;
}

// --- #def ----------------------------------------------------------------------------------

constexpr int MAX_COLORS = 16;

// Reads the numbers up to ")" and hands each to `put` with its count from 1.
template <typename Put>
int def_numbers(Compiler& c, Put put) {
  int count = 0;
  while (!line_match(c, ')')) {
    int value = 0;
    if (!line_number(c, value)) {
      compile_error(c, "missing )");
      break;
    }
    put(++count, value);
    line_match(c, ',');
  }
  return count;
}

void out_word_hex(Compiler& c, int value, int width) {
  out_hex(c, static_cast<long>(static_cast<unsigned>(value)), width);
}

// defpal(name, colour, ...)
void def_palette(Compiler& c) {
  if (!line_match(c, '(')) compile_error(c, "missing (");
  const std::string name = data_name(c);
  declare(c, name, TY_INT);
  if (!line_match(c, ',')) {
    compile_error(c, "missing ',' in #defpal");
    return;
  }
  std::vector<int> colors;
  def_numbers(c, [&](int count, int value) {
    if (count > MAX_COLORS)
      compile_error(c, "No more than 16 colors can be defined at once");
    else
      colors.push_back(value);
  });
  out_line(c, ".data");
  out_name(c, name);
  out_char(c, ':');
  out_tab_text(c, ".defpal ");
  for (size_t i = 0; i < colors.size(); ++i) {
    if (i == 8)
      out_text(c, ", \\\n\t\t");
    else if (i > 0)
      out_char(c, ',');
    out_word_hex(c, colors[i], 3);
  }
  end_data(c);
}

// defchr(name, vram, palette, row1..row8) and defspr(name, vram, palette, row1..row32)
void def_pattern(Compiler& c, const char* directive, int rows, bool pairs, const char* message) {
  if (!line_match(c, '(')) compile_error(c, "missing (");
  out_line(c, ".data");
  const std::string name = data_name(c);
  out_name(c, name);
  out_char(c, ':');
  declare(c, name, TY_INT);
  if (!line_match(c, ',')) {
    compile_error(c, "missing ,");
    return;
  }
  out_tab_text(c, directive);
  const int last = rows + 2;
  const int count = def_numbers(c, [&](int k, int value) {
    if (k == 1) {
      out_word_hex(c, value, 4);
      out_char(c, ',');
    } else if (k == 2) {
      out_decimal(c, value);
      out_text(c, ",\\\n");
    } else {
      // The last value ends the operand: no comma and no continuation after it.
      out_word_hex(c, value, 8);
      if (k == last) return;
      if (!pairs) {
        out_text(c, ",\\\n");
      } else {
        out_char(c, ',');
        if (k % 2 == 0) out_text(c, "\\\n");
      }
    }
  });
  end_data(c);
  if (count != last) compile_error(c, message);
}

void def_character(Compiler& c) {
  def_pattern(c, ".defchr ", 8, false,
              "You must enter the VRAM address, the default palette and 8 values for pattern");
}

void def_sprite(Compiler& c) {
  def_pattern(c, ".defspr ", 32, true,
              "You must enter the VRAM address, the default palette and 32 values for pattern");
}

struct DefRow {
  const char* word;  // after "#def"
  void (*handler)(Compiler&);
};

constexpr DefRow DEF_ROWS[] = {
    {"pal", def_palette},
    {"chr", def_character},
    {"spr", def_sprite},
};

// Matches one of the rows' words right after the directive prefix, on this line only.
template <typename Row, size_t N>
const Row* match_row(Compiler& c, const Row (&rows)[N]) {
  skip_line_blanks(c);
  if (cur_char(c) == 0) return nullptr;
  for (const Row& row : rows)
    if (match_word(c, row.word)) return &row;
  return nullptr;
}

// --- pseudo-functions ----------------------------------------------------------------------

// An expansion stops at the first error; its line is ended so the error block starts afresh.
struct Expansion {
  Compiler& c;
  bool failed = false;

  void fail(const char* message) {
    failed = true;
    out_newline(c);
    compile_error(c, message);
    clear_line(c);
  }
  void number(const char* before) {
    if (failed) return;
    int value = 0;
    if (!parse_number(c, value)) return fail("invalid expression");
    out_text(c, before);
    out_decimal(c, value);
  }
  void name(const char* before) {
    if (failed) return;
    std::string text;
    if (!read_symbol_name(c, text)) return fail("invalid identifier");
    out_text(c, before);
    out_name(c, text);
  }
  void comma() {
    if (!failed && !match_text(c, ",")) fail("missing ,");
  }
};

}  // namespace

void do_inc_directive(Compiler& c) {
  const IncRow* row = match_row(c, INC_ROWS);
  if (!row) {
    compile_error(c, "Unknown include directive");
    clear_line(c);
    return;
  }
  if (!line_match(c, '(')) compile_error(c, "missing (");
  out_line(c, ".data");
  const std::string name = data_name(c);
  out_name(c, name);
  out_text(c, ":\n");
  declare(c, name, row->type);
  if (!line_match(c, ',')) {
    compile_error(c, "missing ,");
    clear_line(c);
    return;
  }
  out_tab_text(c, row->directive);
  out_text(c, " \"");
  std::string file;
  if (!file_name(c, file)) {
    compile_error(c, std::string("bad filename in ") + (row->directive + 1));
    clear_line(c);
    return;
  }
  out_text(c, file);
  out_char(c, '"');
  if (row->counts == 0) {
    out_newline(c);
    if (!line_match(c, ')')) compile_error(c, "missing )");
    end_data(c);
  } else {
    if (line_match(c, ',')) out_char(c, ',');
    const int count = inc_numbers(c);
    end_data(c);
    if (count >= 32 || !(row->counts & (1u << count))) compile_error(c, row->count_message);
  }
  clear_line(c);
}

void do_def_directive(Compiler& c) {
  const DefRow* row = match_row(c, DEF_ROWS);
  if (!row)
    compile_error(c, "Unknown define directive");
  else
    row->handler(c);
  clear_line(c);
}

// set_bgpal(n, name [, m]) and its kin; load_background(name, name, name, a, b)
void expand_library_call(Compiler& c, const std::string& name) {
  flush_queue(c);
  Expansion e{c};
  if (name == "load_background") {
    out_tab_text(c, "_load_background\t");
    e.name("");
    for (int i = 0; i < 2; ++i) {
      e.comma();
      e.name(",");
    }
    for (int i = 0; i < 2; ++i) {
      e.comma();
      e.number(",#");
    }
  } else {
    out_tab_text(c, name == "load_sprites" ? "load_sprites\t" : "_" + name + "\t");
    e.number("#");
    e.comma();
    e.name(",");
    if (e.failed) return;
    if (match_text(c, ","))
      e.number(",#");
    else
      out_text(c, ",#1");
  }
  if (e.failed) return;
  out_newline(c);
  need_bracket(c, ")");
}

// bank(name), vram(name), pal(name): the address the assembler gave the label
void address_pseudo_function(Compiler& c, int kind) {
  std::string name;
  if (!read_symbol_name(c, name)) {
    compile_error(c, "invalid identifier");
    clear_line(c);
    return;
  }
  need_bracket(c, ")");
  const std::string pooled = "_" + name;
  GraphicsState& g = c.graphics;
  if (g.name_pool_used + pooled.size() >= NAME_POOL_LIMIT) {
    compile_error(c, "out of memory");
    return;
  }
  g.name_pool_used += pooled.size() + 1;
  IntermediateInstruction ins;
  ins.opcode = IC_LDWI;
  ins.kind = kind;
  ins.name = pooled;
  emit_ins(c, ins);
}

}  // namespace keldra
