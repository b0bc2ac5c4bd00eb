// What a run does to the files around it: outputs appear whole or not at all, write
// errors fail the run, sources are never overwritten, only regular files are read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "pcx_writer.h"

namespace fs = std::filesystem;

namespace wright::test {
namespace {

const char* const PROGRAM = "\t.list\n\t.org $E000\nstart:\tnop\n\t.db 1,2,3\n";

int files_in(const fs::path& dir) {
  return static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// A failed run leaves every earlier output as it was, and no partial file beside it.
TEST(Files, FailedRunKeepsEarlierOutputs) {
  struct Case {
    std::vector<std::string> args;
    std::string source;
    std::vector<std::string> kept;
  } cases[] = {
      {{"-cd", "main.asm"}, PROGRAM, {"main.iso", "main.lst", "main.sym"}},  // no ipl.bin
      {{"main.asm"}, std::string(PROGRAM) + "\tbogus\n", {"main.pce"}},
      {{"-scd", "-over", "main.asm"}, std::string(PROGRAM) + "\t.db nowhere\n", {"main.ovl"}},
      {{"-mx", "main.asm"}, std::string(PROGRAM) + "\t.db nowhere\n", {"main.mx"}},
      {{"-srec", "main.asm"}, std::string(PROGRAM) + "\t.db nowhere\n", {"main.s28"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept[0]);
    Scratch s;
    s.library_root = "";  // so that no ipl.bin is found
    s.write("main.asm", c.source);
    for (const std::string& name : c.kept) s.write(name, "earlier " + name);
    auto run = s.run(c.args);
    EXPECT_EQ(run.status, 1) << run.out;
    for (const std::string& name : c.kept) EXPECT_EQ(run.text(name), "earlier " + name);
    for (const auto& entry : fs::directory_iterator(s.dir())) {
      const std::string ext = entry.path().extension().string();
      EXPECT_TRUE(ext == ".asm" || ext == ".sym" || ext == ".lst" || ext == c.kept[0].substr(4))
          << "left behind: " << entry.path();
    }
  }
}

// Every output kind: a link to a full device makes the run fail with a message.
TEST(Files, WriteErrorsFailTheRun) {
  struct Case {
    std::vector<std::string> args;
    const char* output;
  } cases[] = {
      {{"a.asm"}, "a.pce"},       {{"a.asm"}, "a.sym"},         {{"-l", "3", "a.asm"}, "a.lst"},
      {{"-mx", "a.asm"}, "a.mx"}, {{"-srec", "a.asm"}, "a.s28"}, {{"-scd", "-over", "a.asm"}, "a.ovl"},
      {{"-cd", "-raw", "a.asm"}, "a.iso"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    Scratch s;
    s.write("a.asm", PROGRAM);
    fs::create_symlink("/dev/full", s.dir() / c.output);
    auto run = s.run(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Can not write file '" + std::string(c.output) + "'!\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("OK\n"), std::string::npos) << "a failed write is no success";
  }
}

TEST(Files, OutputsReplaceFilesWholeAndKeepLinks) {
  Scratch s;
  s.write("a.asm", PROGRAM);
  s.write("real.pce", std::string(100000, 'x'));
  fs::create_symlink("real.pce", s.dir() / "a.pce");
  ::chmod((s.dir() / "real.pce").c_str(), 0640);
  auto run = s.run({"-raw", "a.asm"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(fs::is_symlink(s.dir() / "a.pce"));
  EXPECT_EQ(run.bytes("real.pce").size(), 8192u);
  EXPECT_EQ(fs::status(s.dir() / "real.pce").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // replaced again: another name of the old file keeps the old bytes, and the old file leaves
  // nothing else behind
  fs::create_hard_link(s.dir() / "real.pce", s.dir() / "kept.pce");
  ASSERT_EQ(s.run({"-raw", "a.asm"}).status, 0);
  EXPECT_EQ(run.bytes("kept.pce").size(), 8192u);
  EXPECT_EQ(fs::hard_link_count(s.dir() / "real.pce"), 1u);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(s.dir())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.asm", "a.lst", "a.pce", "a.sym", "kept.pce", "real.pce"}));
  // writing to a device in place still works
  auto null = Scratch();
  null.write("b.asm", PROGRAM);
  fs::create_symlink("/dev/null", null.dir() / "b.pce");
  EXPECT_EQ(null.run({"b.asm"}).status, 0);
}

// No output may replace the input or a file it includes; nothing at all is written then.
TEST(Files, SourcesAreNeverOverwritten) {
  struct Case {
    std::vector<std::string> args;
    const char* input;
    const char* include;  // written and included when set
    const char* clash;
  } cases[] = {
      {{"game.pce"}, "game.pce", nullptr, "game.pce"},
      {{"game.sym"}, "game.sym", nullptr, "game.sym"},
      {{"game.lst"}, "game.lst", nullptr, "game.lst"},
      {{"-srec", "game.s28"}, "game.s28", nullptr, "game.s28"},
      {{"game.asm"}, "game.asm", "game.sym", "game.sym"},
      {{"game.asm"}, "game.asm", "game.pce", "game.pce"},
      {{"sub/game.asm"}, "sub/game.asm", "sub/game.lst", "sub/game.lst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clash);
    Scratch s;
    std::string text = PROGRAM;
    if (c.include) {
      text += std::string("\t.include \"") + c.include + "\"\n";
      s.write(c.include, "\tnop\n");
    }
    s.write(c.input, text);
    const int before = files_in(s.dir());
    auto run = s.run(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Output file '" + std::string(c.clash) + "' is a source of this program: nothing written!\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.text(c.input), text);
    EXPECT_EQ(files_in(s.dir()), before);
  }
}

// Files read as data (binary includes, pictures, S-records) are sources too: none is
// replaced by an output of the run that read it.
TEST(Files, DataFilesAreNeverOverwritten) {
  const std::vector<uint8_t> picture = pcx_picture(8, 8, [](int x, int) { return x & 3; });
  const std::string record = "S205E0000119\nS804000000FB\n";
  struct Case {
    std::vector<std::string> args;
    const char* line;  // reads `data`
    const char* data;
    std::vector<uint8_t> content;
  } cases[] = {
      {{"game.asm"}, "\t.incbin \"game.sym\"\n", "game.sym", hex("01 02 03")},
      {{"game.asm"}, "\t.incbin \"game.pce\"\n", "game.pce", hex("01 02 03")},
      {{"-mx", "game.asm"}, "\t.incbin \"game.mx\"\n", "game.mx", {record.begin(), record.end()}},
      {{"game.asm"}, "\t.incchr \"game.sym\", 0, 0, 1, 1\n", "game.sym", picture},
      {{"-l", "2", "game.asm"}, "\t.incchr \"game.lst\", 0, 0, 1, 1\n", "game.lst", picture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Scratch s;
    s.write_bytes(c.data, c.content);
    s.write("game.asm", std::string(PROGRAM) + c.line);
    const int count = files_in(s.dir());
    auto run = s.run(c.args);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("Output file '" + std::string(c.data) + "' is a source of this program: nothing written!\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.bytes(c.data), c.content);
    EXPECT_EQ(files_in(s.dir()), count);
  }
}

// Devices and pipes are refused instead of read for ever or blocking.
TEST(Files, OnlyRegularFilesAreRead) {
  Scratch s;
  ASSERT_EQ(::mkfifo((s.dir() / "pipe.bin").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((s.dir() / "pipe.asm").c_str(), 0600), 0);
  fs::create_directory(s.dir() / "dir.bin");
  for (const char* name : {"/dev/zero", "pipe.bin", "dir.bin"}) {
    for (const char* directive : {".incbin", ".include"}) {
      SCOPED_TRACE(std::string(directive) + " " + name);
      s.write("a.asm", std::string("\t") + directive + " \"" + name + "\"\n");
      auto run = s.run({"a.asm"});
      EXPECT_TRUE(run.reported("Can not open file!")) << run.out;
      EXPECT_EQ(run.status, 1);
    }
  }
  s.write("a.asm", "\t.incbin \"x.mx\"\n");
  ASSERT_EQ(::mkfifo((s.dir() / "x.mx").c_str(), 0600), 0);
  EXPECT_TRUE(s.run({"a.asm"}).reported("Can not open file!"));
  fs::create_symlink("/dev/zero", s.dir() / "zero.asm");
  for (const char* input : {"zero.asm", "pipe.asm"}) {
    auto run = s.run({input});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Can not open input file '" + std::string(input) + "'!\n"), std::string::npos) << run.out;
  }
}

TEST(Files, HugeSourcesAreRefused) {
  Scratch s;
  s.write("big.asm", "");
  fs::resize_file(s.dir() / "big.asm", (64 << 20) + 1);  // sparse
  auto run = s.run({"big.asm"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Input file 'big.asm' is too large, max. 64 MB!\n"), std::string::npos) << run.out;
  s.write("a.asm", "\t.include \"big.asm\"\n");
  run = s.run({"a.asm"});
  EXPECT_TRUE(run.reported("Include file too large, max. 64 MB!")) << run.out;
  EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace wright::test
