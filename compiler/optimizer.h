// The peephole optimizer's window.
#pragma once

#include "types.h"

namespace keldra {

struct Compiler;

constexpr int WINDOW_SIZE = 16;

// A circular window of the newest instructions; `oldest` indexes the first of `count`.
struct OptimizerState {
  IntermediateInstruction window[WINDOW_SIZE];
  int oldest = 0;
  int count = 0;
};

void optimize(Compiler& c, const IntermediateInstruction& ins);
void optimize(Compiler& c, IntermediateInstruction&& ins);
void flush_queue(Compiler& c);

// Stack bytes an instruction releases (positive) or takes (negative), as the store pass sees it.
int stack_release(const IntermediateInstruction& ins);

}  // namespace keldra
