// Labels, locals, reserved names and phase checks.
#include <gtest/gtest.h>

#include "harness.h"

namespace wright::test {
namespace {

// Redefining a label is accepted only when the address matches.
TEST(Symbol, SameAddressTwiceIsAcceptedAnotherIsNot) {
  auto same = assemble("\t.org $8000\nloop:\n\t.org $8000\nloop:\n");
  EXPECT_FALSE(same.reported("Label multiply defined!")) << same.out;
  auto other = assemble("\t.org $8000\nloop:\n\t.db 0\nloop:\n\t.dw loop\n");
  EXPECT_TRUE(other.reported("Label multiply defined!")) << other.out;
}

// Each .loop belongs to the global label before it. The .dw after second therefore refers to
// second's .loop at $8002, and bytes 3 to 6 are 02 80 (that .loop) and 00 80 (first_again).
TEST(Symbol, LocalsBelongToTheirGlobalLabel) {
  auto run = assemble(
      "\t.org $8000\n"
      "first:\n.loop:\t.db 1\n"
      "second:\t.db 2\n.loop:\t.db 3\n"
      "\t.dw .loop\n"
      "first_again = first\n"
      "\t.dw first_again\n");
  EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;
  EXPECT_EQ(image_bytes(run, 3, 4), hex("02 80 00 80"));
  std::string sym = run.text("test.sym");
  // The symbol file lists a global, then its locals indented by a tab.
  EXPECT_NE(sym.find("first\t\t\t\t8000\t 00\n\t.loop\t\t\t8000\t 00\n"), std::string::npos) << sym;
  EXPECT_NE(sym.find("second\t\t\t\t8001\t 00\n\t.loop\t\t\t8002\t 00\n"), std::string::npos) << sym;
}

// An assignment is a symbol but not a global label, so .local still belongs to global.
TEST(Symbol, ConstantDoesNotChangeTheLocalScope) {
  auto run = assemble("\t.org $8000\nglobal:\nvalue = 3\n.local:\t.db 1\n");
  std::string sym = run.text("test.sym");
  EXPECT_NE(sym.find("global\t\t\t\t8000\t 00\n\t.local\t\t\t8000\t 00\n"), std::string::npos) << sym;
}

// A local needs a global label before it to belong to.
TEST(Symbol, LocalBeforeAnyGlobal) {
  auto run = assemble(".early:\t.db 1\n");
  EXPECT_TRUE(run.reported("Local symbol not allowed here!")) << run.out;
}

// The first 31 characters are "abcdefghijklmnopqrstuvwxyz01234". Both names share them and differ
// only after, so they are one symbol and .db gets 5.
TEST(Symbol, NamesKeepThirtyOneCharacters) {
  auto run = assemble(
      "abcdefghijklmnopqrstuvwxyz01234XXXXXXXXX = 5\n"
      "\t.db abcdefghijklmnopqrstuvwxyz01234YYYY\n");
  EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;
  EXPECT_EQ(image_bytes(run, 0, 1), hex("05"));
}

// Reserved names match regardless of case ("Bank", "A"), and some depend on the profile: the same
// vram and pal are free under neswright.
TEST(Symbol, ReservedNamesByProfile) {
  for (const char* name : {"Bank", "sizeof", "x", "A", "Defined", "vram", "PAL"}) {
    auto run = assemble(std::string(name) + ":\n");
    EXPECT_TRUE(run.reported("Reserved symbol!")) << name << "\n" << run.out;
  }
  auto nes = assemble("vram:\n\t.db 1\npal = 3\n", {}, "neswright");
  EXPECT_FALSE(nes.reported("Reserved symbol!")) << nes.out;
  auto predefined = assemble("HALVORIN = 2\n");
  EXPECT_TRUE(predefined.reported("Reserved symbol!")) << predefined.out;
}

// A name used undefined in an .if condition cannot become a label later, or the .if could decide
// differently across passes.
TEST(Symbol, LabelFirstSeenInAnIf) {
  auto run = assemble("\t.if later\n\t.endif\nlater:\n");
  EXPECT_TRUE(run.reported("Can not define this label, declared as undefined in an IF expression!")) << run.out;
}

// The .ds size is unknown in the first pass and known in the final one, so start and end move
// between passes.
TEST(Symbol, PhaseErrorInTheFinalPass) {
  // The size of the .ds depends on a label defined after it, so later addresses move.
  auto run = assemble("\t.org $8000\n\t.ds end-start\nstart:\n\t.db 1\nend:\n");
  EXPECT_TRUE(run.reported("Internal error[1]!")) << run.out;
}

// A constant defined from its own value gets a value in the first pass from itself while
// still undefined, and another in the final pass: that is the user's mistake, said as such.
TEST(Symbol, ConstantThatDependsOnItself) {
  // Each constant is reported with its own name, not as the phase error.
  const ReportCase cases[] = {
      {"a1 = a1 + 1\n", "Symbol 'a1' depends on itself!"},
      {"count .equ count * 2 + 3\n", "Symbol 'count' depends on itself!"},
      {"base = 4\nnext = next * 2 + base\n", "Symbol 'next' depends on itself!"},
  };
  for (const ReportCase& c : cases) {
    auto run = assemble(c.source);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.reported(c.message)) << c.source << run.out;
    EXPECT_FALSE(run.reported("Internal error[1]!")) << run.out;
  }
}

// A constant from a symbol defined after it had no value in the first pass: said with both
// names. Defined in order, or with the value the first pass assumed, it stands.
TEST(Symbol, ConstantFromALaterSymbol) {
  // The message names the first later symbol the expression uses: bb, even when cc is also later.
  const ReportCase cases[] = {
      {"aa = bb\nbb = 5\n", "Symbol 'aa' takes its value from 'bb', which is defined after it: define 'bb' first!"},
      {"aa = bb + cc\nbb = 1\ncc = 2\n",
       "Symbol 'aa' takes its value from 'bb', which is defined after it: define 'bb' first!"},
      {"size .equ end - start\nstart: .db 1\nend:\n",
       "Symbol 'size' takes its value from 'end', which is defined after it: define 'end' first!"},
  };
  for (const ReportCase& c : cases) {
    auto run = assemble(c.source);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.reported(c.message)) << c.source << run.out;
    EXPECT_FALSE(run.reported("Internal error[1]!")) << run.out;
  }
  // The second source works because bb's final value 0 is the value aa got in the first pass.
  for (const char* source : {"bb = 5\naa = bb\n .db aa\n", "aa = bb\nbb = 0\n .db aa\n"}) {
    auto run = assemble(source);
    EXPECT_EQ(run.status, 0) << source << run.out;
  }
}

// _bss_end is $2210: BSS starts at $2200 and the .ds 16 takes 16 bytes. The words are read from
// bank 2, where the .dw went.
TEST(Symbol, PredefinedValuesInTheFinalPass) {
  auto run = assemble(
      "\t.bss\n\t.ds 16\n\t.code\n\t.bank 2\n\t.org $8000\n"
      "\t.dw HALVORIN, DEVELO, CDROM, _bss_end, _bank_base, _nb_bank, _call_bank\n");
  auto image = run.bytes("test.pce");
  ASSERT_EQ(image.size(), 3u * 8192);
  std::vector<uint8_t> words(image.begin() + 2 * 8192, image.begin() + 2 * 8192 + 14);
  EXPECT_EQ(words, hex("01 00 00 00 00 00 10 22 00 00 04 00 03 00"));
}

// Only the last of -cd and -scd counts. Either one writes an .iso, so the image name depends on
// whether any option was given.
TEST(Symbol, CdromFollowsTheLastCdOption) {
  struct Case {
    std::vector<std::string> options;
    uint8_t cdrom;
  } cases[] = {{{"-cd", "-scd"}, 2}, {{"-scd", "-cd"}, 1}, {{"-cd"}, 1}, {{}, 0}};
  for (const Case& c : cases) {
    auto run = assemble("\t.org $8000\n\t.db CDROM\n", c.options);
    auto image = run.bytes(c.options.empty() ? "test.pce" : "test.iso");
    ASSERT_FALSE(image.empty()) << run.out;
    EXPECT_EQ(image[0], c.cdrom);
  }
}

}  // namespace
}  // namespace wright::test

namespace wright::test {
namespace {

// The bank shown for a code label moves with the image kind, while the BSS label keeps bank f8 in
// every case.
TEST(Symbol, BanksMoveByTheBankBaseForCdAndDevelo) {
  struct Case {
    std::vector<std::string> options;
    const char* image;
    const char* bank;  // of a label in bank 0, as the symbol file shows it
  } cases[] = {
      {{"-cd"}, "test.iso", "80"}, {{"-scd"}, "test.iso", "68"}, {{"-mx"}, "test.mx", "84"}, {{}, "test.pce", "00"}};
  for (const Case& c : cases) {
    auto run = assemble("\t.bss\nram:\t.ds 1\n\t.code\n\t.org $4000\nstart:\t.db BANK(start), BANK(ram)\n", c.options);
    EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;
    std::string sym = run.text("test.sym");
    EXPECT_NE(sym.find(std::string("start\t\t\t\t4000\t ") + c.bank + "\n"), std::string::npos) << sym;
    EXPECT_NE(sym.find("ram\t\t\t\t2200\t f8\n"), std::string::npos) << sym;
    EXPECT_TRUE(run.exists(c.image)) << c.image;
  }
}

}  // namespace
}  // namespace wright::test
