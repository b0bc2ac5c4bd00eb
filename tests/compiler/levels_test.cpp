// The same programs at -O0, -O1 and -O2: every level's text keeps the run-time stack
// balanced, every function comes out at each level, and the optimizer only ever shortens.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "harness.h"
#include "stack_check.h"

namespace {

// Cuts __FILE__ at its last "/tests/compiler/" to get the checkout root that every program path
// below is joined to; if the segment is absent, rfind gives npos and the whole path comes back.
std::string source_root() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/tests/compiler/"));
}

// A path that cannot be opened streams no characters, so the result is an empty string; the test
// below reads that as "program not present".
std::string read(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Parameter counts of the functions a source defines ("name(a, b) int a, b; {").
std::map<std::string, int> parameter_counts(const std::string& text) {
  std::map<std::string, int> counts;
  // Matches only lines that start in column 0 with a name and a parameter list, followed by
  // something other than ';' or blank, or by the end of the line. So "add(a, b) int a, b; {"
  // matches, while a prototype "f(a);" or an indented call does not.
  static const std::regex definition(R"(^([A-Za-z_]\w*)\(([^)]*)\)\s*([^;\s]|$))");
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, definition)) continue;
    const std::string params = m[2];
    // One parameter if the list holds any non-blank character, then one more per comma: "a, b"
    // gives 2, while "" and "  " give 0.
    int n = params.find_first_not_of(" \t") == std::string::npos ? 0 : 1;
    for (char ch : params) n += ch == ',';
    // A later definition of the same name overwrites the earlier count.
    counts[m[1]] = n;
  }
  return counts;
}

// Lines beginning with tab, ".proc _" give the name after those 8 characters, without its
// underscore; the order of the file is kept, so comparing two results compares order too.
std::vector<std::string> procs(const std::string& generated) {
  std::vector<std::string> names;
  std::istringstream in(generated);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("\t.proc _", 0) == 0) names.push_back(line.substr(8));
  return names;
}

size_t code_lines(const std::string& text) {
  size_t n = 0;
  std::istringstream in(text);
  // Counts lines that begin with a tab then "__" or a tab then two spaces (as in "\t  jsr");
  // labels and directives do not count.
  for (std::string line; std::getline(in, line);) n += line.rfind("\t__", 0) == 0 || line.rfind("\t  ", 0) == 0;
  return n;
}

TEST(Levels, EveryLevelKeepsTheStackBalanced) {
  const std::string root = source_root();
  const std::string check_h = read(root + "/tests/runtime/programs/check.h");
  ASSERT_FALSE(check_h.empty());
  const std::vector<std::string> programs = {"tests/compiler/programs/peephole.c",
                                             "tests/runtime/programs/ops.c",
                                             "tests/runtime/programs/stmt.c"};
  for (const std::string& program : programs) {
    const std::string text = read(root + "/" + program);
    if (text.empty()) continue;  // a program of another suite that is not there
    // check.h's functions first, then the program's own, so a definition in the program wins over
    // one of the same name in the header.
    std::map<std::string, int> params = parameter_counts(check_h);
    for (const auto& [name, n] : parameter_counts(text)) params[name] = n;

    std::vector<std::string> names[3];
    size_t lines[3] = {};
    for (int level = 0; level <= 2; ++level) {
      auto run = keldra_test::run_compiler(
          {"keldra", "-S", "-O" + std::to_string(level), "test.c"},
          {{"test.c", text}, {"check.h", check_h}});
      const std::string& out = run.outputs["test.s"];
      ASSERT_EQ(run.status, 0) << program << " -O" << level << "\n" << run.console;
      const auto report = keldra_test::check_stack(out, params);
      EXPECT_TRUE(report.faults.empty()) << program << " -O" << level << "\n" << report.describe();
      names[level] = procs(out);
      lines[level] = code_lines(out);
    }
    EXPECT_FALSE(names[0].empty()) << program;
    EXPECT_EQ(names[1], names[0]) << program;
    EXPECT_EQ(names[2], names[0]) << program;
    // -O1 must be strictly shorter than -O0, while -O2 may equal -O1 but never exceed it.
    EXPECT_LT(lines[1], lines[0]) << program;
    EXPECT_LE(lines[2], lines[1]) << program;
  }
}

}  // namespace
