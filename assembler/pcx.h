// PCX pictures and tile tables.
#pragma once

#include "types.h"

namespace wright {

void do_incchr(Assembler& as, int& pos);

}  // namespace wright
