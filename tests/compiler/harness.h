// Runs whole compilations in-process: the source comes from a string, the generated file is
// kept in memory, the date is fixed and the assembler is never really started.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "compiler.h"

namespace keldra_test {

// The header date of every harness run: Wed Sep 26 10:00:00 2001 (UTC).
constexpr long long FIXED_EPOCH = 1001498400;

struct CompileResult {
  std::string generated;  // the whole generated file ("" when none was written)
  std::string console;    // standard output of the run
  std::string usage;      // standard error of the run
  int status = 0;
  // Argument vector the assembler was started with; empty when it was not started.
  std::vector<std::string> assembler_args;
};

// Compiles `text` as the file "test.c" with these options (default: -S, so no assembler).
CompileResult compile_source(const std::string& text,
                             const std::vector<std::string>& options = {"-S"});

// A run over several in-memory files; `files` maps names to texts, outputs are collected in
// `outputs`. `assembler_status` is what the stand-in assembler returns (-1: cannot start).
struct RunResult {
  std::string console;
  std::string usage;
  int status = 0;
  std::map<std::string, std::string> outputs;
  std::vector<std::vector<std::string>> assembler_starts;
};
RunResult run_compiler(const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& files,
                       int assembler_status = 0);

// The lines between the header (and its -A lines) and the trailer: what the C text produced.
std::string body_of(const std::string& generated);

}  // namespace keldra_test
