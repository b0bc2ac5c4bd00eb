// Constant expressions: read from the source text and folded with the arithmetic of a 16-bit
// int, nothing generated.
#include "const_expr.h"

#include <cstdint>

#include "compiler.h"

namespace keldra {

namespace {

// Nesting beyond this is refused, as in the expression parser: no input exhausts the stack.
// Each level of parentheses counts twice (the expression and its operand), each unary
// operator once: 400 levels of either are taken, as in the expression parser.
constexpr int CONST_NESTING_LIMIT = 810;

// While an expression is read a value may also be long: a decimal number beyond int is one,
// as in C, so that -32768 and 40000 > 30000 come out right. The result has to fit 16 bits.
enum Kind { K_INT, K_UNSIGNED, K_LONG };

struct Num {
  long long value = 0;
  int kind = K_INT;
};

Num make(int kind, long long raw) {
  const unsigned long long bits = static_cast<unsigned long long>(raw);
  Num n;
  n.kind = kind;
  if (kind == K_UNSIGNED) {
    n.value = static_cast<long long>(bits & 0xFFFF);
  } else if (kind == K_INT) {
    const long long low = static_cast<long long>(bits & 0xFFFF);
    n.value = low >= 0x8000 ? low - 0x10000 : low;
  } else {
    const long long low = static_cast<long long>(bits & 0xFFFFFFFF);
    n.value = low >= 0x80000000LL ? low - 0x100000000LL : low;
  }
  return n;
}

Num int_value(long long raw) { return make(K_INT, raw); }

// the usual arithmetic conversions
int common(const Num& a, const Num& b) {
  if (a.kind == K_LONG || b.kind == K_LONG) return K_LONG;
  return (a.kind == K_UNSIGNED || b.kind == K_UNSIGNED) ? K_UNSIGNED : K_INT;
}

long long as_kind(const Num& a, int kind) { return make(kind, a.value).value; }

class Reader {
 public:
  explicit Reader(Compiler& c) : c_(c) {}

  bool failed() const { return !why_.empty(); }
  // The line ended before the expression did: it may go on in the next one.
  bool failed_at_end() const { return failed() && failed_at_end_; }
  const std::string& why() const { return why_; }

  Num conditional() {
    Depth d(*this);
    if (failed()) return {};
    const Num test = binary(1);
    if (!take("?")) return test;
    const bool was_live = live_;
    live_ = was_live && test.value != 0;
    const Num yes = conditional();
    live_ = was_live;
    if (!take(":")) return fail("missing ':' in a constant expression");
    live_ = was_live && test.value == 0;
    const Num no = conditional();
    live_ = was_live;
    const int kind = common(yes, no);
    return make(kind, as_kind(test.value ? yes : no, kind));
  }

  // A product: the operand of a "+" or "-" that adds to an address.
  Num product() { return binary(kTopLevel); }

 private:
  class Depth {
   public:
    explicit Depth(Reader& r) : r_(r) {
      if (++r_.depth_ > CONST_NESTING_LIMIT) r_.fail("constant expression too deeply nested");
    }
    ~Depth() { --r_.depth_; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;

   private:
    Reader& r_;
  };

  const std::string& line() const { return c_.input.src_line; }
  size_t& pos() { return c_.input.src_pos; }

  int at(size_t k) {
    const size_t p = pos() + k;
    return p < line().size() ? source_char(line()[p]) : 0;
  }

  // Blanks within the line: a constant ends with its line, so that a failed read can go back.
  void blanks() {
    while (is_blank(at(0))) ++pos();
  }

  bool looking_at(const char* text) {
    blanks();
    for (size_t k = 0; text[k]; ++k)
      if (at(k) != text[k]) return false;
    return true;
  }

  bool take(const char* text) {
    if (!looking_at(text)) return false;
    pos() += std::char_traits<char>::length(text);
    return true;
  }

  bool take_word(const char* word) {
    blanks();
    size_t k = 0;
    for (; word[k]; ++k)
      if (at(k) != word[k]) return false;
    if (is_alnum(at(k))) return false;
    pos() += k;
    return true;
  }

  Num fail(const std::string& why) {
    if (why_.empty()) {
      why_ = why;
      failed_at_end_ = at(0) == 0;
    }
    return {};
  }

  // Binary operators by precedence, lowest first; an operator followed by one of `not_after`
  // is another one ("|" before "|", "<" before "<" or "=", any before "=").
  struct Op {
    const char* text;
    const char* not_after;
    int level;
  };
  static constexpr Op kOps[] = {
      {"||", "", 1}, {"&&", "", 2}, {"|", "|=", 3}, {"^", "=", 4}, {"&", "&=", 5},
      {"==", "", 6}, {"!=", "", 6}, {"<=", "", 7}, {">=", "", 7}, {"<<", "=", 8},
      {">>", "=", 8}, {"<", "<=", 7}, {">", ">=", 7}, {"+", "+=", 9}, {"-", "-=", 9},
      {"*", "=", 10}, {"/", "=", 10}, {"%", "=", 10},
  };
  static constexpr int kTopLevel = 10;

  // The operator here when its level is `level` or above (no text is two operators).
  const Op* operator_here(int level) {
    blanks();
    for (const Op& op : kOps) {
      if (op.level < level) continue;
      size_t k = 0;
      while (op.text[k] && at(k) == op.text[k]) ++k;
      if (op.text[k]) continue;
      const int after = at(k);
      bool blocked = false;
      for (const char* n = op.not_after; *n; ++n) blocked |= after == *n;
      if (!blocked) return &op;
    }
    return nullptr;
  }

  // Operators of `level` and above, by precedence climbing: a level of parentheses costs a
  // few frames of the compiler's stack, not one per precedence level.
  Num binary(int level) {
    Num left = unary();
    while (!failed()) {
      const Op* op = operator_here(level);
      if (!op) break;
      pos() += std::char_traits<char>::length(op->text);
      const std::string text = op->text;
      if (text == "||" || text == "&&") {
        const bool decided = text == "||" ? left.value != 0 : left.value == 0;
        const bool was_live = live_;
        live_ = was_live && !decided;
        const Num right = binary(op->level + 1);
        live_ = was_live;
        left = int_value(decided ? text == "||" : right.value != 0);
        continue;
      }
      const Num right = binary(op->level + 1);
      left = apply(text, left, right);
    }
    return left;
  }

  Num apply(const std::string& op, Num a, Num b) {
    const int k = common(a, b);
    const long long x = as_kind(a, k);
    const long long y = as_kind(b, k);
    if (op == "+") return make(k, x + y);
    if (op == "-") return make(k, x - y);
    if (op == "*") return make(k, x * y);
    if (op == "/" || op == "%") {
      if (y == 0) return live_ ? fail("division by zero in a constant expression") : make(k, 0);
      // the one quotient that does not fit its type, as C has it for both operators
      if (live_ && k == K_INT && x == -0x8000 && y == -1)
        return fail("overflow in a constant expression: -32768 / -1 is more than 16 bits");
      return make(k, op == "/" ? x / y : x % y);
    }
    if (op == "&") return make(k, x & y);
    if (op == "|") return make(k, x | y);
    if (op == "^") return make(k, x ^ y);
    if (op == "<<" || op == ">>") {
      // the left operand's type; a count of its width or more leaves nothing of it (or its sign)
      const long long width = a.kind == K_LONG ? 32 : 16;
      if (live_ && (b.value < 0 || b.value >= width))
        return fail("shift count out of range in a constant expression: " +
                    std::to_string(b.value) + " (0 to " + std::to_string(width - 1) + ")");
      const long long n = b.value < 0 ? width : std::min<long long>(b.value, width);
      if (op == "<<") return make(a.kind, n >= width ? 0 : a.value * (1LL << n));
      return make(a.kind, n >= width ? (a.value < 0 ? -1 : 0) : a.value >> n);
    }
    if (op == "==") return int_value(x == y);
    if (op == "!=") return int_value(x != y);
    if (op == "<") return int_value(x < y);
    if (op == ">") return int_value(x > y);
    if (op == "<=") return int_value(x <= y);
    return int_value(x >= y);  // ">="
  }

  // The integer types a cast or sizeof may name; the position is after them when true.
  // `bytes` is the size, `kind` what a cast makes of a value: 'c' char (unsigned), 's' signed
  // char, 'i' int, 'u' unsigned int.
  bool type_name(int& bytes, int& kind) {
    const size_t start = pos();
    BaseType btype;
    if (peek_typedef()) {
      parse_type_words(c_, btype);
      int stars = btype.stars;
      while (take("*")) ++stars;
      bytes = stars > 0 || btype.type == TY_INT ? 2 : 1;
      kind = stars > 0 || btype.variant == V_UNSIGNED ? 'u'
             : btype.type == TY_CHAR ? (btype.variant == V_SIGNED_CHAR ? 's' : 'c')
                                    : 'i';
      return true;
    }
    bool is_unsigned = false, is_signed = false, is_char = false, any = false;
    for (;;) {
      if (take_word("unsigned")) {
        is_unsigned = any = true;
      } else if (take_word("signed")) {
        is_signed = any = true;
      } else if (take_word("char")) {
        is_char = any = true;
      } else if (take_word("int") || take_word("short") || take_word("const")) {
        any = true;
      } else {
        break;
      }
    }
    if (!any) {
      pos() = start;
      return false;
    }
    bytes = is_char ? 1 : 2;
    kind = is_char ? (is_signed ? 's' : 'c') : (is_unsigned ? 'u' : 'i');
    if (looking_at("*")) {
      while (take("*")) {
      }
      bytes = 2;
      kind = 'u';  // an address
    }
    return true;
  }

  // A typedef name here, on this line, that no local hides.
  bool peek_typedef() {
    blanks();
    size_t k = 0;
    std::string name;
    while (is_alnum(at(k))) name.push_back(static_cast<char>(at(k++)));
    return !name.empty() && c_.ctypes.typedefs.count(name) && !find_local(c_, name);
  }

  Num convert(Num v, int kind) {
    switch (kind) {
      case 'c': return int_value(v.value & 0xFF);
      case 's': return int_value((v.value & 0xFF) >= 0x80 ? (v.value & 0xFF) - 0x100 : v.value & 0xFF);
      case 'u': return make(K_UNSIGNED, v.value);
      default: return int_value(v.value);
    }
  }

  // A parenthesised type right here, as a cast or sizeof has it.
  bool parenthesised_type(int& bytes, int& kind) {
    const size_t start = pos();
    if (!take("(")) return false;
    if (type_name(bytes, kind) && take(")")) return true;
    pos() = start;
    return false;
  }

  Num unary() {
    Depth d(*this);
    if (failed()) return {};
    blanks();
    const int ch = at(0);
    if ((ch == '+' || ch == '-') && at(1) == ch) {
      std::string why(2, static_cast<char>(ch));
      return fail(why.insert(0, 1, '\'').append("' in a constant expression"));
    }
    if (ch == '-' || ch == '+' || ch == '~' || ch == '!') {
      ++pos();
      const Num v = unary();
      if (ch == '-') return make(v.kind, -v.value);
      if (ch == '~') return make(v.kind, ~v.value);
      if (ch == '!') return int_value(v.value == 0);
      return v;
    }
    int bytes = 0, kind = 0;
    if (parenthesised_type(bytes, kind)) return convert(unary(), kind);
    if (take_word("sizeof")) {
      std::string why;
      int size = 0;
      if (!sizeof_operand(c_, size, why)) return fail(why);
      return make(K_UNSIGNED, size);  // sizeof gives an unsigned count
    }
    return primary();
  }

  Num primary() {
    blanks();
    const int ch = at(0);
    if (ch == '(') {
      ++pos();
      const Num v = conditional();
      if (!failed() && !take(")")) return fail("missing ')' in a constant expression");
      return v;
    }
    if (is_digit(ch)) return number();
    if (ch == '\'') {
      int value = 0;
      parse_char_constant(c_, value);
      return int_value(value);
    }
    if (is_letter(ch)) {
      std::string name;
      while (is_alnum(at(0))) name.push_back(static_cast<char>(at(0))), ++pos();
      if (const ConstValue* v = find_enum_constant(c_, name))
        return make(v->is_unsigned ? K_UNSIGNED : K_INT, v->value);
      return fail("not a constant: " + name);
    }
    if (ch == '"') return fail("a string is not a constant number");
    return fail(ch == 0 ? "constant expected" : "constant expected at '" + std::string(1, static_cast<char>(ch)) + "'");
  }

  // decimal, 0x hexadecimal or 0 octal, with an optional "u": int when it fits, else unsigned
  // (hexadecimal, octal or with "u") or long (decimal, or beyond 16 bits)
  Num number() {
    unsigned long long v = 0;
    bool too_large = false;
    bool base_ten = false;
    if (at(0) == '0' && (at(1) == 'x' || at(1) == 'X')) {
      pos() += 2;
      for (;;) {
        const int ch = at(0);
        int d = is_digit(ch) ? ch - '0' : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                                         : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
        if (d < 0) break;
        v = v * 16 + static_cast<unsigned>(d);
        too_large |= v > 0x7FFFFFFF;
        ++pos();
      }
    } else {
      // digits 8 and 9 count at face value in octal too, as everywhere in the compiler
      const unsigned base = at(0) == '0' ? 8 : 10;
      base_ten = base == 10;
      while (is_digit(at(0))) {
        v = v * base + (at(0) - '0');
        too_large |= v > 0x7FFFFFFF;
        ++pos();
      }
    }
    const bool decimal = base_ten;
    int kind = v <= 0x7FFF ? K_INT : (v <= 0xFFFF && !decimal) ? K_UNSIGNED : K_LONG;
    if (at(0) == 'u' || at(0) == 'U') {
      kind = v <= 0xFFFF ? K_UNSIGNED : K_LONG;
      ++pos();
    }
    if (at(0) == 'l' || at(0) == 'L') return fail("'long' constants are not supported: int is 16 bits");
    if (is_alnum(at(0))) return fail("bad digit in a number");
    if (too_large) return fail("constant out of range: more than 16 bits");
    return make(kind, static_cast<long long>(v));
  }

  Compiler& c_;
  std::string why_;
  bool failed_at_end_ = false;
  bool live_ = true;  // the value counts (not in the arm a ?: or && || skips)
  int depth_ = 0;
};

// The size of the named object: arrays their bytes, pointers 2, char 1, int 2.
bool named_size(Compiler& c, const std::string& name, bool element, int& size, std::string& why) {
  SymbolEntry* e = find_local(c, name);
  const bool local = e != nullptr;
  if (!e) e = find_global(c, name);
  if (!e) {
    if (!element && find_enum_constant(c, name)) {
      size = 2;
      return true;
    }
    why = "sizeof undeclared variable";
    return false;
  }
  if (element) {
    if (e->ident != ID_ARRAY && e->ident != ID_POINTER) {
      why = "sizeof: " + name + " is neither an array nor a pointer";
      return false;
    }
    size = e->type == TY_INT ? 2 : 1;
    return true;
  }
  if (e->ident == ID_FUNCTION) {
    why = "sizeof a function";
    return false;
  }
  if (e->ident != ID_ARRAY) {
    size = (e->type == TY_INT || e->ident == ID_POINTER) ? 2 : 1;
    return true;
  }
  size = object_size(c, *e, local);
  return true;
}

}  // namespace

bool sizeof_operand(Compiler& c, int& size, std::string& why) {
  InputState& in = c.input;
  const std::string& line = in.src_line;
  auto at = [&](size_t k) {
    const size_t p = in.src_pos + k;
    return p < line.size() ? source_char(line[p]) : 0;
  };
  auto blanks = [&] {
    while (is_blank(at(0))) ++in.src_pos;
  };
  blanks();
  // "(" type ")"
  {
    const size_t start = in.src_pos;
    if (at(0) == '(') {
      ++in.src_pos;
      BaseType btype;
      if (parse_type_words(c, btype)) {
        int stars = btype.stars;
        blanks();
        for (; at(0) == '*'; blanks()) ++stars, ++in.src_pos;
        if (at(0) == ')') {
          ++in.src_pos;
          size = stars > 0 || btype.type == TY_INT ? 2 : 1;
          return true;
        }
        in.src_pos = start + 1;
      }
      blanks();
      bool is_char = false, any = false, pointer = false;
      for (;;) {
        std::string word;
        size_t k = 0;
        while (is_alnum(at(k))) word.push_back(static_cast<char>(at(k))), ++k;
        if (word == "char" || word == "int" || word == "unsigned" || word == "signed" ||
            word == "short" || word == "const" || word == "void") {
          is_char |= word == "char";
          if (word == "void") is_char = true;
          any = true;
          in.src_pos += k;
          blanks();
        } else if (word == "long" || word == "float" || word == "double") {
          why = "sizeof(" + word + "): '" + word + "' is not supported";
          while (at(0) != 0 && at(0) != ')') ++in.src_pos;  // the rest of the type
          if (at(0) == ')') ++in.src_pos;
          return false;
        } else {
          break;
        }
      }
      while (any && at(0) == '*') {
        pointer = true;
        ++in.src_pos;
        blanks();
      }
      if (any && at(0) == ')') {
        ++in.src_pos;
        size = pointer ? 2 : is_char ? 1 : 2;
        return true;
      }
      in.src_pos = start;
    }
  }
  // an expression, judged by its form and not evaluated: name, name[...], *name, (...), string
  int parens = 0;
  while (at(0) == '(') {
    ++parens;
    ++in.src_pos;
    blanks();
  }
  int stars = 0;
  while (at(0) == '*') {
    ++stars;
    ++in.src_pos;
    blanks();
  }
  if (at(0) == '"') {
    int offset = 0;
    const size_t before = c.symbols.literal_pool.size();
    parse_string_literal(c, offset);
    size = static_cast<int>(c.symbols.literal_pool.size() - before);
    c.symbols.literal_pool.resize(before);  // nothing is stored for sizeof
    if (stars) size = 1;
  } else if (is_letter(at(0))) {
    std::string name;
    while (is_alnum(at(0))) name.push_back(static_cast<char>(at(0))), ++in.src_pos;
    blanks();
    int subscripts = 0;
    while (at(0) == '[') {
      int depth = 0;
      do {
        if (at(0) == '[') ++depth;
        if (at(0) == ']') --depth;
        if (at(0) == 0) {
          why = "missing ']' in sizeof";
          return false;
        }
        ++in.src_pos;
      } while (depth > 0);
      ++subscripts;
      blanks();
    }
    if (subscripts + stars > 1) {
      why = "sizeof: more than one subscript or '*' on " + name;
      return false;
    }
    if (!named_size(c, name, subscripts + stars == 1, size, why)) return false;
  } else if (is_digit(at(0))) {
    while (is_alnum(at(0))) ++in.src_pos;
    size = 2;  // an int constant
  } else if (at(0) == '\'') {
    int value = 0;
    parse_char_constant(c, value);
    size = 2;  // a character constant is an int
  } else {
    why = "sizeof only on a type, a variable, an element or a string";
    return false;
  }
  for (; parens > 0; --parens) {
    blanks();
    if (at(0) != ')') {
      why = "sizeof only on a type, a variable, an element or a string";
      return false;
    }
    ++in.src_pos;
  }
  return true;
}

namespace {

bool read_folded(Compiler& c, ConstValue& out, std::string& why, bool product) {
  skip_blanks(c);
  const size_t start = c.input.src_pos;
  Num v;
  bool at_end = false;
  why.clear();
  // C does not care about lines: an expression the line ends in the middle of takes the next
  do {
    c.input.src_pos = start;
    Reader r(c);
    v = product ? r.product() : r.conditional();
    why = r.why();
    at_end = r.failed_at_end();
  } while (at_end && (c.input.src_pos = start, join_next_line(c)));
  if (why.empty() && (v.value < -0x8000 || v.value > 0xFFFF))
    why = "constant out of range: more than 16 bits";
  if (why.empty()) {
    // a long result is an int when it fits one
    out.is_unsigned = v.kind == K_UNSIGNED || v.value > 0x7FFF;
    out.value = static_cast<int>(v.value);
    return true;
  }
  c.input.src_pos = start;
  return false;
}

}  // namespace

bool read_constant(Compiler& c, ConstValue& out, std::string& why) {
  return read_folded(c, out, why, false);
}

bool read_constant_product(Compiler& c, ConstValue& out, std::string& why) {
  return read_folded(c, out, why, true);
}

ConstValue constant_expression(Compiler& c, const char* what) {
  ConstValue v;
  std::string why;
  if (read_constant(c, v, why)) return v;
  if (why == "constant expected") why = std::string(what) + ": constant expected";
  compile_error(c, why);
  return {};
}

bool plain_or_constant(Compiler& c, char closer, const char* not_constant, int& value) {
  skip_blanks(c);
  InputState& in = c.input;
  const size_t start = in.src_pos;
  const int line_no = in.src_line_no;
  const bool plain = parse_number(c, value) || parse_char_constant(c, value);
  if (in.src_line_no != line_no) {
    // the old reading went on to the next line: it stands as it was
    if (!plain) compile_error(c, not_constant);
    return plain;
  }
  if (plain) {
    size_t p = in.src_pos;
    while (p < in.src_line.size() && is_blank(source_char(in.src_line[p]))) ++p;
    if (p < in.src_line.size() && in.src_line[p] == closer) {
      if (value >= -0x8000 && value <= 0xFFFF) return true;
      // the assembler would take no such word: told here, at the C line
      in.src_pos = start;
      compile_error(c, "constant out of range: more than 16 bits");
      in.src_pos = p;
      value = 0;
      return false;
    }
  }
  in.src_pos = start;
  ConstValue v;
  std::string why;
  if (read_constant(c, v, why)) {
    value = v.value;
    return true;
  }
  const bool none = why.rfind("not a constant", 0) == 0 || why.rfind("constant expected", 0) == 0;
  compile_error(c, none ? std::string(not_constant) : why);
  // the rest of the expression is passed over, up to the closer when the line has one
  int depth = 0;
  for (size_t p = in.src_pos; p < in.src_line.size(); ++p) {
    const char ch = in.src_line[p];
    if (ch == '(') ++depth;
    if (ch == ')') --depth;
    if (ch == closer && depth == 0) {
      in.src_pos = p;
      break;
    }
  }
  value = 0;
  return false;
}

const ConstValue* find_enum_constant(const Compiler& c, const std::string& name) {
  const ConstExprState& s = c.const_expr;
  const auto it = s.enum_index.find(name);
  return it == s.enum_index.end() ? nullptr : &s.enums[it->second].value;
}

bool add_enum_constant(Compiler& c, const std::string& name, ConstValue value) {
  ConstExprState& s = c.const_expr;
  if (s.enum_index.count(name) || find_local(c, name) || find_global(c, name)) {
    report_redefinition(c, name);
    return false;
  }
  s.enum_index.emplace(name, s.enums.size());
  s.enums.push_back({name, value});
  return true;
}

void cut_enum_constants(Compiler& c, size_t mark) {
  ConstExprState& s = c.const_expr;
  while (s.enums.size() > mark) {
    s.enum_index.erase(s.enums.back().name);
    s.enums.pop_back();
  }
}

bool enum_specifier(Compiler& c) {
  std::string tag;
  read_symbol_name(c, tag);
  if (!match_text(c, "{")) {
    if (tag.empty()) {
      compile_error(c, "enum: a name or '{' expected");
      return false;
    }
    return true;
  }
  long long next = 0;
  for (;;) {
    if (match_text(c, "}")) return true;
    std::string name;
    if (!read_symbol_name(c, name)) {
      compile_error(c, "enum: a constant name expected");
      return false;
    }
    if (match_text(c, "=")) {
      ConstValue v;
      std::string why;
      if (!read_constant(c, v, why)) {
        compile_error(c, why == "constant expected" ? "enum value: constant expected" : why);
        // refused: the rest of the value is passed over, so that one error is told
        int depth = 0;
        for (const std::string& line = c.input.src_line; c.input.src_pos < line.size(); ++c.input.src_pos) {
          const char ch = line[c.input.src_pos];
          if (ch == '(') ++depth;
          if (ch == ')' && depth > 0) --depth;
          if (depth == 0 && (ch == ',' || ch == '}')) break;
        }
      }
      next = v.is_unsigned ? static_cast<long long>(static_cast<unsigned>(v.value) & 0xFFFF)
                           : static_cast<long long>(v.value);
    } else if (next > 0x7FFF) {
      // one more than the last does not fit an int: it is not wrapped round
      compile_error(c, "enum value out of range: " + name + " would be " + std::to_string(next) +
                           ", more than 32767");
    }
    add_enum_constant(c, name, {static_cast<int>(int_value(next).value), false});
    ++next;
    if (match_text(c, ",")) continue;
    if (match_text(c, "}")) return true;
    compile_error(c, "enum: ',' or '}' expected");
    return false;
  }
}

bool enum_declaration(Compiler& c) {
  skip_blanks(c);
  InputState& in = c.input;
  const std::string& line = in.src_line;
  size_t i = in.src_pos;
  if (line.compare(i, 4, "enum") != 0) return false;
  i += 4;
  while (i < line.size() && is_blank(source_char(line[i]))) ++i;
  if (i < line.size() && (is_alnum(source_char(line[i])) && i == in.src_pos + 4)) return false;
  if (i < line.size() && !is_letter(source_char(line[i])) && line[i] != '{') return false;
  in.src_pos += 4;
  if (!enum_specifier(c)) {
    clear_line(c);
    return true;
  }
  if (match_text(c, ";")) return true;
  // declarators follow: variables (or functions) of the enum type are ints
  in.src_line.insert(in.src_pos, "int ");
  return false;
}

}  // namespace keldra
