// libFuzzer target: whole runs of the CD image linker.
//
// Input: one byte of options, then up to four files separated by NUL bytes: ipl.bin,
// main.iso, a.ovl and b.ovl. The options byte picks how many parts are named, whether the
// parts lie in the current directory or along PCE_INCLUDE, whether the boot area comes from
// the library directory, and a few names that must be refused (a missing part, the output
// named as a part, a name that begins with "-"). Seeds: trackweld_seeds/.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"
#include "trackweld.h"

namespace {

constexpr std::array<const char*, 4> FILES{"ipl.bin", "main.iso", "a.ovl", "b.ovl"};
constexpr int IMAGE_MIN = 300 * 2048;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wright::fuzz::InScratchDir scratch;
  if (!scratch || size == 0) return 0;
  const uint8_t options = data[0];
  // The parts go to "lib/" when they are to be found along the path, else here.
  const std::string dir = (options & 1) ? "lib/" : "";
  ::mkdir("lib", 0700);
  for (const char* name : FILES) {
    ::unlink(name);
    ::unlink(("lib/" + std::string(name)).c_str());
  }
  ::unlink("track.iso");
  size_t at = 1;
  for (const char* name : FILES) {
    if (at > size) break;
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + at, 0, size - at));
    const size_t length = end ? static_cast<size_t>(end - (data + at)) : size - at;
    // the boot area comes from the library directory when bit 1 says so
    const std::string where = std::strcmp(name, "ipl.bin") == 0 && (options & 2) ? "boot/" : dir;
    if (!where.empty()) ::mkdir(where.substr(0, where.size() - 1).c_str(), 0700);
    wright::fuzz::write_file((where + name).c_str(), data + at, length);
    at += length + 1;
  }

  std::vector<std::string> args{"track.iso", "main.iso"};
  const int overlays = (options >> 2) & 3;
  if (overlays >= 1) args.push_back("a.ovl");
  if (overlays >= 2) args.push_back("b.ovl");
  if (overlays == 3) args.push_back("a.ovl");  // the same part twice
  switch ((options >> 4) & 3) {
    case 1: args.push_back("missing.ovl"); break;
    case 2: args.push_back("track.iso"); break;
    case 3: args.push_back("-x"); break;
    default: break;
  }
  cdlink::Environment env;
  if (options & 1) env.pce_include = "lib";
  if (options & 2) env.library_dir = "boot";
  std::ostringstream out;
  const int status = cdlink::run_trackweld(args, env, out);
  if (status != 0 && status != 1) std::abort();  // only two answers exist
  struct stat st {};
  const bool made = ::stat("track.iso", &st) == 0;
  // success leaves a whole image of whole sectors; failure leaves none
  if (status == 0 && (!made || st.st_size < IMAGE_MIN || st.st_size % 2048 != 0)) std::abort();
  if (status != 0 && made) std::abort();
  return 0;
}
