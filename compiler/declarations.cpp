// Global and local declarations, constant arrays and the end-of-file dumps.
#include "declarations.h"

#include <algorithm>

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
int text_item(Compiler& c) {
  ConstState& k = c.consts;
  const int start = static_cast<int>(k.text.size());
  std::string word;
  auto flush_word = [&](int ender) {
    if (word.empty()) return;
    if (is_letter(word[0]) && ender != '(') put_text(k, '_');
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
    if (ch == 0 || ch == '}' || (ch == ',' && depth == 0)) {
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
int global_array(Compiler& c, int storage, bool pointer, int type) {
  ConstState& k = c.consts;
  int size = array_size(c);
  if (storage == SC_CONST) begin_const_array(k);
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

// declarators = declarator { "," declarator } ; false when abandoned.
bool global_declarators(Compiler& c, int storage, int type) {
  for (;;) {
    const bool pointer = match_text(c, "*");
    int ident = pointer ? ID_POINTER : ID_VARIABLE;
    int elem_type = type;
    int size = 1;
    int entered_as = storage;
    std::string name;
    const bool named = read_symbol_name(c, name);
    if (!named)
      compile_error(c, "illegal symbol name");
    else if (find_global(c, name))
      report_redefinition(c, name);

    if (match_text(c, "[")) {
      if (pointer && storage != SC_CONST) compile_error(c, "array of pointers not supported");
      size = global_array(c, storage, pointer, type);
      if (size < 0) return false;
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
    } else if (storage == SC_CONST) {
      compile_error(c, "const variable not supported");
      entered_as = SC_PUBLIC;
    }

    if (named) {
      if (entered_as == SC_CONST) {
        if (SymbolEntry* e = add_global(c, name, ident, elem_type, size, SC_STATIC))
          commit_const_array(c, e, elem_type);
      } else {
        add_global(c, name, ident, elem_type, size, entered_as);
      }
    }

    if (end_of_statement(c)) return true;
    if (match_text(c, ",")) continue;
    compile_error(c, "syntax error");
    return false;
  }
}

}  // namespace

// declaration = [ "char" | "int" ] declarators ";"
bool global_declaration(Compiler& c, int storage_class) {
  int type;
  if (match_word(c, "char"))
    type = TY_CHAR;
  else if (match_word(c, "int"))
    type = TY_INT;
  else if (storage_class == SC_PUBLIC)
    return false;
  else
    type = TY_INT;
  if (global_declarators(c, storage_class, type))
    need_semicolon(c);
  else
    clear_line(c);
  return true;
}

// local = [ "register" | "auto" | "static" ] [ "char" | "int" ] declarator { "," declarator } ";"
bool local_declaration(Compiler& c) {
  int storage = SC_AUTO;
  bool class_word = true;
  if (match_word(c, "register") || match_word(c, "auto"))
    storage = SC_REGISTER;
  else if (match_word(c, "static"))
    storage = SC_LOCAL_STATIC;
  else
    class_word = false;
  int type;
  if (match_word(c, "char"))
    type = TY_CHAR;
  else if (match_word(c, "int") || class_word)
    type = TY_INT;
  else
    return false;

  int& sp = c.codegen.sp_offset;
  long long total = 0;
  while (!end_of_statement(c)) {
    const bool pointer = match_text(c, "*");
    int ident = pointer ? ID_POINTER : ID_VARIABLE;
    std::string name;
    const bool named = read_symbol_name(c, name);
    if (!named)
      compile_error(c, "illegal symbol name");
    else if (find_local(c, name))
      report_redefinition(c, name);

    long long bytes;
    if (match_text(c, "[")) {
      const int n = array_size(c);
      if (n > 0) {
        ident = ID_ARRAY;  // char *p[4] is an array of four char
        bytes = type == TY_INT ? 2LL * n : n;
      } else {
        ident = ID_POINTER;
        bytes = 2;
      }
    } else {
      bytes = (type == TY_CHAR && !pointer) ? 1 : 2;
    }
    bytes = std::min(bytes, LOCAL_BYTES_LIMIT);

    if (storage == SC_LOCAL_STATIC) {
      if (named) add_local(c, name, ident, type, static_cast<int>(bytes), SC_LOCAL_STATIC);
    } else {
      total = std::min(total + bytes, LOCAL_BYTES_LIMIT);
      if (named) {
        SymbolEntry* e = add_local(c, name, ident, type, sp - static_cast<int>(total), SC_AUTO);
        if (e && e->storage == SC_AUTO) c.symbols.local_bytes.emplace(e, static_cast<int>(bytes));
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
