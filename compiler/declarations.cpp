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

// One initial value as assembler text: a string (its place in the literal pool), the address
// of a global (&name, or an array's name) or a constant expression.
std::string initial_item(Compiler& c, bool to_semicolon) {
  skip_blanks(c);
  if (cur_char(c) == '"') {
    int offset = 0;
    parse_string_literal(c, offset);
    return pool_address(c, offset);
  }
  if (cur_char(c) != '&') {
    // a constant expression is worked out here; an address is left to the assembler
    ConstValue v;
    std::string why;
    const size_t at = c.input.src_pos;
    if (read_constant(c, v, why)) {
      skip_blanks(c);
      const int ch = cur_char(c);
      if (ch == ',' || ch == '}' || ch == ';') return std::to_string(v.value);
      c.input.src_pos = at;
    }
  }
  match_text(c, "&");  // the address of a global is its label
  ConstState& k = c.consts;
  const size_t mark = k.text.size();
  const size_t start = static_cast<size_t>(text_item(c, to_semicolon));
  std::string text = start < k.text.size() ? std::string(k.text.c_str() + start) : std::string();
  k.text.resize(mark);
  if (text.empty()) {
    compile_error(c, "value missing");
    text.assign(1, '0');
  }
  return text;
}

// After "=": a brace list, or a string for a char array. The number of values, -1 when
// abandoned.
int read_initial_values(Compiler& c, int type, std::vector<std::string>& items) {
  skip_blanks(c);
  if (cur_char(c) == '"' && type == TY_CHAR) {
    // its characters and the closing zero
    int offset = 0;
    parse_string_literal(c, offset);
    auto& pool = c.symbols.literal_pool;
    for (size_t i = static_cast<size_t>(offset); i < pool.size(); ++i)
      items.push_back(std::to_string(pool[i]));
    pool.resize(static_cast<size_t>(offset));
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
    } else if (index == count) {
      compile_error(c, "excess elements in array initializer");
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
  if (cur_char(c) == '"' && e->type == TY_CHAR) {
    int offset = 0;
    parse_string_literal(c, offset);
    auto& pool = c.symbols.literal_pool;
    const std::vector<unsigned char> bytes(pool.begin() + offset, pool.end());
    pool.resize(static_cast<size_t>(offset));
    for (unsigned char b : bytes) element([&] { gen_immediate(c, OPK_VALUE, b); });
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
      item = text_item(c);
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
    const int count = read_initial_values(c, pointer ? TY_INT : type, init.items);
    if (count < 0) return -1;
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
      if (n == 0 && at_assignment(c)) n = initial_count(c, elem_type);
      if (n > 0) {
        ident = ID_ARRAY;  // char *p[4] is an array of four char
        count = n;
        bytes = elem_type == TY_INT ? 2LL * n : n;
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
      if (named) e = add_local(c, name, ident, elem_type, static_cast<int>(bytes), SC_LOCAL_STATIC);
      if (e) e->variant = stars > 1 ? V_PLAIN : btype.variant;
      // its offset is a label: sizeof finds the bytes here
      if (e && e->storage == SC_LOCAL_STATIC) c.symbols.local_bytes.emplace(e, static_cast<int>(bytes));
      if (at_assignment(c)) {
        take_char(c);
        InitRecord init;
        if (ident == ID_ARRAY) {
          if (read_initial_values(c, elem_type, init.items) > count)
            compile_error(c, "excess elements in array initializer");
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
