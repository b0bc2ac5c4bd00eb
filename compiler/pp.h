// The C preprocessor of the tree front end: source text to tokens, with directives, macros,
// includes and conditionals done. Lines the compiler itself takes (#asm blocks, #pragma, the
// #inc and #def data directives) come through as tokens of their own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tree.h"

namespace keldra {

struct Compiler;

// One file read: its name as opened and the start of each line, for messages with the line.
struct PpFile {
  std::string name;
  std::string text;
  std::vector<uint32_t> line_starts;
};

struct PpMacro {
  std::string name;
  bool function_like = false;
  bool variadic = false;
  std::vector<std::string> params;
  std::vector<tree::Token> body;
  tree::Pos pos;
  bool builtin = false;  // __LINE__, __FILE__, defined by the compiler
};

// A #line: from `from_line` on, physical line L of the file is reported as base + (L - from_line).
struct PpLineMark {
  uint32_t file = 0;
  uint32_t from_line = 0;
  uint32_t base = 0;
  std::string name;
};

struct PpState {
  std::vector<PpFile> files;  // tree::Pos::file indexes this
  std::map<std::string, PpMacro> macros;
  std::vector<std::string> once;  // identities of files that asked to be read once
  std::vector<PpLineMark> marks;
  int errors = 0;
};

// Preprocesses the file at `path` (after the command line's -D names) into `out`, ending with
// one Tok::End. Errors are reported as they are found; false when there was any.
bool preprocess_tokens(Compiler& c, const std::string& path, std::vector<tree::Token>& out);

// Reports an error (or a warning) at a position of a file read by the preprocessor, in the
// compiler's message forms: the block with the line and a caret, and "file:line: error: ...".
// The file name and line a position is reported with (#line taken into account).
void reported_place(const PpState& st, const tree::Pos& pos, std::string& name, uint32_t& line);

void report_at(Compiler& c, const tree::Pos& pos, const std::string& message, bool warning = false);

}  // namespace keldra
