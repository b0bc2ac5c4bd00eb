// Parses C text with the tree front end for its unit tests: a small lexer stands in for the
// preprocessor (no macros), and the messages are collected with their lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compiler.h"
#include "tree.h"

namespace keldra_test {

// Splits C text into the tokens the preprocessor hands on: `#asm` ... `#endasm` as one
// Tok::Asm, any other line starting with `#` as a Tok::Directive of its text after the `#`.
std::vector<keldra::tree::Token> lex_c(const std::string& text);

struct Message {
  int line = 0;
  std::string text;
  bool warning = false;
};

struct Parsed {
  std::unique_ptr<keldra::Compiler> compiler;
  std::unique_ptr<keldra::tree::Unit> unit;
  std::vector<Message> messages;
  bool ok = false;

  std::vector<Message> errors() const;
  // The file-level object or function of that name (nullptr when none).
  keldra::tree::Object* global(const std::string& name) const;
  keldra::tree::Function* function(const std::string& name) const;
  // A local (or parameter) of a function, the first of that name.
  keldra::tree::Object* local(const std::string& fn, const std::string& name) const;
};

Parsed parse_c(const std::string& text);

// "line: message" per error, for readable failures.
std::string describe(const std::vector<Message>& messages);

}  // namespace keldra_test
