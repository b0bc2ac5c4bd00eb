// Function calls: ordinary calls, calls through pointers and fastcall argument collection.
#pragma once

#include <string>
#include <vector>

#include "types.h"

namespace keldra {

struct Compiler;

constexpr int ARG_BUFFER_SIZE = 1024;
constexpr int ARG_RANGES = 32;

struct ArgRange {
  int first = 0;
  int end = -1;  // -1 while open
};

struct CallState {
  std::vector<IntermediateInstruction> arg_buffer;  // holds at most ARG_BUFFER_SIZE records
  int fill = 0;
  std::vector<ArgRange> ranges;
  int open_ranges = 0;
  bool collecting = false;
  bool full_reported = false;  // "arg stack full" is said once per outermost call
  int call_counter = 0;
};

// `name` empty: a call through the address in the primary register.
void call_function(Compiler& c, const std::string& name);
// Appends a record to the argument buffer (emit_ins while collecting).
void collect_instruction(Compiler& c, const IntermediateInstruction& ins);

}  // namespace keldra
