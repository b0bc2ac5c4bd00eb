// Placeholder until declarations land.
#include "compiler.h"

namespace keldra {

bool global_declaration(Compiler&, int) { return false; }
bool local_declaration(Compiler&) { return false; }
int array_size(Compiler&) { return 0; }
void dump_literal_pool(Compiler&) {}
void dump_const_arrays(Compiler&) {}
void dump_globals(Compiler& c) {
  out_newline(c);
  switch_to_bss(c);
  out_text(c, "__arg:\n");
}

}  // namespace keldra
