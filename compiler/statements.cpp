// Placeholder until statements land.
#include "compiler.h"

namespace keldra {

void function_definition(Compiler& c) {
  compile_error(c, "illegal function or declaration");
  clear_line(c);
}
void statement(Compiler&, bool) {}

}  // namespace keldra
