// The MML directive: the music language, its byte code and its reports.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"
#include "harness.h"
#include "mml.h"
#include "pce.h"

namespace wright::test {
namespace {

using Result = Run;  // inside a test, Run names the fixture's member

std::string mml(const std::string& text) { return " .mml \"" + text + "\""; }

TEST(Mml, ByteCodeOfEachCommand) {
  const BytesCase cases[] = {
      // a quarter A at octave 4 and tempo 128: period 254, 45 ticks
      {" .mml \"T128L4O4A\"", "01 04 FE 00 02 05 2C 00"},
      {" mml \"\"", "01 00"},
      // note letters and accidentals: C- is index 0, B+ index 13
      {" .mml \"C-\"", "01 04 C5 01 02 05 2C 00"},
      {" .mml \"C#\"", "01 04 94 01 02 05 2C 00"},
      {" .mml \"C+\"", "01 04 94 01 02 05 2C 00"},
      {" .mml \"D-\"", "01 04 94 01 02 05 2C 00"},
      {" .mml \"E\"", "01 04 53 01 02 05 2C 00"},
      {" .mml \"F\"", "01 04 40 01 02 05 2C 00"},
      {" .mml \"G\"", "01 04 1D 01 02 05 2C 00"},
      {" .mml \"B\"", "01 04 E3 00 02 05 2C 00"},
      {" .mml \"B+\"", "01 04 D6 00 02 05 2C 00"},
      // octaves at both ends
      {" .mml \"O1C-\"", "01 04 29 0E 02 05 2C 00"},
      {" .mml \"O1A\"", "01 04 F2 07 02 05 2C 00"},
      {" .mml \"O7B+\"", "01 04 1B 00 02 05 2C 00"},
      // volume in both halves; a missing number is 0
      {" .mml \"V0V7V15V\"", "01 03 00 03 77 03 FF 03 00 00"},
      // every length through L, then written after the note
      {" .mml \"L1CL2CL3CL4CL6CL8CL12CL16CL24CL32CL48CL64CL96C\"",
       "01 04 AC 01 02 05 B3 04 AC 01 05 59 04 AC 01 05 3B 04 AC 01 05 2C 04 AC 01 05 1D 04 AC 01 05 15 "
       "04 AC 01 05 0E 04 AC 01 05 0A 04 AC 01 05 07 04 AC 01 05 04 04 AC 01 05 03 04 AC 01 05 02 04 AC 01 05 01 00"},
      {" .mml \"C1\"", "01 04 AC 01 02 05 B3 00"},
      {" .mml \"C16\"", "01 04 AC 01 02 05 0A 00"},
      {" .mml \"C96\"", "01 04 AC 01 02 05 00 00"},
      // a written 0 is no length: the default applies
      {" .mml \"L8C0\"", "01 04 AC 01 02 05 15 00"},
      // dotted: four thirds of the time
      {" .mml \"A.\"", "01 04 FE 00 02 05 3B 00"},
      // half ticks carry over to the next note
      {" .mml \"L8CC\"", "01 04 AC 01 02 05 15 04 AC 01 05 16 00"},
      {" .mml \"C8C16C8\"", "01 04 AC 01 02 05 15 04 AC 01 05 0A 04 AC 01 05 16 00"},
      // tempo at both ends: 256 gives no time, which counts as one tick
      {" .mml \"T256C\"", "01 04 AC 01 02 05 00 00"},
      {" .mml \"T32C\"", "01 04 AC 01 02 05 4D 00"},
      // the slowest dotted whole note wraps in 32 bits, as the driver's tables expect
      {" .mml \"T32C1.\"", "01 04 AC 01 02 05 A3 00"},
      // rests: 4 when no length is written, whatever L says
      {" .mml \"CR8C\"", "01 04 AC 01 02 05 2C 01 05 15 04 AC 01 02 05 2C 00"},
      {" .mml \"L8R\"", "01 01 05 2C 00"},
      {" .mml \"R.\"", "01 01 05 3B 00"},
      {" .mml \"RC\"", "01 01 05 2C 04 AC 01 02 05 2C 00"},
      {" .mml \"CC\"", "01 04 AC 01 02 05 2C 04 AC 01 05 2C 00"},
      {" .mml \"L8CR16.D\"", "01 04 AC 01 02 05 15 01 05 0E 04 7D 01 02 05 16 00"},
      {" .mml \"T200C.R\"", "01 04 AC 01 02 05 19 01 05 12 00"},
      // waveforms: marked on the next note only, in place of the after-rest mark
      {" .mml \"W1CC\"", "01 04 AC 01 14 05 2C 04 AC 01 05 2C 00"},
      {" .mml \"W2C4\"", "01 04 AC 01 15 05 2C 00"},
      {" .mml \"W3C\"", "01 04 AC 01 16 05 2C 00"},
      {" .mml \"W1RC\"", "01 01 05 2C 04 AC 01 14 05 2C 00"},
      {" .mml \"W1CRC\"", "01 04 AC 01 14 05 2C 01 05 2C 04 AC 01 02 05 2C 00"},
      // a list of strings is one block; the state and the fraction run on across strings
      {" .mml \"C\",\"R\",\"C\"", "01 04 AC 01 02 05 2C 01 05 2C 04 AC 01 02 05 2C 00"},
      {" .mml \"L8C\" , \"C\" ; two eighths", "01 04 AC 01 02 05 15 04 AC 01 05 16 00"},
      {" .mml \"L8C\",\\\n \"C\"", "01 04 AC 01 02 05 15 04 AC 01 05 16 00"},
      {" .mml \"C\",\\ ; continued\n\t\"R\"", "01 04 AC 01 02 05 2C 01 05 2C 00"},
      // every directive starts again from the defaults
      {" .mml \"T32O5L8W2V3\"\n .mml \"C\"", "01 03 33 00 01 04 AC 01 02 05 2C 00"},
  };
  for (const BytesCase& c : cases) expect_bytes(c.source, c.bytes);
}

TEST(Mml, Reports) {
  const ReportCase cases[] = {
      {" .mml \"O0\"", "Incorrect octave!"},
      {" .mml \"O8\"", "Incorrect octave!"},
      {" .mml \"O\"", "Incorrect octave!"},
      {" .mml \"O99999999\"", "Incorrect octave!"},
      {" .mml \"T31\"", "Incorrect tempo!"},
      {" .mml \"T257\"", "Incorrect tempo!"},
      {" .mml \"T\"", "Incorrect tempo!"},
      {" .mml \"V16\"", "Incorrect volume!"},
      {" .mml \"V65536\"", "Incorrect volume!"},
      {" .mml \"W0\"", "Incorrect waveform!"},
      {" .mml \"W4\"", "Incorrect waveform!"},
      {" .mml \"L5\"", "Incorrect note length!"},
      {" .mml \"L0\"", "Incorrect note length!"},
      {" .mml \"L\"", "Incorrect note length!"},
      {" .mml \"C5\"", "Incorrect note length!"},
      {" .mml \"C128\"", "Incorrect note length!"},
      {" .mml \"R7.\"", "Incorrect note length!"},
      {" .mml \"C99999999\"", "Incorrect note length!"},
      // commands are upper-case letters of the list, nothing else
      {" .mml \"c\"", "Syntax error!"},
      {" .mml \"C D\"", "Syntax error!"},
      {" .mml \"X\"", "Syntax error!"},
      {" .mml \"4\"", "Syntax error!"},
      {" .mml \"C..\"", "Syntax error!"},
      {" .mml \"C#-\"", "Syntax error!"},
      {" .mml \"[CD]2\"", "Syntax error!"},
      {" .mml \"CD]\"", "Syntax error!"},
      {" .mml \"C&C\"", "Syntax error!"},
      {" .mml \"C^8\"", "Syntax error!"},
      {" .mml \">C\"", "Syntax error!"},
      // the list around the strings
      {" .mml \"C\" D", "Syntax error!"},
      {" .mml \"C\",", "Syntax error!"},
      {" .mml \"C\",D", "Syntax error!"},
      {" .mml \"C\",\\ D\n \"E\"", "Syntax error!"},
      {" .mml \"C\",\\", "MML continued past the end of the source!"},
      {" .mml C", "Incorrect string syntax!"},
      {" .mml", "Incorrect string syntax!"},
      {" .mml \"CDEFGAB", "Incorrect string syntax!"},
      {" .mml \"C\",\\\n nop", "Incorrect string syntax!"},
  };
  for (const ReportCase& c : cases) expect_report(c.source, c.message);

  std::string longest(MML_STRING_MAX, 'R');
  std::string rests;
  for (int i = 0; i < MML_STRING_MAX; i++) rests += " 01 05 2C";
  expect_bytes(" .mml \"\",\\\n\"" + longest + "\"", "01" + rests + " 00");
  expect_report(" .mml \"\",\\\n\"" + longest + "R\"", "String too long!");
  expect_report(mml(std::string(200, 'C')), "String too long!");
  expect_report(" .mml \"" + std::string(200, 'C'), "String too long!");
  expect_report(" .mml \"" + longest, "Incorrect string syntax!");
}

TEST(Mml, OnlyInThePcEngineProfile) {
  expect_report(" .mml \"C\"", "Unknown instruction!", "neswright");
}

// 4093 volume commands fill the work area up to the last 6 bytes, one more is refused.
TEST(Mml, WorkAreaLimit) {
  auto source = [](int commands) {
    std::string text = "tune .mml \"\"";
    for (int written = 0; written < commands;) {
      int n = std::min(commands - written, 63);
      text += ",\\\n \"";
      for (int i = 0; i < n; i++) text += "V5";
      text += "\"";
      written += n;
    }
    return text + "\nafter .dw tune, after\n";
  };
  Result fits = assemble(source(4093));
  ASSERT_EQ(fits.out.find("rror"), std::string::npos) << fits.out.substr(0, 2000);
  auto image = fits.bytes("test.pce");
  ASSERT_EQ(image.size(), 8192u);
  EXPECT_EQ(image[0], 1);
  EXPECT_EQ(image[1], 3);
  EXPECT_EQ(image[8185], 3);
  EXPECT_EQ(image[8186], 0x55);
  EXPECT_EQ(image[8187], 0);
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 8188, image.begin() + 8192), hex("00 E0 FC FF"));

  Result over = assemble(source(4094));
  EXPECT_TRUE(over.reported("MML tune too long, max. 8192 bytes per .mml directive!")) << over.out.substr(0, 2000);
}

// The compiler never writes beyond the space it is given, and stops before a command that may not fit.
TEST(Mml, CompilerStaysInsideItsSpace) {
  std::ostringstream out;
  Assembler as{pce_profile, out};
  struct Case {
    const char* text;
    int space;
    int written;  // -1: refused
  } cases[] = {
      {"C", 7, 6}, {"CC", 7, -1}, {"C", 6, -1}, {"R", 7, 3}, {"RRR", 13, 9}, {"RRR", 12, -1}, {"", 0, 0}, {"O4T99L8W2", 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MmlState state;
    std::vector<uint8_t> space(static_cast<size_t>(c.space));
    out.str("");
    EXPECT_EQ(compile_mml(as, state, space.data(), c.space, c.text), c.written);
    EXPECT_EQ(out.str().find("MML tune too long, max. 8192 bytes per .mml directive!") != std::string::npos, c.written < 0);
  }
}

// A report leaves the image and the location counter as they were.
TEST(Mml, FailureStoresNothing) {
  std::ostringstream out;
  Assembler as{pce_profile, out};
  init_rom_image(as);
  reset_location(as);
  as.drv.pass = 1;
  as.src.stack.emplace_back();
  for (const char* text : {" \"CDE\",\"O9\"", " \"CDE\" x", " \"CDE\",\\"}) {
    SCOPED_TRACE(text);
    std::string line = std::string(SOURCE_TEXT, ' ') + text;
    std::copy(line.begin(), line.end(), as.lb());
    as.lb()[line.size()] = '\0';
    int pos = SOURCE_TEXT;
    as.rom.location_counter = 0x10;
    int errors = as.drv.error_count;
    do_mml(as, pos);
    EXPECT_GT(as.drv.error_count, errors) << out.str();
    EXPECT_EQ(as.rom.location_counter, 0x10);
    EXPECT_EQ(as.rom.image[0x10], 0xFF);
  }
}

// byte code = (rest | volume | note)*; rest = 1 5 d; volume = 3 v; note = 4 lo hi [2 | 20..22] 5 d
bool well_formed(const std::vector<uint8_t>& code, int size) {
  for (int i = 0; i < size;) {
    switch (code[i]) {
      case 1:
        if (i + 1 >= size || code[i + 1] != 5) return false;
        i += 3;
        break;
      case 3:
        if (i + 1 >= size || code[i + 1] % 17 != 0) return false;
        i += 2;
        break;
      case 4:
        i += 3;
        if (i < size && (code[i] == 2 || (code[i] >= 20 && code[i] <= 22))) i++;
        if (i >= size || code[i] != 5) return false;
        i += 2;
        break;
      default:
        return false;
    }
    if (i > size) return false;
  }
  return true;
}

// Random text: every compilation ends inside its space, with a byte count or a report.
TEST(Mml, RandomText) {
  std::mt19937 rng(10);
  const std::string alphabet = "ABCDEFGRLOVTW0123456789#+-.&[]^> c";
  std::ostringstream out;
  Assembler as{pce_profile, out};
  for (int round = 0; round < 3000; round++) {
    std::string text;
    for (size_t n = rng() % 40; n > 0; n--) text += alphabet[rng() % alphabet.size()];
    int space = 7 + static_cast<int>(rng() % 60);
    std::vector<uint8_t> buffer(static_cast<size_t>(space));
    MmlState state;
    int n = compile_mml(as, state, buffer.data(), space, text);
    ASSERT_TRUE(n == -1 || (n >= 0 && n < space)) << text;
    if (n >= 0) {
      EXPECT_TRUE(well_formed(buffer, n)) << text;
    }
  }
}

// A tune over two source lines with every command, and the label and location after it.
TEST(Mml, FullTune) {
  Result run = assemble(
      " .list\n .org $E000\n"
      "tune: .mml \"T150L8O4V12W1CDEFGABO5C4R4\", \"O4L16C#D#F#G#A#R8.V8L4G-A-B-\", \\ ; melody\n"
      "\t\"O3W3C2.R2O6E32E32R32T96V15L12CEG\"\n"
      " .dw tune, *\n",
      {"-l", "3"});
  std::vector<uint8_t> tune = hex(
      "01 03 CC 04 AC 01 14 05 11 04 7D 01 05 12 04 53 01 05 11 04 40 01 05 12 04 1D 01 05 12 04 FE 00 05 11 "
      "04 E3 00 05 12 04 D6 00 05 24 01 05 24 04 94 01 02 05 09 04 68 01 05 08 04 2E 01 05 08 04 0D 01 05 09 "
      "04 F0 00 05 08 01 05 18 03 88 04 2E 01 02 05 24 04 0D 01 05 24 04 F0 00 05 25 04 57 03 16 05 62 01 05 "
      "4A 04 55 00 02 05 03 04 55 00 05 04 01 05 04 03 FF 04 6B 00 02 05 11 04 55 00 05 12 04 47 00 05 12 00");
  int size = static_cast<int>(tune.size());
  EXPECT_EQ(image_bytes(run, 0, size), tune) << run.out;
  EXPECT_EQ(image_bytes(run, size, 4), (std::vector<uint8_t>{0x00, 0xE0, static_cast<uint8_t>(size), 0xE0}));
  // both source lines are listed, the second without an address
  std::string listing = run.text("test.lst");
  EXPECT_NE(listing.find("\n    3  00:E000            tune: .mml"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\n    4" + std::string(29, ' ') + "\"O3W3C2.R2O6E32E32R32T96V15L12CEG\"\n"), std::string::npos)
      << listing;
}

}  // namespace
}  // namespace wright::test
