// The global and local symbol tables.
#include "symbols.h"

#include "compiler.h"

namespace keldra {

namespace {

// Names are compared whole. Preprocessed lines never carry names over 25 characters; a
// longer one from an unrewritten line still finds itself instead of being entered twice.
bool same_symbol(const SymbolEntry& e, const std::string& name) { return e.name == name; }

// Brings global_index up to date with global_table, keeping the count of entries already indexed
// in s.indexed, so each call only indexes the entries added since the last one.
void sync_index(SymbolState& s) {
  // More indexed than present means the table shrank, so every position in the index may be stale
  // and indexing starts over from entry 0.
  if (s.indexed > s.global_table.size()) {
    s.global_index.clear();
    s.indexed = 0;
  }
  // emplace keeps an existing key, so if a name appeared twice the index keeps its first position.
  for (; s.indexed < s.global_table.size(); ++s.indexed)
    s.global_index.emplace(s.global_table[s.indexed].name, s.indexed);
}

}  // namespace

SymbolEntry* find_global(Compiler& c, const std::string& name) {
  SymbolState& s = c.symbols;
  sync_index(s);
  auto it = s.global_index.find(name);
  if (it == s.global_index.end()) return nullptr;
  // The position is trusted only if it is still inside the table and holds the same name.
  if (it->second < s.global_table.size() && same_symbol(s.global_table[it->second], name))
    return &s.global_table[it->second];
  // The table was replaced behind the index's back: rebuild once and search again.
  s.global_index.clear();
  s.indexed = 0;
  sync_index(s);
  it = s.global_index.find(name);
  return it == s.global_index.end() ? nullptr : &s.global_table[it->second];
}

// Searches from the newest entry back, so the latest declaration of a name shadows earlier ones.
SymbolEntry* find_local(Compiler& c, const std::string& name) {
  auto& table = c.symbols.local_table;
  for (auto it = table.rbegin(); it != table.rend(); ++it)
    if (same_symbol(**it, name)) return *it;
  return nullptr;
}

SymbolEntry* add_global(Compiler& c, const std::string& name, int ident, int type, int offset,
                        int storage) {
  // A name already present returns its existing entry unchanged; the new ident, type and storage
  // are ignored.
  if (SymbolEntry* e = find_global(c, name)) return e;
  SymbolState& s = c.symbols;
  if (s.global_table.size() >= GLOBAL_TABLE_SIZE) {
    compile_error(c, "global symbol table overflow");
    // Each overflow is an error, but the explanation is printed only once per compilation.
    if (!s.global_limit_told) {
      s.global_limit_told = true;
      console_text(c, "the table holds " + std::to_string(GLOBAL_TABLE_SIZE) +
                          " names (functions, global variables and const tables of the file,"
                          " and seven the compiler defines); \"" + name + "\" and the names"
                          " after it are left out\n");
    }
    return nullptr;
  }
  s.global_table.push_back({name, ident, type, storage, 0, offset});
  // Indexes the new entry at once, so the next lookup finds it without rescanning.
  sync_index(s);
  return &s.global_table.back();
}

SymbolEntry* add_far_global(Compiler& c, const std::string& name, int type) {
  // Far symbols are entered as extern arrays at offset 0 and then flagged far.
  SymbolEntry* e = add_global(c, name, ID_ARRAY, type, 0, SC_EXTERN);
  if (e) e->far = 1;
  return e;
}

SymbolEntry* add_local(Compiler& c, const std::string& name, int ident, int type, int offset,
                       int storage) {
  // As for globals, a repeated local name returns the first entry.
  if (SymbolEntry* e = find_local(c, name)) return e;
  SymbolState& s = c.symbols;
  if (s.local_table.size() >= LOCAL_TABLE_SIZE) {
    compile_error(c, "local symbol table overflow");
    return nullptr;
  }
  if (storage == SC_LOCAL_STATIC) {
    // Reserved where it is declared; the next stack adjustment or statement returns to code.
    flush_queue(c);
    switch_to_bss(c);
    // Here offset is the byte count reserved in bss; afterwards the entry's offset holds the label
    // number instead.
    const int n = new_label(c);
    out_label(c, n);
    out_text(c, ":\t");
    write_ds(c);
    out_decimal(c, offset);
    out_newline(c);
    offset = n;
  }
  s.local_store.push_back({name, ident, type, storage, 0, offset});
  s.local_table.push_back(&s.local_store.back());
  return s.local_table.back();
}

void report_redefinition(Compiler& c, const std::string& name) {
  compile_error(c, "already defined");
  out_comment_mark(c);
  out_text(c, name);
  out_newline(c);
}

// Only shrinks the visible table, dropping the locals declared after the mark.
void cut_locals(Compiler& c, size_t length) {
  if (c.symbols.local_table.size() > length) c.symbols.local_table.resize(length);
}

// Null-tolerant; both the far flag and the exact name are required.
bool is_vram(const SymbolEntry* sym) { return sym && sym->far && sym->name == "vram"; }
bool is_vdc(const SymbolEntry* sym) { return sym && sym->far && sym->name == "vdc"; }

}  // namespace keldra
