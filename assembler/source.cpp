#include "source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

#include "assembler.h"

namespace wright {

namespace {

// `size` is what the file system said; a file that grew meanwhile is read to its end. One
// byte more is asked for, so that a file of the size said is read by one call: a regular
// file comes short only at its end.
bool read_whole_file(int fd, size_t size, ByteArena& memory, SourceText& text) {
  size_t room = size + 1;
  char* bytes = memory.allocate(room);
  size_t have = 0;
  for (;;) {
    const size_t want = room - have;
    const ssize_t got = ::read(fd, bytes + have, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    have += static_cast<size_t>(got);
    if (got == 0 || (static_cast<size_t>(got) < want && have <= size)) break;
    if (have == room) {
      char* larger = memory.allocate(2 * room);
      std::memcpy(larger, bytes, have);
      bytes = larger;
      room *= 2;
    }
  }
  text.bytes = bytes;
  text.length = have;
  // a line ends at every '\n' and every '\r', or fewer (at "\r\n")
  size_t ends = 0;
  for (char end : {'\n', '\r'})
    for (const char* p = bytes; (p = static_cast<const char*>(std::memchr(p, end, static_cast<size_t>(bytes + have - p)))); p++) ends++;
  // past a million lines (32 MB kept) a file is read without: 64 MB of empty lines would
  // otherwise take 2 GB
  if (ends >= SOURCE_WORDS_MAX) return true;
  text.word_count = ends + 1;
  text.words = reinterpret_cast<LineWord*>(memory.allocate(text.word_count * sizeof(LineWord)));
  std::uninitialized_value_construct_n(text.words, text.word_count);
  return true;
}

bool is_regular_file(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FilePtr open_regular(const std::string& name, const char* mode) {
  if (!is_regular_file(name)) return nullptr;
  return FilePtr(std::fopen(name.c_str(), mode));
}

// A descriptor kept only for a regular file, whose status is left in `st`: a device or a
// pipe is never read (opening without blocking, it cannot hang either).
int open_regular(const std::string& name, struct stat& st) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
  ::close(fd);
  return -1;
}

void remember(Assembler& as, const struct stat& st) {
  as.src.opened.push_back({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
}

}  // namespace

void build_include_path(Assembler& as, const char* value) {
  for (auto& entry : as.src.include_path) entry.clear();
  if (!value) return;
  std::string_view rest(value);
  for (int i = 0; i < INCLUDE_PATH_ENTRIES; i++) {
    size_t end = rest.find(';');
    std::string_view element = rest.substr(0, end);
    if (element.empty()) continue;  // the position does not move: later entries stay empty too
    std::string& entry = as.src.include_path[i];
    entry.assign(element);
    // a trailing backslash of a DOS-style setting marks a directory too
    if (entry.back() == '\\') entry.back() = '/';
    if (entry.back() != '/') entry += '/';
    rest.remove_prefix(element.size());
    while (!rest.empty() && rest.front() == ';') rest.remove_prefix(1);
  }
}

namespace {

// The first of `name`, each include-path entry joined to it and the library folder joined to
// it that `open` takes; `open` returns what it found, false-like when nothing.
template <typename Found, typename Open>
Found find_on_path(const Assembler& as, const std::string& name, Open open) {
  if (Found found = open(name)) return found;
  // An absolute name joined to a directory can never be found.
  if (!name.empty() && name.front() == '/') return Found{};
  for (const std::string& entry : as.src.include_path) {
    if (entry.empty()) continue;
    if (Found found = open(entry + name)) return found;
  }
  if (as.src.library_dir.empty()) return Found{};
  return open(as.src.library_dir + name);
}

// A source read whole: an open, a status and, mostly, one read.
struct SourceFile {
  int fd = -1;
  struct stat st {};
  explicit operator bool() const { return fd >= 0; }
};

}  // namespace

FilePtr open_on_path(Assembler& as, const std::string& name, const char* mode) {
  FilePtr file = find_on_path<FilePtr>(as, name, [&](const std::string& n) { return open_regular(n, mode); });
  struct stat st {};
  // a binary file may be read at every call of a macro: it is kept once
  if (file && ::fstat(fileno(file.get()), &st) == 0 &&
      std::find(as.src.opened.begin(), as.src.opened.end(),
                FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}) == as.src.opened.end())
    remember(as, st);
  return file;
}

std::string_view extension_of(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find_first_of("/\\", dot) != std::string_view::npos) return {};
  return name.substr(dot);
}

void put_line_number(char* line, int number) {
  // every line gets one, so no formatted printing here
  unsigned n = static_cast<unsigned>(number < 0 ? 0 : number) % 100000;
  int i = 4;
  do {
    line[i--] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0 && i >= 0);
  while (i >= 0) line[i--] = ' ';
}

int push_source(Assembler& as, const std::string& given) {
  SourceState& src = as.src;
  if (as.depth() >= MAX_INCLUDE_DEPTH) {
    report_error(as, "Too many include levels, max. 7!");
    return 1;
  }
  std::string name = given;
  if (!has_extension(name)) name += ".asm";
  // A file that includes itself directly is left to the depth limit; any other
  // name already open further out would start an endless loop.
  bool self = !src.stack.empty() && src.stack.back().name == name;
  for (int i = 0; !self && i + 1 < as.depth(); i++) {
    if (src.stack[i].name == name) {
      report_error(as, "Repeated include file!");
      return 1;
    }
  }
  if (!src.stack.empty() && ++src.includes_opened > src.limits.includes) {
    report_fatal(as, "Too many include files opened, max. " + std::to_string(src.limits.includes) + " per run!");
    return 1;
  }
  SourceLevel level;
  const SourceState::NamedText* named = nullptr;
  if (as.final_pass() && src.included_next < src.included.size() && src.included[src.included_next]->first == name) {
    named = src.included[src.included_next++];
    level.text = &named->second;
  } else if (auto known = src.texts.find(name); known != src.texts.end()) {
    named = &*known;
    level.text = &known->second;
  } else {
    SourceFile file = find_on_path<SourceFile>(as, name, [](const std::string& n) {
      SourceFile f;
      f.fd = open_regular(n, f.st);
      return f;
    });
    if (!file) return -1;
    struct Closer {
      int fd;
      ~Closer() { ::close(fd); }
    } closer{file.fd};
    remember(as, file.st);
    if (file.st.st_size > SOURCE_FILE_MAX) {
      if (src.stack.empty())
        as.out << "Input file '" << name << "' is too large, max. 64 MB!\n";
      else
        report_error(as, "Include file too large, max. 64 MB!");
      return 1;
    }
    SourceText text;
    if (!read_whole_file(file.fd, static_cast<size_t>(file.st.st_size), src.text_memory, text)) return -1;
    named = &*src.texts.emplace(name, text).first;
    level.text = &named->second;
  }
  if (!as.final_pass() && !src.stack.empty()) src.included.push_back(named);
  level.if_depth = as.cond.cond_depth;
  level.name = name;
  src.stack.push_back(std::move(level));
  list_file_header(as, as.depth(), name);
  return 0;
}

int pop_source(Assembler& as) {
  if (as.proc.open_proc) {
    report_fatal(as, "Incomplete PROC!");
    return -1;
  }
  if (as.macro.macro_defining) {
    report_fatal(as, "Incomplete MACRO definition!");
    return -1;
  }
  if (as.cond.cond_depth != as.src.stack.back().if_depth) {
    report_fatal(as, "Incomplete IF/ENDIF statement!");
    return -1;
  }
  if (as.depth() == 1) return -1;
  as.src.stack.pop_back();
  as.report.header_depth = -1;
  list_file_header(as, as.depth(), as.src.stack.back().name);
  return 0;
}

void rewind_source(Assembler& as) {
  as.src.included_next = 0;
  as.src.stack.resize(1);
  as.src.stack.front().pos = 0;
  as.src.stack.front().line_number = 0;
}

namespace {

// Copies the text of one source line (without its end) from column SOURCE_TEXT; tabs become
// blanks up to the next stop. The line is cut (and an error reported) past SOURCE_LINE_MAX
// characters; a NUL byte is reported too, since it would end the line where it stands.
// inlined into next_line, whose every line it stores
[[gnu::always_inline]] inline void store_line(Assembler& as, char* line, const char* text, size_t length, bool plain, bool nul_seen, size_t tabs) {
  if (plain && length <= static_cast<size_t>(SOURCE_LINE_MAX)) {
    std::memcpy(line + SOURCE_TEXT, text, length);
    line[SOURCE_TEXT + length] = '\0';
    return;
  }
  if (!nul_seen && length <= static_cast<size_t>(SOURCE_LINE_MAX)) {
    // tabs only: the leading ones (the usual indentation) are eight blanks each, then the
    // runs between the others are copied
    int col = SOURCE_TEXT;
    const char* from = text;
    const char* end = text + length;
    for (; from < end && *from == '\t'; from++, col += 8) std::memcpy(line + col, "        ", 8);
    if (static_cast<size_t>(from - text) == tabs) {
      // indentation only, the usual line: the rest has no tab to look for
      std::memcpy(line + col, from, static_cast<size_t>(end - from));
      line[col + (end - from)] = '\0';
      return;
    }
    while (const char* tab = static_cast<const char*>(std::memchr(from, '\t', static_cast<size_t>(end - from)))) {
      std::memcpy(line + col, from, static_cast<size_t>(tab - from));
      col += static_cast<int>(tab - from);
      const int stop = SOURCE_TEXT + ((col - SOURCE_TEXT) / 8 + 1) * 8;
      std::memset(line + col, ' ', static_cast<size_t>(stop - col));
      col = stop;
      from = tab + 1;
    }
    std::memcpy(line + col, from, static_cast<size_t>(end - from));
    line[col + (end - from)] = '\0';
    return;
  }
  int col = SOURCE_TEXT;
  bool nul = false;
  const size_t kept = std::min(length, static_cast<size_t>(SOURCE_LINE_MAX));
  for (size_t i = 0; i < kept; i++) {
    size_t run = i;
    while (run < kept && text[run] != '\t' && text[run] != '\0') run++;
    std::memcpy(line + col, text + i, run - i);
    col += static_cast<int>(run - i);
    i = run;
    if (i == kept) break;
    if (text[i] == '\0') {
      nul = true;
      line[col++] = ' ';
      continue;
    }
    const int stop = SOURCE_TEXT + ((col - SOURCE_TEXT) / 8 + 1) * 8;
    while (col < stop) line[col++] = ' ';
  }
  line[col] = '\0';
  if (length > kept) {
    report_error(as, "Line too long!");
    line[SOURCE_TEXT] = '\0';  // a cut line would assemble into something else
  } else if (nul) {
    report_error(as, "NUL character in line!");
    line[SOURCE_TEXT] = '\0';  // what follows it would be assembled as if it were a line of its own
  }
}

// The line number of `level` into the prefix of `line`: the digits of the previous line counted
// up by one, or converted when the number did not follow on.
void show_line_number(SourceLevel& level, char* line) {
  char* t = level.shown_text;
  int i = 4;
  if (level.line_number == level.shown_number + 1) {
    for (; i >= 0 && t[i] == '9'; i--) t[i] = '0';
    if (i >= 0) t[i] = t[i] == ' ' ? '1' : static_cast<char>(t[i] + 1);
  }
  if (i < 0 || level.line_number != level.shown_number + 1) put_line_number(t, level.line_number);
  level.shown_number = level.line_number;
  std::memcpy(line, t, sizeof level.shown_text);
}

// Whether a line inside a skipped block can be passed over unread: there only IF, IFDEF,
// IFNDEF, ELSE and ENDIF (dotted or not) count, and a faulty line is still reported.
bool passed_over(const Assembler& as, const char* begin, const char* stop, bool nul_seen) {
  if (!as.cond.cond_skipping || as.macro.macro_defining || nul_seen || stop - begin > SOURCE_LINE_MAX) return false;
  const char* p = begin;
  while (p < stop && (*p == ' ' || *p == '\t')) p++;
  if (p == stop) return true;
  const char c = *p;
  return (c != '.' && c != 'i' && c != 'I' && c != 'e' && c != 'E') || !opens_or_closes_block(as, p, stop);
}

// Where the line at `begin` ends (at its '\n' or '\r', or at `end`), and what store_line needs.
struct LineScan {
  const char* stop;
  bool plain = true;  // neither a tab nor a NUL
  size_t tabs = 0;
  bool nul_seen = false;
};

[[gnu::always_inline]] inline LineScan scan_line(const char* begin, const char* end) {
  LineScan scan{begin};
  const char*& stop = scan.stop;
  for (; stop < end; stop++) {
    // eight bytes at a time while none is a control byte up to '\r'; the lowest byte the
    // test flags is exact, so the loop below resumes right at it
    while (std::endian::native == std::endian::little && end - stop >= 8) {
      uint64_t w;
      std::memcpy(&w, stop, 8);
      const uint64_t low = (w - 0x0E0E0E0E0E0E0E0Eull) & ~w & 0x8080808080808080ull;
      if (low) {
        stop += std::countr_zero(low) / 8;
        break;
      }
      stop += 8;
    }
    if (stop == end) break;
    const unsigned char c = static_cast<unsigned char>(*stop);
    if (c > '\r') continue;  // one test for nearly every character
    if (c == '\n' || c == '\r') break;
    if (c == '\t') scan.plain = false, scan.tabs++;
    if (c == '\0') scan.plain = false, scan.nul_seen = true;
  }
  return scan;
}

}  // namespace

void settle_line(Assembler& as) {
  const char* begin = as.src.pending;
  if (!begin) return;
  as.src.pending = nullptr;
  const SourceText& text = *as.src.stack.back().text;
  const LineScan scan = scan_line(begin, text.data() + text.size());
  char* line = as.lb();
  std::memset(line, ' ', SOURCE_TEXT);
  store_line(as, line, begin, static_cast<size_t>(scan.stop - begin), scan.plain, scan.nul_seen, scan.tabs);
}

int next_line(Assembler& as) {
  char* line = as.lb();
  SourceState& src = as.src;
  as.line.word = nullptr;
  src.pending = nullptr;
  for (;;) {
    // the prefix is blank; the text ends at its zero
    std::memset(line, ' ', SOURCE_TEXT);
    line[SOURCE_TEXT] = '\0';

    MacroState& m = as.macro;
    while (m.macro_expanding && m.active.next >= m.active.macro->body.size()) {
      m.active = m.saved[--m.macro_depth];
      if (m.macro_depth == 0) m.macro_expanding = false;
    }
    if ((m.macro_expanding || src.stack.back().pos < src.stack.back().text->size()) &&
        ++src.lines_read > src.limits.lines) {
      report_fatal(as, "Too many lines assembled, max. " + std::to_string(src.limits.lines) + " per run!");
      return -1;
    }
    if (m.macro_expanding) return build_macro_line(as) ? 0 : -1;

    SourceLevel& level = src.stack.back();
    const SourceText& text = *level.text;
    if (level.pos >= text.size()) {
      if (pop_source(as) < 0) return -1;
      continue;
    }
    level.line_number++;

    const char* begin = text.data() + level.pos;
    const LineScan scan = scan_line(begin, text.data() + text.size());
    const char* stop = scan.stop;
    size_t p = static_cast<size_t>(stop - text.data());
    if (p < text.size()) {
      if (text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n') p++;
      p++;
    }
    LineWord* word = static_cast<size_t>(level.line_number) <= text.word_count ? &text.words[level.line_number - 1] : nullptr;
    // where the next line starts, for the final pass to pass this one over without reading it
    if (word && !scan.nul_seen && stop - begin <= SOURCE_LINE_MAX) word->next = static_cast<uint16_t>(p - level.pos);
    level.pos = p;
    if (passed_over(as, begin, stop, scan.nul_seen)) continue;
    if (word) {
      as.line.word = word;
      as.line.same_until = LINE_SIZE;
    }
    if (as.listing.file) show_line_number(level, line);  // a report puts the number itself
    store_line(as, line, begin, static_cast<size_t>(stop - begin), scan.plain, scan.nul_seen, scan.tabs);
    return 0;
  }
}

}  // namespace wright
