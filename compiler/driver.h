// The command line, the frame of each generated file and the start of the assembler.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace keldra {

struct Options {
  bool asm_only = false;
  bool c_text = false;
  bool verbose = false;
  int cd_mode = 0;
  bool overlay = false;
  int opt_level = 2;
  std::string asm_defines;
  size_t macro_mark = 0;
};

// Everything a run takes from outside, so tests can run many compilations in one process.
struct RunEnv {
  std::ostream* out = nullptr;  // console
  std::ostream* err = nullptr;  // usage text
  std::string pce_include;      // value of PCE_INCLUDE
  bool has_pce_include = false;
  std::string self_path;        // the compiler's own executable, to find the assembler beside it
  // Starts the assembler in the compiler's place with this argument vector. On success it
  // does not return in the real program; a test's stand-in returns the status it wants.
  // Returns -1 when the program could not be started.
  std::function<int(const std::vector<std::string>& argv)> start_assembler;
  // Seconds since the epoch for the header date; -1 means now (SOURCE_DATE_EPOCH is read by main).
  long long now = -1;
};

int run(const std::vector<std::string>& args, RunEnv& env);

}  // namespace keldra
