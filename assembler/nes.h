// The NES profile: its directives, character packer and iNES header.
#pragma once

#include "types.h"

namespace wright {

extern const MachineProfile nes_profile;

}  // namespace wright
