// libFuzzer target: any bytes as a C source file, compiled in memory; the assembler is never
// started. The input's length picks the optimization level and the options, so the seeds in
// compile_seeds/ are plain C files.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args{"keldra", "-S"};
  static const char* const kLevels[] = {"-O0", "-O1", "-O2", "-O"};
  args.push_back(kLevels[size & 3]);
  if (size & 4) args.push_back("-t");
  if (size & 8) args.push_back("-DFUZZ=1");
  args.push_back("test.c");

  std::ostringstream out, err;
  keldra::RunEnv env;
  env.out = &out;
  env.err = &err;
  env.now = 0;
  // The source is also what an #include of "self.h", <self.h> (along the path) or of itself
  // finds, so include nesting and the path search are reached.
  env.pce_include = "inc;lib\\";
  env.has_pce_include = true;
  env.read_source = [&source](const std::string& name, std::string& text) {
    if (name != "test.c" && name != "self.h" && name != "lib/self.h") return false;
    text = source;
    return true;
  };
  env.write_output = [](const std::string&, const std::string&) { return true; };
  env.start_assembler = [](const std::vector<std::string>&) { return 0; };
  keldra::run(args, env);
  return 0;
}
