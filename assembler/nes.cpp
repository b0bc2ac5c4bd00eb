#include "nes.h"

#include "assembler.h"

namespace wright {

const MachineProfile nes_profile = {
    PROFILE_NES,
    "NESWRIGHT",
    "NES Assembler (v3.11, 2001/09/26, Brisel Release)",
    ".nes",
    "NES_INCLUDE",
    0x100,
    0x800,
    0,
    0,
    0xF0,
    {},
    {},
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace wright
