// The code generator of -O3: reads the typed tree of one unit and writes HuC6280 code.
#pragma once

namespace keldra {

struct Compiler;
namespace tree {
struct Unit;
}

// Writes the code, data and tables of `unit` into the compiler's output, between the header
// and the trailer that the driver writes. Errors are reported at their C line; false when
// there was any.
bool generate_unit(Compiler& c, const tree::Unit& unit);

}  // namespace keldra
