// Expressions: every operand typed, every implicit conversion made a Cast.
#include "compiler.h"
#include "fold.h"
#include "parse_impl.h"

namespace keldra::parse {

namespace {


// Only types for which Type::integer() holds count as arithmetic, so every number check in this
// file accepts exactly those types.
bool is_arith(const Type* t) { return t->integer(); }

// The value an array or function designator stands for.
const Type* decay(TypeTable& types, const Type* t) {
  // An array of T becomes a pointer to its element type, so a char[10] operand is treated as char*
  // by every check that calls decay().
  if (t->kind == TypeKind::Array) return types.pointer_to(t->base);
  // A function designator becomes a pointer to that same function type, which lets calls,
  // comparisons and assignments treat it like any other pointer.
  if (t->kind == TypeKind::Function) return types.pointer_to(t);
  return t;
}

// One row of the binary operator table: its spelling, the node operator it builds, and its
// precedence, where a higher number binds tighter.
struct BinaryRow {
  const char* text;
  Op op;
  int prec;
};

// Precedence runs from 1 for || to 10 for * / %. binary() climbs it, so in a + b * c the product
// is built first because 10 > 9.
constexpr BinaryRow BINARY_ROWS[] = {
    {"||", Op::LogOr, 1}, {"&&", Op::LogAnd, 2}, {"|", Op::BitOr, 3},  {"^", Op::BitXor, 4},
    {"&", Op::BitAnd, 5}, {"==", Op::Eq, 6},     {"!=", Op::Ne, 6},    {"<", Op::Lt, 7},
    {"<=", Op::Le, 7},    {">", Op::Gt, 7},      {">=", Op::Ge, 7},    {"<<", Op::Shl, 8},
    {">>", Op::Shr, 8},   {"+", Op::Add, 9},     {"-", Op::Sub, 9},    {"*", Op::Mul, 10},
    {"/", Op::Div, 10},   {"%", Op::Mod, 10},
};

// Maps a compound assignment spelling to the arithmetic operator that assignment() stores as the
// OpAssign node's assign_op.
struct AssignRow {
  const char* text;
  Op op;
};

// Plain "=" is not listed because assignment() tests for it first. A punctuator that matches
// neither "=" nor a row here ends the assignment.
constexpr AssignRow ASSIGN_ROWS[] = {
    {"+=", Op::Add}, {"-=", Op::Sub}, {"*=", Op::Mul},    {"/=", Op::Div},    {"%=", Op::Mod},
    {"<<=", Op::Shl}, {">>=", Op::Shr}, {"&=", Op::BitAnd}, {"|=", Op::BitOr}, {"^=", Op::BitXor},
};

// Searches BINARY_ROWS for the spelling used in diagnostics. Operators that are not in that table
// print as "?".
const char* op_text(Op op) {
  for (const BinaryRow& r : BINARY_ROWS)
    if (r.op == op) return r.text;
  return "?";
}

// One character of a constant or string after a backslash; `k` stands after it.
int escape(const std::string& s, size_t& k) {
  // k is moved past the escape letter before the switch, so each case reads any digits that follow
  // from s[k]. On return, k points at the first unread character.
  const char ch = s[k++];
  switch (ch) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'a': return 7;
    case 'v': return 11;
    case 'x': {
      // \x takes any number of hex digits. The running value is masked to 12 bits so a long run
      // cannot overflow, and only the low byte is returned: \x141 gives 0x41.
      int v = 0, n = 0;
      while (k < s.size() && std::isxdigit(static_cast<unsigned char>(s[k]))) {
        const char d = s[k++];
        // OR-ing with 0x20 lowercases A-F, so upper and lower case hex digits both map to 10..15.
        v = ((v << 4) | (d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10)) & 0xFFF;
        ++n;
      }
      // A \x with no hex digits after it stands for the letter x itself.
      return n ? v & 0xFF : 'x';
    }
    default:
      // An octal escape takes at most three digits, so "\1012" stops after 101 and leaves the 2 as
      // a plain character. The byte mask turns \777 (511) into 255.
      if (ch >= '0' && ch <= '7') {
        int v = ch - '0';
        for (int n = 1; n < 3 && k < s.size() && s[k] >= '0' && s[k] <= '7'; ++n) v = v * 8 + (s[k++] - '0');
        return v & 0xFF;
      }
      // Every other escaped character stands for itself, including backslash and both quote marks.
      return static_cast<unsigned char>(ch);
  }
}

// The bytes between the quotes of a string or character constant.
std::string unquote(const std::string& text) {
  std::string out;
  // Text shorter than two characters has no pair of quotes to strip, so it yields an empty result.
  if (text.size() < 2) return out;
  const std::string body = text.substr(1, text.size() - 2);
  for (size_t k = 0; k < body.size();) {
    // A backslash that is the last character of the body has nothing to escape and is copied as
    // is.
    if (body[k] == '\\' && k + 1 < body.size()) {
      ++k;
      out += char(escape(body, k));
    } else {
      out += body[k++];
    }
  }
  return out;
}

}  // namespace

Expr* Parser::number(int64_t v, const Type* t, const Pos& p) {
  Expr* e = u.new_expr(Op::Num, t, p);
  // The stored value passes through fold::wrap for type t. convert() relies on this when it
  // re-creates an integer constant in a new type instead of wrapping it in a Cast.
  e->value = fold::wrap(v, t);
  return e;
}

// The placeholder after an error is int 0. Parsing can then go on, and later checks see an
// ordinary scalar instead of a missing node.
Expr* Parser::error_expr(const Pos& p) { return number(0, types.int_type, p); }

bool Parser::is_null_constant(const Expr* e) const {
  // A null pointer constant is an integer Num equal to 0, or a cast to void* of a Num whose value
  // is 0. So (void*)0 qualifies and (void*)1 does not.
  if (e->op == Op::Num && e->type->integer()) return e->value == 0;
  if (e->op == Op::Cast && e->type->kind == TypeKind::Pointer &&
      e->type->base->kind == TypeKind::Void && e->lhs->op == Op::Num)
    return e->lhs->value == 0;
  return false;
}

bool Parser::is_lvalue(const Expr* e) const {
  switch (e->op) {
    // A Var is an lvalue only when it names an object, not a function. A Deref is an lvalue unless
    // it yields a function. A Member follows its base: a direct member is an lvalue when the base
    // is one or is a Deref, and a member of a member recurses to the outer base.
    case Op::Var: return e->object != nullptr;
    case Op::Deref: return e->type->kind != TypeKind::Function;
    case Op::Member: return e->lhs->op != Op::Member ? is_lvalue(e->lhs) || e->lhs->op == Op::Deref
                                                    : is_lvalue(e->lhs);
    default: return false;
  }
}

Expr* Parser::value(Expr* e) {
  // A void result can never serve as a value. When the culprit is a direct call, the message names
  // the callee, and an int 0 takes the node's place so callers never see void.
  if (e->type->kind == TypeKind::Void) {
    if (e->op == Op::Call && e->lhs->op == Op::Var && e->lhs->function)
      error_at(e->pos, "the value of " + e->lhs->function->name + " is used, but it returns void");
    else
      error_at(e->pos, "a void value used");
    Expr* n = error_expr(e->pos);
    return n;
  }
  return e;
}

Expr* Parser::scalar(Expr* e, const char* what) {
  // Used for the operands of ! and ?:. After value(), arrays and functions pass because their
  // decayed type is a pointer. `what` names the operator in the message.
  e = value(e);
  if (!decay(types, e->type)->scalar()) {
    error_at(e->pos, std::string(what) + " needs a number or a pointer, not " + type_name(e->type));
    return error_expr(e->pos);
  }
  return e;
}

Expr* Parser::convert(Expr* e, const Type* to) {
  // Returns e itself when no conversion is needed. For a void target that means the source is
  // already void. Otherwise the decayed source must match `to` under same_type with the false
  // flag, and both sides must agree on is_enum. An array whose decayed pointer equals `to` is
  // therefore returned unchanged.
  const Type* from = decay(types, e->type);
  if (to->kind == TypeKind::Void) {
    if (e->type->kind == TypeKind::Void) return e;
  } else if (same_type(from, to, false) && from->is_enum == to->is_enum) {
    return e;
  }
  // Integer constants are rebuilt as a new Num of the target type instead of being wrapped in a
  // Cast, so number() applies fold::wrap to the new type right away.
  if (e->op == Op::Num && to->integer()) return number(e->value, types.unqualified(to), e->pos);
  Expr* c = u.new_expr(Op::Cast, types.unqualified(to), e->pos);
  c->lhs = e;
  return c;
}

Expr* Parser::assign_convert(Expr* e, const Type* to, const char* what) {
  // Conversion rules for assignment and arguments, tried in order: integer to integer, anything
  // into a pointer, pointer to integer, then identical structures. Anything else is an error that
  // yields int 0.
  e = value(e);
  const Type* from = decay(types, e->type);
  const Type* plain = types.unqualified(to);
  if (is_arith(plain) && is_arith(from)) return convert(e, plain);
  // The old dialect mixes pointers and integers freely (a function's implicit int result
  // holds a pointer, `p = 0x8000`, `fp = f` with an int fp), and const was never enforced
  // through pointers: only pointers to different types are worth a word.
  if (plain->kind == TypeKind::Pointer) {
    if (from->kind == TypeKind::Pointer) {
      const Type* a = plain->base;
      const Type* b = from->base;
      // Pointer to pointer warns only when neither base is void and the bases still differ after
      // qualifiers are dropped. So const char* into char* passes silently, and the conversion is
      // made either way.
      if (!same_type(types.unqualified(a), types.unqualified(b), false) &&
          a->kind != TypeKind::Void && b->kind != TypeKind::Void)
        warning_at(e->pos, std::string("incompatible pointer types in ") + what + ": " +
                               type_name(from) + " given, " + type_name(plain) + " expected");
      return convert(e, plain);
    }
    // An integer assigned to a pointer is accepted without any diagnostic.
    if (is_arith(from)) return convert(e, plain);
  }
  // A pointer assigned to an integer is likewise accepted without any diagnostic.
  if (is_arith(plain) && from->kind == TypeKind::Pointer) return convert(e, plain);
  // A structure or union is passed through unchanged when its unqualified type matches the
  // target's.
  if (plain->record_type() && same_type(plain, types.unqualified(from), false)) return e;
  error_at(e->pos, std::string("cannot convert ") + type_name(e->type) + " to " + type_name(to) +
                       " in " + what);
  return error_expr(e->pos);
}

// Declared ahead because binary() reads its operands through it, and cast_expression reaches back
// into expression() through unary, postfix and primary.
static Expr* cast_expression(Parser& p);

// --- binary operators ----------------------------------------------------------------------------

static Expr* make_binary(Parser& p, Op op, Expr* a, Expr* b, const Pos& at) {
  TypeTable& T = p.types;
  // Both operands are made values and decayed before any check. bad() reports the decayed types
  // and returns int 0. node() places the new node at the operator's position.
  a = p.value(a);
  b = p.value(b);
  const Type* ta = decay(T, a->type);
  const Type* tb = decay(T, b->type);
  auto bad = [&]() {
    p.error_at(at, std::string("'") + op_text(op) + "' cannot take " + type_name(ta) + " and " +
                       type_name(tb));
    return p.error_expr(at);
  };
  auto node = [&](Op o, const Type* t, Expr* l, Expr* r) {
    Expr* e = p.u.new_expr(o, t, at);
    e->lhs = l;
    e->rhs = r;
    return e;
  };
  switch (op) {
    case Op::LogAnd:
    case Op::LogOr:
      // && and || accept any two scalars, including pointers, without converting them, and the
      // result is always int.
      if (!ta->scalar() || !tb->scalar()) return bad();
      return node(op, T.int_type, a, b);
    case Op::Add:
      // For pointer + integer, the integer is converted to int and the result keeps the pointer
      // type. An element of negative size or of function type breaks out to the final bad().
      if (is_arith(tb) && ta->kind == TypeKind::Pointer) {
        if (ta->base->size < 0 || ta->base->kind == TypeKind::Function) break;
        return node(op, ta, a, p.convert(b, T.int_type));
      }
      if (is_arith(ta) && tb->kind == TypeKind::Pointer) {
        if (tb->base->size < 0 || tb->base->kind == TypeKind::Function) break;
        return node(op, tb, b, p.convert(a, T.int_type));  // the pointer goes left
      }
      // Two integers, and any pointer pairing not caught above, fall into the shared arithmetic
      // path. A pointer then fails the is_arith test there and is reported.
      [[fallthrough]];
    case Op::Mul:
    case Op::Div:
    case Op::Mod:
    case Op::BitAnd:
    case Op::BitOr:
    case Op::BitXor:
      if (op == Op::Sub) break;
      if (!is_arith(ta) || !is_arith(tb)) return bad();
      {
        // common_type picks the operation type, and both children are converted to it, so the node
        // and its operands always share one type.
        const Type* t = common_type(T, ta, tb);
        return node(op, t, p.convert(a, t), p.convert(b, t));
      }
    case Op::Sub:
      // For pointer - integer, the same rules as pointer + integer apply, including the error on
      // an element of negative size or of function type.
      if (ta->kind == TypeKind::Pointer && is_arith(tb)) {
        if (ta->base->size < 0 || ta->base->kind == TypeKind::Function) break;
        return node(op, ta, a, p.convert(b, T.int_type));
      }
      if (ta->kind == TypeKind::Pointer && tb->kind == TypeKind::Pointer) {
        // Pointer difference requires bases that match after qualifiers are dropped, and an
        // element of positive size. For example, int* minus int* gives int, while char* minus int*
        // is rejected.
        if (!same_type(T.unqualified(ta->base), T.unqualified(tb->base), false) ||
            ta->base->size <= 0)
          return bad();
        return node(op, T.int_type, a, b);
      }
      if (!is_arith(ta) || !is_arith(tb)) return bad();
      {
        const Type* t = common_type(T, ta, tb);
        return node(op, t, p.convert(a, t), p.convert(b, t));
      }
    case Op::Shl:
    case Op::Shr: {
      if (!is_arith(ta) || !is_arith(tb)) return bad();
      // A shift takes the promoted type of its left operand. The right operand is promoted on its
      // own, so the right side's type never changes the type of the result.
      const Type* t = promoted(T, ta);
      return node(op, t, p.convert(a, t), p.convert(b, promoted(T, tb)));
    }
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge:
    case Op::Eq:
    case Op::Ne: {
      // Two integers are compared in their common type, and every comparison yields int.
      if (is_arith(ta) && is_arith(tb)) {
        const Type* t = common_type(T, ta, tb);
        return node(op, T.int_type, p.convert(a, t), p.convert(b, t));
      }
      const bool equality = op == Op::Eq || op == Op::Ne;
      if (ta->kind == TypeKind::Pointer && tb->kind == TypeKind::Pointer) {
        const bool same = same_type(T.unqualified(ta->base), T.unqualified(tb->base), false);
        const bool voids = ta->base->kind == TypeKind::Void || tb->base->kind == TypeKind::Void;
        // Pointers to different bases draw a warning, except under == or != when one side is
        // void*. The node is still built, with the right pointer cast to the left's type when the
        // bases differ.
        if (!same && !(equality && voids))
          p.warning_at(at, "comparison of " + type_name(ta) + " and " + type_name(tb));
        return node(op, T.int_type, a, same ? b : p.convert(b, ta));
      }
      // A pointer and an integer compare as two pointers (unsigned), as they always did.
      if (ta->kind == TypeKind::Pointer && is_arith(tb)) return node(op, T.int_type, a, p.convert(b, ta));
      // With the integer on the left, it is the left operand that is cast to the right side's
      // pointer type.
      if (tb->kind == TypeKind::Pointer && is_arith(ta)) return node(op, T.int_type, p.convert(a, tb), b);
      return bad();
    }
    default: break;
  }
  return bad();
}

// binary = cast { op cast }, by precedence climbing
static Expr* binary(Parser& p, int min_prec) {
  // Reads one cast operand, then loops while the next punctuator is a binary operator of
  // precedence at least min_prec. The right operand is parsed at prec+1, so operators of one level
  // group left: a - b - c becomes (a - b) - c.
  Expr* lhs = cast_expression(p);
  for (;;) {
    const Token& t = p.tok();
    if (t.kind != Tok::Punct) return lhs;
    const BinaryRow* row = nullptr;
    // Spellings must match exactly, so "<<=" matches no row. It ends the binary expression and is
    // left for assignment().
    for (const BinaryRow& r : BINARY_ROWS)
      if (t.text == r.text) row = &r;
    if (!row || row->prec < min_prec) return lhs;
    const Pos at = t.pos;
    p.advance();
    // enter() and leave() are paired around each nested parse. When enter() fails, leave() is
    // still called to keep them balanced, and the left operand is returned with the operator
    // already consumed.
    if (!p.enter(at)) {
      p.leave();
      return lhs;
    }
    Expr* rhs = binary(p, row->prec + 1);
    p.leave();
    lhs = make_binary(p, row->op, lhs, rhs, at);
  }
}

// --- unary and postfix ---------------------------------------------------------------------------

static Expr* unary(Parser& p);
static Expr* postfix(Parser& p);

// cast = "(" type ")" cast | unary
static Expr* cast_expression(Parser& p) {
  // A "(" begins a cast only when the token after it starts a declaration. Any other parenthesis
  // is left to primary() as a grouped expression.
  if (p.is("(") && p.starts_declaration(1)) {
    const Pos at = p.pos();
    p.advance();
    const Type* to = p.read_type_name();
    p.expect(")", "missing closing paren");
    // The form "(type){" is refused at once, before any operand is parsed.
    if (p.is("{")) {
      p.error_at(p.pos(), "compound literals are not supported");
      return p.error_expr(at);
    }
    if (!p.enter(at)) {
      p.leave();
      return p.error_expr(at);
    }
    Expr* e = cast_expression(p);
    p.leave();
    // A cast to void accepts any operand, even void or a structure, and wraps it without
    // conversion.
    if (to->kind == TypeKind::Void) {
      Expr* c = p.u.new_expr(Op::Cast, p.types.void_type, at);
      c->lhs = e;
      return c;
    }
    e = p.value(e);
    const Type* from = decay(p.types, e->type);
    if (!to->scalar()) {
      p.error_at(at, "cast to " + type_name(to) + ": only to a number, a pointer or void");
      return p.error_expr(at);
    }
    if (!from->scalar()) {
      p.error_at(at, "cast of " + type_name(e->type) + " to " + type_name(to));
      return p.error_expr(at);
    }
    Expr* r = p.convert(e, to);
    // When convert() hands back the operand unchanged, a Cast node is still added, so (int)x
    // cannot stand on the left of an assignment.
    if (r == e) {
      // An explicit cast is never an lvalue, even to the same type.
      r = p.u.new_expr(Op::Cast, p.types.unqualified(to), at);
      r->lhs = e;
    }
    // Even a constant that convert() re-created in the new type takes the position of the opening
    // parenthesis.
    r->pos = at;
    return r;
  }
  return unary(p);
}

// The #inc/#def data an element write would reach: it lies in ROM (vdc and vram, the video
// ports, are written).
static bool writes_far_data(const Expr* e) {
  // Only element writes are recognised here: *a, or a[i], which postfix() stores as a Deref of an
  // Add. The array must be a Var whose object is flagged far.
  if (e->op != Op::Deref) return false;
  // For a[i], the array variable is the left child of the Add, because postfix() always puts the
  // pointer operand on the left.
  const Expr* a = e->lhs->op == Op::Add ? e->lhs->lhs : e->lhs;
  return a->op == Op::Var && a->object && a->object->far && a->object->name != "vdc" &&
         a->object->name != "vram";
}

// Shared by prefix and postfix ++ and --. The operand must be a non-array lvalue that is neither
// const nor far data, and it must be a scalar.
static Expr* step(Parser& p, Op op, Expr* e, const Pos& at) {
  if (!p.is_lvalue(e) || e->type->kind == TypeKind::Array) {
    p.error_at(at, "must be lvalue");
    return p.error_expr(at);
  }
  if (e->type->is_const || writes_far_data(e)) {
    p.error_at(at, writes_far_data(e) ? "const arrays can't be written" : "a const changed by ++ or --");
    return p.error_expr(at);
  }
  const Type* t = e->type;
  // A pointer to an element of unknown or zero size cannot be stepped, but void* is allowed and
  // steps by one.
  if (!t->scalar() || (t->kind == TypeKind::Pointer && t->base->size <= 0 && t->base->kind != TypeKind::Void)) {
    p.error_at(at, std::string(op == Op::PreInc || op == Op::PostInc ? "++" : "--") + " of " + type_name(t));
    return p.error_expr(at);
  }
  Expr* n = p.u.new_expr(op, p.types.unqualified(t), at);
  n->lhs = e;
  // value holds the step amount: the element size for pointers, so a pointer to a 4-byte type
  // moves by 4, and 1 for void* and for integers.
  n->value = t->kind == TypeKind::Pointer ? (t->base->size > 0 ? t->base->size : 1) : 1;
  return n;
}

// unary = ("++" | "--") unary | ("-" | "+" | "~" | "!" | "*" | "&") cast | "sizeof" ... | postfix
static Expr* unary(Parser& p) {
  const Pos at = p.pos();
  // When enter() fails, the current token is skipped so the caller always makes progress, and int
  // 0 is returned.
  if (!p.enter(at)) {
    p.leave();
    p.advance();
    return p.error_expr(at);
  }
  // The guard calls leave() on every return path after a successful enter(), including the early
  // error returns below.
  struct Leave {
    Parser& p;
    ~Leave() { p.leave(); }
  } guard{p};
  TypeTable& T = p.types;
  // The operand of prefix ++ or -- is itself a unary, so ++*p and ++ ++x both parse.
  if (p.accept("++")) return step(p, Op::PreInc, unary(p), at);
  if (p.accept("--")) return step(p, Op::PreDec, unary(p), at);
  if (p.is_word("sizeof")) {
    p.advance();
    const Type* t;
    Pos where = p.pos();
    // sizeof with a type in parentheses reads the type directly. sizeof (x) with an expression
    // goes through unary(), where primary() handles the parentheses.
    if (p.is("(") && p.starts_declaration(1)) {
      p.advance();
      t = p.read_type_name();
      p.expect(")", "missing closing paren");
    } else {
      // const_context is restored after the operand, so whatever the operand's parse leaves in it
      // does not leak out.
      const bool was = p.const_context;
      Expr* e = unary(p);
      p.const_context = was;
      where = e->pos;
      if (e->op == Op::Member && e->member && e->member->bit_width) {
        p.error_at(where, "sizeof of a bit-field");
        return p.error_expr(at);
      }
      // Only the operand's own type is used, and it is not decayed, so sizeof of a char[10] array
      // is 10. The operand's tree is dropped.
      t = e->type;
    }
    // Functions, void and types of negative size are rejected, but an unsigned 0 is still returned
    // so that surrounding expressions keep parsing.
    if (t->kind == TypeKind::Function || t->kind == TypeKind::Void || t->size < 0) {
      p.error_at(where, "sizeof of " + type_name(t) + ": its size is not known");
      return p.number(0, T.uint_type, at);
    }
    return p.number(t->size, T.uint_type, at);
  }
  if (p.tok().kind == Tok::Punct) {
    const std::string w = p.tok().text;
    if (w == "-" || w == "+" || w == "~" || w == "!" || w == "*" || w == "&") {
      p.advance();
      // The operand of these operators is a cast expression, so -(int)c and *(char*)p parse.
      Expr* e = cast_expression(p);
      if (w == "&") {
        // Taking &f of a function marks it address_taken and builds the Addr node without the
        // lvalue check.
        if (e->op == Op::Var && e->function) {
          e->function->address_taken = true;
        } else if (e->op == Op::Member && e->member && e->member->bit_width) {
          p.error_at(at, "the address of a bit-field");
          return p.error_expr(at);
        } else if (!p.is_lvalue(e)) {
          p.error_at(at, "illegal address");
          return p.error_expr(at);
        } else if (e->op == Op::Var && e->object) {
          if (e->object->storage == Storage::Register) {
            p.error_at(at, "the address of register variable " + e->object->name);
            return p.error_expr(at);
          }
          e->object->address_taken = true;
        }
        // &*p reduces to p itself when p is a pointer and the dereference does not yield a
        // function.
        if (e->op == Op::Deref && e->lhs->type->kind == TypeKind::Pointer &&
            e->type->kind != TypeKind::Function)
          return e->lhs;  // &*p is p
        // &a on an array gives a pointer to the whole array type, not a pointer to its element.
        Expr* n = p.u.new_expr(Op::Addr, T.pointer_to(e->type), at);
        n->lhs = e;
        return n;
      }
      if (w == "*") {
        e = p.value(e);
        const Type* t = decay(T, e->type);
        if (t->kind != TypeKind::Pointer) {
          p.error_at(at, "* of " + type_name(e->type) + ", which is no pointer");
          return p.error_expr(at);
        }
        // *f on a pointer to a function returns the pointer itself, so (*fp)() and fp() build the
        // same tree.
        if (t->base->kind == TypeKind::Function) return e;  // *f is f: a designator again
        Expr* n = p.u.new_expr(Op::Deref, t->base, at);
        n->lhs = e;
        // The Deref node is made before the void check. On a void base, int 0 is returned in its
        // place.
        if (t->base->kind == TypeKind::Void) {
          p.error_at(at, "* of a void pointer: cast it to a pointer to a type first");
          return p.error_expr(at);
        }
        return n;
      }
      if (w == "!") {
        e = p.scalar(e, "!");
        Expr* n = p.u.new_expr(Op::LogNot, T.int_type, at);
        n->lhs = e;
        return n;
      }
      // For -, + and ~, the operand must be an integer and is promoted first. Unary + returns the
      // promoted operand with no node of its own.
      e = p.value(e);
      if (!is_arith(e->type)) {
        p.error_at(at, "'" + w + "' of " + type_name(e->type));
        return p.error_expr(at);
      }
      const Type* t = promoted(T, e->type);
      e = p.convert(e, t);
      if (w == "+") return e;
      Expr* n = p.u.new_expr(w == "-" ? Op::Neg : Op::BitNot, t, at);
      n->lhs = e;
      return n;
    }
  }
  return postfix(p);
}

static Expr* member_access(Parser& p, Expr* base, bool arrow, const Pos& at) {
  TypeTable& T = p.types;
  const Type* t = base->type;
  if (arrow) {
    // With ->, the base becomes an explicit Deref of the pointer, so p->m is stored as (*p).m and
    // is_lvalue() treats it through that Deref.
    base = p.value(base);
    t = decay(T, base->type);
    if (t->kind != TypeKind::Pointer || !t->base->record_type()) {
      p.error_at(at, "'->' needs a pointer to a structure or union, not " + type_name(base->type));
      return p.error_expr(at);
    }
    Expr* d = p.u.new_expr(Op::Deref, t->base, at);
    d->lhs = base;
    base = d;
    t = t->base;
  } else if (!t->record_type()) {
    p.error_at(at, "'.' needs a structure or union, not " + type_name(t));
    return p.error_expr(at);
  }
  if (p.tok().kind != Tok::Ident) {
    p.error_at(p.pos(), "member name expected");
    return p.error_expr(at);
  }
  const std::string name = p.tok().text;
  const Pos npos = p.pos();
  p.advance();
  // Completeness is checked only after the member name is consumed, so the error points at the
  // name.
  if (!t->record->complete) {
    p.error_at(npos, type_name(t) + " is incomplete here");
    return p.error_expr(at);
  }
  const Member* m = t->record->find(name);
  if (!m) {
    p.error_at(npos, type_name(t) + " has no member " + name);
    return p.error_expr(at);
  }
  const Type* mt = m->type;
  // The qualifiers of the structure carry over to the member, so a member of a const struct is
  // const and assignment() refuses it.
  if (t->is_const || t->is_volatile)
    mt = T.qualified(mt, mt->is_const || t->is_const, mt->is_volatile || t->is_volatile);
  Expr* e = p.u.new_expr(Op::Member, mt, npos);
  e->lhs = base;
  e->member = m;
  return e;
}

static Expr* call(Parser& p, Expr* callee, const Pos& at) {
  TypeTable& T = p.types;
  std::vector<Expr*> args;
  // Each argument is parsed as an assignment, so commas separate arguments instead of forming
  // comma expressions.
  if (!p.is(")")) {
    for (;;) {
      args.push_back(p.assignment());
      if (!p.accept(",")) break;
    }
  }
  p.expect(")", "missing closing paren");
  callee = p.value(callee);
  // An int callee is converted to a pointer to a newly added function type that returns int.
  if (callee->type->kind == TypeKind::Int) {
    // The old dialect's function pointer: an int holding a function's address.
    Type f;
    f.kind = TypeKind::Function;
    f.size = 0;
    f.base = T.int_type;
    callee = p.convert(callee, T.pointer_to(T.add(f)));
  }
  const Type* ft = callee->type;
  // A call through a pointer uses the pointee's function type for its checks and its result.
  if (ft->kind == TypeKind::Pointer && ft->base->kind == TypeKind::Function) ft = ft->base;
  if (ft->kind != TypeKind::Function) {
    p.error_at(at, "invalid or unsupported function call: " + type_name(callee->type) + " is no function");
    return p.error_expr(at);
  }
  Function* direct = callee->op == Op::Var ? callee->function : nullptr;
  // Any call that is not a direct call by name marks the enclosing function's
  // calls_through_pointer.
  if (!direct && p.fn) p.fn->calls_through_pointer = true;
  const std::string who = direct ? direct->name : "the function pointer";
  if (ft->prototype) {
    const size_t n = ft->params.size();
    // A wrong argument count is reported, but the arguments are still converted and the Call is
    // still built.
    if (args.size() < n || (!ft->variadic && args.size() > n)) {
      p.error_at(at, who + " takes " + (ft->variadic ? "at least " : "") + std::to_string(n) +
                         (n == 1 ? " argument, not " : " arguments, not ") + std::to_string(args.size()));
    }
  }
  for (size_t k = 0; k < args.size(); ++k) {
    // Arguments that match a prototype parameter use assignment rules. Extra variadic arguments,
    // and every argument to an unprototyped function, get integer promotion, while arrays and
    // functions become pointers through convert().
    if (ft->prototype && k < ft->params.size()) {
      args[k] = p.assign_convert(args[k], ft->params[k].type, "an argument");
    } else {
      Expr* a = p.value(args[k]);
      const Type* t = decay(T, a->type);
      args[k] = p.convert(a, is_arith(t) ? promoted(T, t) : t);
    }
  }
  // The Call node takes the function's return type, its base.
  Expr* e = p.u.new_expr(Op::Call, ft->base, at);
  e->lhs = callee;
  e->args = std::move(args);
  return e;
}

// The pseudo-functions of the dialect and the built-ins <stdarg.h> names.
static Expr* builtin(Parser& p, const std::string& name, const Pos& at) {
  TypeTable& T = p.types;
  p.advance();  // (
  // bank(), vram() and pal() take exactly one identifier naming an object or a function, followed
  // by ")". The node is an int Builtin with that Var as its only argument.
  if (name == "bank" || name == "vram" || name == "pal") {
    Expr* e = p.u.new_expr(Op::Builtin, T.int_type, at);
    e->text = name;
    Symbol* s = p.tok().kind == Tok::Ident ? p.lookup(p.tok().text) : nullptr;
    // p.is(")", 1) looks one token past the identifier, so both tokens are checked before either
    // is consumed.
    if (!s || (s->kind != Symbol::ObjectSym && s->kind != Symbol::FunctionSym) || !p.is(")", 1)) {
      p.error_at(p.pos(), "invalid identifier: " + name + "() takes the name of a data array or a function");
      return p.error_expr(at);
    }
    // The Var is built while the identifier is still current. The two advances then consume it and
    // the ")".
    Expr* v = p.u.new_expr(Op::Var, s->object ? s->object->type : s->function->type, p.pos());
    v->object = s->object;
    v->function = s->function;
    p.advance();
    p.advance();
    e->args.push_back(v);
    return e;
  }
  if (name == "__builtin_va_start" || name == "__builtin_va_arg" || name == "__builtin_va_end") {
    Expr* ap = p.assignment();
    // The va_list operand must be an lvalue of exactly char*. substr(10) drops the "__builtin_"
    // prefix so the message says va_start, va_arg or va_end.
    if (!p.is_lvalue(ap) || !same_type(ap->type, T.pointer_to(T.char_type), false)) {
      p.error_at(ap->pos, name.substr(10) + " needs a va_list variable");
      p.recover();
      return p.error_expr(at);
    }
    if (name == "__builtin_va_end") {
      p.expect(")", "missing closing paren");
      // va_end builds no node of its own: it becomes a void Cast of the va_list.
      Expr* e = p.u.new_expr(Op::Cast, T.void_type, at);
      e->lhs = ap;
      return e;
    }
    p.expect(",", "missing ,");
    if (name == "__builtin_va_start") {
      Expr* last = p.assignment();
      p.expect(")", "missing closing paren");
      if (!p.fn || !p.fn->type->variadic) {
        p.error_at(at, "va_start outside a function with '...'");
        return p.error_expr(at);
      }
      // The second argument must be the very Var of the current function's last named parameter,
      // not merely any parameter.
      if (last->op != Op::Var || !last->object || p.fn->params.empty() || p.fn->params.back() != last->object) {
        p.error_at(last->pos, "va_start needs the last named parameter");
        return p.error_expr(at);
      }
      Expr* e = p.u.new_expr(Op::VaStart, T.void_type, at);
      e->lhs = ap;
      e->rhs = last;
      return e;
    }
    const Type* t = p.read_type_name();
    p.expect(")", "missing closing paren");
    // char draws a warning because call() promotes integer arguments that match no parameter, so
    // the value arrived as an int.
    if (t->kind == TypeKind::Char) p.warning_at(at, "va_arg of " + type_name(t) + ": the argument came as an int");
    if (t->kind == TypeKind::Void || t->size <= 0 || t->kind == TypeKind::Array) {
      p.error_at(at, "va_arg of " + type_name(t));
      return p.error_expr(at);
    }
    Expr* e = p.u.new_expr(Op::VaArg, T.unqualified(t), at);
    e->lhs = ap;
    return e;
  }
  return nullptr;
}

// A number as written: its value and C's type (or, in a file without long, the dialect's).
static Expr* number_token(Parser& p, const Token& t) {
  TypeTable& T = p.types;
  const std::string& s = t.text;
  size_t k = 0;
  int base = 10;
  // A 0x prefix selects base 16 and any other leading 0 selects base 8. Scanning stops at the
  // first character that is not a digit of the base, and anything left must be a valid suffix.
  if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    k = 2;
  } else if (s.size() > 1 && s[0] == '0') {
    base = 8;
    k = 1;
  }
  uint64_t v = 0;
  bool too_big = false, digits = false, bad = false;
  for (; k < s.size(); ++k) {
    const char ch = s[k];
    int d;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (base == 16 && std::isxdigit(static_cast<unsigned char>(ch))) d = (ch | 0x20) - 'a' + 10;
    else break;
    // A digit too large for the base, such as 8 or 9 in octal, marks the number bad, but scanning
    // goes on so that the whole token is consumed.
    if (d >= base) bad = true;
    v = v * base + d;
    digits = true;
    // too_big is set as soon as the value passes 32 bits. A longer token can still grow v, but it
    // will be refused.
    if (v > 0xFFFFFFFFull) too_big = true;
  }
  // A lone "0" is read as the octal prefix with no digits after it, so it is counted as having
  // digits.
  if (base == 8 && !digits) digits = true;  // "0"
  bool is_u = false;
  int n_l = 0;
  // A suffix may hold at most one u and one l, in either order and either case. "ll", "uu" or any
  // other letter makes the number bad.
  for (; k < s.size(); ++k) {
    const char ch = s[k] | 0x20;
    if (ch == 'u' && !is_u) is_u = true;
    else if (ch == 'l' && n_l == 0) n_l = 1;
    else { bad = true; break; }
  }
  if (bad || !digits) {
    p.error_at(t.pos, "bad number " + s);
    return p.error_expr(t.pos);
  }
  if (too_big) {
    p.error_at(t.pos, "constant " + s + " does not fit 32 bits");
    return p.error_expr(t.pos);
  }
  // C typing applies when the file uses long or inside a constant expression. Otherwise the 16-bit
  // dialect rules apply.
  const bool c_rules = p.uses_long || p.const_context;
  const Type* type;
  if (!c_rules) {
    // The dialect: a number is an int that wraps, or unsigned with u; past 16 bits it
    // would be cut, so it is refused.
    if (v > 0xFFFF || n_l) {
      p.error_at(t.pos, "constant " + s + " does not fit 16 bits: a long constant needs the L suffix");
      return p.error_expr(t.pos);
    }
    type = is_u ? T.uint_type : T.int_type;
  } else if (n_l) {
    // Under C rules, 5L is long and 5UL is ulong. Without a suffix, 40000 is long while 0x9C40
    // (also 40000) is uint, because only non-decimal numbers may become unsigned at 16 bits.
    // 70000u is ulong.
    type = (is_u || v > 0x7FFFFFFF) ? T.ulong_type : T.long_type;
  } else if (is_u) {
    type = v <= 0xFFFF ? T.uint_type : T.ulong_type;
  } else if (v <= 0x7FFF) {
    type = T.int_type;
  } else if (base != 10 && v <= 0xFFFF) {
    type = T.uint_type;
  } else {
    type = v <= 0x7FFFFFFF ? T.long_type : T.ulong_type;
  }
  return p.number(int64_t(v), type, t.pos);
}

static Expr* primary(Parser& p) {
  const Token& t = p.tok();
  TypeTable& T = p.types;
  switch (t.kind) {
    case Tok::Number: {
      p.advance();
      return number_token(p, t);
    }
    case Tok::CharLit: {
      p.advance();
      const std::string bytes = unquote(t.text);
      if (bytes.empty()) {
        p.error_at(t.pos, "empty character constant");
        return p.error_expr(t.pos);
      }
      // Up to two characters are allowed, with the first in the high byte: 'AB' gives 0x4142.
      if (bytes.size() > 2) {
        p.error_at(t.pos, "character constant of more than two characters");
        return p.error_expr(t.pos);
      }
      int64_t v = static_cast<unsigned char>(bytes[0]);
      if (bytes.size() == 2) v = (v << 8) | static_cast<unsigned char>(bytes[1]);
      return p.number(v, T.int_type, t.pos);
    }
    case Tok::String: {
      std::string bytes;
      const Pos at = t.pos;
      // Adjacent string literals are joined after each one's escapes are resolved. One terminating
      // NUL is counted in the array size, so "ab" "c" is char[4].
      while (p.tok().kind == Tok::String) {
        bytes += unquote(p.tok().text);
        p.advance();
      }
      // A string that is too long is reported and replaced by an empty one, which gives char[1].
      if (bytes.size() >= size_t(MAX_OBJECT_SIZE)) {
        p.error_at(at, "string too long");
        bytes.resize(0);
      }
      Expr* e = p.u.new_expr(Op::Str, T.array_of(T.char_type, int32_t(bytes.size() + 1)), at);
      e->text = std::move(bytes);
      return e;
    }
    case Tok::Ident: {
      const std::string& name = t.text;
      const Pos at = t.pos;
      // These names are treated as built-ins only when "(" follows them. Otherwise they are looked
      // up like any other identifier.
      if (p.is("(", 1) && (name == "bank" || name == "vram" || name == "pal" ||
                           name.compare(0, 13, "__builtin_va_") == 0)) {
        p.advance();
        if (Expr* e = builtin(p, name, at)) return e;
      }
      Symbol* s = p.lookup(name);
      if (!s) {
        // An undeclared name followed by "(" becomes an implicit function through
        // implicit_function(). Any other undeclared name is an error.
        if (p.is("(", 1)) {
          p.advance();
          Function* f = p.implicit_function(name, at);
          Expr* e = p.u.new_expr(Op::Var, f->type, at);
          e->function = f;
          return e;
        }
        p.advance();
        p.error_at(at, "undeclared variable " + name);
        return p.error_expr(at);
      }
      p.advance();
      switch (s->kind) {
        case Symbol::ObjectSym: {
          Expr* e = p.u.new_expr(Op::Var, s->object->type, at);
          e->object = s->object;
          return e;
        }
        case Symbol::FunctionSym: {
          Expr* e = p.u.new_expr(Op::Var, s->function->type, at);
          e->function = s->function;
          // A function named without a call after it is being used as an address, so it is marked
          // address_taken.
          if (!p.is("(")) s->function->address_taken = true;
          return e;
        }
        // Enumeration constants become int Num nodes on the spot.
        case Symbol::EnumConstSym: return p.number(s->value, T.int_type, at);
        case Symbol::TypedefSym:
          p.error_at(at, name + " is a type, not a value");
          return p.error_expr(at);
      }
      return p.error_expr(at);
    }
    case Tok::Punct:
      if (t.text == "(") {
        const Pos at = t.pos;
        p.advance();
        // A parenthesised expression returns its inner node unchanged, so (x) stays an lvalue and
        // (a, b) stays a Comma.
        Expr* e = p.expression();
        p.expect(")", "missing closing paren");
        (void)at;
        return e;
      }
      break;
    default: break;
  }
  p.error_at(t.pos, "invalid expression");
  return p.error_expr(t.pos);
}

// postfix = primary { "[" expr "]" | "(" args ")" | "." name | "->" name | "++" | "--" }
static Expr* postfix(Parser& p) {
  Expr* e = primary(p);
  TypeTable& T = p.types;
  for (;;) {
    const Pos at = p.pos();
    if (p.accept("[")) {
      Expr* index = p.expression();
      p.expect("]", "missing bracket");
      Expr* base = p.value(e);
      index = p.value(index);
      const Type* tb = decay(T, base->type);
      const Type* ti = decay(T, index->type);
      // integer[pointer] is swapped into pointer[integer], so 2[a] builds the same tree as a[2].
      if (is_arith(tb) && ti->kind == TypeKind::Pointer) {
        std::swap(base, index);
        std::swap(tb, ti);
      }
      if (tb->kind != TypeKind::Pointer || !is_arith(ti)) {
        p.error_at(at, "can't subscript " + type_name(base->type));
        e = p.error_expr(at);
        // After a subscript error, the loop goes on so that any further postfix operators are
        // still parsed.
        continue;
      }
      if (tb->base->size < 0 || tb->base->kind == TypeKind::Function || tb->base->kind == TypeKind::Void) {
        p.error_at(at, "can't subscript a pointer to " + type_name(tb->base));
        e = p.error_expr(at);
        continue;
      }
      // a[i] is built as Deref(Add(a, (int)i)), the same shape as *(a + i), which is the shape
      // writes_far_data() looks for.
      Expr* sum = p.u.new_expr(Op::Add, tb, at);
      sum->lhs = base;
      sum->rhs = p.convert(index, T.int_type);
      e = p.u.new_expr(Op::Deref, tb->base, at);
      e->lhs = sum;
    } else if (p.accept("(")) {
      e = call(p, e, at);
    } else if (p.accept(".")) {
      e = member_access(p, e, false, at);
    } else if (p.accept("->")) {
      e = member_access(p, e, true, at);
    } else if (p.accept("++")) {
      e = step(p, Op::PostInc, e, at);
    } else if (p.accept("--")) {
      e = step(p, Op::PostDec, e, at);
    } else {
      return e;
    }
  }
}

// --- assignment, conditional, comma ------------------------------------------------------------

// conditional = binary ["?" expression ":" conditional]
Expr* Parser::conditional() {
  // The condition is a binary expression at the lowest precedence. The middle arm is a full
  // expression, so commas are allowed there, and the last arm is another conditional, so ?: nests
  // to the right.
  Expr* c = binary(*this, 1);
  if (!is("?")) return c;
  const Pos at = pos();
  advance();
  c = scalar(c, "?:");
  // When enter() fails, the condition is returned alone with the "?" already consumed.
  if (!enter(at)) {
    leave();
    return c;
  }
  Expr* a = expression();
  expect(":", "missing colon");
  Expr* b = conditional();
  leave();
  const Type* ta = decay(types, a->type);
  const Type* tb = decay(types, b->type);
  const Type* t = nullptr;
  // The result type follows the arms. Two integers give their common type and two voids give void.
  // A pointer with a pointer or a null constant gives the void* side if there is one, otherwise
  // the first pointer. A null constant on the left gives the right's pointer type. Two matching
  // structures give that structure. Anything else is an error.
  if (is_arith(ta) && is_arith(tb)) {
    t = common_type(types, ta, tb);
  } else if (ta->kind == TypeKind::Void && tb->kind == TypeKind::Void) {
    t = types.void_type;
  } else if (ta->kind == TypeKind::Pointer && (tb->kind == TypeKind::Pointer || is_null_constant(b))) {
    t = tb->kind == TypeKind::Pointer && ta->base->kind == TypeKind::Void ? ta
        : tb->kind == TypeKind::Pointer && tb->base->kind == TypeKind::Void ? tb : ta;
    if (tb->kind == TypeKind::Pointer && !same_type(types.unqualified(ta->base), types.unqualified(tb->base), false) &&
        ta->base->kind != TypeKind::Void && tb->base->kind != TypeKind::Void)
      warning_at(at, "?: of " + type_name(ta) + " and " + type_name(tb));
  } else if (tb->kind == TypeKind::Pointer && is_null_constant(a)) {
    t = tb;
  } else if (ta->record_type() && same_type(types.unqualified(ta), types.unqualified(tb), false)) {
    t = types.unqualified(ta);
  } else {
    error_at(at, "?: of " + type_name(a->type) + " and " + type_name(b->type));
    return error_expr(at);
  }
  Expr* e = u.new_expr(Op::Cond, t, at);
  e->cond = c;
  // Void arms are stored as they are, and every other arm is converted to the result type.
  e->lhs = t->kind == TypeKind::Void ? a : convert(a, t);
  e->rhs = t->kind == TypeKind::Void ? b : convert(b, t);
  return e;
}

// assignment = conditional [ ("=" | "+=" | ...) assignment ]
Expr* Parser::assignment() {
  // The left side is a conditional. The right side is parsed by recursion, so a = b = c becomes a
  // = (b = c).
  Expr* lhs = conditional();
  const Token& t = tok();
  if (t.kind != Tok::Punct) return lhs;
  const Pos at = t.pos;
  Op op = Op::Num;
  bool plain = false;
  if (t.text == "=") {
    plain = true;
  } else {
    for (const AssignRow& r : ASSIGN_ROWS)
      if (t.text == r.text) op = r.op;
    // A punctuator that is neither "=" nor a compound operator ends the assignment and is left for
    // the caller.
    if (op == Op::Num) return lhs;
  }
  advance();
  if (!enter(at)) {
    leave();
    return error_expr(at);
  }
  Expr* rhs = assignment();
  leave();
  // Arrays and functions cannot be assigned to, even where is_lvalue() would accept them, for
  // example as a Deref.
  if (!is_lvalue(lhs) || lhs->type->kind == TypeKind::Array || lhs->type->kind == TypeKind::Function) {
    error_at(at, "must be lvalue");
    return error_expr(at);
  }
  // A structure with any const member, looked at one level deep only, cannot be assigned as a
  // whole.
  if (lhs->type->is_const || (lhs->type->record_type() && [&] {
        for (const Member& m : lhs->type->record->members)
          if (m.type->is_const) return true;
        return false;
      }())) {
    error_at(at, "assignment to a const");
    return error_expr(at);
  }
  if (writes_far_data(lhs)) {
    error_at(at, "const arrays can't be written");
    return error_expr(at);
  }
  if (plain) {
    Expr* e = u.new_expr(Op::Assign, types.unqualified(lhs->type), at);
    e->lhs = lhs;
    // assign_convert() drops the target's qualifiers, so a volatile lvalue still receives a plain
    // converted value.
    e->rhs = assign_convert(rhs, lhs->type, "an assignment");
    return e;
  }
  rhs = value(rhs);
  const Type* tl = lhs->type;
  const Type* tr = decay(types, rhs->type);
  Expr* e = u.new_expr(Op::OpAssign, types.unqualified(tl), at);
  e->lhs = lhs;
  e->assign_op = op;
  // p += n and p -= n keep the unqualified pointer type as op_type and convert n to int.
  if (tl->kind == TypeKind::Pointer && (op == Op::Add || op == Op::Sub) && is_arith(tr)) {
    e->op_type = types.unqualified(tl);
    e->rhs = convert(rhs, types.int_type);
    return e;
  }
  if (!is_arith(tl) || !is_arith(tr) ||
      ((op == Op::Mod || op == Op::Shl || op == Op::Shr || op == Op::BitAnd || op == Op::BitOr ||
        op == Op::BitXor) && false)) {
    error_at(at, std::string("'") + t.text + "' cannot take " + type_name(tl) + " and " + type_name(tr));
    return error_expr(at);
  }
  // Shifts operate in the promoted left type, and every other operator in the common type of the
  // two sides. The right side is converted to that op_type, while the node's own type stays the
  // unqualified left type.
  if (op == Op::Shl || op == Op::Shr) {
    e->op_type = promoted(types, tl);
    e->rhs = convert(rhs, promoted(types, tr));
  } else {
    e->op_type = common_type(types, tl, tr);
    e->rhs = convert(rhs, e->op_type);
  }
  return e;
}

// expression = assignment { "," assignment }
Expr* Parser::expression() {
  // Commas nest to the left: a, b, c becomes ((a, b), c). The node takes the right operand's type,
  // and value() is never applied, so the left side may be void.
  Expr* e = assignment();
  while (is(",")) {
    const Pos at = pos();
    advance();
    Expr* r = assignment();
    Expr* c = u.new_expr(Op::Comma, r->type, at);
    c->lhs = e;
    c->rhs = r;
    e = c;
  }
  return e;
}

Expr* Parser::constant_expression() {
  const bool was = const_context;
  // const_context is set while the conditional is parsed, so number_token() applies C typing. It
  // is restored afterwards, so nested constant expressions leave the outer setting as it was.
  const_context = true;
  // Only a conditional is parsed, so a top-level comma or assignment is not part of a constant
  // expression.
  Expr* e = conditional();
  const_context = was;
  return e;
}

}  // namespace keldra::parse
