/*
 * Evaluates one operand expression from the line buffer into as.expr. A fresh Evaluator per call
 * runs an operator-precedence scan: values and operators go on two fixed stacks, and push_operator
 * reduces by the PRIORITY table as each operator arrives. User function calls and \1 to \9
 * parameters are handled by moving the scan pointer into the body or argument text and pushing a
 * frame to resume from. When the text ends, run reduces what is left and checks the terminator.
 * Symbols met along the way are counted in as.expr so that BANK, SIZEOF and the other built-ins
 * can find their single symbol.
 */
#include "expr.h"

#include <array>
#include <cstring>

#include "assembler.h"

namespace wright {

namespace {

enum Operator {
  OP_SENTINEL = 0, OP_OPEN = 1, OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD, OP_NEG, OP_SHL, OP_SHR,
  OP_OR, OP_XOR, OP_AND, OP_COM, OP_NOT, OP_EQ, OP_NE, OP_LT, OP_LE, OP_GT, OP_GE,
  OP_DEFINED, OP_HIGH, OP_LOW, OP_PAGE, OP_BANK, OP_VRAM, OP_PAL, OP_SIZEOF, OP_COUNT
};

// Indexed by Operator. The sentinel's -1 and the open paren's 0 stop any reduction below them; 9
// and 10 mark prefix operators. Example "1+2*3": * (8) goes on above + (7), so at the end 2*3 is
// applied first and then 1+6 = 7.
constexpr int PRIORITY[OP_COUNT] = {
    -1, 0, 7, 7, 8, 8, 8, 10, 6, 6, 1, 2, 3, 10, 9, 4, 4, 5, 5, 5, 5, 10, 10, 10, 10, 10, 10, 10, 10,
};

struct BuiltIn {
  std::string_view name;
  int op;
  bool pce_only;
};
constexpr BuiltIn BUILT_INS[] = {
    {"DEFINED", OP_DEFINED, false}, {"HIGH", OP_HIGH, false}, {"LOW", OP_LOW, false},
    {"PAGE", OP_PAGE, false},       {"BANK", OP_BANK, false}, {"SIZEOF", OP_SIZEOF, false},
    {"VRAM", OP_VRAM, true},        {"PAL", OP_PAL, true},
};

// Used only for error messages; an unknown operator gives an empty name.
std::string_view builtin_name(int op) {
  for (const BuiltIn& b : BUILT_INS)
    if (b.op == op) return b.name;
  return "";
}

// Keeps the low 32 bits, modulo 2^32: 0x7FFFFFFF + 1 becomes -2147483648.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// One evaluation: a scan over the line buffer, function bodies and argument texts.
class Evaluator {
 public:
  // Only the bottom of each stack is set: clearing both whole stacks on every call cost
  // as much as evaluating a typical operand.
  explicit Evaluator(Assembler& as) : as_(as) {
    op_[0] = OP_SENTINEL;
    val_[0] = 0;
  }

  int run(int& pos, char end) {
    ExprState& e = as_.expr;
    e.expr_value = 0;
    e.expr_undefined = 0;
    e.first_undefined = nullptr;
    e.expr_symbol = nullptr;
    e.expr_symbol_count = 0;
    e.lone_number = false;
    char* line = as_.lb();
    p_ = line + pos;
    // A failed continuation returns 0 without reporting here.
    if (!continuation()) return 0;
    if (lone_number())
      e.lone_number = !as_.listing.continued;
    else if (!scan())
      return 0;
    // Checks, in order: a trailing operator, an unclosed '(', and a scan that stopped inside a
    // function body or argument text.
    if (need_operand_ || depth_ != 0 || frames_ != 0) return syntax_error();
    while (op_sp_ > 0)
      if (!apply()) return 0;
    e.expr_value = val_[val_sp_];
    pos = static_cast<int>(p_ - line);
    // Undefined symbols are reported only on the final pass; the first pass evaluates them as 0.
    if (as_.final_pass() && e.expr_undefined != 0) report_error(as_, "Undefined symbol in operand field!");
    // With ',' the comma must follow and is consumed; with ';' a ';' or the end of the line is
    // accepted. Any other end character is not checked.
    if (end == ',') {
      if (line[pos] != ',') {
        report_error(as_, "Argument missing!");
        return 0;
      }
      pos++;
    } else if (end == ';') {
      if (line[pos] != ';' && line[pos] != '\0') return syntax_error();
      if (line[pos] == ';') pos++;
    }
    return 1;
  }

 private:
  // Where the scan resumes once the body or argument text it switched to reaches its NUL.
  struct Frame {
    const char* resume;
    bool body;  // a function body, else a parameter text
  };

  Assembler& as_;
  const char* p_ = nullptr;
  int op_[EXPR_STACK];
  int32_t val_[EXPR_STACK];
  int op_sp_ = 0;
  int val_sp_ = 0;
  bool need_operand_ = true;
  int depth_ = 0;
  Frame frames_stack_[MAX_FUNCTION_DEPTH];
  int frames_ = 0;
  int bodies_ = 0;

  int syntax_error() {
    report_error(as_, "Syntax error in expression!");
    return 0;
  }

  static bool rest_is_blank(const char* p) {
    while (*p == ' ' || *p == '\t') p++;
    return *p == ';' || *p == '\0';
  }

  // A lone backslash where the expression begins continues it on the next line.
  bool continuation() {
    for (;;) {
      while (*p_ == ' ' || *p_ == '\t') p_++;
      // Only a backslash followed by nothing but blanks or a comment continues the line. Any other
      // backslash is left for the scan.
      if (*p_ != '\\' || !rest_is_blank(p_ + 1)) return true;
      ListingState& l = as_.listing;
      // The first continued line is saved once for the listing, with "..." written over the
      // backslash and the text cut after it.
      if (!l.continued) {
        char* line = as_.lb();
        int at = static_cast<int>(p_ - line);
        for (int i = 0; i < 3 && at + i < LINE_SIZE - 1; i++) line[at + i] = '.';
        line[std::min(at + 3, LINE_SIZE - 1)] = '\0';
        std::memcpy(l.continued_line.data(), line, LINE_SIZE);
        l.continued = true;
      }
      if (next_line(as_) < 0) return false;
      // Each following line is read from its source-text column, and the loop allows several
      // continuations in a row.
      p_ = as_.lb() + SOURCE_TEXT;
    }
  }

  bool push_value(int32_t v) {
    // Slot 0 holds the bottom value and the push pre-increments, so the last usable index is
    // EXPR_STACK - 1.
    if (val_sp_ >= EXPR_STACK - 1) {
      report_error(as_, "Expression too complex!");
      return false;
    }
    val_[++val_sp_] = v;
    need_operand_ = false;
    return true;
  }

  bool push_operator(int op) {
    // A prefix operator waits for its operand, so only binary ones reduce the stack.
    if (op != OP_OPEN && !need_operand_) {
      while (PRIORITY[op_[op_sp_]] >= PRIORITY[op])
        if (!apply()) return false;
    }
    if (op_sp_ >= EXPR_STACK - 1) {
      report_error(as_, "Expression too complex!");
      return false;
    }
    op_[++op_sp_] = op;
    need_operand_ = true;
    return true;
  }

  bool symbol_function(int op, Symbol*& s) {
    ExprState& e = as_.expr;
    // The count was reset when the built-in's name was read, so this counts only the symbols after
    // it; BANK(a+b) fails with two.
    if (e.expr_symbol_count != 1) {
      std::string message = e.expr_symbol_count == 0 ? "No symbol in function " : "Too many symbols in function ";
      report_error(as_, message + std::string(builtin_name(op)) + "!");
      return false;
    }
    s = e.expr_symbol;
    return true;
  }

  bool apply() {
    int op = op_[op_sp_--];
    if (op <= OP_OPEN || op >= OP_COUNT) {
      report_error(as_, "Invalid operator in expression!");
      return false;
    }
    if (PRIORITY[op] >= 9) {
      if (val_sp_ < 1) return syntax_error();
      int32_t v = val_[val_sp_];
      int32_t r = 0;
      Symbol* s = nullptr;
      ExprState& e = as_.expr;
      switch (op) {
        case OP_NEG: r = wrap(-static_cast<int64_t>(v)); break;
        case OP_COM: r = ~v; break;
        case OP_NOT: r = v == 0; break;
        case OP_HIGH: r = (v >> 8) & 0xFF; break;
        case OP_LOW: r = v & 0xFF; break;
        case OP_DEFINED:
          if (!symbol_function(op, s)) return false;
          // An undefined symbol inside DEFINED takes back its undefined count, so run does not
          // report it.
          if (s->type == SYM_UNDEFINED || s->type == SYM_UNDEFINED_IN_IF) {
            e.expr_undefined--;
            r = 0;
          } else {
            r = 1;
          }
          break;
        case OP_PAGE:
          if (!symbol_function(op, s)) return false;
          r = s->page;
          break;
        case OP_BANK:
          if (!symbol_function(op, s)) return false;
          r = s->bank;
          if (as_.final_pass() && s->bank == BANK_NONE) {
            report_error(as_, "No BANK index for this symbol!");
            r = 0;
          }
          break;
        case OP_VRAM:
          if (!symbol_function(op, s)) return false;
          r = s->vram;
          if (as_.final_pass() && r == -1) report_error(as_, "No VRAM address for this symbol!");
          break;
        case OP_PAL:
          if (!symbol_function(op, s)) return false;
          r = s->pal;
          if (as_.final_pass() && r == -1) report_error(as_, "No palette index for this symbol!");
          break;
        case OP_SIZEOF:
          if (!symbol_function(op, s)) return false;
          // Only a missing size on the final pass is an error; the first pass uses data_size as it
          // stands.
          if (as_.final_pass() && s->data_type == -1) {
            report_error(as_, "No size attributes for this symbol!");
            return false;
          }
          r = s->data_size;
          break;
      }
      val_[val_sp_] = r;
      return true;
    }
    if (val_sp_ < 2) return syntax_error();
    int32_t right = val_[val_sp_--];
    int32_t left = val_[val_sp_];
    int64_t l = left, rr = right;
    int32_t r = 0;
    switch (op) {
      case OP_ADD: r = wrap(l + rr); break;
      case OP_SUB: r = wrap(l - rr); break;
      // Multiplying as unsigned wraps without signed overflow.
      case OP_MUL: r = wrap(static_cast<int64_t>(static_cast<uint32_t>(left) * static_cast<uint32_t>(right))); break;
      case OP_DIV:
      case OP_MOD:
        if (right == 0) {
          report_error(as_, "Divide by zero!");
          return false;
        }
        // The 64-bit division keeps INT_MIN / -1 from trapping: it gives 2^31, which wraps back to
        // INT_MIN.
        if (op == OP_DIV)
          r = wrap(l / rr);
        else
          r = wrap(l % rr);
        break;
      // The shift count is masked, so 1 << 33 gives 2.
      case OP_SHL: r = static_cast<int32_t>(static_cast<uint32_t>(left) << (right & 31)); break;
      case OP_SHR: r = left >> (right & 31); break;
      case OP_OR: r = left | right; break;
      case OP_XOR: r = left ^ right; break;
      case OP_AND: r = left & right; break;
      case OP_EQ: r = left == right; break;
      case OP_NE: r = left != right; break;
      case OP_LT: r = left < right; break;
      case OP_LE: r = left <= right; break;
      case OP_GT: r = left > right; break;
      case OP_GE: r = left >= right; break;
    }
    val_[val_sp_] = r;
    return true;
  }

  // The value of each byte as a digit; 99 for a byte that is none.
  static constexpr std::array<unsigned char, 256> DIGIT_VALUES = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; c++)
      t[static_cast<size_t>(c)] = c >= '0' && c <= '9'   ? static_cast<unsigned char>(c - '0')
                                  : c >= 'a' && c <= 'f' ? static_cast<unsigned char>(c - 'a' + 10)
                                  : c >= 'A' && c <= 'F' ? static_cast<unsigned char>(c - 'A' + 10)
                                                         : 99;
    return t;
  }();

  static int digit_value(char c) { return DIGIT_VALUES[static_cast<unsigned char>(c)]; }

  int32_t read_number(int base) {
    uint32_t v = 0;
    for (;;) {
      char c = *p_;
      // Underscores are skipped only in binary: "%1010_0101" reads as 0xA5.
      if (base == 2 && c == '_') {
        p_++;
        continue;
      }
      int d = digit_value(c);
      // A digit that is too large for the base ends the number without an error: "12ab" reads 12,
      // and the scan then meets 'a' as a name.
      if (d >= base) break;
      v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
      p_++;
    }
    return static_cast<int32_t>(v);
  }

  // Most operands are one number: read it without the scan when what follows ends the
  // expression there; otherwise nothing is read and the scan takes the whole.
  bool lone_number() {
    const char* start = p_;
    int32_t v;
    if (*p_ == '$') {
      p_++;
      v = read_number(16);
    } else if (is_digit(*p_)) {
      if (p_[0] == '0' && (p_[1] == 'x' || p_[1] == 'X')) {
        p_ += 2;
        v = read_number(16);
      } else {
        v = read_number(10);
      }
    } else {
      return false;
    }
    const char c = *p_;
    // A blank after the number defeats the fast path, and the scan reads the whole expression.
    if (c == ',' || c == ';' || c == ']' || c == '\0') {
      val_[++val_sp_] = v;
      need_operand_ = false;
      return true;
    }
    p_ = start;
    return false;
  }

  bool operand(int32_t v) {
    if (!need_operand_) return syntax_error();
    return push_value(v);
  }

  bool name() {
    if (!need_operand_) return syntax_error();
    const char* start = p_;
    while (is_name_char(*p_)) p_++;
    // The whole name is skipped in the text, but only its first SYMBOL_NAME_MAX characters are
    // looked up.
    const std::string_view name(start, std::min<size_t>(static_cast<size_t>(p_ - start), SYMBOL_NAME_MAX));
    if (name.size() == 1 && (to_upper(name[0]) == 'A' || to_upper(name[0]) == 'X' || to_upper(name[0]) == 'Y')) {
      report_error(as_, "Symbol is reserved (A, X or Y)!");
      return false;
    }
    // User functions are tried first, so a function named like a built-in hides it. PCE-only
    // built-ins on other profiles fall through to the symbol lookup.
    if (const Function* f = find_function(as_, name)) return call(*f);
    for (const BuiltIn& b : BUILT_INS) {
      if (b.pce_only && as_.profile->type != PROFILE_PCE) continue;
      if (equal_ignore_case(name, b.name)) {
        as_.expr.expr_symbol = nullptr;
        as_.expr.expr_symbol_count = 0;
        return push_operator(b.op);
      }
    }
    as_.sym.name_buffer.assign(name);
    Symbol* s = find_symbol(as_, true);
    if (!s) return false;
    ExprState& e = as_.expr;
    e.expr_symbol = s;
    e.expr_symbol_count++;
    if (s == as_.sym.line_label) e.self_reference = s;
    // An undefined symbol counts as 0. The first one is kept in first_undefined.
    if (s->type == SYM_UNDEFINED || s->type == SYM_UNDEFINED_IN_IF) {
      e.expr_undefined++;
      if (!e.first_undefined) e.first_undefined = s;
      return push_value(0);
    }
    return push_value(s->value);
  }

  const std::array<std::string, 9>* enclosing_args() const {
    // Each body nesting level has its own argument set. Arguments are parsed into the next slot,
    // and their \n references resolve against the enclosing body's set, or none at top level.
    return bodies_ > 0 ? &as_.func.args[bodies_] : nullptr;
  }

  bool call(const Function& f) {
    if (frames_ >= MAX_FUNCTION_DEPTH) {
      report_error(as_, "Too many nested function calls!");
      return false;
    }
    while (*p_ == ' ' || *p_ == '\t') p_++;
    if (*p_ != '(') {
      report_error(as_, "Syntax error in function call!");
      return false;
    }
    if (!parse_function_args(as_, p_, bodies_ + 1, enclosing_args())) return false;
    // The frame resumes where parse_function_args left p_. No parenthesis is pushed around the
    // body or the argument text, so precedence applies across the splice: with body \1*2, f(1+2)
    // evaluates as 1+2*2.
    frames_stack_[frames_++] = {p_, true};
    bodies_++;
    p_ = f.body.c_str();
    return true;
  }

  bool parameter() {
    char n = p_[1];
    // Parameters are valid only while the scan is inside a function; \1 maps to argument slot 0 of
    // the innermost body.
    if (frames_ == 0) return syntax_error();
    if (n < '1' || n > '9' || bodies_ == 0) {
      report_error(as_, "Invalid function argument index!");
      return false;
    }
    if (frames_ >= MAX_FUNCTION_DEPTH) {
      report_error(as_, "Too many nested function calls!");
      return false;
    }
    frames_stack_[frames_++] = {p_ + 2, false};
    p_ = as_.func.args[bodies_][n - '1'].c_str();
    return true;
  }

  bool scan() {
    for (;;) {
      char c = *p_;
      if (c == '\0') {
        // The end of a body or argument text pops its frame, and the scan goes on with the stacks
        // unchanged. Only the end of the line buffer itself ends the scan.
        if (frames_ == 0) return true;
        Frame f = frames_stack_[--frames_];
        if (f.body) bodies_--;
        p_ = f.resume;
        continue;
      }
      if (is_digit(c)) {
        int32_t v;
        if (c == '0' && (p_[1] == 'x' || p_[1] == 'X')) {
          p_ += 2;
          v = read_number(16);
        } else {
          v = read_number(10);
        }
        if (!operand(v)) return false;
        continue;
      }
      if (is_letter(c) || c == '_' || c == '.') {
        if (!name()) return false;
        continue;
      }
      bool ok = true;
      switch (c) {
        case ' ':
        case '\t':
          p_++;
          continue;
        case '$':
          if (!need_operand_) return syntax_error();
          p_++;
          ok = push_value(read_number(16));
          break;
        case '%':
          p_++;
          // The same character is a binary number before an operand and modulo after one.
          ok = need_operand_ ? push_value(read_number(2)) : push_operator(OP_MOD);
          break;
        case '\'': {
          if (!need_operand_) return syntax_error();
          unsigned char ch = static_cast<unsigned char>(p_[1]);
          // A character literal is exactly three characters, as in 'A', and pushes that byte's
          // value.
          if (ch == 0 || p_[2] != '\'') {
            report_error(as_, "Syntax Error!");
            return false;
          }
          p_ += 3;
          ok = push_value(ch);
          break;
        }
        case '*':
          p_++;
          if (need_operand_) {
            // The current line's address when set, else the location counter, plus the page times
            // 8 KB: page 7 at $0010 gives $E010.
            int loc = as_.line.line_loc == -1 ? as_.rom.location_counter : as_.line.line_loc;
            ok = push_value(loc + (as_.rom.current_page << 13));
          } else {
            ok = push_operator(OP_MUL);
          }
          break;
        case '(':
          if (!need_operand_) return syntax_error();
          p_++;
          depth_++;
          ok = push_operator(OP_OPEN);
          break;
        case ')':
          if (need_operand_ || depth_ == 0) return syntax_error();
          p_++;
          // Reduces everything back to the matching '(' and then drops it.
          while (op_[op_sp_] != OP_OPEN)
            if (!apply()) return false;
          op_sp_--;
          depth_--;
          break;
        case '-':
          p_++;
          ok = push_operator(need_operand_ ? OP_NEG : OP_SUB);
          break;
        case '~':
          if (!need_operand_) return syntax_error();
          p_++;
          ok = push_operator(OP_COM);
          break;
        case '!':
          if (need_operand_) {
            p_++;
            ok = push_operator(OP_NOT);
          } else {
            if (p_[1] != '=') return syntax_error();
            p_ += 2;
            ok = push_operator(OP_NE);
          }
          break;
        case '<':
          // '<' and '>' are only binary here, so one in front of an operand is a syntax error.
          if (need_operand_) return syntax_error();
          if (p_[1] == '>') {
            p_ += 2;
            ok = push_operator(OP_NE);
          } else if (p_[1] == '<') {
            p_ += 2;
            ok = push_operator(OP_SHL);
          } else if (p_[1] == '=') {
            p_ += 2;
            ok = push_operator(OP_LE);
          } else {
            p_++;
            ok = push_operator(OP_LT);
          }
          break;
        case '>':
          if (need_operand_) return syntax_error();
          if (p_[1] == '>') {
            p_ += 2;
            ok = push_operator(OP_SHR);
          } else if (p_[1] == '=') {
            p_ += 2;
            ok = push_operator(OP_GE);
          } else {
            p_++;
            ok = push_operator(OP_GT);
          }
          break;
        case '=':
        case '+':
        case '/':
        case '&':
        case '^':
        case '|': {
          if (need_operand_) return syntax_error();
          p_++;
          int op = c == '=' ? OP_EQ : c == '+' ? OP_ADD : c == '/' ? OP_DIV : c == '&' ? OP_AND : c == '^' ? OP_XOR : OP_OR;
          ok = push_operator(op);
          break;
        }
        case '\\':
          ok = parameter();
          break;
        case '#':
          // Inside a macro expansion a '#' is skipped; elsewhere it ends the expression.
          if (!as_.macro.macro_expanding) return true;
          p_++;
          break;
        default:
          return true;  // ';', ',' and anything else end the expression
      }
      if (!ok) return false;
    }
  }
};

}  // namespace

// Returns 1 with the value in as.expr and pos past the expression and any consumed terminator, or
// 0 after an error was reported.
int evaluate(Assembler& as, int& pos, char end) {
  Evaluator evaluator(as);
  return evaluator.run(pos, end);
}

}  // namespace wright
