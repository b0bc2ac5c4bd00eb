#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "driver.h"
#include "output.h"

// The linker's bounds of the program's code.
extern "C" char __executable_start[], etext[];

namespace {

// Every C build starts the assembler, so its start counts. Its code is mapped in one call
// rather than by a fault per 64 KB touched (about 25 of them): a tenth of a small run's time.
// Runs before the other initialisers; a kernel without the call just faults as before.
__attribute__((constructor(101))) void map_code() {
#ifdef MADV_POPULATE_READ
  const uintptr_t page = 4096;
  const uintptr_t from = reinterpret_cast<uintptr_t>(__executable_start) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(etext) + page - 1) & ~(page - 1);
  ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_READ);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  wright::remove_temporaries_on_signals();
  std::vector<std::string> args(argv, argv + argc);
  if (args.empty()) args.emplace_back();
  int status = wright::run_assembler(
      args, std::cout, [](const char* name) { return std::getenv(name); }, std::cerr);
  std::cout.flush();
  return std::cout.fail() && status == 0 ? 1 : status;
}
