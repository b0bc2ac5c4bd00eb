// keldra: compiles C files and hands the result to pcewright in its own place.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "driver.h"
#include "output_file.h"

namespace {

std::string self_path() {
  std::vector<char> buf(PATH_MAX + 1);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return std::string(buf.data(), static_cast<size_t>(n));
}

bool executable(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

// Beside our own executable first, then along PATH.
std::string find_assembler(const std::string& self) {
  const std::string name = "pcewright";
  const size_t slash = self.rfind('/');
  if (slash != std::string::npos && executable(self.substr(0, slash + 1) + name))
    return self.substr(0, slash + 1) + name;
  const char* path = std::getenv("PATH");
  if (!path) return {};
  const std::string list = path;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    // an empty entry means the current directory
    std::string candidate = end > start ? list.substr(start, end - start) : std::string(".");
    candidate += '/';
    candidate += name;
    if (executable(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

// Replaces this process; returns -1 only when the assembler could not be started.
int exec_assembler(const std::string& self, const std::vector<std::string>& args) {
  const std::string program = find_assembler(self);
  if (program.empty()) return -1;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::cout.flush();
  std::cerr.flush();
  ::execv(program.c_str(), argv.data());
  return -1;
}

long long source_date_epoch() {
  const char* value = std::getenv("SOURCE_DATE_EPOCH");
  if (!value || !*value) return -1;
  char* end = nullptr;
  errno = 0;
  const long long seconds = std::strtoll(value, &end, 10);
  if (errno != 0 || *end != '\0' || seconds < 0) return -1;
  return seconds;
}

int run_main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.empty()) args.emplace_back("keldra");

  keldra::RunEnv env;
  env.out = &std::cout;
  env.err = &std::cerr;
  if (const char* inc = std::getenv("PCE_INCLUDE")) {
    env.pce_include = inc;
    env.has_pce_include = true;
  }
  env.self_path = self_path();
  env.now = source_date_epoch();
  env.start_assembler = [&env](const std::vector<std::string>& a) {
    return exec_assembler(env.self_path, a);
  };
  return keldra::run(args, env);
}

}  // namespace

int main(int argc, char** argv) {
  keldra::remove_output_on_interrupt();
  int status = 1;
  // Whatever goes wrong inside, the run ends with a message and a failure status; the
  // temporary output file goes with the unwinding.
  try {
    status = run_main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cout << "\nkeldra: out of memory\n";
  } catch (const std::exception& e) {
    std::cout << "\nkeldra: internal error: " << e.what() << "\n";
  } catch (...) {
    std::cout << "\nkeldra: internal error\n";
  }
  std::cout.flush();
  return status;
}
