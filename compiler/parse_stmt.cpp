// Statements and blocks, with labels, loops and switches checked as they are read.
#include "compiler.h"
#include "fold.h"
#include "parse_impl.h"

namespace keldra::parse {

namespace {

// A condition: a scalar value, kept in its own type (the code generator tests it against 0).
Expr* condition(Parser& p, const char* what) {
  p.expect("(", "missing open paren");
  Expr* e = p.expression();
  p.expect(")", "missing closing paren");
  return p.scalar(e, what);
}

// Whatever follows a statement in error must not be read as more of it.
Stmt* finish(Parser& p, Stmt* s) {
  // When the statement ended in error short of its `;`, settle skips ahead so the next statement
  // starts at a fresh construct.
  p.settle();
  return s;
}

}  // namespace

// compound = "{" { declaration | statement } "}"
Stmt* Parser::compound(bool new_scope) {
  // The block is made before the "{" is checked, so callers always get a Stmt.
  Stmt* block = u.new_stmt(StmtKind::Block, pos());
  if (!expect("{", "missing open brace")) return block;
  if (new_scope) push_scope();
  while (!is("}") && !at_end() && !stopped) {
    const size_t before = i;
    // A name followed by ":" is a label even if it is a typedef name, so it goes to statement().
    if (starts_declaration() && !is(":", 1)) {
      local_declaration(block->body);
      settle();
    } else {
      block->body.push_back(statement());
    }
    // If neither branch used up a token (a stray ")" for instance), the token is reported and
    // stepped over so the loop cannot spin. The panic is cleared so the next statement reports its
    // own errors.
    if (i == before && !is("}") && !at_end()) {
      error_at(pos(), "invalid expression");
      advance();
      panic = false;
    }
  }
  if (at_end() && !stopped) error_at(block->pos, "missing closing bracket: the '{' here is not closed");
  accept("}");
  if (new_scope) pop_scope();
  return block;
}

Stmt* Parser::statement() {
  const Token& t = tok();
  const Pos at = t.pos;
  // Past MAX_NESTING the construct is skipped and an empty statement stands in. leave matches the
  // enter call here, as the guard below does on every other path.
  if (!enter(at)) {
    leave();
    recover();
    return u.new_stmt(StmtKind::Empty, at);
  }
  // The guard calls leave on each return below, keeping depth balanced.
  struct Leave {
    Parser& p;
    ~Leave() { p.leave(); }
  } guard{*this};

  if (t.kind == Tok::Asm) {
    Stmt* s = u.new_stmt(StmtKind::Asm, at);
    s->text = t.text;
    advance();
    return s;
  }
  if (t.kind == Tok::Directive) {
    error_at(at, "#" + t.text.substr(0, t.text.find_first_of(" \t(")) +
                     " goes between functions, not inside one");
    advance();
    panic = false;
    return u.new_stmt(StmtKind::Empty, at);
  }
  if (is("{")) return compound(true);
  if (accept(";")) return u.new_stmt(StmtKind::Empty, at);
  // `default:` is left to its own branch below.
  if (t.kind == Tok::Ident && is(":", 1) && !(t.text == "default")) {
    // name ":" statement
    Stmt* s = u.new_stmt(StmtKind::Label, at);
    s->text = t.text;
    // Labels are kept per function. An entry is made by a label or a goto, whichever comes first.
    LabelUse& l = labels[t.text];
    if (l.defined) error_at(at, "label " + t.text + " defined twice");
    l.defined = true;
    l.defined_at = at;
    i += 2;
    // A label right before "}" gets an empty statement, so `end: }` is accepted.
    s->then = is("}") ? u.new_stmt(StmtKind::Empty, pos()) : statement();
    return s;
  }
  if (t.kind == Tok::Ident) {
    const std::string& w = t.text;
    if (w == "if") {
      advance();
      Stmt* s = u.new_stmt(StmtKind::If, at);
      s->expr = condition(*this, "if");
      s->then = statement();
      if (accept_word("else")) s->otherwise = statement();
      return s;
    }
    if (w == "while") {
      advance();
      Stmt* s = u.new_stmt(StmtKind::While, at);
      s->expr = condition(*this, "while");
      // loops counts the enclosing loops so that break and continue can be checked.
      ++loops;
      s->then = statement();
      --loops;
      return s;
    }
    if (w == "do") {
      advance();
      Stmt* s = u.new_stmt(StmtKind::Do, at);
      ++loops;
      s->then = statement();
      --loops;
      if (!accept_word("while")) {
        error_at(pos(), "missing while");
        return finish(*this, s);
      }
      s->expr = condition(*this, "while");
      expect(";", "missing semicolon");
      return finish(*this, s);
    }
    if (w == "for") {
      advance();
      Stmt* s = u.new_stmt(StmtKind::For, at);
      // A declaration in the head is seen by the head and the body only; its scope is popped after
      // the body.
      push_scope();
      expect("(", "missing open paren");
      if (starts_declaration()) {
        local_declaration(s->body);
      } else {
        if (!is(";")) s->init_expr = expression();
        expect(";", "missing semicolon");
      }
      if (!is(";")) s->expr = scalar(expression(), "for");
      expect(";", "missing semicolon");
      if (!is(")")) s->step = expression();
      expect(")", "missing closing paren");
      if (panic) {
        // A broken head: its body is still read, as a statement of its own.
        panic = false;
      }
      ++loops;
      s->then = statement();
      --loops;
      pop_scope();
      return s;
    }
    if (w == "switch") {
      advance();
      Stmt* s = u.new_stmt(StmtKind::Switch, at);
      Expr* e = condition(*this, "switch");
      if (!e->type->integer()) {
        error_at(e->pos, "switch needs an integer, not " + type_name(e->type));
        e = error_expr(e->pos);
      }
      // The controlling value takes its promoted type. Each case value is wrapped to that type
      // before it is compared.
      s->expr = convert(e, promoted(types, e->type));
      switches.push_back(s);
      s->then = statement();
      switches.pop_back();
      return s;
    }
    if (w == "case") {
      advance();
      Stmt* s = u.new_stmt(StmtKind::Case, at);
      Expr* e = constant_expression();
      if (!e->type->integer()) error_at(e->pos, "bad case label");
      int64_t v = constant_int(e, "bad case label");
      if (!expect(":", "missing colon")) return finish(*this, s);
      if (switches.empty()) {
        error_at(at, "no active switch");
      } else {
        Stmt* sw = switches.back();
        const Type* st = sw->expr->type;
        // With a controlling value that is not long, a case outside -32768..65535 is reported:
        // `case 70000:` gives an error.
        if (v < -32768 || v > (st->kind == TypeKind::Long ? int64_t(0xFFFFFFFF) : 65535) ||
            (st->kind == TypeKind::Long && !st->is_unsigned && v > 0x7FFFFFFF)) {
          if (st->kind != TypeKind::Long) error_at(e->pos, "case value " + std::to_string(v) + " does not fit 16 bits");
        }
        v = fold::wrap(v, st);
        s->case_value = v;
        // A case is compared with the earlier cases of the innermost switch; default entries are
        // passed over.
        for (Stmt* other : sw->cases)
          if (other->kind == StmtKind::Case && other->case_value == v) {
            error_at(at, "duplicate case value");
            break;
          }
        sw->cases.push_back(s);
      }
      s->then = is("}") ? u.new_stmt(StmtKind::Empty, pos()) : statement();
      return s;
    }
    if (w == "default") {
      advance();
      Stmt* s = u.new_stmt(StmtKind::Default, at);
      if (!expect(":", "missing colon")) return finish(*this, s);
      if (switches.empty()) {
        error_at(at, "no active switch");
      } else {
        for (Stmt* other : switches.back()->cases)
          if (other->kind == StmtKind::Default) {
            error_at(at, "multiple defaults");
            break;
          }
        switches.back()->cases.push_back(s);
      }
      s->then = is("}") ? u.new_stmt(StmtKind::Empty, pos()) : statement();
      return s;
    }
    if (w == "break" || w == "continue") {
      advance();
      const bool is_break = w == "break";
      Stmt* s = u.new_stmt(is_break ? StmtKind::Break : StmtKind::Continue, at);
      // break is allowed in a loop or a switch, continue only in a loop. So a continue in a switch
      // that no loop holds is reported.
      if (is_break ? (loops == 0 && switches.empty()) : loops == 0)
        error_at(at, is_break ? "no active do/for/while/switch" : "no active do/for/while");
      expect(";", "missing semicolon");
      return finish(*this, s);
    }
    if (w == "return") {
      advance();
      Stmt* s = u.new_stmt(StmtKind::Return, at);
      // Outside a function the return type is taken as int.
      const Type* rt = fn ? fn->type->base : types.int_type;
      if (!is(";")) {
        Expr* e = expression();
        // A function returning void may return a void expression, as in `return f();` where f
        // returns void.
        if (rt->kind == TypeKind::Void) {
          if (e->type->kind != TypeKind::Void)
            error_at(e->pos, "return with a value in a function returning void");
          s->expr = e;
        } else {
          s->expr = assign_convert(e, rt, "a return");
        }
      }
      expect(";", "missing semicolon");
      return finish(*this, s);
    }
    if (w == "goto") {
      advance();
      Stmt* s = u.new_stmt(StmtKind::Goto, at);
      if (tok().kind != Tok::Ident) {
        error_at(pos(), "goto needs a label name");
        return finish(*this, s);
      }
      s->text = tok().text;
      LabelUse& l = labels[s->text];
      // Only the first goto is recorded; check_labels reports a missing label there.
      if (!l.used) {
        l.used = true;
        l.first_goto = at;
      }
      advance();
      expect(";", "missing semicolon");
      return finish(*this, s);
    }
    if (w == "else") {
      error_at(at, "else without if");
      advance();
      return finish(*this, u.new_stmt(StmtKind::Empty, at));
    }
  }
  Stmt* s = u.new_stmt(StmtKind::Expr, at);
  s->expr = expression();
  // When the expression is already in error, the missing `;` is not reported again; settle then
  // skips ahead.
  if (!panic && !is(";")) {
    error_at(pos(), "missing semicolon");
  } else {
    accept(";");
  }
  return finish(*this, s);
}

// Reports each label that a goto names and no label defines; labels defined but never used are not
// reported. The list is sorted because the map gives no order.
void Parser::check_labels() {
  // In the order of the first goto, so that messages come in line order.
  std::vector<std::pair<Pos, std::string>> missing;
  for (auto& [name, l] : labels)
    if (l.used && !l.defined) missing.emplace_back(l.first_goto, name);
  std::sort(missing.begin(), missing.end(), [](const auto& a, const auto& b) {
    return a.first.line != b.first.line ? a.first.line < b.first.line : a.first.col < b.first.col;
  });
  for (auto& [where, name] : missing) {
    // The panic is cleared before each message so that none is kept quiet. It is cleared again at
    // the end so the next function starts without it.
    panic = false;
    error_at(where, "goto " + name + " (line " + std::to_string(where.line) +
                        "): no label " + name + " in this function");
  }
  panic = false;
}

}  // namespace keldra::parse
