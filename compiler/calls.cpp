// Placeholder until calls land.
#include "compiler.h"

namespace keldra {

void call_function(Compiler&, const std::string&) {}
void collect_instruction(Compiler&, const IntermediateInstruction&) {}

}  // namespace keldra
