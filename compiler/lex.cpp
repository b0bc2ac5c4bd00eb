// Matching helpers over the current source line.
#include "lex.h"

#include <algorithm>

#include "compiler.h"

namespace keldra {

namespace {

const char* rest_of_line(Compiler& c) {
  const InputState& in = c.input;
  return in.src_line.c_str() + std::min(in.src_pos, in.src_line.size());
}

}  // namespace

int same_name(const char* a, const char* b, int length) {
  int i = 0;
  while (i < length && (a[i] & 0x7f) && (a[i] & 0x7f) == (b[i] & 0x7f)) ++i;
  // Equal only when neither name goes on with a name character at the stopping point.
  const int ca = a[i] & 0x7f;
  const int cb = b[i] & 0x7f;
  if (is_alnum(ca) || is_alnum(cb)) return 0;
  return i;
}

int prefix_length(const char* text, const char* start) {
  int i = 0;
  while (start[i]) {
    if ((text[i] & 0x7f) != (start[i] & 0x7f)) return 0;
    ++i;
  }
  return i;
}

// text at the current position, without a word boundary test
bool match_text(Compiler& c, const char* text) {
  skip_blanks(c);
  const int n = prefix_length(rest_of_line(c), text);
  if (n == 0) return false;
  c.input.src_pos += n;
  return true;
}

// a whole word: "int" matches "int*" but not "integer"
bool match_word(Compiler& c, const char* word, int length) {
  skip_blanks(c);
  const char* rest = rest_of_line(c);
  // Most tries fail on the first character; same_name would give 0 there too.
  if (length > 0 && (rest[0] & 0x7f) != (word[0] & 0x7f)) return false;
  const int n = same_name(word, rest, length);
  if (n == 0) return false;
  c.input.src_pos += n;
  while (is_alnum(cur_char(c))) ++c.input.src_pos;
  return true;
}

// name = letter alnum*
bool read_symbol_name(Compiler& c, std::string& buffer) {
  skip_blanks(c);
  if (!is_letter(cur_char(c))) return false;
  buffer.clear();
  while (is_alnum(cur_char(c))) buffer.push_back(static_cast<char>(take_char(c)));
  return true;
}

bool end_of_statement(Compiler& c) {
  skip_blanks(c);
  return cur_char(c) == ';' || (cur_char(c) == 0 && main_at_end(c));
}

void need_semicolon(Compiler& c) {
  if (!match_text(c, ";")) compile_error(c, "missing semicolon");
}

void need_bracket(Compiler& c, const char* text) {
  if (match_text(c, text)) return;
  compile_error(c, "missing bracket");
  out_comment_mark(c);
  out_text(c, text);
  out_newline(c);
}

void skip_token(Compiler& c) {
  read_char(c);
  while (is_alnum(cur_char(c))) take_char(c);
  skip_blanks(c);
}

}  // namespace keldra
