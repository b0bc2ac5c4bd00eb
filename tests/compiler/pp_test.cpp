// The tree front end's preprocessor: what a file becomes as tokens, its messages, and that
// macros which multiply each other end quickly with a message.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>

#include "compiler.h"

using namespace keldra;

namespace {

// The result of one preprocess_tokens call: the tokens it produced, everything written to the
// error stream, and its return value.
struct PpRun {
  std::vector<tree::Token> tokens;
  std::string errors;  // "file:line: error: ..." lines
  bool ok = false;

  // Joins the token texts with single spaces, so the expected strings compare token sequences and
  // not the source's own spacing. For example, "int a[N];" with N defined as 5 gives "int a [ 5 ]
  // ;".
  std::string text() const {
    std::string out;
    for (const tree::Token& t : tokens) {
      // Tokens after the End marker are never shown.
      if (t.kind == tree::Tok::End) break;
      if (!out.empty()) out.push_back(' ');
      out += t.text;
    }
    return out;
  }
};

// Runs the token preprocessor over in-memory files. read_source serves names from the map and
// returns false for any name it lacks, which is how a missing include is produced.
PpRun preprocess_files(const std::map<std::string, std::string>& files, const std::string& main = "t.c",
                       const std::vector<std::string>& defines = {}) {
  Compiler c;
  RunEnv env;
  std::ostringstream out, err;
  env.out = &out;
  env.err = &err;
  // The lambda holds files by reference. That is enough, because preprocess_tokens finishes before
  // this function returns.
  env.read_source = [&files](const std::string& name, std::string& text) {
    auto it = files.find(name);
    if (it == files.end()) return false;
    text = it->second;
    return true;
  };
  c.env = &env;
  // Console text goes to out and is dropped; only err is kept in the result.
  c.console = &out;
  c.input.file_name = main;
  // Each define is given as text such as "B=7" or "F(x,y)=x##y", the way -D takes it.
  c.options.c_defines = defines;
  PpRun run;
  run.ok = preprocess_tokens(c, main, run.tokens);
  run.errors = err.str();
  return run;
}

// The single file is always named t.c, which is why every expected message starts "t.c:".
PpRun pp(const std::string& text, const std::vector<std::string>& defines = {}) {
  return preprocess_files({{"t.c", text}}, "t.c", defines);
}

struct Case {
  const char* source;
  const char* tokens;
};

TEST(Pp, MacrosExpandAsCSays) {
  // In the row "#define x 2*y\n#define y x", x becomes 2*y, that y becomes x, and x is not
  // expanded again, which gives "2 * x". Starting from y instead gives x, then 2*y, and stops at
  // y.
  const Case cases[] = {
      {"#define N 5\nint a[N];", "int a [ 5 ] ;"},
      {"#define ADD(a, b) ((a) + (b))\nADD(1, 2*3)", "( ( 1 ) + ( 2 * 3 ) )"},
      {"#define S(x) #x\nS(a  +  \"b\\n\")", "\"a + \\\"b\\\\n\\\"\""},
      {"#define CAT(a, b) a ## b\nCAT(x, 1) CAT(, y) CAT(z, )", "x1 y z"},
      {"#define CAT(a, b) a ## b\nCAT(<, <=)", "<<="},
      // a macro is not expanded inside its own expansion
      {"#define f f + 1\nf", "f + 1"},
      {"#define x 2*y\n#define y x\nx y", "2 * x 2 * y"},
      // a function-like name without "(" is a plain name
      {"#define f(a) a\nint f; f (3)", "int f ; 3"},
      // arguments are expanded before they go in, except beside # and ##
      {"#define N 4\n#define ID(a) a\n#define STR(a) #a\nID(N) STR(N)", "4 \"N\""},
      {"#define XSTR(a) STR(a)\n#define STR(a) #a\n#define N 4\nXSTR(N)", "\"4\""},
      // a call whose arguments span lines, and a definition continued with a backslash
      {"#define ADD(a, b) \\\n  ((a) + (b))\nx = ADD(1,\n  2);", "x = ( ( 1 ) + ( 2 ) ) ;"},
      {"#define E(...) f(__VA_ARGS__)\nE(1, 2)", "f ( 1 , 2 )"},
      // an identical redefinition is no error
      {"#define W 64\n#define W 64\nW", "64"},
      {"#define A 1\n#undef A\nA", "A"},
      {"int l = __LINE__;\n#line 100 \"x.c\"\nint m = __LINE__; char *f = __FILE__;",
       "int l = 1 ; int m = 100 ; char * f = \"x.c\" ;"},
      // nested parentheses and commas inside an argument
      {"#define F(a, b) b a\nF((1, 2), g(3, 4))", "g ( 3 , 4 ) ( 1 , 2 )"},
      {"a /* x\n y */ b // c\nd", "a b d"},
      {"\"ab\" \"cd\"", "\"ab\" \"cd\""},
  };
  for (const Case& k : cases) {
    const PpRun r = pp(k.source);
    EXPECT_TRUE(r.ok) << k.source << "\n" << r.errors;
    EXPECT_EQ(r.text(), k.tokens) << k.source;
  }
}

// In "-1 < 0u", -1 is compared as unsigned and is therefore the larger value, so the #else branch
// wins. An unknown name such as UNKNOWN counts as 0.
TEST(Pp, ConditionalsTakeConstantExpressions) {
  const Case cases[] = {
      {"#define V 3\n#if V > 2\nyes\n#else\nno\n#endif", "yes"},
      {"#if defined(A) && !defined(B)\nx\n#elif 1\ny\n#endif", "y"},
      {"#define A\n#if defined A && !defined(B)\nx\n#elif 1\ny\n#endif", "x"},
      {"#if 0\n#if 1\nx\n#else\ny\n#endif\n#elif 2 * 3 == 6\nz\n#else\nw\n#endif", "z"},
      {"#if -1 < 0u\nx\n#else\ny\n#endif", "y"},  // unsigned compare
      {"#if 0x10 >> 2 == 4 && 'A' == 65 && (7 % 4 ? 1 : 0)\nx\n#endif", "x"},
      {"#if UNKNOWN == 0\nx\n#endif", "x"},
      {"#ifdef A\nx\n#endif\n#ifndef A\ny\n#endif", "y"},
      // text in a group that is skipped need not be C
      {"#if 0\n don't ' \" \n#error not here\n#endif\nz", "z"},
  };
  for (const Case& k : cases) {
    const PpRun r = pp(k.source);
    EXPECT_TRUE(r.ok) << k.source << "\n" << r.errors;
    EXPECT_EQ(r.text(), k.tokens) << k.source;
  }
}

TEST(Pp, CompilerLinesComeThroughWhole) {
  const PpRun r = pp("#pragma fastcall f(word dx)\n#incchr(tiles, \"a.pcx\", 2, 2)\n"
                     "#asm\n  lda #1\n\n  sta <_x\n#endasm\nint y;\n#asmdef FOO 3\n#pragma once\n");
  ASSERT_TRUE(r.ok) << r.errors;
  ASSERT_EQ(r.tokens.size(), 8u);
  EXPECT_EQ(r.tokens[0].kind, tree::Tok::Directive);
  EXPECT_EQ(r.tokens[0].text, "pragma fastcall f(word dx)");
  EXPECT_EQ(r.tokens[1].text, "incchr(tiles, \"a.pcx\", 2, 2)");
  EXPECT_EQ(r.tokens[2].kind, tree::Tok::Asm);
  EXPECT_EQ(r.tokens[2].text, "  lda #1\n  sta <_x\n");
  EXPECT_EQ(r.tokens[3].text, "int");
  EXPECT_EQ(r.tokens[3].pos.line, 8u);
  EXPECT_EQ(r.tokens[6].text, "asmdef FOO 3");
}

// Each case must fail. Only its first error line is compared. An argument-count error is given the
// line of the call (3), and an unclosed call is given the line where the call starts.
TEST(Pp, ErrorsNameTheirLine) {
  struct Bad {
    const char* source;
    const char* message;  // the first "t.c:N: error: ..." line
  };
  const Bad cases[] = {
      {"x\n#error stop here\n", "t.c:2: error: #error stop here"},
      {"#if 1\nx\n", "t.c:1: error: #if without #endif"},
      {"#endif\n", "t.c:1: error: #endif without #if"},
      {"#if 1/0\n#endif\n", "t.c:1: error: division by zero in #if"},
      {"#if (1\n#endif\n", "t.c:1: error: \")\" missing in #if"},
      {"#define F(a) a\n\nF(1, 2)\n", "t.c:3: error: macro F takes 1 argument, 2 given"},
      {"#define F(a) a\nF(1\n", "t.c:2: error: the call of macro F is not closed"},
      {"#define C(a, b) a ## b\nC(+, /)\n", "t.c:2: error: pasting \"+\" and \"/\" does not give a valid token"},
      {"#include \"none.h\"\n", "t.c:1: error: Could not open include file none.h"},
      {"#frob\n", "t.c:1: error: unknown directive #frob"},
      {"#define S(x) #y\n", "t.c:1: error: \"#\" must be followed by a parameter of S"},
      {"#asm\n lda #1\n", "t.c:1: error: #asm without #endasm"},
  };
  for (const Bad& k : cases) {
    const PpRun r = pp(k.source);
    EXPECT_FALSE(r.ok) << k.source;
    EXPECT_EQ(r.errors.substr(0, r.errors.find('\n')), k.message) << k.source;
  }
  // a different redefinition is reported, not fatal; the new text holds
  const PpRun r = pp("#define W 64\n#define W 65\nW");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.errors, "t.c:2: warning: W redefined differently (before at t.c:1)\n");
  EXPECT_EQ(r.text(), "65");
}

TEST(Pp, MacroTextNeverBecomesADirective) {
  // DEF expands to the tokens "#" and "define", which pass through as plain text, so Y is never
  // defined and stays a name.
  const PpRun r = pp("#define DEF #define\nDEF Y 6\nY");
  EXPECT_EQ(r.text(), "# define Y 6 Y");
  // The failed paste drops its operands, and X is never defined, so both Xs come out unchanged.
  const PpRun cat = pp("#define CAT(a, b) a ## b\nCAT(#,define) X 5\nX");
  EXPECT_EQ(cat.errors, "t.c:2: error: pasting \"#\" and \"define\" does not give a valid token\n");
  EXPECT_EQ(cat.text(), "X 5 X");
}

TEST(Pp, IncludesNestDeepAndOnceWhereAsked) {
  std::map<std::string, std::string> files;
  // Each header includes the next before its own word, so h20's "deep" comes first and d0 comes
  // last. That is 21 nested files.
  for (int i = 0; i < 20; ++i)
    files["h" + std::to_string(i) + ".h"] = "#include \"h" + std::to_string(i + 1) + ".h\"\nd" + std::to_string(i);
  files["h20.h"] = "deep";
  files["t.c"] = "#include \"h0.h\"\n#include \"o.h\"\n#include \"o.h\"\n#include \"globals.h\"\nend";
  files["o.h"] = "#pragma once\nonce";
  files["globals.h"] = "g";
  const PpRun r = preprocess_files(files);
  ASSERT_TRUE(r.ok) << r.errors;
  // globals.h is read ahead of the file, once
  EXPECT_EQ(r.text(), "g deep d19 d18 d17 d16 d15 d14 d13 d12 d11 d10 d9 d8 d7 d6 d5 d4 d3 d2 d1 d0 once memory");
  // an include of itself ends with a message, not a loop
  const PpRun self = preprocess_files({{"t.c", "#include \"s.h\""}, {"s.h", "#include \"s.h\"\n"}});
  EXPECT_FALSE(self.ok);
  EXPECT_NE(self.errors.find("Repeated include file s.h"), std::string::npos) << self.errors;
}

TEST(Pp, CommandLineDefinitions) {
  // "A" with no value becomes 1, and the function-like definition pastes its two arguments, so
  // F(1,2) gives 12.
  const PpRun r = pp("A B F(1,2)", {"A", "B=7", "F(x,y)=x##y"});
  EXPECT_TRUE(r.ok) << r.errors;
  EXPECT_EQ(r.text(), "1 7 12");
  const PpRun bad = pp("x", {"=5"});
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.errors.find("-D needs a macro name"), std::string::npos) << bad.errors;
}

// Macros that double their argument, nested deeply, or a line that multiplies itself: each ends
// at once with one message instead of taking minutes and gigabytes.
TEST(Pp, ExpansionIsBounded) {
  // Each of the 30 levels of D doubles its argument, so the full expansion would hold 2^30 ones.
  std::string nested = "#define D(x) x+x\nint a = ";
  for (int i = 0; i < 30; ++i) nested += "D(";
  nested += "1";
  for (int i = 0; i < 30; ++i) nested += ")";
  nested += ";\nint b;\n";
  // Each c expands to 63 tokens, so 4000 of them would make over 250,000 tokens on one line.
  std::string wide = "#define c 1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1\nint x = ";
  for (int i = 0; i < 4000; ++i) wide += "c+";
  wide += "0;\nint y;\n";
  const std::pair<std::string, std::string> sources[] = {{nested, "int b ;"}, {wide, "int y ;"}};
  for (const auto& [source, after] : sources) {
    const auto start = std::chrono::steady_clock::now();
    const PpRun r = pp(source);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(r.ok);
    EXPECT_LT(seconds, 5.0);
    EXPECT_NE(r.errors.find("t.c:2: error: macro expansion too large"), std::string::npos) << r.errors;
    // the next line is read as usual
    const std::string t = r.text();
    // Only the tail is compared: the tokens of the following line must still arrive after the
    // error.
    EXPECT_EQ(t.substr(t.size() - after.size()), after);
  }
  // The self-reference stops after one step, so "c c c" is a normal result and gives no size
  // error.
  const PpRun self = pp("#define c c c c\nreturn c;");
  EXPECT_TRUE(self.ok);
  EXPECT_EQ(self.text(), "return c c c ;");
}

}  // namespace
