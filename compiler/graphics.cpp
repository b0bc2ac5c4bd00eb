// Placeholder until the graphics directives land.
#include "compiler.h"

namespace keldra {

void do_inc_directive(Compiler& c) { clear_line(c); }
void do_def_directive(Compiler& c) { clear_line(c); }
void expand_library_call(Compiler&, const std::string&) {}
void address_pseudo_function(Compiler&, int) {}

}  // namespace keldra
