// The -O3 code generator: expressions, lvalues, conditions.
#include <algorithm>

#include "compiler.h"
#include "gen_impl.h"

namespace keldra::gen {

namespace {

// Writes the low 8 bits as a decimal immediate: 300 gives #44 and -1 gives #255.
std::string hex_byte(int64_t v) { return "#" + std::to_string(v & 0xFF); }

// Accepts only a positive k with a single bit set and returns its exponent: 8 gives bits = 3,
// while 0, negatives and 6 are refused.
bool power_of_two(int64_t k, int& bits) {
  if (k <= 0 || (k & (k - 1)) != 0) return false;
  bits = 0;
  while ((int64_t{1} << bits) != k) ++bits;
  return true;
}

// Unlike unwrap in the call code, this also stops at a cast to void and at any cast where either
// side is not scalar.
const Expr* strip_value_cast(const Expr* e) {
  // A conversion between integer types of one width, or to and from pointers, keeps the bytes.
  while (e->op == Op::Cast && e->lhs && Gen::width(e->type) == Gen::width(e->lhs->type) &&
         e->type->kind != TypeKind::Void && e->lhs->type->scalar() && e->type->scalar())
    e = e->lhs;
  return e;
}

// The operand as a char-sized value when the wider value is only a char widened, with the
// char's signedness; for a constant, the ranges it fits.
struct Narrow {
  // The char operand itself, or the constant's own node.
  const Expr* e = nullptr;
  // Set for a constant. Its range is judged later by compare_branch, since any value is accepted
  // here.
  bool is_const = false;
  int64_t value = 0;
  // The signedness of the char before widening; for a constant it stays false.
  bool is_unsigned = false;
};

// Succeeds for any constant and for a char cast to a 2-byte type; every other operand leaves the
// comparison at full width.
bool narrow(const Expr* e, Narrow& n) {
  if (e->op == Op::Num) {
    n.is_const = true;
    n.value = e->value;
    n.e = e;
    return true;
  }
  // Only a direct cast from a char is recognised. A widened char behind another cast is not seen.
  if (e->op == Op::Cast && e->lhs && e->lhs->type->kind == TypeKind::Char && Gen::width(e->type) == 2) {
    n.e = e->lhs;
    n.is_unsigned = e->lhs->type->is_unsigned;
    return true;
  }
  return false;
}

// Like contains_call in the call code, but va_arg counts as a call as well.
bool has_call(const Expr* e) {
  if (!e) return false;
  if (e->op == Op::Call || e->op == Op::Builtin || e->op == Op::VaArg) return true;
  if (has_call(e->lhs) || has_call(e->rhs) || has_call(e->cond)) return true;
  for (const Expr* a : e->args)
    if (has_call(a)) return true;
  return false;
}

// vram[i] reads a whole word of video memory, though vram is declared an array of char.
bool video_read(const Expr* e) {
  // Matches `*vram` and `*(vram + i)` through width-keeping casts, only for the far extern object
  // named vram. gen's Cast case then skips widening, because the read already filled both bytes.
  if (e->op != Op::Deref) return false;
  const Expr* p = strip_value_cast(e->lhs);
  if (p->op == Op::Add) p = strip_value_cast(p->lhs);
  return p->op == Op::Var && p->object && p->object->far && p->object->name == "vram" &&
         p->object->storage == tree::Storage::Extern;
}

}  // namespace

// Bytes a value of the type takes in registers or memory: void 0, char 1, int, pointers, arrays
// and functions 2, long 4, and records their full size. A null type counts as 2.
int Gen::width(const Type* t) {
  if (!t) return 2;
  switch (t->kind) {
    case TypeKind::Void: return 0;
    case TypeKind::Char: return 1;
    case TypeKind::Int: return 2;
    case TypeKind::Long: return 4;
    case TypeKind::Pointer:
    case TypeKind::Array:
    case TypeKind::Function: return 2;
    case TypeKind::Struct:
    case TypeKind::Union: return t->size;
  }
  return 2;
}

// Only integer types can be signed; pointers and records compare as unsigned.
bool Gen::is_signed(const Type* t) { return t && t->integer() && !t->is_unsigned; }

// Frame locations from locals_ take precedence. Any other object is addressed absolutely at its
// label with offset 0.
Loc Gen::object_loc(const Object* o) {
  auto it = locals_.find(o);
  if (it != locals_.end()) return it->second;
  Loc l;
  l.kind = Loc::Abs;
  l.sym = object_label(o);
  return l;
}

// Describes an operand that can be read without first running code. Constants, strings, functions,
// arrays and far objects give immediates, scalar variables their location, and a member of a named
// variable its variable's location plus the member offset. None means callers must compute the
// value into A/X.
Loc Gen::simple_loc(const Expr* e) {
  e = strip_value_cast(e);
  Loc l;
  switch (e->op) {
    case Op::Num:
      l.kind = Loc::Imm;
      l.value = e->value;
      return l;
    case Op::Str:
      l.kind = Loc::Imm;
      l.sym = string_label(e);
      return l;
    case Op::Var:
      if (e->function) {
        l.kind = Loc::Imm;
        l.sym = e->function->label.empty() ? "_" + e->function->name : e->function->label;
        l.function = true;
        return l;
      }
      if (!e->object) return l;
      // An array or far object used as a value is its address, available as an immediate only when
      // the object sits at a fixed label; a stack array's address needs arithmetic from
      // gen_address.
      if (e->object->type->kind == TypeKind::Array || e->object->far) {
        const Loc o = object_loc(e->object);
        if (o.kind != Loc::Abs) return l;
        l.kind = Loc::Imm;
        l.sym = o.offset ? o.sym + "+" + std::to_string(o.offset) : o.sym;
        return l;
      }
      if (!e->object->type->scalar()) return l;
      return object_loc(e->object);
    case Op::Addr:
      if (e->lhs->op == Op::Var && e->lhs->object) {
        const Loc o = object_loc(e->lhs->object);
        if (o.kind != Loc::Abs) return l;
        l.kind = Loc::Imm;
        l.sym = o.offset ? o.sym + "+" + std::to_string(o.offset) : o.sym;
        return l;
      }
      if (e->lhs->op == Op::Var && e->lhs->function) return simple_loc(e->lhs);
      return l;
    // Only a non-bit-field scalar member of a named variable qualifies: s.b at offset 2 of s at _s
    // becomes _s+2, whether s is absolute or on the stack.
    case Op::Member:
      if (e->lhs->op == Op::Var && e->lhs->object && e->type->scalar() &&
          e->type->kind != TypeKind::Array && e->member->bit_width == 0) {
        l = object_loc(e->lhs->object);
        l.offset += e->member->offset;
        return l;
      }
      return Loc{};
    default: return l;
  }
}

// Operand text for byte k (0 low, 1 high). A stack operand emits `ldy` at once, so Y is changed
// and the returned text must be used by the very next instruction. Stack offsets include
// stack_adjust_: offset 4 with 2 bytes pushed and k = 1 loads Y with 7.
std::string Gen::byte_operand(const Loc& l, int k) {
  switch (l.kind) {
    case Loc::Imm:
      // A function's address is split by the __fnptr and __fnhigh macros rather than by plain
      // low() and high().
      if (l.function)
        return k == 0 ? "#low(__fnptr(" + l.sym + "))" : "#__fnhigh(" + l.sym + ")";
      if (!l.sym.empty()) return std::string(k == 0 ? "#low(" : "#high(") + l.sym + ")";
      // A plain number is shifted by 8k: 0x1234 gives #52 for k = 0 and #18 for k = 1.
      return hex_byte(l.value >> (8 * k));
    case Loc::Abs: {
      const int off = l.offset + k;
      return (l.zp ? "<" : "") + l.sym + (off ? "+" + std::to_string(off) : "");
    }
    case Loc::Stk: {
      const int y = l.offset + stack_adjust_ + k;
      // Y is 8 bits, so a frame reached through [__stack],y cannot pass offset 255.
      if (y > 255) error(fn_ ? fn_->pos : tree::Pos{}, "the stack frame of this function is too large for -O3 (over 255 bytes)");
      ins("ldy", "#" + std::to_string(y));
      return "[__stack],y";
    }
    case Loc::None: break;
  }
  // Loc::None reads as the constant 0.
  return "#0";
}

void Gen::op_byte(const char* mnemonic, const Loc& l, int k) {
  const std::string operand = byte_operand(l, k);
  ins(mnemonic, operand);
}

// A word goes to A (low) and X (high); a byte goes to A only and leaves X alone. Immediate bytes
// of zero use cla and clx instead of loads.
void Gen::load_loc(const Loc& l, int w) {
  if (w == 1) {
    if (l.kind == Loc::Imm && l.sym.empty() && (l.value & 0xFF) == 0)
      ins("cla");
    else
      op_byte("lda", l, 0);
    return;
  }
  // On the stack, the high byte is read first: byte_operand leaves Y at offset+1, the byte moves
  // to X, and dey steps back to read the low byte into A.
  if (l.kind == Loc::Stk) {
    op_byte("lda", l, 1);
    ins("tax");
    ins("dey");
    ins("lda", "[__stack],y");
    return;
  }
  // A plain number loads each byte separately, so a zero byte costs one cla or clx.
  if (l.kind == Loc::Imm && l.sym.empty()) {
    if ((l.value & 0xFF) == 0) ins("cla"); else op_byte("lda", l, 0);
    if (((l.value >> 8) & 0xFF) == 0) ins("clx"); else op_byte("ldx", l, 1);
    return;
  }
  op_byte("lda", l, 0);
  op_byte("ldx", l, 1);
}

// Stores A (and X); both stay.
void Gen::store_loc(const Loc& l, int w, bool) {
  // On the stack, X's byte can only be stored through A, so sax swaps around the second store and
  // Y ends at the high byte. Immediate and None locations store nothing.
  if (l.kind == Loc::Stk) {
    op_byte("sta", l, 0);
    if (w == 2) {
      ins("iny");
      ins("sax");
      ins("sta", "[__stack],y");
      ins("sax");
    }
    return;
  }
  if (l.kind != Loc::Abs) return;
  op_byte("sta", l, 0);
  if (w == 2) op_byte("stx", l, 1);
}

// A is pushed first and X second, so pull_hw must be given the same width to pull X first.
void Gen::push_hw(int w) {
  ins("pha");
  if (w >= 2) ins("phx");
}

void Gen::pull_hw(int w) {
  if (w >= 2) ins("plx");
  ins("pla");
}

// The library routine pushes in its own byte order, hence the sax on each side. The 2 added to
// stack_adjust_ keeps every Stk offset correct while the word sits on the software stack.
void Gen::push_soft() {
  ins("sax");
  ins("jsr", "__pushw_r");
  ins("sax");
  stack_adjust_ += 2;
}

// Does nothing unless a char is widened to 2 bytes. X becomes 0, or $FF when a signed char has bit
// 7 set: `cmp #$80` sets carry for A >= 128, so bcc skips the dex. A = $90 gives X = $FF, making
// -112.
void Gen::extend(const Type* from, const Type* to) {
  if (width(from) != 1 || width(to) != 2) return;
  ins("clx");
  if (is_signed(from)) {
    ins("cmp", "#$80");
    ins("bcc", "*+3", 2);
    ins("dex");
  }
}

// A/X *= k (w bytes), by shifts and adds (the multiplicand kept in __temp).
void Gen::mul_const(int64_t k, int w) {
  // k is masked to the operand width. Zero clears the result and a power of two becomes a shift.
  // Otherwise the multiplicand is saved in __temp and the bits below the top one are scanned
  // downward, doubling at each bit and adding the multiplicand where the bit is set. For k = 10
  // (1010): ×2, then ×4 + 1 = ×5, then ×10.
  k &= w == 1 ? 0xFF : 0xFFFF;
  int bits = 0;
  if (k == 0) {
    ins("cla");
    if (w == 2) ins("clx");
    return;
  }
  if (power_of_two(k, bits)) {
    shift_const(Op::Shl, false, bits, w);
    return;
  }
  ins("sta", "<__temp");
  if (w == 2) ins("stx", "<__temp+1");
  // After masking, k has at most 16 bits, so its top set bit is at 15 or below.
  int top = 15;
  while (!((k >> top) & 1)) --top;
  for (int b = top - 1; b >= 0; --b) {
    shift_const(Op::Shl, false, 1, w);
    if ((k >> b) & 1) {
      ins("clc");
      ins("adc", "<__temp");
      if (w == 2) {
        ins("sax");
        ins("adc", "<__temp+1");
        ins("sax");
      }
    }
  }
}

// A count of 0 or less emits nothing. Byte shifts repeat asl or lsr on A, and shifting 8 or more
// clears A; right shifts of bytes ignore `sign`.
void Gen::shift_const(Op op, bool sign, int count, int w) {
  if (count <= 0) return;
  if (w == 1) {
    if (count >= 8) {
      ins("cla");
      return;
    }
    for (int i = 0; i < count; ++i) ins(op == Op::Shl ? "asl" : "lsr", "a");
    return;
  }
  // Shifting 16 or more leaves only the sign. asl copies bit 15 into carry, and `cla; sbc #0`
  // gives $00 for a negative value (carry set) or $FF otherwise; eor flips that to $FF or $00, and
  // tax copies it, so the result is -1 or 0.
  if (count >= 16) {
    if (op == Op::Shr && sign) {
      ins("txa");
      ins("asl", "a");  // the sign into carry
      ins("cla");
      ins("sbc", "#0");
      ins("eor", "#$FF");
      ins("tax");
    } else {
      ins("cla");
      ins("clx");
    }
    return;
  }
  if (op == Op::Shl) {
    // Eight or more places move the low byte up into X and clear A; the rest of the count shifts X
    // alone, through sax.
    if (count >= 8) {
      ins("tax");
      ins("cla");
      count -= 8;
      if (count > 0) {
        ins("sax");
        for (int i = 0; i < count; ++i) ins("asl", "a");
        ins("sax");
      }
      return;
    }
    // Each place shifts the low byte with asl, and rol carries its top bit into the high byte,
    // reached through sax.
    for (int i = 0; i < count; ++i) {
      ins("asl", "a");
      ins("sax");
      ins("rol", "a");
      ins("sax");
    }
    return;
  }
  // Eight or more places move the high byte down into A and clear X, or fill X with the sign. The
  // remaining places shift A alone.
  if (count >= 8) {
    ins("txa");
    ins("clx");
    count -= 8;
    // `cmp #$80` copies A's bit 7 into carry, so each ror shifts the sign back in: an arithmetic
    // shift.
    if (sign) {
      ins("cmp", "#$80");
      ins("bcc", "*+3", 2);
      ins("dex");
      for (int i = 0; i < count; ++i) {
        ins("cmp", "#$80");
        ins("ror", "a");
      }
    } else {
      for (int i = 0; i < count; ++i) ins("lsr", "a");
    }
    return;
  }
  // Each place shifts the high byte first, through sax, so the bit it drops goes by carry into the
  // low byte's ror.
  for (int i = 0; i < count; ++i) {
    ins("sax");
    if (sign) {
      ins("cmp", "#$80");
      ins("ror", "a");
    } else {
      ins("lsr", "a");
    }
    ins("sax");
    ins("ror", "a");
  }
}

// Turns an element count in A/X into bytes; a size of 1 emits nothing.
void Gen::scale(int size) {
  if (size > 1) mul_const(size, 2);
}

// Left value in A/X; the right operand reached without a register changed.
void Gen::apply_loc(Op op, const Loc& r, int w) {
  // Only add, subtract and the three bitwise operators are handled; for any other op nothing is
  // emitted.
  const bool imm = r.kind == Loc::Imm && r.sym.empty();
  auto one = [&](const char* mn, int k, bool skip) {
    if (!skip) op_byte(mn, r, k);
  };
  switch (op) {
    case Op::Add:
    case Op::Sub: {
      const bool add = op == Op::Add;
      // A constant below 256 touches only the low byte, then carries into X. 5 added to $00FE
      // gives A = $03 with carry, so inx makes $0103. Adding or subtracting zero emits nothing.
      if (imm && w == 2 && (r.value & 0xFF00) == 0) {
        if ((r.value & 0xFF) == 0) return;
        ins(add ? "clc" : "sec");
        op_byte(add ? "adc" : "sbc", r, 0);
        ins(add ? "bcc" : "bcs", "*+3", 2);
        ins(add ? "inx" : "dex");
        return;
      }
      // clc or sec starts the chain, and the carry from the low byte flows into the high byte,
      // reached by swapping A and X.
      ins(add ? "clc" : "sec");
      op_byte(add ? "adc" : "sbc", r, 0);
      if (w == 2) {
        ins("sax");
        op_byte(add ? "adc" : "sbc", r, 1);
        ins("sax");
      }
      return;
    }
    case Op::BitAnd:
    case Op::BitOr:
    case Op::BitXor: {
      const char* mn = op == Op::BitAnd ? "and" : op == Op::BitOr ? "ora" : "eor";
      const int64_t lo = r.value & 0xFF, hi = (r.value >> 8) & 0xFF;
      // Bytes that leave their operand unchanged are skipped: and with $FF, or or eor with 0. An
      // and with a 0 byte becomes cla or clx, so `x & 0x00FF` emits only clx.
      auto no_op = [&](int64_t b) { return op == Op::BitAnd ? b == 0xFF : b == 0; };
      if (imm && op == Op::BitAnd && lo == 0)
        ins("cla");
      else
        one(mn, 0, imm && no_op(lo));
      if (w == 2) {
        if (imm && op == Op::BitAnd && hi == 0) {
          ins("clx");
        } else if (!(imm && no_op(hi))) {
          ins("sax");
          op_byte(mn, r, 1);
          ins("sax");
        }
      }
      return;
    }
    default: break;
  }
}

// The library's operators take the left operand from the software stack and the right in the
// primary (X low), and leave the result there.
void Gen::library_binary(const char* routine, const Expr* rhs, int w) {
  // A byte left operand gets a zero high byte before it goes to the software stack. The routine
  // consumes that word, hence the -2 afterwards.
  if (w == 1) ins("clx");
  push_soft();
  gen(rhs);
  if (width(rhs->type) == 1) extend(rhs->type, u_.types.int_type);
  ins("sax");
  ins("jsr", routine);
  stack_adjust_ -= 2;
  ins("sax");
}

// The left operand is already in A/X. Constant shifts and multiplies are done inline, as are
// unsigned division and modulo by powers of two; the rest of the shifts, multiplies and divisions
// go to library routines. Add, subtract and bitwise operators read the right operand directly when
// simple_loc reaches it, and otherwise through __temp.
void Gen::binary(Op op, const Type* t, const Expr* rhs, bool want8, const Type*) {
  const int w = want8 ? 1 : std::max(1, width(t));
  const bool sign = is_signed(t);
  switch (op) {
    case Op::Shl:
    case Op::Shr:
      // Only the low byte of a constant count is used, so a count of 256 shifts by 0.
      if (rhs->op == Op::Num) {
        shift_const(op, sign, static_cast<int>(rhs->value & 0xFF), w);
        return;
      }
      library_binary(op == Op::Shl ? "asl" : sign ? "asr" : "ushr", rhs, w);
      return;
    case Op::Mul:
      if (rhs->op == Op::Num) {
        mul_const(rhs->value, w);
        return;
      }
      library_binary("smul", rhs, w);
      return;
    case Op::Div:
    case Op::Mod: {
      int bits = 0;
      // Unsigned x / 16 becomes a right shift by 4, and x % 8 becomes `and #7`. Signed operands go
      // to the library, because for negatives C truncates toward zero: -1 / 2 is 0, while an
      // arithmetic shift gives -1.
      if (rhs->op == Op::Num && !sign && power_of_two(rhs->value & 0xFFFF, bits)) {
        if (op == Op::Div) {
          shift_const(Op::Shr, false, bits, w);
        } else {
          Loc m;
          m.kind = Loc::Imm;
          m.value = (rhs->value & 0xFFFF) - 1;
          apply_loc(Op::BitAnd, m, w);
        }
        return;
      }
      library_binary(op == Op::Div ? (sign ? "sdiv" : "udiv") : (sign ? "smod" : "umod"), rhs, w);
      return;
    }
    default: break;
  }
  Loc r = simple_loc(rhs);
  // A narrower right operand that is not an immediate, such as a char variable, cannot be read
  // directly: its "high byte" would be the next byte in memory. It takes the __temp path, where it
  // is widened.
  if (r.kind != Loc::None && (width(rhs->type) >= w || r.kind == Loc::Imm)) {
    apply_loc(op, r, w);
    return;
  }
  // The left operand waits on the hardware stack while the right one is computed and parked in
  // __temp, then comes back into A/X.
  push_hw(w);
  gen(rhs, want8);
  if (!want8 && width(rhs->type) == 1) extend(rhs->type, t);
  ins("sta", "<__temp");
  if (w == 2) ins("stx", "<__temp+1");
  pull_hw(w);
  Loc temp;
  temp.kind = Loc::Abs;
  temp.sym = "__temp";
  temp.zp = true;
  apply_loc(op, temp, w);
}

// --- lvalues ------------------------------------------------------------------------------------

// An index into an array of at most 256 bytes: in-bounds elements are reached by Y.
bool Gen::byte_index(const Expr* idx, int elem, int limit, Loc& direct) {
  (void)limit;
  // Only a constant index is handled: index 5 into elements of 2 bytes gives an immediate 10. Any
  // other index returns false.
  if (idx->op == Op::Num) {
    direct.kind = Loc::Imm;
    direct.value = idx->value * elem;
    return true;
  }
  return false;
}

// Resolves an lvalue to Direct (a Loc), Indexed (a base Loc with Y), ZpPointer (a zero-page
// pointer variable plus offset) or Pointer (__ptr plus offset). With may_clobber false it returns
// false, without an error, on any form needing code that changes A, so callers can save A/X and
// try again; it may still emit ldy.
bool Gen::place_of(const Expr* e, Place& p, bool may_clobber) {
  switch (e->op) {
    case Op::Var:
      if (!e->object) break;
      p.kind = Place::Direct;
      p.loc = object_loc(e->object);
      return true;
    case Op::Member: {
      if (e->member->bit_width != 0) {
        error(e->pos, "bit-fields are not supported at -O3 yet");
        return false;
      }
      if (!place_of(e->lhs, p, may_clobber)) return false;
      // A member offset moves the location itself for Direct and Indexed places, and the Y offset
      // for pointer places.
      if (p.kind == Place::Direct || p.kind == Place::Indexed)
        p.loc.offset += e->member->offset;
      else
        p.offset += e->member->offset;
      return true;
    }
    case Op::Deref: {
      const Expr* ptr = strip_value_cast(e->lhs);
      // array[index]
      if (ptr->op == Op::Add) {
        // Pointer plus integer may come in either order; the side with pointer or array type
        // becomes the base.
        const Expr* base = ptr->lhs;
        const Expr* idx = ptr->rhs;
        if (base->type->kind != TypeKind::Pointer && base->type->kind != TypeKind::Array)
          std::swap(base, idx);
        const Expr* arr = strip_value_cast(base);
        const int elem = std::max(1, base->type->base ? base->type->base->size : 1);
        if (arr->op == Op::Var && arr->object && arr->object->type->kind == TypeKind::Array &&
            !arr->object->far) {
          const Loc at = object_loc(arr->object);
          const int total = arr->object->type->size;
          // A constant index folds into the address: a[3] of an int array at _a becomes _a+6.
          if (idx->op == Op::Num) {
            p.kind = Place::Direct;
            p.loc = at;
            p.loc.offset += static_cast<int>(idx->value) * elem;
            return true;
          }
          // In arrays of 256 bytes or less, an element is reached with Y. For a stack array, the
          // frame offset and stack_adjust_ are added into Y, so the place's own offset is reset to
          // 0.
          if (total > 0 && total <= 256 && (at.kind == Loc::Abs || at.kind == Loc::Stk)) {
            // Integer casts are stripped so an index held in a char can feed ldy directly; only
            // its low byte matters here.
            const Expr* low = idx;
            while (low->op == Op::Cast && low->lhs && low->lhs->type->integer() && low->type->integer())
              low = low->lhs;
            const Loc il = simple_loc(low);
            if (elem == 1 && at.kind == Loc::Abs && (il.kind == Loc::Abs || il.kind == Loc::Imm)) {
              op_byte("ldy", il, 0);
            } else {
              // Any other index is computed as a byte in A and multiplied by the element size, and
              // this needs A.
              if (!may_clobber) return false;
              gen(idx, true);
              mul_const(elem, 1);
              if (at.kind == Loc::Stk) {
                ins("clc");
                ins("adc", "#" + std::to_string(at.offset + stack_adjust_));
              }
              ins("tay");
            }
            p.kind = Place::Indexed;
            p.loc = at;
            if (at.kind == Loc::Stk) p.loc.offset = 0;
            return true;
          }
        }
        // pointer + constant
        if (idx->op == Op::Num && idx->value * elem >= 0 && idx->value * elem < 250) {
          // For pointer plus a constant offset from 0 to 249, a zero-page pointer variable is used
          // in place with Y. Any other pointer is computed and copied to __ptr.
          const Expr* pv = strip_value_cast(base);
          if (pv->op == Op::Var && pv->object && pv->object->type->kind == TypeKind::Pointer) {
            const Loc pl = object_loc(pv->object);
            if (pl.kind == Loc::Abs && pl.zp) {
              p.kind = Place::ZpPointer;
              // substr drops the "<" so the name can sit inside the brackets of indirect
              // addressing.
              p.zp = byte_operand(pl, 0).substr(1);
              p.offset = static_cast<int>(idx->value) * elem;
              return true;
            }
          }
          if (!may_clobber) return false;
          gen(base);
          ins("sta", "<__ptr");
          ins("stx", "<__ptr+1");
          p.kind = Place::Pointer;
          p.offset = static_cast<int>(idx->value) * elem;
          return true;
        }
      }
      // `*p` with p in zero page needs no copy to __ptr.
      if (ptr->op == Op::Var && ptr->object && ptr->object->type->kind == TypeKind::Pointer) {
        const Loc pl = object_loc(ptr->object);
        if (pl.kind == Loc::Abs && pl.zp) {
          p.kind = Place::ZpPointer;
          p.zp = byte_operand(pl, 0).substr(1);
          p.offset = 0;
          return true;
        }
      }
      // Any other pointer expression is evaluated into __ptr, which needs A/X.
      if (!may_clobber) return false;
      gen(e->lhs);
      ins("sta", "<__ptr");
      ins("stx", "<__ptr+1");
      p.kind = Place::Pointer;
      p.offset = 0;
      return true;
    }
    default: break;
  }
  error(e->pos, "this lvalue is not supported at -O3 yet");
  return false;
}

// Loads an lvalue resolved by place_of, A low and X high for words. Indexed and pointer loads read
// the high byte first and step Y back, so Y again points at the low byte for a following
// store_place.
void Gen::load_place(const Place& p, int w) {
  switch (p.kind) {
    case Place::Direct: load_loc(p.loc, w); return;
    case Place::Indexed:
      // Y already holds the whole frame offset here.
      if (p.loc.kind == Loc::Stk) {
        if (w == 2) {
          ins("iny");
          ins("lda", "[__stack],y");
          ins("tax");
          ins("dey");
        }
        ins("lda", "[__stack],y");
      } else {
        // The base operand, passed through absolute(), is indexed by Y; each access is counted as
        // 3 bytes.
        const std::string at = absolute(byte_operand(p.loc, 0));
        if (w == 2) {
          ins("lda", absolute(byte_operand(p.loc, 1)) + ",y", 3);
          ins("tax");
        }
        ins("lda", at + ",y", 3);
      }
      return;
    case Place::Pointer:
    case Place::ZpPointer: {
      const std::string ptr = "[" + (p.kind == Place::Pointer ? std::string("__ptr") : p.zp) + "]";
      // A word at pointer offset k reads byte k+1 into X, then byte k into A.
      if (w == 2) {
        ins("ldy", "#" + std::to_string(p.offset + 1));
        ins("lda", ptr + ",y");
        ins("tax");
        ins("dey");
        ins("lda", ptr + ",y");
        return;
      }
      if (p.offset == 0) {
        ins("lda", ptr);
      } else {
        ins("ldy", "#" + std::to_string(p.offset));
        ins("lda", ptr + ",y");
      }
      return;
    }
  }
}

// Stores A, and X for a word, into a place from place_of; A and X keep their values afterwards.
void Gen::store_place(const Place& p, int w) {
  switch (p.kind) {
    case Place::Direct: store_loc(p.loc, w, true); return;
    case Place::Indexed:
      // For stack and indexed places, dey puts Y back on the low byte, so the same place stays
      // usable.
      if (p.loc.kind == Loc::Stk) {
        ins("sta", "[__stack],y");
        if (w == 2) {
          ins("iny");
          ins("sax");
          ins("sta", "[__stack],y");
          ins("sax");
          ins("dey");
        }
      } else {
        ins("sta", absolute(byte_operand(p.loc, 0)) + ",y", 3);
        if (w == 2) {
          ins("sax");
          ins("sta", absolute(byte_operand(p.loc, 1)) + ",y", 3);
          ins("sax");
        }
      }
      return;
    case Place::Pointer:
    case Place::ZpPointer: {
      const std::string ptr = "[" + (p.kind == Place::Pointer ? std::string("__ptr") : p.zp) + "]";
      // A byte at offset 0 uses plain indirect addressing and leaves Y untouched.
      if (p.offset == 0 && w == 1) {
        ins("sta", ptr);
        return;
      }
      ins("ldy", "#" + std::to_string(p.offset));
      ins("sta", ptr + ",y");
      if (w == 2) {
        ins("iny");
        ins("sax");
        ins("sta", ptr + ",y");
        ins("sax");
      }
      return;
    }
  }
}

// Puts an lvalue's address in A/X. Deref yields the pointer value, a member adds its offset to its
// base's address, and a string loads its label.
void Gen::gen_address(const Expr* e) {
  switch (e->op) {
    case Op::Var:
      if (e->function) {
        gen(e);
        return;
      }
      if (e->object) {
        const Loc l = object_loc(e->object);
        // A stack variable's address is __stack plus its offset plus the bytes pushed since. Y
        // holds the low byte while the high byte is carried. With __stack = $2010, offset 4 and 2
        // pushed, the result is $2016.
        if (l.kind == Loc::Stk) {
          ins("clc");
          ins("lda", "<__stack");
          ins("adc", "#" + std::to_string(l.offset + stack_adjust_));
          ins("tay");
          ins("lda", "<__stack+1");
          ins("adc", "#0");
          ins("tax");
          ins("tya");
          return;
        }
        // A fixed variable's address is its label, plus any offset, as a 16-bit immediate.
        Loc a;
        a.kind = Loc::Imm;
        a.sym = l.offset ? l.sym + "+" + std::to_string(l.offset) : l.sym;
        load_loc(a, 2);
        return;
      }
      break;
    case Op::Deref: gen(e->lhs); return;
    case Op::Member: {
      gen_address(e->lhs);
      Loc k;
      k.kind = Loc::Imm;
      k.value = e->member->offset;
      apply_loc(Op::Add, k, 2);
      return;
    }
    case Op::Str: load_loc(simple_loc(e), 2); return;
    default: break;
  }
  error(e->pos, "cannot take this address at -O3 yet");
}

// Copies size bytes, from 1 to 256, from the source's address to the destination's, and leaves the
// destination address in A/X.
void Gen::copy_record(const Expr* dst, const Expr* src, int size) {
  if (size <= 0 || size > 256) {
    error(dst->pos, "structures over 256 bytes are not copied at -O3 yet");
    return;
  }
  // The source address is computed first and held on the hardware stack, because computing the
  // destination address uses A/X.
  gen_address(src);
  push_hw(2);
  gen_address(dst);
  ins("sta", "<__temp");
  ins("stx", "<__temp+1");
  pull_hw(2);
  ins("sta", "<__ptr");
  ins("stx", "<__ptr+1");
  // Y counts down from size-1. After copying byte 0, dey wraps Y to $FF and ends the loop, so size
  // 4 copies Y = 3, 2, 1, 0.
  const int loop = new_label();
  ins("ldy", "#" + std::to_string(size - 1));
  label(loop);
  ins("lda", "[__ptr],y");
  ins("sta", "[__temp],y");
  ins("dey");
  ins("cpy", "#$FF");
  branch("bne", loop);
  ins("lda", "<__temp");
  ins("ldx", "<__temp+1");
}

// Reads far data as `*o` or `o[index]`. The video ports go through getvdc or readvram; any other
// object is reached by __farptr_i with the scaled index, then read with __fgetb for bytes or
// _farpeekw.fast for words. Indexes and results cross with sax, low byte in X.
void Gen::far_load(const Expr* e, const Object* o, const Expr* index) {
  if ((o->name == "vdc" || o->name == "vram") && o->storage == tree::Storage::Extern) {
    // The video ports: the index is a register or a video address.
    if (index) {
      gen(index);
      if (width(index->type) == 1) extend(index->type, u_.types.int_type);
      if (o->name == "vdc") scale(2);  // the library halves the byte offset
    } else {
      ins("cla");
      ins("clx");
    }
    ins("sax");
    ins("jsr", o->name == "vdc" ? "getvdc" : "readvram");
    ins("sax");
    return;
  }
  // The element size comes from the loaded type, so an int element scales index 3 to 6.
  const int elem = std::max(1, e->type->size);
  if (index) {
    gen(index);
    if (width(index->type) == 1) extend(index->type, u_.types.int_type);
    scale(elem);
  } else {
    ins("cla");
    ins("clx");
  }
  // sax puts the offset's low byte in X before the __farptr_i macro.
  ins("sax");
  raw("\t__farptr_i\t" + object_label(o) + "\n", 24);
  if (elem == 1)
    raw("\t__fgetb\n", 3);
  else
    ins("jsr", "_farpeekw.fast");
  ins("sax");
}

// --- assignments --------------------------------------------------------------------------------

void Gen::assign(const Expr* e, bool want_value) {
  // Stores the right side into the left. For a scalar, the stored value stays in A/X as the
  // expression's value; records are copied with copy_record, and longs are rejected.
  const Expr* lhs = e->lhs;
  const Type* t = lhs->type;
  if (t->record_type()) {
    copy_record(lhs, e->rhs, t->size);
    return;
  }
  const int w = width(t);
  if (w == 4) {
    error(e->pos, "long is not supported at -O3 yet");
    return;
  }
  Place p;
  if (lhs->op == Op::Deref) {
    const Expr* ptr = strip_value_cast(lhs->lhs);
    const Expr* index = nullptr;
    const Expr* base = ptr;
    if (ptr->op == Op::Add) {
      base = strip_value_cast(ptr->lhs);
      index = ptr->rhs;
    }
    if (base->op == Op::Var && base->object && base->object->far &&
        base->object->storage == tree::Storage::Extern &&
        (base->object->name == "vdc" || base->object->name == "vram")) {
      // A word goes out whole, though the element is declared a char.
      const Expr* value = e->rhs;
      // A cast that narrows a 2-byte value is dropped, so `vram[i] = (char)w` still sends all of
      // w.
      if (value->op == Op::Cast && width(value->type) == 1 && width(value->lhs->type) == 2)
        value = value->lhs;
      if (!index && base->object->name == "vram") {
        // *vram: the data port itself, low byte first
        gen(value);
        if (width(value->type) == 1) extend(value->type, u_.types.int_type);
        ins("sta", "video_data");
        ins("stx", "video_data+1");
        return;
      }
      if (index) {
        gen(index);
        if (width(index->type) == 1) extend(index->type, u_.types.int_type);
        if (base->object->name == "vdc") scale(2);  // the library halves the byte offset
      } else {
        ins("cla");
        ins("clx");
      }
      // The index (or 0) goes on the software stack and the value stays in the primary, both with
      // their bytes swapped for the routine, which consumes the pushed word.
      push_soft();
      gen(value);
      if (width(value->type) == 1) extend(value->type, u_.types.int_type);
      ins("sax");
      ins("jsr", base->object->name == "vdc" ? "setvdc" : "writevram");
      stack_adjust_ -= 2;
      ins("sax");
      return;
    }
  }
  if (lhs->op == Op::Var && lhs->object) {
    const Loc l = object_loc(lhs->object);
    const Expr* v = strip_value_cast(e->rhs);
    // Storing a constant zero uses stz when the value is not wanted, so A/X are not loaded at all;
    // a wanted zero goes through the load below.
    if (l.kind == Loc::Abs && v->op == Op::Num && (v->value & (w == 1 ? 0xFF : 0xFFFF)) == 0 &&
        !want_value) {
      op_byte("stz", l, 0);
      if (w == 2) op_byte("stz", l, 1);
      return;
    }
    gen(e->rhs, w == 1);
    store_loc(l, w, true);
    return;
  }
  // Members of named variables are stored directly, with no place to resolve.
  const Loc direct = simple_loc(lhs);
  if (direct.kind == Loc::Abs || direct.kind == Loc::Stk) {
    gen(e->rhs, w == 1);
    store_loc(direct, w, true);
    return;
  }
  // The value comes first. If the place needs A, the value is saved on the hardware stack around
  // place_of, which is then allowed to emit code.
  gen(e->rhs, w == 1);
  if (!place_of(lhs, p, false)) {
    push_hw(w);
    place_of(lhs, p, true);
    pull_hw(w);
  }
  store_place(p, w);
}

// Compound assignment. op_type is the type the operation is done in, which may be wider than the
// target's: a char target of `+= int` is widened, operated on and stored back as one byte.
void Gen::op_assign(const Expr* e, bool) {
  const Expr* lhs = e->lhs;
  const Type* tl = lhs->type;
  const Type* tp = e->op_type ? e->op_type : tl;
  const int wl = width(tl);
  if (wl == 4 || width(tp) == 4) {
    error(e->pos, "long is not supported at -O3 yet");
    return;
  }
  Op op = e->assign_op;
  const bool pointer = tl->kind == TypeKind::Pointer;
  // These operators give a low byte that depends only on the operands' low bytes, so a char target
  // can be computed in 8 bits. Multiplication qualifies only by a constant.
  const bool byte_op = wl == 1 && (op == Op::Add || op == Op::Sub || op == Op::BitAnd ||
                                   op == Op::BitOr || op == Op::BitXor || op == Op::Shl ||
                                   (op == Op::Mul && e->rhs->op == Op::Num));
  // Expects the target's current value in A/X. Pointer += and -= scale by the element size: p += 3
  // on an int pointer adds 6.
  auto compute = [&]() {
    if (pointer && (op == Op::Add || op == Op::Sub)) {
      const int size = std::max(1, tl->base->size);
      if (e->rhs->op == Op::Num) {
        Loc k;
        k.kind = Loc::Imm;
        k.value = e->rhs->value * size;
        apply_loc(op, k, 2);
        return;
      }
      push_hw(2);
      gen(e->rhs);
      if (width(e->rhs->type) == 1) extend(e->rhs->type, u_.types.int_type);
      scale(size);
      ins("sta", "<__temp");
      ins("stx", "<__temp+1");
      pull_hw(2);
      Loc temp;
      temp.kind = Loc::Abs;
      temp.sym = "__temp";
      temp.zp = true;
      apply_loc(op, temp, 2);
      return;
    }
    if (byte_op) {
      binary(op, tp, e->rhs, true);
      return;
    }
    // A narrower target is widened to the operation type before the operator applies.
    extend(tl, tp);
    binary(op, tp, e->rhs, false);
  };
  Place p;
  const Loc rl = simple_loc(e->rhs);
  const bool rhs_plain = rl.kind == Loc::Imm || rl.kind == Loc::Abs;
  const bool simple_op = op == Op::Add || op == Op::Sub || op == Op::BitAnd || op == Op::BitOr ||
                         op == Op::BitXor;
  // Named variables and simple locations count as direct and skip the element path below.
  const bool direct = lhs->op == Op::Var || simple_loc(lhs).kind != Loc::None;
  // Element targets with a simple operator: the right operand is computed first, then place_of may
  // use A/X freely. One load, one apply_loc and one store follow.
  if (!direct && simple_op && !pointer && (byte_op || wl == width(tp))) {
    // The right operand first, then the element's place, then one read and one write.
    const int w = byte_op ? 1 : std::max(1, width(tp));
    Loc r = rl;
    // A computed right operand waits on the hardware stack during place_of and is then parked in
    // __temp2, where apply_loc reads it as a zero-page operand.
    if (!rhs_plain) {
      gen(e->rhs, byte_op);
      if (!byte_op && width(e->rhs->type) == 1) extend(e->rhs->type, tp);
      push_hw(w);
    }
    place_of(lhs, p, true);
    if (!rhs_plain) {
      pull_hw(w);
      ins("sta", "<__temp2");
      if (w == 2) ins("stx", "<__temp2+1");
      r = Loc{};
      r.kind = Loc::Abs;
      r.sym = "__temp2";
      r.zp = true;
    }
    load_place(p, wl);
    apply_loc(op, r, w);
    store_place(p, wl);
    return;
  }
  // Places reached without clobbering: a direct place runs the full computation. Other places
  // handle pointers through compute, and plain right operands with a simple operator through one
  // apply_loc.
  if (place_of(lhs, p, false)) {
    if (p.kind == Place::Direct || (rhs_plain && (op == Op::Add || op == Op::Sub ||
                                                  op == Op::BitAnd || op == Op::BitOr ||
                                                  op == Op::BitXor))) {
      load_place(p, wl);
      if (p.kind == Place::Direct) {
        compute();
      } else if (pointer) {
        compute();
      } else {
        if (!byte_op) extend(tl, tp);
        apply_loc(op, rl, byte_op ? 1 : std::max(1, width(tp)));
      }
      store_place(p, wl);
      return;
    }
  }
  // The fallback goes through the address. The address is saved on the hardware stack because
  // compute may overwrite __ptr while evaluating the right side; the result waits in __temp2 while
  // __ptr is restored for the store.
  gen_address(lhs);
  push_hw(2);
  ins("sta", "<__ptr");
  ins("stx", "<__ptr+1");
  Place ptr;
  ptr.kind = Place::Pointer;
  load_place(ptr, wl);
  compute();
  ins("sta", "<__temp2");
  ins("stx", "<__temp2+1");
  pull_hw(2);
  ins("sta", "<__ptr");
  ins("stx", "<__ptr+1");
  ins("lda", "<__temp2");
  ins("ldx", "<__temp2+1");
  store_place(ptr, wl);
}

// ++ and --. The result in A/X is the new value for the prefix forms and the old one for the
// postfix forms, and only when want_value is set.
void Gen::step(const Expr* e, bool want_value) {
  const Expr* lhs = e->lhs;
  const Type* t = lhs->type;
  const int w = width(t);
  if (w == 4) {
    error(e->pos, "long is not supported at -O3 yet");
    return;
  }
  const bool inc = e->op == Op::PreInc || e->op == Op::PostInc;
  const bool post = e->op == Op::PostInc || e->op == Op::PostDec;
  // Pointers step by their element size: an int pointer moves 2.
  const int amount = t->kind == TypeKind::Pointer ? std::max(1, t->base->size) : 1;
  Place p;
  bool have = place_of(lhs, p, false);
  // A fixed variable stepped by 1 with no value wanted is changed in memory. The word increment
  // carries into the high byte only when the low byte wraps to 0.
  if (have && p.kind == Place::Direct && p.loc.kind == Loc::Abs && !want_value && amount == 1) {
    if (w == 1) {
      op_byte(inc ? "inc" : "dec", p.loc, 0);
      return;
    }
    const int skip = new_label();
    if (inc) {
      op_byte("inc", p.loc, 0);
      branch("bne", skip);
      op_byte("inc", p.loc, 1);
    } else {
      // The decrement borrows from the high byte only when the low byte is 0 before it is
      // decremented. $0100 gives high $00 and then low $FF, making $00FF.
      op_byte("lda", p.loc, 0);
      branch("bne", skip);
      op_byte("dec", p.loc, 1);
      label(skip);
      op_byte("dec", p.loc, 0);
      return;
    }
    label(skip);
    return;
  }
  bool pushed_address = false;
  // With no place from place_of, the lvalue's address goes to __ptr.
  if (!have) {
    gen_address(lhs);
    ins("sta", "<__ptr");
    ins("stx", "<__ptr+1");
    p.kind = Place::Pointer;
    p.offset = 0;
    pushed_address = true;
  }
  (void)pushed_address;
  load_place(p, w);
  // A postfix with its value wanted keeps the old value on the hardware stack across the store, so
  // A/X end up holding it.
  if (post && want_value) push_hw(w);
  Loc k;
  k.kind = Loc::Imm;
  k.value = amount;
  // A byte stepped by 1 uses inc or dec on A; larger byte steps add or subtract the amount.
  if (w == 1) {
    if (amount == 1)
      ins(inc ? "inc" : "dec", "a");
    else
      apply_loc(inc ? Op::Add : Op::Sub, k, 1);
  } else {
    apply_loc(inc ? Op::Add : Op::Sub, k, 2);
  }
  store_place(p, w);
  if (post && want_value) pull_hw(w);
}

// --- conditions ---------------------------------------------------------------------------------

// The last instruction left N and Z as A says.
bool Gen::sets_flags_of_a() const {
  // Compares the start of the last emitted line with loads and arithmetic that set N and Z from A.
  // The shift and step forms match only their accumulator forms. When it holds, test_branch needs
  // no tay.
  if (code_.empty()) return false;
  const std::string& t = code_.back().text;
  static const char* const kWords[] = {"\tlda", "\tpla", "\tand", "\tora", "\teor", "\tadc",
                                       "\tsbc", "\ttxa", "\ttya", "\tasl\ta", "\tlsr\ta",
                                       "\tinc\ta", "\tdec\ta"};
  for (const char* w : kWords)
    if (t.compare(0, std::char_traits<char>::length(w), w) == 0) return true;
  return false;
}

// Branches on whether the value in A/X is nonzero. A word ORs X (via __temp) into A, which
// destroys A; a byte uses tay to set Z without changing A.
void Gen::test_branch(int w, bool sense, int target) {
  if (w >= 2) {
    ins("stx", "<__temp");
    ins("ora", "<__temp");
  } else if (!sets_flags_of_a()) {
    ins("tay");
  }
  branch(sense ? "bne" : "beq", target);
}

// Branches to target when the comparison's truth equals sense. Always returns true, even after an
// error.
bool Gen::compare_branch(const Expr* e, bool sense, int target) {
  Op op = e->op;
  const Expr* L = e->lhs;
  const Expr* R = e->rhs;
  const bool sign = is_signed(L->type);
  Narrow nl, nr;
  int w = std::max(1, width(L->type));
  if (w == 4) {
    error(e->pos, "long is not supported at -O3 yet");
    return true;
  }
  bool sign8 = false;
  // When both sides are widened chars or constants within byte range, the comparison is done in
  // one byte. `c < 10` with an unsigned char c becomes a byte compare. A signed char against 200
  // stays 16-bit, since 200 fits neither signed bytes nor an all-unsigned pair.
  if (narrow(L, nl) && narrow(R, nr) && !(nl.is_const && nr.is_const)) {
    const bool lu = nl.is_const ? (nl.value >= 0 && nl.value <= 255) : nl.is_unsigned;
    const bool ru = nr.is_const ? (nr.value >= 0 && nr.value <= 255) : nr.is_unsigned;
    const bool ls = nl.is_const ? (nl.value >= -128 && nl.value <= 127) : !nl.is_unsigned;
    const bool rs = nr.is_const ? (nr.value >= -128 && nr.value <= 127) : !nr.is_unsigned;
    const bool both_unsigned = (nl.is_const || nl.is_unsigned) && (nr.is_const || nr.is_unsigned);
    const bool both_signed = (nl.is_const || !nl.is_unsigned) && (nr.is_const || !nr.is_unsigned);
    if (both_unsigned && lu && ru) {
      w = 1;
      L = nl.e;
      R = nr.e;
    } else if (both_signed && ls && rs) {
      w = 1;
      sign8 = true;
      L = nl.e;
      R = nr.e;
    }
  }
  const bool is_sign = w == 1 ? sign8 : sign;
  // Left in A/X, the right operand reachable.
  gen(L, w == 1);
  // The right operand is computed into __temp instead when simple_loc cannot reach it, when it is
  // a word on the stack, or when it is a narrower non-immediate that needs widening.
  Loc r = simple_loc(R);
  if (r.kind == Loc::None || (w == 2 && r.kind == Loc::Stk) ||
      (r.kind != Loc::Imm && width(R->type) < w)) {
    push_hw(w);
    gen(R, w == 1);
    if (w == 2 && width(R->type) == 1) extend(R->type, L->type);
    ins("sta", "<__temp");
    if (w == 2) ins("stx", "<__temp+1");
    pull_hw(w);
    r = Loc{};
    r.kind = Loc::Abs;
    r.sym = "__temp";
    r.zp = true;
  }
  // `x > k` becomes `x >= k+1` and `x <= k` becomes `x < k+1`, which saves the swap below. An
  // unsigned byte `x > 9` becomes `x >= 10`. At the type's top value k+1 would overflow, so the
  // swap is used instead.
  if ((op == Op::Gt || op == Op::Le) && r.kind == Loc::Imm && r.sym.empty()) {
    const int64_t k = r.value;
    const int64_t top = w == 1 ? (is_sign ? 127 : 255) : (is_sign ? 32767 : 65535);
    const int64_t v = w == 1 ? (is_sign ? static_cast<int8_t>(k & 0xFF) : (k & 0xFF))
                             : (is_sign ? static_cast<int16_t>(k & 0xFFFF) : (k & 0xFFFF));
    if (v < top) {
      r.value = v + 1;
      op = op == Op::Gt ? Op::Ge : Op::Lt;
    }
  }
  // Any remaining > or <= is reversed: the left operand goes to __temp2 and the right is loaded,
  // so `a > b` is tested as `b < a`.
  if (op == Op::Gt || op == Op::Le) {
    // b < a for a > b: the left goes where the right was
    ins("sta", "<__temp2");
    if (w == 2) ins("stx", "<__temp2+1");
    load_loc(r, w);
    r = Loc{};
    r.kind = Loc::Abs;
    r.sym = "__temp2";
    r.zp = true;
    op = op == Op::Gt ? Op::Lt : Op::Ge;
  }
  // For sense false, the operator is replaced by its opposite, so a single branch still reaches
  // target.
  if (!sense) {
    switch (op) {
      case Op::Lt: op = Op::Ge; break;
      case Op::Ge: op = Op::Lt; break;
      case Op::Eq: op = Op::Ne; break;
      case Op::Ne: op = Op::Eq; break;
      default: break;
    }
  }
  if (op == Op::Eq || op == Op::Ne) {
    if (w == 1) {
      // Comparing a byte with 0 needs no cmp; tay sets Z from A.
      if (!(r.kind == Loc::Imm && r.sym.empty() && (r.value & 0xFF) == 0))
        op_byte("cmp", r, 0);
      else
        ins("tay");
      branch(op == Op::Eq ? "beq" : "bne", target);
      return true;
    }
    // A word is equal only if both bytes match, so a low-byte mismatch jumps past the test of the
    // high byte.
    if (op == Op::Eq) {
      const int skip = new_label();
      op_byte("cmp", r, 0);
      branch("bne", skip);
      op_byte("cpx", r, 1);
      branch("beq", target);
      label(skip);
    } else {
      op_byte("cmp", r, 0);
      branch("bne", target);
      op_byte("cpx", r, 1);
      branch("bne", target);
    }
    return true;
  }
  // Lt or Ge
  if (w == 1) {
    // Unsigned bytes: after cmp, carry is set exactly when A >= the operand.
    if (!is_sign) {
      op_byte("cmp", r, 0);
      branch(op == Op::Lt ? "bcc" : "bcs", target);
      return true;
    }
    // Signed bytes subtract, and the sign of the result, corrected for overflow at the shared
    // tail, tells less-than.
    ins("sec");
    op_byte("sbc", r, 0);
  } else {
    // Unsigned against 0: `>= 0` becomes an unconditional branch and `< 0` emits nothing.
    if (!is_sign && r.kind == Loc::Imm && r.sym.empty() && (r.value & 0xFFFF) == 0) {
      // unsigned < 0 never holds, >= 0 always
      if (op == Op::Ge) branch("bra", target);
      return true;
    }
    // cmp on the low byte gives the borrow, and sbc on the high byte from X finishes the 16-bit
    // subtraction; only the flags are kept, and A is overwritten.
    op_byte("cmp", r, 0);
    ins("txa");
    op_byte("sbc", r, 1);
    if (!is_sign) {
      branch(op == Op::Lt ? "bcc" : "bcs", target);
      return true;
    }
  }
  // When the subtraction overflowed, N is the wrong sign and eor flips it. 100 - (-100) overflows
  // to a negative result, and the flip shows it is not less.
  ins("bvc", "*+4", 2);
  ins("eor", "#$80");
  branch(op == Op::Lt ? "bmi" : "bpl", target);
  return true;
}

// Emits a branch to target taken when e's truth equals sense; otherwise control falls through. &&
// and || short-circuit, constants fold, and comparisons go to compare_branch.
void Gen::cond_branch(const Expr* e, bool sense, int target) {
  switch (e->op) {
    // A constant either jumps always or emits nothing.
    case Op::Num:
      if ((e->value != 0) == sense) branch("bra", target);
      return;
    case Op::LogNot: cond_branch(e->lhs, !sense, target); return;
    case Op::LogAnd:
    case Op::LogOr: {
      const bool is_and = e->op == Op::LogAnd;
      // Branching when `a && b` is false, or when `a || b` is true, needs both sides to aim at
      // target.
      if (sense != is_and) {
        // and: jump when either is false; or: when either is true
        cond_branch(e->lhs, sense, target);
        cond_branch(e->rhs, sense, target);
      } else {
        // Otherwise the left side decides early by jumping past: for `a && b` with sense true, a
        // false a skips over the test of b.
        const int skip = new_label();
        cond_branch(e->lhs, !sense, skip);
        cond_branch(e->rhs, sense, target);
        label(skip);
      }
      return;
    }
    case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge: case Op::Eq: case Op::Ne:
      compare_branch(e, sense, target);
      return;
    case Op::Comma:
      gen_discard(e->lhs);
      cond_branch(e->rhs, sense, target);
      return;
    // A widening cast of a scalar keeps zero and nonzero, so the inner value is tested instead.
    case Op::Cast:
      if (e->lhs && e->lhs->type->scalar() && width(e->type) >= width(e->lhs->type) &&
          e->type->kind != TypeKind::Void) {
        cond_branch(e->lhs, sense, target);
        return;
      }
      break;
    default: break;
  }
  if (width(e->type) == 4) {
    error(e->pos, "long is not supported at -O3 yet");
    return;
  }
  // Anything else is computed and tested for nonzero at its width.
  gen(e);
  test_branch(std::max(1, width(e->type)), sense, target);
}

// Gives 0 or 1 in A with X cleared, via the branch form.
void Gen::cond_value(const Expr* e) {
  const int yes = new_label(), done = new_label();
  cond_branch(e, true, yes);
  ins("cla");
  branch("bra", done);
  label(yes);
  ins("lda", "#1");
  label(done);
  ins("clx");
}

// --- values -------------------------------------------------------------------------------------

void Gen::gen_discard(const Expr* e) {
  // Computes e only for its side effects. Constants, variables and strings emit nothing, and
  // anything not handled here is computed by gen and its value dropped.
  switch (e->op) {
    case Op::PreInc: case Op::PreDec: case Op::PostInc: case Op::PostDec: step(e, false); return;
    case Op::Assign: assign(e, false); return;
    case Op::OpAssign: op_assign(e, false); return;
    case Op::Comma:
      gen_discard(e->lhs);
      gen_discard(e->rhs);
      return;
    case Op::Cast:
      if (e->type->kind == TypeKind::Void) {
        gen_discard(e->lhs);
        return;
      }
      break;
    case Op::Cond: {
      const int other = new_label(), done = new_label();
      cond_branch(e->cond, false, other);
      gen_discard(e->lhs);
      branch("bra", done);
      label(other);
      gen_discard(e->rhs);
      label(done);
      return;
    }
    case Op::Num: case Op::Var: case Op::Str: return;
    default: break;
  }
  gen(e);
}

// Leaves e's value in A (low) and X (high). want8 tells an expression that only A will be used, so
// work on the high byte may be skipped and X can hold anything.
void Gen::gen(const Expr* e, bool want8) {
  const Type* t = e->type;
  const int w = width(t);
  switch (e->op) {
    case Op::Num: {
      Loc l;
      l.kind = Loc::Imm;
      l.value = e->value;
      if (w == 4) {
        error(e->pos, "long is not supported at -O3 yet");
        return;
      }
      // A byte result loads A only.
      load_loc(l, want8 || w == 1 ? 1 : 2);
      return;
    }
    case Op::Str: load_loc(simple_loc(e), 2); return;
    case Op::Var: {
      if (e->function) {
        // A function's address is loaded by the __ldwi macro and then swapped with sax.
        raw("\t__ldwi\t" + (e->function->label.empty() ? "_" + e->function->name : e->function->label) + "\n", 4);
        ins("sax");
        return;
      }
      const Object* o = e->object;
      if (!o) return;
      // Arrays and far objects evaluate to their address.
      if (o->type->kind == TypeKind::Array || o->far) {
        gen_address(e);
        return;
      }
      if (w == 4) {
        error(e->pos, "long is not supported at -O3 yet");
        return;
      }
      if (!t->scalar()) {
        error(e->pos, "a structure as a value is not supported here at -O3 yet");
        return;
      }
      load_loc(object_loc(o), want8 ? 1 : w);
      return;
    }
    case Op::Member:
    case Op::Deref: {
      if (t->kind == TypeKind::Function || t->kind == TypeKind::Array) {
        gen_address(e);
        return;
      }
      // `*far` and `far[i]` (in either order) read through far_load, before any test of width or
      // record type.
      if (e->op == Op::Deref) {
        const Expr* ptr = strip_value_cast(e->lhs);
        const Object* far = nullptr;
        const Expr* index = nullptr;
        if (ptr->op == Op::Var && ptr->object && ptr->object->far) {
          far = ptr->object;
        } else if (ptr->op == Op::Add) {
          const Expr* a = strip_value_cast(ptr->lhs);
          const Expr* b = ptr->rhs;
          if (!(a->op == Op::Var && a->object && a->object->far)) {
            a = strip_value_cast(ptr->rhs);
            b = ptr->lhs;
          }
          if (a->op == Op::Var && a->object && a->object->far) {
            far = a->object;
            index = b;
          }
        }
        if (far) {
          far_load(e, far, index);
          return;
        }
      }
      if (w == 4) {
        error(e->pos, "long is not supported at -O3 yet");
        return;
      }
      if (!t->scalar()) {
        error(e->pos, "a structure as a value is not supported here at -O3 yet");
        return;
      }
      const Loc direct = simple_loc(e);
      if (direct.kind != Loc::None) {
        load_loc(direct, want8 ? 1 : w);
        return;
      }
      // Any other element is reached through its place; may_clobber is true since nothing in A/X
      // needs keeping.
      Place p;
      place_of(e, p, true);
      load_place(p, want8 ? 1 : w);
      return;
    }
    case Op::Addr: gen_address(e->lhs); return;
    case Op::Cast: {
      const Type* from = e->lhs->type;
      if (t->kind == TypeKind::Void) {
        gen_discard(e->lhs);
        return;
      }
      if (w == 4 || width(from) == 4) {
        error(e->pos, "long is not supported at -O3 yet");
        return;
      }
      // A narrowing cast, or a byte-only request, computes just the low byte of a scalar operand.
      if (w == 1 || want8) {
        gen(e->lhs, from->scalar());
        return;
      }
      gen(e->lhs);
      // A widened char is extended, except a video read, which already loaded a whole word.
      if (width(from) == 1 && !video_read(e->lhs)) extend(from, t);
      return;
    }
    // Negation is invert and add one. For a word, the carry from the low byte passes into the
    // inverted high byte through `adc #0`, so 1 gives $FFFF.
    case Op::Neg:
      gen(e->lhs, want8);
      if (want8 || w == 1) {
        ins("eor", "#$FF");
        ins("inc", "a");
      } else {
        ins("eor", "#$FF");
        ins("clc");
        ins("adc", "#1");
        ins("sax");
        ins("eor", "#$FF");
        ins("adc", "#0");
        ins("sax");
      }
      return;
    case Op::BitNot:
      // ~ inverts A, and X too unless only a byte is wanted.
      gen(e->lhs, want8);
      ins("eor", "#$FF");
      if (!want8 && w == 2) {
        ins("sax");
        ins("eor", "#$FF");
        ins("sax");
      }
      return;
    case Op::LogNot:
    case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge: case Op::Eq: case Op::Ne:
    case Op::LogAnd: case Op::LogOr:
      cond_value(e);
      return;
    case Op::PreInc: case Op::PreDec: case Op::PostInc: case Op::PostDec: step(e, true); return;
    case Op::Assign:
      assign(e, true);
      return;
    case Op::OpAssign: op_assign(e, true); return;
    case Op::Cond: {
      const int other = new_label(), done = new_label();
      cond_branch(e->cond, false, other);
      gen(e->lhs, want8);
      branch("bra", done);
      label(other);
      gen(e->rhs, want8);
      label(done);
      return;
    }
    case Op::Comma:
      gen_discard(e->lhs);
      gen(e->rhs, want8);
      return;
    case Op::Call: call(e); return;
    case Op::Builtin: call_builtin(e); return;
    case Op::Add: case Op::Sub: {
      if (w == 4) {
        error(e->pos, "long is not supported at -O3 yet");
        return;
      }
      const bool lp = e->lhs->type->kind == TypeKind::Pointer || e->lhs->type->kind == TypeKind::Array;
      const bool rp = e->rhs->type->kind == TypeKind::Pointer || e->rhs->type->kind == TypeKind::Array;
      if (lp && rp) {
        // elements between two pointers
        gen(e->lhs);
        // A pointer difference is a byte difference divided by the element size: a shift for
        // powers of two, sdiv otherwise. Two int pointers 6 bytes apart give 3.
        binary(Op::Sub, u_.types.int_type, e->rhs, false);
        const int size = std::max(1, e->lhs->type->base->size);
        int bits = 0;
        if (power_of_two(size, bits)) {
          shift_const(Op::Shr, true, bits, 2);
        } else if (size > 1) {
          push_soft();
          Loc k;
          k.kind = Loc::Imm;
          k.value = size;
          load_loc(k, 2);
          ins("sax");
          ins("jsr", "sdiv");
          stack_adjust_ -= 2;
          ins("sax");
        }
        return;
      }
      // For pointer plus or minus an integer, the integer is scaled by the element size.
      if (lp || rp) {
        const Expr* ptr = lp ? e->lhs : e->rhs;
        const Expr* idx = lp ? e->rhs : e->lhs;
        const int size = std::max(1, ptr->type->base->size);
        // A constant index is folded into one add: p + 3 on an int pointer adds 6.
        if (idx->op == Op::Num) {
          gen(ptr);
          Loc k;
          k.kind = Loc::Imm;
          k.value = idx->value * size;
          apply_loc(e->op, k, 2);
          return;
        }
        // For addition the scaled index is computed first, and the pointer is added as binary's
        // right operand.
        if (e->op == Op::Add) {
          gen(idx);
          if (width(idx->type) == 1) extend(idx->type, u_.types.int_type);
          scale(size);
          binary(Op::Add, t, ptr, false);
          return;
        }
        // For subtraction the pointer waits on the hardware stack while the scaled index is
        // computed into __temp.
        gen(ptr);
        push_hw(2);
        gen(idx);
        if (width(idx->type) == 1) extend(idx->type, u_.types.int_type);
        scale(size);
        ins("sta", "<__temp");
        ins("stx", "<__temp+1");
        pull_hw(2);
        Loc temp;
        temp.kind = Loc::Abs;
        temp.sym = "__temp";
        temp.zp = true;
        apply_loc(Op::Sub, temp, 2);
        return;
      }
      [[fallthrough]];
    }
    case Op::Mul: case Op::Div: case Op::Mod: case Op::Shl: case Op::Shr:
    case Op::BitAnd: case Op::BitOr: case Op::BitXor: {
      if (w == 4) {
        error(e->pos, "long is not supported at -O3 yet");
        return;
      }
      // Add, subtract, bitwise operators, and multiply or left shift by constants never need the
      // high bytes to get the low one, so a byte-only request also computes the left operand as a
      // byte.
      const bool low_only = want8 && (e->op == Op::Add || e->op == Op::Sub || e->op == Op::BitAnd ||
                                      e->op == Op::BitOr || e->op == Op::BitXor ||
                                      ((e->op == Op::Mul || e->op == Op::Shl) && e->rhs->op == Op::Num));
      gen(e->lhs, low_only);
      if (!low_only && width(e->lhs->type) == 1 && w == 2) extend(e->lhs->type, t);
      binary(e->op, t, e->rhs, low_only);
      return;
    }
    // va_start and va_arg are reported and emit no code.
    case Op::VaStart:
    case Op::VaArg:
      error(e->pos, "variadic functions are not supported at -O3 yet");
      return;
  }
}

}  // namespace keldra::gen
