// Source reader: the include path, the stack of open files and the line buffer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "line.h"
#include "pages.h"
#include "types.h"

namespace wright {

// A file as the file system knows it, whatever name reached it.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
  size_t operator()(const FileIdentity& id) const { return id.inode * 0x9E3779B97F4A7C15ull ^ id.device; }
};

// A source larger than this is refused: it would only be a mistake (or a device).
constexpr int64_t SOURCE_FILE_MAX = 64 << 20;
// Lines of a source file whose word scans are kept at most.
constexpr size_t SOURCE_WORDS_MAX = size_t{1} << 20;
// Characters of a source line that are kept; a longer line is reported.
constexpr int SOURCE_LINE_MAX = 1023;

// Work one run may do, far above any real program: input that multiplies itself (macros
// calling macros, includes of includes) stops here instead of running for hours.
struct SourceLimits {
  long lines = 10'000'000;  // lines assembled, expanded macro lines included, both passes
  long includes = 100'000;  // include files opened, both passes
};

// The whole text of a source file, read once per run; its bytes live in the run's text arena.
struct SourceText {
  const char* bytes = "";
  size_t length = 0;
  LineWord* words = nullptr;  // per line, what its word scan found
  size_t word_count = 0;
  const char* data() const { return bytes; }
  size_t size() const { return length; }
  char operator[](size_t i) const { return bytes[i]; }
};

inline constexpr SourceText NO_TEXT{};

struct SourceLevel {
  const SourceText* text = &NO_TEXT;
  size_t pos = 0;        // next character to read
  int line_number = 0;
  // The number as put in the line prefix, counted up in place rather than converted per line.
  int shown_number = -1;
  char shown_text[5] = {};
  int if_depth = 0;
  std::string name;
};

struct SourceState {
  std::array<char, LINE_SIZE> line_buffer;  // not cleared: 8 KB touched at every start
  std::array<std::string, 10> include_path;
  std::string library_dir;  // the shipped run-time library, searched last; empty: none
  std::vector<SourceLevel> stack;  // at most MAX_INCLUDE_DEPTH levels
  ByteArena text_memory;  // the texts, their lines' words and the two tables below
  // every file the run read, so that no output replaces one (a file read twice is here twice:
  // a set cost more than the few comparisons at the end)
  std::vector<FileIdentity, ArenaAllocator<FileIdentity>> opened{ArenaAllocator<FileIdentity>(&text_memory)};
  // Include files by the name they were opened with: the second pass reads the same text.
  using NamedText = std::pair<const std::string, SourceText>;
  std::unordered_map<std::string, SourceText, std::hash<std::string>, std::equal_to<std::string>,
                     ArenaAllocator<NamedText>>
      texts{0, std::hash<std::string>{}, std::equal_to<std::string>{}, ArenaAllocator<NamedText>(&text_memory)};  // a node's value keeps its address
  // The files the first pass included, in order: the final pass includes the same ones, mostly,
  // and takes each from here rather than from the table.
  std::vector<const NamedText*, ArenaAllocator<const NamedText*>> included{ArenaAllocator<const NamedText*>(&text_memory)};
  size_t included_next = 0;
  SourceLimits limits;
  // A line the final pass placed without reading it: its text goes into the line buffer only
  // when a report needs it (null: the buffer holds the current line).
  const char* pending = nullptr;
  long lines_read = 0;
  long includes_opened = 0;
};

constexpr int INCLUDE_PATH_ENTRIES = 10;
constexpr int PATH_ENTRY_MAX = 127;

void build_include_path(Assembler& as, const char* value);
// Opens `name` as given, then behind each include-path entry; only regular files are
// opened (a device or a pipe could block or never end). Every file opened is remembered, so
// that no output of the run replaces it.
FilePtr open_on_path(Assembler& as, const std::string& name, const char* mode);
// The extension of a name, from its last dot, or "" when a directory separator follows that dot.
std::string_view extension_of(std::string_view name);
inline bool has_extension(std::string_view name) { return !extension_of(name).empty(); }
// Writes the line number right-aligned into columns 0 to 4; wider numbers keep their last five digits.
void put_line_number(char* line, int number);
// 0 on success, 1 when refused (reported), -1 when it cannot be opened.
int push_source(Assembler& as, const std::string& name);
// 0 when reading goes on in the enclosing file, -1 when the source ended.
int pop_source(Assembler& as);
// 0 with a new line in line_buffer, -1 when there is none.
int next_line(Assembler& as);
// Puts the text of a line passed without reading (SourceState::pending) into the line buffer.
void settle_line(Assembler& as);
// Back to the start of the main file for the next pass.
void rewind_source(Assembler& as);


}  // namespace wright
