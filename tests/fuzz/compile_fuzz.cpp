// libFuzzer target: any bytes as a C source file, compiled in memory; the assembler is never
// started. The first byte picks the optimization level and the comment copy; seeds in
// compile_seeds/.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string source(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> args{"keldra", "-S"};
  static const char* const kLevels[] = {"-O0", "-O1", "-O2", "-O"};
  args.push_back(kLevels[data[0] & 3]);
  if (data[0] & 4) args.push_back("-t");
  if (data[0] & 8) args.push_back("-DFUZZ=1");
  args.push_back("fuzz.c");

  std::ostringstream out, err;
  keldra::RunEnv env;
  env.out = &out;
  env.err = &err;
  env.now = 0;
  // The source is also what an #include of "self.h" finds, so include nesting is reached.
  env.read_source = [&source](const std::string& name, std::string& text) {
    if (name != "fuzz.c" && name != "self.h") return false;
    text = source;
    return true;
  };
  env.write_output = [](const std::string&, const std::string&) { return true; };
  env.start_assembler = [](const std::vector<std::string>&) { return 0; };
  keldra::run(args, env);
  return 0;
}
