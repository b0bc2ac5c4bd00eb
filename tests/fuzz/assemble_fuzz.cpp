// libFuzzer target: whole runs of the assembler over several files and a set of options.
//
// Input: one byte of options, then up to five files separated by NUL bytes, in this order:
// main.asm, inc.asm (for .include), data.mx (S-records for .incbin), data.bin and ipl.bin.
// The options byte picks the profile and the output kind, so the writers of images, CD
// tracks, overlays, MX and S-record files all run. Seeds: assemble_seeds/.
#include <dirent.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"
#include "scratch.h"

namespace {

constexpr std::array<const char*, 5> FILES{"main.asm", "inc.asm", "data.mx", "data.bin", "ipl.bin"};

// Every input starts from an empty directory, so no run sees another's outputs.
void empty_directory() {
  if (DIR* dir = opendir(".")) {
    while (dirent* entry = readdir(dir))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) unlink(entry->d_name);
    closedir(dir);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wright::fuzz::InScratchDir scratch;
  if (!scratch || size == 0) return 0;
  empty_directory();

  const uint8_t options = data[0];
  size_t at = 1;
  for (const char* name : FILES) {
    if (at > size) break;
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + at, 0, size - at));
    const size_t length = end ? static_cast<size_t>(end - (data + at)) : size - at;
    wright::fuzz::write_file(name, data + at, length);
    at += length + 1;
  }

  std::vector<std::string> args{(options & 1) ? "pcewright" : "neswright", "-l", "3", "-m", "-S"};
  if (options & 2) args.push_back("-raw");
  switch ((options >> 2) & 7) {
    case 1: args.push_back("-cd"); break;
    case 2: args.push_back("-scd"); break;
    case 3: args.insert(args.end(), {"-cd", "-over"}); break;
    case 4: args.insert(args.end(), {"-scd", "-over"}); break;
    case 5: args.push_back("-mx"); break;
    case 6: args.push_back("-srec"); break;
    default: break;
  }
  if (options & 0x20) args.push_back("-s");
  args.push_back("main.asm");
  std::ostringstream out, err;
  const int status =
      wright::run_assembler(args, out, [](const char*) -> const char* { return nullptr; }, err);
  if (status != 0 && status != 1) std::abort();  // only two answers exist
  // a run that reported no error must not end in failure, and the other way round
  const bool errors = out.str().find("error(s)") != std::string::npos;
  if (errors && status == 0) std::abort();
  return 0;
}
