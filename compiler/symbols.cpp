// Placeholder until the symbol tables land.
#include "compiler.h"

namespace keldra {

SymbolEntry* find_global(Compiler&, const std::string&) { return nullptr; }
SymbolEntry* find_local(Compiler&, const std::string&) { return nullptr; }
SymbolEntry* add_global(Compiler& c, const std::string& name, int ident, int type, int offset,
                        int storage) {
  c.symbols.global_table.push_back({name, ident, type, storage, 0, offset});
  return &c.symbols.global_table.back();
}
SymbolEntry* add_far_global(Compiler& c, const std::string& name, int type) {
  SymbolEntry* e = add_global(c, name, ID_ARRAY, type, 0, SC_EXTERN);
  if (e) e->far = 1;
  return e;
}
SymbolEntry* add_local(Compiler&, const std::string&, int, int, int, int) { return nullptr; }
void report_redefinition(Compiler& c, const std::string&) { compile_error(c, "already defined"); }
void cut_locals(Compiler& c, size_t length) {
  if (c.symbols.local_table.size() > length) c.symbols.local_table.resize(length);
}

}  // namespace keldra
