// libFuzzer target: any bytes as a C source file, compiled in memory and, when the compiler
// reports no error, assembled with the run-time library as `keldra game.c` would. A file
// that compiles without an error must assemble without one: the generated text is the
// compiler's, not the user's. Seeds: compile_seeds/ and tests/compiler/programs/.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// Both programs name their driver header so; the paths tell them apart.
#include "../../assembler/driver.h"
#include "../../compiler/driver.h"
#include "scratch.h"

namespace {

// The assembler's console when it reported errors, else empty.
std::string assemble(const std::string& name) {
  std::ostringstream out, err;
  const auto env = [](const char* var) -> const char* {
    return std::strcmp(var, "PCE_INCLUDE") == 0 ? WRIGHT_LIBRARY_ROOT "/pce" : nullptr;
  };
  const int status = wright::run_assembler({"pcewright", name}, out, env, err, WRIGHT_LIBRARY_ROOT);
  return status == 0 ? std::string() : out.str();
}

// Failures that are the user's: assembler text of their own, files their #inc directives name
// (the scratch directory has none), functions or variables they use but never define (the
// assembler is the linker), or a function's code bigger than a bank holds. Any other error,
// a value out of range among them, is the compiler's: it should have said so at the C line.
bool users_fault(const std::string& source, const std::string& console) {
  for (const char* own : {"#asm", "#pragma", "#inc"})
    if (source.find(own) != std::string::npos) return true;
  for (const char* message : {"Undefined symbol", "Undefined destination", "too large (code"}) {
    if (console.find(message) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wright::fuzz::InScratchDir scratch;
  if (!scratch) return 0;
  const std::string source(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args{"keldra", "-S", (size & 1) ? "-O0" : "-O2", "game.c"};
  std::ostringstream console, usage;
  keldra::RunEnv env;
  env.out = &console;
  env.err = &usage;
  env.now = 0;
  env.read_source = [&source](const std::string& name, std::string& text) {
    if (name != "game.c") return false;
    text = source;
    return true;
  };
  std::string generated;
  env.write_output = [&generated](const std::string&, const std::string& text) {
    generated = text;
    return true;
  };
  env.start_assembler = [](const std::vector<std::string>&) { return 0; };
  const int status = keldra::run(args, env);
  if (status != 0) return 0;
  wright::fuzz::write_file("game.s", generated.data(), generated.size());
  const std::string failure = assemble("game.s");
  if (!failure.empty() && !users_fault(source, failure)) {
    std::fputs(generated.c_str(), stderr);
    std::fputs(failure.c_str(), stderr);
    std::abort();
  }
  return 0;
}
