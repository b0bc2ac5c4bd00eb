// The assembler's fuzz targets hand it files: each run works in a directory of its own and
// then returns, so that libFuzzer's relative corpus paths keep working.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace wright::fuzz {

// While it lives, the current directory is the process's scratch directory.
class InScratchDir {
 public:
  InScratchDir() : home_(open(".", O_RDONLY | O_DIRECTORY)) {
    static const std::string dir = [] {
      char name[] = "/tmp/wright-fuzz-XXXXXX";
      return std::string(mkdtemp(name) ? name : "");
    }();
    entered_ = home_ >= 0 && !dir.empty() && chdir(dir.c_str()) == 0;
  }
  ~InScratchDir() {
    if (home_ < 0) return;
    if (entered_ && fchdir(home_) != 0) std::abort();
    close(home_);
  }
  InScratchDir(const InScratchDir&) = delete;
  InScratchDir& operator=(const InScratchDir&) = delete;
  explicit operator bool() const { return entered_; }

 private:
  int home_;
  bool entered_ = false;
};

// The file `name` with `head` and then `size` bytes of `data`.
inline void write_file(const char* name, const void* data, std::size_t size, std::string_view head = {}) {
  if (FILE* f = std::fopen(name, "wb")) {
    std::fwrite(head.data(), 1, head.size(), f);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace wright::fuzz
