// The NES profile: its directives, character packer and iNES header.
#pragma once

#include <cstdint>

#include "types.h"

namespace wright {

// The four iNES header values the directives set; kept across both passes.
struct NesState {
  uint8_t prg_count = 0;
  uint8_t chr_count = 0;
  uint8_t flags6 = 0;  // mapper low nibble in bits 4-7, mirroring in bits 0-3
  uint8_t flags7 = 0;  // mapper high nibble in bits 4-7
};

extern const MachineProfile nes_profile;

}  // namespace wright
