// Function definitions and statements.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ctypes.h"

namespace keldra {

struct Compiler;

enum LoopKind { LOOP_WHILE = 0, LOOP_FOR = 1, LOOP_DO = 2, LOOP_SWITCH = 3 };

struct LoopEntry {
  int locals_mark = 0;
  int sp_mark = 0;
  int kind = LOOP_WHILE;
  int test_label = 0;  // case_mark for a switch
  int incr_label = 0;  // default_label for a switch
  int body_label = 0;  // table_label for a switch
  int exit_label = 0;
};

constexpr int LOOP_STACK_SIZE = 14;
// Statements nested deeper than this are refused, so that no input can exhaust the
// compiler's own stack.
constexpr int STATEMENT_NESTING_LIMIT = 400;
constexpr int CASE_TABLE_SIZE = 100;

// A label of goto: where it is once defined, the gotos that came before it.
struct GotoLabel {
  int label = 0;
  bool defined = false;
  int depth = 0;  // the stack depth at the label
  struct Early {
    int label;  // the goto's own label, defined where it lands
    int depth;  // the stack depth at the goto
  };
  std::vector<Early> early;
  int line = 0;  // of the first goto, for the message when the label is missing
};

struct StatementState {
  int ret_label = 0;
  // the line that names the function being compiled, for a message about the whole function
  std::string head_text;
  int head_line = 0;
  std::string head_name;
  int param_count = 0;
  int param_bytes = 0;
  std::vector<LoopEntry> loops;
  std::vector<int> case_values;
  std::vector<int> case_labels;
  int brace_depth = 0;
  // Stack depth of the function's outermost block once its declarations are done: where
  // the exit code expects the stack when a return jumps there.
  int body_depth = 0;
  bool returned = false;  // a return statement jumps to the exit code
  // The block about to open is a switch's body: its case labels drop any locals it declares.
  bool switch_body = false;
  int depth = 0;
  bool depth_reported = false;
  std::map<std::string, GotoLabel> goto_labels;  // of the function being compiled
  size_t enums_mark = 0;  // enum constants before the function's own
};

// The return type written before a function's name.
struct FunctionType {
  BaseType btype{TY_INT};
  int stars = 0;
};

void function_definition(Compiler& c);
// After a typed function's name, at "(": a prototype (false; the ";" is left) or a definition
// (true). label_taken: the function's exit label was made already.
bool typed_function(Compiler& c, const std::string& name, const FunctionType& ret,
                    bool label_taken = false);
void statement(Compiler& c, bool body);

}  // namespace keldra
