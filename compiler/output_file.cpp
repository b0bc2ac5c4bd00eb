#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace keldra {

namespace {

// The one piece of process-wide state: the name of the temporary file now open, for the
// signal handler, which can reach nothing else. Set after the file is created, cleared after
// it is renamed or removed; the handler only reads it and calls unlink, which is safe there.
char g_temp_name[PATH_MAX + 16];
volatile sig_atomic_t g_temp_set = 0;

void record_temp(const std::string& name) {
  g_temp_set = 0;
  if (name.size() >= sizeof g_temp_name) return;
  std::memcpy(g_temp_name, name.c_str(), name.size() + 1);
  g_temp_set = 1;
}

void forget_temp() { g_temp_set = 0; }

void on_interrupt(int sig) {
  if (g_temp_set) ::unlink(g_temp_name);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void remove_output_on_interrupt() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, sig);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

bool OutputFile::open(const std::string& name) {
  discard();
  final_ = name;
  struct stat st {};
  const bool exists = ::stat(name.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return false;
  if (exists && !S_ISREG(st.st_mode)) {
    // a device or a pipe cannot be replaced; it is written as it is, once complete
    fd_ = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    return fd_ >= 0;
  }
  if (exists) {
    if (char* real = ::realpath(name.c_str(), nullptr)) {
      final_ = real;
      std::free(real);
    }
    // a file its owner made read-only stays so, as if it were written in place
    if (::access(final_.c_str(), W_OK) != 0) return false;
  }
  std::string temp = final_ + ".XXXXXX";
  // a signal between making the file and recording its name would leave it behind
  sigset_t held, previous;
  sigemptyset(&held);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, sig);
  ::sigprocmask(SIG_BLOCK, &held, &previous);
  const int fd = ::mkstemp(temp.data());
  if (fd >= 0) record_temp(temp);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (fd < 0) return false;
  mode_t perms = 0;
  if (exists) {
    perms = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    perms = 0666 & ~mask;
  }
  ::fchmod(fd, perms);
  fd_ = fd;
  temp_ = std::move(temp);
  in_memory_ = false;
  // pages of the buffer are touched only as far as the text fills it
  if (!buffer_) buffer_.reset(new char[BUFFER_SIZE]);
  return true;
}

namespace {

// All `size` bytes at `offset` through pread or pwrite; false on an error or, reading, at the
// end of the file.
template <typename Byte, typename Io>
bool whole_at(Io io, Byte* data, size_t size, size_t offset) {
  while (size > 0) {
    const ssize_t n = io(data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<size_t>(n);
  }
  return true;
}

bool read_at(int fd, char* data, size_t size, size_t offset) {
  return whole_at([fd](char* d, size_t n, off_t at) { return ::pread(fd, d, n, at); }, data,
                  size, offset);
}

// Writes all of data to a device or a pipe.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool OutputFile::write_at(const char* data, size_t size, size_t offset) {
  const int fd = fd_;
  return whole_at([fd](const char* d, size_t n, off_t at) { return ::pwrite(fd, d, n, at); },
                  data, size, offset);
}

bool OutputFile::flush() {
  if (failed_) return false;
  if (used_ == 0) return true;
  const bool ok = write_at(buffer_.get(), used_, written_);
  if (ok) written_ += used_;
  failed_ = !ok;
  used_ = 0;
  return ok;
}

void OutputFile::write_slow(std::string_view text) {
  if (in_memory_) {
    text_.append(text);
    return;
  }
  if (!buffer_) return;
  while (!text.empty()) {
    if (used_ == BUFFER_SIZE && !flush()) return;
    const size_t n = std::min(BUFFER_SIZE - used_, text.size());
    std::memcpy(buffer_.get() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

bool OutputFile::insert(size_t at, std::string_view text) {
  if (in_memory_) {
    if (at > text_.size()) return false;
    text_.insert(at, text);
    return true;
  }
  if (!buffer_ || !flush() || at > written_) return false;
  // the text after `at` moves up, the last piece first, through the emptied buffer
  for (size_t end = written_; end > at && !failed_;) {
    const size_t n = std::min(BUFFER_SIZE, end - at);
    end -= n;
    failed_ = !read_at(fd_, buffer_.get(), n, end) || !write_at(buffer_.get(), n, end + text.size());
  }
  failed_ = failed_ || !write_at(text.data(), text.size(), at);
  if (!failed_) written_ += text.size();
  return !failed_;
}

bool OutputFile::for_each_line(const std::function<void(const std::string&)>& take) {
  std::string line;
  const auto feed = [&](std::string_view piece) {
    for (size_t end; (end = piece.find('\n')) != std::string_view::npos;) {
      line.append(piece.substr(0, end));
      take(line);
      line.clear();
      piece.remove_prefix(end + 1);
    }
    line.append(piece);
  };
  if (in_memory_) {
    feed(text_);
  } else {
    if (!buffer_ || !flush()) return false;
    for (size_t at = 0; at < written_;) {
      const size_t n = std::min(BUFFER_SIZE, written_ - at);
      if (!read_at(fd_, buffer_.get(), n, at)) return false;
      feed(std::string_view(buffer_.get(), n));
      at += n;
    }
  }
  if (!line.empty()) take(line);
  return true;
}

namespace {

// Puts a finished temporary file in the place of `final`. Where a file is there, the two are
// swapped and the old one removed: a rename over it makes ext4 write the new file's blocks
// out at once (its guard for replacing by rename), a tenth of a millisecond for every output
// of every build. Where swapping is not to be had, a plain rename.
bool put_in_place(const std::string& temp, const std::string& final) {
#ifdef RENAME_EXCHANGE
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, final.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(temp.c_str());  // now the old file
    return true;
  }
#endif
  return std::rename(temp.c_str(), final.c_str()) == 0;
}

}  // namespace

bool OutputFile::commit() {
  if (fd_ < 0) {  // kept in memory only
    discard();
    return true;
  }
  bool ok = in_memory_ ? write_all(fd_, text_) : flush();
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (!temp_.empty()) {
    if (ok) ok = put_in_place(temp_, final_);
    if (!ok) ::unlink(temp_.c_str());
    forget_temp();
    temp_.clear();
  }
  discard();
  return ok;
}

void OutputFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  forget_temp();
  temp_.clear();
  in_memory_ = true;
  failed_ = false;
  used_ = 0;
  written_ = 0;
  text_.clear();
  text_.shrink_to_fit();
}

}  // namespace keldra
