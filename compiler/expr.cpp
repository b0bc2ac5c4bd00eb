// Expressions: one function per precedence level, lowest first. Nothing is folded here; the
// value of every expression ends in the primary register.
#include "expr.h"

#include <cstdint>
#include <cstring>

#include "compiler.h"

namespace keldra {

namespace {

// The rest of the current line; it ends at the line's terminating zero.
const char* rest(const Compiler& c) {
  const InputState& in = c.input;
  return in.src_pos < in.src_line.size() ? in.src_line.c_str() + in.src_pos : "";
}

// The character k places after the current one, 0 past the end of the line.
int peek(const Compiler& c, size_t k) {
  const char* p = rest(c);
  for (size_t i = 0; i < k; ++i)
    if (p[i] == 0) return 0;
  return p[k] & 0x7f;
}

// Blanks are skipped only when there are any: the levels look at every operand.
void skip_to_token(Compiler& c) {
  const int ch = peek(c, 0);
  if (ch == 0 || is_blank(ch)) skip_blanks(c);
}

// An operator that counts only when none of `not_after` follows its text.
struct BinaryOp {
  const char* text;
  const char* not_after;
  void (*gen)(Compiler&, LValue&, const LValue&);
};

bool at_operator(Compiler& c, const BinaryOp& op) {
  const char* p = rest(c);
  size_t n = 0;
  for (; op.text[n]; ++n)
    if ((p[n] & 0x7f) != op.text[n] || p[n] == 0) return false;
  const int after = p[n] & 0x7f;
  return after == 0 || std::strchr(op.not_after, after) == nullptr;
}

template <size_t N>
const BinaryOp* find_operator(Compiler& c, const BinaryOp (&ops)[N]) {
  skip_to_token(c);
  for (const BinaryOp& op : ops)
    if (at_operator(c, op)) return &op;
  return nullptr;
}

// level = next { op next }, associating to the left.
template <size_t N>
int binary_level(Compiler& c, LValue& lv, int (*next)(Compiler&, LValue&),
                 const BinaryOp (&ops)[N]) {
  const int k = next(c, lv);
  const BinaryOp* op = find_operator(c, ops);
  if (!op) return k;
  if (k) load_value(c, lv);
  while (op) {
    c.input.src_pos += std::strlen(op->text);
    gen_push(c);
    LValue rv;
    if (next(c, rv)) load_value(c, rv);
    op->gen(c, lv, rv);
    op = find_operator(c, ops);
  }
  return 0;
}

// The value is an unsigned int: C's usual conversions make the operation unsigned.
bool is_unsigned(const LValue& lv) { return lv.uns || lv.variant == V_UNSIGNED; }

// An arithmetic result is unsigned when either operand is.
void arithmetic_result(LValue& l, const LValue& r) {
  l.uns = is_unsigned(l) || is_unsigned(r);
  l.size = l.size && r.size;
}

// Whether an operation whose sign matters is unsigned. Between two sizes (both below 32768)
// either way gives the same value, and the code stays what it was before sizeof was unsigned.
bool unsigned_operation(const LValue& l, const LValue& r) {
  return (is_unsigned(l) || is_unsigned(r)) && !(l.size && r.size);
}

// Pointer arithmetic: an int pointer moves by words; the difference of two counts elements.
void pointer_result(LValue& lv, const LValue& rv) {
  if (lv.pointee && rv.pointee) {
    lv.pointee = 0;
  } else if (rv.pointee) {
    lv.symbol = rv.symbol;
    lv.indirect = rv.indirect;
    lv.pointee = rv.pointee;
  }
}

void add_op(Compiler& c, LValue& lv, const LValue& rv) {
  if (lv.pointee == TY_INT && !rv.pointee) gen_scale_word(c);
  gen_add(c, lv, rv);
  arithmetic_result(lv, rv);
  pointer_result(lv, rv);
}

void sub_op(Compiler& c, LValue& lv, const LValue& rv, bool count_elements) {
  if (lv.pointee == TY_INT && !rv.pointee) gen_scale_word(c);
  gen_sub(c);
  if (count_elements && lv.pointee == TY_INT && rv.pointee == TY_INT) gen_unscale_word(c);
  arithmetic_result(lv, rv);
  lv.size = false;  // a difference of sizes may wrap
  pointer_result(lv, rv);
}


bool unsigned_compare(const LValue& lv, const LValue& rv) {
  return lv.pointee || rv.pointee || unsigned_operation(lv, rv);
}


template <void (*Gen)(Compiler&)>
void plain_op(Compiler& c, LValue& l, const LValue& r) {
  Gen(c);
  arithmetic_result(l, r);
}

void div_op(Compiler& c, LValue& l, const LValue& r) {
  unsigned_operation(l, r) ? gen_udiv(c) : gen_div(c);
  arithmetic_result(l, r);
}

void mod_op(Compiler& c, LValue& l, const LValue& r) {
  unsigned_operation(l, r) ? gen_umod(c) : gen_mod(c);
  arithmetic_result(l, r);
}

// A shift has the type of its left operand.
void shift_right_op(Compiler& c, LValue& l, const LValue&) {
  is_unsigned(l) && !l.size ? gen_lsr(c) : gen_asr(c);
}

const BinaryOp kBitor[] = {{"|", "|=", plain_op<gen_or>}};
const BinaryOp kBitxor[] = {{"^", "=", plain_op<gen_xor>}};
const BinaryOp kBitand[] = {{"&", "&=", plain_op<gen_and>}};
// A comparison gives 0 or 1, never a pointer.
template <void (*Signed)(Compiler&), void (*Unsigned)(Compiler&)>
void compare_op(Compiler& c, LValue& l, const LValue& r) {
  unsigned_compare(l, r) ? Unsigned(c) : Signed(c);
  l = LValue{};
}

const BinaryOp kEquality[] = {
    {"==", "", compare_op<gen_eq, gen_eq>},
    {"!=", "", compare_op<gen_ne, gen_ne>},
};
const BinaryOp kRelational[] = {
    {"<=", "", compare_op<gen_le, gen_ule>},
    {">=", "", compare_op<gen_ge, gen_uge>},
    {"<", "<", compare_op<gen_lt, gen_ult>},
    {">", ">", compare_op<gen_gt, gen_ugt>},
};
const BinaryOp kShift[] = {
    {">>", "=", shift_right_op},
    {"<<", "=", [](Compiler& c, LValue&, const LValue&) { gen_asl(c); }},
};
const BinaryOp kAdditive[] = {
    {"+", "=", [](Compiler& c, LValue& l, const LValue& r) { add_op(c, l, r); }},
    {"-", "=", [](Compiler& c, LValue& l, const LValue& r) { sub_op(c, l, r, true); }},
};
const BinaryOp kMultiplicative[] = {
    {"*", "=", [](Compiler& c, LValue& l, const LValue& r) {
       plain_op<gen_mul>(c, l, r);
       l.size = false;  // a product of sizes may pass 32767
     }},
    {"/", "=", div_op},
    {"%", "=", mod_op},
};

// Compound assignments, in the order they are tested.
const BinaryOp kCompound[] = {
    {"-=", "", [](Compiler& c, LValue& l, const LValue& r) { sub_op(c, l, r, false); }},
    {"+=", "", [](Compiler& c, LValue& l, const LValue& r) { add_op(c, l, r); }},
    {"*=", "", plain_op<gen_mul>},
    {"/=", "", div_op},
    {"%=", "", mod_op},
    {">>=", "", shift_right_op},
    {"<<=", "", [](Compiler& c, LValue&, const LValue&) { gen_asl(c); }},
    {"&=", "", plain_op<gen_and>},
    {"^=", "", plain_op<gen_xor>},
    {"|=", "", plain_op<gen_or>},
};

bool at_pair(Compiler& c, int a, int b) {
  skip_to_token(c);
  return peek(c, 0) == a && peek(c, 1) == b;
}

int hex_digit(int ch) {
  if (is_digit(ch)) return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

// sizeof of a name: globals count elements, locals their bytes.
int object_size(Compiler& c, const SymbolEntry& e, bool local) {
  if (local && (e.storage == SC_AUTO || e.storage == SC_LOCAL_STATIC)) {
    auto it = c.symbols.local_bytes.find(&e);
    if (it != c.symbols.local_bytes.end()) return it->second;
    return (e.type == TY_INT || e.ident == ID_POINTER) ? 2 : 1;  // a parameter
  }
  return (e.type == TY_INT || e.ident == ID_POINTER) ? 2 * e.offset : e.offset;
}

namespace {

// Whether the text after "sizeof" is "(" int ")", "(" char ")" or "(" name ")", the forms
// the compiler always took and measures as it always did.
bool plain_sizeof(Compiler& c) {
  size_t k = 0;
  while (is_blank(peek(c, k))) ++k;
  if (peek(c, k) != '(') return false;
  ++k;
  while (is_blank(peek(c, k))) ++k;
  if (!is_letter(peek(c, k))) return false;
  std::string word;
  while (is_alnum(peek(c, k))) word.push_back(static_cast<char>(peek(c, k++)));
  while (is_blank(peek(c, k))) ++k;
  // type words the old forms did not know are measured (or refused) by sizeof_operand
  for (const char* w : {"long", "short", "unsigned", "signed", "void", "float", "double"})
    if (word == w) return false;
  return peek(c, k) == ')';
}

// "sizeof" "(" ( "int" | "char" | name ) ")", else any operand sizeof_operand measures
void parse_sizeof(Compiler& c) {
  c.expr.vram_deref = false;
  if (!plain_sizeof(c)) {
    int size = 0;
    std::string why;
    if (!sizeof_operand(c, size, why)) compile_error(c, why);
    gen_immediate(c, OPK_VALUE, size);
    return;
  }
  need_bracket(c, "(");
  std::string name;
  BaseType btype;
  if (parse_type_words(c, btype)) {
    int stars = btype.stars;
    while (match_text(c, "*")) ++stars;
    gen_immediate(c, OPK_VALUE, stars > 0 || btype.type == TY_INT ? 2 : 1);
  } else if (read_symbol_name(c, name)) {
    SymbolEntry* e = find_local(c, name);
    const bool local = e != nullptr;
    if (!e) e = find_global(c, name);
    if (!e) {
      compile_error(c, "sizeof undeclared variable");
      gen_immediate(c, OPK_VALUE, 0);
    } else {
      gen_immediate(c, OPK_VALUE, object_size(c, *e, local));
    }
  }
  need_bracket(c, ")");
}

int primary_local(Compiler& c, LValue& lv, SymbolEntry* e) {
  lv.symbol = e;
  lv.indirect = e->type;
  const bool is_static = e->storage == SC_LOCAL_STATIC;
  if (e->ident == ID_POINTER) {
    if (is_static) {
      lv.indirect = 0;
    } else {
      gen_local_address(c, *e);
      lv.indirect = TY_INT;
    }
    lv.pointee = e->type;
    return 1;
  }
  if (e->ident == ID_ARRAY) {
    gen_local_address(c, *e);
    lv.pointee = e->type;
    return 0;
  }
  lv.variant = e->variant;
  if (is_static)
    lv.indirect = 0;
  else
    gen_local_address(c, *e);
  return 1;
}

int primary_global(Compiler& c, LValue& lv, SymbolEntry* e) {
  lv.symbol = e;
  lv.indirect = 0;
  if (e->ident != ID_ARRAY) {
    if (e->ident == ID_POINTER) lv.pointee = e->type;
    if (e->ident == ID_VARIABLE) lv.variant = e->variant;
    return 1;
  }
  skip_to_token(c);
  const bool follows = cur_char(c) == '[' || cur_char(c) == '(';
  if (!e->far) {
    gen_immediate(c, OPK_SYMBOL, 0, e->name);
  } else if (!follows) {
    if (is_vram(e)) {
      if (c.expr.vram_deref) return 1;  // *vram: the video port itself
      compile_error(c, "can't access vram this way");
    }
    gen_immediate(c, OPK_SYMBOL, 0, e->name);
  }
  lv.pointee = e->type;
  lv.indirect = e->type;
  return 0;
}

int postfix_increment(Compiler& c, LValue& lv, int k, bool up) {
  if (!k) {
    compile_error(c, "must be lvalue");
    return 0;
  }
  if (is_vram(lv.symbol)) {
    // the video port advances by itself
    if (!up) compile_error(c, "can't decrement vram pointer");
    return 0;
  }
  if (lv.indirect) gen_push(c);
  load_value(c, lv);
  if (up) {
    gen_inc(c, lv);
    store_value(c, lv);
    gen_dec(c, lv);
  } else {
    gen_dec(c, lv);
    store_value(c, lv);
    gen_inc(c, lv);
  }
  return 0;
}

// The value of a store to a char is the stored byte, whatever the primary held.
void trim_char_store(Compiler& c, const LValue& target) {
  const bool to_char = target.far_array ? false
                       : target.indirect ? target.indirect == TY_CHAR
                                         : target.symbol && !is_vram(target.symbol) &&
                                               target.symbol->ident == ID_VARIABLE &&
                                               target.symbol->type == TY_CHAR;
  if (to_char && target.variant == V_SIGNED_CHAR)
    gen_sign_extend(c);
  else if (to_char)
    gen_truncate_char(c);
}

// Counts one level of nesting for as long as it lives.
class NestingGuard {
 public:
  explicit NestingGuard(Compiler& c) : x_(c.expr) { ++x_.depth; }
  ~NestingGuard() {
    if (--x_.depth == 0) x_.depth_reported = false;
  }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  ExprState& x_;
};

// Past the nesting limit one token is dropped in place of an operand.
bool too_deep(Compiler& c) {
  ExprState& x = c.expr;
  if (x.depth <= EXPR_NESTING_LIMIT) return false;
  if (!x.depth_reported) compile_error(c, "expression too deeply nested");
  x.depth_reported = true;
  gen_immediate(c, OPK_VALUE, 0);
  skip_token(c);
  return true;
}

// Signs and blanks, then a digit: parse_number takes the signs with the number.
bool signed_number(Compiler& c) {
  size_t k = 0;
  while (peek(c, k) == '+' || peek(c, k) == '-' || is_blank(peek(c, k))) ++k;
  return is_digit(peek(c, k));
}

// The value in the primary converted to the type of a cast.
void cast_value(Compiler& c, LValue& lv, const BaseType& btype, int stars) {
  lv = LValue{};
  if (stars > 0) {
    lv.cast_pointee = stars > 1 ? TY_INT : btype.type;
    lv.cast_variant = stars > 1 ? V_PLAIN : btype.variant;
    lv.pointee = lv.cast_pointee;
  } else if (btype.is_void) {
  } else if (btype.type == TY_CHAR) {
    if (btype.variant == V_SIGNED_CHAR)
      gen_sign_extend(c);
    else
      gen_truncate_char(c);
  } else {
    lv.uns = btype.variant == V_UNSIGNED;
  }
}

}  // namespace

// expression = assign { "," assign }
void expression(Compiler& c, bool commas, bool discarded) {
  do {
    LValue lv;
    ExprState& x = c.expr;
    x.void_line = -1;
    if (discarded) {
      // a void function's call may stand here, its value thrown away
      const std::string& line = c.input.src_line;
      size_t p = c.input.src_pos;
      while (p < line.size() && is_blank(line[p])) ++p;
      x.void_line = c.input.src_line_no;
      x.void_pos = p;
    }
    c.expr.discarded = discarded;
    if (parse_assign(c, lv)) load_value(c, lv);
    c.expr.discarded = false;
  } while (commas && match_text(c, ","));
}

// assign = conditional [ ( "=" | "-=" | "+=" | ... | "|=" ) assign ]
int parse_assign(Compiler& c, LValue& lv) {
  NestingGuard guard(c);
  if (too_deep(c)) {
    lv = LValue{};
    return 0;
  }
  const bool discarded = c.expr.discarded;
  const int k = parse_conditional(c, lv);
  c.expr.discarded = false;
  skip_to_token(c);
  if (peek(c, 0) == '=' && peek(c, 1) != '=') {
    take_char(c);
    if (!k) {
      compile_error(c, "must be lvalue");
      return 0;
    }
    if (lv.indirect) gen_push(c);
    LValue rv;
    if (parse_assign(c, rv)) load_value(c, rv);
    store_value(c, lv);
    if (!discarded) trim_char_store(c, lv);
    return 0;
  }
  for (const BinaryOp& op : kCompound) {
    if (!at_operator(c, op)) continue;
    c.input.src_pos += std::strlen(op.text);
    if (!k) {
      compile_error(c, "must be lvalue");
      return 0;
    }
    const LValue target = lv;
    if (lv.indirect) gen_push(c);
    load_value(c, lv);
    gen_push(c);
    LValue rv;
    if (parse_assign(c, rv)) load_value(c, rv);
    op.gen(c, lv, rv);
    LValue store = target;
    store_value(c, store);
    if (!discarded) trim_char_store(c, target);
    lv = target;  // the value has the type of the target, not of the operation
    return 0;
  }
  return k;
}

// conditional = logical_or [ "?" expression ":" conditional ]
int parse_conditional(Compiler& c, LValue& lv) {
  const int k = parse_logical_or(c, lv);
  if (!match_text(c, "?")) return k;
  if (k) load_value(c, lv);
  const int on_false = new_label(c);
  const int end = new_label(c);
  gen_test_jump(c, on_false, false);
  LValue t;
  if (parse_assign(c, t)) load_value(c, t);
  gen_jump(c, end);
  define_label(c, on_false);
  if (!match_text(c, ":")) {
    compile_error(c, "missing colon");
    lv = LValue{};
    return 0;
  }
  LValue f;
  if (parse_conditional(c, f)) load_value(c, f);
  define_label(c, end);
  const bool uns = is_unsigned(t) || is_unsigned(f);
  lv = t.pointee ? t : f.pointee ? f : LValue{};
  if (!lv.pointee) lv.uns = uns;
  return 0;
}

// logical_or = logical_and { "||" logical_and }
int parse_logical_or(Compiler& c, LValue& lv) {
  const int k = parse_logical_and(c, lv);
  if (!at_pair(c, '|', '|')) return k;
  if (k) load_value(c, lv);
  while (at_pair(c, '|', '|')) {
    c.input.src_pos += 2;
    const int label = new_label(c);
    gen_test_jump(c, label, true);
    LValue rv;
    if (parse_logical_and(c, rv)) load_value(c, rv);
    define_label(c, label);
    gen_bool(c);
  }
  lv = LValue{};
  return 0;
}

// logical_and = bitor { "&&" bitor }
int parse_logical_and(Compiler& c, LValue& lv) {
  const int k = parse_bitor(c, lv);
  if (!at_pair(c, '&', '&')) return k;
  if (k) load_value(c, lv);
  while (at_pair(c, '&', '&')) {
    c.input.src_pos += 2;
    const int label = new_label(c);
    gen_test_jump(c, label, false);
    LValue rv;
    if (parse_bitor(c, rv)) load_value(c, rv);
    define_label(c, label);
    gen_bool(c);
  }
  lv = LValue{};
  return 0;
}

// bitor = bitxor { "|" bitxor }
int parse_bitor(Compiler& c, LValue& lv) { return binary_level(c, lv, parse_bitxor, kBitor); }
// bitxor = bitand { "^" bitand }
int parse_bitxor(Compiler& c, LValue& lv) { return binary_level(c, lv, parse_bitand, kBitxor); }
// bitand = equality { "&" equality }
int parse_bitand(Compiler& c, LValue& lv) { return binary_level(c, lv, parse_equality, kBitand); }
// equality = relational { ( "==" | "!=" ) relational }
int parse_equality(Compiler& c, LValue& lv) {
  return binary_level(c, lv, parse_relational, kEquality);
}
// relational = shift { ( "<=" | ">=" | "<" | ">" ) shift }; unsigned when a pointer is involved
int parse_relational(Compiler& c, LValue& lv) {
  return binary_level(c, lv, parse_shift, kRelational);
}
// shift = additive { ( ">>" | "<<" ) additive }
int parse_shift(Compiler& c, LValue& lv) { return binary_level(c, lv, parse_additive, kShift); }
// additive = multiplicative { ( "+" | "-" ) multiplicative }, with pointer scaling
int parse_additive(Compiler& c, LValue& lv) {
  return binary_level(c, lv, parse_multiplicative, kAdditive);
}
// multiplicative = unary { ( "*" | "/" | "%" ) unary }
int parse_multiplicative(Compiler& c, LValue& lv) {
  return binary_level(c, lv, parse_unary, kMultiplicative);
}

// unary = ( "++" | "--" ) unary | ( "-" | "~" | "!" ) unary | "*" unary | "&" unary
//       | postfix [ "++" | "--" ]
int parse_unary(Compiler& c, LValue& lv) {
  NestingGuard guard(c);
  if (too_deep(c)) {
    lv = LValue{};
    return 0;
  }
  ExprState& x = c.expr;
  skip_to_token(c);
  const int ch = peek(c, 0);
  const int next = peek(c, 1);
  if ((ch == '+' || ch == '-') && next == ch) {
    c.input.src_pos += 2;
    x.vram_deref = false;
    if (!parse_unary(c, lv)) {
      compile_error(c, "must be lvalue");
      return 0;
    }
    if (lv.indirect) gen_push(c);
    load_value(c, lv);
    if (ch == '+')
      gen_inc(c, lv);
    else
      gen_dec(c, lv);
    store_value(c, lv);
    // a statement's own "++c;" throws the value away
    skip_to_token(c);
    if (!(x.discarded && (cur_char(c) == ';' || cur_char(c) == ',' || cur_char(c) == ')')))
      trim_char_store(c, lv);
    return 0;
  }
  if (ch == '+' && next != '=' && !signed_number(c)) {
    // unary plus: the value of its operand (a signed number stays the number it always was)
    take_char(c);
    x.vram_deref = false;
    if (parse_unary(c, lv)) load_value(c, lv);
    lv.symbol = lv.pointee ? lv.symbol : nullptr;
    lv.indirect = lv.pointee ? lv.indirect : 0;
    lv.far_array = nullptr;
    return 0;
  }
  if (ch == '-' || ch == '~' || ch == '!') {
    take_char(c);
    x.vram_deref = false;
    if (parse_unary(c, lv)) load_value(c, lv);
    if (ch == '-')
      gen_neg(c);
    else if (ch == '~')
      gen_com(c);
    else
      gen_lognot(c);
    if (ch == '!') lv = LValue{};
    return 0;
  }
  if (ch == '*' && next != '=') {
    take_char(c);
    x.vram_deref = true;
    const int k = parse_unary(c, lv);
    x.vram_deref = false;
    if (is_vram(lv.symbol)) {
      lv.pointee = 0;
      return 1;
    }
    if (k) load_value(c, lv);
    if (lv.cast_pointee) {
      lv.indirect = lv.cast_pointee;
      lv.variant = lv.cast_variant;
      lv.symbol = nullptr;
    } else if (lv.symbol) {
      lv.indirect = lv.symbol->type;
      lv.variant = lv.symbol->variant;
    } else if (lv.pointee) {
      // *&a[k], *(&a[k] + n): the element's type came with the address
      lv.indirect = lv.pointee;
    } else {
      lv.indirect = TY_INT;
      lv.variant = V_PLAIN;
    }
    lv.uns = false;
    lv.cast_pointee = 0;
    lv.pointee = 0;
    lv.far_array = nullptr;  // the object is now at the address in the primary
    return 1;
  }
  if (ch == '&' && next != '&' && next != '=') {
    x.vram_deref = false;
    take_char(c);
    if (!parse_unary(c, lv)) {
      compile_error(c, "illegal address");
      return 0;
    }
    if (lv.symbol)
      lv.pointee = lv.symbol->type;
    else if (lv.indirect)
      lv.pointee = lv.indirect;  // &a[k], &*p: the element's type
    if (!lv.indirect) {
      if (lv.symbol && lv.symbol->storage == SC_LOCAL_STATIC)
        gen_immediate(c, OPK_LABEL, lv.symbol->offset);  // its storage is a compiler label
      else if (lv.symbol)
        gen_immediate(c, OPK_SYMBOL, 0, lv.symbol->name);
    }
    return 0;
  }
  if (ch == '(' && line_at_type_words(c, true)) {
    // only where a value is thrown away may a (void) cast stand
    const bool discarded = c.input.src_line_no == x.void_line && c.input.src_pos == x.void_pos;
    take_char(c);
    x.vram_deref = false;
    BaseType btype;
    parse_type_words(c, btype);
    int stars = btype.stars;
    while (match_text(c, "*")) ++stars;
    need_bracket(c, ")");
    const bool to_void = btype.is_void && stars == 0;
    if (to_void) {
      // (void) f(): the call's value is thrown away
      skip_to_token(c);
      x.void_line = c.input.src_line_no;
      x.void_pos = c.input.src_pos;
    }
    if (parse_unary(c, lv)) load_value(c, lv);
    cast_value(c, lv, btype, stars);
    if (to_void) {
      skip_to_token(c);
      const int next = cur_char(c);
      if (!discarded || (next != ';' && next != ',' && next != ')'))
        compile_error(c, "a (void) cast has no value: it may only stand as a whole statement");
    }
    return 0;
  }
  const int k = parse_postfix(c, lv);
  if (at_pair(c, '+', '+')) {
    c.input.src_pos += 2;
    return postfix_increment(c, lv, k, true);
  }
  if (at_pair(c, '-', '-')) {
    c.input.src_pos += 2;
    return postfix_increment(c, lv, k, false);
  }
  return k;
}

// postfix = primary { "[" expression "]" | "(" arguments ")" }
int parse_postfix(Compiler& c, LValue& lv) {
  skip_to_token(c);
  bool string = cur_char(c) == '"';
  const bool at_statement_start =
      c.input.src_line_no == c.expr.void_line && c.input.src_pos == c.expr.void_pos;
  int k = parse_primary(c, lv);
  SymbolEntry* const s = lv.symbol;
  bool suffixed = false;
  bool element_pointer = false;  // lv is an element of an array of pointers
  const Prototype* returned = nullptr;  // lv is the value of a call of this function
  for (;;) {
    skip_to_token(c);
    const int ch = cur_char(c);
    if (ch == '[' && string && !suffixed) {
      // "abc"[i]: a byte of the literal
      take_char(c);
      suffixed = true;
      string = false;
      gen_push(c);
      expression(c, true);
      need_bracket(c, "]");
      gen_add(c, LValue{}, LValue{});
      lv = LValue{};
      lv.indirect = TY_CHAR;
      k = 1;
    } else if (ch == '[') {
      take_char(c);
      suffixed = true;
      if ((!s || element_pointer) && lv.cast_pointee) {
        // ((type *) address)[index], names[i][index]
        const int type = lv.cast_pointee;
        const int variant = lv.cast_variant;
        if (k) load_value(c, lv);
        element_pointer = false;
        gen_push(c);
        expression(c, true);
        need_bracket(c, "]");
        if (type == TY_INT) gen_scale_word(c);
        gen_add(c, LValue{}, LValue{});
        lv = LValue{};
        lv.indirect = type;
        lv.variant = variant;
        k = 1;
        continue;
      }
      if ((!s && lv.pointee) || (returned && returned->ret_pointee)) {
        // (&a[k])[n], f()[n]: an address of a known element type in the primary
        const int type = s ? returned->ret_pointee : lv.pointee;
        const int variant = s ? returned->ret_pointee_variant : lv.variant;
        if (k) load_value(c, lv);
        returned = nullptr;
        gen_push(c);
        expression(c, true);
        need_bracket(c, "]");
        if (type == TY_INT) gen_scale_word(c);
        gen_add(c, LValue{}, LValue{});
        lv = LValue{};
        lv.indirect = type;
        lv.variant = variant;
        k = 1;
        continue;
      }
      if (!s) {
        compile_error(c, "can't subscript");
        skip_token(c);
        need_bracket(c, "]");
        return 0;
      }
      if (s->ident == ID_POINTER) {
        if (k) load_value(c, lv);  // (p + 1)[i]: the address is in the primary already
      } else if (s->ident != ID_ARRAY)
        compile_error(c, "can't subscript");
      if (!s->far) gen_push(c);
      expression(c, true);
      need_bracket(c, "]");
      if (s->type == TY_INT) gen_scale_word(c);
      if (!s->far) gen_add(c, LValue{}, LValue{});
      lv = LValue{};
      lv.indirect = s->type;
      lv.variant = s->variant;
      lv.far_array = s->far ? s : nullptr;
      if (s->holds && !s->far) {
        lv.cast_pointee = s->holds;
        lv.cast_variant = s->holds_variant;
        element_pointer = true;
      }
      k = 1;
    } else if (ch == '(') {
      take_char(c);
      suffixed = true;
      if (s && (s->ident == ID_FUNCTION || is_vram(s))) {
        call_function(c, s->name);
        if (const Prototype* p = find_prototype(c, s->name)) {
          skip_to_token(c);
          const int next = cur_char(c);
          if (p->returns_void && !(at_statement_start && (next == ';' || next == ',' || next == ')')))
            compile_error(c, "the value of " + s->name + " is used, but it returns void");
          lv = LValue{};
          lv.uns = p->ret_variant == V_UNSIGNED;
          k = 0;
          returned = p;
          continue;
        }
      } else if (s) {
        // a variable holding the function's address
        if (s->far) {
          lv.far_array = s;
          gen_immediate(c, OPK_VALUE, 0);
        }
        load_value(c, lv);
        call_function(c, "");
      } else {
        compile_error(c, "invalid or unsupported function call");
        call_function(c, "");
      }
      lv = LValue{};
      k = 0;
    } else {
      break;
    }
  }
  if (!suffixed && s && s->ident == ID_FUNCTION) {
    gen_immediate(c, OPK_SYMBOL, 0, s->name);
    return 0;
  }
  return k;
}

// primary = "(" assign ")" | "sizeof" "(" ... ")" | name | number | char | string
int parse_primary(Compiler& c, LValue& lv) {
  lv = LValue{};
  skip_to_token(c);
  if (cur_char(c) == '(') {
    take_char(c);
    c.expr.vram_deref = false;
    c.expr.discarded = false;
    int k = parse_assign(c, lv);
    // (a, b): each value but the last is thrown away
    for (skip_to_token(c); cur_char(c) == ','; skip_to_token(c)) {
      take_char(c);
      if (k) load_value(c, lv);
      c.expr.discarded = false;
      k = parse_assign(c, lv);
    }
    need_bracket(c, ")");
    return k;
  }
  if (match_word(c, "sizeof")) {
    parse_sizeof(c);
    lv.uns = true;  // a size_t
    lv.size = true;
    return 0;
  }
  std::string name;
  if (read_symbol_name(c, name)) {
    if (SymbolEntry* e = find_local(c, name)) return primary_local(c, lv, e);
    if (const ConstValue* v = find_enum_constant(c, name)) {
      gen_immediate(c, OPK_VALUE, v->value);
      return 0;
    }
    SymbolEntry* e = find_global(c, name);
    if (e && e->ident != ID_FUNCTION) return primary_global(c, lv, e);
    skip_to_token(c);
    if (cur_char(c) != '(') {
      if (e) {
        lv.symbol = e;
        return 0;
      }
      compile_error(c, "undeclared variable");
      SymbolEntry& stand_in = c.expr.undeclared.emplace_back();
      stand_in.name = name;
      stand_in.ident = ID_VARIABLE;
      stand_in.type = TY_INT;
      stand_in.storage = SC_PUBLIC;
      return primary_global(c, lv, &stand_in);
    }
    lv.symbol = add_global(c, name, ID_FUNCTION, TY_INT, 0, SC_PUBLIC);
    return 0;
  }
  int value = 0;
  c.expr.number_unsigned = false;
  if (parse_number(c, value) || parse_char_constant(c, value)) {
    gen_immediate(c, OPK_VALUE, value);
    lv.uns = c.expr.number_unsigned;
    return 0;
  }
  if (parse_string_literal(c, value)) {
    gen_immediate(c, OPK_STRING, value);
    return 0;
  }
  compile_error(c, "invalid expression");
  gen_immediate(c, OPK_VALUE, 0);
  skip_token(c);
  return 0;
}

void load_value(Compiler& c, LValue& lv) {
  if (lv.symbol && lv.indirect == 0) {
    if (is_vram(lv.symbol))
      gen_video_read(c);
    else
      gen_load_var(c, *lv.symbol);
  } else if (lv.far_array) {
    if (is_vdc(lv.far_array))
      gen_getvdc(c);
    else if (is_vram(lv.far_array))
      gen_readvram(c);
    else
      gen_far_load(c, *lv.far_array);
  } else {
    gen_load_indirect(c, lv.indirect);
  }
  if (lv.variant == V_SIGNED_CHAR && !lv.far_array &&
      (lv.indirect ? lv.indirect == TY_CHAR : lv.symbol && lv.symbol->type == TY_CHAR))
    gen_sign_extend(c);
}

void store_value(Compiler& c, LValue& lv) {
  if (lv.far_array) {
    if (is_vdc(lv.far_array)) {
      gen_setvdc(c);
    } else if (is_vram(lv.far_array)) {
      gen_writevram(c);
    } else {
      compile_error(c, "const arrays can't be written");
      gen_pop(c);  // the index pushed for the store
    }
  } else if (lv.indirect) {
    gen_store_indirect(c, lv.indirect);
  } else if (is_vram(lv.symbol)) {
    gen_video_write(c);
  } else if (lv.symbol) {
    gen_store_var(c, *lv.symbol);
  }
}

// number = { "+" | "-" } ( "0x" hex | "0" octal | decimal )
int parse_number(Compiler& c, int& value) {
  bool negative = false;
  for (;;) {
    skip_to_token(c);
    const int ch = cur_char(c);
    if (ch != '+' && ch != '-') break;
    take_char(c);
    if (ch == '-') negative = !negative;
  }
  if (!is_digit(cur_char(c))) return 0;
  uint32_t v = 0;
  if (cur_char(c) == '0' && (next_char(c) == 'x' || next_char(c) == 'X')) {
    take_char(c);
    take_char(c);
    for (int d; (d = hex_digit(cur_char(c))) >= 0; take_char(c)) v = v * 16 + d;
  } else {
    // digits 8 and 9 count at face value in octal too
    const uint32_t base = cur_char(c) == '0' ? 8 : 10;
    while (is_digit(cur_char(c))) v = v * base + (take_char(c) - '0');
  }
  if (cur_char(c) == 'u' || cur_char(c) == 'U') {
    take_char(c);
    c.expr.number_unsigned = true;
  }
  value = static_cast<int>(negative ? 0u - v : v);
  return 1;
}

// char = "'" { character | escape } "'" ; the last two characters count
int parse_char_constant(Compiler& c, int& value) {
  skip_to_token(c);
  if (cur_char(c) != '\'') return 0;
  take_char(c);
  unsigned v = 0;
  for (;;) {
    int ch = cur_char(c);
    if (ch == 0) break;
    take_char(c);
    if (ch == '\'') break;
    if (ch == '\\') ch = escape(c);
    v = (v * 256 + ch) & 0xFFFF;
  }
  value = static_cast<int>(v);
  return 1;
}

// string = '"' { character | escape } '"' ; stored in the literal pool with a zero byte
int parse_string_literal(Compiler& c, int& offset) {
  skip_to_token(c);
  if (cur_char(c) != '"') return 0;
  take_char(c);
  auto& pool = c.symbols.literal_pool;
  offset = static_cast<int>(pool.size());
  for (;;) {
    int ch = cur_char(c);
    if (ch == 0) break;
    take_char(c);
    if (ch == '"') break;
    if (ch == '\\') ch = escape(c);
    if (pool.size() >= LITERAL_POOL_SIZE - 1) {
      compile_error(c, "string space exhausted");
      while (cur_char(c) != 0 && cur_char(c) != '"') take_char(c);
      if (cur_char(c) == '"') take_char(c);
      return 1;
    }
    pool.push_back(static_cast<unsigned char>(ch));
  }
  pool.push_back(0);
  return 1;
}

}  // namespace keldra
