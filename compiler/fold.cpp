// Constant evaluation on the typed tree, in the types the parser gave each node.
#include "fold.h"

namespace keldra::fold {

using namespace tree;

// Cuts v to the width of t: char 8 bits, int 16, long 32, pointer 16 and always unsigned; a null
// type or any other kind returns v unchanged. For example, unsigned int 70000 becomes 70000 &
// 0xFFFF = 4464.
int64_t wrap(int64_t v, const Type* t) {
  if (!t) return v;
  int bits;
  bool is_unsigned = t->is_unsigned;
  switch (t->kind) {
    case TypeKind::Char: bits = 8; break;
    case TypeKind::Int: bits = 16; break;
    case TypeKind::Long: bits = 32; break;
    case TypeKind::Pointer: bits = 16; is_unsigned = true; break;
    default: return v;
  }
  const uint64_t mask = (uint64_t(1) << bits) - 1;
  uint64_t u = uint64_t(v) & mask;
  // Sign extension for signed types: a signed char holding 200 has its top bit set, so the result
  // is 200 - 256 = -56.
  if (!is_unsigned && (u >> (bits - 1)) & 1) return int64_t(u) - int64_t(uint64_t(1) << bits);
  return int64_t(u);
}

namespace {

// Any kind other than long or char counts as 16 bits, pointers included.
int width(const Type* t) { return t->kind == TypeKind::Long ? 32 : t->kind == TypeKind::Char ? 8 : 16; }

// Always returns false, so a caller can write `return fail(...)` and stop with the position and
// message recorded.
bool fail(Fault& fault, const Expr* e, const std::string& message) {
  fault.pos = e->pos;
  fault.message = message;
  return false;
}

// Works the value out recursively in each node's own type. A false return with an empty message
// means only that the node is not constant. Unary, logical and conditional nodes return from the
// first switch; binary nodes evaluate both operands and are combined in the second switch.
bool eval(const Expr* e, int64_t& out, Fault& fault) {
  int64_t a = 0, b = 0;
  switch (e->op) {
    case Op::Num: out = wrap(e->value, e->type); return true;
    case Op::Cast:
      // Only casts between scalar types fold; a cast whose source or target is not scalar is not
      // constant.
      if (!e->type->scalar() || !e->lhs->type->scalar()) return false;
      if (!eval(e->lhs, a, fault)) return false;
      out = wrap(a, e->type);
      return true;
    case Op::Neg:
    case Op::BitNot:
    case Op::LogNot:
      if (!eval(e->lhs, a, fault)) return false;
      out = wrap(e->op == Op::Neg ? -a : e->op == Op::BitNot ? ~a : int64_t(a == 0), e->type);
      return true;
    case Op::LogAnd:
    case Op::LogOr:
      if (!eval(e->lhs, a, fault)) return false;
      // LogAnd is decided when the left side is zero (result 0), and LogOr when it is non-zero
      // (result 1). For example, 0 && 1/0 folds to 0 with no fault, because the division is never
      // evaluated.
      if ((e->op == Op::LogAnd) == (a == 0)) {
        out = e->op == Op::LogOr;  // decided by the left side: the right is not worked out
        return true;
      }
      if (!eval(e->rhs, b, fault)) return false;
      out = b != 0;
      return true;
    case Op::Cond:
      if (!eval(e->cond, a, fault)) return false;
      // Only the chosen arm is evaluated, so the other arm may be non-constant or fault without
      // effect.
      if (!eval(a ? e->lhs : e->rhs, b, fault)) return false;
      out = wrap(b, e->type);
      return true;
    case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: case Op::Mod:
    case Op::Shl: case Op::Shr: case Op::BitAnd: case Op::BitOr: case Op::BitXor:
    case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge: case Op::Eq: case Op::Ne:
      // Every operand and the result must be integers, so pointer arithmetic and pointer
      // comparisons are not folded here.
      if (!e->type->integer() || !e->lhs->type->integer() || !e->rhs->type->integer()) return false;
      if (!eval(e->lhs, a, fault) || !eval(e->rhs, b, fault)) return false;
      break;
    default: return false;
  }
  const Type* t = e->type;
  switch (e->op) {
    case Op::Add: out = a + b; break;
    case Op::Sub: out = a - b; break;
    case Op::Mul: out = a * b; break;
    case Op::Div:
    case Op::Mod: {
      if (b == 0) return fail(fault, e, "division by zero in a constant expression");
      // For a signed type, lowest is the type's minimum: for 16-bit int, -(1 << 15) = -32768. Then
      // -32768 / -1 would be 32768, which does not fit, so it is reported rather than wrapped.
      const int64_t lowest = t->is_unsigned ? 0 : -(int64_t(1) << (width(t) - 1));
      if (!t->is_unsigned && a == lowest && b == -1)
        return fail(fault, e, std::string("overflow in a constant expression: ") + std::to_string(a) +
                                  (e->op == Op::Div ? " / -1" : " % -1") + " does not fit " + type_name(t));
      // Division truncates toward zero and % takes the sign of the dividend, as in C.
      out = e->op == Op::Div ? a / b : a % b;
      break;
    }
    case Op::Shl:
    case Op::Shr:
      // The limit comes from the result type: shifting an int by 16 is a fault reported as "0 to
      // 15".
      if (b < 0 || b >= width(t))
        return fail(fault, e, "shift count " + std::to_string(b) + " out of range: 0 to " +
                                  std::to_string(width(t) - 1) + " for " + type_name(t));
      if (e->op == Op::Shl) {
        out = int64_t(uint64_t(a) << b);
      } else {
        // An unsigned operand was already wrapped to a non-negative value, so the shift brings in
        // zeros; a signed operand shifts arithmetically.
        out = t->is_unsigned ? int64_t(uint64_t(a) >> b) : a >> b;
      }
      break;
    case Op::BitAnd: out = a & b; break;
    case Op::BitOr: out = a | b; break;
    case Op::BitXor: out = a ^ b; break;
    // Operands were converted to one type and wrapped to it, so int64 compares agree.
    case Op::Lt: out = a < b; return true;
    case Op::Le: out = a <= b; return true;
    case Op::Gt: out = a > b; return true;
    case Op::Ge: out = a >= b; return true;
    case Op::Eq: out = a == b; return true;
    case Op::Ne: out = a != b; return true;
    default: return false;
  }
  // For example, int 200 * 200 = 40000 wraps to -25536.
  out = wrap(out, t);
  return true;
}

// Null, automatic, register and parameter objects have no fixed address, so only the rest can be
// taken as constants.
bool static_object(const Object* o) {
  return o && o->storage != Storage::Auto && o->storage != Storage::Register &&
         o->storage != Storage::Param;
}

// Declared ahead because address and address_of call each other.
bool address(const Expr* e, Value& v, Fault& fault);

// The address of an lvalue with static storage, or of a string.
bool address_of(const Expr* e, Value& v, Fault& fault) {
  switch (e->op) {
    case Op::Var:
      if (e->function) { v = Value{true, 0, nullptr, e->function, nullptr}; return true; }
      if (!static_object(e->object)) return false;
      v = Value{true, 0, e->object, nullptr, nullptr};
      return true;
    case Op::Str:
      v = Value{true, 0, nullptr, nullptr, e};
      return true;
    // A member adds its byte offset to the address of the enclosing object.
    case Op::Member:
      if (!address_of(e->lhs, v, fault)) return false;
      v.value += e->member->offset;
      return true;
    // The address of *p is the constant value of p. For example, &arr[3] with 2-byte elements
    // becomes arr + 6.
    case Op::Deref: return address(e->lhs, v, fault);
    default: return false;
  }
}

// A constant of pointer (or array, or function) type.
bool address(const Expr* e, Value& v, Fault& fault) {
  const TypeKind k = e->type->kind;
  // Array and function operands stand for their own address.
  if (k == TypeKind::Array || k == TypeKind::Function) return address_of(e, v, fault);
  switch (e->op) {
    case Op::Addr: return address_of(e->lhs, v, fault);
    case Op::Cast: {
      const Type* from = e->lhs->type;
      // A cast from one address type to another keeps the address. A cast from an integer yields a
      // plain number with is_address left false.
      if (from->kind == TypeKind::Pointer || from->kind == TypeKind::Array || from->kind == TypeKind::Function)
        return address(e->lhs, v, fault);
      int64_t n = 0;
      if (!eval(e->lhs, n, fault)) return false;
      v = Value{};
      v.value = wrap(n, e->type);
      return true;
    }
    case Op::Add:
    case Op::Sub: {
      // Not folded when the pointer is on the right: this covers the difference of two addresses
      // and also integer + pointer written in that order.
      if (e->rhs->type->kind == TypeKind::Pointer) return false;  // a difference of addresses
      int64_t n = 0;
      if (!address(e->lhs, v, fault) || !eval(e->rhs, n, fault)) return false;
      const Type* lt = e->lhs->type;
      // The integer is scaled by the size of the pointed-to type, or by 1 when that size is
      // unknown. For example, an int pointer + 3 moves 6 bytes.
      const int size = lt->base && lt->base->size > 0 ? lt->base->size : 1;
      v.value += (e->op == Op::Add ? n : -n) * size;
      // When the base is a plain number, such as a cast integer, the sum is wrapped to the 16-bit
      // pointer width.
      if (!v.is_address) v.value = wrap(v.value, e->type);
      return true;
    }
    case Op::Num:
      v = Value{};
      v.value = wrap(e->value, e->type);
      return true;
    case Op::Cond: {
      int64_t c = 0;
      if (!eval(e->cond, c, fault)) return false;
      return address(c ? e->lhs : e->rhs, v, fault);
    }
    default: return false;
  }
}

}  // namespace

// Clears the fault first, so a stale message never survives. A null or non-integer expression
// fails with an empty message.
bool integer(const Expr* e, int64_t& out, Fault& fault) {
  fault = Fault{};
  if (!e || !e->type || !e->type->integer()) return false;
  return eval(e, out, fault);
}

bool constant(const Expr* e, Value& out, Fault& fault) {
  fault = Fault{};
  out = Value{};
  if (!e || !e->type) return false;
  if (e->type->integer()) {
    // An address cast to an integer as wide as a pointer stays an address.
    if (e->op == Op::Cast && e->type->size >= 2 && e->lhs->type->kind != TypeKind::Char &&
        !e->lhs->type->integer())
      return address(e->lhs, out, fault);
    return eval(e, out.value, fault);
  }
  // Pointers, arrays and functions are folded as addresses.
  return address(e, out, fault);
}

}  // namespace keldra::fold
