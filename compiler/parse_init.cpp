// Initial values: brace lists with their braces elided or not, designators, strings for
// character arrays; constants checked where the storage is static.
#include "compiler.h"
#include "fold.h"
#include "parse_impl.h"

namespace keldra::parse {

namespace {

std::unique_ptr<Init> new_init(const Type* t, const Pos& at) {
  auto in = std::make_unique<Init>();
  in->type = t;
  in->pos = at;
  return in;
}

// Aggregates are arrays, structs and unions. Anything else is read as a scalar, even when it
// stands in braces.
bool aggregate(const Type* t) { return t->kind == TypeKind::Array || t->record_type(); }

bool char_array(const Type* t) {
  return t->kind == TypeKind::Array && t->base->kind == TypeKind::Char;
}

// Positions a brace list of `t` has: -1 when the array's count is not given.
int64_t positions(const Type* t) {
  if (t->kind == TypeKind::Array) return t->count;
  // A union has one position, so without designators a second value such as `{1, 2}` fails the
  // excess check in braced_list.
  if (t->kind == TypeKind::Union) return 1;
  if (t->kind == TypeKind::Struct) return int64_t(t->record->members.size());
  return 1;
}

// Reads one initial value into a tree of Init nodes, one node per position. element, elided,
// braced and designation call each other as the braces and designators nest. is_static holds for
// every scalar at every level, so a static aggregate must be constant all the way down.
struct Reader {
  Parser& p;
  bool is_static;

  // Gives the type held at position idx. A union's position is the member a designator chose, or
  // its first member when none did. idx is not checked here: braced_list, elided and designation
  // keep it inside the record or array.
  const Type* elem_type(const Init& in, const Type* t, int64_t idx) {
    if (t->kind == TypeKind::Array) return t->base;
    if (t->kind == TypeKind::Union) return in.member ? in.member->type : t->record->members[0].type;
    if (t->kind == TypeKind::Struct) return t->record->members[size_t(idx)].type;
    return t;
  }

  // Grows elems so that idx exists and makes the slot on its first use. Positions skipped by a
  // designator stay null: `{[2] = 1}` gives three elems, with [0] and [1] empty. A second value
  // for the same position reuses its slot.
  Init* child(Init& in, int64_t idx, const Type* t) {
    if (in.elems.size() <= size_t(idx)) in.elems.resize(size_t(idx) + 1);
    if (!in.elems[size_t(idx)]) in.elems[size_t(idx)] = new_init(t, p.pos());
    return in.elems[size_t(idx)].get();
  }

  // A value for a scalar: converted, and a constant where the storage is static.
  void scalar_value(Init& slot, const Type* t) {
    // A static value is a constant expression: its numbers take C's types while it is worked
    // out; a value past 16 bits (or a long's 32) is refused rather than cut, a char takes the
    // low byte of a 16-bit value as C converts it.
    const bool was = p.const_context;
    // The old flag is restored afterwards, so an enclosing constant context stays on.
    p.const_context = p.const_context || is_static;
    Expr* e = p.assignment();
    p.const_context = was;
    if (is_static && t->integer() && e->type->integer() && !p.panic) {
      int64_t v = 0;
      fold::Fault fault;
      // Example: an int (size 2) gives 16 bits and accepts -32768..65535, so 70000 is refused. A
      // long (size 4) gives 32 bits, -2147483648..4294967295. A char also checks against 16 bits,
      // so 300 passes here and is cut by the conversion.
      const int bits = t->size < 2 ? 16 : t->size * 8;
      if (fold::integer(e, v, fault) &&
          (v < -(int64_t(1) << (bits - 1)) || v > (int64_t(1) << bits) - 1)) {
        p.error_at(e->pos, "initial value " + std::to_string(v) + " does not fit " + type_name(t));
        return;
      }
    }
    // A struct or union is initialised by a whole value of the same type, with qualifiers ignored.
    // It is never folded to a constant, so with static storage it is stored and reported.
    if (t->record_type()) {
      e = p.value(e);
      if (!same_type(p.types.unqualified(e->type), p.types.unqualified(t), false)) {
        p.error_at(e->pos, "initial value of " + type_name(e->type) + " for " + type_name(t));
        return;
      }
      slot.expr = e;
      if (is_static) p.error_at(e->pos, "initial value is not a constant");
      return;
    }
    e = p.assign_convert(e, t, "an initial value");
    slot.expr = e;
    if (!is_static || p.panic) return;
    fold::Value v;
    fold::Fault fault;
    // Prefers the fold's own message and position, which point at the part that is not constant.
    if (!fold::constant(e, v, fault)) {
      p.error_at(fault.message.empty() ? e->pos : fault.pos,
                 fault.message.empty() ? "initial value is not a constant" : fault.message);
      return;
    }
    // An address such as `&x` stays an expression. Any other constant becomes a plain number of
    // the unqualified target type.
    if (!v.is_address) slot.expr = p.number(v.value, p.types.unqualified(t), e->pos);
  }

  // e->text holds the joined characters without the terminating zero. So `char s[2] = "ab"` is
  // accepted and `"abc"` is refused. A count of -1 skips the check.
  void string_value(Init& slot, const Type* t) {
    Expr* e = p.assignment();  // the joined strings
    const int64_t count = t->count;
    if (count >= 0 && int64_t(e->text.size()) > count)
      p.error_at(e->pos, "excess elements in array initializer: " + std::to_string(e->text.size()) +
                             " characters for " + std::to_string(count));
    slot.expr = e;
  }

  // One element at position idx of `in` (of type t), braces elided below it where absent.
  void element(Init& in, const Type* t, int64_t idx) {
    const Type* sub = elem_type(in, t, idx);
    // The union's member is fixed at its first value so that later reads agree. A union's value
    // always sits at position 0.
    if (t->kind == TypeKind::Union && !in.member) in.member = &t->record->members[0];
    Init* slot = child(in, t->kind == TypeKind::Union ? 0 : idx, sub);
    slot->type = sub;
    if (p.is("{")) {
      p.advance();
      braced(*slot, sub);
    } else if (char_array(sub) && p.tok().kind == Tok::String) {
      string_value(*slot, sub);
    } else if (aggregate(sub)) {
      elided(*slot, sub);
    } else {
      scalar_value(*slot, sub);
    }
  }

  // Reads an aggregate whose braces are left out. In `int a[2][2] = {1, 2, 3, 4}`, a[0] is read
  // here, takes 1 and 2, and returns when j + 1 reaches 2. The comma before 3 is left for the
  // outer list.
  void elided(Init& in, const Type* t) {
    const int64_t n = positions(t);
    for (int64_t j = 0;; ++j) {
      element(in, t, j);
      if (p.panic) return;
      if (n >= 0 && j + 1 >= n) return;
      // Stops before a comma that ends the list or starts a designator, since those belong to the
      // enclosing braced list.
      if (!(p.is(",") && !p.is("}", 1) && !p.is("[", 1) && !p.is(".", 1))) return;
      p.advance();
    }
  }

  // designation = { "[" constant "]" | "." member } "=" value; the position at this level
  int64_t designation(Init& in, const Type* t) {
    int64_t idx = 0;
    const Pos at = p.pos();
    if (p.accept("[")) {
      Expr* e = p.constant_expression();
      idx = p.constant_int(e, "an array designator");
      p.expect("]", "missing bracket");
      if (t->kind != TypeKind::Array) {
        p.error_at(at, "[" + std::to_string(idx) + "] designates an element, but this is " + type_name(t));
        return -1;
      }
      if (idx < 0 || (t->count >= 0 && idx >= t->count) || idx > MAX_OBJECT_SIZE) {
        p.error_at(at, "designator [" + std::to_string(idx) + "] outside the array");
        return -1;
      }
    } else {
      p.advance();  // .
      if (!t->record_type() || p.tok().kind != Tok::Ident) {
        p.error_at(at, "." + (p.tok().kind == Tok::Ident ? p.tok().text : std::string()) +
                           " designates a member, but this is " + type_name(t));
        return -1;
      }
      const std::string name = p.tok().text;
      p.advance();
      const auto& ms = t->record->members;
      size_t k = 0;
      while (k < ms.size() && ms[k].name != name) ++k;
      if (k == ms.size()) {
        p.error_at(at, type_name(t) + " has no member " + name);
        return -1;
      }
      if (t->kind == TypeKind::Union) {
        in.member = &ms[k];
        // Choosing another union member drops any value read for the one chosen before.
        if (!in.elems.empty()) in.elems[0].reset();
        idx = 0;
      } else {
        idx = int64_t(k);
      }
    }
    // Chained designators such as `.a[1].b = 5` descend into the child slot. The outermost
    // position is returned, so the list goes on after it.
    if (p.is("[") || p.is(".")) {
      const Type* sub = elem_type(in, t, idx);
      Init* slot = child(in, idx, sub);
      designation(*slot, sub);
      return idx;
    }
    // A result of -1 makes braced_list stop the list; braced then skips to its "}".
    if (!p.expect("=", "missing '=' after the designator")) return -1;
    element(in, t, idx);
    return idx;
  }

  // After an error inside a list: on past the "}" that closes it.
  void skip_list() {
    // Counts brackets so that a "}" closing an inner list is not taken for the end of this one.
    int nest = 0;
    while (!p.at_end()) {
      if (p.is("{") || p.is("(") || p.is("[")) {
        ++nest;
      } else if (p.is(")") || p.is("]")) {
        if (nest > 0) --nest;
      } else if (p.is("}")) {
        if (nest == 0) {
          p.advance();
          return;
        }
        --nest;
      } else if (p.is(";") && nest == 0) {
        return;  // the list was not closed: the declaration ends here
      }
      p.advance();
    }
  }

  // After "{": the list up to and with its "}".
  void braced(Init& in, const Type* t) {
    braced_list(in, t);
    // After an error, the rest of the list is skipped so the enclosing reader goes on after its
    // "}".
    if (p.panic) skip_list();
  }

  void braced_list(Init& in, const Type* t) {
    const Pos at = p.pos();
    if (!aggregate(t)) {
      // A scalar in braces: `int x = { 5 };`
      if (p.is("}")) {
        p.error_at(at, "value missing");
      } else {
        scalar_value(in, t);
        if (p.accept(",") && !p.is("}")) p.error_at(p.pos(), "excess elements in a scalar initializer");
      }
      if (!p.panic) p.expect("}", "missing closing bracket");
      return;
    }
    if (char_array(t) && p.tok().kind == Tok::String) {
      // `char s[] = { "AB" }` is the string itself.
      size_t k = 0;
      while (p.tok(k).kind == Tok::String) ++k;
      // The strings are taken as the array's value only when they fill the whole list, with an
      // optional trailing comma. `{ "AB", 'C' }` goes to the element loop instead.
      if (p.is("}", k) || (p.is(",", k) && p.is("}", k + 1))) {
        string_value(in, t);
        if (p.panic) return;
        p.accept(",");
        p.expect("}", "missing closing bracket");
        return;
      }
    }
    const int64_t n = positions(t);
    int64_t idx = 0;
    bool any = false;
    // Positional values go on from the last designator: `{[3] = 1, 2}` puts 2 at position 4.
    while (!p.is("}") && !p.at_end()) {
      any = true;
      if (p.is("[") || p.is(".")) {
        idx = designation(in, t);
        if (idx < 0) return;
      } else {
        if (n >= 0 && idx >= n) {
          p.error_at(p.pos(), t->kind == TypeKind::Array ? "excess elements in array initializer"
                                                         : "excess elements in " + type_name(t) + " initializer");
          return;
        }
        if (p.is(",")) {
          p.error_at(p.pos(), "value missing");
          return;
        }
        element(in, t, idx);
      }
      if (p.panic) return;
      ++idx;
      // A trailing comma as in `{1, 2,}` ends the loop at the "}".
      if (!p.accept(",")) break;
    }
    if (!any) p.error_at(at, "empty initializer: give at least one value");
    if (!p.panic) p.expect("}", "missing closing bracket");
  }
};

}  // namespace

// leave is called on both paths, matching the enter call.
std::unique_ptr<Init> Parser::initializer(const Type* type, bool static_storage) {
  Reader r{*this, static_storage};
  auto in = new_init(type, pos());
  if (!enter(pos())) {
    leave();
    return in;
  }
  if (accept("{")) {
    r.braced(*in, type);
  } else if (char_array(type) && tok().kind == Tok::String) {
    r.string_value(*in, type);
  } else if (type->kind == TypeKind::Array) {
    error_at(pos(), "the initial values of an array go between braces");
  } else {
    r.scalar_value(*in, type);
  }
  leave();
  return in;
}

// `char s[] = "abc"` gets 4 elements, counting the zero. `int a[] = {1, 2, 3}` gets 3, and `{[9] =
// 0}` gets 10, because elems grew to the designated index. An array over MAX_OBJECT_SIZE bytes is
// reported and given 1 element so reading can go on. The incomplete type's qualifiers are kept.
const Type* Parser::complete_from_init(const Type* type, const Init& init) {
  if (type->kind != TypeKind::Array || type->count >= 0) return type;
  int64_t n = init.expr && init.expr->op == Op::Str ? int64_t(init.expr->text.size()) + 1
                                                     : int64_t(init.elems.size());
  // With no values the array stays incomplete.
  if (n <= 0) return type;
  if (n * type->base->size > MAX_OBJECT_SIZE) {
    error_at(init.pos, "array too large: " + std::to_string(n * type->base->size) + " bytes");
    n = 1;
  }
  return types.qualified(types.array_of(type->base, int32_t(n)), type->is_const, type->is_volatile);
}

}  // namespace keldra::parse
