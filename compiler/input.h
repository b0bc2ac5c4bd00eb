// Source lines, character access, output into the generated file and the error block.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace keldra {

struct Compiler;

// Lines of any practical length are kept whole; a longer one is cut here and reported.
constexpr size_t MAX_LINE_LENGTH = 4095;
// The longest line the assembler reads: a copy of a source line in the generated text is cut
// to fit (it is a comment), and a line that must go whole is refused at its C line.
constexpr size_t ASSEMBLER_LINE_MAX = 1023;
// Sources and include files are read in pieces of this size; a file larger than the second
// is no source.
constexpr size_t SOURCE_PIECE = 64 * 1024;
constexpr size_t MAX_SOURCE_SIZE = size_t{64} << 20;
// A file that has this many errors is not read any further: the rest follows from them.
constexpr int MAX_ERRORS_PER_FILE = 100;

// An open file descriptor, closed with its holder.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      reset(other.fd_);
      other.fd_ = -1;
    }
    return *this;
  }
  ~FileHandle() { reset(); }
  void reset(int fd = -1);
  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A file being read: the piece of its text at hand, the next read when it is used up (a text
// from the run's stand-in is one piece).
struct InputFile {
  std::string name;  // as opened, for messages
  std::string identity;  // the same for two names of one file
  std::string data;
  size_t pos = 0;
  FileHandle fd;  // open while pieces remain
  size_t read_total = 0;
  size_t expected = 0;  // its size when opened
  std::string error;  // why the text ended before the file did; reported once
  bool at_end() const { return pos >= data.size() && !fd.is_open(); }
};

enum class LoadResult { OK, MISSING, REFUSED };

// Loads a source or include file: a regular file of at most MAX_SOURCE_SIZE bytes, through
// the run's file-system stand-in when it has one. On REFUSED `why` says what is wrong with
// it; MISSING means it could not be opened (`why` gives the reason).
LoadResult load_source(const Compiler& c, const std::string& path, InputFile& file, std::string& why);
// The identity of an existing file at `path` as load_source gives it; empty when none.
std::string file_identity(const Compiler& c, const std::string& path);

struct IncludeLevel {
  InputFile file;
  int saved_line_no = 0;  // line count of the file it interrupted
  // Its last line was read; the level stays until the next read so that a nested include on
  // that line counts towards the depth and the line is reported against this file.
  bool finished = false;
};

struct InputState {
  std::string src_line;
  size_t src_pos = 0;
  int src_line_no = 0;
  InputFile main_file;
  bool main_open = false;
  bool main_at_end = false;
  std::vector<IncludeLevel> includes;  // innermost last
  bool have_pushed_line = false;
  std::string pushed_line;
  bool c_mode = true;
  bool c_text = false;
  int errors_in_file = 0;
  bool stopped = false;  // MAX_ERRORS_PER_FILE reached: the file is at its end
  std::string last_error;  // file, line and message of the last error reported
  // Lines read for one source file, include files counted each time: includes that include
  // others many times over multiply (100 x 100 x 100 x 100 lines from a few KB).
  long lines_read = 0;
  long line_limit = 10'000'000;
  std::string file_name;  // the source file name from the command line
  // Writing into the generated file (Compiler::output) is on.
  bool output_open = false;
  std::string output_identity;  // of the existing file the output replaces; empty when none
  bool output_included = false;  // the source includes the output file, which stays as it is
};

// Line level.
void read_line(Compiler& c);
void clear_line(Compiler& c);
void push_back_line(Compiler& c);

// A source byte as the parsers see it: its low 7 bits, except that only byte 0 is the end of
// the line; byte $80 (part of UTF-8 text in comments and strings) stays $80.
inline int source_char(char ch) {
  const int v = static_cast<unsigned char>(ch);
  return v == 0x80 ? v : v & 0x7f;
}

// Character level; characters are reduced to 7 bits (see source_char).
int cur_char(Compiler& c);
int next_char(Compiler& c);
int take_char(Compiler& c);
int read_char(Compiler& c);
int read_raw_char(Compiler& c);
// Character after a backslash in a literal, taken; 0 at the end of the line.
int escape(Compiler& c);
void skip_blanks(Compiler& c);
bool main_at_end(const Compiler& c);

// Output into the generated file.
void out_char(Compiler& c, int ch);
void out_text(Compiler& c, std::string_view text);
void out_newline(Compiler& c);
void out_tab(Compiler& c);
void out_comment_mark(Compiler& c);
void out_prefix(Compiler& c);
void out_tab_text(Compiler& c, std::string_view text);
void out_line(Compiler& c, std::string_view text);
void out_name(Compiler& c, const std::string& name);
void out_decimal(Compiler& c, long n);
void out_hex(Compiler& c, long n, int width);
void out_label(Compiler& c, int n);
void define_label(Compiler& c, int n);

// Console (standard output stream of the run).
void console_text(Compiler& c, const std::string& text);

// Reports an error at the current position.
void compile_error(Compiler& c, const std::string& message);
// The four-line error block for the current position, as compile_error writes it.
std::string error_block(const Compiler& c, const std::string& message);
// The innermost include file's name as opened, else the source file's name.
const std::string& current_file_name(const Compiler& c);

}  // namespace keldra
