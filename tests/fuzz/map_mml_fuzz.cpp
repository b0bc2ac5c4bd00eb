// libFuzzer target for the converters of outside data: the first byte picks an FMP map
// (the rest is the file, included with INCBIN) or MML (the rest follows ".mml" in a
// source, so quotes, lists and continued lines are fuzzed too; it is also compiled
// directly into a work area whose size the second byte sets).
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "assembler.h"
#include "driver.h"
#include "mml.h"
#include "pce.h"
#include "scratch.h"

using wright::fuzz::write_file;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wright::fuzz::InScratchDir scratch;
  if (!scratch || size < 2) return 0;
  std::ostringstream out;
  auto no_env = [](const char*) -> const char* { return nullptr; };
  if (data[0] & 1) {
    write_file("fuzz.asm", data + 1, size - 1, " .mml ");
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    std::vector<uint8_t> area(1 + data[1] % wright::MML_WORK_SIZE);
    wright::Assembler as{wright::pce_profile, out};
    wright::MmlState state;
    int n = wright::compile_mml(as, state, area.data(), static_cast<int>(area.size()), text);
    if (n >= static_cast<int>(area.size())) __builtin_trap();
  } else {
    write_file("map.fmp", data + 1, size - 1);
    const std::string_view source = "m .incbin \"map.fmp\"\n .dw m, sizeof(m)\n";
    write_file("fuzz.asm", source.data(), source.size());
  }
  wright::run_assembler({"pcewright", "-l", "3", "-S", "-raw", "fuzz.asm"}, out, no_env);
  return 0;
}
