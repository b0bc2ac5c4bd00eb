// Global and local declarations, constant arrays and the end-of-file dumps.
#pragma once

#include <string>
#include <vector>

#include "types.h"

namespace keldra {

struct Compiler;

struct ConstArray {
  SymbolEntry* symbol = nullptr;
  int elem_type = TY_NONE;
  int count = 0;
  int first = 0;
};

struct ConstState {
  std::vector<ConstArray> arrays;  // committed records
  std::vector<int> items;          // const_items
  std::string text;                // const_text
  size_t committed_items = 0;
  size_t committed_text = 0;
  int const_pool_bytes = 0;
  long long ram_bytes = 0;  // globals and local statics so far
  bool ram_told = false;    // their excess is reported once
};

bool global_declaration(Compiler& c, int storage_class);
bool local_declaration(Compiler& c);
int array_size(Compiler& c);
void dump_literal_pool(Compiler& c);
void dump_const_arrays(Compiler& c);
void dump_globals(Compiler& c);

}  // namespace keldra
