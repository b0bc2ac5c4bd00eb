// The instruction classes other than the general one.
#pragma once

#include "types.h"

namespace wright {

// Declares the encoders for the special instruction classes; each takes the assembler context and
// the scan position in the current line, passed by reference so parsing can move it.
void encode_implied(Assembler& as, int& pos);
void encode_branch(Assembler& as, int& pos);
void encode_bit_branch(Assembler& as, int& pos);
void encode_bit_branch_indexed(Assembler& as, int& pos);
void encode_bit_memory_indexed(Assembler& as, int& pos);
void encode_block_transfer(Assembler& as, int& pos);
void encode_test(Assembler& as, int& pos);
void encode_mpr(Assembler& as, int& pos);
void encode_mpr_fixed(Assembler& as, int& pos);

}  // namespace wright
