// The assembler driver: profile, command line, the two passes, output.
#pragma once

#include <array>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "types.h"

namespace wright {

// Reads an environment variable; null when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

struct Options {
  int list_level = 2;
  bool header = true;
  bool macro_listing = false;
  int segments = 0;       // 1 for -s, 2 for -S
  bool srec = false;
  int cd = 0;             // 1 for -cd, 2 for -scd
  bool overlay = false;
  bool develo = false;
  bool mx = false;
  std::string input;
  int input_count = 0;
};

struct DriverState {
  int pass = 0;
  int error_count = 0;
  bool stop_assembly = false;
  int bank_base = 0;
  int bank_limit = 127;
  int rom_limit = 0x100000;
  std::array<int, OPTF_COUNT> option_flags{};
  std::string program_name;
  std::string in_fname;
  std::string base_name;
  std::string lst_fname;
  std::string sym_fname;
  std::string bin_fname;
  std::ostream* err = nullptr;  // warnings about the command line; null sends them to the console
};

// The profile a program started as `argv0` uses.
const MachineProfile& profile_for_program(const std::string& argv0, std::string* program_name = nullptr);

// One whole run: args[0] is the program name. Reports and progress go to `out`, warnings
// about the command line to `err` (to `out` in the first form). Returns the exit status:
// 1 when anything was reported as an error or no input was given.
// The first two forms search the run-time libraries shipped beside the running program
// (shipped_library_root()); the last searches <library_root>/pce or /nes, or none when empty.
int run_assembler(const std::vector<std::string>& args, std::ostream& out, const EnvLookup& env);
int run_assembler(const std::vector<std::string>& args, std::ostream& out, const EnvLookup& env,
                  std::ostream& err);
int run_assembler(const std::vector<std::string>& args, std::ostream& out, const EnvLookup& env,
                  std::ostream& err, const std::string& library_root);

// The same in a context the caller made, with its profile, console and error stream set,
// so that a test can lower the context's limits first.
int run_assembler(Assembler& as, const std::vector<std::string>& args, const EnvLookup& env,
                  const std::string& library_root);

// <bin>/../share/wright for the program that runs; empty when that cannot be found.
std::string shipped_library_root();

}  // namespace wright
