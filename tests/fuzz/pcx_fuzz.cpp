// libFuzzer target for picture loading: any bytes as a PCX file. They are decoded on their own,
// and a file that loads is also cut by every graphics directive of both profiles.
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "driver.h"
#include "pcx.h"
#include "scratch.h"

namespace {

// Whole-picture and partial regions, a tile table with a map against it, palettes and a BAT.
const char PCE_SOURCE[] =
    " .incchr \"fuzz.pcx\"\n"
    " .incchr \"fuzz.pcx\", 8, 8, 1, 1\n"
    "t: .inctile \"fuzz.pcx\"\n"
    " .incmap \"fuzz.pcx\", t\n"
    " .incmap \"fuzz.pcx\", 16, 0, 1, 1, t+128\n"
    " .incspr \"fuzz.pcx\", 1, 1\n"
    " .incpal \"fuzz.pcx\"\n"
    " .incpal \"fuzz.pcx\", 15\n"
    " .incbat \"fuzz.pcx\", $1000\n"
    " .incbat \"fuzz.pcx\", $7FF0, 8, 8, 1, 1\n";
const char NES_SOURCE[] = " .incchr \"fuzz.pcx\"\n .incchr \"fuzz.pcx\", 2, 1\n";

}  // namespace

using wright::fuzz::write_file;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wright::fuzz::InScratchDir scratch;
  if (!scratch) return 0;
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  wright::Picture picture;
  std::string message = wright::decode_pcx(file, picture);
  std::fclose(file);
  if (!message.empty()) return 0;
  if (picture.width & 1 || picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height)
    __builtin_trap();

  write_file("fuzz.pcx", data, size);
  auto no_env = [](const char*) -> const char* { return nullptr; };
  std::ostringstream out;
  write_file("fuzz.asm", PCE_SOURCE, sizeof PCE_SOURCE - 1);
  wright::run_assembler({"pcewright", "-raw", "fuzz.asm"}, out, no_env);
  write_file("fuzz.asm", NES_SOURCE, sizeof NES_SOURCE - 1);
  wright::run_assembler({"neswright", "-raw", "fuzz.asm"}, out, no_env);
  return 0;
}
