// Macros: recorded in the first pass, replayed with their arguments substituted.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "line.h"
#include "types.h"

namespace wright {

constexpr int MACRO_ARG_MAX = 80;  // characters of one argument
constexpr int MACRO_ARGS = 9;
using MacroArgs = std::array<std::string, MACRO_ARGS>;

// A piece of a body line: a run of its text, or a slot replaced at each call.
struct MacroPiece {
  uint32_t start = 0;   // text run: where it starts in the line
  uint32_t length = 0;  // text run: its length
  char slot = 0;        // 0 for a text run, else '1'..'9', '@', '#' or '?' (argument in `arg`)
  char arg = 0;
};

// A body line split once at definition, so that a call copies runs instead of characters.
struct MacroLine {
  uint32_t first = 0;  // its pieces in Macro::pieces
  uint32_t count = 0;
  bool split = false;  // false: built character by character (a bad slot, or a long line)
  uint32_t same_until = 0;  // the length of its first text run, from column 26
  mutable LineWord word;
};

struct Macro {
  std::vector<std::string> body;  // each line's text from column 26
  std::vector<MacroLine> lines;   // one per body line
  std::vector<MacroPiece> pieces;
  std::string name;
};

// Where a call reads its next body line.
struct MacroCursor {
  const Macro* macro = nullptr;
  size_t next = 0;
  int call_number = 0;
};

struct MacroState {
  std::unordered_map<std::string_view, const Macro*> index;  // the latest definition of each name
  std::deque<Macro> storage;
  // A macro named like an instruction or directive is called instead of it; only then must
  // a line whose word is an instruction be looked up among the macros as well.
  bool shadows_instruction = false;
  bool macro_defining = false;
  Macro* defining = nullptr;
  bool macro_expanding = false;
  int macro_depth = 0;
  MacroCursor active;                               // the innermost call
  std::array<MacroCursor, MAX_MACRO_DEPTH + 1> saved;  // the interrupted calls, by depth
  int macro_call_count = 0;
  std::array<MacroArgs, MAX_MACRO_DEPTH + 1> macro_args;
};

// The macro named by the word at `pos` (then stepped over), or null.
const Macro* find_macro(Assembler& as, int& pos);
// Parses the arguments at `pos` and pushes a call level; false after a reported error.
bool call_macro(Assembler& as, int& pos, const Macro* macro);
// Starts replaying the macro pushed by call_macro.
void start_macro(Assembler& as);
// Builds the next body line of the active call into the line buffer; false after a reported error.
bool build_macro_line(Assembler& as);
// Takes the line as part of an open definition.
void record_macro_line(Assembler& as);
int argument_kind(Assembler& as, const std::string& text);

void do_macro(Assembler& as, int& pos);
void do_endm(Assembler& as, int& pos);

}  // namespace wright
