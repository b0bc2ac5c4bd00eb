// Output files: ROM image, CD track, overlay, MX and S-records, symbol file, segment report.
#pragma once

#include <cstdio>
#include <string>

#include "source.h"
#include "types.h"

namespace wright {

// An output file is written beside its final name and renamed into place only when
// complete, so a failed or interrupted run leaves the previous file as it was. A name
// that is a device or a pipe (e.g. /dev/null) is written in place instead.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { discard(); }

  // False when the file cannot be created.
  bool open(const std::string& name, bool binary);
  std::FILE* get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }
  // Flushes, checks every earlier write and the close, then renames; false on any failure.
  bool commit();
  void discard();

 private:
  std::string final_;
  std::string temp_;  // empty when writing in place
  int temp_slot_ = -1;  // where a signal handler finds temp_
  std::FILE* file_ = nullptr;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of the outputs being
// written before the process ends as the signal asks; the final names stay as they were.
// For a program's main only: it changes the signal dispositions of the process.
void remove_temporaries_on_signals();

// Where the named file lies (device and inode), or false when it does not exist.
bool file_identity(const std::string& name, FileIdentity& id);

// Each returns the exit status its failure asks for (0 or 1); failures are reported.
int write_rom_image(Assembler& as);
int write_cd_track(Assembler& as);
int write_overlay(Assembler& as);
int write_srec_file(Assembler& as, const std::string& name, const std::string& extension, int base_address);
int write_mx_file(Assembler& as);
int write_symbol_file(Assembler& as);
// The names the chosen output kind writes besides the symbol file and the listing.
std::string image_file_name(const Assembler& as);
void print_segment_report(Assembler& as);
// Starts the Develo Box upload command with the base name.
void run_develo(Assembler& as);

}  // namespace wright
