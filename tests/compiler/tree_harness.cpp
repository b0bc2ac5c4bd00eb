/*
 * Lexes C text with a small hand-written scanner and hands the tokens to keldra::parse_unit. The
 * compiler's console output goes to a string stream, and its message blocks are read back into
 * Message records with their line numbers. Parsed holds the Compiler and the Unit the parser
 * fills, and its lookups scan that unit's globals, functions, parameters and locals by name.
 * describe turns messages back into text for assertion failures.
 */
#include "tree_harness.h"

#include <sstream>

#include "parse.h"

namespace keldra_test {

using keldra::tree::Pos;
using keldra::tree::Tok;
using keldra::tree::Token;

std::vector<Token> lex_c(const std::string& s) {
  std::vector<Token> out;
  uint32_t line = 1, col = 1;
  size_t k = 0;
  bool line_start = true, space = false;
  // push stamps a token with whether it began a line or followed whitespace, then clears both
  // flags, so only the first token after a newline or blank carries them.
  auto push = [&](Tok kind, std::string text, Pos p) {
    Token t;
    t.kind = kind;
    t.text = std::move(text);
    t.pos = p;
    t.line_start = line_start;
    t.space_before = space;
    out.push_back(std::move(t));
    line_start = space = false;
  };
  // step moves k ahead by up to n characters but never past the end, and keeps line and col in
  // step: a newline resets col to 1.
  auto step = [&](size_t n) {
    for (size_t j = 0; j < n && k < s.size(); ++j, ++k) {
      if (s[k] == '\n') { ++line; col = 1; } else { ++col; }
    }
  };
  // The first match wins, so longer spellings come first; "<<=" must be tried before "<<", or `a
  // <<= 1` would lex as "<<" then "=".
  static const char* const PUNCTS[] = {"...", "<<=", ">>=", "->", "++", "--", "<<", ">>", "<=", ">=",
                                       "==",  "!=",  "&&",  "||", "+=", "-=", "*=", "/=", "%=", "&=",
                                       "^=",  "|="};
  while (k < s.size()) {
    const char ch = s[k];
    const Pos p{0, line, col};
    // Blanks set space but leave line_start alone, so an indented `#` still starts a directive.
    if (ch == '\n') { step(1); line_start = true; space = false; continue; }
    if (ch == ' ' || ch == '\t' || ch == '\r') { step(1); space = true; continue; }
    if (ch == '/' && k + 1 < s.size() && s[k + 1] == '/') {
      while (k < s.size() && s[k] != '\n') step(1);
      continue;
    }
    if (ch == '/' && k + 1 < s.size() && s[k + 1] == '*') {
      // An unclosed comment runs to the end of the text, and any comment counts as whitespace.
      const size_t e = s.find("*/", k + 2);
      step((e == std::string::npos ? s.size() : e + 2) - k);
      space = true;
      continue;
    }
    if (ch == '#' && line_start) {
      size_t e = s.find('\n', k);
      if (e == std::string::npos) e = s.size();
      std::string text = s.substr(k + 1, e - k - 1);
      // `#asm` must be followed by a non-alphanumeric character or the end. The lines after it are
      // joined, each with its newline, up to one whose first non-blank text is #endasm; that line
      // is consumed but not kept.
      if (text.compare(0, 3, "asm") == 0 && (text.size() == 3 || !isalnum(text[3]))) {
        step(e - k);
        std::string body;
        while (k < s.size()) {
          step(1);  // the newline
          size_t le = s.find('\n', k);
          if (le == std::string::npos) le = s.size();
          std::string l = s.substr(k, le - k);
          const size_t f = l.find_first_not_of(" \t");
          if (f != std::string::npos && l.compare(f, 7, "#endasm") == 0) { step(le - k); break; }
          body += l + "\n";
          step(le - k);
        }
        push(Tok::Asm, body, p);
        continue;
      }
      step(e - k);
      push(Tok::Directive, text, p);
      continue;
    }
    if (isalpha(static_cast<unsigned char>(ch)) || ch == '_') {
      size_t e = k;
      while (e < s.size() && (isalnum(static_cast<unsigned char>(s[e])) || s[e] == '_')) ++e;
      std::string t = s.substr(k, e - k);
      step(e - k);
      push(Tok::Ident, t, p);
      continue;
    }
    if (isdigit(static_cast<unsigned char>(ch))) {
      size_t e = k;
      while (e < s.size() && (isalnum(static_cast<unsigned char>(s[e])) || s[e] == '.')) ++e;
      std::string t = s.substr(k, e - k);
      step(e - k);
      push(Tok::Number, t, p);
      continue;
    }
    if (ch == '"' || ch == '\'') {
      size_t e = k + 1;
      while (e < s.size() && s[e] != ch && s[e] != '\n') e += s[e] == '\\' ? 2 : 1;
      std::string t = s.substr(k, e + 1 - k);
      step(e + 1 - k);
      push(ch == '"' ? Tok::String : Tok::CharLit, t, p);
      continue;
    }
    // Any other character is a one-character Punct unless a PUNCTS spelling starts at it.
    std::string t(1, ch);
    for (const char* pu : PUNCTS)
      if (s.compare(k, strlen(pu), pu) == 0) { t = pu; break; }
    step(t.size());
    push(Tok::Punct, t, p);
  }
  Token end;
  end.kind = Tok::End;
  end.pos = Pos{0, line, col};
  out.push_back(end);
  return out;
}

Parsed parse_c(const std::string& text) {
  Parsed r;
  r.compiler = std::make_unique<keldra::Compiler>();
  r.unit = std::make_unique<keldra::tree::Unit>();
  std::ostringstream console;
  r.compiler->console = &console;
  r.compiler->input.file_name = "test.c";
  r.ok = keldra::parse_unit(*r.compiler, lex_c(text), *r.unit);
  // The message blocks: "; ERROR: test.c(N)" ... ";******  text  ******".
  std::istringstream in(console.str());
  std::string l;
  Message m;
  while (std::getline(in, l)) {
    if (l.rfind("; ERROR: ", 0) == 0 || l.rfind("; WARNING: ", 0) == 0) {
      m = Message{};
      m.warning = l[2] == 'W';
      const size_t open = l.rfind('('), close = l.rfind(')');
      m.line = std::stoi(l.substr(open + 1, close - open - 1));
    } else if (l.rfind(";******  ", 0) == 0 && l.size() > 17 && l.find(" errors in ") == std::string::npos) {
      m.text = l.substr(9, l.size() - 9 - 8);
      r.messages.push_back(m);
    }
  }
  return r;
}

std::vector<Message> Parsed::errors() const {
  std::vector<Message> e;
  for (const Message& m : messages)
    if (!m.warning) e.push_back(m);
  return e;
}

keldra::tree::Object* Parsed::global(const std::string& name) const {
  for (keldra::tree::Object* o : unit->globals)
    if (o->name == name) return o;
  return nullptr;
}

keldra::tree::Function* Parsed::function(const std::string& name) const {
  for (keldra::tree::Function* f : unit->functions)
    if (f->name == name) return f;
  return nullptr;
}

// Parameters are searched before locals, so a parameter hides a local of the same name.
keldra::tree::Object* Parsed::local(const std::string& fn, const std::string& name) const {
  keldra::tree::Function* f = function(fn);
  if (!f) return nullptr;
  for (keldra::tree::Object* o : f->params)
    if (o->name == name) return o;
  for (keldra::tree::Object* o : f->locals)
    if (o->name == name) return o;
  return nullptr;
}

std::string describe(const std::vector<Message>& messages) {
  std::string s;
  for (const Message& m : messages)
    s += std::to_string(m.line) + (m.warning ? ": warning: " : ": ") + m.text + "\n";
  return s;
}

}  // namespace keldra_test
