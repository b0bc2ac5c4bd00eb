// The peephole optimizer's window.
#pragma once

#include "types.h"

namespace keldra {

struct Compiler;

constexpr int WINDOW_SIZE = 16;

struct OptimizerState {
  IntermediateInstruction window[WINDOW_SIZE];
  int oldest = 0;
  int count = 0;
};

void optimize(Compiler& c, const IntermediateInstruction& ins);
void flush_queue(Compiler& c);

}  // namespace keldra
