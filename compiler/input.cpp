// Source lines, character access, output into the generated file and the error block.
#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "compiler.h"

namespace keldra {

void FileHandle::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

namespace {

// The next piece of `f` into its data; false at the end of the file or on a failure (then
// `f.error` says why).
bool read_piece(InputFile& f) {
  if (!f.fd.is_open()) return false;
  f.pos = 0;
  // no larger than the rest of the file: every page of the piece is touched to clear it
  const size_t rest = f.expected > f.read_total ? f.expected - f.read_total + 1 : 0;
  f.data.resize(std::clamp<size_t>(rest, 512, SOURCE_PIECE));
  ssize_t n;
  while ((n = ::read(f.fd.get(), f.data.data(), f.data.size())) < 0 && errno == EINTR) {
  }
  if (n < 0) f.error = std::strerror(errno);
  f.data.resize(n > 0 ? static_cast<size_t>(n) : 0);
  f.read_total += f.data.size();
  if (f.read_total > MAX_SOURCE_SIZE) {  // it grew while it was read
    f.error = "it is too large, max. 64 MB";
    f.data.clear();
  }
  if (f.data.empty()) f.fd.reset();
  return !f.data.empty();
}

bool more(InputFile& f) { return f.pos < f.data.size() || read_piece(f); }

// One physical line from `f` into `line`. True when the read stopped at the end of the file.
// A carriage return, a line feed or the pair of both ends a line; NUL bytes are dropped and
// counted, since the parsers would take one for the end of the line. Other bytes, also those
// with the top bit set, are kept.
bool read_physical_line(InputFile& f, std::string& line, bool& too_long, int& nuls) {
  too_long = false;
  nuls = 0;
  while (more(f)) {
    // Ordinary characters up to the line end go in at once.
    size_t end = f.pos;
    const size_t room = MAX_LINE_LENGTH - std::min(line.size(), MAX_LINE_LENGTH);
    const size_t stop = f.pos + std::min(room, f.data.size() - f.pos);
    while (end < stop) {
      const char ch = f.data[end];
      if (ch == '\n' || ch == '\r' || ch == '\0') break;
      ++end;
    }
    line.append(f.data, f.pos, end - f.pos);
    f.pos = end;
    if (f.pos >= f.data.size()) continue;  // the line goes on in the next piece
    const char ch = f.data[f.pos++];
    if (ch == '\n') return false;
    if (ch == '\r') {
      if (more(f) && f.data[f.pos] == '\n') ++f.pos;
      return false;
    }
    if (ch == '\0') {
      ++nuls;
      continue;
    }
    if (line.size() < MAX_LINE_LENGTH)
      line.push_back(ch);
    else
      too_long = true;
  }
  return true;
}

void write_console(Compiler& c, const std::string& text) {
  if (c.console) *c.console << text;
}

std::string identity_of(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Keeps the file open and reads its first piece.
LoadResult open_regular(FileHandle& fd, const struct stat& st, InputFile& file, std::string& why) {
  if (!S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file";
    return LoadResult::REFUSED;
  }
  if (static_cast<unsigned long long>(st.st_size) > MAX_SOURCE_SIZE) {
    why = "it is too large, max. 64 MB";
    return LoadResult::REFUSED;
  }
  file.fd = std::move(fd);
  file.expected = static_cast<size_t>(st.st_size);
  read_piece(file);
  if (!file.error.empty()) {
    why = file.error;
    return LoadResult::MISSING;
  }
  file.identity = identity_of(st);
  return LoadResult::OK;
}

}  // namespace

LoadResult load_source(const Compiler& c, const std::string& path, InputFile& file, std::string& why) {
  file.name = path;
  file.pos = 0;
  file.data.clear();
  file.fd.reset();
  file.read_total = 0;
  file.expected = 0;
  file.error.clear();
  why.clear();
  if (path.empty()) {
    why = "no name";
    return LoadResult::MISSING;
  }
  if (c.env && c.env->read_source) {
    if (!c.env->read_source(path, file.data)) {
      why = "cannot be read";
      return LoadResult::MISSING;
    }
    if (file.data.size() > MAX_SOURCE_SIZE) {
      why = "it is too large, max. 64 MB";
      return LoadResult::REFUSED;
    }
    file.identity = path;
    return LoadResult::OK;
  }
  // Not blocking: a pipe with no writer would keep the open waiting for ever.
  FileHandle fd;
  fd.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.is_open()) {
    why = std::strerror(errno);
    return LoadResult::MISSING;
  }
  struct stat st {};
  LoadResult result = LoadResult::MISSING;
  if (::fstat(fd.get(), &st) != 0)
    why = std::strerror(errno);
  else
    result = open_regular(fd, st, file, why);
  if (result != LoadResult::OK) {
    file.data.clear();
    file.fd.reset();
  }
  return result;
}

std::string file_identity(const Compiler& c, const std::string& path) {
  if (c.env && c.env->read_source) return path;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? identity_of(st) : std::string();
}

bool main_at_end(const Compiler& c) { return c.input.main_at_end; }

namespace {

// A file that could not be read to its end ends there, with an error.
void report_unread(Compiler& c, InputFile& f) {
  if (f.error.empty()) return;
  compile_error(c, "cannot read " + f.name + " to its end: " + f.error);
  f.error.clear();
}

}  // namespace

// Lines come from the innermost include file, else from a pushed-back line, else from the
// main file; empty lines are skipped.
void read_line(Compiler& c) {
  InputState& in = c.input;
  if (in.stopped) {
    in.includes.clear();
    in.have_pushed_line = false;
    in.main_at_end = true;
  }
  for (;;) {
    in.src_line.clear();
    in.src_pos = 0;
    bool too_long = false;
    int nuls = 0;
    while (!in.includes.empty() && in.includes.back().finished) {
      in.src_line_no = in.includes.back().saved_line_no;
      in.includes.pop_back();
    }
    if (in.includes.empty()) {
      if (in.have_pushed_line) {
        in.have_pushed_line = false;
        in.src_line = std::move(in.pushed_line);
        in.pushed_line.clear();
        ++in.src_line_no;
      } else {
        if (in.main_at_end || !in.main_open) {
          in.main_at_end = true;
          return;
        }
        const bool eof = read_physical_line(in.main_file, in.src_line, too_long, nuls);
        ++in.src_line_no;
        report_unread(c, in.main_file);
        // A last line without a line end is still a line; the end comes with the next read.
        if (eof && in.src_line.empty() && !too_long && nuls == 0) {
          in.main_at_end = true;
          return;
        }
      }
    } else {
      IncludeLevel& level = in.includes.back();
      const bool eof = read_physical_line(level.file, in.src_line, too_long, nuls);
      ++in.src_line_no;
      report_unread(c, level.file);
      if (eof && level.file.at_end()) level.finished = true;
    }
    if (++in.lines_read > in.line_limit && !in.stopped) {
      compile_error(c, "more than " + std::to_string(in.line_limit) +
                           " lines read with the include files, the rest of the file is not compiled");
      in.stopped = true;
    }
    if (too_long) compile_error(c, "line too long");
    if (nuls) compile_error(c, "null character in line");
    if (in.src_line.empty()) continue;
    if (in.c_text && in.c_mode) {
      flush_queue(c);
      out_char(c, ';');
      out_text(c, std::string_view(in.src_line).substr(0, ASSEMBLER_LINE_MAX - 1));
      out_newline(c);
    }
    in.src_pos = 0;
    return;
  }
}

void clear_line(Compiler& c) {
  c.input.src_pos = 0;
  c.input.src_line.clear();
}

void push_back_line(Compiler& c) {
  InputState& in = c.input;
  in.pushed_line = in.src_line;
  in.have_pushed_line = true;
  --in.src_line_no;
  clear_line(c);
}

int cur_char(Compiler& c) {
  const InputState& in = c.input;
  if (in.src_pos >= in.src_line.size()) return 0;
  return source_char(in.src_line[in.src_pos]);
}

int next_char(Compiler& c) {
  const InputState& in = c.input;
  if (cur_char(c) == 0 || in.src_pos + 1 >= in.src_line.size()) return 0;
  return source_char(in.src_line[in.src_pos + 1]);
}

int take_char(Compiler& c) {
  const int ch = cur_char(c);
  if (ch != 0) ++c.input.src_pos;
  return ch;
}

int escape(Compiler& c) {
  switch (const int ch = take_char(c)) {
    case 'n': return 10;
    case 't': return 9;
    case 'r': return 13;
    case 'b': return 8;
    case 'f': return 12;
    case '0': return 0;
    default: return ch;  // also 0 at the end of the line, where nothing is taken
  }
}

int read_char(Compiler& c) {
  while (cur_char(c) == 0) {
    if (main_at_end(c)) return 0;
    preprocess(c);
  }
  return take_char(c);
}

int read_raw_char(Compiler& c) {
  if (cur_char(c) == 0) {
    read_line(c);
    if (main_at_end(c)) return 0;
  }
  return take_char(c);
}

void skip_blanks(Compiler& c) {
  InputState& in = c.input;
  for (;;) {
    const std::string& line = in.src_line;
    size_t pos = in.src_pos;
    while (pos < line.size() && is_blank(source_char(line[pos]))) ++pos;
    in.src_pos = pos;
    if (pos < line.size() && source_char(line[pos]) != 0) return;
    if (main_at_end(c)) return;
    preprocess(c);
  }
}

void out_char(Compiler& c, int ch) {
  if (ch == 0 || !c.input.output_open) return;
  c.output.put(static_cast<char>(ch));
}

void out_text(Compiler& c, std::string_view text) {
  if (!c.input.output_open) return;
  // A zero character is never written, also not from inside a text.
  if (std::memchr(text.data(), 0, text.size()) == nullptr) {
    c.output.write(text);
    return;
  }
  for (char ch : text)
    if (ch != 0) c.output.put(ch);
}

void out_newline(Compiler& c) { out_char(c, '\n'); }
void out_tab(Compiler& c) { out_char(c, '\t'); }
void out_comment_mark(Compiler& c) { out_char(c, ';'); }
void out_prefix(Compiler& c) { out_char(c, '_'); }

void out_tab_text(Compiler& c, std::string_view text) {
  out_tab(c);
  out_text(c, text);
}

void out_line(Compiler& c, std::string_view text) {
  out_tab_text(c, text);
  out_newline(c);
}

void out_name(Compiler& c, const std::string& name) {
  out_prefix(c);
  out_text(c, name);
}

void out_decimal(Compiler& c, long n) {
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  out_text(c, std::string_view(buf, static_cast<size_t>(end - buf)));
}

void out_hex(Compiler& c, long n, int width) {
  if (width < 0) width = 0;
  if (width > 64) width = 64;
  char buf[80];
  std::snprintf(buf, sizeof buf, "$%0*X", width, static_cast<unsigned>(n));
  out_text(c, buf);
}

void out_label(Compiler& c, int n) {
  out_text(c, "LL");
  out_decimal(c, n);
}

void define_label(Compiler& c, int n) { place_label(c, n); }

void console_text(Compiler& c, const std::string& text) { write_console(c, "\n" + text); }

const std::string& current_file_name(const Compiler& c) {
  if (!c.input.includes.empty()) return c.input.includes.back().file.name;
  return c.input.file_name;
}

std::string error_block(const Compiler& c, const std::string& message) {
  const InputState& in = c.input;
  std::string block = "; ERROR: " + current_file_name(c) + "(" + std::to_string(in.src_line_no) + ")\n";
  block += ";" + in.src_line + "\n;";
  const size_t upto = std::min(in.src_pos, in.src_line.size());
  for (size_t i = 0; i < upto; ++i) block.push_back(in.src_line[i] == '\t' ? '\t' : ' ');
  block += "^\n;******  " + message + "  ******\n";
  return block;
}

void compile_error(Compiler& c, const std::string& message) {
  if (!c.input.output_open) {
    write_console(c, "internal error : " + message + "\n");
    // an option's error, before any file: the editor's form goes to standard error too
    if (c.env && c.env->err) *c.env->err << "keldra: error: " << message << "\n";
    c.driver.option_failed = true;
    return;
  }
  InputState& in = c.input;
  if (in.errors_in_file >= MAX_ERRORS_PER_FILE) return;
  // The same message again on the same line follows from the first (a run of bad tokens
  // gives one "missing semicolon", not one per token).
  const std::string where = current_file_name(c) + "(" + std::to_string(in.src_line_no) + ")" + message;
  if (where == in.last_error) return;
  in.last_error = where;
  const std::string block = error_block(c, message);
  write_console(c, block);
  out_text(c, block);
  editor_line(c, "error", message);
  if (++in.errors_in_file < MAX_ERRORS_PER_FILE) return;
  // The rest of the line is still parsed, quietly; no further line is read.
  const std::string stop = ";******  " + std::to_string(MAX_ERRORS_PER_FILE) + " errors in " +
                           in.file_name + ", the rest of the file is not compiled  ******\n";
  write_console(c, stop);
  out_text(c, stop);
  in.stopped = true;
}

}  // namespace keldra
