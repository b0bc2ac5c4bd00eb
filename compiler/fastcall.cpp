// Placeholder until fastcall declarations land.
#include "compiler.h"

namespace keldra {

void do_pragma(Compiler& c) { clear_line(c); }
void register_builtin_fastcalls(Compiler&) {}
void parse_pragma(Compiler&, const std::string&) {}
void declare_fastcall(Compiler&, const std::string&) {}
FastcallDecl* find_fastcall(Compiler&, const std::string&, int, int* how_many) {
  if (how_many) *how_many = 0;
  return nullptr;
}

}  // namespace keldra
