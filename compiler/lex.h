// Matching helpers over the current source line.
#pragma once

#include <string>

namespace keldra {

struct Compiler;

// Underscore counts as a letter, so a name may begin with it; only ASCII letters qualify, never
// bytes above 127.
inline bool is_letter(int ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_';
}
inline bool is_digit(int ch) { return ch >= '0' && ch <= '9'; }
inline bool is_alnum(int ch) { return is_letter(ch) || is_digit(ch); }
inline bool is_blank(int ch) { return ch == ' ' || ch == '\t'; }

bool match_text(Compiler& c, const char* text);
bool match_word(Compiler& c, const char* word, int length);
// The length is that of the whole word, so match_word(c, "int") compares three characters, and
// same_name's boundary test then rejects "integer" because 'e' follows.
inline bool match_word(Compiler& c, const char* word) {
  return match_word(c, word, static_cast<int>(std::char_traits<char>::length(word)));
}
int same_name(const char* a, const char* b, int length);
int prefix_length(const char* text, const char* start);
bool read_symbol_name(Compiler& c, std::string& buffer);

bool end_of_statement(Compiler& c);
void need_semicolon(Compiler& c);
void need_bracket(Compiler& c, const char* text);
void skip_token(Compiler& c);

}  // namespace keldra
