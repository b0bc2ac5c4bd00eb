// Conditional assembly: IF, IFDEF, IFNDEF, ELSE, ENDIF.
#pragma once

#include <array>

#include "types.h"

namespace wright {

struct CondState {
  int cond_depth = 0;
  bool cond_open = false;
  bool cond_skipping = false;
  std::array<bool, MAX_IF_DEPTH + 1> cond_outer_active{};
  std::array<bool, MAX_IF_DEPTH + 1> cond_false{};
};

// Handles a line while a conditional block is open; true when the line is done.
bool conditional_line(Assembler& as);

void do_if(Assembler& as, int& pos);
void do_ifdef(Assembler& as, int& pos);
void do_else(Assembler& as, int& pos);
void do_endif(Assembler& as, int& pos);

}  // namespace wright
