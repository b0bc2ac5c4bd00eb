// Code that once computed something other than what C says: the shape of the fixed code.
// tests/runtime/programs/computes.c and farcode.c run the same on the console.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "harness.h"
#include "stack_check.h"

using keldra_test::compile_source;
using keldra_test::proc_text;

namespace {

// Each shape is checked at every optimisation level, so it must hold whichever passes run.
const char* const kLevels[] = {"-O0", "-O1", "-O2"};

// Labels jumped to that are defined before the jump: in code without loops, a branch back.
std::vector<std::string> backward_jumps(const std::string& code) {
  // Reads the code line by line. A jump counts as backward when its label was defined on an
  // earlier line. Only __lbra, __lbeq and __lbne are recognised. For example, a line LL3: followed
  // later by __lbra LL3 is listed.
  std::set<std::string> defined;
  std::vector<std::string> back;
  std::istringstream in(code);
  const std::regex label(R"(^(LL\d+):)"), jump(R"(__lb(ra|eq|ne)\t(LL\d+))");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, label)) defined.insert(m[1]);
    if (std::regex_search(line, m, jump) && defined.count(m[2])) back.push_back(line);
  }
  return back;
}

TEST(Computes, LabelsInFastcallArgumentsStayWithTheirCode) {
  // None of these snippets contains a loop. Any backward jump therefore shows a label from a
  // short-circuit or conditional inside a fastcall argument placed away from the code that jumps
  // to it.
  const char* const kCalls[] = {
      "poke(&g, a && b);",
      "poke(&g, a || b);",
      "poke(&g, a < 16 ? 31 : 0);",
      "pokew(&g, (a && b) ? 1 : (a || b) ? 2 : 3);",
      "put_number(a ? 1 : 2, 1, 2, 3);",
      "put_number(f(a ? 1 : 2) + (b && a), 1, 2, 3);",
      "put_string(a ? \"YES\" : \"NO\", 1, 2);",
      "put_number(1, a && b ? 2 : 3, b || a, 4);",
  };
  for (const char* call : kCalls)
    for (const char* level : kLevels) {
      // Every call is compiled inside main with locals a and b, a global g and a one-argument
      // function f, so all the names the snippets use exist.
      auto r = compile_source(std::string("int g;\nf(x) int x; { return x; }\nmain()\n{\n"
                                          "  int a, b;\n  ") + call + "\n}\n",
                              {"-S", level});
      const std::string code = proc_text(r.generated, "main");
      EXPECT_EQ(r.status, 0) << call << " " << level << "\n" << r.console;
      EXPECT_TRUE(backward_jumps(code).empty()) << call << " " << level << "\n" << code;
    }
}

TEST(Computes, CharStoreValueIsTrimmedOnlyWhereItIsUsed) {
  struct Case {
    const char* statement;
    bool trimmed;
  };
  // trimmed is true where the stored char's value is used again: by an outer assignment, a
  // condition, a return or further arithmetic. "i = c++" uses the value from before the store, and
  // "n = i = 300" stores no char, so neither is trimmed.
  const Case kCases[] = {
      {"c = 300;", false},   {"++c;", false},           {"c += 200;", false},
      {"--lc;", false},      {"for (c = 0; c < 3; ++c) ;", false},
      {"i = c = 300;", true}, {"i = (c += 200);", true}, {"i = ++c;", true},
      {"i = --lc;", true},   {"return buf[1] -= 1;", true}, {"if (c = i) i = 1;", true},
      {"i = ++c + 1;", true}, {"i = lc = i;", true},     {"i = *p = 511;", true},
      {"i = c++;", false},   {"n = i = 300;", false},
  };
  for (const Case& k : kCases)
    for (const char* level : kLevels) {
      auto r = compile_source(std::string("char c, buf[4];\nint n;\nmain()\n{\n"
                                          "  int i;\n  char lc, *p;\n  ") + k.statement + "\n}\n",
                              {"-S", level});
      const std::string code = proc_text(r.generated, "main");
      // A cla in main is taken as the sign that the stored value was trimmed to a char.
      EXPECT_EQ(code.find("\t  cla\n") != std::string::npos, k.trimmed)
          << k.statement << " " << level << "\n" << code;
    }
}

TEST(Computes, SwitchBodyMayNotBeginWithDeclarations) {
  // The declaration stands at the head of the switch body, before any case, which must be rejected
  // with the message that tells where to move it.
  auto bad = compile_source("main()\n{\n  int x;\n  switch (x) {\n    int k;\n    case 1: x = 2;\n  }\n}\n");
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.console.find("no declarations at the head of a switch body: declare them before "
                             "the switch"),
            std::string::npos)
      << bad.console;
  // inside a case, in a block of its own, they are fine; so is a second switch afterwards
  auto good = compile_source(
      "main()\n{\n  int x;\n  switch (x) {\n    case 1: { int k; k = 2; x = k; }\n  }\n"
      "  switch (x) { default: x = 1; }\n}\n");
  EXPECT_EQ(good.status, 0) << good.console;
}

TEST(Computes, ConstTableOctalIsConverted) {
  // Octal is converted (010 to 8, 017 to 15, -011 to -9, 0377 to 255), while hexadecimal is copied
  // as written (0x10).
  auto r = compile_source("const int t[] = { 010, 0x10, 017, 0, -011, 19 };\n"
                          "const char u[] = { 0377, '0', 10 };\n");
  EXPECT_NE(r.generated.find("_t:\n\t.dw\t8\n\t.dw\t0x10\n\t.dw\t15\n\t.dw\t0\n\t.dw\t-9\n"
                             "\t.dw\t19\n"),
            std::string::npos)
      << r.generated;
  EXPECT_NE(r.generated.find("\t.db\t255\n"), std::string::npos) << r.generated;
}

TEST(Computes, CaseTableAddressIsLoadedAsItIs) {
  // a function value carries its bank; the case table lies in the running bank and must not
  for (const char* level : kLevels) {
    auto r = compile_source("main()\n{\n  int x;\n  switch (x) { case 1: x = 2; }\n}\n",
                            {"-S", level});
    const std::string code = proc_text(r.generated, "main");
    // The table address must be loaded with __ldwa rather than __ldwi.
    EXPECT_NE(code.find("\t__ldwa\tLL"), std::string::npos) << code;
  }
}

TEST(Computes, GlobalTableLimitIsExplainedOnce) {
  std::string src;
  // With seven predefined names, v0 to v2040 fill the 2048 entries, so v2041 is the first
  // rejected.
  for (int i = 0; i < 2050; ++i) src += "int v" + std::to_string(i) + ";\n";
  auto r = compile_source(src);
  EXPECT_NE(r.status, 0);
  const std::string note = "the table holds 2048 names";
  const size_t at = r.console.find(note);
  ASSERT_NE(at, std::string::npos) << r.console.substr(0, 600);
  // Searching again from just past the first match checks that the explanation is not repeated for
  // each later overflow.
  EXPECT_EQ(r.console.find(note, at + 1), std::string::npos);
  EXPECT_NE(r.console.find("\"v2041\""), std::string::npos);
}

}  // namespace
