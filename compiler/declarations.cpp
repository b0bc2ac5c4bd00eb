// Global and local declarations, constant arrays and the end-of-file dumps.
#include "declarations.h"

#include <algorithm>
#include <cstring>

#include "compiler.h"
#include "expr.h"

namespace keldra {

namespace {

constexpr size_t CONST_ARRAY_LIMIT = 1024;
constexpr size_t CONST_ITEM_LIMIT = 8192;
constexpr size_t CONST_TEXT_LIMIT = 65536;
// No stack of a 16-bit machine holds more; keeps the frame arithmetic in range.
constexpr long long LOCAL_BYTES_LIMIT = 1 << 24;
// RAM the C globals and the stack share: from the end of the library's variables
// (startup.asm: $25AB, and $2A2C in CD RAM) up to the stack's top at $4000.
constexpr long long RAM_FOR_C = 0x4000 - 0x25AB;
constexpr long long RAM_FOR_C_CD = 0x4000 - 0x2A2C;

long long ram_for_c(const Compiler& c) { return c.options.cd_mode ? RAM_FOR_C_CD : RAM_FOR_C; }

// An array that could never fit is refused here, not by the assembler.
bool array_fits(Compiler& c, long long bytes) {
  if (bytes <= ram_for_c(c)) return true;
  compile_error(c, "array too large: " + std::to_string(bytes) + " bytes, more than the " +
                       std::to_string(ram_for_c(c)) + " bytes of RAM for C");
  return false;
}

// Globals and local statics take RAM for the whole run; together they must fit it.
void count_ram(Compiler& c, long long bytes) {
  ConstState& k = c.consts;
  k.ram_bytes += bytes;
  if (k.ram_bytes <= ram_for_c(c) || k.ram_told) return;
  k.ram_told = true;
  compile_error(c, "globals too large: " + std::to_string(k.ram_bytes) + " bytes, more than the " +
                       std::to_string(ram_for_c(c)) + " bytes of RAM for C");
}

void begin_const_array(ConstState& k) {
  k.items.resize(k.committed_items);
  k.text.resize(k.committed_text);
}

void put_text(ConstState& k, char ch) {
  if (k.text.size() < CONST_TEXT_LIMIT) k.text.push_back(ch);
}

// 'c' with one character other than a backslash, as the assembler reads it too.
bool plain_char_constant(Compiler& c) {
  const InputState& in = c.input;
  const size_t p = in.src_pos;
  return p + 2 < in.src_line.size() && in.src_line[p + 1] != '\\' && in.src_line[p + 1] != '\'' &&
         in.src_line[p + 2] == '\'';
}

// An initialiser expression copied as assembler text, up to "," outside parentheses, "}" or
// the end of the line. Blanks are dropped; C names get their "_" unless they call a function.
int text_item(Compiler& c, bool to_semicolon = false) {
  ConstState& k = c.consts;
  const int start = static_cast<int>(k.text.size());
  std::string word;
  auto flush_word = [&](int ender) {
    if (word.empty()) return;
    if (is_letter(word[0]) && ender != '(') put_text(k, '_');
    // 40000u: the assembler reads the number without its suffix
    while (is_digit(word[0]) && word.size() > 1 && std::strchr("uUlL", word.back()))
      word.pop_back();
    if (word.size() > 1 && word[0] == '0' && is_digit(word[1])) {
      // C octal; the assembler would read the digits as decimal
      unsigned v = 0;
      for (char ch : word) v = is_digit(ch) ? (v * 8 + (ch - '0')) & 0xFFFF : v;
      word = std::to_string(v);
    }
    for (char ch : word) put_text(k, ch);
    word.clear();
  };
  int depth = 0;
  for (;;) {
    const int ch = cur_char(c);
    if (ch == 0 || ch == '}' || (ch == ',' && depth == 0) || (to_semicolon && ch == ';')) {
      flush_word(ch);
      if (ch != ',' && depth > 0) compile_error(c, "syntax error");
      break;
    }
    if (is_blank(ch)) {
      take_char(c);
    } else if (is_alnum(ch)) {
      word.push_back(static_cast<char>(take_char(c)));
    } else if (ch == '\'' && !plain_char_constant(c)) {
      // escapes and multi-character constants: the assembler reads only 'c'
      flush_word(ch);
      int value = 0;
      parse_char_constant(c, value);
      for (char digit : std::to_string(value)) put_text(k, digit);
    } else if (ch == '"' || ch == '\'') {
      // strings, and character constants too: their blanks and letters are their value
      flush_word(ch);
      put_text(k, static_cast<char>(take_char(c)));
      while (cur_char(c) != 0 && cur_char(c) != ch) {
        if (cur_char(c) == '\\' && next_char(c) != 0) put_text(k, static_cast<char>(take_char(c)));
        put_text(k, static_cast<char>(take_char(c)));
      }
      if (cur_char(c) == ch) put_text(k, static_cast<char>(take_char(c)));
    } else {
      flush_word(ch);
      if (ch == '(') ++depth;
      if (ch == ')') --depth;
      put_text(k, static_cast<char>(take_char(c)));
    }
  }
  put_text(k, '\0');
  return start;
}

// At "=" (not "=="), blanks skipped.
bool at_assignment(Compiler& c) {
  skip_blanks(c);
  return cur_char(c) == '=' && next_char(c) != '=';
}

std::string pool_address(Compiler& c, int offset) {
  return "LL" + std::to_string(c.codegen.pool_label) + "+" + std::to_string(offset);
}

// A failed constant that may still be an address; any other failure is the constant's own.
bool no_constant(const std::string& why) {
  return why.rfind("not a constant", 0) == 0 || why.rfind("constant expected", 0) == 0;
}

// An address constant: its label and a byte offset. `old_form` when the text as the
// compiler always copied it means the same (a name or &name, offsets only on bytes).
struct AddressConstant {
  std::string label;
  long long offset = 0;
  bool old_form = true;
};

// address = [ "(" type ")" ] ( "&" name [ "[" constant "]" ] | name ) { ("+" | "-") product }
// False with `why` when the text is no address of a global.
bool read_address(Compiler& c, AddressConstant& a, std::string& why) {
  int cast_scale = 0;
  skip_blanks(c);
  if (cur_char(c) == '(') {
    const size_t at = c.input.src_pos;
    take_char(c);
    BaseType btype;
    if (!parse_type_words(c, btype)) {
      c.input.src_pos = at;
      why = "a constant or the address of a global expected";
      return false;
    }
    int stars = btype.stars;
    while (match_text(c, "*")) ++stars;
    if (!match_text(c, ")")) {
      why = "')' expected after the type of a cast";
      return false;
    }
    cast_scale = stars == 0 ? 1 : (stars > 1 || btype.type == TY_INT) ? 2 : 1;
    a.old_form = false;
  }
  const bool amp = match_text(c, "&");
  std::string name;
  if (!read_symbol_name(c, name)) {
    why = "a constant or the address of a global expected";
    return false;
  }
  const SymbolEntry* e = find_local(c, name);
  if (e && e->storage != SC_LOCAL_STATIC) {
    why = name + " is a local variable: its address is no constant";
    return false;
  }
  if (!e) e = find_global(c, name);
  if (!e || e->far) {
    why = e ? name + " is no variable of RAM: its address is no constant" : "undeclared variable " + name;
    return false;
  }
  if (e->storage == SC_LOCAL_STATIC) {
    a.label = "LL" + std::to_string(e->offset);
    a.old_form = false;
  } else {
    a.label = "_" + e->name;
  }
  const int element = e->type == TY_INT ? 2 : 1;
  int scale = 0;  // bytes per step; 0: no arithmetic
  if (e->ident == ID_FUNCTION) {
    scale = 0;
  } else if (amp && match_text(c, "[")) {
    ConstValue index;
    if (e->ident != ID_ARRAY) {
      why = name + " is no array";
      return false;
    }
    if (!read_constant(c, index, why)) return false;
    if (!match_text(c, "]")) {
      why = "']' expected";
      return false;
    }
    a.offset += static_cast<long long>(index.value) * element;
    a.old_form = false;
    scale = element;
  } else if (amp) {
    const bool whole = e->ident == ID_ARRAY && e->storage != SC_LOCAL_STATIC;
    scale = whole ? element * e->offset : (e->ident == ID_POINTER ? 2 : element);
  } else if (e->ident == ID_ARRAY) {
    scale = element;
  } else {
    why = "the value of " + name + " is no constant (&" + name + " is its address)";
    return false;
  }
  if (cast_scale) scale = cast_scale;
  for (;;) {
    skip_blanks(c);
    const int op = cur_char(c);
    if ((op != '+' && op != '-') || next_char(c) == op || next_char(c) == '=') break;
    take_char(c);
    ConstValue v;
    if (!read_constant_product(c, v, why)) {
      if (no_constant(why)) why = "a constant expected after '" + std::string(1, static_cast<char>(op)) + "'";
      return false;
    }
    if (scale == 0) {
      why = "no arithmetic on the address of the function " + name;
      return false;
    }
    if (scale != 1) a.old_form = false;
    a.offset += (op == '+' ? 1 : -1) * static_cast<long long>(v.value) * scale;
  }
  if (a.offset < -0x8000 || a.offset > 0xFFFF) {
    why = "address out of range";
    return false;
  }
  return true;
}

// Passes over the rest of an initial value: up to "," or "}" outside parentheses, or ";".
void skip_item(Compiler& c) {
  const std::string& line = c.input.src_line;
  size_t& p = c.input.src_pos;
  int depth = 0;
  for (; p < line.size(); ++p) {
    const char ch = line[p];
    if (ch == '(' || ch == '[') ++depth;
    if ((ch == ')' || ch == ']') && depth > 0) --depth;
    if (depth == 0 && (ch == ',' || ch == '}' || ch == ';')) break;
  }
}

// Whether an initial value ends here: at "," or "}", or ";" when `to_semicolon`, or at the
// end of the line (what the next line holds is the caller's). The line is never left, so
// that the value can be read again as written.
bool item_ends(Compiler& c, bool to_semicolon) {
  InputState& in = c.input;
  while (in.src_pos < in.src_line.size() && is_blank(source_char(in.src_line[in.src_pos]))) ++in.src_pos;
  const int ch = cur_char(c);
  return ch == 0 || ch == ',' || ch == '}' || (to_semicolon && ch == ';');
}

// What check_item made of an initial value.
enum class Item { AS_WRITTEN, WORKED_OUT, REFUSED };

// A failure of a constant that no text copied for the assembler could mend.
bool constant_fault(const std::string& why) {
  for (const char* fault : {"division by zero", "constant out of range", "shift count",
                            "overflow in"})
    if (why.rfind(fault, 0) == 0) return true;
  return false;
}

// One initial value that is no string, checked: a constant (in range for a `byte` element)
// or the address of a global. AS_WRITTEN when the text as the compiler always copied it means
// the same (the position is back at the value's start; a constant's value is in `text`),
// WORKED_OUT with the value's text in `text`, REFUSED when it was reported (and passed over).
// A const table (`table`) keeps the text of its constants, and any text that is neither a
// constant nor an address goes to the assembler as it always did, unless it is a constant
// that cannot be.
Item check_item(Compiler& c, bool to_semicolon, bool byte, bool table, std::string& text) {
  skip_blanks(c);
  const size_t at = c.input.src_pos;
  const int line_no = c.input.src_line_no;
  std::string why;
  auto refuse = [&]() {
    compile_error(c, "initial value: " + why);
    skip_item(c);
    return Item::REFUSED;
  };
  auto as_written = [&]() {
    c.input.src_pos = at;
    return Item::AS_WRITTEN;
  };
  if (item_ends(c, to_semicolon)) {
    compile_error(c, "value missing");
    return Item::REFUSED;
  }
  if (cur_char(c) != '&') {
    ConstValue v;
    if (read_constant(c, v, why)) {
      if (!item_ends(c, to_semicolon)) {
        if (table) return as_written();
        why = "syntax error";
        return refuse();
      }
      const bool fits = !byte || (v.value >= -128 && v.value <= 255);
      // a byte takes the low 8 bits, as C converts
      text = std::to_string(fits ? v.value : v.value & 0xFF);
      if (table && fits && c.input.src_line_no == line_no) return as_written();
      return Item::WORKED_OUT;
    }
    if (constant_fault(why) || (!table && !no_constant(why))) return refuse();
  }
  // an address: checked and worked out here; the old forms keep the text they always had
  AddressConstant a;
  if (!read_address(c, a, why)) return table ? as_written() : refuse();
  if (!item_ends(c, to_semicolon)) {
    if (table) return as_written();
    why = "syntax error";
    return refuse();
  }
  if (byte) {
    if (table) return as_written();
    why = "an address does not fit a char";
    return refuse();
  }
  if (!a.old_form || c.input.src_line_no != line_no) {
    text = a.label;
    if (a.offset != 0)
      text += (a.offset > 0 ? "+" : "-") + std::to_string(a.offset < 0 ? -a.offset : a.offset);
    return Item::WORKED_OUT;
  }
  return as_written();
}

// One initial value as assembler text: a string (its place in the literal pool), the address
// of a global (&name, or an array's name) or a constant expression.
std::string initial_item(Compiler& c, bool to_semicolon) {
  skip_blanks(c);
  if (cur_char(c) == '"') {
    int offset = 0;
    parse_string_literal(c, offset);
    return pool_address(c, offset);
  }
  std::string text;
  switch (check_item(c, to_semicolon, false, false, text)) {
    case Item::WORKED_OUT: return text;
    case Item::REFUSED: return "0";
    case Item::AS_WRITTEN: break;
  }
  text.clear();
  match_text(c, "&");  // the address of a global is its label
  ConstState& k = c.consts;
  const size_t mark = k.text.size();
  const size_t start = static_cast<size_t>(text_item(c, to_semicolon));
  text = start < k.text.size() ? std::string(k.text.c_str() + start) : std::string();
  k.text.resize(mark);
  if (text.empty()) {
    compile_error(c, "value missing");
    text.assign(1, '0');
  }
  return text;
}

// At "{" with a string next, which may stand in braces for a char array: the "{" is taken.
bool string_in_braces(Compiler& c) {
  skip_blanks(c);
  const std::string& line = c.input.src_line;
  size_t p = c.input.src_pos;
  if (p >= line.size() || line[p] != '{') return false;
  for (++p; p < line.size() && is_blank(source_char(line[p]));) ++p;
  if (p >= line.size() || line[p] != '"') return false;
  take_char(c);
  return true;
}

// The "}" after a string in braces.
bool close_string_braces(Compiler& c) {
  match_text(c, ",");
  if (match_text(c, "}")) return true;
  compile_error(c, "excess elements in array initializer: '}' expected after the string");
  return false;
}

// After "=": a brace list, or a string (also in braces) for a char array. The number of
// values, -1 when abandoned; `string` tells a string from a list.
int read_initial_values(Compiler& c, int type, std::vector<std::string>& items,
                        bool* string = nullptr) {
  skip_blanks(c);
  const bool braced = type == TY_CHAR && string_in_braces(c);
  if (braced || (cur_char(c) == '"' && type == TY_CHAR)) {
    // its characters and the closing zero
    int offset = 0;
    parse_string_literal(c, offset);
    auto& pool = c.symbols.literal_pool;
    for (size_t i = static_cast<size_t>(offset); i < pool.size(); ++i)
      items.push_back(std::to_string(pool[i]));
    pool.resize(static_cast<size_t>(offset));
    if (string) *string = true;
    if (braced && !close_string_braces(c)) return -1;
    return static_cast<int>(items.size());
  }
  if (!match_text(c, "{")) {
    compile_error(c, "the initial values of an array go between braces");
    return -1;
  }
  if (match_text(c, "}")) return 0;
  for (;;) {
    items.push_back(initial_item(c, false));
    if (match_text(c, "}")) break;
    if (!match_text(c, ",")) {
      compile_error(c, "syntax error");
      return -1;
    }
    if (match_text(c, "}")) break;  // a comma after the last value
  }
  return static_cast<int>(items.size());
}

// The number of values in the initialiser after "=" (a brace list on this line, or a
// string), for an array declared with "[]"; reads nothing.
int initial_count(Compiler& c, int type) {
  const InputState& in = c.input;
  const std::string& line = in.src_line;
  size_t p = in.src_pos + 1;
  while (p < line.size() && is_blank(line[p])) ++p;
  if (p < line.size() && line[p] == '{' && type == TY_CHAR) {
    // a string may stand in braces
    size_t q = p + 1;
    while (q < line.size() && is_blank(line[q])) ++q;
    if (q < line.size() && line[q] == '"') p = q;
  }
  if (p < line.size() && line[p] == '"' && type == TY_CHAR) {
    int n = 1;  // the closing zero
    // an escape is a backslash and one character
    for (++p; p < line.size() && line[p] != '"'; ++p, ++n)
      if (line[p] == '\\' && p + 1 < line.size()) ++p;
    return n;
  }
  if (p >= line.size() || line[p] != '{') return 0;
  int depth = 0, n = 0;
  bool item = false;
  for (; p < line.size(); ++p) {
    const char ch = line[p];
    if (ch == '\'' || ch == '"') {
      for (++p; p < line.size() && line[p] != ch; ++p)
        if (line[p] == '\\') ++p;
      item = true;
      continue;
    }
    if (ch == '{' || ch == '(') {
      if (depth++ > 0) item = true;
      continue;
    }
    if (ch == '}' || ch == ')') {
      if (--depth == 0) break;
      continue;
    }
    if (ch == ',' && depth == 1) {
      n += item;
      item = false;
    } else if (!is_blank(ch)) {
      item = true;
    }
  }
  return n + item;
}

// Whether the line holds a brace list after the "=" at the position that it does not close.
bool brace_list_open(const Compiler& c) {
  const std::string& line = c.input.src_line;
  size_t p = c.input.src_pos + 1;
  while (p < line.size() && is_blank(line[p])) ++p;
  if (p >= line.size() || line[p] != '{') return p >= line.size();  // "=" ends the line
  int depth = 0;
  for (; p < line.size(); ++p) {
    const char ch = line[p];
    if (ch == '\'' || ch == '"') {
      for (++p; p < line.size() && line[p] != ch; ++p)
        if (line[p] == '\\') ++p;
      continue;
    }
    if (ch == '{') ++depth;
    if (ch == '}' && --depth == 0) return false;
  }
  return true;
}

// The store of a local's initial value, after "=": any expression for a variable, a brace
// list of expressions or a string for an array.
void local_initialiser(Compiler& c, SymbolEntry* e, int count) {
  switch_to_code(c);
  if (!e || e->ident != ID_ARRAY) {
    if (e) {
      gen_local_address(c, *e);
      gen_push(c);
    }
    LValue rv;
    if (parse_assign(c, rv)) load_value(c, rv);
    if (e) gen_store_indirect(c, e->ident == ID_VARIABLE ? e->type : TY_INT);
    return;
  }
  const int size = e->type == TY_INT ? 2 : 1;
  int index = 0;
  const auto element = [&](auto value) {
    if (index < count) {
      gen_local_address(c, *e);
      if (index > 0) {
        gen_push(c);
        gen_immediate(c, OPK_VALUE, index * size);
        gen_add(c, LValue{}, LValue{});
      }
      gen_push(c);
      value();
      gen_store_indirect(c, e->type);
    } else {
      if (index == count) compile_error(c, "excess elements in array initializer");
      value();  // read all the same, so that the list ends where it should
    }
    ++index;
  };
  // C makes the elements a list or string leaves out 0, each time the declaration is reached
  const auto zero_rest = [&] {
    for (int at = index * size; at < count * size;) {
      const int width = count * size - at >= 2 ? 2 : 1;
      gen_local_address(c, *e);
      if (at > 0) {
        gen_push(c);
        gen_immediate(c, OPK_VALUE, at);
        gen_add(c, LValue{}, LValue{});
      }
      gen_push(c);
      gen_immediate(c, OPK_VALUE, 0);
      gen_store_indirect(c, width == 2 ? TY_INT : TY_CHAR);
      at += width;
    }
  };
  skip_blanks(c);
  const bool braced = e->type == TY_CHAR && string_in_braces(c);
  if (braced || (cur_char(c) == '"' && e->type == TY_CHAR)) {
    int offset = 0;
    parse_string_literal(c, offset);
    auto& pool = c.symbols.literal_pool;
    std::vector<unsigned char> bytes(pool.begin() + offset, pool.end());
    pool.resize(static_cast<size_t>(offset));
    if (static_cast<int>(bytes.size()) == count + 1) bytes.pop_back();  // no room for the zero
    for (unsigned char b : bytes) element([&] { gen_immediate(c, OPK_VALUE, b); });
    if (braced) close_string_braces(c);
    zero_rest();
    return;
  }
  if (!match_text(c, "{")) {
    compile_error(c, "the initial values of an array go between braces");
    return;
  }
  if (match_text(c, "}")) {
    zero_rest();
    return;
  }
  for (;;) {
    element([&] {
      LValue rv;
      if (parse_assign(c, rv)) load_value(c, rv);
    });
    if (match_text(c, "}")) break;
    if (!match_text(c, ",")) {
      compile_error(c, "syntax error");
      return;
    }
    if (match_text(c, "}")) break;
  }
  zero_rest();
}

// initialiser = "{" [ item { "," item } ] "}"; returns the number of items, -1 when abandoned.
int read_initialiser(Compiler& c, int storage, bool pointer, int type) {
  ConstState& k = c.consts;
  if (storage != SC_CONST) compile_error(c, "can't initialize non-const arrays");
  skip_blanks(c);
  const bool braced = type == TY_CHAR && !pointer && string_in_braces(c);
  if (braced || (type == TY_CHAR && !pointer && cur_char(c) == '"')) {
    // a char table from a string: its characters and the zero
    int offset = 0;
    parse_string_literal(c, offset);
    auto& pool = c.symbols.literal_pool;
    int count = 0;
    for (size_t i = static_cast<size_t>(offset); i < pool.size(); ++i, ++count) {
      const int item = static_cast<int>(k.text.size());
      for (char ch : std::to_string(pool[i])) put_text(k, ch);
      put_text(k, '\0');
      if (k.items.size() < CONST_ITEM_LIMIT) k.items.push_back(item);
    }
    pool.resize(static_cast<size_t>(offset));
    if (braced && !close_string_braces(c)) return -1;
    return count;
  }
  if (!match_text(c, "{")) {
    compile_error(c, "syntax error");
    return -1;
  }
  int count = 0;
  if (match_text(c, "}")) return 0;
  for (;;) {
    if (match_text(c, "}")) {
      compile_error(c, "value missing");
      break;
    }
    if (match_text(c, ",")) {
      compile_error(c, "value missing");
      continue;
    }
    int item;
    if (pointer && cur_char(c) == '"') {
      if (type == TY_INT) compile_error(c, "incompatible pointer type");
      int offset = 0;
      item = parse_string_literal(c, offset) ? -(offset + 1024) : -1;
    } else {
      std::string text;
      const Item checked = check_item(c, false, type == TY_CHAR && !pointer, true, text);
      if (checked == Item::AS_WRITTEN) {
        item = text_item(c);
        // a constant too long for a line of the assembler goes as its value
        if (!text.empty() && static_cast<size_t>(item) < k.text.size() &&
            std::strlen(k.text.c_str() + item) > ASSEMBLER_LINE_MAX - 16) {
          k.text.resize(static_cast<size_t>(item));
          for (char ch : text) put_text(k, ch);
          put_text(k, '\0');
        }
      } else {
        item = static_cast<int>(k.text.size());
        for (char ch : checked == Item::WORKED_OUT ? text : std::string(1, '0')) put_text(k, ch);
        put_text(k, '\0');
      }
      // copied into one line of the generated text after ".dw" or ".db"
      if (static_cast<size_t>(item) < k.text.size() &&
          std::strlen(k.text.c_str() + item) > ASSEMBLER_LINE_MAX - 16)
        compile_error(c, "table element too long for the assembler: it reads " +
                             std::to_string(ASSEMBLER_LINE_MAX) + " characters of a line");
    }
    ++count;
    skip_blanks(c);
    if (k.items.size() < CONST_ITEM_LIMIT) k.items.push_back(item);
    const int sep = cur_char(c);
    if (sep != ',' && sep != '}') {
      compile_error(c, "syntax error");
      return -1;
    }
    take_char(c);
    if (sep == '}') break;
  }
  return count;
}

// The size and initialiser of a global array, after "["; -1 when the declaration is abandoned.
// The initial values of a RAM array go to `init`.
int global_array(Compiler& c, int storage, bool pointer, int type, InitRecord& init) {
  ConstState& k = c.consts;
  int size = array_size(c);
  if (storage == SC_CONST) begin_const_array(k);
  if (storage != SC_CONST && storage != SC_EXTERN && at_assignment(c)) {
    take_char(c);
    // the elements of an array of pointers are addresses: a string is one, not its characters
    bool string = false;
    int count = read_initial_values(c, pointer ? TY_INT : type, init.items, &string);
    if (count < 0) return -1;
    if (string && size != 0 && count == size + 1) {
      init.items.pop_back();  // char s[4] = "ABCD": no room for the zero, none is stored
      --count;
    }
    if (size == 0) size = count;
    if (count > size) compile_error(c, "excess elements in array initializer");
    return size;
  }
  if (match_text(c, "=")) {
    const int count = read_initialiser(c, storage, pointer, type);
    if (storage != SC_CONST) begin_const_array(k);  // items of a non-const array are dropped
    if (count < 0) return -1;
    if (size == 0) size = count;
    if (count > size) compile_error(c, "excess elements in array initializer");
  }
  if (storage == SC_CONST)
    while (k.items.size() - k.committed_items < static_cast<size_t>(std::max(size, 0)) &&
           k.items.size() < CONST_ITEM_LIMIT)
      k.items.push_back(-1);
  return size;
}

void commit_const_array(Compiler& c, SymbolEntry* symbol, int elem_type) {
  ConstState& k = c.consts;
  if (k.text.size() > CONST_TEXT_LIMIT - 1 || k.items.size() >= CONST_ITEM_LIMIT)
    compile_error(c, "too much constant data (> 8KB)");
  if (k.arrays.size() >= CONST_ARRAY_LIMIT) {
    compile_error(c, "too much constant arrays");
    return;
  }
  k.arrays.push_back({symbol, elem_type, static_cast<int>(k.items.size() - k.committed_items),
                      static_cast<int>(k.committed_items)});
  k.committed_items = k.items.size();
  k.committed_text = k.text.size();
}

enum class Declared { DONE, ABANDONED, FUNCTION };

// declarators = declarator { "," declarator }
Declared global_declarators(Compiler& c, int storage, const BaseType& btype) {
  const int type = btype.type;
  for (;;) {
    int stars = btype.stars;
    while (match_text(c, "*")) ++stars;  // the old forms take one
    const bool pointer = stars > 0;
    int ident = pointer ? ID_POINTER : ID_VARIABLE;
    int elem_type = stars > 1 ? TY_INT : type;
    int size = 1;
    int entered_as = storage;
    std::string name;
    const bool named = read_symbol_name(c, name);
    // at file level a name is a type or an object, not both
    if (named && c.ctypes.typedefs.count(name))
      compile_error(c, name + " is a type name (typedef): it cannot also name a variable or function");
    skip_blanks(c);
    if (named && cur_char(c) == '(') {
      FunctionType ret{btype, stars};
      if (typed_function(c, name, ret)) return Declared::FUNCTION;
      if (end_of_statement(c)) return Declared::DONE;
      if (match_text(c, ",")) continue;
      compile_error(c, "syntax error");
      return Declared::ABANDONED;
    }
    if (!named)
      compile_error(c, "illegal symbol name");
    else if (find_global(c, name))
      report_redefinition(c, name);
    if (btype.is_void && !pointer)
      compile_error(c, "variable declared void: only a function returns void");

    InitRecord init;
    bool initialised = false;
    if (match_text(c, "[")) {
      size = global_array(c, storage, pointer, type, init);
      if (size < 0) return Declared::ABANDONED;
      initialised = !init.items.empty();
      // one in RAM comes with its initial values; `char *a[4];` stays refused
      if (pointer && storage != SC_CONST && !initialised) compile_error(c, "array of pointers not supported");
      if (pointer) elem_type = TY_INT;  // an array of pointers is an array of words
      if (size != 0 || storage == SC_EXTERN) {
        ident = ID_ARRAY;
      } else if (storage == SC_CONST) {
        compile_error(c, "empty const array");
        ident = ID_ARRAY;
      } else if (pointer) {
        ident = ID_ARRAY;
      } else {
        ident = ID_POINTER;  // char a[]; is a pointer
        size = 1;
      }
    } else if (storage == SC_CONST && !at_assignment(c)) {
      compile_error(c, "const variable not supported");
      entered_as = SC_PUBLIC;
    } else if (at_assignment(c)) {
      // a const variable with its value is an ordinary one that starts with it
      if (storage == SC_CONST) entered_as = SC_PUBLIC;
      take_char(c);
      if (storage == SC_EXTERN) compile_error(c, "an extern declaration takes no initial value");
      init.items.push_back(initial_item(c, true));
      initialised = storage != SC_EXTERN;
    }

    if (named) {
      SymbolEntry* e = nullptr;
      if (storage != SC_EXTERN && !find_global(c, name)) check_library_clash(c, name);
      if (entered_as == SC_CONST) {
        if ((e = add_global(c, name, ident, elem_type, size, SC_STATIC))) commit_const_array(c, e, elem_type);
      } else if ((e = add_global(c, name, ident, elem_type, size, entered_as))) {
        e->variant = stars > 1 || (pointer && ident == ID_ARRAY) ? V_PLAIN : btype.variant;
        if (initialised) {
          init.label = "_" + e->name;
          init.elem_type = ident == ID_POINTER ? TY_INT : elem_type;
          c.ctypes.inits.push_back(std::move(init));
        }
      }
      if (e && entered_as != SC_CONST && entered_as != SC_EXTERN) {
        const long long bytes = (e->type == TY_INT || e->ident == ID_POINTER) ? 2LL * e->offset : e->offset;
        if (e->ident != ID_ARRAY || array_fits(c, bytes)) count_ram(c, bytes);
      }
      if (e && pointer && ident == ID_ARRAY) {
        // names[i][j] and *names[i] reach what the element points at
        e->holds = stars > 1 ? TY_INT : type;
        e->holds_variant = stars > 1 ? V_PLAIN : btype.variant;
      }
    }

    if (end_of_statement(c)) return Declared::DONE;
    if (match_text(c, ",")) continue;
    compile_error(c, "syntax error");
    return Declared::ABANDONED;
  }
}

}  // namespace

// declaration = [ type words ] declarators ";"  |  function
bool global_declaration(Compiler& c, int storage_class) {
  BaseType btype;
  if (!parse_type_words(c, btype)) {
    if (storage_class == SC_PUBLIC) return false;
    btype.type = TY_INT;
  }
  switch (global_declarators(c, storage_class, btype)) {
    case Declared::DONE: need_semicolon(c); break;
    case Declared::ABANDONED: clear_line(c); break;
    case Declared::FUNCTION: break;
  }
  return true;
}

// local = [ "register" | "auto" | "static" ] [ type words ] declarator [ "=" initialiser ]
//         { "," declarator [ "=" initialiser ] } ";"  |  "typedef" ...
bool local_declaration(Compiler& c) {
  if (match_word(c, "typedef")) {
    typedef_declaration(c);
    return true;
  }
  int storage = SC_AUTO;
  bool class_word = true;
  if (match_word(c, "register") || match_word(c, "auto"))
    storage = SC_REGISTER;
  else if (match_word(c, "static"))
    storage = SC_LOCAL_STATIC;
  else
    class_word = false;
  BaseType btype;
  if (!parse_type_words(c, btype)) {
    if (!class_word) return false;
    btype.type = TY_INT;
  }
  const int type = btype.type;

  int& sp = c.codegen.sp_offset;
  long long total = 0;
  while (!end_of_statement(c)) {
    int stars = btype.stars;
    while (match_text(c, "*")) ++stars;  // the old forms take one
    const bool pointer = stars > 0;
    const int elem_type = stars > 1 ? TY_INT : type;
    int ident = pointer ? ID_POINTER : ID_VARIABLE;
    std::string name;
    const bool named = read_symbol_name(c, name);
    if (!named)
      compile_error(c, "illegal symbol name");
    else if (find_local(c, name))
      report_redefinition(c, name);
    if (btype.is_void && !pointer)
      compile_error(c, "variable declared void: only a function returns void");

    long long bytes;
    int count = 0;  // elements of an array
    if (match_text(c, "[")) {
      int n = array_size(c);
      if (n == 0 && at_assignment(c)) {
        // the size comes from the list, which may go on over the next lines
        while (brace_list_open(c) && join_next_line(c)) {
        }
        n = initial_count(c, elem_type);
      }
      if (n > 0) {
        ident = ID_ARRAY;  // char *p[4] is an array of four char
        count = n;
        bytes = elem_type == TY_INT ? 2LL * n : n;
        if (!array_fits(c, bytes)) {
          count = 1;
          bytes = elem_type == TY_INT ? 2 : 1;
        }
      } else {
        ident = ID_POINTER;
        bytes = 2;
      }
    } else {
      bytes = (elem_type == TY_CHAR && !pointer) ? 1 : 2;
    }
    bytes = std::min(bytes, LOCAL_BYTES_LIMIT);

    SymbolEntry* e = nullptr;
    if (storage == SC_LOCAL_STATIC) {
      count_ram(c, bytes);
      if (named) e = add_local(c, name, ident, elem_type, static_cast<int>(bytes), SC_LOCAL_STATIC);
      if (e) e->variant = stars > 1 ? V_PLAIN : btype.variant;
      // its offset is a label: sizeof finds the bytes here
      if (e && e->storage == SC_LOCAL_STATIC) c.symbols.local_bytes.emplace(e, static_cast<int>(bytes));
      if (at_assignment(c)) {
        take_char(c);
        InitRecord init;
        if (ident == ID_ARRAY) {
          bool string = false;
          const int n = read_initial_values(c, elem_type, init.items, &string);
          if (string && n == count + 1) init.items.pop_back();  // no room for the zero
          else if (n > count) compile_error(c, "excess elements in array initializer");
        } else {
          init.items.push_back(initial_item(c, true));
        }
        if (e && e->storage == SC_LOCAL_STATIC) {
          init.label = "LL" + std::to_string(e->offset);
          init.elem_type = ident == ID_ARRAY ? elem_type : bytes == 1 ? TY_CHAR : TY_INT;
          c.ctypes.inits.push_back(std::move(init));
        }
      }
    } else {
      total = std::min(total + bytes, LOCAL_BYTES_LIMIT);
      if (named) {
        e = add_local(c, name, ident, elem_type, sp - static_cast<int>(total), SC_AUTO);
        if (e && e->storage == SC_AUTO) {
          c.symbols.local_bytes.emplace(e, static_cast<int>(bytes));
          e->variant = stars > 1 ? V_PLAIN : btype.variant;
        }
      }
      if (at_assignment(c)) {
        take_char(c);
        // the variable exists from here on: its value is stored where it is declared
        sp = gen_adjust_stack(c, sp - static_cast<int>(total));
        total = 0;
        local_initialiser(c, e && e->storage == SC_AUTO ? e : nullptr, count);
      }
    }
    if (!match_text(c, ",")) break;
  }
  sp = gen_adjust_stack(c, sp - static_cast<int>(total));
  need_semicolon(c);
  return true;
}

int array_size(Compiler& c) {
  if (match_text(c, "]")) return 0;
  int size = 0;
  if (!plain_or_constant(c, ']', "must be constant", size)) {
    size = 1;
  } else if (size < 0) {
    compile_error(c, "negative size illegal");
    size = size == INT32_MIN ? INT32_MAX : -size;
  } else if (size == 0) {
    compile_error(c, "zero size array: an array has at least one element");
    size = 1;
  }
  need_bracket(c, "]");
  return size;
}

// The literal pool under label 0, after the header of the constant data section. The
// constant arrays follow through dump_const_arrays, which the driver calls next.
void dump_literal_pool(Compiler& c) {
  const auto& pool = c.symbols.literal_pool;
  if (pool.empty() && c.consts.arrays.empty()) return;
  out_text(c, "\t.data\n\t.bank CONST_BANK\n\t.org $4000\n");
  if (pool.empty()) return;
  out_label(c, c.codegen.pool_label);
  out_text(c, ":\n");
  for (size_t i = 0; i < pool.size(); i += 8) {
    write_db(c);
    for (size_t j = i; j < pool.size() && j < i + 8; ++j) {
      if (j > i) out_char(c, ',');
      out_decimal(c, pool[j] & 0x7f);
    }
    out_newline(c);
  }
}

void dump_const_arrays(Compiler& c) {
  ConstState& k = c.consts;
  for (const ConstArray& a : k.arrays) {
    a.symbol->storage = SC_EXTERN;  // its storage is written here, not in .bss
    out_name(c, a.symbol->name);
    out_text(c, ":\n");
    for (int i = a.first; i < a.first + a.count && i < static_cast<int>(k.items.size()); ++i) {
      if (a.elem_type == TY_CHAR) {
        write_db(c);
        k.const_pool_bytes += 1;
      } else {
        write_dw(c);
        k.const_pool_bytes += 2;
      }
      const int item = k.items[i];
      if (item == -1 || item > 65535) {
        out_char(c, '0');
      } else if (item <= -1024) {
        out_label(c, c.codegen.pool_label);
        out_char(c, '+');
        out_decimal(c, -item - 1024);
      } else if (item >= 0 && static_cast<size_t>(item) < k.text.size()) {
        out_text(c, k.text.c_str() + item);
      }
      out_newline(c);
    }
  }
}

void dump_globals(Compiler& c) {
  const SymbolState& s = c.symbols;
  bool any = false;
  for (size_t i = s.globals_mark; i < s.global_table.size(); ++i) {
    const SymbolEntry& e = s.global_table[i];
    if (e.ident == ID_FUNCTION || e.storage == SC_EXTERN) continue;
    if (!any) {
      out_newline(c);
      switch_to_bss(c);
      any = true;
    }
    const long long bytes =
        (e.type == TY_INT || e.ident == ID_POINTER) ? 2LL * e.offset : e.offset;
    out_name(c, e.name);
    out_text(c, ":\t");
    write_ds(c);
    out_text(c, std::to_string(bytes));
    out_newline(c);
  }
  if (!any) {
    out_newline(c);
    switch_to_bss(c);
  }
  out_text(c, "__arg:\n");
}

}  // namespace keldra
