// Runs whole assemblies in-process on sources written to a scratch directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "source.h"

namespace wright::test {

struct Run {
  int status = -1;
  std::string out;  // everything the assembler printed
  std::filesystem::path dir;
  std::shared_ptr<void> keep;  // keeps the scratch directory alive

  // Contents of an output file in the scratch directory; empty when missing.
  std::vector<uint8_t> bytes(const std::string& name) const;
  std::string text(const std::string& name) const;
  bool exists(const std::string& name) const;
  // The report block that holds `message`, or "" when it was not printed.
  bool reported(const std::string& message) const;
};

class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  void write(const std::string& name, const std::string& text);
  void write_bytes(const std::string& name, const std::vector<uint8_t>& data);
  // Where the run-time libraries are searched: unset, beside the test program as the
  // tools do; empty, nowhere (as an installation without them).
  std::optional<std::string> library_root;
  // The run's bounds on total work, when a test lowers them.
  std::optional<SourceLimits> limits;
  // Runs the assembler in the scratch directory; args exclude the program name.
  Run run(const std::vector<std::string>& args, const std::string& program = "pcewright",
          const std::map<std::string, std::string>& env = {});

 private:
  std::filesystem::path dir_;
};

// Assembles `source` as test.asm with -raw and returns the run (image in test.pce / test.nes).
Run assemble(const std::string& source, const std::vector<std::string>& extra = {},
             const std::string& program = "pcewright");
// The bytes the source produced in bank 0 from offset `from`, `count` bytes of the raw image.
std::vector<uint8_t> image_bytes(const Run& run, int from, int count, const std::string& ext = ".pce");
std::vector<uint8_t> hex(const std::string& text);
// `count` bytes of `v` from `from`, fewer at its end.
std::vector<uint8_t> slice(const std::vector<uint8_t>& v, size_t from, size_t count);
// How often `what` stands in `text`.
size_t count_of(const std::string& text, const std::string& what);

// A row of an encoding table: source and the bytes it gives, or the report it draws.
struct BytesCase {
  const char* source;
  const char* bytes;
};
struct ReportCase {
  const char* source;
  const char* message;
};

// Assembles `source` and a NOP after it and expects `bytes` then EA at the start of the image,
// so a wrong location counter shows as a misplaced NOP; and no errors.
void expect_bytes(const std::string& source, const std::string& bytes, const std::string& program = "pcewright");
// Assembles `source` and expects `message` among the reports.
void expect_report(const std::string& source, const std::string& message, const std::string& program = "pcewright");

}  // namespace wright::test
