// Placeholder until the optimizer lands: records pass straight on.
#include "compiler.h"

namespace keldra {

void optimize(Compiler& c, const IntermediateInstruction& ins) { pass_on(c, ins); }
void flush_queue(Compiler&) {}

}  // namespace keldra
