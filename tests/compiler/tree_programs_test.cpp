// Every C program of the project's tests, through the tree front end's preprocessor and
// parser: what the old dialect compiles must give a tree without a message.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "compiler.h"
#include "parse.h"
#include "pp.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> programs() {
  std::vector<fs::path> out;
  const fs::path here = WRIGHT_PROGRAMS_DIR;
  // The console's C check programs and the examples (the compiler's own programs are
  // fragments some of which need the check header from elsewhere).
  for (const fs::path& dir : {here / ".." / ".." / "runtime" / "programs",
                              here / ".." / ".." / ".." / "examples" / "c"}) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".c") out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(TreePrograms, EveryTestProgramParsesWithoutAMessage) {
  const auto files = programs();
  ASSERT_GT(files.size(), 10u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    keldra::Compiler c;
    keldra::RunEnv env;
    std::ostringstream console, err;
    env.out = &console;
    env.err = &err;
    env.pce_include = WRIGHT_RUNTIME_DIR;
    env.has_pce_include = true;
    c.env = &env;
    c.console = &console;
    // the library's folder and its standard headers, as an installed keldra finds them
    const std::string lib = WRIGHT_RUNTIME_DIR;
    keldra::build_include_path(c, (lib + "/include;" + lib).c_str());
    c.input.file_name = file.filename().string();
    std::vector<keldra::tree::Token> tokens;
    ASSERT_TRUE(keldra::preprocess_tokens(c, file.string(), tokens)) << console.str();
    keldra::tree::Unit unit;
    EXPECT_TRUE(keldra::parse_unit(c, tokens, unit)) << console.str();
    EXPECT_EQ(err.str(), "");  // not even a warning
  }
}

}  // namespace
