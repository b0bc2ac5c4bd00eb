// The generated file is written beside its final name and renamed into place only when
// complete, so a failed or interrupted run leaves the previous file as it was.
#pragma once

#include <string>

namespace keldra {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { discard(); }

  // False when the file cannot be created; a read-only file stays as it is, a link stays a
  // link (the file it points to is replaced).
  bool open(const std::string& name);
  // Writes the whole text, checks the close and renames; false on any failure.
  bool commit(const std::string& text);
  void discard();

 private:
  std::string final_;
  std::string temp_;  // empty when writing in place (a device or a pipe)
  int fd_ = -1;
};

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary file of the OutputFile that is
// open, then end the process as the signal would have.
void remove_output_on_interrupt();

}  // namespace keldra
