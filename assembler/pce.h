// The PC Engine profile: its directives, picture packers and ROM header.
#pragma once

#include "types.h"

namespace wright {

extern const MachineProfile pce_profile;

}  // namespace wright
