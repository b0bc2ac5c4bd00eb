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
  std::vector<std::string> c_defines;  // -D texts as given ("NAME", "NAME=VALUE"), in order
  size_t macro_mark = 0;
};

// Per-run and per-file state of the driver.
struct DriverState {
  bool run_failed = false;
  bool file_failed = false;
  bool startup_written = false;
  bool option_failed = false;  // an error while the options were entered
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
  // Seconds since the epoch for the header date, written in UTC; -1 means the local time now.
  // main sets it from SOURCE_DATE_EPOCH.
  long long now = -1;
  // Stand-ins for the file system (tests, fuzzing); unset means real files. read_source
  // returns false when the file cannot be read; write_output when it cannot be written.
  std::function<bool(const std::string& name, std::string& text)> read_source;
  std::function<bool(const std::string& name, const std::string& text)> write_output;
};

constexpr const char* BANNER = "Keldra (v3.11, 2001/09/26, Brisel release)";

// A whole run: options, banner, every file name. Returns the exit status, or the assembler's
// status when it was started.
int run(const std::vector<std::string>& args, RunEnv& env);

// The header's date line text, in the 24-character form "Wed Sep 26 10:00:00 2001".
std::string header_date(long long now);
// Reads the option arguments of args[1..]; returns the index of the first file name, or -1
// when the usage text is due.
struct Compiler;
int parse_options(Compiler& c, const std::vector<std::string>& args);
void write_usage(std::ostream& err, const std::string& program);
// The pcewright argument vector for one file name.
std::vector<std::string> assembler_arguments(const Options& options, const std::string& file_name);

}  // namespace keldra
