// User functions: one-line expressions with up to nine parameters, expanded textually.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "types.h"

namespace wright {

constexpr int FUNC_BODY_MAX = 126;
constexpr int FUNC_ARG_MAX = 80;

struct Function {
  Function* next = nullptr;
  std::string body;
  std::string name;
};

struct FunctionState {
  std::array<Function*, 256> buckets{};
  std::unordered_map<std::string_view, const Function*> index;  // the latest definition of each name
  std::deque<Function> storage;
  // Argument texts of each active call, by call depth.
  std::array<std::array<std::string, 9>, MAX_FUNCTION_DEPTH + 1> args;
};

const Function* find_function(Assembler& as, std::string_view name);
// Parses "(args)" at `p` into the argument texts of `depth`; `outer` holds the
// arguments of the enclosing call (null outside a function body).
// Returns false after a reported error (or, silently, when no '(' follows).
bool parse_function_args(Assembler& as, const char*& p, int depth,
                         const std::array<std::string, 9>* outer);

void do_func(Assembler& as, int& pos);

}  // namespace wright
