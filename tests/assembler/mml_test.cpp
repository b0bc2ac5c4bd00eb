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
      // longer than a wait byte holds: as many waits as the ticks need (270, 292, 420)
      {" .mml \"T64O5A1\"", "01 04 7F 00 02 05 FF 05 0D 00"},
      {" .mml \"T100A1.\"", "01 04 FE 00 02 05 FF 05 23 00"},
      {" .mml \"T64R1\"", "01 01 05 FF 05 0D 00"},
      {" .mml \"T32C1.\"", "01 04 AC 01 02 05 FF 05 A3 00"},
      {" .mml \"T73C1\"", "01 04 AC 01 02 05 FF 05 00 00"},
      {" .mml \"T74C1\"", "01 04 AC 01 02 05 FE 00"},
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
      {" .mml \"O0\"", "Incorrect octave at column 8!"},
      {" .mml \"O8\"", "Incorrect octave at column 8!"},
      {" .mml \"O\"", "Incorrect octave at column 8!"},
      {" .mml \"O99999999\"", "Incorrect octave at column 8!"},
      {" .mml \"T31\"", "Incorrect tempo at column 8!"},
      {" .mml \"T257\"", "Incorrect tempo at column 8!"},
      {" .mml \"T\"", "Incorrect tempo at column 8!"},
      {" .mml \"V16\"", "Incorrect volume at column 8!"},
      {" .mml \"V65536\"", "Incorrect volume at column 8!"},
      {" .mml \"W0\"", "Incorrect waveform at column 8!"},
      {" .mml \"W4\"", "Incorrect waveform at column 8!"},
      {" .mml \"L5\"", "Incorrect note length at column 8!"},
      {" .mml \"L0\"", "Incorrect note length at column 8!"},
      {" .mml \"L\"", "Incorrect note length at column 8!"},
      // the column of a length is that of its first digit
      {" .mml \"C5\"", "Incorrect note length at column 9!"},
      {" .mml \"C128\"", "Incorrect note length at column 9!"},
      {" .mml \"R7.\"", "Incorrect note length at column 9!"},
      {" .mml \"C99999999\"", "Incorrect note length at column 9!"},
      // commands are letters and signs of the list, nothing else; the column is the source line's
      {" .mml \"X\"", "Syntax error at column 8!"},
      {" .mml \"4\"", "Syntax error at column 8!"},
      {" .mml \"C..\"", "Syntax error at column 10!"},
      {" .mml \"C#-\"", "Syntax error at column 10!"},
      {" .mml \"C^8\"", "Syntax error at column 9!"},
      // a tab reaches the next multiple of 8, as the listing shows the line
      {"tune:\t.mml  \"t120 l8 cdef x\"", "Syntax error at column 29!"},
      {" .mml \"C\",\\\n\t\"CD*\"", "Syntax error at column 12!"},
      // octave steps stay inside 1 to 7
      {" .mml \"O7>C\"", "Incorrect octave at column 10!"},
      {" .mml \"O1<\"", "Incorrect octave at column 10!"},
      {" .mml \">>>>\"", "Incorrect octave at column 11!"},
      // repeats
      {" .mml \"CD]\"", "Repeat end without its start at column 10!"},
      {" .mml \"[CD\"", "Repeat without its end in this string at column 8!"},
      {" .mml \"[C\",\"]\"", "Repeat without its end in this string at column 8!"},
      {" .mml \"[C]0\"", "Incorrect repeat count at column 10!"},
      {" .mml \"[C]256\"", "Incorrect repeat count at column 10!"},
      {" .mml \"[[[[[[[[[C]]]]]]]]]\"", "Repeats nested deeper than 8 at column 16!"},
      {" .mml \"[[[[O4]255]255]255]255\"", "MML repeats run too long at column 12!"},
      // ties join a note to a note or a rest to a rest
      {" .mml \"&C\"", "A tie needs a note or rest before it at column 8!"},
      {" .mml \"C&&C\"", "A tie needs a note or rest before it at column 10!"},
      {" .mml \"C&R\"", "A tie joins a note to a note at column 10!"},
      {" .mml \"R&C\"", "A tie joins a rest to a rest at column 10!"},
      {" .mml \"C&\"", "A tie at the end of the tune joins nothing!"},
      {" .mml \"C&\",\"\"", "A tie at the end of the tune joins nothing!"},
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
      // a long note writes a second wait, which must fit too
      {"T32C1.", 9, 8}, {"T32C1.", 8, -1}, {"[R]3", 13, 9}, {"[R]3", 12, -1},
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

// byte code = (rest | volume | note | wait)*; rest = 1 wait; volume = 3 v;
// note = 4 lo hi [2] [2 | 20..22] wait; wait = 5 d; only a wait of 256 ticks is followed by another
bool well_formed(const std::vector<uint8_t>& code, int size) {
  for (int i = 0; i < size;) {
    switch (code[i]) {
      case 1:
        if (i + 1 >= size || code[i + 1] != 5) return false;
        i += 1;
        break;
      case 3:
        if (i + 1 >= size || code[i + 1] % 17 != 0) return false;
        i += 2;
        break;
      case 4:
        i += 3;
        if (i < size && code[i] == 2) i++;
        if (i < size && (code[i] == 2 || (code[i] >= 20 && code[i] <= 22))) i++;
        if (i >= size || code[i] != 5) return false;
        break;
      case 5:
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
  const std::string alphabet = "ABCDEFGRLOVTW0123456789#+-.&[]^><\t c";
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

// The forms musicians write give the bytes of the upper-case forms without blanks.
TEST(Mml, MusiciansForms) {
  const BytesCase cases[] = {
      // lower case and blanks (and tabs) between commands
      {" .mml \"t120 l8 o4 v12 w2 c d e\"", "01 03 CC 04 AC 01 15 05 16 04 7D 01 05 17 04 53 01 05 17 00"},
      {" .mml \"T120L8O4V12W2CDE\"", "01 03 CC 04 AC 01 15 05 16 04 7D 01 05 17 04 53 01 05 17 00"},
      {" .mml \"\tc#4. r16\"", "01 04 94 01 02 05 3B 01 05 0A 00"},
      {" .mml \"C#4.R16\"", "01 04 94 01 02 05 3B 01 05 0A 00"},
      // octave up and down: > < as O5 and O4
      {" .mml \"O4B>C<B\"", "01 04 E3 00 02 05 2C 04 D6 00 05 2C 04 E3 00 05 2C 00"},
      {" .mml \"O4BO5CO4B\"", "01 04 E3 00 02 05 2C 04 D6 00 05 2C 04 E3 00 05 2C 00"},
      // repeats: "]" alone is twice; nested; the state runs on through the passes
      {" .mml \"L8[CD]3\"", "01 04 AC 01 02 05 15 04 7D 01 05 16 04 AC 01 05 15 04 7D 01 05 16 04 AC 01 05 15 04 7D 01 05 16 00"},
      {" .mml \"L8CDCDCD\"", "01 04 AC 01 02 05 15 04 7D 01 05 16 04 AC 01 05 15 04 7D 01 05 16 04 AC 01 05 15 04 7D 01 05 16 00"},
      {" .mml \"[C]\"", "01 04 AC 01 02 05 2C 04 AC 01 05 2C 00"},
      {" .mml \"[C]1\"", "01 04 AC 01 02 05 2C 00"},
      {" .mml \"O2[[C]2>]2\"", "01 04 AF 06 02 05 2C 04 AF 06 05 2C 04 57 03 05 2C 04 57 03 05 2C 00"},
      // a tie to the same pitch adds a wait; to another pitch it keys on over the sounding note
      {" .mml \"C4&C8\"", "01 04 AC 01 02 05 2C 05 15 00"},
      {" .mml \"C1&C1&C1\"", "01 04 AC 01 02 05 B3 05 B3 05 B3 00"},
      {" .mml \"C&D\"", "01 04 AC 01 02 05 2C 04 7D 01 02 05 2C 00"},
      {" .mml \"B&>C\"", "01 04 E3 00 02 05 2C 04 D6 00 02 05 2C 00"},
      {" .mml \"R&R8\"", "01 01 05 2C 05 15 00"},
      {" .mml \"C&W2C\"", "01 04 AC 01 02 05 2C 04 AC 01 02 15 05 2C 00"},
      {" .mml \"C&\",\"C\"", "01 04 AC 01 02 05 2C 05 2C 00"},
  };
  for (const BytesCase& c : cases) expect_bytes(c.source, c.bytes);
}

// Every length at every tempo lasts (256 - T) * 45 / 128 ticks a quarter (four thirds of that
// when dotted): one wait when it fits in 256 ticks, else waits of 256 and one for the rest.
TEST(Mml, EveryLengthAtEveryTempo) {
  std::ostringstream out;
  Assembler as{pce_profile, out};
  for (int tempo = 32; tempo <= 256; tempo++) {
    for (int length : {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96}) {
      for (bool dotted : {false, true}) {
        // dotted thirds are cut by the integer steps of the length's scale; their sum is checked by the tunes
        if (dotted && length % 3 == 0) continue;
        std::ostringstream written;
        written << "T" << tempo << "C" << length << (dotted ? "." : "");
        const std::string text = written.str();
        SCOPED_TRACE(text);
        long ticks = (256L - tempo) * (dotted ? 60 : 45) / (32L * length);
        if (ticks == 0) ticks = 1;
        std::vector<uint8_t> code(64);
        MmlState state;
        int n = compile_mml(as, state, code.data(), 64, text);
        ASSERT_GE(n, 6);
        std::vector<uint8_t> waits(code.begin() + 4, code.begin() + n);
        std::vector<uint8_t> wanted;
        for (long left = ticks; left > 0; left -= 256) {
          wanted.push_back(5);
          wanted.push_back(static_cast<uint8_t>(std::min(left, 256L) - 1));
        }
        EXPECT_EQ(waits, wanted);
      }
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
