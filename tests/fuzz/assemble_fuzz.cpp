// libFuzzer target: any bytes as a source file, assembled with listing, macros and report on.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    char dir[] = "/tmp/wright-fuzz-XXXXXX";
    return mkdtemp(dir) && chdir(dir) == 0;
  }();
  if (!ready || size == 0) return 0;
  // The first byte picks the profile and output kind, the rest is the source.
  const char* program = (data[0] & 1) ? "pcewright" : "neswright";
  std::vector<std::string> args{program, "-l", "3", "-m", "-S", "-raw"};
  if (data[0] & 2) args.push_back("-cd");
  if (data[0] & 4) args.push_back("-srec");
  args.push_back("fuzz.asm");
  if (FILE* f = std::fopen("fuzz.asm", "wb")) {
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  std::ostringstream out;
  wright::run_assembler(args, out, [](const char*) -> const char* { return nullptr; });
  return 0;
}
