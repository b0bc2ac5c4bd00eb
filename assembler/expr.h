// Expression evaluator: operator-precedence scan over the line buffer.
#pragma once

#include <array>
#include <cstdint>

#include "types.h"

namespace wright {

struct Symbol;

constexpr int EXPR_STACK = 64;  // slot 0 is a sentinel

struct ExprState {
  int32_t expr_value = 0;
  int expr_undefined = 0;
  Symbol* expr_symbol = nullptr;
  int expr_symbol_count = 0;
  Symbol* self_reference = nullptr;  // the label of the line, when an expression used it
  Symbol* first_undefined = nullptr;  // of the last expression
  bool lone_number = false;  // the expression was one number, on its line
};

// 1 with expr_value set, 0 after a reported failure. `end` is ',', ';' or 0.
int evaluate(Assembler& as, int& pos, char end);

}  // namespace wright
