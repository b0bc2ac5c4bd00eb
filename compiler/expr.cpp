// Placeholder until expressions land.
#include "compiler.h"

namespace keldra {

void expression(Compiler&, bool) {}
int parse_number(Compiler&, int&) { return 0; }
int parse_char_constant(Compiler&, int&) { return 0; }
int parse_string_literal(Compiler&, int&) { return 0; }

}  // namespace keldra
