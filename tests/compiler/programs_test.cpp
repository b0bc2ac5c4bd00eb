// Whole programs: each compiles without errors at every optimization level, and the run-time
// stack agrees with itself on every path of every function.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "harness.h"
#include "stack_check.h"

using keldra_test::check_stack;
using keldra_test::compile_source;

namespace {

std::string read_program(const std::string& name) {
  std::ifstream in(std::string(WRIGHT_PROGRAMS_DIR) + "/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Parameter counts of the functions defined in the source (old-style definitions).
std::map<std::string, int> parameter_counts(const std::string& source) {
  std::map<std::string, int> counts;
  static const std::regex definition(R"(^([A-Za-z_]\w*)\(([^)]*)\)\s*$)");
  std::istringstream in(source);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, definition)) continue;
    const std::string params = m[2];
    int n = params.find_first_not_of(" ") == std::string::npos ? 0 : 1;
    for (char ch : params) n += ch == ',';
    counts[m[1]] = n;
  }
  return counts;
}

class Programs : public ::testing::TestWithParam<const char*> {};

TEST_P(Programs, CompileCleanlyAndKeepTheStackBalanced) {
  const std::string source = read_program(GetParam());
  ASSERT_FALSE(source.empty()) << GetParam();
  const auto params = parameter_counts(source);
  EXPECT_FALSE(params.empty());
  for (const char* level : {"-O0", "-O1", "-O2"}) {
    auto r = compile_source(source, {"-S", level});
    EXPECT_EQ(r.status, 0) << GetParam() << " " << level << "\n" << r.console;
    EXPECT_NE(r.generated.find("\n;0 error(s) in compilation\n"), std::string::npos);
    auto report = check_stack(r.generated, params);
    EXPECT_TRUE(report.faults.empty()) << GetParam() << " " << level << "\n"
                                       << report.describe();
  }
}

INSTANTIATE_TEST_SUITE_P(RealPrograms, Programs,
                         ::testing::Values("game.c", "sort.c", "video.c"));

TEST(GameProgram, IsOfRealSizeAndUsesTheLibrary) {
  const std::string source = read_program("game.c");
  EXPECT_GT(std::count(source.begin(), source.end(), '\n'), 300);
  auto r = compile_source(source);
  // fastcall text routines, a switch dispatch and its table, ordinary calls with pushes
  for (const char* text : {"  call\t_put_char.3\n", "  call\t_put_string.3\n",
                           "  call\t_put_number.4\n", "  jmp\t___case\n", "  call\t_fits\n",
                           "  ldy\t#0\n\t  call\t_vsync\n", "\t.dw\tLL"})
    EXPECT_NE(r.generated.find(text), std::string::npos) << text;
}

}  // namespace

namespace {

// `name` is relative to tests/: the programs here are seeds of the fuzz corpus too.
std::string read_seed(const std::string& name) {
  std::ifstream in(std::string(WRIGHT_PROGRAMS_DIR) + "/../../" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The front end's seeds of the fuzz corpus: the good ones compile, the bad ones end with the
// message they are there for, and all of them finish.
TEST(FrontEndSeeds, CompileOrGiveTheirMessages) {
  struct Case {
    const char* file;
    const char* message;  // nullptr: compiles without errors
  } cases[] = {
      {"compiler/programs/game.c", nullptr},
      {"compiler/programs/sort.c", nullptr},
      {"compiler/programs/video.c", nullptr},
      {"fuzz/compile_seeds/front_operators.c", nullptr},
      // compiled whole, but more code than the assembler takes in one function
      {"fuzz/compile_seeds/front_long_expression.c",
       "function main: its code passes 8 KB (at least 30009 bytes), more than the assembler "
       "takes: split it into smaller functions"},
      {"fuzz/compile_seeds/front_errors.c", "funcs can't be called from inside 'gfx_line' func call"},
      {"fuzz/compile_seeds/front_deep.c", "too many active whiles"},
      {"fuzz/compile_seeds/front_many_globals.c", "global symbol table overflow"},
      {"fuzz/compile_seeds/front_nested_calls.c", "too many args"},
      {"fuzz/compile_seeds/front_unbalanced.c", "missing closing bracket"},
  };
  for (const auto& k : cases) {
    const std::string text = read_seed(k.file);
    ASSERT_FALSE(text.empty()) << k.file;
    auto r = compile_source(text);
    if (k.message) {
      EXPECT_NE(r.generated.find(std::string("******  ") + k.message + "  ******"),
                std::string::npos)
          << k.file;
      EXPECT_EQ(r.status, 1) << k.file;
    } else {
      EXPECT_EQ(r.status, 0) << k.file << "\n" << r.console.substr(0, 2000);
    }
    EXPECT_NE(r.generated.find(" error(s) in compilation\n"), std::string::npos) << k.file;
  }
}

}  // namespace
