// The global and local symbol tables and the literal pool.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "types.h"

namespace keldra {

struct Compiler;

constexpr int GLOBAL_TABLE_SIZE = 2048;
constexpr int LOCAL_TABLE_SIZE = 2046;
constexpr int LITERAL_POOL_SIZE = 8192;

struct SymbolState {
  // Entries never move while a file is compiled: records and LValues point at them.
  std::deque<SymbolEntry> global_table;
  size_t globals_mark = 0;
  std::deque<SymbolEntry> local_store;   // every local made in this file, never shrunk
  std::vector<SymbolEntry*> local_table; // the visible locals, oldest first
  std::vector<unsigned char> literal_pool;
  // Lookup index over global_table (name -> position); rebuilt when the table was replaced.
  std::unordered_map<std::string, size_t> global_index;
  size_t indexed = 0;
  // Bytes an automatic local takes on the stack (its offset is a position, not a size).
  std::unordered_map<const SymbolEntry*, int> local_bytes;
  bool global_limit_told = false;  // the limit is explained once per file
};

SymbolEntry* find_global(Compiler& c, const std::string& name);
SymbolEntry* find_local(Compiler& c, const std::string& name);
SymbolEntry* add_global(Compiler& c, const std::string& name, int ident, int type, int offset,
                        int storage);
SymbolEntry* add_far_global(Compiler& c, const std::string& name, int type);
SymbolEntry* add_local(Compiler& c, const std::string& name, int ident, int type, int offset,
                       int storage);
void report_redefinition(Compiler& c, const std::string& name);
// Cuts the visible local table back to `length` entries (block ends, function ends).
void cut_locals(Compiler& c, size_t length);
// True for the predefined far arrays "vram" and "vdc".
bool is_vram(const SymbolEntry* sym);
bool is_vdc(const SymbolEntry* sym);

}  // namespace keldra
