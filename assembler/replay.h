// The final pass over lines the first pass learned whole: an instruction line whose bytes it
// worked out, and a line of a skipped block that neither opens nor closes one, are passed
// without reading their text again.
#pragma once

#include "types.h"

namespace wright {

// In the final pass, takes the next source line when the first pass learned it whole: its
// bytes are placed (or, in a skipped block, it is passed over) and true is returned. False,
// with nothing changed, for a line that must be read.
bool replay_line(Assembler& as);

}  // namespace wright
