// Tile maps in the FMP chunk format, stored by INCBIN as one byte per cell.
#pragma once

#include <string>

#include "types.h"

namespace wright {

// Stores the cells of the map's first BODY chunk at the location counter. False when
// the file is no FMP map (INCBIN then takes it as plain data); true once it was handled,
// including the report that it cannot be opened or is damaged.
bool include_fmp(Assembler& as, const std::string& name);

}  // namespace wright
