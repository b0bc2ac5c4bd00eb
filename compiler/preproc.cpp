// Conditional sections, line rewriting, macros, include files and assembler blocks.
#include "preproc.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "compiler.h"
#include "lex.h"

namespace keldra {

namespace {

constexpr size_t LONG_LINE = MAX_LINE_LENGTH + 1;  // a rewritten line this long is reported
constexpr size_t MACRO_FULL = MACRO_TABLE_SIZE - 1;

int low7(char ch) { return static_cast<unsigned char>(ch) & 0x7f; }

std::string low7_name(const char* p, size_t n) {
  std::string key(p, n);
  for (char& ch : key) ch = static_cast<char>(ch & 0x7f);
  return key;
}

// Position of the first character that is not a blank.
size_t first_nonblank(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && is_blank(low7(line[i]))) ++i;
  return i;
}

// Whether `line` holds `text` at `pos` (characters compared by their low 7 bits).
bool holds_at(const std::string& line, size_t pos, const char* text) {
  for (; *text; ++text, ++pos)
    if (pos >= line.size() || low7(line[pos]) != *text) return false;
  return true;
}

void skip_line_blanks(Compiler& c) {
  while (is_blank(cur_char(c))) take_char(c);
}

// Names read for directives stay on their line: a directive never takes a word of the next.
bool line_name(Compiler& c, std::string& name) {
  skip_line_blanks(c);
  name.clear();
  if (!is_letter(cur_char(c))) return false;
  while (is_alnum(cur_char(c))) name.push_back(static_cast<char>(take_char(c)));
  return true;
}

std::string significant(std::string name) {
  if (name.size() > NAME_SIGNIFICANT) name.resize(NAME_SIGNIFICANT);
  return name;
}

std::string rest_of_line(Compiler& c) {
  const InputState& in = c.input;
  return in.src_pos < in.src_line.size() ? in.src_line.substr(in.src_pos) : std::string();
}

// Deleted entries are overwritten with "%", which no name matches.
void delete_macro(Compiler& c, long text_pos) {
  std::string& table = c.preproc.macro_table;
  size_t i = static_cast<size_t>(text_pos) - 1;  // the name's terminator
  const size_t name_end = i;
  while (i > 0 && table[i - 1] != '\0') --i;
  c.preproc.macro_index.erase(
      low7_name(table.data() + i, std::min(name_end - i, static_cast<size_t>(NAME_SIGNIFICANT))));
  for (size_t k = i; k < name_end; ++k) table[k] = '%';
}

size_t macro_entries(const Compiler& c) {
  size_t zeros = 0;
  for (char ch : c.preproc.macro_table) zeros += ch == '\0';
  return zeros / 2;
}

// An entry that does not fit is refused whole rather than stored cut.
void enter_macro(Compiler& c, const std::string& name, const std::string& text) {
  const long old = find_macro(c, name);
  if (old >= 0) {
    compile_error(c, "Duplicate define");
    delete_macro(c, old);
  }
  std::string& table = c.preproc.macro_table;
  const size_t size = name.size() + text.size() + 2;
  if (table.size() + size > static_cast<size_t>(MACRO_TABLE_SIZE)) {
    compile_error(c, "macro table full");
    return;
  }
  table.append(name).push_back('\0');
  table.append(text).push_back('\0');
  if (table.size() >= MACRO_FULL) compile_error(c, "macro table full");
}

// define = name [blanks text]
void define_macro(Compiler& c, const std::string& text) {
  size_t i = 0;
  while (i < text.size() && is_blank(low7(text[i]))) ++i;
  if (i >= text.size() || !is_letter(low7(text[i]))) {
    compile_error(c, "illegal symbol name");
    return;
  }
  const size_t start = i;
  while (i < text.size() && is_alnum(low7(text[i]))) ++i;
  const std::string name = significant(text.substr(start, i - start));
  if (i - start > NAME_SIGNIFICANT) name_cut(c, name);
  while (i < text.size() && is_blank(low7(text[i]))) ++i;
  enter_macro(c, name, text.substr(i));
}

void conditional_if(Compiler& c, size_t after, bool want_defined) {
  PreprocState& pp = c.preproc;
  ++pp.if_depth;
  if (pp.skip_depth != 0) return;
  c.input.src_pos = after;
  std::string name;
  const bool defined = line_name(c, name) && find_macro(c, significant(name)) >= 0;
  if (defined != want_defined) pp.skip_depth = pp.if_depth;
}

// Handles a conditional directive line; false when the line is none.
bool conditional_line(Compiler& c) {
  PreprocState& pp = c.preproc;
  const std::string& line = c.input.src_line;
  const size_t at = first_nonblank(line);
  if (holds_at(line, at, "#ifdef")) {
    conditional_if(c, at + 6, true);
  } else if (holds_at(line, at, "#ifndef")) {
    conditional_if(c, at + 7, false);
  } else if (holds_at(line, at, "#else")) {
    if (pp.if_depth == 0) {
      c.input.src_pos = at;
      compile_error(c, "no matching #if...");
    } else if (pp.skip_depth == pp.if_depth) {
      pp.skip_depth = 0;
    } else if (pp.skip_depth == 0) {
      pp.skip_depth = pp.if_depth;
    }
  } else if (holds_at(line, at, "#endif")) {
    if (pp.if_depth == 0) {
      c.input.src_pos = at;
      compile_error(c, "no matching #if...");
    } else {
      if (pp.skip_depth == pp.if_depth) pp.skip_depth = 0;
      --pp.if_depth;
    }
  } else {
    return false;
  }
  return true;
}

bool rewritten(const Compiler& c) {
  const std::string& line = c.input.src_line;
  if (!c.input.c_mode) return false;
  if (line.empty() || low7(line[0]) != '#') return true;
  const size_t at = first_nonblank(line);
  return holds_at(line, at, "#inc") || holds_at(line, at, "#def");
}

// The comment began before `i`; returns the position after its "*/", which may lie in a later
// line. At the end of the main file the comment ends there.
size_t skip_comment(Compiler& c, size_t i) {
  InputState& in = c.input;
  for (;;) {
    const std::string& line = in.src_line;
    while (i < line.size()) {
      const int ch = low7(line[i]);
      if (ch == '*' && i + 1 < line.size() && low7(line[i + 1]) == '/') return i + 2;
      ++i;
      // $C switches the copying of source lines on, $-C (also written $C-) off
      if (ch == '$') {
        bool off = i < line.size() && low7(line[i]) == '-';
        const size_t letter = i + (off ? 1 : 0);
        if (letter < line.size() && is_letter(low7(line[letter]))) {
          i = letter + 1;
          if (!off && i < line.size() && low7(line[i]) == '-') {
            off = true;
            ++i;
          }
          if (low7(line[letter]) == 'C') in.c_text = !off;
        }
      }
    }
    read_line(c);
    if (in.src_line.empty() && main_at_end(c)) {
      compile_error(c, "unterminated comment");
      return 0;
    }
    i = 0;
  }
}

// A macro with parameters keeps them in front of its text: FUNCTION_MARK, the names joined by
// ",", FUNCTION_MARK, then the text. No object-like macro's text holds the mark.
constexpr char FUNCTION_MARK = '\x01';

struct FunctionMacro {
  std::vector<std::string> params;
  std::string body;
};

bool function_macro(const char* text, FunctionMacro& m) {
  if (text[0] != FUNCTION_MARK) return false;
  const char* p = text + 1;
  m.params.clear();
  std::string name;
  for (; *p && *p != FUNCTION_MARK; ++p) {
    if (*p == ',') {
      m.params.push_back(name);
      name.clear();
    } else {
      name.push_back(*p);
    }
  }
  if (!name.empty()) m.params.push_back(name);
  m.body = *p ? p + 1 : p;
  return true;
}

// The end of the quoted text that begins at `i` (after its closing quote, or the line's end).
size_t after_quoted(const std::string& line, size_t i) {
  const int q = low7(line[i]);
  for (++i; i < line.size(); ++i) {
    const int ch = low7(line[i]);
    if (ch == '\\') {
      ++i;
    } else if (ch == q) {
      return i + 1;
    }
  }
  return line.size();
}

std::string trimmed(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && is_blank(low7(text[a]))) ++a;
  while (b > a && is_blank(low7(text[b - 1]))) --b;
  return text.substr(a, b - a);
}

// The arguments of a call whose "(" is at `open`: split at the commas outside parentheses and
// quotes, each without its outer blanks. Returns the position after the ")", or npos when the
// line ends first.
size_t call_arguments(const std::string& line, size_t open, std::vector<std::string>& args) {
  args.clear();
  std::string arg;
  int depth = 0;
  size_t i = open + 1;
  while (i < line.size()) {
    const int ch = low7(line[i]);
    if (ch == '"' || ch == '\'') {
      const size_t end = after_quoted(line, i);
      arg.append(line, i, end - i);
      i = end;
      continue;
    }
    if (ch == '(') ++depth;
    if (ch == ')' && depth-- == 0) {
      args.push_back(trimmed(arg));
      return i + 1;
    }
    if (ch == ',' && depth == 0) {
      args.push_back(trimmed(arg));
      arg.clear();
    } else {
      arg.push_back(line[i]);
    }
    ++i;
  }
  return std::string::npos;
}

// "#param": the argument as a string literal; blanks inside it shrink to one, and the quotes
// and backslashes of its own literals are escaped.
std::string stringified(const std::string& arg) {
  std::string out = "\"";
  bool blank = false;
  for (size_t i = 0; i < arg.size(); ++i) {
    const int ch = low7(arg[i]);
    if (is_blank(ch)) {
      blank = true;
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    if (ch == '"' || ch == '\'') {
      const size_t end = after_quoted(arg, i);
      for (size_t k = i; k < end; ++k) {
        const int q = low7(arg[k]);
        if (q == '"' || q == '\\') out.push_back('\\');
        out.push_back(arg[k]);
      }
      i = end - 1;
      continue;
    }
    out.push_back(arg[i]);
  }
  return out + "\"";
}

// Whether "##" stands next to the word body[start, end) (blanks between do not count).
bool pasted(const std::string& body, size_t start, size_t end) {
  while (start > 0 && is_blank(low7(body[start - 1]))) --start;
  if (start >= 2 && body.compare(start - 2, 2, "##") == 0) return true;
  while (end < body.size() && is_blank(low7(body[end]))) ++end;
  return body.compare(end, 2, "##") == 0;
}

// The body with the arguments put in: "#p" makes a string of the argument as written, "a ## b"
// joins the two sides as written, anywhere else the argument goes in with its macros expanded.
std::string substituted(const FunctionMacro& m, const std::vector<std::string>& args,
                        const std::vector<std::string>& expanded) {
  const std::string& body = m.body;
  std::string out;
  size_t i = 0;
  auto index_of = [&](const std::string& name) -> int {
    for (size_t k = 0; k < m.params.size(); ++k)
      if (m.params[k] == name) return static_cast<int>(k);
    return -1;
  };
  auto arg_of = [&](const std::string& name) -> const std::string* {
    const int k = index_of(name);
    return k < 0 ? nullptr : &args[k];
  };
  // the caller gives up a text this long, so nothing more is built
  while (i < body.size() && out.size() < LONG_LINE) {
    const int ch = low7(body[i]);
    if (ch == '"' || ch == '\'') {
      const size_t end = after_quoted(body, i);
      out.append(body, i, end - i);
      i = end;
    } else if (ch == '#' && i + 1 < body.size() && low7(body[i + 1]) == '#') {
      while (!out.empty() && is_blank(low7(out.back()))) out.pop_back();
      i += 2;
      while (i < body.size() && is_blank(low7(body[i]))) ++i;
    } else if (ch == '#') {
      size_t k = i + 1;
      while (k < body.size() && is_blank(low7(body[k]))) ++k;
      const size_t start = k;
      while (k < body.size() && is_alnum(low7(body[k]))) ++k;
      const std::string* arg = arg_of(body.substr(start, k - start));
      out += stringified(*arg);  // checked when the macro was defined
      i = k;
    } else if (is_alnum(ch)) {
      const size_t start = i;
      while (i < body.size() && is_alnum(low7(body[i]))) ++i;
      const std::string word = body.substr(start, i - start);
      const int k = is_letter(ch) ? index_of(word) : -1;
      if (k < 0)
        out += word;
      else
        out += pasted(body, start, i) ? args[k] : expanded[k];
    } else {
      out.push_back(body[i++]);
    }
  }
  return out;
}

// Whether the current line is "#define NAME(...": its text is stored as written, to be
// expanded where the macro is used. `head_end` is where its name ends.
bool define_head(const std::string& line, size_t& head_end) {
  size_t i = first_nonblank(line);
  if (!holds_at(line, i, "#define")) return false;
  i += 7;
  while (i < line.size() && is_blank(low7(line[i]))) ++i;
  if (i >= line.size() || !is_letter(low7(line[i]))) return false;
  while (i < line.size() && is_alnum(low7(line[i]))) ++i;
  if (i >= line.size() || line[i] != '(') return false;
  head_end = i;
  return true;
}

std::string expanded_text(Compiler& c, const std::string& text);

// A call of a macro with parameters whose name ends at `i`: true with the expansion in
// `expansion` and `i` after the call; false (nothing taken) when no "(" follows the name.
bool expand_call(Compiler& c, const std::string& name, const FunctionMacro& m, size_t& i,
                 std::string& expansion) {
  const std::string& line = c.input.src_line;
  size_t open = i;
  while (open < line.size() && is_blank(low7(line[open]))) ++open;
  if (open >= line.size() || line[open] != '(') return false;
  std::vector<std::string> args;
  const size_t end = call_arguments(line, open, args);
  if (end == std::string::npos) {
    c.input.src_pos = open;
    compile_error(c, "macro " + name + ": the ')' that ends its arguments is not on this line");
    expansion = "0";
    i = line.size();
    return true;
  }
  if (m.params.empty() && args.size() == 1 && args[0].empty()) args.clear();
  if (args.size() != m.params.size()) {
    c.input.src_pos = open;
    const size_t n = m.params.size();
    compile_error(c, "macro " + name + " takes " + std::to_string(n) +
                         (n == 1 ? " argument" : " arguments") + ", not " +
                         std::to_string(args.size()));
    expansion = "0";
    i = end;
    return true;
  }
  std::vector<std::string> expanded;
  for (const std::string& arg : args) {
    expanded.push_back(expanded_text(c, arg));
    if (c.preproc.line_overflow) {
      i = line.size();
      return true;
    }
  }
  expansion = substituted(m, args, expanded);
  i = end;
  return true;
}

// define = name "(" [ param { "," param } ] ")" text: false when the name is not followed
// by "(" at once (an object-like macro).
bool define_with_parameters(Compiler& c) {
  const std::string& line = c.input.src_line;
  size_t i = c.input.src_pos;
  while (i < line.size() && is_blank(low7(line[i]))) ++i;
  const size_t start = i;
  while (i < line.size() && is_alnum(low7(line[i]))) ++i;
  if (i == start || !is_letter(low7(line[start])) || i >= line.size() || line[i] != '(')
    return false;
  const std::string name = significant(line.substr(start, i - start));
  if (i - start > NAME_SIGNIFICANT) name_cut(c, name);
  auto refuse = [&](size_t at, const std::string& message) {
    c.input.src_pos = at;
    compile_error(c, message);
    return true;
  };
  std::vector<std::string> params;
  ++i;
  for (;;) {
    while (i < line.size() && is_blank(low7(line[i]))) ++i;
    if (i < line.size() && line[i] == ')' && params.empty()) break;
    if (line.compare(i, 3, "...") == 0)
      return refuse(i, "macro " + name + ": '...' (a variable number of arguments) is not supported");
    const size_t p = i;
    while (i < line.size() && is_alnum(low7(line[i]))) ++i;
    if (i == p || !is_letter(low7(line[p])))
      return refuse(p, "macro " + name + ": a parameter name expected");
    const std::string param = line.substr(p, i - p);
    if (std::find(params.begin(), params.end(), param) != params.end())
      return refuse(p, "macro " + name + ": parameter " + param + " named twice");
    params.push_back(param);
    while (i < line.size() && is_blank(low7(line[i]))) ++i;
    if (i < line.size() && line[i] == ')') break;
    if (i >= line.size() || line[i] != ',')
      return refuse(i, "macro " + name + ": ',' or ')' expected in its parameters");
    ++i;
  }
  ++i;
  while (i < line.size() && is_blank(low7(line[i]))) ++i;
  const std::string body = line.substr(i);
  // "#" takes a parameter; "##" stands between two operands
  for (size_t k = 0; k < body.size(); ++k) {
    const int ch = low7(body[k]);
    if (ch == '"' || ch == '\'') {
      k = after_quoted(body, k) - 1;
      continue;
    }
    if (ch != '#') continue;
    if (k + 1 < body.size() && low7(body[k + 1]) == '#') {
      const std::string before = trimmed(body.substr(0, k));
      const std::string after = trimmed(body.substr(k + 2));
      if (before.empty() || after.empty())
        return refuse(i + k, "macro " + name + ": '##' needs an operand on each side");
      ++k;
      continue;
    }
    size_t p = k + 1;
    while (p < body.size() && is_blank(low7(body[p]))) ++p;
    const size_t q = p;
    while (p < body.size() && is_alnum(low7(body[p]))) ++p;
    if (std::find(params.begin(), params.end(), body.substr(q, p - q)) == params.end())
      return refuse(i + k, "macro " + name + ": '#' must be followed by a parameter");
  }
  std::string text(1, FUNCTION_MARK);
  for (size_t k = 0; k < params.size(); ++k) text += (k ? "," : "") + params[k];
  text += FUNCTION_MARK;
  text += body;
  enter_macro(c, name, text);
  return true;
}

// One rewriting pass over the current line; true when a macro name was replaced.
bool rewrite_line(Compiler& c) {
  InputState& in = c.input;
  std::string out;
  out.reserve(in.src_line.size() + 16);
  bool changed = false;
  size_t i = 0;
  size_t head_end = 0;
  const bool define_line = define_head(in.src_line, head_end);
  if (define_line) {
    out.append(in.src_line, 0, head_end);
    i = head_end;
  }
  // a line that has grown too long is given up, not grown further
  while (i < in.src_line.size() && out.size() < LONG_LINE && !c.preproc.line_overflow) {
    const std::string& line = in.src_line;
    const int ch = low7(line[i]);
    if (is_blank(ch)) {
      out.push_back(' ');
      while (i < line.size() && is_blank(low7(line[i]))) ++i;
    } else if (ch == '"' || ch == '\'') {
      out.push_back(line[i++]);
      for (;;) {
        if (i >= line.size()) {
          in.src_pos = i;
          compile_error(c, ch == '"' ? "missing quote" : "missing apostrophe");
          out.push_back(static_cast<char>(ch));
          break;
        }
        const int q = low7(line[i]);
        out.push_back(line[i++]);
        if (q == ch) break;
        if (q == '\\' && i < line.size()) out.push_back(line[i++]);
      }
    } else if (ch == '/' && i + 1 < line.size() && low7(line[i + 1]) == '*') {
      i = skip_comment(c, i + 2);
    } else if (ch == '/' && i + 1 < line.size() && low7(line[i + 1]) == '/') {
      break;  // a comment to the end of the line
    } else if (is_alnum(ch)) {
      std::string name;
      const size_t start = i;
      while (i < line.size() && is_alnum(low7(line[i]))) {
        if (name.size() < NAME_SIGNIFICANT) name.push_back(static_cast<char>(low7(line[i])));
        ++i;
      }
      if (i > start + NAME_SIGNIFICANT && is_letter(ch)) name_cut(c, name);
      // a number is kept whole: cut, it would be another number
      if (!is_letter(ch)) {
        for (size_t k = start + name.size(); k < i; ++k) name.push_back(static_cast<char>(low7(line[k])));
      }
      const long at = define_line ? -1 : find_macro(c, name);
      FunctionMacro m;
      std::string expansion;
      if (at >= 0 && function_macro(c.preproc.macro_table.c_str() + at, m)) {
        if (expand_call(c, name, m, i, expansion)) {
          out.append(expansion);
          changed = true;
        } else {
          out.append(name);  // the name alone is no call
        }
      } else if (at >= 0) {
        out.append(c.preproc.macro_table.c_str() + at);
        changed = true;
      } else {
        out.append(name);
      }
    } else {
      out.push_back(line[i++]);
    }
  }
  in.src_line = std::move(out);
  in.src_pos = 0;
  return changed;
}

// Repeats the rewriting until no macro name is left. A line that comes back, or that still
// changes after more passes than there are macros, holds a macro that expands to itself.
void rewrite_until_done(Compiler& c) {
  InputState& in = c.input;
  std::set<std::string> seen;
  size_t limit = 0;
  for (size_t pass = 1;; ++pass) {
    const bool changed = rewrite_line(c);
    if (c.preproc.line_overflow) return;  // reported where it grew, in an argument
    if (in.src_line.size() >= LONG_LINE) {
      // Reported once, at the first text that grew too long; no macro of the line is
      // expanded further and the line is not compiled.
      compile_error(c, "line too long");
      c.preproc.line_overflow = true;
      return;
    }
    if (!changed) return;
    if (pass == 8) limit = macro_entries(c) + 1;
    if (!seen.insert(in.src_line).second || (limit && pass > limit)) {
      compile_error(c, "recursive macro");
      c.preproc.line_overflow = true;  // what it grew to is not compiled either
      return;
    }
  }
}

// An argument with its macros expanded, as a line of its own. Arguments nest no deeper than
// MACRO_ARGUMENT_DEPTH (deeper ones are expanded when the line is gone over again), and one
// with the start of a comment is left to that too: the comment could reach into later lines.
std::string expanded_text(Compiler& c, const std::string& text) {
  PreprocState& pp = c.preproc;
  if (pp.line_overflow || pp.argument_depth >= MACRO_ARGUMENT_DEPTH ||
      text.find("/*") != std::string::npos)
    return text;
  InputState& in = c.input;
  std::string saved = std::move(in.src_line);
  const size_t saved_pos = in.src_pos;
  in.src_line = text;
  ++pp.argument_depth;
  rewrite_until_done(c);
  --pp.argument_depth;
  std::string out = std::move(in.src_line);
  in.src_line = std::move(saved);
  in.src_pos = saved_pos;
  return out;
}

// Why an include file that was found may not be read, or empty when it may. A file already
// open would include itself without end; the generated file would be read while replaced.
std::string include_refusal(Compiler& c, const InputFile& file) {
  InputState& in = c.input;
  bool open = file.identity == in.main_file.identity;
  for (const IncludeLevel& level : in.includes) open = open || file.identity == level.file.identity;
  if (open) return "Repeated include file " + file.name;
  if (!in.output_identity.empty() && file.identity == in.output_identity) {
    in.output_included = true;
    return "include file " + file.name + " is the output file";
  }
  return {};
}

void push_include(Compiler& c, InputFile&& file) {
  InputState& in = c.input;
  IncludeLevel level;
  level.file = std::move(file);
  level.saved_line_no = in.src_line_no;
  in.includes.push_back(std::move(level));
  in.src_line_no = 0;
}

std::string as_path(std::string name) {
  for (char& ch : name)
    if (ch == '\\') ch = '/';
  return name;
}

}  // namespace

void preprocess(Compiler& c) {
  InputState& in = c.input;
  for (;;) {
    read_line(c);
    if (in.src_line.empty()) {
      if (main_at_end(c)) return;
      continue;
    }
    if (conditional_line(c)) continue;
    if (c.preproc.skip_depth == 0) break;
  }
  in.src_pos = 0;
  c.preproc.line_overflow = false;
  if (!rewritten(c)) return;
  const bool directive = holds_at(in.src_line, first_nonblank(in.src_line), "#");
  rewrite_until_done(c);
  if (c.preproc.line_overflow) {
    clear_line(c);
  } else if (!directive && holds_at(in.src_line, first_nonblank(in.src_line), "#")) {
    // what a macro makes is never a directive
    in.src_pos = first_nonblank(in.src_line);
    compile_error(c, "a macro's text begins with '#' here: a directive cannot come from a macro");
    clear_line(c);
  }
}

bool join_next_line(Compiler& c) {
  InputState& in = c.input;
  if (main_at_end(c) || in.src_line.size() >= MAX_LINE_LENGTH) return false;
  std::string head = std::move(in.src_line);
  const size_t pos = in.src_pos;
  preprocess(c);
  if (in.src_line.empty()) {
    in.src_line = std::move(head);
    in.src_pos = pos;
    return false;
  }
  in.src_line = head + " " + in.src_line;
  in.src_pos = pos;
  return true;
}

void build_include_path(Compiler& c, const char* pce_include) {
  std::vector<std::string>& path = c.preproc.include_path;
  path.clear();
  if (!pce_include) return;
  std::string_view rest(pce_include);
  for (int n = 0; n < INCLUDE_PATH_ENTRIES; ++n) {
    const std::string_view entry = rest.substr(0, rest.find(';'));
    // An empty element stops the walk: every later entry stays empty too.
    if (entry.empty()) break;
    std::string dir = as_path(std::string(entry));
    if (dir.back() != '/') dir.push_back('/');
    path.push_back(std::move(dir));
    rest.remove_prefix(entry.size());
    while (!rest.empty() && rest.front() == ';') rest.remove_prefix(1);
  }
}

void define_from_text(Compiler& c, const std::string& text) { define_macro(c, text); }

namespace {

// Brings the index up to the table's end; a table cut shorter is indexed anew.
void index_macros(PreprocState& pp) {
  const std::string& table = pp.macro_table;
  if (table.size() < pp.indexed_to) {
    pp.macro_index.clear();
    pp.indexed_to = 0;
  }
  size_t pos = pp.indexed_to;
  while (pos < table.size()) {
    const size_t name_end = table.find('\0', pos);
    if (name_end == std::string::npos) break;
    const size_t text_end = table.find('\0', name_end + 1);
    if (text_end == std::string::npos) break;
    if (table[pos] != '%') {
      const size_t n = std::min(name_end - pos, static_cast<size_t>(NAME_SIGNIFICANT));
      pp.macro_index.emplace(low7_name(table.data() + pos, n), static_cast<long>(name_end + 1));
    }
    pos = text_end + 1;
  }
  pp.indexed_to = pos;
}

}  // namespace

long find_macro(Compiler& c, const std::string& name) {
  PreprocState& pp = c.preproc;
  index_macros(pp);
  if (pp.macro_index.empty()) return -1;
  // Names stop at the first character that is not a name character, as same_name compares.
  size_t n = 0;
  while (n < name.size() && n < static_cast<size_t>(NAME_SIGNIFICANT) && is_alnum(low7(name[n]))) ++n;
  if (n == static_cast<size_t>(NAME_SIGNIFICANT) && n < name.size() && is_alnum(low7(name[n]))) return -1;
  const auto it = pp.macro_index.find(low7_name(name.data(), n));
  return it == pp.macro_index.end() ? -1 : it->second;
}

void do_define(Compiler& c) {
  if (!define_with_parameters(c)) define_macro(c, rest_of_line(c));
  clear_line(c);
}

void do_undef(Compiler& c) {
  std::string name;
  if (!line_name(c, name)) {
    compile_error(c, "illegal symbol name");
  } else {
    const long at = find_macro(c, significant(name));
    if (at >= 0) delete_macro(c, at);
  }
  clear_line(c);
}

namespace {

// The standard headers ship with the library, in its include folder beside the programs; they
// come last, so a file of the user's own of the same name is taken first.
std::string library_include_dir(const Compiler& c) {
  if (!c.env || c.env->self_path.empty()) return {};
  const std::filesystem::path self(c.env->self_path);
  return (self.parent_path() / ".." / "share" / "wright" / "pce" / "include").string() + "/";
}

}  // namespace

// include = ("\"" name "\"" | "<" name ">")
void do_include(Compiler& c) {
  skip_line_blanks(c);
  const int open = cur_char(c);
  if (open != '"' && open != '<') {
    compile_error(c, "incorrect file name delimiter");
    clear_line(c);
    return;
  }
  take_char(c);
  const int close = open == '<' ? '>' : '"';
  std::string name;
  for (;;) {
    const int ch = cur_char(c);
    if (ch == 0) {
      compile_error(c, "file name delimiter missing");
      clear_line(c);
      return;
    }
    take_char(c);
    if (ch == close) break;
    if (ch == '\\' && cur_char(c) == '\\') take_char(c);
    name.push_back(static_cast<char>(ch));
  }
  name = as_path(name);

  InputFile file;
  std::string why;
  LoadResult found = LoadResult::MISSING;
  if (open == '"') found = load_source(c, name, file, why);
  for (size_t i = 0; found == LoadResult::MISSING && i < c.preproc.include_path.size(); ++i)
    found = load_source(c, c.preproc.include_path[i] + name, file, why);
  if (found == LoadResult::MISSING) {
    if (const std::string dir = library_include_dir(c); !dir.empty())
      found = load_source(c, dir + name, file, why);
  }
  const std::string refusal = found == LoadResult::OK ? include_refusal(c, file) : std::string();
  if (found == LoadResult::MISSING) {
    compile_error(c, "Could not open include file");
  } else if (found == LoadResult::REFUSED) {
    compile_error(c, "Could not open include file " + file.name + ": " + why);
  } else if (!refusal.empty()) {
    compile_error(c, refusal);
  } else if (c.input.includes.size() >= static_cast<size_t>(INCLUDE_DEPTH)) {
    compile_error(c, "too many nested includes");
  } else {
    clear_line(c);
    push_include(c, std::move(file));
    return;
  }
  clear_line(c);
}

void do_asmdef(Compiler& c) {
  std::string name;
  if (!line_name(c, name)) {
    compile_error(c, "illegal symbol name");
    clear_line(c);
    return;
  }
  skip_line_blanks(c);
  if (name.size() + 3 + rest_of_line(c).size() > ASSEMBLER_LINE_MAX) {
    compile_error(c, "line too long for the assembler: it reads " +
                         std::to_string(ASSEMBLER_LINE_MAX) + " characters of a line");
    clear_line(c);
    return;
  }
  flush_queue(c);
  out_text(c, name);
  out_text(c, "\t= ");
  out_text(c, rest_of_line(c));
  out_newline(c);
  clear_line(c);
}

void do_asm(Compiler& c) {
  InputState& in = c.input;
  flush_queue(c);
  in.c_mode = false;
  for (;;) {
    read_line(c);
    if (in.src_line.empty() && main_at_end(c)) break;
    const size_t at = first_nonblank(in.src_line);
    if (holds_at(in.src_line, at, "#endasm")) break;
    if (at == in.src_line.size()) continue;
    if (in.src_line.size() > ASSEMBLER_LINE_MAX) {
      in.src_pos = ASSEMBLER_LINE_MAX;
      compile_error(c, "line too long for the assembler: it reads " +
                           std::to_string(ASSEMBLER_LINE_MAX) + " characters of a line");
      continue;
    }
    out_text(c, in.src_line);
    out_newline(c);
  }
  clear_line(c);
  in.c_mode = true;
}

void open_globals_header(Compiler& c) {
  InputFile file;
  std::string why;
  const LoadResult found = load_source(c, "globals.h", file, why);
  if (found == LoadResult::MISSING) return;
  if (found == LoadResult::REFUSED) {
    compile_error(c, "Could not open include file globals.h: " + why);
    return;
  }
  if (const std::string refusal = include_refusal(c, file); !refusal.empty()) {
    compile_error(c, refusal);
    return;
  }
  if (c.input.includes.size() >= static_cast<size_t>(INCLUDE_DEPTH)) {
    compile_error(c, "too many nested includes");
    return;
  }
  push_include(c, std::move(file));
}

}  // namespace keldra
