// Conditional compilation, line rewriting, macros, include files and assembler blocks.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace keldra {

struct Compiler;

constexpr int MACRO_TABLE_SIZE = 16384;
constexpr int INCLUDE_DEPTH = 3;
constexpr int INCLUDE_PATH_ENTRIES = 10;
// Macro calls in the arguments of macro calls are expanded before they go in up to this depth.
constexpr int MACRO_ARGUMENT_DEPTH = 32;

struct PreprocState {
  std::string macro_table;  // name\0text\0 entries; size() is macro_used
  // Name (7 bits) to text position, for the table's first `indexed_to` bytes.
  std::unordered_map<std::string, long> macro_index;
  size_t indexed_to = 0;
  std::vector<std::string> include_path;
  int if_depth = 0;
  int skip_depth = 0;
  int argument_depth = 0;  // macro arguments being expanded, one inside the other
  bool line_overflow = false;  // the line being rewritten grew too long: it is given up
};

void preprocess(Compiler& c);
// Puts the next line (preprocessed) after the current one, for a construct that goes on
// there; the position stays. False at the end of the file or when the line is long already.
bool join_next_line(Compiler& c);
void build_include_path(Compiler& c, const char* pce_include);
void define_from_text(Compiler& c, const std::string& text);
// Position of the macro's replacement text in the table, or -1.
long find_macro(Compiler& c, const std::string& name);
void do_define(Compiler& c);
void do_undef(Compiler& c);
void do_include(Compiler& c);
void do_asmdef(Compiler& c);
void do_asm(Compiler& c);
void open_globals_header(Compiler& c);

}  // namespace keldra
