// Profile choice, command line, file names, passes and their stop conditions.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "driver.h"
#include "harness.h"
#include "nes.h"
#include "pce.h"

namespace wright::test {
namespace {

// The expectations show the PC Engine profile chosen whenever the last path component, split on
// either slash kind, starts with "pce" in any letter case; every other name, including the empty
// one, "pc" and a directory called "pc", gets the NES profile.
TEST(Driver, ProfileFromProgramName) {
  for (const char* name : {"pce.exe", "PCEWRIGHT", "pcefoo", "/usr/bin/pcewright", "c:\\tools\\Pce.exe"})
    EXPECT_EQ(&profile_for_program(name), &pce_profile) << name;
  for (const char* name : {"nes", "x", "", "neswright", "/opt/pc/nes", "pc"})
    EXPECT_EQ(&profile_for_program(name), &nes_profile) << name;
  // The optional second argument receives the name shown to the user:
  // "/usr/local/bin/pcewright.exe" becomes "pcewright", without its directory and ".exe".
  std::string shown;
  profile_for_program("/usr/local/bin/pcewright.exe", &shown);
  EXPECT_EQ(shown, "pcewright");
}

TEST(Driver, EmptyProgramNameShowsTheProfileName) {
  Scratch s;
  // With an empty program name, the usage line shows the chosen profile's name in capitals.
  auto run = s.run({}, "");
  EXPECT_NE(run.out.find("NESWRIGHT [-options] [-? (for help)] infile\n"), std::string::npos) << run.out;
}

// Each case pairs an argument list with whether t.lst is written. Only an explicit level 0
// suppresses it; an out-of-range level, an unknown "-list" and a "-l" with no level all keep
// listing on, as the next test's messages explain.
TEST(Driver, ListingLevelArguments) {
  struct Case {
    std::vector<std::string> args;
    bool listing;
  } cases[] = {{{"-l3"}, true}, {{"-l", "3"}, true}, {{"-l 3"}, true}, {{"-l9"}, true}, {{"-l-1"}, true},
               {{"-list"}, true}, {{"-l0"}, false}, {{"-l", "0"}, false}, {{"-l", "-S"}, true}, {{}, true}};
  for (const Case& c : cases) {
    Scratch s;
    s.write("t.asm", "\t.list\n\tnop\n");
    std::vector<std::string> args = c.args;
    args.push_back("t.asm");
    auto run = s.run(args);
    // The argument count is the only thing identifying a failing case here.
    EXPECT_EQ(run.exists("t.lst"), c.listing) << c.args.size();
  }
}

TEST(Driver, ListingLevelThreeShowsAllBytes) {
  Scratch s;
  s.write("t.asm", "\t.list\n\t.org $8000\n\t.db 1,2,3,4\n");
  auto level3 = s.run({"-l", "3", "t.asm"});
  // Level 3 shows all four bytes of the .db row, so "01 02 03" appears; level 1 does not list them
  // that way.
  EXPECT_NE(level3.text("t.lst").find("01 02 03"), std::string::npos);
  auto level1 = s.run({"-l1", "t.asm"});
  EXPECT_EQ(level1.text("t.lst").find("01 02 03"), std::string::npos);
}

TEST(Driver, DirectoryWithDotIsNoExtension) {
  Scratch s;
  s.write("dir.old/game.asm", "\t.list\n\t.org $8000\n\tnop\n");
  // The dot belongs to the directory, so the name counts as having no extension, and ".asm" is
  // added to find the source. All outputs land beside it.
  auto run = s.run({"dir.old/game"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(run.exists("dir.old/game.lst"));
  EXPECT_TRUE(run.exists("dir.old/game.pce"));
  EXPECT_TRUE(run.exists("dir.old/game.sym"));
}

// The command line decides the exit status before anything is assembled.
TEST(Driver, CommandLineStatusAndMessages) {
  // The assembled flag means both a.pce and a.sym exist after the run. The message must appear
  // somewhere in the combined output.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;  // printed on the console or the error stream
    bool assembled;
  } cases[] = {
      {{}, 1, "pcewright [-options] [-? (for help)] infile\n", false},
      {{"-?"}, 0, "infile : file to be assembled\n", false},
      {{"-over", "a.asm"}, 1, "Overlay option only valid for CD or SCD programs\n\npcewright [-options]", false},
      {{"a.asm", "b.asm"}, 1, "Only one input file may be given: 'a.asm' and 'b.asm'!\n\npcewright [-options]", false},
      {{"a.asm", "-o", "a.pce"}, 1, "Only one input file may be given: 'a.asm' and 'a.pce'!\n", false},
      {{"-x", "a.asm"}, 0, "Unknown option '-x' ignored\n", true},
      {{"-list", "a.asm"}, 0, "Unknown option '-list' ignored\n", true},
      {{"-l9", "a.asm"}, 0, "Listing level 9 is out of range: -l takes 0 to 3; level 2 used\n", true},
      {{"-l", "-1", "a.asm"}, 0, "Listing level -1 is out of range: -l takes 0 to 3; level 2 used\n", true},
      {{"-l", "a.asm"}, 0, "Option '-l' needs a level from 0 to 3: ignored\n", true},
      {{"a.asm", "-l"}, 0, "Option '-l' needs a level from 0 to 3: ignored\n", true},
  };
  for (const Case& c : cases) {
    Scratch s;
    s.write("a.asm", "\tnop\n");
    s.write("b.asm", "\tnop\n");
    auto run = s.run(c.args);
    // The trace shows only the first argument, or nothing for the empty list.
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    EXPECT_EQ(run.exists("a.pce"), c.assembled);
    EXPECT_EQ(run.exists("a.sym"), c.assembled);
    // A rejected second input is never assembled on its own.
    EXPECT_FALSE(run.exists("b.pce"));
  }
  // the PC Engine options mean nothing to the NES profile, and it says so
  Scratch s;
  s.write("a.asm", "\tnop\n");
  // The second argument of run is the program name, which picks the profile.
  auto run = s.run({"-cd", "a.asm"}, "neswright");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Unknown option '-cd' ignored\n"), std::string::npos) << run.out;
  EXPECT_TRUE(run.exists("a.nes"));
}

TEST(Driver, WarningsAboutOptionsGoToTheErrorStream) {
  Scratch s;
  s.write("a.asm", "\tnop\n");
  std::ostringstream out, err;
  std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(s.dir());
  // The working directory is switched because a.asm is relative, and restored before any check.
  // The nullptr fills the third stream slot of run_assembler.
  int status = run_assembler({"pcewright", "-q", "a.asm"}, out, nullptr, err);
  std::filesystem::current_path(saved);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(err.str(), "Unknown option '-q' ignored\n");
  EXPECT_EQ(out.str().find("Unknown"), std::string::npos);
}

TEST(Driver, BankHoldsExactly8192Bytes) {
  // ".ds 8192" covers offsets $0000 to $1FFF, so the next byte would be at $2000. With 8191 bytes
  // the extra byte lands at $1FFF and the image is exactly one bank.
  auto full = assemble("\t.ds 8192\n\t.db 1\n");  // DS fills the bank, the next byte overflows
  EXPECT_TRUE(full.reported("Bank overflow, offset > $1FFF!")) << full.out;
  auto exact = assemble("\t.ds 8191\n\t.db 1\n");
  EXPECT_EQ(exact.out.find("error"), std::string::npos) << exact.out;
  EXPECT_EQ(exact.bytes("test.pce").size(), 8192u);
}

TEST(Driver, ErrorsInTheFirstPassStopBeforeTheSecond) {
  Scratch s;
  s.write("e.asm", "\tbogus\nlabel:\n");
  auto run = s.run({"e.asm"});
  // The first pass already found "bogus", so pass 2 never starts and no e.pce appears. The symbol
  // file is still written with the label seen in pass 1.
  EXPECT_EQ(run.status, 1) << "errors fail the run";
  EXPECT_NE(run.out.find("pass 1\n"), std::string::npos);
  EXPECT_EQ(run.out.find("pass 2\n"), std::string::npos);
  EXPECT_NE(run.out.find("# 1 error(s)\n"), std::string::npos);
  EXPECT_FALSE(run.exists("e.pce"));
  EXPECT_NE(run.text("e.sym").find("label"), std::string::npos);
}

TEST(Driver, StopsOnFatalErrorAfterTheLine) {
  // ".fail" ends assembly right after its own line, so the bad line after it is never reached.
  auto run = assemble("\t.fail\n\tbogus\n");
  EXPECT_TRUE(run.reported("Compilation failed!"));
  EXPECT_FALSE(run.reported("Unknown instruction!"));
}

TEST(Driver, ListingFileThatCannotBeCreated) {
  Scratch s;
  s.write("t.asm", "\t.list\n\tnop\n");
  // A directory with the listing's name keeps the listing file from being created, and that alone
  // fails the run.
  std::filesystem::create_directory(s.dir() / "t.lst");
  auto run = s.run({"t.asm"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Can not open listing file 't.lst'!\n"), std::string::npos) << run.out;
}

TEST(Driver, ManyRunsInOneProcessDoNotShareState) {
  // The same label is defined in every run, and each run must end without any error.
  for (int i = 0; i < 3; i++) {
    auto run = assemble("\t.org $8000\nlabel:\t.db 1\n");
    EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace wright::test
