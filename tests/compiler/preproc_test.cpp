// Preprocessor: conditional sections, line rewriting, the macro table, include files along the
// path, assembler blocks and equates, and what bad input gets.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "compiler.h"
#include "harness.h"

using namespace keldra;
using keldra_test::compile_source;

namespace {

// Reads a main file through the preprocessor, line by line, with an open output.
struct Reader {
  Compiler c;
  std::ostringstream console;

  explicit Reader(const std::string& text, const std::vector<std::string>& defines = {}) {
    c.console = &console;
    c.input.file_name = "test.c";
    c.input.main_file.name = "test.c";
    c.input.main_file.data = text;
    c.input.main_open = true;
    c.input.output_open = true;
    for (const auto& d : defines) define_from_text(c, d);
  }
  // The lines the parser would see, until the end of the main file.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (int guard = 0; guard < 1000; ++guard) {
      preprocess(c);
      if (c.input.src_line.empty() && main_at_end(c)) break;
      out.push_back(c.input.src_line);
    }
    return out;
  }
  std::string first() {
    auto all = lines();
    return all.empty() ? "" : all.front();
  }
  int errors() const { return c.input.errors_in_file; }
  std::string output() const { return c.output.text(); }
};

struct RewriteCase {
  const char* line;
  const char* rewritten;
};

TEST(Rewrite, LinesAsTheParserSeesThem) {
  const std::vector<std::string> macros = {"N\t10", "A\tB", "B\t3", "E\t", "S\tint *"};
  const RewriteCase cases[] = {
      {"int a[N];", "int a[10];"},
      {"x = A;", "x = 3;"},  // two passes
      {"a  \t  b\t\tc", "a b c"},
      {"\t  x = 1;", " x = 1;"},
      {"NN = N1 + N;", "NN = N1 + 10;"},  // whole names only
      {"x = 0x1F + N;", "x = 0x1F + 10;"},
      {"s = \"N  /* not a comment */\";", "s = \"N  /* not a comment */\";"},
      {"s = \"a\\\"N\";", "s = \"a\\\"N\";"},
      {"c = 'N';", "c = 'N';"},
      {"c = '\\'';", "c = '\\'';"},
      {"a/* gone */b", "ab"},
      {"a /* x */ /* y */ b", "a   b"},
      {"a /* x */ N", "a 10"},  // the second pass meets the blanks again
      {"x = E;", "x = ;"},
      {"S p;", "int * p;"},
      {"abcdefghijklmnopqrstuvwxyz0123 = 1;", "abcdefghijklmnopqrstuvwxy = 1;"},
      // a number is kept whole, however long: cut, it would be another number
      {"x = 0x000000000000000000000000001F + N;", "x = 0x000000000000000000000000001F + 10;"},
      {"x = 00000000000000000000000000000012;", "x = 00000000000000000000000000000012;"},
      // directives: only #inc.../#def... and indented ones are rewritten
      {"#define M  N", "#define M 10"},
      {"#incspr(N, \"N.pcx\")", "#incspr(10, \"N.pcx\")"},
      {"#undef N", "#undef N"},
      {"#pragma  N", "#pragma  N"},
      {"  #undef N", " #undef 10"},
      {"#if N", "#if N"},
  };
  for (const auto& k : cases) {
    Reader r(k.line, macros);
    EXPECT_EQ(r.first(), k.rewritten) << k.line;
    EXPECT_EQ(r.errors(), 0) << k.line;
  }
}

TEST(Rewrite, CommentAcrossLinesJoinsTheTextAndCountsBothLines) {
  Reader r("a = 1 /* one\n two */ + 2;\nnext\n");
  preprocess(r.c);
  EXPECT_EQ(r.c.input.src_line, "a = 1  + 2;");
  EXPECT_EQ(r.c.input.src_line_no, 2);
  preprocess(r.c);
  EXPECT_EQ(r.c.input.src_line, "next");
  EXPECT_EQ(r.c.input.src_line_no, 3);
}

TEST(Rewrite, UnclosedQuotesAreClosedAndReported) {
  struct Case {
    const char* line;
    const char* rewritten;
    const char* message;
  } cases[] = {
      {"s = \"abc", "s = \"abc\"", "missing quote"},
      {"c = 'a", "c = 'a'", "missing apostrophe"},
      {"s = \"ab\\", "s = \"ab\\\"", "missing quote"},
  };
  for (const auto& k : cases) {
    Reader r(k.line);
    EXPECT_EQ(r.first(), k.rewritten) << k.line;
    EXPECT_EQ(r.errors(), 1) << k.line;
    EXPECT_NE(r.output().find(k.message), std::string::npos) << r.output();
  }
}

TEST(Rewrite, LongLinesAreReportedButKeepEveryCharacter) {
  // up to 4,095 characters a line is taken, before and after its macros are expanded
  const std::string ok(4095, '+');
  Reader r1(ok + "\n");
  EXPECT_EQ(r1.first(), ok);
  EXPECT_EQ(r1.errors(), 0);

  const std::string long_line = "a" + std::string(146, ' ') + "b" + std::string(147, 'c');
  Reader r2(long_line + "\n");
  EXPECT_EQ(r2.first(), "a b" + std::string(24, 'c'));  // names keep 25 characters
  EXPECT_EQ(r2.errors(), 0);

  Reader r4(std::string(4096, '+') + "\n");
  EXPECT_EQ(r4.first(), std::string(4095, '+'));
  EXPECT_EQ(r4.errors(), 1);
  EXPECT_NE(r4.output().find("line too long"), std::string::npos);

  // A macro that makes the line long: reported once, and the line is not compiled.
  Reader r3("x = W + W;\n", {"W\t" + std::string(2100, '7')});
  EXPECT_EQ(r3.first(), "");
  EXPECT_EQ(r3.errors(), 1);
  EXPECT_NE(r3.output().find("line too long"), std::string::npos);
  Reader r5("x = W;\n", {"W\t" + std::string(4000, '7')});
  EXPECT_EQ(r5.errors(), 0);
}

TEST(Rewrite, CommentOptionSwitchesSourceCopying) {
  Reader r("a; /* $C */\nb;\n/* $-C */ c;\nd;\n/* $X $C */\ne;\n/* $C- */\nf;\n");
  r.lines();
  EXPECT_EQ(r.output(), ";b;\n;/* $-C */ c;\n;e;\n;/* $C- */\n");
}

TEST(Conditional, SectionsKeepOrDropLines) {
  const char* text =
      "#ifdef A\n"
      "a1\n"
      "#else\n"
      "a2\n"
      "#endif\n"
      "#ifndef A\n"
      "  #ifdef B\n"
      "b1\n"
      "  #else\n"
      "b2\n"
      "  #endif\n"
      "#else\n"
      "c\n"
      "#endif\n"
      "#ifdef Z\n"
      "  #ifdef A\n"
      "z1\n"
      "  #else\n"  // the outer skip goes on
      "z2\n"
      "  #endif\n"
      "#endif\n"
      "#if A\n"
      "end\n";
  Reader with_a(text, {"A"});
  EXPECT_EQ(with_a.lines(), (std::vector<std::string>{"a1", "c", "#if A", "end"}));
  Reader with_b(text, {"B\t2"});
  EXPECT_EQ(with_b.lines(), (std::vector<std::string>{"a2", "b1", "#if A", "end"}));
  EXPECT_EQ(with_b.errors(), 0);
}

TEST(Conditional, UnmatchedElseAndEndifAreReported) {
  Reader r("#endif\n#else\nx\n");
  EXPECT_EQ(r.lines(), (std::vector<std::string>{"x"}));
  EXPECT_EQ(r.errors(), 2);
  EXPECT_NE(r.output().find("no matching #if..."), std::string::npos);
}

TEST(Macros, RedefiningUndefiningAndDuplicates) {
  // The second #define line reads "#define 1 2" once rewritten.
  auto r = compile_source("#define X 1\n#define X 2\n#undef X\n#define X 3\nint a[X];\n");
  EXPECT_NE(r.generated.find("******  illegal symbol name  ******"), std::string::npos);
  EXPECT_NE(r.generated.find("_a:\t\t.ds\t6"), std::string::npos) << r.generated;
  EXPECT_EQ(r.generated.find("Duplicate"), std::string::npos);

  auto d = compile_source("int a;\n", {"-S", "-DX=1", "-DX=2"});
  EXPECT_NE(d.console.find("internal error : Duplicate define\n"), std::string::npos) << d.console;

  // A name that is no macro is no error; #undef without a name is.
  auto u = compile_source("#undef nothing\n#undef\nint a;\n");
  EXPECT_NE(u.generated.find("illegal symbol name"), std::string::npos);
  EXPECT_NE(u.generated.find(";1 error(s)"), std::string::npos);
}

TEST(Macros, DeletedEntriesNeverMatchAndKeepTheirSpace) {
  Reader r("");
  define_from_text(r.c, "abc\t1");
  define_from_text(r.c, "abd\t2");
  const size_t used = r.c.preproc.macro_table.size();
  ASSERT_EQ(find_macro(r.c, "abc"), 4);
  ASSERT_NE(find_macro(r.c, "abd"), -1);
  r.c.input.src_line = "abc";
  r.c.input.src_pos = 0;
  do_undef(r.c);
  EXPECT_EQ(find_macro(r.c, "abc"), -1);
  EXPECT_NE(find_macro(r.c, "abd"), -1);
  EXPECT_EQ(find_macro(r.c, "%%%"), -1);
  EXPECT_EQ(r.c.preproc.macro_table.size(), used);
  EXPECT_EQ(r.c.preproc.macro_table.substr(0, 4), std::string("%%%\0", 4));
}

TEST(Macros, FullTableRefusesWholeEntries) {
  Reader r("");
  int n = 0;
  while (r.errors() == 0 && n < 10000) define_from_text(r.c, "m" + std::to_string(n++) + "\tvalue");
  const std::string& table = r.c.preproc.macro_table;
  EXPECT_LE(table.size(), static_cast<size_t>(MACRO_TABLE_SIZE));
  EXPECT_GE(table.size(), static_cast<size_t>(MACRO_TABLE_SIZE) - 16);
  EXPECT_NE(r.output().find("macro table full"), std::string::npos);
  // Every stored entry is whole: name, terminator, text, terminator.
  EXPECT_EQ(table.back(), '\0');
  const long last = find_macro(r.c, "m" + std::to_string(n - 2));
  ASSERT_GE(last, 0);
  EXPECT_STREQ(table.c_str() + last, "value");
  define_from_text(r.c, "more\t" + std::string(20, 'x'));
  EXPECT_EQ(find_macro(r.c, "more"), -1);
}

TEST(Macros, RecursiveDefinitionsEndWithAMessage) {
  const std::vector<std::vector<std::string>> sets = {
      {"a\tb", "b\ta"},
      {"a\ta"},
      {"a\ta a"},
      {"a\tb + 1", "b\tc", "c\t(a)"},
  };
  for (const auto& s : sets) {
    Reader r("x = a;\ny;\n", s);
    auto lines = r.lines();
    ASSERT_EQ(lines.size(), 2u) << s[0];
    EXPECT_EQ(lines[1], "y;");
    EXPECT_EQ(r.errors(), 1) << s[0] << "\n" << r.output();
    EXPECT_TRUE(r.output().find("recursive macro") != std::string::npos ||
                r.output().find("line too long") != std::string::npos)
        << r.output();
  }
  // A long chain is no recursion.
  std::vector<std::string> chain;
  for (int i = 0; i < 40; ++i) chain.push_back("m" + std::to_string(i) + "\tm" + std::to_string(i + 1));
  Reader r("x = m0;\n", chain);
  EXPECT_EQ(r.first(), "x = m40;");
  EXPECT_EQ(r.errors(), 0);
}

TEST(Macros, UnterminatedCommentEndsWithTheFile) {
  Reader r("a = 1; /* open\nstill\n");
  EXPECT_EQ(r.lines(), (std::vector<std::string>{"a = 1; "}));
  EXPECT_EQ(r.errors(), 1);
  EXPECT_NE(r.output().find("unterminated comment"), std::string::npos);
}

TEST(IncludePath, EntriesFromTheVariable) {
  struct Case {
    const char* value;
    std::vector<std::string> entries;
  } cases[] = {
      {"/a;b/", {"/a/", "b/"}},
      {"a;;;b", {"a/", "b/"}},
      {";a", {}},
      {"", {}},
      {"c:\\lib\\;d", {"c:/lib/", "d/"}},
      {"1;2;3;4;5;6;7;8;9;10;11", {"1/", "2/", "3/", "4/", "5/", "6/", "7/", "8/", "9/", "10/"}},
  };
  for (const auto& k : cases) {
    Compiler c;
    build_include_path(c, k.value);
    EXPECT_EQ(c.preproc.include_path, k.entries) << k.value;
  }
  Compiler c;
  build_include_path(c, nullptr);
  EXPECT_TRUE(c.preproc.include_path.empty());
}

// A run over in-memory files with PCE_INCLUDE set.
struct PathRun {
  std::string console;
  std::string generated;
  int status = 0;
};

PathRun run_with(const std::map<std::string, std::string>& files, const char* pce_include,
             std::vector<std::string> options = {"-S"}) {
  std::ostringstream out, err;
  RunEnv env;
  env.out = &out;
  env.err = &err;
  env.now = keldra_test::FIXED_EPOCH;
  if (pce_include) {
    env.pce_include = pce_include;
    env.has_pce_include = true;
  }
  env.read_source = [&files](const std::string& name, std::string& text) {
    auto it = files.find(name);
    if (it == files.end()) return false;
    text = it->second;
    return true;
  };
  PathRun run;
  env.write_output = [&run](const std::string&, const std::string& text) {
    run.generated = text;
    return true;
  };
  env.start_assembler = [](const std::vector<std::string>&) { return 0; };
  options.insert(options.begin(), "keldra");
  options.push_back("test.c");
  run.status = keldra::run(options, env);
  run.console = out.str();
  return run;
}

TEST(Include, FilesAlongThePathAndErrorsWithTheirNames) {
  const std::map<std::string, std::string> files = {
      {"test.c",
       "#include \"local.h\"\n"
       "#include <deep.h>\n"
       "int after;\n"
       "#endif\n"},
      {"local.h", "int from_local;\n"},
      {"lib/local.h", "int from_lib;\n"},
      {"lib/deep.h", "int from_deep;\n\n#endif\n"},
      {"other/deep.h", "int not_this;\n"},
  };
  PathRun r = run_with(files, "lib;other");
  EXPECT_NE(r.generated.find("_from_local:"), std::string::npos) << r.generated;
  EXPECT_EQ(r.generated.find("_from_lib:"), std::string::npos);
  EXPECT_NE(r.generated.find("_from_deep:"), std::string::npos);
  EXPECT_EQ(r.generated.find("_not_this:"), std::string::npos);
  EXPECT_NE(r.generated.find("; ERROR: lib/deep.h(3)\n;#endif\n;^\n;******  no matching #if...  ******"),
            std::string::npos)
      << r.generated;
  EXPECT_NE(r.generated.find("; ERROR: test.c(4)\n"), std::string::npos);
  EXPECT_EQ(r.status, 1);

  // "<name>" is looked for along the path only.
  PathRun only_path = run_with({{"test.c", "#include <local.h>\n"}, {"local.h", "int x;\n"}}, nullptr);
  EXPECT_NE(only_path.generated.find("******  Could not open include file  ******"),
            std::string::npos);
  // A path beginning with ";" has no directories.
  PathRun empty_path = run_with({{"test.c", "#include <d.h>\n"}, {"lib/d.h", "int x;\n"}}, ";lib");
  EXPECT_NE(empty_path.generated.find("Could not open include file"), std::string::npos);
}

TEST(Include, BadNamesDepthAndSelfInclusion) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"#include defs.h", "incorrect file name delimiter"},
      {"#include \"defs.h", "missing quote"},  // the rewrite closes it
      {"#include <defs.h", "file name delimiter missing"},
      {"#include \"nowhere.h\"", "Could not open include file"},
      {"#include \"self.h\"", "Repeated include file self.h"},
  };
  for (const auto& k : cases) {
    PathRun r = run_with({{"test.c", std::string(k.line) + "\nint x;\n"},
                      {"self.h", "#include \"self.h\"\nint s;\n"}},
                     nullptr);
    EXPECT_NE(r.generated.find(std::string("******  ") + k.message + "  ******"),
              std::string::npos)
        << k.line << "\n" << r.generated;
    EXPECT_NE(r.generated.find("_x:"), std::string::npos) << k.line;
  }
  // Three levels are allowed; the line count comes back after each.
  PathRun three = run_with({{"test.c", "#include \"a.h\"\nint x;\n#else\n"},
                        {"a.h", "#include \"b.h\"\n"},
                        {"b.h", "#include \"c.h\"\n"},
                        {"c.h", "int c;\n"}},
                       nullptr);
  EXPECT_NE(three.generated.find("_c:"), std::string::npos) << three.generated;
  EXPECT_EQ(three.generated.find("nested"), std::string::npos);
  EXPECT_NE(three.generated.find("; ERROR: test.c(3)\n"), std::string::npos);
}

// A cycle through many macros takes as many passes as there are macros; each pass must not
// walk the whole macro table for every name, or such lines take minutes.
TEST(Macros, LongCyclesAreFoundQuickly) {
  std::map<std::string, std::string> files;
  std::string text;
  const int n = 1500;
  for (int i = 0; i < n; ++i)
    text += "#define m" + std::to_string(i) + " m" + std::to_string((i + 1) % n) + "\n";
  for (int k = 0; k < 40; ++k)
    text += "int x" + std::to_string(k) + " = m0 + m0 + m0 + m0 + m0 + m0 + m0 + m0;\n";
  files["test.c"] = text;
  ASSERT_EXIT(
      {
        alarm(20);
        const PathRun r = run_with(files, nullptr);
        size_t found = 0;
        for (size_t at = 0; (at = r.generated.find("recursive macro", at)) != std::string::npos;
             ++at)
          ++found;
        std::_Exit(found == 40 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// A file that includes itself (or its includer) on a last line without a line end once
// looped forever: the file was closed before that line was compiled, so the depth never grew.
TEST(Include, CyclesAreRefusedWithOrWithoutALastLineEnd) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
  };
  const Case cases[] = {
      {"self, no line end", {{"test.c", "#include \"te\"\nint x;\n"}, {"te", "#include \"te\""}}},
      {"self, line end", {{"test.c", "#include \"te\"\nint x;\n"}, {"te", "#include \"te\"\n"}}},
      {"globals.h, no line end",
       {{"test.c", "int x;\nf() {}\n"}, {"globals.h", "#include \"globals.h\""}}},
      {"each other, no line end",
       {{"test.c", "#include \"a.h\"\nint x;\n"},
        {"a.h", "#include \"b.h\""},
        {"b.h", "#include \"a.h\""}}},
      {"each other, line end",
       {{"test.c", "#include \"a.h\"\nint x;\n"},
        {"a.h", "#include \"b.h\"\n"},
        {"b.h", "\n#include \"a.h\"\n"}}},
  };
  for (const Case& k : cases) {
    auto outcome_ok = [&k] {
      const PathRun r = run_with(k.files, nullptr);
      return r.generated.find("******  Repeated include file ") != std::string::npos &&
             r.generated.find("_x:") != std::string::npos && r.status == 1;
    };
    // In a child with an alarm, so a loop fails the test instead of hanging the suite.
    ASSERT_EXIT(
        {
          alarm(20);
          std::_Exit(outcome_ok() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "")
        << k.what;
  }
  // The last line of an include file is reported against that file.
  const PathRun r = run_with({{"test.c", "#include \"te\"\nint x;\n"}, {"te", "int a;\n#endif"}},
                             nullptr);
  EXPECT_NE(r.generated.find("; ERROR: te(2)\n"), std::string::npos) << r.generated;
  EXPECT_NE(r.generated.find("_x:"), std::string::npos);
}

// A file that includes itself k times once gave k^4 errors (and as many copies of its line)
// before the depth limit stopped it; now each of its own includes is one error.
TEST(Include, AnOpenFileIsNeverIncludedAgain) {
  std::string self;
  for (int i = 0; i < 12; ++i) self += "#include \"self.h\"\n";
  const PathRun r = run_with({{"test.c", "#include \"self.h\"\nint x;\n"}, {"self.h", self}}, nullptr);
  size_t found = 0;
  for (size_t at = 0; (at = r.generated.find("; ERROR: ", at)) != std::string::npos; ++at) ++found;
  EXPECT_EQ(found, 12u) << r.console.substr(0, 2000);
  EXPECT_NE(r.generated.find("******  Repeated include file self.h  ******"), std::string::npos);
  EXPECT_NE(r.generated.find("_x:"), std::string::npos);

  // The main file is open too, and the generated file is no input.
  const PathRun main = run_with({{"test.c", "#include \"test.c\"\nint x;\n"}}, nullptr);
  EXPECT_NE(main.generated.find("******  Repeated include file test.c  ******"), std::string::npos);
  const PathRun output = run_with({{"test.c", "#include \"test.s\"\nint x;\n"}, {"test.s", "int s;\n"}},
                                  nullptr);
  EXPECT_NE(output.console.find("include file test.s is the output file"), std::string::npos)
      << output.console;
  EXPECT_EQ(output.generated, "") << "the included file is not replaced";
  EXPECT_EQ(output.status, 1);

  // A file may still be included again once it is closed.
  const PathRun twice = run_with(
      {{"test.c", "#include \"a.h\"\n#include \"a.h\"\nint x;\n"}, {"a.h", "#undef N\n"}}, nullptr);
  EXPECT_EQ(twice.status, 0) << twice.console;
}

// An #ifdef or #ifndef never closed once skipped the rest of the file without a word.
TEST(Conditional, SectionsOpenAtTheEndOfTheFileAreReported) {
  const char* const open[] = {"#ifdef NOPE\nint x;\n", "#ifndef keldra\nint x;\n",
                              "#ifdef keldra\n#ifdef NOPE\n#endif\nint x;\n"};
  for (const char* text : open) {
    const PathRun r = run_with({{"test.c", text}}, nullptr);
    EXPECT_NE(r.console.find("******  #ifdef or #ifndef without #endif  ******"), std::string::npos)
        << text << r.console;
    EXPECT_EQ(r.status, 1) << text;
  }
  // Sections may open in an include file and close in the main file.
  const PathRun across = run_with({{"test.c", "#include \"a.h\"\nint x;\n#endif\n"}, {"a.h", "#ifdef keldra\n"}},
                                  nullptr);
  EXPECT_EQ(across.status, 0) << across.console;
}

TEST(Include, GlobalsHeaderComesBeforeTheTriggeringLine) {
  PathRun r = run_with({{"test.c", "int a;\nf() {}\n"}, {"globals.h", "int from_globals;\n"},
                    {"lib/globals.h", "int wrong;\n"}},
                   "lib");
  EXPECT_NE(r.generated.find("_from_globals:"), std::string::npos) << r.generated;
  PathRun none = run_with({{"test.c", "f() {}\n"}, {"lib/globals.h", "int wrong;\n"}}, "lib");
  EXPECT_EQ(none.generated.find("_wrong"), std::string::npos);
  EXPECT_EQ(none.status, 0);
}

TEST(AsmBlocks, TextPassesUnchanged) {
  auto r = compile_source(
      "#define N 5\n"
      "#asm\n"
      "  lda #N /* kept */\n"
      "   \n"
      "\n"
      "#ifdef N\n"
      "label:\n"
      "  #endasm trailing\n"
      "int x;\n");
  const std::string body = keldra_test::body_of(r.generated);
  EXPECT_NE(body.find("\t.code\n\n  lda #N /* kept */\n#ifdef N\nlabel:\n"), std::string::npos)
      << body;
  EXPECT_NE(body.find("_x:"), std::string::npos);
  EXPECT_EQ(r.status, 0);
}

TEST(AsmBlocks, InsideAFunctionTheQueueIsWrittenFirst) {
  auto r = compile_source("f() {\n  int x;\n  x = 1;\n#asm\n  nop\n#endasm\n  x = 2;\n}\n");
  EXPECT_NE(r.generated.find("\t__stwi_s\t1,0\n  nop\n\t__stwi_s\t2,0\n"), std::string::npos)
      << r.generated;
  EXPECT_EQ(r.status, 0);
}

TEST(AsmBlocks, EquatesAreWrittenAtOnce) {
  auto r = compile_source("#asmdef  VSYNC_RATE  60 ; per second\n#asmdef\nf() {}\n");
  const std::string body = keldra_test::body_of(r.generated);
  EXPECT_EQ(body.find("VSYNC_RATE\t= 60 ; per second\n"), 0u) << body;
  EXPECT_LT(body.find("VSYNC_RATE"), body.find(".include"));
  EXPECT_NE(body.find("illegal symbol name"), std::string::npos);
}

}  // namespace

namespace {

std::string seed(const std::string& name) {
  std::string here = __FILE__;
  std::ifstream in(here.substr(0, here.rfind("/tests/compiler/")) + "/tests/fuzz/compile_seeds/" +
                   name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The bad-input seeds of the fuzz corpus: each ends with its message, none hangs or crashes.
// Their first byte, a line feed, is the fuzz target's option byte (-O2).
TEST(BadInput, SeedsGiveTheirMessages) {
  struct Case {
    const char* file;
    const char* message;  // nullptr: no error is due
  } cases[] = {
      {"unterminated_comment.c", "unterminated comment"},
      {"endif_without_if.c", "no matching #if..."},
      {"recursive_macros.c", "recursive macro"},
      {"self_include.c", "Repeated include file test.c"},
      {"missing_include.c", "Could not open include file"},
      {"macro_table_full.c", "macro table full"},
      {"asm_without_end.c", nullptr},
      {"graphics_errors.c", "Unknown include directive"},
      {"quotes_and_names.c", "missing quote"},
  };
  for (const auto& k : cases) {
    const std::string text = seed(k.file);
    ASSERT_FALSE(text.empty()) << k.file;
    auto r = compile_source(text);
    if (k.message) {
      EXPECT_NE(r.generated.find(std::string("******  ") + k.message + "  ******"),
                std::string::npos)
          << k.file << "\n" << r.generated.substr(0, 3000);
      EXPECT_EQ(r.status, 1) << k.file;
    } else {
      EXPECT_EQ(r.status, 0) << k.file << "\n" << r.generated;
    }
  }
}

}  // namespace
