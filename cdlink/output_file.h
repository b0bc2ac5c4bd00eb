// The image is written beside its final name and renamed into place only when complete,
// so a failed or interrupted run leaves the previous file as it was. A name that is a
// device or a pipe (e.g. /dev/null) is written in place instead.
#pragma once

#include <cstdio>
#include <string>

namespace cdlink {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { discard(); }

    // False when the file cannot be created.
    bool open(const std::string& path);
    std::FILE* get() const { return file_; }
    // Flushes, checks every earlier write and the close, then renames; false on any failure.
    bool commit();
    void discard();

private:
    std::string final_;
    std::string temp_;  // empty when writing in place
    std::FILE* file_ = nullptr;
};

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary file of the OutputFile that is
// open, then end the process as the signal would have.
void remove_output_on_interrupt();

}  // namespace cdlink
