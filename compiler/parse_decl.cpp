// Declarations: specifiers, structures, unions and enums, declarators, objects, functions
// and the file's top level.
#include <algorithm>

#include "compiler.h"
#include "fold.h"
#include "parse_impl.h"

namespace keldra::parse {

namespace {

constexpr const char* DECLARATION_WORDS[] = {
    "void",   "char",     "short",  "int",      "long",   "signed", "unsigned",
    "float",  "double",   "struct", "union",    "enum",   "typedef", "extern",
    "static", "auto",     "register", "const",  "volatile"};

bool is_storage_word(const std::string& w) {
  return w == "typedef" || w == "extern" || w == "static" || w == "auto" || w == "register";
}

}  // namespace

// Looks at the token `ahead` positions on without consuming it. True for a word in the list or for
// a name bound to a typedef in a visible scope.
bool Parser::starts_declaration(size_t ahead) {
  const Token& t = tok(ahead);
  if (t.kind != Tok::Ident) return false;
  for (const char* w : DECLARATION_WORDS)
    if (t.text == w) return true;
  return is_typedef_name(ahead);
}

// Folds e with fold::integer. On failure it reports fold's own message at fold's position when
// there is one, else a message naming `what`. Failure or a null expression gives 0, so callers
// always have a value to go on with.
int64_t Parser::constant_int(Expr* e, const char* what) {
  if (!e) return 0;
  int64_t v = 0;
  fold::Fault fault;
  if (fold::integer(e, v, fault)) return v;
  if (!fault.message.empty())
    error_at(fault.pos, fault.message);
  else
    error_at(e->pos, std::string(what) + ": a constant expression is needed");
  return 0;
}

// --- structures and unions -------------------------------------------------------------------

namespace {

// Running state of one record's layout. offset is the next free byte and size the record's size so
// far; the unit fields describe the bit-field unit being packed. No padding is added, so members
// lie back to back.
struct Layout {
  int offset = 0;
  int size = 0;
  int unit_offset = -1;  // the bit-field unit being filled, -1 when none
  int unit_bytes = 0;
  int bits_used = 0;
};

}  // namespace

// record = ("struct" | "union") [tag] ["{" { member-declaration } "}"]
static const Type* record_specifier(Parser& p) {
  const bool is_union = p.tok().text == "union";
  const Pos at = p.pos();
  p.advance();
  std::string tag;
  if (p.tok().kind == Tok::Ident) {
    tag = p.tok().text;
    p.advance();
  }
  // Without a body this is a use or a forward declaration. For `struct s;` only the current scope
  // is searched, so it declares a new tag here even if an outer scope has one.
  if (!p.is("{")) {
    if (tag.empty()) {
      p.error_at(p.pos(), std::string(is_union ? "union" : "struct") + " needs a tag or a body");
      return p.types.int_type;
    }
    Tag* t = p.lookup_tag(tag, p.is(";"));
    if (t) {
      if (t->is_enum || t->is_union != is_union) {
        p.error_at(at, "'" + tag + "' is not a" + (is_union ? " union" : " struct") + " tag");
        return p.types.int_type;
      }
      return t->type;
    }
    const Type* made = p.types.new_record(is_union, tag);
    p.scopes.back().tags[tag] = Tag{made, false, is_union};
    return made;
  }
  // A body: the tag is declared (incomplete) before it, for members that point back.
  const Type* type = nullptr;
  if (!tag.empty()) {
    // Only an incomplete record of the same kind in this very scope gets completed. An outer tag
    // is hidden by a new record, and a second definition here is reported and its tag entry
    // overwritten.
    Tag* here = p.lookup_tag(tag, true);
    if (here && !here->is_enum && here->is_union == is_union && !here->type->record->complete)
      type = here->type;
    else if (here)
      p.error_at(at, std::string(is_union ? "union " : "struct ") + tag + " defined twice");
  }
  if (!type) {
    type = p.types.new_record(is_union, tag);
    if (!tag.empty()) p.scopes.back().tags[tag] = Tag{type, false, is_union};
  }
  Record* rec = type->record;
  p.advance();  // {
  Layout lay;
  while (!p.is("}") && !p.at_end() && !p.stopped) {
    Specs s;
    const Pos mpos = p.pos();
    // A member needs an explicit type. Specifiers that fail, are empty or give an implicit int
    // make the whole member line be skipped.
    if (!p.declaration_specifiers(s, false) || !s.any || s.implicit_int) {
      p.error_at(mpos, "a member's type expected");
      p.recover();
      continue;
    }
    if (p.accept(";")) continue;  // a nested declaration of a tag only
    for (;;) {
      Declarator d;
      bool bit_field = false;
      int64_t width = 0;
      if (!p.is(":")) p.declarator(d, false, true);
      const Type* mt = p.apply(s.type, d, false);
      if (p.accept(":")) {
        bit_field = true;
        Expr* we = p.constant_expression();
        width = p.constant_int(we, "a bit-field width");
        // The unit is the member type's size in bits, for integer types other than long: a 2-byte
        // type gives 16 and a 1-byte type gives 8.
        const int unit_bits = mt->integer() && mt->kind != TypeKind::Long ? mt->size * 8 : 0;
        // Each error below sets width to 1, so the member is still laid out.
        if (unit_bits == 0) {
          p.error_at(d.pos.line ? d.pos : mpos, "a bit-field is unsigned char, unsigned int or int");
          width = 1;
        } else if (width < 0 || width > unit_bits) {
          p.error_at(we ? we->pos : mpos, "bit-field width " + std::to_string(width) +
                                              " out of range: 0 to " + std::to_string(unit_bits));
          width = 1;
        } else if (width == 0 && !d.name.empty()) {
          p.error_at(d.pos, "a named bit-field of width 0");
          width = 1;
        }
      }
      if (!bit_field || width > 0 || d.name.empty()) {
        if (mt->kind == TypeKind::Function) {
          p.error_at(d.pos, "member " + d.name + " is a function: make it a pointer");
          mt = p.types.int_type;
        } else if (mt->size < 0 || mt->kind == TypeKind::Void) {
          p.error_at(d.pos.line ? d.pos : mpos, "member " + d.name + " has an incomplete type");
          mt = p.types.int_type;
        }
        if (!d.name.empty() && rec->find(d.name)) p.error_at(d.pos, "member " + d.name + " declared twice");
        Member m;
        m.name = d.name;
        m.type = mt;
        m.pos = d.pos;
        // A `: 0` adds no member and no bytes; it only makes the next bit-field open a new unit.
        if (bit_field && width == 0) {
          lay.unit_offset = -1;  // `: 0` closes the unit
        } else if (bit_field) {
          // A bit-field joins the open unit only if its type has the same size and its bits still
          // fit; otherwise it opens a unit at the next free byte. With a 2-byte unsigned, `a:5,
          // b:4, c:9` puts a at bits 0-4 and b at bits 5-8 of offset 0. Then c (9+9 > 16) opens
          // offset 2, giving size 4.
          const int ub = mt->size;
          m.bit_width = int(width);
          // In a union every bit-field starts at offset 0, and the size is the largest unit.
          if (rec->is_union) {
            m.offset = 0;
          } else if (lay.unit_offset >= 0 && lay.unit_bytes == ub && lay.bits_used + width <= ub * 8) {
            m.offset = lay.unit_offset;
            m.bit_offset = lay.bits_used;
            lay.bits_used += int(width);
          } else {
            lay.unit_offset = m.offset = lay.offset;
            lay.unit_bytes = ub;
            lay.bits_used = int(width);
            lay.offset += ub;
          }
          lay.size = rec->is_union ? std::max(lay.size, ub) : lay.offset;
        } else {
          // An ordinary member ends any open unit. A 1-byte then a 2-byte member get offsets 0 and
          // 1 and size 3; in a union both are at 0 and the size is 2.
          lay.unit_offset = -1;
          m.offset = rec->is_union ? 0 : lay.offset;
          if (!rec->is_union) lay.offset += mt->size;
          lay.size = rec->is_union ? std::max(lay.size, mt->size) : lay.offset;
        }
        if (!(bit_field && d.name.empty())) rec->members.push_back(m);
        // Past MAX_OBJECT_SIZE the error is given, and offset and size restart from 0 so the
        // layout can go on.
        if (lay.size > MAX_OBJECT_SIZE) {
          p.error_at(d.pos.line ? d.pos : mpos, "structure too large: more than " +
                                                    std::to_string(MAX_OBJECT_SIZE) + " bytes");
          lay.size = lay.offset = 0;
        }
      }
      if (!p.accept(",")) break;
    }
    if (!p.expect(";", "missing semicolon")) p.recover();
  }
  if (!p.expect("}", "missing closing bracket")) return type;
  if (rec->members.empty() && !p.panic) p.error_at(at, std::string(is_union ? "union" : "struct") + " without members");
  p.types.complete_record(rec, lay.size);
  return type;
}

// enum = "enum" [tag] ["{" name ["=" constant] { "," name ["=" constant] } [","] "}"]
static const Type* enum_specifier(Parser& p) {
  const Pos at = p.pos();
  p.advance();
  std::string tag;
  if (p.tok().kind == Tok::Ident) {
    tag = p.tok().text;
    p.advance();
  }
  // Every enum gets the one shared enum_type. A tag only records that the name is an enum tag.
  const Type* type = p.types.enum_type;
  if (!p.is("{")) {
    // A use of an unknown enum tag is accepted; only a tag of another kind is reported.
    if (tag.empty()) p.error_at(at, "enum needs a tag or a body");
    else if (Tag* t = p.lookup_tag(tag, false); t && !t->is_enum)
      p.error_at(at, "'" + tag + "' is not an enum tag");
    return type;
  }
  if (!tag.empty()) {
    // Only a second enum definition in this scope is reported. The tag entry is then set to the
    // enum, whatever it held.
    if (Tag* here = p.lookup_tag(tag, true)) {
      if (here->is_enum) p.error_at(at, "enum " + tag + " defined twice");
    }
    p.scopes.back().tags[tag] = Tag{type, true, false};
  }
  p.advance();  // {
  int64_t next = 0;
  bool next_ok = true;
  while (!p.is("}") && !p.at_end()) {
    if (p.tok().kind != Tok::Ident) {
      p.error_at(p.pos(), "enum constant name expected");
      break;
    }
    const std::string name = p.tok().text;
    const Pos npos = p.pos();
    p.advance();
    int64_t v = next;
    if (p.accept("=")) {
      Expr* e = p.constant_expression();
      v = p.constant_int(e, "an enum value");
      // Values from -32768 to 65535 fit 16 bits, so unsigned spellings are taken. The casts then
      // wrap them into int range: 65535 becomes -1 and 40000 becomes -25536.
      if (v < -32768 || v > 65535) {
        p.error_at(e ? e->pos : npos, "enum value " + std::to_string(v) + " does not fit 16 bits");
        v = 0;
      }
      v = int16_t(uint16_t(v));
    } else if (!next_ok) {
      p.error_at(npos, "enum value of " + name + " past 32767, the largest int");
    }
    // After a constant of 32767, an implicit next value would pass the largest int. In `A = 32767,
    // B`, B is reported.
    next_ok = v < 32767;
    next = v + 1;
    // Only the current scope is checked, so an enum constant may hide an outer name. A duplicate
    // is reported and keeps its first value.
    if (Symbol* old = p.lookup_here(name)) {
      (void)old;
      p.error_at(npos, name + " already defined");
    } else {
      Symbol s;
      s.kind = Symbol::EnumConstSym;
      s.type = p.types.int_type;
      s.value = v;
      p.scopes.back().names[name] = s;
    }
    if (!p.accept(",")) break;
  }
  p.expect("}", "missing closing bracket");
  return type;
}

// specifiers = { storage | qualifier | type word | struct | union | enum | typedef name }
bool Parser::declaration_specifiers(Specs& s, bool allow_storage) {
  // Type words are counted in any order and resolved after the loop, so `int unsigned` and
  // `unsigned int` agree. Repeats are caught by the counts.
  s.pos = pos();
  int n_void = 0, n_char = 0, n_short = 0, n_int = 0, n_long = 0, n_signed = 0, n_unsigned = 0,
      n_float = 0;
  bool is_const = false, is_volatile = false;
  const Type* named = nullptr;
  Pos bad_pos;
  bool bad = false;
  for (;;) {
    const Token& t = tok();
    if (t.kind != Tok::Ident) break;
    const std::string& w = t.text;
    // typedef counts as a storage class, so only one of the five words is taken per declaration,
    // and none where allow_storage is false.
    if (is_storage_word(w)) {
      if (!allow_storage) {
        error_at(t.pos, "'" + w + "' is not taken here");
      } else if (s.has_storage || s.is_typedef) {
        error_at(t.pos, "two storage classes in one declaration");
      } else if (w == "typedef") {
        s.is_typedef = true;
      } else {
        s.has_storage = true;
        s.storage = w == "extern" ? Storage::Extern : w == "static" ? Storage::Static
                  : w == "register" ? Storage::Register : Storage::Auto;
      }
    } else if (w == "const") {
      is_const = true;
    } else if (w == "volatile") {
      is_volatile = true;
    } else if (w == "void") { ++n_void;
    } else if (w == "char") { ++n_char;
    } else if (w == "short") { ++n_short;
    } else if (w == "int") { ++n_int;
    } else if (w == "long") { ++n_long;
    } else if (w == "signed") { ++n_signed;
    } else if (w == "unsigned") { ++n_unsigned;
    } else if (w == "float" || w == "double") {
      // float and double are reported once per declaration and give int.
      if (!n_float) error_at(t.pos, "'" + w + "' is not supported: use int or long (fixed point)");
      ++n_float;
    } else if (w == "struct" || w == "union" || w == "enum") {
      // A struct, union or enum after other type words or another named type is an invalid
      // combination. The specifier functions consume their own tokens, so the continue skips
      // advance().
      if (named || n_void + n_char + n_short + n_int + n_long + n_signed + n_unsigned) {
        bad = true;
        bad_pos = t.pos;
      }
      s.any = true;
      named = w == "enum" ? enum_specifier(*this) : record_specifier(*this);
      continue;
    } else if (!named && !(n_void + n_char + n_short + n_int + n_long + n_signed + n_unsigned + n_float) &&
               is_typedef_name()) {
      // A typedef name counts only while no type word or named type has been seen, so in `int T;`
      // a typedef name T is left to the declarator.
      named = lookup(w)->type;
    } else {
      break;
    }
    s.any = true;
    advance();
  }
  const int words = n_void + n_char + n_short + n_int + n_long + n_signed + n_unsigned;
  const Type* t = nullptr;
  if (n_float) {
    t = types.int_type;
  } else if (named) {
    t = named;
    if (words) bad = true;
  } else if (words == 0) {
    // No type word at all means int, flagged as implicit so each caller decides: members reject it
    // and the top level warns.
    t = types.int_type;
    s.implicit_int = true;
  } else if (n_void) {
    t = types.void_type;
    if (words != 1) bad = true;
  } else if (n_signed && n_unsigned) {
    bad = true;
    t = types.int_type;
  } else if (n_char) {
    // Plain char, signed char and unsigned char are three types. char may be joined by one signed
    // or one unsigned only.
    if (n_char > 1 || n_short || n_int || n_long || n_signed > 1 || n_unsigned > 1) bad = true;
    t = n_signed ? types.schar_type : n_unsigned ? types.uchar_type : types.char_type;
  } else if (n_long) {
    // `long long` is reported and read as long. long takes int once and signed or unsigned, but
    // not short.
    if (n_long > 1) {
      error_at(s.pos, "'long long' is not supported: long is 32 bits");
    }
    if (n_short || n_int > 1) bad = true;
    t = n_unsigned ? types.ulong_type : types.long_type;
  } else {
    // What is left is short, int, signed and unsigned in any mix, each at most once; short gives
    // the same int type.
    if (n_short > 1 || n_int > 1 || n_signed > 1 || n_unsigned > 1) bad = true;
    t = n_unsigned ? types.uint_type : types.int_type;
  }
  if (bad) error_at(bad_pos.line ? bad_pos : s.pos, "invalid combination of type words");
  // Qualifiers are added to the resolved type, keeping any that a typedef already had.
  if (is_const || is_volatile)
    t = types.qualified(t, is_const || t->is_const, is_volatile || t->is_volatile);
  s.type = t;
  return !bad;
}

// --- declarators -------------------------------------------------------------------------------

namespace {

// "(" parameters ")" after the name or the nested declarator.
void parameter_list(Parser& p, Derivation& f) {
  // There are four forms. `()` knows nothing of the parameters, and `(void)` is a prototype with
  // none. A list of plain names is the old style, whose types come in the definition. Anything
  // else is a prototype.
  f.kind = Derivation::FunctionOf;
  f.pos = p.pos();
  p.advance();  // (
  if (p.accept(")")) return;
  if (p.is_word("void") && p.is(")", 1)) {
    p.i += 2;
    f.prototype = true;
    return;
  }
  if (p.tok().kind == Tok::Ident && !p.starts_declaration()) {
    f.old_style = true;
    for (;;) {
      if (p.tok().kind != Tok::Ident) {
        p.error_at(p.pos(), "expecting argument name");
        break;
      }
      Param prm;
      prm.name = p.tok().text;
      for (const Param& q : f.params)
        if (q.name == prm.name) p.error_at(p.pos(), "parameter " + prm.name + " named twice");
      f.params.push_back(prm);
      p.advance();
      if (!p.accept(",")) break;
    }
    p.expect(")", "missing closing paren");
    return;
  }
  f.prototype = true;
  for (;;) {
    if (p.accept("...")) {
      f.variadic = true;
      if (f.params.empty()) p.error_at(p.pos(), "'...' needs a named parameter before it");
      break;
    }
    Specs s;
    const Pos at = p.pos();
    // Storage words are parsed here so that register can be taken; any other is reported below.
    p.declaration_specifiers(s, true);
    if (!s.any) {
      p.error_at(at, "parameter type expected");
      break;
    }
    if (s.is_typedef || (s.has_storage && s.storage != Storage::Register))
      p.error_at(at, "a parameter takes no storage class but register");
    Declarator d;
    p.declarator(d, true, false);
    const Type* t = p.apply(s.type, d, true);
    // A void parameter here is one among others, as in `(int a, void)`, since `(void)` alone was
    // taken above.
    if (t->kind == TypeKind::Void) {
      p.error_at(at, "void parameter");
      t = p.types.int_type;
    }
    if (!d.name.empty())
      for (const Param& q : f.params)
        if (q.name == d.name) p.error_at(d.pos, "parameter " + d.name + " named twice");
    f.params.push_back(Param{d.name, t});
    if (!p.accept(",")) break;
  }
  p.expect(")", "missing closing paren");
}

}  // namespace

// declarator = { "*" { qualifier } } ( name | "(" declarator ")" ) { "[" [size] "]" | "(" params ")" }
bool Parser::declarator(Declarator& d, bool abstract_allowed, bool name_required) {
  if (!enter(pos())) {
    leave();
    d.bad = true;
    return false;
  }
  std::vector<Derivation> steps;
  // Each `*` with its own qualifiers is one pointer step, so in `int * const * p` the const
  // belongs to the first pointer.
  while (is("*")) {
    Derivation ptr;
    ptr.kind = Derivation::PointerTo;
    ptr.pos = pos();
    advance();
    for (;;) {
      if (accept_word("const")) ptr.is_const = true;
      else if (accept_word("volatile")) ptr.is_volatile = true;
      else break;
    }
    steps.push_back(ptr);
  }
  Declarator inner;
  bool has_inner = false;
  const Token& t = tok();
  // Where the name is optional, an identifier bound to a typedef is not taken as the declared
  // name.
  if (t.kind == Tok::Ident && !(abstract_allowed && !name_required && is_typedef_name())) {
    // A keyword in the name's place is reported but still taken as the name, so parsing goes on.
    if (starts_declaration() && !is_typedef_name()) {
      error_at(t.pos, "illegal symbol name: '" + t.text + "' is a keyword");
      d.bad = true;
    }
    d.name = t.text;
    d.pos = t.pos;
    advance();
  } else if (is("(") && (!abstract_allowed || is("*", 1) || is("(", 1) || is("[", 1) ||
                         (tok(1).kind == Tok::Ident && !starts_declaration(1)))) {
    // The `(` opens a nested declarator unless an abstract one is allowed and it looks like a
    // parameter list, as in `int (int)`. A following `*`, `(`, `[` or plain name means nesting.
    advance();
    has_inner = true;
    declarator(inner, abstract_allowed, name_required);
    d.name = inner.name;
    d.pos = inner.pos;
    if (!expect(")", "missing closing paren")) d.bad = true;
  } else if (!abstract_allowed || name_required) {
    error_at(t.pos, "illegal symbol name");
    d.bad = true;
  }
  if (!d.pos.line) d.pos = t.pos;
  std::vector<Derivation> suffixes;
  for (;;) {
    if (is("[")) {
      Derivation arr;
      arr.kind = Derivation::ArrayOf;
      arr.pos = pos();
      advance();
      if (!is("]")) {
        Expr* e = constant_expression();
        const int64_t n = constant_int(e, "an array size");
        if (n < 0) {
          error_at(e ? e->pos : arr.pos, "negative size illegal");
        } else if (n == 0) {
          error_at(e ? e->pos : arr.pos, "an array of no elements");
        } else if (n > MAX_OBJECT_SIZE) {
          error_at(e ? e->pos : arr.pos, "array too large: " + std::to_string(n) + " elements");
        } else {
          arr.count = int32_t(n);
        }
        // After an error, a count that is still negative becomes 1 so the array keeps a size. An
        // empty `[]` skips all this and keeps the default count.
        if (arr.count < 0) arr.count = 1;
      }
      if (!expect("]", "missing bracket")) d.bad = true;
      suffixes.push_back(std::move(arr));
    } else if (is("(")) {
      Derivation f;
      parameter_list(*this, f);
      suffixes.push_back(std::move(f));
    } else {
      break;
    }
  }
  // Steps run outward from the base type: the pointers, then the suffixes right to left, then the
  // nested declarator's. For `int *(*x)[3]` that is pointer, array of 3, pointer, so x points to
  // an array of 3 pointers to int. For `int a[2][3]` the reversal gives an array of 2 arrays of 3.
  d.steps = std::move(steps);
  for (size_t k = suffixes.size(); k-- > 0;) d.steps.push_back(std::move(suffixes[k]));
  if (has_inner)
    for (Derivation& s : inner.steps) d.steps.push_back(std::move(s));
  // Too many steps are reported once per parse and then dropped, so apply gives the base type.
  if (d.steps.size() > size_t(MAX_NESTING) && !d.bad) {
    if (!depth_reported) {
      depth_reported = true;
      error_at(d.pos, "nested too deeply: at most " + std::to_string(MAX_NESTING) + " levels");
    }
    d.bad = true;
    d.steps.clear();
  }
  d.bad = d.bad || inner.bad;
  leave();
  return !d.bad;
}

// Builds the type by wrapping base in each step in order. Each error swaps in a type the parse can
// go on with.
const Type* Parser::apply(const Type* base, const Declarator& d, bool is_param) {
  const Type* t = base;
  for (const Derivation& s : d.steps) {
    switch (s.kind) {
      case Derivation::PointerTo:
        t = types.qualified(types.pointer_to(t), s.is_const, s.is_volatile);
        break;
      case Derivation::ArrayOf: {
        if (t->kind == TypeKind::Function) {
          error_at(s.pos, "an array of functions: make it an array of pointers to them");
          t = types.pointer_to(t);
        } else if (t->kind == TypeKind::Void || t->size < 0) {
          error_at(s.pos, "an array of elements of an incomplete type (" + type_name(t) + ")");
          t = types.int_type;
        }
        if (s.count >= 0 && int64_t(s.count) * t->size > MAX_OBJECT_SIZE) {
          error_at(s.pos, "array too large: " + std::to_string(int64_t(s.count) * t->size) +
                              " bytes, at most " + std::to_string(MAX_OBJECT_SIZE));
          t = types.array_of(t, 1);
        } else {
          t = types.array_of(t, s.count);
        }
        break;
      }
      case Derivation::FunctionOf: {
        if (t->kind == TypeKind::Array || t->kind == TypeKind::Function) {
          error_at(s.pos, std::string("a function cannot return ") +
                              (t->kind == TypeKind::Array ? "an array" : "a function"));
          t = types.int_type;
        }
        Type f;
        f.kind = TypeKind::Function;
        f.size = 0;
        f.base = t;
        f.params = s.params;
        if (s.old_style)
          for (Param& prm : f.params) prm.type = nullptr;
        f.prototype = s.prototype;
        f.variadic = s.variadic;
        t = types.add(f);
        break;
      }
    }
  }
  // A parameter of array type becomes a pointer to its element, keeping the array's qualifiers. A
  // function type becomes a pointer to it.
  if (is_param) {
    if (t->kind == TypeKind::Array)
      t = types.qualified(types.pointer_to(t->base), t->is_const, t->is_volatile);
    else if (t->kind == TypeKind::Function)
      t = types.pointer_to(t);
  }
  return t;
}

const Type* Parser::read_type_name() {
  Specs s;
  const Pos at = pos();
  declaration_specifiers(s, false);
  if (!s.any) {
    error_at(at, "a type expected");
    return types.int_type;
  }
  Declarator d;
  declarator(d, true, false);
  if (!d.name.empty()) error_at(d.pos, "a type name has no name in it");
  return apply(s.type, d, false);
}

// --- objects and functions ---------------------------------------------------------------------

namespace {

// Two declarations of one object: arrays may differ in a count one of them lacks.
const Type* merged_object_type(const Type* a, const Type* b) {
  // The types must agree under same_type with its third argument set. Then an unknown count on the
  // earlier side takes the later one: `extern int a[];` then `int a[10];` gives int[10].
  if (!same_type(a, b, true)) return nullptr;
  if (a->kind == TypeKind::Array && a->count < 0) return b;
  return a;
}

}  // namespace

Object* Parser::declare_object(const std::string& name, const Type* type, Storage st,
                               const Pos& p, bool defines) {
  // Objects at file scope and every extern live in scopes[0]; all others live in the innermost
  // scope.
  const bool file_level = at_file_scope() || st == Storage::Extern;
  Scope& home = file_level ? scopes[0] : scopes.back();
  if (auto it = home.names.find(name); it != home.names.end()) {
    Symbol& old = it->second;
    // A file-level redeclaration of an earlier non-auto object merges the types. Its first
    // definition adds the top-level item, made static if declared so.
    if (old.kind == Symbol::ObjectSym && file_level && old.object->storage != Storage::Auto) {
      Object* o = old.object;
      const Type* m = merged_object_type(o->type, type);
      if (!m) {
        error_at(p, "conflicting types for " + name + ": " + type_name(o->type) + " before, " +
                        type_name(type) + " here");
      } else {
        o->type = m;
      }
      if (defines && !o->defined) {
        o->defined = true;
        if (st == Storage::Static) o->storage = Storage::Static;
        u.items.push_back(TopItem{TopItem::ObjectItem, nullptr, o, "", p});
      }
      // A block-scope extern is also entered in its block, so the block sees it.
      if (!at_file_scope()) scopes.back().names[name] = old;
      return o;
    }
    // Any other clash is reported. An existing object is returned; after a typedef or function
    // name, a new object is made and replaces the entry.
    error_at(p, old.kind == Symbol::TypedefSym ? name + " is a type (a typedef name), not a variable"
                                               : name + " already defined");
    if (old.kind == Symbol::ObjectSym) return old.object;
  }
  u.objects.emplace_back();
  Object* o = &u.objects.back();
  o->name = name;
  o->type = type;
  o->storage = st;
  o->pos = p;
  o->defined = defines;
  o->scope_depth = file_level ? 0 : int(scopes.size()) - 1;
  // Only file-level and extern objects get a label here; static locals get theirs in
  // local_declaration.
  if (file_level || st == Storage::Extern) o->label = "_" + name;
  Symbol s;
  s.kind = Symbol::ObjectSym;
  s.object = o;
  home.names[name] = s;
  if (file_level) {
    u.globals.push_back(o);
    if (!at_file_scope()) scopes.back().names[name] = s;
    // Only definitions made at file scope add a top-level item, in source order.
    if (defines && at_file_scope()) u.items.push_back(TopItem{TopItem::ObjectItem, nullptr, o, "", p});
  } else if (fn) {
    if (st == Storage::Param) fn->params.push_back(o);
    else fn->locals.push_back(o);
  }
  return o;
}

namespace {

// A prototype or definition against an earlier one: the message, or "" when they agree.
std::string function_conflict(const Type* before, const Type* now) {
  // Return types are compared first, and the first difference found becomes the message.
  if (!same_type(before->base, now->base, false))
    return "returns " + type_name(now->base) + " here, " + type_name(before->base) + " before";
  // Counts are compared only when both sides know their parameters, through a prototype or a name
  // list, so `int f();` agrees with any. `int f(int, int);` then `int f(int);` gives "1 parameters
  // here, 2 before".
  const bool both_typed = before->prototype && now->prototype;
  const bool both_known = (before->prototype || !before->params.empty()) &&
                          (now->prototype || !now->params.empty());
  if (both_known && (before->params.size() != now->params.size() ||
                     (both_typed && before->variadic != now->variadic)))
    return std::to_string(now->params.size()) + (now->variadic ? " parameters and ..." : " parameters") +
           " here, " + std::to_string(before->params.size()) +
           (before->variadic ? " and ..." : "") + " before";
  if (both_typed)
    for (size_t k = 0; k < now->params.size(); ++k)
      if (!same_type(before->params[k].type, now->params[k].type, false))
        return "parameter " + std::to_string(k + 1) + " is " + type_name(now->params[k].type) +
               " here, " + type_name(before->params[k].type) + " before";
  return "";
}

}  // namespace

Function* Parser::declare_function(const std::string& name, const Type* type, bool is_static,
                                   const Pos& p) {
  // Functions always live in scopes[0]; one declared in a block is also entered in that block.
  Scope& file = scopes[0];
  if (auto it = file.names.find(name); it != file.names.end()) {
    Symbol& old = it->second;
    if (old.kind != Symbol::FunctionSym) {
      // A name used by an object or typedef gives a nameless Function entered in no scope.
      error_at(p, name + " already defined");
      return implicit_function("", p);
    }
    Function* f = old.function;
    // An implicit declaration takes the first real type without a check.
    if (f->implicit) {
      f->implicit = false;
      f->type = type;
    } else {
      const std::string why = function_conflict(f->type, type);
      // When the types agree, the new type replaces the old unless the old has a prototype and the
      // new has none. So `int f(int);` then `int f();` keeps the prototype.
      if (!why.empty()) error_at(p, "conflicting types for " + name + ": " + why);
      else if (type->prototype || !f->type->prototype) f->type = type;
    }
    if (is_static) f->is_static = true;
    if (!at_file_scope()) scopes.back().names[name] = old;
    return f;
  }
  u.function_store.emplace_back();
  Function* f = &u.function_store.back();
  f->name = name;
  f->type = type;
  f->is_static = is_static;
  f->pos = p;
  f->label = "_" + name;
  u.functions.push_back(f);
  Symbol s;
  s.kind = Symbol::FunctionSym;
  s.function = f;
  file.names[name] = s;
  if (!at_file_scope()) scopes.back().names[name] = s;
  return f;
}

Function* Parser::implicit_function(const std::string& name, const Pos& p) {
  // An implicit function returns int and has no prototype. With an empty name it is left out of
  // every scope and list.
  Type t;
  t.kind = TypeKind::Function;
  t.size = 0;
  t.base = types.int_type;
  const Type* ft = types.add(t);
  if (name.empty()) {
    // A stand-in after an error, never entered in the unit.
    u.function_store.emplace_back();
    Function* f = &u.function_store.back();
    f->type = ft;
    return f;
  }
  Function* f = declare_function(name, ft, false, p);
  f->implicit = true;
  return f;
}

// Sets the per-function state that parsing the body uses (fn, labels, loops, switches) and pushes
// a scope for the parameters. The scope is popped and fn cleared on both ways out.
void Parser::function_definition(Function* f, const Declarator& d, const Specs& s) {
  const Type* ft = apply(s.type, d, false);
  // A second definition is reported but still parsed, and its body replaces the first.
  if (f->defined) error_at(d.pos, "function " + d.name + " defined twice");
  if (s.is_typedef || (s.has_storage && s.storage != Storage::Static && s.storage != Storage::Extern))
    error_at(s.pos, "a function is static or extern, nothing else");
  f->defined = true;
  f->pos = d.pos;
  f->old_style = !ft->prototype;
  fn = f;
  labels.clear();
  loops = 0;
  switches.clear();
  push_scope();
  std::vector<Param> params = ft->params;
  if (!ft->prototype) {
    // The old form: the parameters' declarations between ")" and "{".
    std::vector<bool> declared(params.size(), false);
    // In the old style, declarations between `)` and `{` give the named parameters their types, as
    // in `f(a, b) int a; char *b; {`.
    while (!is("{") && !at_end() && !stopped) {
      Specs ps;
      const Pos at = pos();
      declaration_specifiers(ps, true);
      if (!ps.any) {
        error_at(at, "function requires compound statement");
        recover();
        break;
      }
      for (;;) {
        Declarator pd;
        declarator(pd, false, true);
        const Type* pt = apply(ps.type, pd, true);
        size_t k = 0;
        while (k < params.size() && params[k].name != pd.name) ++k;
        // A declared name that is not in the list is reported; an unnamed declarator is passed
        // over.
        if (k == params.size()) {
          if (!pd.name.empty()) error_at(pd.pos, pd.name + " is not a parameter of " + d.name);
        } else if (declared[k]) {
          error_at(pd.pos, "parameter " + pd.name + " declared twice");
        } else {
          declared[k] = true;
          params[k].type = pt;
        }
        if (!accept(",")) break;
      }
      if (!expect(";", "missing semicolon")) recover();
    }
    for (Param& prm : params)
      if (!prm.type) prm.type = types.int_type;  // C89: an undeclared parameter is an int
    // A new type with the filled parameter types, still without a prototype.
    Type t = *ft;
    t.params = params;
    ft = types.add(t);
  }
  if (ft->base->kind != TypeKind::Void && ft->base->size < 0)
    error_at(d.pos, d.name + " returns an incomplete type");
  // The definition's own type, checked against what was declared before.
  {
    Scope& file = scopes[0];
    Symbol& sym = file.names[d.name];
    (void)sym;
    // The definition's type replaces the declared one unless that had a prototype and this has
    // none, as with `int f(int);` then `f(a) int a; {`. In that case the two are compared.
    if (!f->type->prototype || ft->prototype) {
      f->type = ft;
    } else {
      const std::string why = function_conflict(f->type, ft);
      if (!why.empty()) error_at(d.pos, "conflicting types for " + d.name + ": " + why);
    }
  }
  // Each named parameter becomes a Param object of the new scope, listed on fn in order.
  for (const Param& prm : params) {
    if (prm.name.empty()) {
      error_at(d.pos, "parameter name missing in a function definition");
      continue;
    }
    declare_object(prm.name, prm.type, Storage::Param, d.pos, true);
  }
  if (!is("{")) {
    error_at(pos(), "function requires compound statement");
    pop_scope();
    fn = nullptr;
    return;
  }
  // The item goes in before the body is parsed, keeping the function in source order. check_labels
  // runs after the whole body, when every label is known.
  u.items.push_back(TopItem{TopItem::FunctionItem, f, nullptr, "", d.pos});
  f->body = compound(false);
  check_labels();
  pop_scope();
  fn = nullptr;
}

// --- the top level -------------------------------------------------------------------------------

void Parser::directive(const Token& t) {
  u.items.push_back(TopItem{TopItem::DirectiveItem, nullptr, nullptr, t.text, t.pos});
  // #inc.../#def... name a far array of what they hold.
  const std::string& s = t.text;
  // For text like `incbin(name, ...)`, the word is the letters after the first three (here bin),
  // and the name is the first identifier inside the parentheses.
  const bool inc = s.compare(0, 3, "inc") == 0, def = s.compare(0, 3, "def") == 0;
  if (!inc && !def) return;
  size_t k = 3;
  while (k < s.size() && std::isalpha(static_cast<unsigned char>(s[k]))) ++k;
  const std::string word = s.substr(3, k - 3);
  static constexpr const char* INC_WORDS[] = {"pal", "bin", "bat", "spr", "chr", "tile"};
  static constexpr const char* DEF_WORDS[] = {"pal", "chr", "spr"};
  bool known = false;
  for (const char* w : INC_WORDS) known = known || (inc && word == w);
  for (const char* w : DEF_WORDS) known = known || (def && word == w);
  if (!known) return;  // the code generator reports the unknown word
  while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
  if (k >= s.size() || s[k] != '(') return;
  ++k;
  while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
  const size_t start = k;
  while (k < s.size() && (std::isalnum(static_cast<unsigned char>(s[k])) || s[k] == '_')) ++k;
  if (k == start) return;
  const std::string name = s.substr(start, k - start);
  // bin gives char elements and the others give int. The name becomes a far extern array of
  // unknown size, so C code can use it.
  const Type* elem = inc && word == "bin" ? types.char_type : types.int_type;
  // panic is put back as it was, so a clash reported here does not hide the next error.
  const bool was_panic = panic;
  Object* o = declare_object(name, types.array_of(elem, -1), Storage::Extern, t.pos, false);
  panic = was_panic;
  o->far = true;
}

// external = asm | directive | ";" | specifiers [declarator ["=" init] {"," ...}] ";" | function
void Parser::external_declaration() {
  const Token& t = tok();
  if (t.kind == Tok::Asm) {
    u.items.push_back(TopItem{TopItem::AsmItem, nullptr, nullptr, t.text, t.pos});
    advance();
    return;
  }
  if (t.kind == Tok::Directive) {
    directive(t);
    advance();
    return;
  }
  if (accept(";")) return;
  Specs s;
  declaration_specifiers(s, true);
  if (panic) return;
  // Having no specifiers is fine only before a name or `*`, as in `main() {` with an implicit int.
  if (!s.any && !(tok().kind == Tok::Ident || is("*"))) {
    error_at(pos(), "illegal function or declaration");
    return;
  }
  if (s.has_storage && (s.storage == Storage::Auto || s.storage == Storage::Register)) {
    error_at(s.pos, "auto and register are for locals, not at the top level");
    return;
  }
  if (accept(";")) return;  // a tag or enum declared alone
  bool first = true;
  for (;;) {
    Declarator d;
    if (!declarator(d, false, true)) return;
    const Type* ty = apply(s.type, d, false);
    if (s.is_typedef) {
      Symbol* old = lookup_here(d.name);
      // A typedef may be repeated in the same scope only with the same type.
      if (old && !(old->kind == Symbol::TypedefSym && same_type(old->type, ty, true))) {
        error_at(d.pos, old->kind == Symbol::TypedefSym ? "typedef " + d.name + " redefined as another type"
                                                        : d.name + " already defined");
      } else {
        Symbol sym;
        sym.kind = Symbol::TypedefSym;
        sym.type = ty;
        scopes.back().names[d.name] = sym;
      }
    } else if (ty->kind == TypeKind::Function) {
      if (s.has_storage && s.storage != Storage::Static && s.storage != Storage::Extern)
        error_at(s.pos, "a function is static or extern, nothing else");
      Function* f = declare_function(d.name, ty, s.has_storage && s.storage == Storage::Static, d.pos);
      // An old-style body is recognized by a name list followed by a declaration, as in `f(a) int
      // a; {`.
      const bool old_style_body = !ty->prototype && !ty->params.empty() && starts_declaration();
      // Only the first declarator may have a body, so `int g, f() {` is not taken as a definition.
      if (first && (is("{") || old_style_body)) {
        function_definition(f, d, s);
        return;
      }
      if (!ty->prototype && !ty->params.empty())
        error_at(d.pos, "parameter names without types outside a definition");
    } else {
      if (s.implicit_int && !s.has_storage)
        warning_at(d.pos, d.name + " declared without a type: an int");
      if (ty->kind == TypeKind::Void) {
        error_at(d.pos, "variable declared void");
        ty = types.int_type;
      }
      const Storage st = !s.has_storage ? Storage::Global : s.storage;
      Object* o = declare_object(d.name, ty, st, d.pos, st != Storage::Extern || is("="));
      if (accept("=")) {
        if (st == Storage::Extern) error_at(d.pos, "an extern declaration takes no initial value");
        if (o->init) error_at(d.pos, d.name + " given initial values twice");
        o->init = initializer(o->type, true);
        // The initializer may complete the type, such as an array's unknown count.
        if (o->init) o->type = complete_from_init(o->type, *o->init);
      }
      if (o->storage != Storage::Extern && o->type->kind == TypeKind::Array && o->type->count < 0 &&
          !is(",") && st != Storage::Extern) {
        // C makes a tentative `int a[];` an array of one: a mistake on this target.
        error_at(d.pos, "the size of " + d.name + " is not known: give it or initial values");
      } else if (o->type->size < 0 && st != Storage::Extern) {
        error_at(d.pos, d.name + " has an incomplete type (" + type_name(o->type) + ")");
      }
    }
    first = false;
    if (accept(",")) continue;
    expect(";", "missing semicolon");
    return;
  }
}

// Works like the top level, with these differences. A function declared here goes to scopes[0] and
// cannot be static. Static objects become LocalStatic. Each non-extern object adds a Decl
// statement to out in source order.
void Parser::local_declaration(std::vector<Stmt*>& out) {
  Specs s;
  declaration_specifiers(s, true);
  if (panic) return;
  if (accept(";")) return;
  for (;;) {
    Declarator d;
    if (!declarator(d, false, true)) return;
    const Type* ty = apply(s.type, d, false);
    if (s.is_typedef) {
      Symbol* old = lookup_here(d.name);
      if (old && !(old->kind == Symbol::TypedefSym && same_type(old->type, ty, true))) {
        error_at(d.pos, old->kind == Symbol::TypedefSym ? "typedef " + d.name + " redefined as another type"
                                                        : d.name + " already defined");
      } else {
        Symbol sym;
        sym.kind = Symbol::TypedefSym;
        sym.type = ty;
        scopes.back().names[d.name] = sym;
      }
    } else if (ty->kind == TypeKind::Function) {
      if (s.has_storage && s.storage == Storage::Static)
        error_at(s.pos, "a function declared in a block cannot be static");
      declare_function(d.name, ty, false, d.pos);
    } else {
      if (ty->kind == TypeKind::Void) {
        error_at(d.pos, "variable declared void");
        ty = types.int_type;
      }
      Storage st = Storage::Auto;
      if (s.has_storage)
        st = s.storage == Storage::Static ? Storage::LocalStatic : s.storage;
      // A name already in this block is reported and its declarator skipped. extern may repeat a
      // name, since declare_object merges it.
      if (Symbol* old = lookup_here(d.name); old && st != Storage::Extern) {
        error_at(d.pos, old->kind == Symbol::TypedefSym ? d.name + " is a type (a typedef name), not a variable"
                                                        : d.name + " already defined");
        if (!accept(",")) { expect(";", "missing semicolon"); return; }
        continue;
      }
      // The label below counts the objects so far: if a static n is the seventh object in the
      // unit, it is labelled __s7_n.
      Object* o = declare_object(d.name, ty, st, d.pos, st != Storage::Extern);
      // static locals of the same name in other functions or blocks need labels of their own
      if (st == Storage::LocalStatic) o->label = "__s" + std::to_string(u.objects.size()) + "_" + d.name;
      if (accept("=")) {
        if (st == Storage::Extern) error_at(d.pos, "an extern declaration takes no initial value");
        // The flag given to initializer is set only for static locals, as it always is at file
        // level.
        o->init = initializer(o->type, st == Storage::LocalStatic);
        if (o->init) o->type = complete_from_init(o->type, *o->init);
      }
      if (st != Storage::Extern && o->type->size < 0)
        error_at(d.pos, o->type->kind == TypeKind::Array
                            ? "the size of " + d.name + " is not known: give it or initial values"
                            : d.name + " has an incomplete type (" + type_name(o->type) + ")");
      if (st != Storage::Extern) {
        Stmt* decl = u.new_stmt(StmtKind::Decl, d.pos);
        decl->object = o;
        out.push_back(decl);
      }
    }
    if (accept(",")) continue;
    expect(";", "missing semicolon");
    return;
  }
}

}  // namespace keldra::parse
