// The line reader, character access, matching helpers, output helpers and the error block.
#include <gtest/gtest.h>

#include <sstream>

#include "compiler.h"
#include "harness.h"

using namespace keldra;

namespace {

// A compiler reading `text` as its main file, with the output open.
struct Reader {
  Compiler c;
  std::ostringstream console;
  explicit Reader(const std::string& text, const std::string& name = "main.c") {
    c.console = &console;
    c.input.file_name = name;
    c.input.main_file.name = name;
    c.input.main_file.data = text;
    c.input.main_open = true;
    c.input.output_open = true;
  }
  // Every line read_line gives, with its number, until the end of the main file.
  std::vector<std::pair<int, std::string>> lines() {
    std::vector<std::pair<int, std::string>> out;
    for (int guard = 0; guard < 10000; ++guard) {
      read_line(c);
      if (main_at_end(c)) break;
      out.emplace_back(c.input.src_line_no, c.input.src_line);
    }
    return out;
  }
  void set_line(const std::string& line, size_t pos = 0) {
    c.input.src_line = line;
    c.input.src_pos = pos;
  }
};

using Lines = std::vector<std::pair<int, std::string>>;

TEST(ReadLine, LineEndsAndPhysicalLineNumbers) {
  struct Case {
    const char* what;
    std::string text;
    Lines expected;
  } cases[] = {
      {"line feeds", "a\nb\n", {{1, "a"}, {2, "b"}}},
      {"carriage return and line feed count once", "a\r\nb\r\n\r\nc", {{1, "a"}, {2, "b"}, {4, "c"}}},
      {"lone carriage returns", "a\rb\r", {{1, "a"}, {2, "b"}}},
      {"empty lines skipped but counted", "\n\nx\n", {{3, "x"}}},
      {"blank-only line is a line", "  \t\nx", {{1, "  \t"}, {2, "x"}}},
      {"last line without line end", "int a;", {{1, "int a;"}}},
      {"empty file", "", {}},
  };
  for (auto& tc : cases) {
    Reader r(tc.text);
    EXPECT_EQ(r.lines(), tc.expected) << tc.what;
    EXPECT_EQ(r.c.input.src_line, "") << tc.what;
  }
}

TEST(ReadLine, LongLinesStayWholeUpToTheLimit) {
  const std::string longest(MAX_LINE_LENGTH, 'x');
  Reader ok(longest + "\nend\n");
  EXPECT_EQ(ok.lines(), (Lines{{1, longest}, {2, "end"}}));
  EXPECT_EQ(ok.c.input.errors_in_file, 0);

  // One character more is reported, and the rest of that physical line never becomes a line.
  Reader over(longest + "yz\nend\n");
  EXPECT_EQ(over.lines(), (Lines{{1, longest}, {2, "end"}}));
  EXPECT_EQ(over.c.input.errors_in_file, 1);
  EXPECT_NE(over.console.str().find("******  line too long  ******"), std::string::npos);
}

// Include files that include others many times over multiply the lines read; a run stops at a
// limit far above any real program (shown here with a low one).
TEST(ReadLine, LinesReadPerFileAreBounded) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "x" + std::to_string(i) + "\n";
  Reader r(text);
  r.c.input.line_limit = 20;
  const Lines lines = r.lines();
  ASSERT_EQ(lines.size(), 21u);  // the line over the limit is still given, then the end
  EXPECT_EQ(lines.back().second, "x20");
  EXPECT_TRUE(main_at_end(r.c));
  EXPECT_EQ(r.c.input.errors_in_file, 1);
  EXPECT_NE(r.console.str().find("more than 20 lines read with the include files"), std::string::npos);
}

// Byte $80 once counted as NUL too (its low seven bits are zero), so UTF-8 text did not compile.
TEST(ReadLine, OnlyByteZeroIsANulByte) {
  Reader r(std::string("in\0t a;\n\x80\n", 10));
  EXPECT_EQ(r.lines(), (Lines{{1, "int a;"}, {2, "\x80"}}));
  EXPECT_EQ(r.c.input.errors_in_file, 1);
  EXPECT_NE(r.console.str().find("null character in line"), std::string::npos);

  Reader top("\x80x\n");
  read_line(top.c);
  EXPECT_EQ(cur_char(top.c), 0x80);  // not the end of the line
  EXPECT_EQ(next_char(top.c), 'x');
  skip_blanks(top.c);
  EXPECT_EQ(top.c.input.src_pos, 0u);

  // UTF-8 with a $80 byte (\xCF\x80 is pi, \xC3\x80 is A grave) in comments and strings.
  const auto utf8 = keldra_test::compile_source(
      "/* \xCF\x80 \xC3\x80 */\nchar *s;\nmain() { s = \"\xC3\x80\xCF\x80 x\"; }\n");
  EXPECT_EQ(utf8.status, 0) << utf8.console;
  EXPECT_NE(utf8.console.find("No errors"), std::string::npos);
}

// Each error block repeats its line, so errors without end once filled the disk.
TEST(ErrorBlock, AFileStopsAtTheErrorLimit) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "int a" + std::to_string(i) + "\nint a" + std::to_string(i) + ";\n";
  text += std::string(4000, '1') + "\n";
  const auto r = keldra_test::compile_source(text);
  size_t blocks = 0;
  for (size_t at = 0; (at = r.console.find("; ERROR: ", at)) != std::string::npos; ++at) ++blocks;
  EXPECT_EQ(blocks, static_cast<size_t>(MAX_ERRORS_PER_FILE));
  EXPECT_NE(r.console.find(";******  100 errors in test.c, the rest of the file is not compiled  ******\n"),
            std::string::npos);
  EXPECT_NE(r.generated.find("\n;100 error(s) in compilation\n"), std::string::npos);
  EXPECT_EQ(r.status, 1);
  EXPECT_LT(r.generated.size(), 100000u);

  // One long line of bad tokens: no more than the limit either.
  std::string ones;
  for (int i = 0; i < 2000; ++i) ones += "1 ";
  const auto line = keldra_test::compile_source("main() {\n" + ones + "\n}\n");
  EXPECT_LT(line.console.size(), 110u * 4200u);
  EXPECT_EQ(line.status, 1);

  // One message for a run of bad tokens on a line, as the rest follows from the first.
  std::string some;
  for (int i = 0; i < 60; ++i) some += "1 ";
  const auto run = keldra_test::compile_source("main() {\n" + some + "\n}\n");
  size_t on_line = 0;
  for (size_t at = 0; (at = run.console.find("; ERROR: test.c(2)", at)) != std::string::npos; ++at)
    ++on_line;
  EXPECT_EQ(on_line, 1u) << run.console.substr(0, 2000);
}

TEST(ReadLine, TopBitCharactersReadAsTheirLowSevenBits) {
  Reader r("\xC1\xE2\n");
  read_line(r.c);
  EXPECT_EQ(cur_char(r.c), 'A');
  EXPECT_EQ(next_char(r.c), 'b');
  EXPECT_EQ(take_char(r.c), 'A');
  EXPECT_EQ(take_char(r.c), 'b');
  EXPECT_EQ(take_char(r.c), 0);
  EXPECT_EQ(r.c.input.src_pos, 2u);  // no move at the end
  EXPECT_EQ(next_char(r.c), 0);
}

TEST(ReadLine, SourceLinesCopiedAsCommentsOnlyInCMode) {
  Reader r("a\nb\n");
  r.c.input.c_text = true;
  read_line(r.c);
  r.c.input.c_mode = false;
  read_line(r.c);
  EXPECT_EQ(r.c.output.text(), ";a\n");
}

void open_include(Compiler& c, const std::string& name, const std::string& text) {
  IncludeLevel level;
  level.file.name = name;
  level.file.data = text;
  level.saved_line_no = c.input.src_line_no;
  c.input.includes.push_back(std::move(level));
  c.input.src_line_no = 0;
}

TEST(ReadLine, IncludeEndRestoresTheLineCount) {
  Reader r("one\ntwo\nthree\n");
  read_line(r.c);
  open_include(r.c, "defs.h", "d1\nd2");
  Lines got;
  for (int i = 0; i < 4; ++i) {
    read_line(r.c);
    got.emplace_back(r.c.input.src_line_no, r.c.input.src_line);
  }
  // The last include line has no line end: it still counts in the include file, and the
  // count comes back with the next read.
  EXPECT_EQ(got, (Lines{{1, "d1"}, {2, "d2"}, {2, "two"}, {3, "three"}}));
  EXPECT_EQ(current_file_name(r.c), std::string("main.c"));
}

TEST(ReadLine, PushedBackLineComesAfterAnIncludeAndKeepsItsNumber) {
  Reader r("first\nint x;\nlast\n");
  read_line(r.c);
  read_line(r.c);
  ASSERT_EQ(r.c.input.src_line_no, 2);
  push_back_line(r.c);
  EXPECT_EQ(r.c.input.src_line, "");
  open_include(r.c, "globals.h", "g\n");
  EXPECT_EQ(r.lines(), (Lines{{1, "g"}, {2, "int x;"}, {3, "last"}}));
}

TEST(ReadLine, PushedBackLastLineIsReadAgainBeforeTheEnd) {
  Reader r("f()");
  read_line(r.c);
  push_back_line(r.c);
  EXPECT_EQ(r.lines(), (Lines{{1, "f()"}}));
}

TEST(CharacterAccess, ReadCharCrossesLinesAndEndsWithZero) {
  Reader r("ab\n\ncd");
  std::string got;
  for (int ch; (ch = read_char(r.c)) != 0;) got.push_back(static_cast<char>(ch));
  EXPECT_EQ(got, "abcd");
  EXPECT_TRUE(main_at_end(r.c));
  EXPECT_EQ(read_char(r.c), 0);
  EXPECT_EQ(read_raw_char(r.c), 0);
}

TEST(CharacterAccess, SkipBlanksStopsAtTheFirstNonBlankOnLaterLines) {
  Reader r(" \t\n   \n\t x");
  skip_blanks(r.c);
  EXPECT_EQ(cur_char(r.c), 'x');
  EXPECT_EQ(r.c.input.src_line_no, 3);
  take_char(r.c);
  skip_blanks(r.c);
  EXPECT_EQ(cur_char(r.c), 0);
  EXPECT_TRUE(main_at_end(r.c));
}

TEST(Matching, SameName) {
  struct Case {
    const char* a;
    const char* b;
    int length;
    int result;
  } cases[] = {
      {"int", "int", 3, 3},
      {"int", "int*", 3, 3},
      {"int", "integer", 3, 0},
      {"int", "int_x", 3, 0},
      {"abc", "abd", 25, 0},
      {"a", "a+b", 25, 1},
      {"abcdefghijklmnopqrstuvwxyA", "abcdefghijklmnopqrstuvwxyB", 25, 0},  // both go on after 25
      {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwxy", 25, 25},
      {"x", "", 25, 0},
  };
  for (const Case& tc : cases)
    EXPECT_EQ(same_name(tc.a, tc.b, tc.length), tc.result) << tc.a << " / " << tc.b;
}

TEST(Matching, PrefixLength) {
  EXPECT_EQ(prefix_length("#asmdef x", "#asm"), 4);
  EXPECT_EQ(prefix_length("#as", "#asm"), 0);
  EXPECT_EQ(prefix_length("abc", ""), 0);
}

TEST(Matching, WordsAndTexts) {
  struct Case {
    const char* line;
    const char* word;
    bool matched;
    int next;  // character after the match (or at the start when not matched)
  } cases[] = {
      {"int x", "int", true, 'x'},
      {"int*p", "int", true, '*'},
      {"int_x", "int", false, 'i'},
      {"integer", "int", false, 'i'},
      {"  \tint", "int", true, 0},
      {"char", "int", false, 'c'},
  };
  for (const Case& tc : cases) {
    Reader r("");
    r.set_line(tc.line);
    EXPECT_EQ(match_word(r.c, tc.word), tc.matched) << tc.line;
    skip_blanks(r.c);
    EXPECT_EQ(cur_char(r.c), tc.next) << tc.line;
  }
  Reader r("");
  r.set_line("#asmdef");
  EXPECT_TRUE(match_text(r.c, "#asm"));  // no word boundary
  EXPECT_EQ(cur_char(r.c), 'd');
  r.set_line(" \t;");
  EXPECT_TRUE(match_text(r.c, ";"));
  r.set_line("\v;");  // other control characters are not blanks
  EXPECT_FALSE(match_text(r.c, ";"));
  EXPECT_EQ(r.c.input.src_pos, 0u);
}

TEST(Matching, SymbolNamesAndBadTokens) {
  Reader r("");
  std::string name;
  r.set_line("  _a1b2+c");
  EXPECT_TRUE(read_symbol_name(r.c, name));
  EXPECT_EQ(name, "_a1b2");
  EXPECT_EQ(cur_char(r.c), '+');
  r.set_line("9abc");
  EXPECT_FALSE(read_symbol_name(r.c, name));
  EXPECT_EQ(r.c.input.src_pos, 0u);
  skip_token(r.c);  // the digit and the name characters after it, then blanks
  EXPECT_EQ(cur_char(r.c), 0);
  r.set_line("+abc  )");
  skip_token(r.c);
  EXPECT_EQ(cur_char(r.c), ')');
}

TEST(StatementChecks, SemicolonBracketAndEnd) {
  Reader r("");
  r.set_line("  ;");
  EXPECT_TRUE(end_of_statement(r.c));
  need_semicolon(r.c);
  EXPECT_EQ(r.c.input.errors_in_file, 0);
  r.set_line("x");
  EXPECT_FALSE(end_of_statement(r.c));
  need_semicolon(r.c);
  EXPECT_EQ(r.c.input.errors_in_file, 1);
  r.c.output.open_in_memory();
  need_bracket(r.c, ")");
  EXPECT_EQ(r.c.input.errors_in_file, 2);
  const std::string& out = r.c.output.text();
  ASSERT_GE(out.size(), 3u);
  EXPECT_NE(out.find("******  missing bracket  ******\n;)\n"), std::string::npos) << out;
  Reader at_end("");
  EXPECT_TRUE(end_of_statement(at_end.c));
}

TEST(Output, Helpers) {
  Reader r("");
  out_char(r.c, 'a');
  out_char(r.c, 0);
  out_tab(r.c);
  out_comment_mark(r.c);
  out_prefix(r.c);
  out_newline(r.c);
  out_tab_text(r.c, "x");
  out_line(r.c, ".code");
  out_name(r.c, "main");
  out_decimal(r.c, -12);
  out_hex(r.c, 0x1f, 4);
  out_hex(r.c, 255, 0);
  out_label(r.c, 7);
  EXPECT_EQ(r.c.output.text(), "a\t;_\n\tx\t.code\n_main-12$001F$FFLL7");
  r.console.str("");
  console_text(r.c, "No errors");
  EXPECT_EQ(r.console.str(), "\nNo errors");
}

TEST(ErrorBlock, CaretUnderTheColumnWithTabsKept) {
  Reader r("");
  r.c.input.src_line_no = 3;
  r.set_line("\tint\tx = y;", 8);
  compile_error(r.c, "undeclared variable");
  const std::string block =
      "; ERROR: main.c(3)\n"
      ";\tint\tx = y;\n"
      ";\t   \t   ^\n"
      ";******  undeclared variable  ******\n";
  EXPECT_EQ(r.console.str(), block);
  EXPECT_EQ(r.c.output.text(), block);
  EXPECT_EQ(r.c.input.errors_in_file, 1);
}

TEST(ErrorBlock, NamesTheInnermostIncludeFile) {
  Reader r("main();\n");
  open_include(r.c, "lib/defs.h", "a\nb\n0123456789z\n");
  for (int i = 0; i < 3; ++i) read_line(r.c);
  r.c.input.src_pos = 10;
  EXPECT_EQ(error_block(r.c, "syntax error"),
            "; ERROR: lib/defs.h(3)\n;0123456789z\n;          ^\n;******  syntax error  ******\n");
}

TEST(ErrorBlock, WithoutOutputItIsAnUncountedInternalError) {
  Reader r("");
  r.c.input.output_open = false;
  compile_error(r.c, "illegal symbol name");
  EXPECT_EQ(r.console.str(), "internal error : illegal symbol name\n");
  EXPECT_EQ(r.c.input.errors_in_file, 0);
  EXPECT_EQ(r.c.output.text(), "");
}

}  // namespace
