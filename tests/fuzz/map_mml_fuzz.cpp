// libFuzzer target for the converters of outside data: the first byte picks an FMP map
// (the rest is the file, included with INCBIN) or MML (the rest follows ".mml" in a
// source, so quotes, lists and continued lines are fuzzed too; it is also compiled
// directly into a work area whose size the second byte sets).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"
#include "driver.h"
#include "mml.h"
#include "pce.h"

namespace {

void write_file(const char* name, const std::string& head, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(name, "wb")) {
    std::fwrite(head.data(), 1, head.size(), f);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    char dir[] = "/tmp/wright-fuzz-XXXXXX";
    return mkdtemp(dir) && chdir(dir) == 0;
  }();
  if (!ready || size < 2) return 0;
  std::ostringstream out;
  auto no_env = [](const char*) -> const char* { return nullptr; };
  if (data[0] & 1) {
    write_file("fuzz.asm", " .mml ", data + 1, size - 1);
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    std::vector<uint8_t> area(1 + data[1] % wright::MML_WORK_SIZE);
    wright::Assembler as{wright::pce_profile, out};
    wright::MmlState state;
    int n = wright::compile_mml(as, state, area.data(), static_cast<int>(area.size()), text);
    if (n >= static_cast<int>(area.size())) __builtin_trap();
  } else {
    write_file("map.fmp", "", data + 1, size - 1);
    write_file("fuzz.asm", "", reinterpret_cast<const uint8_t*>("m .incbin \"map.fmp\"\n .dw m, sizeof(m)\n"), 38);
  }
  wright::run_assembler({"pcewright", "-l", "3", "-S", "-raw", "fuzz.asm"}, out, no_env);
  return 0;
}
