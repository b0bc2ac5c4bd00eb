// The layout of reports and the file headers that precede them.
#include <gtest/gtest.h>

#include "harness.h"

namespace wright::test {
namespace {

TEST(Report, FileHeadersFollowTheIncludeDepth) {
  Scratch s;
  s.write("main.asm", "\t.org $8000\n\tnop\n\t.include \"inc.asm\"\n\tbad3\n");
  s.write("inc.asm", "\tbad1\n\tbad2\n");
  // The report names a file each time errors switch between files, with its include depth. The
  // `nop` takes $8000, and unknown instructions emit nothing, so every error line shows 00:8001.
  auto run = s.run({"main.asm"});
  std::string expected =
      "pass 1\n"
      "#[2]   inc.asm\n"
      "    1  00:8001                    bad1\n"
      "       Unknown instruction!\n"
      "    2  00:8001                    bad2\n"
      "       Unknown instruction!\n"
      "#[1]   main.asm\n"
      "    4  00:8001                    bad3\n"
      "       Unknown instruction!\n"
      "# 3 error(s)\n";
  EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
}

TEST(Report, MacroLinesShowTheCallLineNumber) {
  // An error inside a macro expansion carries the line number of the call, 5, not the line in the
  // macro body.
  auto run = assemble("m\t.macro\n\tbogus\n\t.endm\n\n\tm\n");
  EXPECT_NE(run.out.find("    5  00:E000                    bogus\n       Unknown instruction!\n"), std::string::npos)
      << run.out;
}

TEST(Report, WarningsAreNotCounted) {
  Scratch s;
  std::vector<uint8_t> data(8192 + 16, 7);
  s.write_bytes("blob.bin", data);
  s.write("w.asm", "\topt w+\n\t.incbin \"blob.bin\"\n");
  auto run = s.run({"-raw", "w.asm"});
  // 16 bytes over a bank is only a warning here: no error count is printed and the image is still
  // written.
  EXPECT_NE(run.out.find("       Warning, bank overflow by 16 bytes!\n\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("error(s)"), std::string::npos);
  EXPECT_TRUE(run.exists("w.pce"));
}

}  // namespace
}  // namespace wright::test
