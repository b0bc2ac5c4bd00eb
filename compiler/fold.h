// Constant evaluation on the typed tree: integer constant expressions (array sizes, case
// labels, enum values, bit-field widths) and the constants of initialisers with static
// storage (an integer, or an address plus a byte offset).
#pragma once

#include <cstdint>
#include <string>

#include "tree.h"

namespace keldra::fold {

struct Value {
  bool is_address = false;
  int64_t value = 0;                        // the integer, or the byte offset from the address
  const tree::Object* object = nullptr;     // the address is of an object,
  const tree::Function* function = nullptr; // of a function,
  const tree::Expr* string = nullptr;       // or of a string literal (its Op::Str node)
};

// Why a constant could not be had: `message` is empty when the expression is simply not
// constant (the caller says what it needed); otherwise the fault (division by zero, a shift
// past the width, an overflow of / or %) at `pos`.
struct Fault {
  tree::Pos pos;
  std::string message;
};

// The value of an integer constant expression, in the expression's type.
bool integer(const tree::Expr* e, int64_t& out, Fault& fault);

// A constant an initialiser with static storage may hold.
bool constant(const tree::Expr* e, Value& out, Fault& fault);

// `v` cut to the width of the integer (or pointer) type `t`, with its sign.
int64_t wrap(int64_t v, const tree::Type* t);

}  // namespace keldra::fold
