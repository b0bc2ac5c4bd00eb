// The type table of a unit and the helpers every reader of the tree shares.
#include "tree.h"

namespace keldra::tree {

namespace {

Type basic(TypeKind kind, int size, bool is_unsigned) {
  Type t;
  t.kind = kind;
  t.size = size;
  t.is_unsigned = is_unsigned;
  return t;
}

}  // namespace

TypeTable::TypeTable() {
  void_type = add(basic(TypeKind::Void, 0, false));
  char_type = add(basic(TypeKind::Char, 1, true));
  schar_type = add(basic(TypeKind::Char, 1, false));
  // unsigned char is plain char's twin: a distinct object so that messages can tell them
  // apart, the same type for every rule.
  uchar_type = add(basic(TypeKind::Char, 1, true));
  int_type = add(basic(TypeKind::Int, 2, false));
  uint_type = add(basic(TypeKind::Int, 2, true));
  long_type = add(basic(TypeKind::Long, 4, false));
  ulong_type = add(basic(TypeKind::Long, 4, true));
  Type e = basic(TypeKind::Int, 2, false);
  e.is_enum = true;
  enum_type = add(e);
}

// Memoized by the base pointer, so a qualified base (a distinct object) gets its own pointer type.
// Every pointer is 2 bytes and unsigned.
const Type* TypeTable::pointer_to(const Type* base) {
  auto it = pointers_.find(base);
  if (it != pointers_.end()) return it->second;
  Type t = basic(TypeKind::Pointer, 2, true);
  t.base = base;
  const Type* made = add(t);
  pointers_.emplace(base, made);
  return made;
}

// The size stays -1 unless the count is known and the element is complete; for example 3 longs
// give 3 * 4 = 12. The product is formed in 64 bits and capped at INT32_MAX.
const Type* TypeTable::array_of(const Type* base, int32_t count) {
  auto key = std::make_pair(base, count);
  auto it = arrays_.find(key);
  if (it != arrays_.end()) return it->second;
  Type t = basic(TypeKind::Array, -1, false);
  t.base = base;
  t.count = count;
  if (count >= 0 && base->size >= 0) {
    const int64_t bytes = int64_t(count) * base->size;
    t.size = bytes > INT32_MAX ? INT32_MAX : int(bytes);
  }
  const Type* made = add(t);
  arrays_.emplace(key, made);
  return made;
}

// Qualifier bits are 1 for const and 2 for volatile. A qualified input is first mapped to its
// plain form through plain_, or stripped into a new copy; then the pair (plain, bits) is looked up
// or made. For example, const int asked for volatile only gives int, then the pair (int, 2).
const Type* TypeTable::qualified(const Type* t, bool is_const, bool is_volatile) {
  if (t->is_const == is_const && t->is_volatile == is_volatile) return t;
  const int quals = (is_const ? 1 : 0) | (is_volatile ? 2 : 0);
  // Keyed by the unqualified type, so each combination is made once.
  const Type* plain = t;
  if (t->is_const || t->is_volatile) {
    auto found = plain_.find(t);
    if (found != plain_.end()) {
      plain = found->second;
    } else {
      Type copy = *t;
      copy.is_const = copy.is_volatile = false;
      types.push_back(copy);
      Type* made = &types.back();
      // Registering the copy as a variant lets complete_record size it when the record's body is
      // read later.
      if (made->record) made->record->variants.push_back(made);
      plain = made;
      plain_.emplace(t, plain);
    }
    // Asking for no qualifiers at all: the plain form is the answer.
    if (quals == 0) return plain;
  }
  auto key = std::make_pair(plain, quals);
  auto it = qualified_.find(key);
  if (it != qualified_.end()) return it->second;
  Type copy = *plain;
  copy.is_const = is_const;
  copy.is_volatile = is_volatile;
  types.push_back(copy);
  Type* made = &types.back();
  if (made->record) made->record->variants.push_back(made);
  qualified_.emplace(key, made);
  // Recording the new type's plain form lets a later call on it start from the same key.
  plain_.emplace(made, plain);
  return made;
}

// The record lives in a deque, so the pointer kept in the type stays valid as more records are
// added; the type's size is -1 until completion.
const Type* TypeTable::new_record(bool is_union, const std::string& tag) {
  records.emplace_back();
  Record* r = &records.back();
  r->tag = tag;
  r->is_union = is_union;
  Type t = basic(is_union ? TypeKind::Union : TypeKind::Struct, -1, false);
  t.record = r;
  types.push_back(t);
  Type* made = &types.back();
  r->variants.push_back(made);
  return made;
}

// Every variant is resized, including qualified copies made while the record was still incomplete.
void TypeTable::complete_record(Record* r, int size) {
  r->complete = true;
  r->size = size;
  for (Type* t : r->variants) t->size = size;
}

// Pointer and array chains are walked in the loop. Below the top level, qualifiers always count.
// An unknown count (-1) matches any count, so int[] matches int[3]. Parameters are compared only
// when both functions have prototypes.
bool same_type(const Type* a, const Type* b, bool top_quals) {
  for (;;) {
    if (a == b) return true;
    if (!a || !b) return false;
    if (a->kind != b->kind) return false;
    if (top_quals && (a->is_const != b->is_const || a->is_volatile != b->is_volatile))
      return false;
    switch (a->kind) {
      case TypeKind::Void: return true;
      case TypeKind::Char:
      case TypeKind::Int:
      case TypeKind::Long: return a->is_unsigned == b->is_unsigned;
      case TypeKind::Struct:
      case TypeKind::Union: return a->record == b->record;
      case TypeKind::Pointer:
        a = a->base;
        b = b->base;
        top_quals = true;
        continue;
      case TypeKind::Array:
        if (a->count >= 0 && b->count >= 0 && a->count != b->count) return false;
        a = a->base;
        b = b->base;
        top_quals = true;
        continue;
      case TypeKind::Function:
        if (!same_type(a->base, b->base, false)) return false;
        if (a->prototype && b->prototype) {
          if (a->params.size() != b->params.size() || a->variadic != b->variadic) return false;
          for (size_t i = 0; i < a->params.size(); ++i)
            if (!same_type(a->params[i].type, b->params[i].type, false)) return false;
        }
        return true;
    }
    return false;
  }
}

// Plain, signed and unsigned char all become int, whose 2 bytes hold both 0..255 and -128..127. An
// enum, being a signed Int, becomes int_type, and a qualified integer becomes its shared basic
// type. Pointers and records come back unchanged.
const Type* promoted(const TypeTable& t, const Type* type) {
  if (type->kind == TypeKind::Char) return t.int_type;
  if (type->kind == TypeKind::Int) return type->is_unsigned ? t.uint_type : t.int_type;
  if (type->kind == TypeKind::Long) return type->is_unsigned ? t.ulong_type : t.long_type;
  return type;
}

// The comparisons are by pointer, which works because promoted returns only the shared basic
// types. For example, unsigned int with int gives unsigned int.
const Type* common_type(const TypeTable& t, const Type* a, const Type* b) {
  a = promoted(t, a);
  b = promoted(t, b);
  if (a == t.ulong_type || b == t.ulong_type) return t.ulong_type;
  // A 32-bit long holds every unsigned int, so long wins over unsigned int.
  if (a == t.long_type || b == t.long_type) return t.long_type;
  if (a == t.uint_type || b == t.uint_type) return t.uint_type;
  return t.int_type;
}

namespace {

std::string quals(const Type* t) {
  std::string s;
  if (t->is_const) s += "const ";
  if (t->is_volatile) s += "volatile ";
  return s;
}

// C's inside-out spelling: `inner` is what stands where the name would be.
std::string spell(const Type* t, const std::string& inner) {
  // Pointer example: a pointer to int(int) builds "*", which becomes "(*)" because its base is a
  // function. That yields "(*)(int)" and finally "int (*)(int)". An array of 3 char pointers
  // yields "char *[3]".
  switch (t->kind) {
    case TypeKind::Pointer: {
      std::string in = "*";
      if (t->is_const) in += "const";
      if (t->is_volatile) in += t->is_const ? " volatile" : "volatile";
      if (!inner.empty()) in += (t->is_const || t->is_volatile ? " " : "") + inner;
      const Type* b = t->base;
      if (b->kind == TypeKind::Array || b->kind == TypeKind::Function) in = "(" + in + ")";
      return spell(b, in);
    }
    case TypeKind::Array:
      return spell(t->base, inner + "[" + (t->count >= 0 ? std::to_string(t->count) : "") + "]");
    case TypeKind::Function: {
      std::string p = "(";
      // A prototype with no parameters prints "(void)"; an unprototyped function prints "()".
      if (t->prototype && t->params.empty() && !t->variadic) p += "void";
      for (size_t i = 0; i < t->params.size(); ++i)
        p += (i ? ", " : "") + type_name(t->params[i].type);
      if (t->variadic) p += t->params.empty() ? "..." : ", ...";
      return spell(t->base, inner + p + ")");
    }
    default: break;
  }
  std::string base = quals(t);
  switch (t->kind) {
    case TypeKind::Void: base += "void"; break;
    case TypeKind::Char:
      // Both unsigned char types print "char"; only the signed one prints "signed char".
      base += t->is_unsigned ? "char" : "signed char";
      break;
    case TypeKind::Int:
      // An enum prints without its tag.
      base += t->is_enum ? "enum" : t->is_unsigned ? "unsigned int" : "int";
      break;
    case TypeKind::Long: base += t->is_unsigned ? "unsigned long" : "long"; break;
    case TypeKind::Struct:
    case TypeKind::Union:
      base += t->kind == TypeKind::Struct ? "struct" : "union";
      base += t->record->tag.empty() ? " <anonymous>" : " " + t->record->tag;
      break;
    default: break;
  }
  return inner.empty() ? base : base + " " + inner;
}

}  // namespace

std::string type_name(const Type* t) {
  // A null type prints as "?", so messages can name a missing type.
  if (!t) return "?";
  return spell(t, "");
}

}  // namespace keldra::tree
