// The parser's entry, its messages, recovery and scopes, and the names every file starts with.
#include "parse.h"

#include "compiler.h"
#include "parse_impl.h"
#include "pp.h"

namespace keldra {
namespace parse {

// Only the first error after a recovery point is printed: panic stays set until recover() or a
// caller clears it. At MAX_ERRORS_PER_FILE errors, stopped ends parse_unit's loop and silences all
// later messages.
void Parser::error_at(const Pos& where, const std::string& message) {
  if (panic || stopped) return;
  panic = true;
  report_at(c, where, message);
  if (++errors >= MAX_ERRORS_PER_FILE) stopped = true;
}

// Warnings ignore panic and are not counted in errors, so they never make parse_unit return false.
void Parser::warning_at(const Pos& where, const std::string& message) {
  if (stopped) return;
  report_at(c, where, message, true);
}

bool Parser::expect(const char* p, const char* message) {
  if (accept(p)) return true;
  error_at(pos(), message);
  return false;
}

// Skips to a point where parsing can resume: after a `;` at nesting zero, before a `}` it did not
// see opened, or after the `}` that closes a block it entered. It then clears panic.
void Parser::recover() {
  int nest = 0;
  while (!at_end()) {
    const Token& t = tok();
    if (t.kind == Tok::Punct) {
      if (t.text == "{" || t.text == "(" || t.text == "[") {
        ++nest;
      } else if (t.text == ")" || t.text == "]") {
        if (nest > 0) --nest;
      } else if (t.text == "}") {
        if (nest == 0) break;
        --nest;
        // A block in error ends at its `}` when what follows is no part of it.
        if (nest == 0 && !(is(";", 1) || is(",", 1) || is(")", 1))) {
          advance();
          break;
        }
      } else if (t.text == ";" && nest == 0) {
        advance();
        break;
      }
    }
    advance();
  }
  panic = false;
}

// Counts a level even on failure, so callers pair it with leave() either way. Only the first
// overflow is reported, and panic is cleared first so that message is not swallowed.
bool Parser::enter(const Pos& where) {
  if (++depth <= MAX_NESTING) return true;
  if (!depth_reported) {
    depth_reported = true;
    panic = false;
    error_at(where, "nested too deeply: at most " + std::to_string(MAX_NESTING) + " levels");
  }
  return false;
}

Symbol* Parser::lookup(const std::string& name) {
  // Searches the innermost scope first and scopes[0] last, so inner names hide outer ones.
  for (size_t k = scopes.size(); k-- > 0;) {
    auto it = scopes[k].names.find(name);
    if (it != scopes[k].names.end()) return &it->second;
  }
  return nullptr;
}

Tag* Parser::lookup_tag(const std::string& name, bool here_only) {
  for (size_t k = scopes.size(); k-- > 0;) {
    auto it = scopes[k].tags.find(name);
    if (it != scopes[k].tags.end()) return &it->second;
    if (here_only) break;
  }
  return nullptr;
}

bool Parser::is_typedef_name(size_t ahead) {
  const Token& t = tok(ahead);
  if (t.kind != Tok::Ident) return false;
  Symbol* s = lookup(t.text);
  return s && s->kind == Symbol::TypedefSym;
}

namespace {

// A number written with an L suffix.
bool long_suffix(const std::string& text) {
  // In hex, any l after 0x is a suffix. In other numbers the suffix is among the last two
  // characters, as in 5L or 5UL.
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    for (size_t k = 2; k < text.size(); ++k)
      if (text[k] == 'l' || text[k] == 'L') return true;
    return false;
  }
  return !text.empty() && (text.back() == 'l' || text.back() == 'L' ||
                           (text.size() > 1 && (text[text.size() - 2] == 'l' ||
                                                text[text.size() - 2] == 'L')));
}

}  // namespace

// The names the library gives every program: the ends of memory and the video ports.
static void predefine(Parser& p) {
  TypeTable& t = p.types;
  struct Row {
    const char* name;
    const Type* type;
    bool far;
  };
  const Row rows[] = {
      {"memory", t.array_of(t.char_type, -1), false},
      {"stack", t.array_of(t.char_type, -1), false},
      {"etext", t.array_of(t.char_type, -1), false},
      {"edata", t.array_of(t.char_type, -1), false},
      {"font_base", t.int_type, false},
      {"vdc", t.array_of(t.int_type, -1), true},
      {"vram", t.array_of(t.int_type, -1), true},  // video words: reads and writes are whole words
  };
  // Undefined extern objects add no top-level item. A count of -1 leaves the array's size unknown.
  for (const Row& r : rows) {
    Object* o = p.declare_object(r.name, r.type, Storage::Extern, Pos{}, false);
    o->far = r.far;
    o->label = std::string("_") + r.name;
  }
  // <stdarg.h> spells va_list with this name.
  Symbol s;
  s.kind = Symbol::TypedefSym;
  s.type = t.pointer_to(t.char_type);
  p.scopes[0].names["__builtin_va_list"] = s;
}

}  // namespace parse

bool parse_unit(Compiler& c, const std::vector<tree::Token>& tokens, tree::Unit& unit) {
  using namespace parse;
  // An empty token list becomes one default Token, so there is always a token to read.
  static const std::vector<Token> only_end{Token{}};
  const std::vector<Token>& toks = tokens.empty() ? only_end : tokens;
  Parser p(c, unit, toks);
  // Set by one scan of all tokens before parsing starts.
  for (const Token& t : toks)
    if ((t.kind == Tok::Ident && t.text == "long") || (t.kind == Tok::Number && long_suffix(t.text)))
      p.uses_long = true;
  p.push_scope();
  predefine(p);
  while (!p.at_end() && !p.stopped) {
    const size_t before = p.i;
    p.external_declaration();
    p.settle();
    // If nothing was consumed, one token is skipped so the loop always progresses, and panic is
    // cleared so the next fault is reported.
    if (p.i == before && !p.at_end()) {
      // A stray `}` or the like: reported (unless just reported) and stepped over.
      p.error_at(p.pos(), "illegal function or declaration");
      p.advance();
      p.panic = false;
    }
  }
  return p.errors == 0;
}

}  // namespace keldra
