// Include path, nested files and the line buffer rules.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "assembler.h"
#include "harness.h"
#include "pce.h"

namespace wright::test {
namespace {

TEST(Source, IncludePathEntries) {
  struct Case {
    const char* value;
    std::vector<std::string> entries;
  } cases[] = {
      {"/lib;;/inc/", {"/lib/", "/inc/"}},
      {";/lib", {}},
      {"a\\;b", {"a/", "b/"}},  // a trailing backslash is a separator too
      {"a/;;;b\\", {"a/", "b/"}},
      {"one;two;three;four;five;six;seven;eight;nine;ten;eleven",
       {"one/", "two/", "three/", "four/", "five/", "six/", "seven/", "eight/", "nine/", "ten/"}},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    Assembler as(pce_profile, out);
    build_include_path(as, c.value);
    std::vector<std::string> got;
    for (const auto& e : as.src.include_path)
      if (!e.empty()) got.push_back(e);
    EXPECT_EQ(got, c.entries) << c.value;
  }
}

TEST(Source, CurrentDirectoryWinsOverThePath) {
  Scratch s;
  s.write("main.asm", "\t.org $8000\n\t.include \"part.inc\"\n");
  s.write("part.inc", "\t.db 1\n");
  s.write("lib/part.inc", "\t.db 2\n");
  s.write("lib/other.inc", "\t.db 3\n");
  auto run = s.run({"-raw", "main.asm"}, "pcewright", {{"PCE_INCLUDE", (s.dir() / "lib").string()}});
  EXPECT_EQ(run.bytes("main.pce")[0], 1) << run.out;
  s.write("main.asm", "\t.org $8000\n\t.include \"other.inc\"\n");
  run = s.run({"-raw", "main.asm"}, "pcewright", {{"PCE_INCLUDE", (s.dir() / "lib").string()}});
  EXPECT_EQ(run.bytes("main.pce")[0], 3) << run.out;
}

// A directory or a pipe of the name is passed over (a pipe would block the run), and the
// search goes on along the path; an empty file is read as one without lines.
TEST(Source, OnlyRegularFilesAreRead) {
  Scratch s;
  s.write("main.asm", "\t.org $8000\n\t.include \"dir.inc\"\n\t.include \"pipe.inc\"\n\t.include \"empty.inc\"\n");
  std::filesystem::create_directory(s.dir() / "dir.inc");
  ASSERT_EQ(::mkfifo((s.dir() / "pipe.inc").c_str(), 0600), 0);
  s.write("empty.inc", "");
  s.write("lib/dir.inc", "\t.db 1\n");
  s.write("lib/pipe.inc", "\t.db 2\n");
  auto run = s.run({"-raw", "main.asm"}, "pcewright", {{"PCE_INCLUDE", (s.dir() / "lib").string()}});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(slice(run.bytes("main.pce"), 0, 3), hex("01 02 FF")) << run.out;
  std::filesystem::remove(s.dir() / "lib/pipe.inc");
  run = s.run({"-raw", "main.asm"}, "pcewright", {{"PCE_INCLUDE", (s.dir() / "lib").string()}});
  EXPECT_NE(run.status, 0) << "a pipe alone is not found";
}

TEST(Source, AsmIsAppendedOnlyWithoutExtension) {
  Scratch s;
  s.write("main.asm", "\t.include \"a\"\n\t.include \"old.dir/b\"\n\t.include \"c.inc\"\n");
  s.write("a.asm", "\t.db 1\n");
  s.write("old.dir/b.asm", "\t.db 2\n");
  s.write("c.inc", "\t.db 3\n");
  auto run = s.run({"-raw", "main"});
  EXPECT_EQ(run.status, 0);
  auto image = run.bytes("main.pce");
  ASSERT_GE(image.size(), 3u) << run.out;
  EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 3), hex("01 02 03"));
}

TEST(Source, IncludeDepthAndRepeatedFiles) {
  Scratch s;
  s.write("self.asm", "\t.include \"self.asm\"\n");
  auto run = s.run({"self.asm"});
  EXPECT_TRUE(run.reported("Too many include levels, max. 7!")) << run.out;
  EXPECT_FALSE(run.reported("Repeated include file!"));

  s.write("a.asm", "\t.include \"b.asm\"\n");
  s.write("b.asm", "\t.include \"a.asm\"\n");
  run = s.run({"a.asm"});
  EXPECT_TRUE(run.reported("Repeated include file!")) << run.out;
}

TEST(Source, LineEndsAndLengths) {
  Scratch s;
  s.write("m.asm", "\t.org $8000\r\n\t.db 1\r\t.db 2\n\t.db 3\r\n\t.db 4");
  auto run = s.run({"-raw", "m.asm"});
  auto image = run.bytes("m.pce");
  ASSERT_GE(image.size(), 4u) << run.out;
  EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 4), hex("01 02 03 04"));

}

// Lines are split eight bytes at a time: a line end, a tab or a NUL must be found in
// whichever byte of such a group it falls, and at the very end of the file.
TEST(Source, ControlBytesInEveryPositionOfAWord) {
  const char* ends[] = {"\n", "\r\n", "\r"};
  std::string text = "\t.org $8000\n";
  int values = 0;
  for (int pad = 0; pad < 20; pad++) {
    for (const char* end : ends) {
      // the tab moves with the padding, so it too falls in every position
      text += "\t.db " + std::to_string(values++) + std::string(static_cast<size_t>(pad), ' ') + "\t;" + end;
    }
  }
  text += "\t.db " + std::to_string(values++);  // no line end at all
  auto run = assemble(text);
  auto image = image_bytes(run, 0, values);
  ASSERT_EQ(image.size(), static_cast<size_t>(values)) << run.out.substr(0, 500);
  for (int i = 0; i < values; i++) EXPECT_EQ(image[static_cast<size_t>(i)], i) << "line " << i + 2;

  for (int at = 0; at < 20; at++) {
    SCOPED_TRACE(at);
    std::string line = ";" + std::string(static_cast<size_t>(at), 'x');
    line += '\0';
    auto bad = assemble("\t.org $8000\n" + line + "\n\t.db 1\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(count_of(bad.out, "NUL character in line!"), 1u) << bad.out;
  }
}

// A line of 1023 characters is kept whole, tabs and all, and in the listing too; one more
// character is reported instead of being dropped.
TEST(Source, LongLinesAreWholeOrReported) {
  std::string values;
  int count = 0;
  while (5 + values.size() + 4 <= 1023) values += count++ ? ",$7F" : "$7F";
  const std::string data_line = "\t.db " + values;  // one tab, ".db ", the values
  const int pad = 1023 - static_cast<int>(data_line.size());
  struct Case {
    std::string line;
    bool whole;
  } cases[] = {
      {data_line + std::string(pad, ' '), true},
      {data_line + std::string(pad, '\t'), true},  // every tab is eight columns in the buffer
      {data_line + std::string(pad + 1, ' '), false},
  };
  for (const Case& c : cases) {
    Scratch s;
    s.write("n.asm", "\t.list\n\t.org $8000\n" + c.line + "\n\t.db $01\n");
    auto run = s.run({"-raw", "-l", "3", "n.asm"});
    if (!c.whole) {
      EXPECT_TRUE(run.reported("Line too long!")) << run.out.substr(0, 300);
      EXPECT_EQ(run.status, 1);
      continue;
    }
    EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out.substr(0, 2000);
    auto image = run.bytes("n.pce");
    ASSERT_EQ(image.size(), 8192u);
    EXPECT_EQ(std::count(image.begin(), image.begin() + count, 0x7F), count);
    EXPECT_EQ(image[count], 0x01) << "every value of the long line was stored";
    EXPECT_NE(run.text("n.lst").find(values), std::string::npos) << "the listing shows the whole line";
  }
}

TEST(Source, UnclosedBlocksAtEndOfFile) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"\t.if 1\n", "Incomplete IF/ENDIF statement!"},
      {"m\t.macro\n\tnop\n", "Incomplete MACRO definition!"},
      {"p\t.proc\n\tnop\n", "Incomplete PROC!"},
  };
  for (const Case& c : cases) {
    auto run = assemble(c.text);
    EXPECT_TRUE(run.reported(c.message)) << c.text << run.out;
  }
  Scratch s;
  s.write("main.asm", "\t.if 1\n\t.include \"inc.asm\"\n\t.endif\n");
  s.write("inc.asm", "\t.endif\n");
  auto run = s.run({"main.asm"});
  EXPECT_TRUE(run.reported("Incomplete IF/ENDIF statement!")) << run.out;
}

// A NUL byte would end the line where it stands; it is reported on its line instead, and
// nothing of that line is assembled.
TEST(Source, NulByteIsAnErrorOnItsLine) {
  const std::string cases[] = {
      std::string("\tlda #1\0\tsta $2000", 18),
      std::string("lab\0el:", 7),
      std::string("\t.db 2 ; a comment\0", 19),
      std::string("\0", 1),
  };
  for (const std::string& line : cases) {
    SCOPED_TRACE(line);
    auto run = assemble("\t.org $8000\n" + line + "\n\t.db 1\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("    2  "), std::string::npos) << run.out;
    EXPECT_TRUE(run.reported("NUL character in line!")) << run.out;
    EXPECT_EQ(count_of(run.out, "NUL character in line!"), 1u) << "once, in the first pass";
  }
}

// Total work is bounded: every line counts, expanded macro lines and both passes included,
// and so does every include file opened. A program that stays within the bounds is untouched.
TEST(Source, TotalWorkIsBounded) {
  const std::string macros =
      "inner\t.macro\n\t.db 1\n\t.endm\n"
      "outer\t.macro\n\tinner\n\tinner\n\t.endm\n"
      "\t.org $8000\n\touter\n\touter\n";  // 10 lines in the file, 2 * (2 + 2 * 1) expanded
  struct Case {
    const char* what;
    std::string main;
    std::map<std::string, std::string> includes;
    SourceLimits limits;
    const char* message;  // null: assembled
  } cases[] = {
      {"lines at the limit", macros, {}, {2 * (8 + 10), 100}, nullptr},
      {"one line more", macros, {}, {2 * (8 + 10) - 1, 100}, "Too many lines assembled, max. 35 per run!"},
      {"first pass", macros, {}, {8, 100}, "Too many lines assembled, max. 8 per run!"},
      {"includes at the limit",
       "\t.include \"b.asm\"\n\t.include \"b.asm\"\n",
       {{"b.asm", "\t.include \"c.asm\"\n\t.include \"c.asm\"\n\t.include \"c.asm\"\n"}, {"c.asm", "\t.db 3\n"}},
       {1000, 2 * (2 + 6)},
       nullptr},
      {"one include more",
       "\t.include \"b.asm\"\n\t.include \"b.asm\"\n",
       {{"b.asm", "\t.include \"c.asm\"\n\t.include \"c.asm\"\n\t.include \"c.asm\"\n"}, {"c.asm", "\t.db 3\n"}},
       {1000, 2 * (2 + 6) - 1},
       "Too many include files opened, max. 15 per run!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.write("main.asm", c.main);
    for (const auto& [name, text] : c.includes) s.write(name, text);
    s.limits = c.limits;
    auto run = s.run({"-raw", "main.asm"});
    if (!c.message) {
      EXPECT_EQ(run.status, 0) << run.out;
      EXPECT_TRUE(run.exists("main.pce"));
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.reported(c.message)) << run.out;
    EXPECT_EQ(count_of(run.out, "Too many"), 1u) << run.out;
    EXPECT_FALSE(run.exists("main.pce"));
  }
}

TEST(Source, BinaryGarbageDoesNotCrash) {
  std::vector<uint8_t> garbage;
  uint32_t x = 12345;
  for (int i = 0; i < 20000; i++) {
    x = x * 1103515245 + 12345;
    garbage.push_back(static_cast<uint8_t>(x >> 16));
  }
  Scratch s;
  s.write_bytes("g.asm", garbage);
  auto run = s.run({"-l", "3", "g.asm"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("error(s)"), std::string::npos);
}

// The line numbers of the listing follow each file across an include, start again in the
// second pass, and keep five columns past 99,999; tabs within a line still stop every eight.
TEST(Source, ListingLineNumbersAndTabStops) {
  Scratch s;
  s.write("inc.asm", "\t.db 7\n\t.db\t8\n");
  std::string text = "\t.list\n\t.org $8000\n\t.include \"inc.asm\"\n";
  for (int i = 0; i < 99995; i++) text += "; c\n";
  text += "\t.db 1\nlab:\t.db\t2 ; a\tb\n\t.db 3\n";
  s.write("m.asm", text);
  auto run = s.run({"-raw", "-l", "3", "m.asm"});
  ASSERT_EQ(run.status, 0) << run.out.substr(0, 500);
  const std::string listing = run.text("m.lst");
  for (const char* expected : {
           "\n    2           8000              .org $8000\n",
           "\n    1  00:8000  07                .db 7\n",
           "\n    2  00:8001  08                .db     8\n",
           "\n    4                     ; c\n",
           "\n99999  00:8002  01                .db 1\n",
           "\n    0  00:8003  02        lab:    .db     2 ; a   b\n",
           "\n    1  00:8004  03                .db 3\n",
       })
    EXPECT_NE(listing.find(expected), std::string::npos) << expected;
}

}  // namespace
}  // namespace wright::test
