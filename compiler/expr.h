// Expressions: one function per precedence level.
#pragma once

#include <cstddef>
#include <deque>

#include "types.h"

namespace keldra {

struct Compiler;

// Nesting beyond this many levels (two per parenthesis; prefix operators, right-hand sides) is
// refused, so that no input can exhaust the compiler's own stack: 400 parentheses are taken
// in a statement nested as deep as statements may be.
constexpr int EXPR_NESTING_LIMIT = 810;

struct ExprState {
  bool vram_deref = false;
  int depth = 0;
  bool depth_reported = false;  // once per outermost expression
  // The value of the expression being read is thrown away (a statement, the first or third
  // clause of a for): a char store at its top need not trim its value. Cleared by anything
  // that nests.
  bool discarded = false;
  // Where the expression of a statement begins: a call of a void function may stand there.
  int void_line = -1;
  size_t void_pos = 0;
  bool number_unsigned = false;  // the last number read had a "u"
  // Stand-ins for names used undeclared, read as int variables so that the statement
  // goes on without more errors; the declaration may still follow.
  std::deque<SymbolEntry> undeclared;
};

void expression(Compiler& c, bool commas, bool discarded = false);
int parse_assign(Compiler& c, LValue& lv);
int parse_conditional(Compiler& c, LValue& lv);
int parse_logical_or(Compiler& c, LValue& lv);
int parse_logical_and(Compiler& c, LValue& lv);
int parse_bitor(Compiler& c, LValue& lv);
int parse_bitxor(Compiler& c, LValue& lv);
int parse_bitand(Compiler& c, LValue& lv);
int parse_equality(Compiler& c, LValue& lv);
int parse_relational(Compiler& c, LValue& lv);
int parse_shift(Compiler& c, LValue& lv);
int parse_additive(Compiler& c, LValue& lv);
int parse_multiplicative(Compiler& c, LValue& lv);
int parse_unary(Compiler& c, LValue& lv);
int parse_postfix(Compiler& c, LValue& lv);
int parse_primary(Compiler& c, LValue& lv);
void load_value(Compiler& c, LValue& lv);
void store_value(Compiler& c, LValue& lv);
int parse_number(Compiler& c, int& value);
// sizeof of a named object: globals by their element count, automatic locals by their bytes.
int object_size(Compiler& c, const SymbolEntry& e, bool local);
int parse_char_constant(Compiler& c, int& value);
int parse_string_literal(Compiler& c, int& offset);

}  // namespace keldra
