// The tree front end's preprocessor: text to tokens, directives, macro expansion with hide
// sets (a name is not expanded again inside its own expansion), includes and conditionals.
// Every expansion is bounded, so that macros which multiply each other end with a message
// instead of filling memory.
#include "pp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <ostream>
#include <set>

#include "compiler.h"

namespace keldra {

namespace {

using tree::Pos;
using tree::Tok;
using tree::Token;

// Checked against the number of files open at once (the main file, globals.h and every nested
// include), so at most 200 can be on the include stack.
constexpr int MAX_INCLUDE_DEPTH = 200;
constexpr long MAX_INCLUDES_OPENED = 100'000;
// Tokens one source line may become through macros: far beyond any real line.
constexpr size_t MAX_LINE_EXPANSION = size_t{1} << 16;
// Caps two things: the running total of tokens made by macro substitution over the whole unit (in
// over_budget) and the number of tokens run hands back.
constexpr size_t MAX_UNIT_TOKENS = size_t{4} << 20;
// Macro arguments expanded one inside the other.
constexpr int MAX_ARGUMENT_DEPTH = 200;
// Counts open conditionals across the whole include stack, since conds is shared by all open
// files.
constexpr size_t MAX_IF_DEPTH = 10'000;
// primary raises the depth on entry and lowers it on return, so each nested parenthesis or unary
// operator costs one level.
constexpr int MAX_IF_EXPRESSION_DEPTH = 400;

using HideSet = std::vector<uint32_t>;  // sorted macro ids

// A token in the expansion stream with the macros it may no longer expand into; a null hs counts
// as the empty set through nz.
struct PTok {
  Token t;
  // Points into Pp::hidesets; std::set nodes do not move on insert, so the pointer stays valid for
  // the whole run.
  const HideSet* hs = nullptr;
  bool placemarker = false;  // an empty argument beside ##
};

// A lexed token with its place in the file's text (for raw directive text).
struct LTok {
  // off and end are offsets in the lexer's spliced text, not in the file as read.
  Token t;
  size_t off = 0;
  size_t end = 0;
};

// One open file: its text with line splices removed, and where each splice was.
struct Lexer {
  // Index of this file's PpFile in st.files, and the file number in every Pos made from it.
  uint32_t file = 0;
  // line_starts in the PpFile are taken from the unspliced text, while tokens are cut from this
  // one.
  std::string text;
  std::vector<size_t> splices;  // offsets in `text` where "\\\n" was taken out
  // Byte offset of the next character to lex in text.
  size_t pos = 0;
  // Index of the first splice not yet counted; splices is ascending because it is filled in text
  // order.
  size_t next_splice = 0;
  // Physical line, counting newlines plus every splice passed, so it matches the line_starts of
  // the unspliced text.
  uint32_t line = 1;
  // Offset in text where the current line begins; here() measures columns from it.
  size_t line_start = 0;
  // Set by a newline and cleared by the first token after it; lex copies it into the token, which
  // is how a '#' is known to start a directive.
  bool at_line_start = true;
  std::string dir;  // the file's directory with '/', for "..." includes
  // conds.size() when the file was opened, so #else/#endif in this file cannot close an #if of the
  // file that included it.
  size_t if_depth_at_entry = 0;
  std::string identity;
  bool quiet = false;  // skipping a group: no lexical errors
};

// One open #if, from its directive to the matching #endif.
struct Cond {
  bool taking = false;      // lines of this group are compiled
  // Once a branch has been taken, later #elif and #else branches of the same #if stay off.
  bool done = false;        // a group of this #if was taken already
  bool seen_else = false;
  // Whether the group holding this #if is compiled; when false no branch of it can be taken.
  bool outer_taking = true;
  Pos pos;
};

// ASCII only: bytes of 128 and above are not identifier characters and lex as one-byte
// punctuators.
bool ident_start(int ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_'; }
bool ident_char(int ch) { return ident_start(ch) || (ch >= '0' && ch <= '9'); }
bool digit(int ch) { return ch >= '0' && ch <= '9'; }
bool blank(int ch) { return ch == ' ' || ch == '\t' || ch == '\f' || ch == '\v' || ch == '\r'; }

// The first match wins, so three-character operators come before their two-character prefixes
// (">>=" before ">>"); any character not listed becomes a one-character punctuator.
constexpr const char* kPuncts[] = {
    ">>=", "<<=", "...", "->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||",
    "+=",  "-=",  "*=",  "/=", "%=", "&=", "^=", "|=", "##"};

// The whole state of one preprocessor run. Tokens flow from the file lexers through directive
// handling into a push-back queue where macro expansions are rescanned.
struct Pp {
  Compiler& c;
  // Files, macros, #line marks and the once list are kept in the compiler's PpState, so report_at
  // can still map positions after the run ends.
  PpState& st;
  std::vector<Lexer> files;  // the include stack, innermost last
  // Tokens made by directives (pass-through lines, #asm blocks); from_files hands them out right
  // after the directive that made them.
  std::deque<PTok> pending;  // expansions waiting to be read again
  std::vector<Cond> conds;
  // Interning makes equal hide sets share one pointer.
  std::set<HideSet> hidesets;
  // Ids are given on first lookup and never removed, so a macro that is undefined and defined
  // again keeps its id.
  std::map<std::string, uint32_t> macro_ids;
  const HideSet* empty_hs = nullptr;
  long includes_opened = 0;
  // Tokens made by substitution in the whole unit, never reset.
  size_t unit_tokens = 0;
  // Expansion budget of the source line being read: reset at each new line from a file.
  uint32_t budget_file = ~0u;
  // With budget_file, identifies the source line whose expansions budget_used counts.
  uint32_t budget_line = 0;
  size_t budget_used = 0;
  // Once set, expand refuses to expand, expand_list returns early and run drops the rest of that
  // line; get clears it when a new file line begins.
  bool budget_reported = false;
  // How many argument expansions are running inside one another; substitute raises it around
  // expand_list.
  int argument_depth = 0;
  // Set by every error, never by warnings; run returns its negation.
  bool failed = false;

  // The empty set is interned first, so empty_hs is never null.
  Pp(Compiler& comp) : c(comp), st(comp.pp) { empty_hs = intern({}); }

  // insert hands back the element already present for a duplicate, so equal sets always give one
  // address.
  const HideSet* intern(HideSet hs) { return &*hidesets.insert(std::move(hs)).first; }
  // emplace does not overwrite, so the map's size at the first call becomes the id: the first name
  // gets 0, the next 1, and a repeated name returns its old id.
  uint32_t macro_id(const std::string& name) {
    return macro_ids.emplace(name, static_cast<uint32_t>(macro_ids.size())).first->second;
  }
  const HideSet* nz(const HideSet* hs) const { return hs ? hs : empty_hs; }
  // Copies the set and inserts id at its sorted place, e.g. {1,4} with 3 gives {1,3,4}; when id is
  // present already the same pointer comes back without interning.
  const HideSet* with(const HideSet* hs, uint32_t id) {
    hs = nz(hs);
    HideSet h = *hs;
    auto it = std::lower_bound(h.begin(), h.end(), id);
    if (it != h.end() && *it == id) return hs;
    h.insert(it, id);
    return intern(std::move(h));
  }
  // The union of two sorted vectors is sorted and without duplicates, as intern's key needs.
  const HideSet* join(const HideSet* a, const HideSet* b) {
    a = nz(a);
    b = nz(b);
    HideSet h;
    std::set_union(a->begin(), a->end(), b->begin(), b->end(), std::back_inserter(h));
    return intern(std::move(h));
  }
  // Used for function-like calls: the ids hidden both on the macro's name and on its closing
  // parenthesis.
  const HideSet* meet(const HideSet* a, const HideSet* b) {
    a = nz(a);
    b = nz(b);
    HideSet h;
    std::set_intersection(a->begin(), a->end(), b->begin(), b->end(), std::back_inserter(h));
    return intern(std::move(h));
  }
  // A null set hides nothing.
  static bool hidden(const HideSet* hs, uint32_t id) {
    return hs && std::binary_search(hs->begin(), hs->end(), id);
  }

  // failed is set before reporting, so the run fails even when report_at prints nothing because of
  // the per-file error limit.
  void error(const Pos& pos, const std::string& message) {
    failed = true;
    report_at(c, pos, message);
  }
  void warning(const Pos& pos, const std::string& message) { report_at(c, pos, message, true); }

  // ---- reading files ------------------------------------------------------------------------

  bool read_file(const std::string& path, std::string& text, std::string& identity, std::string& why) {
    // With an environment reader the file's identity is its path; otherwise it is the device and
    // inode from fstat, so two paths to one file match.
    if (c.env && c.env->read_source) {
      if (!c.env->read_source(path, text)) {
        why = "cannot be read";
        return false;
      }
      identity = path;
    } else {
      // O_NONBLOCK keeps open from waiting on a FIFO or device, which fstat then rejects as not a
      // regular file.
      const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        why = std::strerror(errno);
        return false;
      }
      struct stat sb {};
      bool ok = ::fstat(fd, &sb) == 0;
      if (!ok) why = std::strerror(errno);
      if (ok && !S_ISREG(sb.st_mode)) {
        why = "it is not a file";
        ok = false;
      }
      // The size is checked before the buffer is allocated.
      if (ok && static_cast<unsigned long long>(sb.st_size) > MAX_SOURCE_SIZE) {
        why = "it is too large, max. 64 MB";
        ok = false;
      }
      if (ok) {
        text.resize(static_cast<size_t>(sb.st_size));
        size_t got = 0;
        // Reads until the size from fstat is reached: EINTR retries, a short read loops, and 0
        // before the end means the file shrank.
        while (ok && got < text.size()) {
          const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) {
            why = n < 0 ? std::strerror(errno) : "it ended early";
            ok = false;
          } else {
            got += static_cast<size_t>(n);
          }
        }
        identity = std::to_string(sb.st_dev) + ":" + std::to_string(sb.st_ino);
      }
      ::close(fd);
      if (!ok) return false;
    }
    // Applies to text from the environment reader too, which skips the fstat check.
    if (text.size() > MAX_SOURCE_SIZE) {
      why = "it is too large, max. 64 MB";
      return false;
    }
    return true;
  }

  // Records line starts on the text as read, for quoting source lines in reports, then builds the
  // lexer text with every backslash-newline (or backslash-CR-LF) removed. Each removal is noted at
  // its offset in the new text, e.g. "a\\\nb" becomes "ab" with splices {1}.
  void open_lexer(const std::string& name, std::string&& text, const std::string& identity) {
    PpFile f;
    f.name = name;
    f.line_starts.push_back(0);
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') f.line_starts.push_back(static_cast<uint32_t>(i + 1));
    Lexer lx;
    // The PpFile pushed below takes this index.
    lx.file = static_cast<uint32_t>(st.files.size());
    lx.text.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\\') {
        size_t j = i + 1;
        if (j < text.size() && text[j] == '\r') ++j;
        if (j < text.size() && text[j] == '\n') {
          lx.splices.push_back(lx.text.size());
          i = j;
          continue;
        }
      }
      lx.text.push_back(text[i]);
    }
    f.text = std::move(text);
    const size_t slash = name.rfind('/');
    // Keeps the trailing '/', so a quoted include name can be appended directly; empty for a name
    // with no directory.
    lx.dir = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    // Conditionals already open belong to the includer and are out of this file's reach.
    lx.if_depth_at_entry = conds.size();
    lx.identity = identity;
    st.files.push_back(std::move(f));
    files.push_back(std::move(lx));
  }

  // ---- lexing -------------------------------------------------------------------------------

  void pass_splices(Lexer& lx) {
    // Every splice at or before pos counts as one line, and columns after it are measured from the
    // splice, so positions match the text as written.
    while (lx.next_splice < lx.splices.size() && lx.splices[lx.next_splice] <= lx.pos) {
      ++lx.line;
      lx.line_start = lx.splices[lx.next_splice];
      ++lx.next_splice;
    }
  }

  // Moves over blanks, comments and newlines; true when anything was passed.
  bool skip_space(Lexer& lx) {
    // A // comment stops at its newline, which the loop then passes as a real newline. Inside a
    // block comment newlines advance the line but leave at_line_start alone, so the comment acts
    // as one blank.
    bool any = false;
    const std::string& s = lx.text;
    for (;;) {
      pass_splices(lx);
      if (lx.pos >= s.size()) return any;
      const char ch = s[lx.pos];
      if (ch == '\n') {
        ++lx.pos;
        ++lx.line;
        lx.line_start = lx.pos;
        lx.at_line_start = true;
        any = true;
      } else if (blank(ch)) {
        ++lx.pos;
        any = true;
      } else if (ch == '/' && lx.pos + 1 < s.size() && s[lx.pos + 1] == '/') {
        while (lx.pos < s.size() && s[lx.pos] != '\n') ++lx.pos;
        any = true;
      } else if (ch == '/' && lx.pos + 1 < s.size() && s[lx.pos + 1] == '*') {
        const Pos start = here(lx);
        lx.pos += 2;
        for (;;) {
          pass_splices(lx);
          if (lx.pos >= s.size()) {
            // The token after an unclosed comment is End, so the file ends there.
            if (!lx.quiet) error(start, "comment not closed at the end of the file");
            break;
          }
          if (s[lx.pos] == '*' && lx.pos + 1 < s.size() && s[lx.pos + 1] == '/') {
            lx.pos += 2;
            break;
          }
          if (s[lx.pos] == '\n') {
            ++lx.line;
            lx.line_start = lx.pos + 1;
          }
          ++lx.pos;
        }
        any = true;
      } else {
        return any;
      }
    }
  }

  Pos here(const Lexer& lx) const {
    // Columns start at 1; std::min stops the subtraction from wrapping if line_start lies past
    // pos.
    return Pos{lx.file, lx.line, static_cast<uint32_t>(lx.pos - std::min(lx.pos, lx.line_start) + 1)};
  }

  // The next token of the file; Tok::End at its end.
  LTok lex(Lexer& lx) {
    LTok out;
    out.t.space_before = skip_space(lx);
    // Taken before at_line_start is cleared, so only the first token of a line carries it.
    out.t.line_start = lx.at_line_start;
    out.t.pos = here(lx);
    out.off = lx.pos;
    const std::string& s = lx.text;
    if (lx.pos >= s.size()) {
      out.t.kind = Tok::End;
      // End counts as starting a line, so loops that read to the end of a line also stop at the
      // end of the file.
      out.t.line_start = true;
      out.end = lx.pos;
      return out;
    }
    lx.at_line_start = false;
    size_t p = lx.pos;
    // Reads past the end give 0, which no character class accepts, so lookahead needs no bounds
    // checks.
    const auto at = [&](size_t i) -> int { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; };
    const int ch = at(p);
    if (ident_start(ch)) {
      while (ident_char(at(p))) ++p;
      out.t.kind = Tok::Ident;
    } else if (digit(ch) || (ch == '.' && digit(at(p + 1)))) {
      ++p;
      for (;;) {
        const int d = at(p);
        if ((d == '+' || d == '-') && (at(p - 1) == 'e' || at(p - 1) == 'E')) {
          ++p;
        } else if (ident_char(d) || d == '.') {
          ++p;
        } else {
          break;
        }
      }
      out.t.kind = Tok::Number;
    } else if (ch == '"' || ch == '\'') {
      ++p;
      bool closed = false;
      // Stops at the matching quote or the end of the line; a backslash skips the next character
      // unless it is the newline.
      while (p < s.size() && s[p] != '\n') {
        if (s[p] == '\\' && p + 1 < s.size() && s[p + 1] != '\n') {
          p += 2;
          continue;
        }
        if (s[p++] == ch) {
          closed = true;
          break;
        }
      }
      // An unclosed literal still becomes a token running to the end of the line.
      if (!closed && !lx.quiet)
        error(out.t.pos, ch == '"' ? "string not closed on its line" : "character constant not closed on its line");
      out.t.kind = ch == '"' ? Tok::String : Tok::CharLit;
    } else {
      size_t n = 1;
      for (const char* punct : kPuncts) {
        const size_t len = std::strlen(punct);
        if (s.compare(p, len, punct) == 0) {
          n = len;
          break;
        }
      }
      p += n;
      out.t.kind = Tok::Punct;
    }
    // Cut from the spliced text, so a token broken by a backslash-newline comes out joined.
    out.t.text.assign(s, lx.pos, p - lx.pos);
    lx.pos = p;
    out.end = p;
    return out;
  }

  // The rest of the current line as written (after the token that ended at `from`), without
  // its comments' effect on lines: the lexer moves to the line's end.
  std::string raw_rest(Lexer& lx, size_t from) {
    // Rewinds to from and copies characters up to the newline, replacing each comment with one
    // blank. skip_space also passes the newline after a comment, so a comment with nothing after
    // it ends the loop through the line check with the lexer already on the next line.
    lx.pos = from;
    std::string out;
    const std::string& s = lx.text;
    while (lx.pos < s.size() && s[lx.pos] != '\n') {
      if (s[lx.pos] == '/' && lx.pos + 1 < s.size() && (s[lx.pos + 1] == '*' || s[lx.pos + 1] == '/')) {
        const uint32_t line = lx.line;
        skip_space(lx);
        out.push_back(' ');
        if (lx.line != line) break;  // a comment that ran over lines ends the directive there
        continue;
      }
      out.push_back(s[lx.pos++]);
      pass_splices(lx);
    }
    // Leading and trailing blanks, tabs and CRs are trimmed; text of only blanks gives an empty
    // string.
    const size_t a = out.find_first_not_of(" \t\r");
    const size_t b = out.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : out.substr(a, b - a + 1);
  }

  // The tokens left on the current line (after a directive's name).
  std::vector<PTok> line_tokens(Lexer& lx) {
    std::vector<PTok> out;
    for (;;) {
      // lex changes all five of these fields, so all are saved and restored to give back the token
      // that belongs to the next line.
      const size_t save_pos = lx.pos, save_splice = lx.next_splice, save_start = lx.line_start;
      const uint32_t save_line = lx.line;
      const bool save_ls = lx.at_line_start;
      LTok t = lex(lx);
      // That token is put back, so the next read sees it again as the first token of its line.
      if (t.t.kind == Tok::End || t.t.line_start) {
        lx.pos = save_pos;
        lx.next_splice = save_splice;
        lx.line_start = save_start;
        lx.line = save_line;
        lx.at_line_start = save_ls;
        return out;
      }
      out.push_back(PTok{std::move(t.t), empty_hs});
    }
  }

  // ---- directives ---------------------------------------------------------------------------

  bool taking() const { return conds.empty() || conds.back().taking; }

  // The tokens are lexed rather than scanned as characters, so strings and comments on the line
  // are passed correctly.
  void skip_line(Lexer& lx) { line_tokens(lx); }

  // Handles the directive whose '#' was just read; the lexer is left at the end of its line.
  void directive(Lexer& lx, const LTok& hash) {
    // The name is lexed ahead; if it turns out to be on the next line, the lexer returns to that
    // token.
    const size_t save_pos = lx.pos;
    LTok name = lex(lx);
    if (name.t.kind == Tok::End || name.t.line_start) {
      // a '#' alone on its line does nothing
      lx.pos = save_pos;
      if (name.t.kind != Tok::End) rewind_to_line_start(lx, name);
      return;
    }
    const std::string& d = name.t.text;
    if (d == "if" || d == "ifdef" || d == "ifndef") {
      if (conds.size() >= MAX_IF_DEPTH) {
        error(hash.t.pos, "#if nested too deeply (more than 10000)");
        skip_line(lx);
        return;
      }
      Cond cond;
      cond.pos = hash.t.pos;
      // A Cond is pushed even inside a skipped group, so its #endif pops its own entry and not an
      // outer one.
      cond.outer_taking = taking();
      if (!cond.outer_taking) {
        skip_line(lx);
      } else if (d == "if") {
        cond.taking = if_value(lx, hash.t.pos);
      } else {
        std::vector<PTok> rest = line_tokens(lx);
        if (rest.empty() || rest[0].t.kind != Tok::Ident) {
          error(hash.t.pos, "#" + d + " needs a macro name");
        } else {
          if (rest.size() > 1) warning(rest[1].t.pos, "extra tokens after #" + d + " " + rest[0].t.text);
          // count equals (d == "ifdef"), so #ifndef takes the group exactly when the name is not
          // defined.
          cond.taking = (st.macros.count(rest[0].t.text) != 0) == (d == "ifdef");
        }
      }
      // done records that a branch has been taken, which switches off the later #elif and #else
      // branches.
      cond.done = cond.taking;
      conds.push_back(cond);
      return;
    }
    if (d == "elif" || d == "else" || d == "endif") {
      // Only conditionals opened in this file can be continued or closed here.
      if (conds.size() <= lx.if_depth_at_entry) {
        error(hash.t.pos, "#" + d + " without #if");
        skip_line(lx);
        return;
      }
      Cond& cond = conds.back();
      if (d == "endif") {
        // Extra tokens are warned about only when the surrounding group is compiled.
        if (!line_tokens(lx).empty() && cond.outer_taking) warning(hash.t.pos, "extra tokens after #endif");
        conds.pop_back();
        return;
      }
      // #endif is handled above, so it stays allowed after #else; a second #else or an #elif after
      // it is an error.
      if (cond.seen_else) {
        error(hash.t.pos, "#" + d + " after #else");
        skip_line(lx);
        return;
      }
      if (d == "else") {
        cond.seen_else = true;
        if (!line_tokens(lx).empty() && cond.outer_taking) warning(hash.t.pos, "extra tokens after #else");
        // Taken only when the outer group is taken and no earlier branch was; e.g. after a taken
        // #if, done is true and #else is off.
        cond.taking = cond.outer_taking && !cond.done;
        cond.done = cond.done || cond.taking;
        return;
      }
      // The expression is not evaluated when no branch may be taken, so it raises no errors.
      if (!cond.outer_taking || cond.done) {
        cond.taking = false;
        skip_line(lx);
        return;
      }
      cond.taking = if_value(lx, hash.t.pos);
      cond.done = cond.taking;
      return;
    }
    // Other directives in a skipped group are passed over without checking.
    if (!taking()) {
      // In a group that is skipped only the nesting of conditionals matters; #asm blocks are
      // skipped whole so that their text is not taken for C.
      if (d == "asm") raw_block(lx, hash.t.pos, false);
      else skip_line(lx);
      return;
    }
    if (d == "define") return define(lx, hash.t.pos);
    if (d == "undef") {
      std::vector<PTok> rest = line_tokens(lx);
      if (rest.empty() || rest[0].t.kind != Tok::Ident) return error(hash.t.pos, "#undef needs a macro name");
      auto it = st.macros.find(rest[0].t.text);
      // #undef of an unknown name does nothing, and any tokens after the name are ignored.
      if (it != st.macros.end() && it->second.builtin) return error(rest[0].t.pos, "cannot undefine " + rest[0].t.text);
      if (it != st.macros.end()) st.macros.erase(it);
      return;
    }
    if (d == "include") return include(lx, hash.t.pos, name.end);
    if (d == "error") {
      // #error sets failed but does not stop preprocessing.
      error(hash.t.pos, "#error " + raw_rest(lx, name.end));
      return;
    }
    if (d == "line") return line_directive(lx, hash.t.pos);
    if (d == "pragma") {
      std::string text = raw_rest(lx, name.off);
      const size_t arg = text.find_first_not_of(" \t", 6);
      if (arg != std::string::npos && text.compare(arg, std::string::npos, "once") == 0) {
        // Keyed by identity; include checks this list after a file is found, so other paths to the
        // same file are skipped too.
        if (std::find(st.once.begin(), st.once.end(), lx.identity) == st.once.end()) st.once.push_back(lx.identity);
        return;
      }
      return pass_directive(hash.t.pos, std::move(text));
    }
    if (d == "asm") return raw_block(lx, hash.t.pos, true);
    if (d == "endasm") {
      skip_line(lx);
      return error(hash.t.pos, "#endasm without #asm");
    }
    // Reached only after every directive named above, so "define" and "include" never get here;
    // the line goes to the parser with its name.
    if (d == "asmdef" || d.compare(0, 3, "inc") == 0 || d.compare(0, 3, "def") == 0)
      return pass_directive(hash.t.pos, raw_rest(lx, name.off));
    skip_line(lx);
    error(name.t.pos, "unknown directive #" + d);
  }

  // After looking one token too far (onto the next line), go back to that token's start.
  void rewind_to_line_start(Lexer& lx, const LTok& t) {
    // The line's start is found from the token's column, and next_splice becomes the number of
    // splices at or before t.off, the ones pass_splices would already have counted at that offset.
    lx.pos = t.off;
    lx.line = t.t.pos.line;
    lx.line_start = t.off - (t.t.pos.col - 1);
    lx.at_line_start = true;
    lx.next_splice = static_cast<size_t>(std::lower_bound(lx.splices.begin(), lx.splices.end(), t.off + 1) -
                                         lx.splices.begin());
  }

  // The token reaches the parser through pending; inside macro arguments expand reports it as
  // misplaced.
  void pass_directive(const Pos& pos, std::string text) {
    PTok t;
    t.t.kind = Tok::Directive;
    t.t.text = std::move(text);
    t.t.pos = pos;
    t.t.line_start = true;
    t.hs = empty_hs;
    pending.push_back(std::move(t));
  }

  // The lines of an #asm block up to its #endasm, as they are.
  void raw_block(Lexer& lx, const Pos& pos, bool keep) {
    const std::string& s = lx.text;
    while (lx.pos < s.size() && s[lx.pos] != '\n') ++lx.pos;  // the rest of the #asm line
    std::string text;
    bool closed = false;
    while (lx.pos < s.size()) {
      ++lx.pos;  // the newline
      ++lx.line;
      lx.line_start = lx.pos;
      // Splices on a line are counted when the next line begins.
      pass_splices(lx);
      const size_t end = std::min(s.find('\n', lx.pos), s.size());
      std::string_view line(s.data() + lx.pos, end - lx.pos);
      const size_t first = line.find_first_not_of(" \t");
      lx.pos = end;
      // A line whose first non-blank text starts with "#endasm" closes the block; the rest of that
      // line is ignored and the lexer stays at its newline.
      if (first != std::string_view::npos && line.substr(first, 7) == "#endasm") {
        closed = true;
        break;
      }
      // Blank lines are dropped; other lines are kept with their leading blanks.
      if (first == std::string_view::npos) continue;
      text.append(line);
      text.push_back('\n');
    }
    // The next token read starts a line, so a directive right after the block is seen.
    lx.at_line_start = true;
    if (!closed) error(pos, "#asm without #endasm");
    // In a skipped group the block is only passed over.
    if (!keep) return;
    PTok t;
    t.t.kind = Tok::Asm;
    t.t.text = std::move(text);
    t.t.pos = pos;
    t.t.line_start = true;
    t.hs = empty_hs;
    pending.push_back(std::move(t));
  }

  void define(Lexer& lx, const Pos& pos) {
    std::vector<PTok> rest = line_tokens(lx);
    if (rest.empty() || rest[0].t.kind != Tok::Ident) return error(pos, "#define needs a macro name");
    PpMacro m;
    m.name = rest[0].t.text;
    m.pos = rest[0].t.pos;
    if (m.name == "defined") return error(m.pos, "\"defined\" cannot be a macro name");
    size_t i = 1;
    // Function-like only when '(' touches the name: "#define F (x)" is an object-like macro whose
    // body is "(x)".
    if (i < rest.size() && rest[i].t.text == "(" && rest[i].t.kind == Tok::Punct && !rest[i].t.space_before) {
      m.function_like = true;
      ++i;
      bool closed = false;
      if (i < rest.size() && rest[i].t.text == ")") {
        ++i;
        closed = true;
      }
      while (!closed && i < rest.size()) {
        const Token& p = rest[i].t;
        // "..." becomes the parameter __VA_ARGS__; after it only ')' is accepted, because ',' is
        // taken only while the macro is not variadic.
        if (p.text == "...") {
          m.variadic = true;
          m.params.push_back("__VA_ARGS__");
          ++i;
        } else if (p.kind == Tok::Ident && p.text != "__VA_ARGS__") {
          if (std::find(m.params.begin(), m.params.end(), p.text) != m.params.end())
            return error(p.pos, "macro parameter " + p.text + " named twice");
          m.params.push_back(p.text);
          ++i;
        } else {
          return error(p.pos, "macro parameter name expected, not \"" + p.text + "\"");
        }
        if (i < rest.size() && rest[i].t.text == ")") {
          ++i;
          closed = true;
        } else if (!m.variadic && i < rest.size() && rest[i].t.text == ",") {
          ++i;
        } else {
          return error(i < rest.size() ? rest[i].t.pos : pos, "\",\" or \")\" expected in the parameters of " + m.name);
        }
      }
      if (!closed) return error(pos, "\")\" missing after the parameters of " + m.name);
    } else if (i < rest.size() && !rest[i].t.space_before) {
      warning(rest[i].t.pos, "a blank should follow the macro name " + m.name);
    }
    for (; i < rest.size(); ++i) m.body.push_back(rest[i].t);
    // The first body token loses its blank, so comparing definitions and expanding do not depend
    // on the blanks after the name.
    if (!m.body.empty()) m.body.front().space_before = false;
    for (size_t k = 0; k < m.body.size(); ++k) {
      const Token& t = m.body[k];
      if (t.kind != Tok::Punct) continue;
      if (t.text == "##" && (k == 0 || k + 1 == m.body.size()))
        return error(t.pos, "\"##\" cannot begin or end a macro's text");
      // In a function-like macro '#' must precede a parameter; substitute relies on this to index
      // args. In an object-like macro '#' is an ordinary token.
      if (t.text == "#" && m.function_like &&
          (k + 1 == m.body.size() || m.body[k + 1].kind != Tok::Ident ||
           std::find(m.params.begin(), m.params.end(), m.body[k + 1].text) == m.params.end()))
        return error(t.pos, "\"#\" must be followed by a parameter of " + m.name);
    }
    auto it = st.macros.find(m.name);
    if (it != st.macros.end()) {
      // A differing redefinition only warns and replaces the old one; an identical one is replaced
      // silently.
      if (it->second.builtin) return error(m.pos, "cannot redefine " + m.name);
      if (!same_definition(it->second, m)) {
        const PpMacro& old = it->second;
        warning(m.pos, m.name + " redefined differently (before at " + file_line(old.pos) + ")");
      }
      it->second = std::move(m);
      return;
    }
    st.macros.emplace(m.name, std::move(m));
  }

  static bool same_definition(const PpMacro& a, const PpMacro& b) {
    // Parameter names are compared too, so F(a) a and F(b) b count as different. The blank before
    // the first body token is not compared.
    if (a.function_like != b.function_like || a.variadic != b.variadic || a.params != b.params ||
        a.body.size() != b.body.size())
      return false;
    for (size_t i = 0; i < a.body.size(); ++i)
      if (a.body[i].text != b.body[i].text || (i > 0 && a.body[i].space_before != b.body[i].space_before))
        return false;
    return true;
  }

  // Uses reported_place, so #line marks apply.
  std::string file_line(const Pos& pos) const {
    std::string name;
    uint32_t line = pos.line;
    display(pos, name, line);
    return name + ":" + std::to_string(line);
  }

  void display(const Pos& pos, std::string& name, uint32_t& line) const { reported_place(st, pos, name, line); }

  void line_directive(Lexer& lx, const Pos& pos) {
    // The tokens are macro-expanded first. The number must be decimal digits only, from 1 to
    // 2147483647 and at most 10 characters long.
    std::vector<PTok> rest = expand_list(line_tokens(lx));
    if (rest.empty() || rest[0].t.kind != Tok::Number ||
        rest[0].t.text.find_first_not_of("0123456789") != std::string::npos)
      return error(pos, "#line needs a line number");
    const unsigned long n = std::strtoul(rest[0].t.text.c_str(), nullptr, 10);
    if (n == 0 || n > 2147483647ul || rest[0].t.text.size() > 10) return error(pos, "#line number out of range");
    PpLineMark mark;
    mark.file = lx.file;
    mark.from_line = lx.line + 1;
    mark.base = static_cast<uint32_t>(n);
    if (rest.size() > 1) {
      if (rest[1].t.kind != Tok::String || rest.size() > 2) return error(pos, "#line takes a number and a file name");
      // The quotes are stripped and escapes are kept as written.
      mark.name = rest[1].t.text.substr(1, rest[1].t.text.size() - 2);
    } else {
      std::string name;
      uint32_t line = 0;
      // With no name, the current display name is kept, which may itself come from an earlier
      // #line.
      display(Pos{lx.file, lx.line, 1}, name, line);
      mark.name = name;
    }
    st.marks.push_back(std::move(mark));
  }

  // ---- includes -----------------------------------------------------------------------------

  void include(Lexer& lx, const Pos& pos, size_t name_end) {
    // Three forms: "name", <name>, or tokens that expand to one of them. In the first two,
    // anything after the closing delimiter is ignored.
    std::string rest = raw_rest(lx, name_end);
    bool quoted = false;
    std::string name;
    if (!rest.empty() && rest[0] == '"') {
      const size_t close = rest.find('"', 1);
      if (close == std::string::npos) return error(pos, "file name delimiter missing");
      name = rest.substr(1, close - 1);
      quoted = true;
    } else if (!rest.empty() && rest[0] == '<') {
      const size_t close = rest.find('>', 1);
      if (close == std::string::npos) return error(pos, "file name delimiter missing");
      name = rest.substr(1, close - 1);
    } else {
      // a name made by macros
      Lexer tmp;
      tmp.file = lx.file;
      tmp.text = rest;
      tmp.quiet = true;
      std::vector<PTok> toks;
      for (LTok t = lex(tmp); t.t.kind != Tok::End; t = lex(tmp)) {
        t.t.pos = pos;
        toks.push_back(PTok{std::move(t.t), empty_hs});
      }
      toks = expand_list(std::move(toks));
      std::string text;
      for (const PTok& t : toks) text += (t.t.space_before && !text.empty() ? " " : "") + t.t.text;
      if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        name = text.substr(1, text.size() - 2);
        quoted = true;
      } else if (text.size() >= 2 && text.front() == '<' && text.back() == '>') {
        name = text.substr(1, text.size() - 2);
      } else {
        return error(pos, "incorrect file name delimiter");
      }
    }
    for (char& ch : name)
      if (ch == '\\') ch = '/';
    if (name.empty()) return error(pos, "empty file name in #include");
    if (files.size() >= static_cast<size_t>(MAX_INCLUDE_DEPTH))
      return error(pos, "too many nested includes (more than " + std::to_string(MAX_INCLUDE_DEPTH) + ")");
    // Counted before the search, so failed lookups count too.
    if (++includes_opened > MAX_INCLUDES_OPENED)
      return error(pos, "more than 100000 include files opened");
    // Search order: for "..." the including file's directory, then the name as given; then, for a
    // relative name, each include_path entry and the library directories, each joined to the name
    // with no separator added. An absolute <name> is tried as given.
    std::vector<std::string> places;
    if (quoted) {
      if (name[0] != '/' && !lx.dir.empty()) places.push_back(lx.dir + name);
      places.push_back(name);
    }
    if (name[0] != '/') {
      for (const std::string& dir : c.preproc.include_path) places.push_back(dir + name);
      for (const std::string& dir : library_dirs()) places.push_back(dir + name);
    } else if (!quoted) {
      places.push_back(name);
    }
    std::string text, identity, why;
    std::string found;
    for (const std::string& place : places) {
      why.clear();
      if (read_file(place, text, identity, why)) {
        found = place;
        break;
      }
      // Not found (ENOENT, ENOTDIR, or the environment reader's failure) moves on to the next
      // place. Any other reason, such as no permission, not a file or too large, ends the search
      // with that reason.
      if (why != std::strerror(ENOENT) && why != "cannot be read" && why != std::strerror(ENOTDIR)) {
        return error(pos, "Could not open include file " + place + ": " + why);
      }
    }
    if (found.empty()) return error(pos, "Could not open include file " + name);
    if (std::find(st.once.begin(), st.once.end(), identity) != st.once.end()) return;
    if (!c.input.output_identity.empty() && identity == c.input.output_identity)
      return error(pos, "include file " + found + " is the output file");
    // Including a file that is on the include stack now is an error, so includes cannot recurse.
    for (const Lexer& open : files)
      if (open.identity == identity) return error(pos, "Repeated include file " + found + " (it is being read already)");
    open_lexer(found, std::move(text), identity);
  }

  std::vector<std::string> library_dirs() const {
    std::vector<std::string> out;
    if (c.env && !c.env->self_path.empty()) {
      // Built from the directory of the running program: its parent's share/wright/pce/include/ is
      // searched first, then share/wright/pce/ itself.
      const std::filesystem::path lib =
          std::filesystem::path(c.env->self_path).parent_path() / ".." / "share" / "wright" / "pce";
      out.push_back((lib / "include").string() + "/");
      out.push_back(lib.string() + "/");
    }
    return out;
  }

  // ---- #if ----------------------------------------------------------------------------------

  struct Value {
    // #if arithmetic is 32-bit: the value is held in 64 bits, and uns selects unsigned or signed
    // wrapping in norm.
    int64_t v = 0;
    bool uns = false;
  };

  struct IfParser {
    Pp& pp;
    const std::vector<PTok>& toks;
    size_t i = 0;
    Pos pos;
    bool bad = false;
    int depth = 0;

    const std::string& peek() const {
      static const std::string none;
      return i < toks.size() ? toks[i].t.text : none;
    }
    bool take(const char* op) {
      if (i < toks.size() && toks[i].t.kind == Tok::Punct && toks[i].t.text == op) {
        ++i;
        return true;
      }
      return false;
    }
    void fail(const std::string& why) {
      if (!bad) pp.error(i < toks.size() ? toks[i].t.pos : pos, why);
      bad = true;
    }
    static Value norm(Value x) {
      // Keeps the low 32 bits, e.g. unsigned 0x100000005 becomes 5 and signed 0xFFFFFFFF becomes
      // -1.
      if (x.uns) x.v = static_cast<int64_t>(static_cast<uint32_t>(x.v));
      else x.v = static_cast<int32_t>(static_cast<uint32_t>(x.v));
      return x;
    }
    Value primary() {
      if (bad) return {};
      if (++depth > MAX_IF_EXPRESSION_DEPTH) {
        fail("#if expression nested too deeply");
        return {};
      }
      Value out;
      if (take("(")) {
        out = cond();
        if (!take(")")) fail("\")\" missing in #if");
      } else if (take("-")) {
        out = primary();
        out.v = -out.v;
      } else if (take("+")) {
        out = primary();
      } else if (take("~")) {
        out = primary();
        out.v = ~out.v;
      } else if (take("!")) {
        out = primary();
        // ! always gives a signed 0 or 1.
        out = Value{out.v == 0, false};
      } else if (i < toks.size() && toks[i].t.kind == Tok::Number) {
        out = number(toks[i].t.text);
        ++i;
      } else if (i < toks.size() && toks[i].t.kind == Tok::CharLit) {
        out = Value{char_value(toks[i].t.text), false};
        ++i;
      } else if (i < toks.size() && toks[i].t.kind == Tok::Ident) {
        // Identifiers left after expansion count 0; only the name is consumed.
        ++i;  // a name that is no macro counts 0
      } else {
        fail(i < toks.size() ? "\"" + toks[i].t.text + "\" not expected in #if" : "#if expression incomplete");
      }
      --depth;
      return norm(out);
    }
    // The base comes from the prefix, 0x for 16 or 0 for 8. Digits are read until one lies outside
    // the base, and the rest must be u, U, l or L. E.g. "09" stops at 9 and fails as a bad suffix,
    // "1.5" fails at the dot, and "0x" alone fails for having no digits.
    Value number(const std::string& s) {
      size_t k = 0;
      int base = 10;
      if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        k = 2;
      } else if (s[0] == '0') {
        base = 8;
      }
      uint64_t v = 0;
      bool over = false;
      const size_t start = k;
      for (; k < s.size(); ++k) {
        const int ch = s[k];
        int d = digit(ch) ? ch - '0' : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10 : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : 99;
        if (d >= base) break;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        if (v > 0xFFFFFFFFull) over = true;
      }
      bool uns = false;
      const std::string suffix = s.substr(k);
      for (char ch : suffix) {
        if (ch == 'u' || ch == 'U') uns = true;
        else if (ch != 'l' && ch != 'L') {
          fail("bad number \"" + s + "\" in #if");
          return {};
        }
      }
      if (base == 16 && k == start) fail("bad number \"" + s + "\" in #if");
      if (over) fail("number \"" + s + "\" does not fit 32 bits");
      // A value above 0x7FFFFFFF becomes unsigned, e.g. 3000000000 even without a u suffix.
      if (v > 0x7FFFFFFFull) uns = true;
      return Value{static_cast<int64_t>(v), uns};
    }
    static int64_t char_value(const std::string& s) {
      // Only the first character counts, so 'ab' is 'a'; "''" gives 0.
      if (s.size() < 3) return 0;
      if (s[1] != '\\') return static_cast<unsigned char>(s[1]);
      const char e = s[2];
      switch (e) {
        case 'n': return '\n';
        case 't': return '\t';
        case 'r': return '\r';
        // Up to three octal digits, e.g. '\101' is 65; the value is cut to one byte.
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
          int v = 0;
          for (size_t k = 2; k < s.size() && k < 5 && s[k] >= '0' && s[k] <= '7'; ++k) v = v * 8 + (s[k] - '0');
          return v & 0xFF;
        }
        case 'x': return std::strtol(s.c_str() + 3, nullptr, 16) & 0xFF;
        case 'a': return 7;
        case 'b': return 8;
        case 'f': return 12;
        case 'v': return 11;
        // An escape not listed stands for the character itself, e.g. '\'' is 39.
        default: return static_cast<unsigned char>(e);
      }
    }
    // One binary level: ops in `ops`, operands from `next`.
    template <typename Next, typename Apply>
    Value level(Next next, std::initializer_list<const char*> ops, Apply apply) {
      // Left-associative: 10-3-2 is (10-3)-2 = 5. Operators match whole token text, so '<' and
      // '<=' are told apart by the lexer. The loop ends at the first token that is not one of ops,
      // or once parsing has failed.
      Value l = next();
      for (;;) {
        const char* op = nullptr;
        for (const char* o : ops)
          if (i < toks.size() && toks[i].t.kind == Tok::Punct && toks[i].t.text == o) op = o;
        if (!op || bad) return l;
        ++i;
        Value r = next();
        l = norm(apply(std::string(op), l, r));
      }
    }
    Value mul() {
      return level([&] { return primary(); }, {"*", "/", "%"}, [&](const std::string& op, Value l, Value r) {
        const bool u = l.uns || r.uns;
        // The product is taken modulo 2^32 in both signed and unsigned mode.
        if (op == "*") return Value{static_cast<int64_t>(static_cast<uint32_t>(l.v) * static_cast<uint32_t>(r.v)), u};
        if (r.v == 0) {
          fail("division by zero in #if");
          return Value{};
        }
        if (u) {
          const uint32_t a = static_cast<uint32_t>(l.v), b = static_cast<uint32_t>(r.v);
          return Value{op == "/" ? a / b : a % b, true};
        }
        // INT32_MIN / -1 gives INT32_MIN and remainder 0, as 32-bit wrapping would; otherwise the
        // result is truncated toward zero, e.g. -7/2 is -3 and -7%2 is -1.
        if (l.v == INT32_MIN && r.v == -1) return Value{op == "/" ? l.v : 0, false};
        return Value{op == "/" ? l.v / r.v : l.v % r.v, false};
      });
    }
    Value add() {
      return level([&] { return mul(); }, {"+", "-"}, [&](const std::string& op, Value l, Value r) {
        return Value{op == "+" ? l.v + r.v : l.v - r.v, l.uns || r.uns};
      });
    }
    Value shift() {
      return level([&] { return add(); }, {"<<", ">>"}, [&](const std::string& op, Value l, Value r) {
        // Only counts 0 to 31 are allowed. The result's signedness is the left operand's, e.g.
        // 1<<31 wraps to INT32_MIN when signed.
        if (r.v < 0 || r.v >= 32) {
          fail("shift count out of range in #if");
          return Value{};
        }
        if (op == "<<") return Value{static_cast<int64_t>(static_cast<uint32_t>(l.v) << r.v), l.uns};
        return Value{l.uns ? static_cast<int64_t>(static_cast<uint32_t>(l.v) >> r.v) : (l.v >> r.v), l.uns};
      });
    }
    static bool less(Value l, Value r) {
      // Unsigned when either side is unsigned, so -1 < 0u is false because -1 compares as
      // 0xFFFFFFFF.
      if (l.uns || r.uns) return static_cast<uint32_t>(l.v) < static_cast<uint32_t>(r.v);
      return l.v < r.v;
    }
    Value rel() {
      return level([&] { return shift(); }, {"<", ">", "<=", ">="}, [&](const std::string& op, Value l, Value r) {
        bool v = op == "<" ? less(l, r) : op == ">" ? less(r, l) : op == "<=" ? !less(r, l) : !less(l, r);
        return Value{v, false};
      });
    }
    Value eq() {
      return level([&] { return rel(); }, {"==", "!="}, [&](const std::string& op, Value l, Value r) {
        // Only the low 32 bits are compared.
        const bool same = static_cast<uint32_t>(l.v) == static_cast<uint32_t>(r.v);
        return Value{op == "==" ? same : !same, false};
      });
    }
    Value band() {
      return level([&] { return eq(); }, {"&"}, [&](const std::string&, Value l, Value r) {
        return Value{l.v & r.v, l.uns || r.uns};
      });
    }
    Value bxor() {
      return level([&] { return band(); }, {"^"}, [&](const std::string&, Value l, Value r) {
        return Value{l.v ^ r.v, l.uns || r.uns};
      });
    }
    Value bor() {
      return level([&] { return bxor(); }, {"|"}, [&](const std::string&, Value l, Value r) {
        return Value{l.v | r.v, l.uns || r.uns};
      });
    }
    Value land() {
      // Both operands are parsed and evaluated, so an error on the right is reported even when the
      // left already decides the result.
      return level([&] { return bor(); }, {"&&"}, [&](const std::string&, Value l, Value r) {
        return Value{l.v != 0 && r.v != 0, false};
      });
    }
    Value lor() {
      return level([&] { return land(); }, {"||"}, [&](const std::string&, Value l, Value r) {
        return Value{l.v != 0 || r.v != 0, false};
      });
    }
    Value cond() {
      Value c0 = lor();
      // Right-recursive, so a ? b : c ? d : e groups as a ? b : (c ? d : e); the result is
      // unsigned when either arm is.
      if (!take("?")) return c0;
      Value a = cond();
      if (!take(":")) fail("\":\" missing in #if");
      Value b = cond();
      Value out = c0.v != 0 ? a : b;
      out.uns = a.uns || b.uns;
      return norm(out);
    }
  };

  bool if_value(Lexer& lx, const Pos& pos) {
    // "defined X" and "defined(X)" become 1 or 0 before expansion, so the name is not expanded.
    // The rest is expanded, parsed, and must be used up; any error makes the value false, so the
    // group is skipped.
    std::vector<PTok> raw = line_tokens(lx);
    std::vector<PTok> toks;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i].t.kind == Tok::Ident && raw[i].t.text == "defined") {
        size_t k = i + 1;
        const bool paren = k < raw.size() && raw[k].t.text == "(";
        if (paren) ++k;
        if (k >= raw.size() || raw[k].t.kind != Tok::Ident) {
          error(raw[i].t.pos, "\"defined\" needs a macro name");
          return false;
        }
        const bool is = st.macros.count(raw[k].t.text) != 0;
        if (paren && (k + 1 >= raw.size() || raw[k + 1].t.text != ")")) {
          error(raw[i].t.pos, "\")\" missing after defined(" + raw[k].t.text);
          return false;
        }
        PTok one = raw[i];
        one.t.kind = Tok::Number;
        one.t.text = is ? "1" : "0";
        toks.push_back(one);
        i = paren ? k + 1 : k;
        continue;
      }
      toks.push_back(raw[i]);
    }
    toks = expand_list(std::move(toks));
    if (toks.empty()) {
      error(pos, "#if without an expression");
      return false;
    }
    IfParser p{*this, toks, 0, pos, false, 0};
    const Value v = p.cond();
    if (!p.bad && p.i < toks.size()) p.fail("\"" + toks[p.i].t.text + "\" not expected in #if");
    return !p.bad && v.v != 0;
  }

  // ---- the token stream ---------------------------------------------------------------------

  // The next token from the files, with directives done and skipped groups passed over.
  bool from_files(PTok& out) {
    while (!files.empty()) {
      Lexer& lx = files.back();
      // Lexical errors are muted while the current group is skipped.
      lx.quiet = !taking();
      LTok t = lex(lx);
      if (t.t.kind == Tok::End) {
        // Conditionals this file left open are reported at the outermost one and dropped, so the
        // includer resumes with its own conditional state.
        if (conds.size() > lx.if_depth_at_entry) {
          const Cond& open = conds[lx.if_depth_at_entry];
          error(open.pos, "#if without #endif");
          conds.resize(lx.if_depth_at_entry);
        }
        files.pop_back();
        continue;
      }
      // '#' starts a directive only as the first token of a line; anywhere else it is an ordinary
      // token.
      if (t.t.line_start && t.t.kind == Tok::Punct && t.t.text == "#") {
        directive(lx, t);
        if (!pending.empty()) {
          out = std::move(pending.front());
          pending.pop_front();
          return true;
        }
        continue;
      }
      // Tokens of skipped groups are dropped here.
      if (!taking()) continue;
      out = PTok{std::move(t.t), empty_hs};
      return true;
    }
    return false;
  }

  // A source of tokens: a list, and behind it the files when `files_behind`.
  struct Source {
    // The push-back queue: expansions are put in front of it and read again before anything else.
    std::deque<PTok>* q;
    // True only for the main loop, so a list expanded on its own never reads past its end; a
    // function-like name at the end of an argument cannot take a '(' from the file.
    bool files_behind;
  };

  bool get(Source& s, PTok& out) {
    if (!s.q->empty()) {
      out = std::move(s.q->front());
      s.q->pop_front();
      return true;
    }
    if (!s.files_behind) return false;
    if (!from_files(out)) return false;
    // a new source line: a new expansion budget
    if (out.t.pos.file != budget_file || out.t.pos.line != budget_line) {
      budget_file = out.t.pos.file;
      budget_line = out.t.pos.line;
      budget_used = 0;
      budget_reported = false;
    }
    return true;
  }

  // Stringizes an argument as written.
  static std::string stringize(const std::vector<PTok>& arg) {
    // Tokens are joined with one space where one had space before it, with no leading blank.
    // Quotes and backslashes are escaped only inside string and character literals, e.g. a "b"
    // becomes "a \"b\"".
    std::string s = "\"";
    for (size_t i = 0; i < arg.size(); ++i) {
      const Token& t = arg[i].t;
      if (i > 0 && t.space_before) s.push_back(' ');
      if (t.kind == Tok::String || t.kind == Tok::CharLit) {
        for (char ch : t.text) {
          if (ch == '"' || ch == '\\') s.push_back('\\');
          s.push_back(ch);
        }
      } else {
        s += t.text;
      }
    }
    return s + "\"";
  }

  // One token from `text`, or false when the text is not exactly one token.
  bool relex(const std::string& text, Token& out) {
    Lexer tmp;
    tmp.text = text;
    tmp.quiet = true;
    LTok a = lex(tmp);
    // The text must lex as exactly one token starting at offset 0. "+" with "-" gives two tokens,
    // and "/" with "/" gives a comment, so both fail.
    if (a.t.kind == Tok::End || a.off != 0) return false;
    LTok b = lex(tmp);
    if (b.t.kind != Tok::End) return false;
    if (a.t.kind == Tok::String || a.t.kind == Tok::CharLit) {
      // A literal left unclosed, as when a lone quote is pasted, is refused.
      if (a.t.text.size() < 2 || a.t.text.back() != a.t.text.front()) return false;
    }
    out.kind = a.t.kind;
    out.text = a.t.text;
    return true;
  }

  bool over_budget(size_t more, const Pos& pos) {
    // Both counters grow every time. Once over either limit, one message is given per source line,
    // since get clears budget_reported at each new line.
    budget_used += more;
    unit_tokens += more;
    if (budget_used <= MAX_LINE_EXPANSION && unit_tokens <= MAX_UNIT_TOKENS) return false;
    if (!budget_reported) {
      error(pos, budget_used > MAX_LINE_EXPANSION
                     ? "macro expansion too large (more than 65536 tokens from one line)"
                     : "the file grows too large through macros");
      budget_reported = true;
    }
    return true;
  }

  // The body of `m` with the arguments put in, hidden from `hs`.
  bool substitute(const PpMacro& m, const std::vector<std::vector<PTok>>& args, const HideSet* hs,
                  const Pos& pos, std::vector<PTok>& out) {
    // Works through the body in order. "#param" becomes a string of the raw argument; a parameter
    // next to ## goes in unexpanded; any other parameter goes in fully expanded; other tokens are
    // copied. Then placemarkers are dropped and every token takes the call's place and hide set.
    std::vector<std::vector<PTok>> expanded(args.size());
    std::vector<bool> have(args.size(), false);
    // Always -1 for object-like macros, so their bodies are copied as they are.
    const auto param_index = [&](const Token& t) -> int {
      if (!m.function_like || t.kind != Tok::Ident) return -1;
      for (size_t k = 0; k < m.params.size(); ++k)
        if (m.params[k] == t.text) return static_cast<int>(k);
      return -1;
    };
    const std::vector<Token>& body = m.body;
    for (size_t i = 0; i < body.size(); ++i) {
      const Token& t = body[i];
      const bool before_paste = i + 1 < body.size() && body[i + 1].kind == Tok::Punct && body[i + 1].text == "##";
      // define checked that '#' precedes a parameter, so k is a valid argument index here.
      if (m.function_like && t.kind == Tok::Punct && t.text == "#" && i + 1 < body.size()) {
        const int k = param_index(body[i + 1]);
        PTok s;
        s.t.kind = Tok::String;
        s.t.text = stringize(args[static_cast<size_t>(k)]);
        s.t.space_before = t.space_before;
        out.push_back(std::move(s));
        ++i;
        continue;
      }
      // The right operand is the argument unexpanded (a placemarker if it is empty) or the body
      // token. A placemarker on the left is replaced by the right's first token; one on the right
      // leaves the left alone; otherwise the two texts are joined and must relex as one token.
      // E.g. with CAT(a,b) a##b, CAT(foo,bar baz) gives foobar baz, and CAT(,x) gives x.
      if (t.kind == Tok::Punct && t.text == "##") {
        // paste the last token made with the first of the right operand
        const Token& r = body[i + 1];
        std::vector<PTok> right;
        const int k = param_index(r);
        if (k >= 0) {
          right = args[static_cast<size_t>(k)];
          if (right.empty()) {
            PTok pm;
            pm.placemarker = true;
            right.push_back(pm);
          }
        } else {
          right.push_back(PTok{r, empty_hs});
        }
        ++i;
        if (out.empty()) {
          out.insert(out.end(), right.begin(), right.end());
          continue;
        }
        PTok& l = out.back();
        const PTok& first = right.front();
        if (l.placemarker) {
          l = first;
        } else if (!first.placemarker) {
          Token joined;
          if (!relex(l.t.text + first.t.text, joined)) {
            error(pos, "pasting \"" + l.t.text + "\" and \"" + first.t.text + "\" does not give a valid token");
            return false;
          }
          l.t.kind = joined.kind;
          l.t.text = joined.text;
        }
        // The pasted token stays last in out, so a##b##c pastes onto the result of a##b.
        out.insert(out.end(), right.begin() + 1, right.end());
        continue;
      }
      const int k = param_index(t);
      if (k >= 0) {
        const size_t ku = static_cast<size_t>(k);
        // A parameter before ## goes in unexpanded; an empty argument becomes a placemarker for
        // the paste to find.
        if (before_paste) {
          if (args[ku].empty()) {
            PTok pm;
            pm.placemarker = true;
            out.push_back(pm);
          } else {
            out.insert(out.end(), args[ku].begin(), args[ku].end());
            // The first inserted token takes the spacing the parameter had in the body.
            out[out.size() - args[ku].size()].t.space_before = t.space_before;
          }
          continue;
        }
        // Each argument is expanded at most once and reused wherever its parameter appears again.
        if (!have[ku]) {
          if (argument_depth >= MAX_ARGUMENT_DEPTH) {
            error(pos, "macro calls nested too deeply in arguments (more than 200)");
            return false;
          }
          ++argument_depth;
          expanded[ku] = expand_list(args[ku]);
          --argument_depth;
          have[ku] = true;
          // Returning false makes expand consume the call with nothing put back.
          if (budget_reported) return false;
        }
        const size_t at = out.size();
        out.insert(out.end(), expanded[ku].begin(), expanded[ku].end());
        if (out.size() > at) out[at].t.space_before = t.space_before;
        // Every use of an expanded argument is charged to the budget.
        if (over_budget(expanded[ku].size(), pos)) return false;
        continue;
      }
      out.push_back(PTok{t, empty_hs});
    }
    std::vector<PTok> kept;
    kept.reserve(out.size());
    for (PTok& t : out) {
      if (t.placemarker) continue;
      // Tokens from arguments keep their own hide sets and gain the call's set as well.
      t.hs = join(t.hs, hs);
      t.t.pos = pos;
      t.t.line_start = false;
      kept.push_back(std::move(t));
    }
    out = std::move(kept);
    return !over_budget(out.size(), pos);
  }

  // Expands the macro named by `t` (read from `s`), putting the result in front of `s`. False
  // when `t` is no macro to expand here.
  bool expand(Source& s, PTok& t) {
    // True means t was used up (expanded, or dropped after an error) and must not be emitted;
    // false means t is passed on as it is.
    if (t.t.kind != Tok::Ident || budget_reported) return false;
    auto it = st.macros.find(t.t.text);
    if (it == st.macros.end()) return false;
    const PpMacro& m = it->second;
    const uint32_t id = macro_id(m.name);
    if (hidden(t.hs, id)) return false;
    // __LINE__ and __FILE__ take their values where t was read, after #line marks; for a token
    // made by an expansion that is the macro call's place.
    if (m.builtin) {
      PTok v = t;
      std::string name;
      uint32_t line = 0;
      display(t.t.pos, name, line);
      if (m.name == "__LINE__") {
        v.t.kind = Tok::Number;
        v.t.text = std::to_string(line);
      } else {
        v.t.kind = Tok::String;
        v.t.text = "\"";
        for (char ch : name) {
          if (ch == '"' || ch == '\\') v.t.text.push_back('\\');
          v.t.text.push_back(ch);
        }
        v.t.text += "\"";
      }
      s.q->push_front(std::move(v));
      return true;
    }
    std::vector<PTok> result;
    if (!m.function_like) {
      // An object-like macro hides itself from its own result: t's hide set plus its id.
      if (!substitute(m, {}, with(t.hs, id), t.t.pos, result)) return true;
    } else {
      PTok paren;
      // In the main loop the '(' may come from a later line of the file. If anything else comes,
      // it is put back and the name is passed on unexpanded.
      if (!get(s, paren)) return false;
      if (paren.t.kind != Tok::Punct || paren.t.text != "(") {
        s.q->push_front(std::move(paren));
        return false;
      }
      std::vector<std::vector<PTok>> args(1);
      int depth = 0;
      PTok close;
      bool closed = false;
      PTok a;
      while (get(s, a)) {
        // Conditionals and #define between the parentheses are carried out by from_files as usual;
        // only pass-through directive lines and #asm blocks surface here, and they are dropped.
        if (a.t.kind == Tok::Directive || a.t.kind == Tok::Asm) {
          error(a.t.pos, "a directive inside the arguments of " + m.name);
          continue;
        }
        if (a.t.kind == Tok::Punct) {
          if (a.t.text == "(") {
            ++depth;
          } else if (a.t.text == ")") {
            if (depth == 0) {
              close = a;
              closed = true;
              break;
            }
            --depth;
          } else if (a.t.text == "," && depth == 0 &&
                     !(m.variadic && args.size() == m.params.size())) {
            args.emplace_back();
            continue;
          }
        }
        // Tokens beyond this length are dropped, and the line's budget is marked used up.
        if (args.back().size() >= MAX_LINE_EXPANSION) {
          if (!budget_reported) error(t.t.pos, "macro argument too long");
          budget_reported = true;
          continue;
        }
        args.back().push_back(std::move(a));
      }
      // The tokens read while looking for ')' are lost with the call.
      if (!closed) {
        error(t.t.pos, "the call of macro " + m.name + " is not closed");
        return true;
      }
      // F() for a macro without parameters has one empty argument, which becomes none.
      if (m.params.empty() && args.size() == 1 && args[0].empty()) args.clear();
      // A variadic macro called without variadic arguments gets an empty __VA_ARGS__.
      if (m.variadic && args.size() + 1 == m.params.size()) args.emplace_back();
      if (args.size() != m.params.size()) {
        error(t.t.pos, "macro " + m.name + " takes " + std::to_string(m.params.size()) + " argument" +
                           (m.params.size() == 1 ? "" : "s") + ", " + std::to_string(args.size()) + " given");
        return true;
      }
      for (auto& arg : args)
        if (!arg.empty()) arg.front().t.space_before = false;
      // The names hidden on both the macro's name and its closing parenthesis, plus the macro
      // itself; for a name and ')' read from the file this is just {id}.
      const HideSet* hs = with(meet(t.hs, close.hs), id);
      if (!substitute(m, args, hs, t.t.pos, result)) return true;
    }
    if (!result.empty()) {
      // The result takes the place in the line that the macro name had, so spacing and line starts
      // survive expansion.
      result.front().t.space_before = t.t.space_before;
      result.front().t.line_start = t.t.line_start;
    }
    // Put in front of the queue, so the result is rescanned along with what follows; the hide sets
    // stop it from expanding the same macro again.
    s.q->insert(s.q->begin(), std::make_move_iterator(result.begin()), std::make_move_iterator(result.end()));
    return true;
  }

  // Expands a list of tokens by itself (an argument, an #if line).
  std::vector<PTok> expand_list(std::vector<PTok> in) {
    std::deque<PTok> q(std::make_move_iterator(in.begin()), std::make_move_iterator(in.end()));
    Source s{&q, false};
    std::vector<PTok> out;
    PTok t;
    while (get(s, t)) {
      if (expand(s, t)) {
        // When the budget runs out, the tokens expanded so far are returned as they are.
        if (budget_reported) return out;
        continue;
      }
      out.push_back(std::move(t));
    }
    return out;
  }

  // Has no body: expand computes its value, and #define and #undef refuse it.
  void define_builtin(const char* name) {
    PpMacro m;
    m.name = name;
    m.builtin = true;
    st.macros[name] = m;
  }

  // The value is lexed as an object-like macro's body.
  void define_text(const std::string& name, const std::string& value) {
    PpMacro m;
    m.name = name;
    Lexer tmp;
    tmp.text = value;
    tmp.quiet = true;
    for (LTok t = lex(tmp); t.t.kind != Tok::End; t = lex(tmp)) m.body.push_back(t.t);
    if (!m.body.empty()) m.body.front().space_before = false;
    st.macros[name] = std::move(m);
  }

  void define_option(const std::string& text) {
    // Accepts NAME, NAME=VALUE and NAME(params)=body; with no '=' the value is "1", so "FOO"
    // defines FOO as 1.
    const size_t eq = text.find('=');
    std::string head = text.substr(0, eq);
    const std::string value = eq == std::string::npos ? "1" : text.substr(eq + 1);
    const size_t paren = head.find('(');
    const std::string name = head.substr(0, paren);
    if (name.empty() || !ident_start(static_cast<unsigned char>(name[0])) ||
        !std::all_of(name.begin(), name.end(), [](char ch) { return ident_char(static_cast<unsigned char>(ch)); })) {
      // A bad name is reported against a made-up file "<command line>" holding the option, at
      // column 3, just after "-D".
      PpFile f;
      f.name = "<command line>";
      f.text = "-D" + text;
      f.line_starts = {0};
      st.files.push_back(std::move(f));
      return error(Pos{static_cast<uint32_t>(st.files.size() - 1), 1, 3}, "-D needs a macro name: -D" + text);
    }
    if (paren == std::string::npos) return define_text(head, value);
    // -D'F(x,y)=x##y': a function-like macro, read as a #define line would be
    PpFile f;
    f.name = "<command line>";
    std::string line = head + " " + value;
    f.text = "#define " + line;
    f.line_starts = {0};
    Lexer lx;
    lx.file = static_cast<uint32_t>(st.files.size());
    // The lexer holds "F(x,y) x##y", as the text after "#define".
    lx.text = line;
    // lex would otherwise mark the first token as starting a line, and line_tokens would then
    // return nothing.
    lx.at_line_start = false;
    st.files.push_back(std::move(f));
    define(lx, Pos{lx.file, 1, 1});
  }

  bool run(const std::string& path, std::vector<Token>& out) {
    // Everything from an earlier run (macros, files, marks, once list) is cleared.
    st = PpState{};
    define_builtin("__LINE__");
    define_builtin("__FILE__");
    // These fixed macros are defined before the -D options, so an option naming one of them
    // replaces it.
    define_text("huc6280", "1");
    define_text("keldra", "1");
    define_text("end", "memory");
    define_text("__KELDRA__", "1");
    for (const std::string& d : c.options.c_defines) define_option(d);

    std::string text, identity, why;
    if (!read_file(path, text, identity, why)) {
      PpFile f;
      f.name = path;
      f.line_starts = {0};
      st.files.push_back(std::move(f));
      error(Pos{0, 0, 0}, "Open failure : " + path + ": " + why);
      return false;
    }
    open_lexer(path, std::move(text), identity);
    // A project's globals.h is read ahead of the file, once.
    std::string gtext, gidentity, gwhy;
    // globals.h from the main file's directory is opened on top of it, so it is read first. It is
    // entered on the once list so later includes skip it; it is skipped when it is the main file
    // itself, and not finding it is no error.
    if (read_file(files.back().dir + "globals.h", gtext, gidentity, gwhy) && gidentity != identity) {
      st.once.push_back(gidentity);
      open_lexer(files.back().dir + "globals.h", std::move(gtext), gidentity);
    }

    std::deque<PTok> q;
    Source s{&q, true};
    PTok t;
    while (get(s, t)) {
      // Tokens still coming from a line whose expansion went over budget are dropped.
      if (budget_reported) {
        // the rest of a line that grew too large is dropped with it
        if (t.t.pos.file == budget_file && t.t.pos.line == budget_line) continue;
      }
      if (expand(s, t)) continue;
      if (out.size() >= MAX_UNIT_TOKENS) {
        error(t.t.pos, "the file has more than " + std::to_string(MAX_UNIT_TOKENS) + " tokens");
        break;
      }
      out.push_back(std::move(t.t));
    }
    Token end;
    end.kind = Tok::End;
    end.line_start = true;
    // End takes the place of the last token, or a default position when there is none.
    if (!out.empty()) end.pos = out.back().pos;
    out.push_back(std::move(end));
    // Adds at most one per run, however many errors it had.
    st.errors += failed ? 1 : 0;
    return !failed;
  }
};

}  // namespace

void reported_place(const PpState& st, const tree::Pos& pos, std::string& name, uint32_t& line) {
  name = pos.file < st.files.size() ? st.files[pos.file].name : std::string();
  line = pos.line;
  for (auto it = st.marks.rbegin(); it != st.marks.rend(); ++it) {
    if (it->file == pos.file && it->from_line <= pos.line) {
      line = it->base + (pos.line - it->from_line);
      if (!it->name.empty()) name = it->name;
      break;
    }
  }
}

bool preprocess_tokens(Compiler& c, const std::string& path, std::vector<tree::Token>& out) {
  // A fresh Pp for each call; its results remain in c.pp for report_at.
  Pp pp(c);
  return pp.run(path, out);
}

void report_at(Compiler& c, const tree::Pos& pos, const std::string& message, bool warning) {
  const PpState& st = c.pp;
  std::string name;
  uint32_t line = 0;
  reported_place(st, pos, name, line);
  // Falls back to the input's name when the position has no file.
  if (name.empty()) name = c.input.file_name;
  std::string text;
  // The quoted line comes from the text as read, whose line numbers the lexer keeps through
  // splices; a trailing CR is removed.
  if (pos.file < st.files.size() && pos.line >= 1 && pos.line <= st.files[pos.file].line_starts.size()) {
    const PpFile& f = st.files[pos.file];
    const size_t a = f.line_starts[pos.line - 1];
    size_t b = f.text.find('\n', a);
    if (b == std::string::npos) b = f.text.size();
    text = f.text.substr(a, b - a);
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  InputState& in = c.input;
  // Only errors are limited per file and deduplicated: an error with the same name, line and
  // message as the last one is not shown again. Warnings always print.
  if (!warning) {
    if (in.errors_in_file >= MAX_ERRORS_PER_FILE) return;
    const std::string where = name + "(" + std::to_string(line) + ")" + message;
    if (where == in.last_error) return;
    in.last_error = where;
  }
  std::string block = std::string("; ") + (warning ? "WARNING" : "ERROR") + ": " + name + "(" +
                      std::to_string(line) + ")\n;" + text + "\n;";
  // The caret goes under the column, copying tabs so it lines up; e.g. column 5 in "\tint x" gives
  // a tab, three spaces, then '^'.
  const size_t upto = pos.col > 0 ? std::min<size_t>(pos.col - 1, text.size()) : 0;
  for (size_t i = 0; i < upto; ++i) block.push_back(text[i] == '\t' ? '\t' : ' ');
  block += "^\n;******  " + message + "  ******\n";
  if (c.console) *c.console << block;
  if (in.output_open) out_text(c, block);
  if (c.env && c.env->err)
    *c.env->err << name << ":" << line << ": " << (warning ? "warning" : "error") << ": " << message << "\n";
  if (warning) return;
  // The stop notice is printed when the count reaches the limit; later errors are then dropped at
  // the check above.
  if (++in.errors_in_file < MAX_ERRORS_PER_FILE) return;
  const std::string stop = ";******  " + std::to_string(MAX_ERRORS_PER_FILE) + " errors in " + name +
                           ", the rest of the file is not compiled  ******\n";
  if (c.console) *c.console << stop;
  if (in.output_open) out_text(c, stop);
  in.stopped = true;
}

}  // namespace keldra
