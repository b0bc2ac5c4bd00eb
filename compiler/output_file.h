// The generated file is written beside its final name and renamed into place only when
// complete, so a failed or interrupted run leaves the previous file as it was. Its text goes
// out through a fixed buffer as it is made.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace keldra {

class OutputFile {
 public:
  static constexpr size_t BUFFER_SIZE = 64 * 1024;

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { discard(); }

  // False when the file cannot be created; a read-only file stays as it is, a link stays a
  // link (the file it points to is replaced). A device or a pipe is written as it is, at the
  // end, the text kept whole until then.
  bool open(const std::string& name);
  // The text is kept whole, for a caller that takes it from text() (a test's stand-in); so
  // it is, from empty, until a file is opened and after one is committed or discarded.
  void open_in_memory() { discard(); }

  void write(std::string_view text) {
    if (in_memory_ || text.size() > BUFFER_SIZE - used_) return write_slow(text);
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
  }
  void put(char ch) {
    if (in_memory_ || used_ == BUFFER_SIZE) return write_slow(std::string_view(&ch, 1));
    buffer_[used_++] = ch;
  }
  // Bytes written so far.
  size_t size() const { return in_memory_ ? text_.size() : written_ + used_; }
  // Puts text in at an offset already written (at most size()); false when it fails.
  bool insert(size_t at, std::string_view text);
  // Each line written so far, without its line feed, as a text read by lines would give it.
  bool for_each_line(const std::function<void(const std::string&)>& take);
  // The whole text when it is kept in memory.
  const std::string& text() const { return text_; }

  // Writes the rest, checks the close and renames; false on any failure since open.
  bool commit();
  void discard();

 private:
  void write_slow(std::string_view text);
  bool flush();
  bool write_at(const char* data, size_t size, size_t offset);

  std::string final_;
  std::string temp_;  // empty when writing in place (a device or a pipe)
  int fd_ = -1;
  bool in_memory_ = true;  // the text is collected in text_
  bool failed_ = false;     // a write failed; the file is not committed
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  size_t written_ = 0;  // bytes in the file ahead of the buffer
  std::string text_;
};

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary file of the OutputFile that is
// open, then end the process as the signal would have.
void remove_output_on_interrupt();

}  // namespace keldra
