// Messages for C the dialect does not take, for calls the library cannot satisfy, and the
// one-line form of every message.
#include "diagnostics.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "compiler.h"

namespace keldra {

namespace {

struct Token {
  size_t begin = 0;
  size_t end = 0;
  std::string text;
};

// Tokens looked at from one place: this runs at every statement, so that a line of many
// statements (or of one that never ends) costs its length times this at most. Each finding
// is an error, so a construct looked at only in part is never taken for a right one.
constexpr size_t CONSTRUCT_TOKENS = 128;

// The tokens of one construct of the line from `from`: up to a ";" outside parentheses, or a
// "{" or "}" there. Names and numbers, quoted texts, "..." and single characters; the line
// after the construct is not read.
std::vector<Token> construct_from(const std::string& line, size_t from) {
  std::vector<Token> out;
  int depth = 0;
  size_t i = from;
  while (i < line.size() && out.size() < CONSTRUCT_TOKENS) {
    const int ch = line[i] & 0x7f;
    const size_t start = i;
    if (is_blank(ch)) {
      ++i;
      continue;
    }
    if (is_alnum(ch)) {
      while (i < line.size() && is_alnum(line[i] & 0x7f)) ++i;
    } else if (ch == '"' || ch == '\'') {
      ++i;
      while (i < line.size() && (line[i] & 0x7f) != ch) i += (line[i] == '\\') ? 2 : 1;
      i = std::min(i + 1, line.size());
    } else if (line.compare(i, 3, "...") == 0) {
      i += 3;
    } else {
      ++i;
    }
    Token t{start, i, line.substr(start, i - start)};
    if (depth == 0 && (t.text == "{" || t.text == "}")) break;
    out.push_back(std::move(t));
    const std::string& s = out.back().text;
    if (s == "(" || s == "[") ++depth;
    if ((s == ")" || s == "]") && depth > 0) --depth;
    if (depth == 0 && s == ";") break;
  }
  return out;
}

bool is_name(const Token& t) { return !t.text.empty() && is_letter(t.text[0] & 0x7f); }

enum WordKind { STORAGE, TYPE, FOREIGN_TYPE, NOT_A_WORD };

struct DeclWord {
  const char* word;
  WordKind kind;
  const char* message;  // for words the dialect lacks
};

// Words that may begin a declaration, with what is said about those the dialect lacks.
constexpr DeclWord kDeclWords[] = {
    {"static", STORAGE, nullptr},
    {"extern", STORAGE, nullptr},
    {"const", STORAGE, nullptr},
    {"register", STORAGE, nullptr},
    {"auto", STORAGE, nullptr},
    {"char", TYPE, nullptr},
    {"int", TYPE, nullptr},
    {"short", TYPE, nullptr},
    {"unsigned", TYPE, nullptr},
    {"signed", TYPE, nullptr},
    {"long", FOREIGN_TYPE,
     "'long' is not supported: int (16 bits) is the widest type; write int"},
    {"float", FOREIGN_TYPE,
     "'float' is not supported: there is no floating point; use int, for instance in fixed "
     "point (value * 256)"},
    {"double", FOREIGN_TYPE,
     "'double' is not supported: there is no floating point; use int, for instance in fixed "
     "point (value * 256)"},
    {"void", TYPE, nullptr},
    {"volatile", FOREIGN_TYPE,
     "'volatile' is not supported: every access is made as written; remove it"},
    {"inline", FOREIGN_TYPE, "'inline' is not supported: remove it"},
    {"bool", FOREIGN_TYPE, "'bool' is not supported: write int (0 is false, anything else true)"},
    {"uint8_t", FOREIGN_TYPE, "'uint8_t' is not a type here: write char (0 to 255)"},
    {"int8_t", FOREIGN_TYPE,
     "'int8_t' is not a type here: char is unsigned (0 to 255); write char or int"},
    {"uint16_t", FOREIGN_TYPE, "'uint16_t' is not a type here: write int (16 bits, signed)"},
    {"int16_t", FOREIGN_TYPE, "'int16_t' is not a type here: write int (16 bits)"},
    {"size_t", FOREIGN_TYPE, "'size_t' is not a type here: write int"},
    {"uint32_t", FOREIGN_TYPE,
     "'uint32_t' is not a type here: int (16 bits) is the widest type; write int"},
    {"int32_t", FOREIGN_TYPE,
     "'int32_t' is not a type here: int (16 bits) is the widest type; write int"},
};

// Foreign type words that stand for a byte: they become char, the others int.
bool byte_word(const std::string& word) {
  return word == "char" || word == "void" || word == "uint8_t" || word == "int8_t";
}

const DeclWord* decl_word(const Token& t) {
  for (const DeclWord& w : kDeclWords)
    if (t.text == w.word) return &w;
  return nullptr;
}

// Words that start a construct the dialect has nothing like; it is skipped whole.
struct SkippedWord {
  const char* word;
  const char* message;
};
constexpr SkippedWord kSkippedWords[] = {
    {"struct",
     "'struct' is not supported: use one array per field, indexed by the same number"},
    {"union", "'union' is not supported: use an int and take its bytes with & 255 and >> 8"},
    {"enum",
     "'enum' after a statement: declare it before the function or at the head of a block"},
};

struct Edit {
  size_t begin;
  size_t end;
  std::string text;
};

// A variable the rewritten line uses without declaring it; made a local static, so that the
// rest of the function finds it.
struct Stand_in {
  std::string name;
  int type;
  bool pointer;
};

struct Finding {
  size_t at = 0;  // where the caret goes
  std::string message;
  std::vector<Edit> edits;
  bool skip_construct = false;
  std::vector<Stand_in> declare = {};
};

// The names a declaration's declarators give, with their types; false when one is an array.
bool declarators(const std::vector<Token>& t, size_t from, int type, std::vector<Stand_in>& out) {
  int depth = 0;
  bool pointer = false, named = false;
  for (size_t i = from; i < t.size(); ++i) {
    const std::string& s = t[i].text;
    if (s == "(" || s == "{") ++depth;
    if ((s == ")" || s == "}") && depth > 0) --depth;
    if (depth > 0) continue;
    if (s == "[") return false;
    if (s == ",") pointer = named = false;
    if (s == "*") pointer = true;
    if (is_name(t[i]) && !named && !decl_word(t[i])) {
      out.push_back({s, type, pointer});
      named = true;
    }
    if (s == "=") named = true;
    if (s == ";") break;
  }
  return true;
}

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}

// The index of the ")" that closes the "(" at index open, or the end.
size_t closing_paren(const std::vector<Token>& t, size_t open) {
  int depth = 0;
  for (size_t i = open; i < t.size(); ++i) {
    if (t[i].text == "(") ++depth;
    if (t[i].text == ")" && --depth == 0) return i;
  }
  return t.size();
}

// The dialect's type word for a run of declaration words: char when "char" is among them,
// else int.
std::string dialect_type(const std::vector<Token>& t, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (byte_word(t[i].text)) return "char";
  return "int";
}

// The foreign type words that are no keywords of C but names a header (or the program) may
// declare.
bool library_type_name(const std::string& word) {
  return word == "bool" || (word.size() > 2 && word.compare(word.size() - 2, 2, "_t") == 0);
}

// A type word that stays out (long, float, ...) at t[i]: reported, and made int or char.
void foreign_word(const std::vector<Token>& t, size_t i, std::vector<Finding>& found) {
  const DeclWord* w = decl_word(t[i]);
  if (!w || w->kind != FOREIGN_TYPE) return;
  found.push_back({t[i].begin, w->message,
                   {{t[i].begin, t[i].end, byte_word(t[i].text) ? "char" : "int"}}, false});
}

// A declaration that begins at t[0] with a declaration word; place tells functions apart.
void declaration(const std::vector<Token>& t, Place place, std::vector<Finding>& found) {
  size_t words = 0;
  while (words < t.size() && decl_word(t[words])) ++words;
  size_t after = words;
  while (after < t.size() && t[after].text == "*") ++after;
  if (place == Place::STATEMENT && words > 0 && decl_word(t[0])->kind != FOREIGN_TYPE) {
    // declared after a statement: the names are made all the same and the rest is kept as an
    // expression (the initialisers become assignments)
    Finding f{t[0].begin,
              "declaration after a statement: declarations go at the head of a block, before "
              "its first statement ({ int i; ... i = 0; ...)",
              {}, false};
    const int type = dialect_type(t, 0, words) == "char" ? TY_CHAR : TY_INT;
    if (declarators(t, words, type, f.declare) && t[words - 1].text != "static")
      f.edits.push_back({t[0].begin, t[words - 1].end, ""});
    else
      f.skip_construct = true;
    found.push_back(f);
    return;
  }
  const bool function = place == Place::TOP && after + 1 < t.size() && is_name(t[after]) &&
                        t[after + 1].text == "(";
  if (function) {
    // typed functions and prototypes compile; only the types that stay out are reported
    const size_t close = closing_paren(t, after + 1);
    for (size_t i = 0; i < close && i < t.size(); ++i)
      foreign_word(t, i, found);
    return;
  }
  // variables: words the dialect lacks become its own type word
  for (size_t i = 0; i < words; ++i) {
    const DeclWord* w = decl_word(t[i]);
    if (w->kind != FOREIGN_TYPE) continue;
    // the storage words stay, the type words become one of the dialect's
    std::vector<std::string> kept;
    bool bytes = false;
    for (size_t k = 0; k < words; ++k) {
      if (decl_word(t[k])->kind == STORAGE) kept.push_back(t[k].text);
      bytes |= byte_word(t[k].text);
    }
    kept.push_back(bytes ? "char" : "int");
    found.push_back({t[i].begin, w->message, {{t[0].begin, t[words - 1].end, join(kept, " ")}},
                     false});
    break;
  }
}

std::vector<Finding> findings(const std::vector<Token>& t, Place place) {
  std::vector<Finding> found;
  if (t.empty()) return found;
  for (const SkippedWord& w : kSkippedWords)
    if (t[0].text == w.word) return {{t[0].begin, w.message, {}, true}};
  if (decl_word(t[0])) {
    declaration(t, place, found);
  } else if (place == Place::TOP && is_name(t[0]) && t.size() > 1 && t[1].text == "(") {
    const size_t close = closing_paren(t, 1);
    for (size_t i = 2; i < close && i < t.size(); ++i) foreign_word(t, i, found);
  } else if (t[0].text == "typedef") {
    // the name a typedef declares is the program's own, whatever it is called
    for (size_t i = 1; i < t.size(); ++i)
      if (!(i + 1 < t.size() && t[i + 1].text == ";" && library_type_name(t[i].text)))
        foreign_word(t, i, found);
  } else if (t[0].text == "for" && t.size() > 2 && t[1].text == "(" && decl_word(t[2])) {
    for (size_t i = 2; i < t.size() && t[i].text != ";"; ++i) foreign_word(t, i, found);
  }
  // casts: "(" type words and stars ")" before an operand, not after a name (a call) or sizeof
  if (place != Place::TOP)
    for (size_t i = 0; i + 2 < t.size(); ++i) {
      if (t[i].text != "(" || !decl_word(t[i + 1])) continue;
      if (i > 0 && (is_name(t[i - 1]) || t[i - 1].text == ")" || t[i - 1].text == "]")) continue;
      size_t k = i + 1;
      while (k < t.size() && (decl_word(t[k]) || t[k].text == "*")) ++k;
      if (k + 1 >= t.size() || t[k].text != ")") continue;
      bool foreign = false;
      for (size_t w = i + 1; w < k; ++w)
        foreign |= decl_word(t[w]) && decl_word(t[w])->kind == FOREIGN_TYPE;
      if (!foreign) continue;  // casts to char, int, unsigned, signed, void and pointers compile
      std::string cast = "(";
      for (size_t w = i + 1; w < k; ++w)
        cast += (w > i + 1 && t[w].text != "*" ? " " : "") + t[w].text;
      cast += ")";
      found.push_back({t[i].begin,
                       "cast to a type the compiler lacks: " + cast + " (char, int, unsigned, "
                       "signed, void and pointers to them are taken); remove it",
                       {{t[i].begin, t[k].end, ""}}, false});
      i = k;
    }
  return found;
}

// Skips the construct up to its ";" outside braces, across lines.
void skip_construct(Compiler& c) {
  int depth = 0;
  for (;;) {
    const int ch = read_char(c);
    if (ch == 0) return;
    if (ch == '{') ++depth;
    if (ch == '}' && depth > 0 && --depth == 0 && (skip_blanks(c), cur_char(c) != ';'))
      continue;
    if (ch == ';' && depth == 0) return;
  }
}

void report_at(Compiler& c, size_t at, const std::string& message) {
  const size_t pos = c.input.src_pos;
  c.input.src_pos = at;
  compile_error(c, message);
  c.input.src_pos = pos;
}

std::string block(const std::string& kind, const std::string& file, int line,
                  const std::string& text, size_t pos, const std::string& message) {
  std::string out = "; " + kind + ": " + file + "(" + std::to_string(line) + ")\n;" + text + "\n;";
  for (size_t i = 0; i < std::min(pos, text.size()); ++i) out.push_back(text[i] == '\t' ? '\t' : ' ');
  return out + "^\n;******  " + message + "  ******\n";
}

void warning(Compiler& c, const std::string& file, int line, const std::string& text, size_t pos,
             const std::string& message) {
  const std::string b = block("WARNING", file, line, text, pos, message);
  if (c.console) *c.console << b;
  // the text is assembled: the copy of the line is cut to what the assembler reads
  const std::string cut = text.substr(0, ASSEMBLER_LINE_MAX - 1);
  if (c.input.output_open)
    out_text(c, block("WARNING", file, line, cut, std::min(pos, cut.size()), message));
  if (c.env && c.env->err) *c.env->err << file << ":" << line << ": warning: " << message << "\n";
}

// An error found at the end of the file, at the place it belongs to.
void error_at(Compiler& c, const PendingCall& call, const std::string& message) {
  const std::string b = block("ERROR", call.file, call.line, call.text, call.pos, message);
  if (c.console) *c.console << b;
  out_text(c, b);
  ++c.input.errors_in_file;
  if (c.env && c.env->err) *c.env->err << call.file << ":" << call.line << ": error: " << message << "\n";
}

void warning_here(Compiler& c, const std::string& message) {
  warning(c, current_file_name(c), c.input.src_line_no, c.input.src_line, c.input.src_pos,
          message);
}

bool read_text_file(const std::string& path, std::string& text) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return static_cast<bool>(in) || in.eof();
}

// The list that ships with the library: in the include directories, else in the folder the
// programs install the library to.
bool load_library_list(Compiler& c, std::string& text) {
  std::vector<std::string> places = c.preproc.include_path;
  if (c.env && !c.env->self_path.empty()) {
    const std::filesystem::path self(c.env->self_path);
    places.push_back((self.parent_path() / ".." / "share" / "wright" / "pce").string() + "/");
  }
  // the first folder with a library is the one the assembler takes; one without a list is
  // not checked against
  std::error_code ec;
  for (const std::string& dir : places) {
    if (dir.empty()) continue;
    if (read_text_file(dir + "library.names", text)) return true;
    if (std::filesystem::is_regular_file(dir + "startup.asm", ec)) return false;
  }
  return false;
}

// The name a line of the generated text defines, into `out`: a label at the start of the line
// ("_name:", "_name" then a blank, "_name=") or a procedure (".proc _name"); C names carry
// the "_".
void add_defined_name(const std::string& line, std::set<std::string>& out) {
  size_t at = 0;
  while (at < line.size() && is_blank(line[at])) ++at;
  const bool proc = line.compare(at, 5, ".proc") == 0 || line.compare(at, 5, ".PROC") == 0;
  if (proc) {
    at += 5;
    while (at < line.size() && is_blank(line[at])) ++at;
  } else {
    at = 0;
  }
  if (at + 1 >= line.size() || line[at] != '_') return;
  size_t end = at + 1;
  while (end < line.size() && is_alnum(line[end] & 0x7f)) ++end;
  if (end + 1 < line.size() && line[end] == '.' && is_digit(line[end + 1] & 0x7f))
    while (++end < line.size() && is_digit(line[end] & 0x7f)) {
    }
  if (proc || end == line.size() || line[end] == ':' || is_blank(line[end]) ||
      line[end] == '=' || line[end] == '\r')
    out.insert(line.substr(at + 1, end - at - 1));
}

}  // namespace

bool check_unsupported_forms(Compiler& c, Place place) {
  InputState& in = c.input;
  if (!in.c_mode || in.src_pos >= in.src_line.size() || in.src_line[in.src_pos] == '#')
    return false;
  std::vector<Token> t = construct_from(in.src_line, in.src_pos);
  // a name the program has made a typedef of (uint8_t, size_t, ...) is a type like any other
  for (Token& token : t)
    if (c.ctypes.typedefs.count(token.text)) token.text = "typedef name";
  std::vector<Finding> found = findings(t, place);
  if (found.empty()) return false;
  report_at(c, found.front().at, found.front().message);
  for (const Stand_in& v : found.front().declare)
    if (!find_local(c, v.name))
      add_local(c, v.name, v.pointer ? ID_POINTER : ID_VARIABLE, v.type,
                v.pointer || v.type == TY_INT ? 2 : 1, SC_LOCAL_STATIC);
  if (found.front().skip_construct) {
    skip_construct(c);
    return true;
  }
  // every form of the construct is put right; only the first was reported
  std::vector<Edit> edits;
  for (const Finding& f : found) edits.insert(edits.end(), f.edits.begin(), f.edits.end());
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
  size_t limit = in.src_line.size();
  for (const Edit& e : edits) {
    if (e.end > limit) continue;  // overlaps one already made
    in.src_line.replace(e.begin, e.end - e.begin, e.text);
    limit = e.begin;
  }
  return false;
}

void name_cut(Compiler& c, const std::string& kept) {
  if (!c.diagnostics.cut_names.insert(kept).second) return;
  warning_here(c, "name longer than " + std::to_string(NAME_SIGNIFICANT) +
                      " characters: only " + kept + " is kept");
}

void check_call(Compiler& c, const std::string& name, int count, const FastcallDecl* form) {
  if (form && (form->flags & FC_NOCALL)) return;
  const InputState& in = c.input;
  const std::string entry = form ? name + "." + std::to_string(count) : name;
  c.diagnostics.calls.push_back({name, count, entry, current_file_name(c), in.src_line_no,
                                 in.src_line, in.src_pos});
}

void check_library_clash(Compiler& c, const std::string& name) {
  DiagnosticState& d = c.diagnostics;
  if (!d.library_read) {
    d.library_read = true;
    std::string list;
    if (load_library_list(c, list))
      for (const auto& [entry, counts] : library_entries(list)) d.library_names.insert(entry);
  }
  if (d.library_names.count(name))
    compile_error(c, "the run-time library has its own _" + name + " (a register, a routine or a table): give the global " + name + " another name");
}

void report_calls(Compiler& c) {
  std::vector<PendingCall> calls = std::move(c.diagnostics.calls);
  c.diagnostics.calls.clear();
  std::string list;
  if (calls.empty() || !load_library_list(c, list)) return;
  const std::map<std::string, std::set<int>> library = library_entries(list);
  // read back from the file written so far; unread, nothing can be told
  std::set<std::string> defined;
  if (!c.output.for_each_line([&](const std::string& line) { add_defined_name(line, defined); }))
    return;
  for (const PendingCall& call : calls) {
    if (defined.count(call.entry)) continue;
    const auto entry = library.find(call.entry);
    if (call.entry != call.name) {
      if (entry == library.end())
        warning(c, call.file, call.line, call.text, call.pos,
                call.name + " with " + std::to_string(call.count) +
                    " arguments is not in the library (it has no entry " + call.entry + ")");
      continue;
    }
    // the numbers of arguments the library takes the function with
    std::set<int> counts;
    for (int k = 0; k <= 8; ++k)
      if (find_fastcall(c, call.name, k)) counts.insert(k);
    const bool plain = entry != library.end();
    if (plain && entry->second.empty()) continue;  // it does not say
    if (plain) counts.insert(entry->second.begin(), entry->second.end());
    if (!counts.empty() && !counts.count(call.count)) {
      std::vector<std::string> numbers;
      for (int k : counts) numbers.push_back(std::to_string(k));
      std::string text = numbers.back();
      if (numbers.size() > 1) {
        numbers.pop_back();
        text = join(numbers, ", ") + " or " + text;
      }
      error_at(c, call, call.name + " takes " + text + " argument" + (text == "1" ? "" : "s") +
                          ", not " + std::to_string(call.count));
    } else if (!plain) {
      if (const SymbolEntry* e = find_global(c, call.name); e && e->ident != ID_FUNCTION) continue;
      warning(c, call.file, call.line, call.text, call.pos,
              call.name + " is not defined in this file (in C or #asm) nor in the library: check "
                          "the name, or define it");
    }
  }
}

void warning_at_cursor(Compiler& c, const std::string& message) { warning_here(c, message); }

void editor_line(Compiler& c, const char* kind, const std::string& message) {
  if (!c.env || !c.env->err) return;
  *c.env->err << current_file_name(c) << ":" << c.input.src_line_no << ": " << kind << ": "
              << message << "\n";
}

std::map<std::string, std::set<int>> library_entries(const std::string& text) {
  std::map<std::string, std::set<int>> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name;
    if (!(words >> name)) continue;
    std::set<int>& counts = out[name];
    for (int n; words >> n;) counts.insert(n);
  }
  return out;
}

}  // namespace keldra
