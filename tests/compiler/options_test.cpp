// Option strings and the settings they give; the usage text.
#include <gtest/gtest.h>

#include <sstream>

#include "compiler.h"
#include "harness.h"

using namespace keldra;

namespace {

// One row of the settings table: the arguments placed between the program name and the file name,
// then the values the parsed Options must hold, in the same order as the EXPECT_EQ checks in the
// loop below.
struct OptionCase {
  std::vector<std::string> args;  // without the program name and the file name
  bool asm_only, c_text, verbose;
  // 0 when no CD option is given, 1 after -cd and 2 after -scd, as the rows show.
  int cd_mode;
  bool overlay;
  // Expected opt_level. It is 2 with no -O at all and with a bare -O, and it drops to 0 when -O is
  // followed by something other than a digit.
  int level;
  // The text that the -A options build up, one "name\t= value\n" line each. A missing value or an
  // empty one after "=" gives 1, and the value is otherwise copied as written, so "$10" stays
  // "$10".
  const char* asm_defines;
};

// Several letters can share one argument ("-scdS" sets both cd_mode 2 and asm_only), and -v also
// turns on c_text. Upper and lower case count as the same letter for -S/-s and -O/-o.
TEST(Options, SettingsFromOptionStrings) {
  const OptionCase cases[] = {
      {{}, false, false, false, 0, false, 2, ""},
      {{"-S"}, true, false, false, 0, false, 2, ""},
      {{"-s"}, true, false, false, 0, false, 2, ""},
      {{"-tS"}, true, true, false, 0, false, 2, ""},
      {{"-T"}, false, true, false, 0, false, 2, ""},
      {{"-v"}, false, true, true, 0, false, 2, ""},
      {{"-cd"}, false, false, false, 1, false, 2, ""},
      {{"-scd"}, false, false, false, 2, false, 2, ""},
      {{"-sS"}, true, false, false, 0, false, 2, ""},
      {{"-scdS"}, true, false, false, 2, false, 2, ""},
      {{"-over"}, false, false, false, 0, true, 2, ""},
      {{"-overlay"}, false, false, false, 0, true, 2, ""},
      {{"-overlayS"}, true, false, false, 0, true, 2, ""},
      {{"-O"}, false, false, false, 0, false, 2, ""},
      {{"-O0"}, false, false, false, 0, false, 0, ""},
      {{"-o1"}, false, false, false, 0, false, 1, ""},
      {{"-O3S"}, true, false, false, 0, false, 3, ""},   // one digit, then options again
      {{"-Ox"}, false, false, false, 0, false, 0, ""},   // no digit: level 0, the x is taken
      {{"-O", "-S"}, true, false, false, 0, false, 2, ""},
      {{"-Afoo"}, false, false, false, 0, false, 2, "foo\t= 1\n"},
      {{"-afoo=12"}, false, false, false, 0, false, 2, "foo\t= 12\n"},
      {{"-Afoo=", "-ABAR=$10"}, false, false, false, 0, false, 2, "foo\t= 1\nBAR\t= $10\n"},
      {{"-SAx=1S"}, true, false, false, 0, false, 2, "x\t= 1S\n"},  // -A takes the rest
  };
  for (const OptionCase& oc : cases) {
    Compiler c;
    // The vector is built the way a command line arrives: the program name, the case's options,
    // then "a.c".
    std::vector<std::string> args{"keldra"};
    args.insert(args.end(), oc.args.begin(), oc.args.end());
    args.push_back("a.c");
    std::string shown;
    for (const auto& a : oc.args) shown += a + " ";
    // parse_options must return the index of the file name. For {"-O", "-S"} the vector is keldra,
    // -O, -S, a.c, so it must return 3. ASSERT stops at the first bad row, because the settings
    // checks would mean nothing after it.
    ASSERT_EQ(parse_options(c, args), static_cast<int>(args.size()) - 1) << shown;
    EXPECT_EQ(c.options.asm_only, oc.asm_only) << shown;
    EXPECT_EQ(c.options.c_text, oc.c_text) << shown;
    EXPECT_EQ(c.options.verbose, oc.verbose) << shown;
    EXPECT_EQ(c.options.cd_mode, oc.cd_mode) << shown;
    EXPECT_EQ(c.options.overlay, oc.overlay) << shown;
    EXPECT_EQ(c.options.opt_level, oc.level) << shown;
    EXPECT_EQ(c.options.asm_defines, oc.asm_defines) << shown;
  }
}

// Each of these must give -1. That covers no file name at all, an option with no file after it,
// the upper-case -V and -C, -c followed by anything but d, -A or -D with no name, an unknown
// letter, and -O12, where only one digit is read and the "2" then counts as an option letter.
TEST(Options, UsageCases) {
  const std::vector<std::vector<std::string>> bad = {
      {"keldra"},          {"keldra", "-S"},     {"keldra", "-V", "a.c"}, {"keldra", "-C", "a.c"},
      {"keldra", "-c", "a.c"}, {"keldra", "-cx", "a.c"}, {"keldra", "-A", "a.c"},
      {"keldra", "-D", "a.c"}, {"keldra", "-x", "a.c"}, {"keldra", "-O12", "a.c"},
  };
  for (const auto& args : bad) {
    Compiler c;
    EXPECT_EQ(parse_options(c, args), -1) << args.back();
  }
}

// Parsing stops at "a.c" and returns its index, 2. The "-v" after it is never read, so verbose
// keeps its default.
TEST(Options, FirstNonOptionEndsTheOptions) {
  Compiler c;
  EXPECT_EQ(parse_options(c, {"keldra", "-S", "a.c", "-v", "b.c"}), 2);
  EXPECT_FALSE(c.options.verbose);
}

// X=3 and flag reach the source only through -D. Since -S is given, the output a.s is compiled but
// not assembled.
TEST(Options, DefinesEnterMacrosBeforeTheMark) {
  auto r = keldra_test::run_compiler({"keldra", "-S", "-DX=3", "-Dflag", "a.c"},
                                     {{"a.c", "int v[X];\n#ifdef flag\nint w;\n#endif\n"}});
  EXPECT_EQ(r.status, 0) << r.console;
  const std::string& out = r.outputs["a.s"];
  // both arrays exist, so X became 3 and flag is defined
  EXPECT_NE(out.find("_v:"), std::string::npos) << out;
  EXPECT_NE(out.find("_w:"), std::string::npos) << out;
}

TEST(Options, UsageTextOnStandardError) {
  // -V is refused by parse_options, so the run only prints usage.
  auto r = keldra_test::run_compiler({"kel", "-V", "a.c"}, {});
  // Status 1 with nothing on the console: all of the usage text goes to the separate usage stream.
  // Its "USAGE:" line uses argv[0] exactly as given ("kel").
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, "");
  EXPECT_EQ(r.usage,
            "Keldra (v3.11, 2001/09/26, Brisel release)\n\n"
            "USAGE: kel [-options] infile\n\n"
            "Options to compile step:\n"
            "-s/-S       : create asm output only (do not invoke assembler)\n"
            "-t/-T       : include text of 'C' in asm output/listings\n"
            "-Dsym[=val] : define symbol 'sym' when compiling\n"
            "-O[val]     : invoke optimization (level <value>)\n"
            "-cd/-scd    : create CDROM output\n"
            "-over(lay)  : create CDROM overlay section\n"
            "\n"
            "Options to assembler step:\n"
            "-Asym[=val] : define symbol 'sym' to assembler\n"
            "-v/-V       : verbose - maximum information in output files\n"
            "\n");
}

// With default Options, only the assembler name and the source name are passed, and the source
// name has its last character replaced by s. That turns "a.c" into "a.s" and "dir/prog.asm" into
// "dir/prog.ass".
TEST(Options, AssemblerArguments) {
  Options o;
  EXPECT_EQ(assembler_arguments(o, "a.c"), (std::vector<std::string>{"pcewright", "a.s"}));
  // The same Options object is reused, so each group sets all three fields again. The flags come
  // out in a fixed order: the CD flag first, then -over, then the three verbose flags, then the
  // file.
  o.cd_mode = 2;
  o.overlay = true;
  o.verbose = true;
  EXPECT_EQ(assembler_arguments(o, "dir/prog.asm"),
            (std::vector<std::string>{"pcewright", "-scd", "-over", "-S", "-l 3", "-m", "dir/prog.ass"}));
  o.cd_mode = 1;
  o.overlay = false;
  o.verbose = false;
  EXPECT_EQ(assembler_arguments(o, "x.s"), (std::vector<std::string>{"pcewright", "-cd", "x.s"}));
}

}  // namespace

namespace {

// They are not counted in a file, but a bad -D once left the run's status at 0.
TEST(Options, BadDefinesFailTheRun) {
  // "1x" starts with a digit, so it fails the run with status 1 before any output file is written.
  auto r = keldra_test::run_compiler({"keldra", "-S", "-D1x", "a.c"}, {{"a.c", "int a;\n"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("internal error : illegal symbol name\n"), std::string::npos) << r.console;
  EXPECT_TRUE(r.outputs.empty());  // the run ends before the files
  // A -D with no name before "=" also ends the run with status 1.
  auto eq = keldra_test::run_compiler({"keldra", "-S", "-D=5", "a.c"}, {{"a.c", "int a;\n"}});
  EXPECT_EQ(eq.status, 1);
  // -Dend meets the predefined "end" of the file, which replaces it: reported before the
  // output is open; the file is compiled, but the run fails and nothing is assembled
  auto end = keldra_test::run_compiler({"keldra", "-Dend=3", "a.c"}, {{"a.c", "int a;\n"}});
  EXPECT_NE(end.console.find("internal error : Duplicate define\n"), std::string::npos) << end.console;
  EXPECT_NE(end.outputs["a.s"].find(";0 error(s) in compilation"), std::string::npos);
  EXPECT_EQ(end.status, 1);
  EXPECT_TRUE(end.assembler_starts.empty());
}

}  // namespace
