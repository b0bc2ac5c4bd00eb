#include "pce.h"

#include "assembler.h"
#include "opcodes.h"

namespace wright {

const MachineProfile pce_profile = {
    PROFILE_PCE,
    "PCEWRIGHT",
    "PC Engine Assembler (v3.11, 2001/09/26, Brisel Release)",
    ".pce",
    "PCE_INCLUDE",
    0xD8,
    0x2000,
    0x2000,
    1,
    0xF8,
    pce_instructions(),
    {},
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace wright
