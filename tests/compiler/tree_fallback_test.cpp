// Levels 0 to 2: a file the dialect's compiler refuses is compiled from the typed tree when the
// tree takes it; otherwise the dialect's own messages stand, once.
#include <gtest/gtest.h>

#include "harness.h"

using keldra_test::compile_source;

namespace {

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(TreeFallback, RefusedFilesTheTreeTakesCompile) {
  const char* source =
      "struct pt { int x, y; };\n"
      "struct pt p;\n"
      "int main() { p.x = 3; p.y = 4; return p.x + p.y; }\n";
  for (const char* level : {"-O0", "-O1", "-O2"}) {
    const auto r = compile_source(source, {"-S", level});
    EXPECT_EQ(r.status, 0) << level << r.console << r.usage;
    EXPECT_NE(r.console.find("No errors"), std::string::npos) << level;
    EXPECT_EQ(r.console.find("ERROR"), std::string::npos) << level << r.console;
    EXPECT_NE(r.generated.find(".proc _main"), std::string::npos) << level;
  }
}

TEST(TreeFallback, FilesNeitherTakesKeepTheDialectsMessagesOnce) {
  const auto r = compile_source("int main() {\n  int x;\n  x = y + 1;\n  return x;\n}\n", {"-S", "-O2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(count(r.console, "undeclared variable"), 1u) << r.console;
  EXPECT_EQ(r.usage, "test.c:3: error: undeclared variable\n");
  EXPECT_EQ(count(r.console, "Keldra ("), 1u);
  // the generated file holds the messages too, as before
  EXPECT_EQ(count(r.generated, "undeclared variable"), 1u);
}

}  // namespace
