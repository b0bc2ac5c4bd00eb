// Field splitting, instruction lookup and conditional assembly.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "assembler.h"
#include "harness.h"
#include "pce.h"

namespace wright::test {
namespace {

TEST(Line, NameHashBuckets) {
  // h = t*8 + (t >> 5) + c with t = h + c, in wrapping 32-bit arithmetic
  EXPECT_EQ(name_hash(""), 0);
  EXPECT_EQ(name_hash("A"), (65 * 8 + (65 >> 5) + 65) & 0xFF);
  uint32_t h = 0;
  for (unsigned char c : std::string("A_very_long_name_that_overflows_the_hash_value")) {
    uint32_t t = h + c;
    h = t * 8 + static_cast<uint32_t>(static_cast<int32_t>(t) >> 5) + c;
  }
  EXPECT_EQ(name_hash("A_very_long_name_that_overflows_the_hash_value"), static_cast<int>(h & 0xFF));
}

void mark_first(Assembler& as, int&) { as.rom.location_counter = 1; }
void mark_second(Assembler& as, int&) { as.rom.location_counter = 2; }

TEST(Line, RowsRegisteredLaterShadowEarlierOnes) {
  static constexpr OpcodeEntry first[] = {{"ZZOP", mark_first, AM_IMM, 0, 0}, {nullptr, nullptr, 0, 0, 0}};
  static constexpr OpcodeEntry second[] = {{"ZZOP", mark_second, AM_IMM, 0, 0}};
  std::ostringstream out;
  Assembler as(pce_profile, out);
  register_table(as, first);  // the null row ends a table
  register_table(as, second);
  register_table(as, {});     // a missing table is ignored
  std::strcpy(as.lb() + SOURCE_TEXT, "zzop.l #1");
  int pos = SOURCE_TEXT;
  ASSERT_EQ(lookup_instruction(as, pos), 4);
  EXPECT_EQ(as.line.extension, 'L');
  EXPECT_EQ(pos, SOURCE_TEXT + 6);
  as.line.current->handler(as, pos);
  EXPECT_EQ(as.rom.location_counter, 2);
  std::strcpy(as.lb() + SOURCE_TEXT, "; comment");
  pos = SOURCE_TEXT;
  EXPECT_EQ(lookup_instruction(as, pos), -2);
}

TEST(Line, MnemonicExtensions) {
  struct Case {
    const char* line;
    bool accepted;
  } cases[] = {
      {"\tLDA.L #$1234", true}, {"\tlda.h #$1234", true}, {"\tLDA.X #1", false}, {"\tLDA. #1", false},
      {"\tLDA.LL #1", false},   {"\t.DB.L 1", false},     {"\tnop.l", false},     {"\tLDAAAAAAAAAAAAAA #1", false},
  };
  for (const Case& c : cases) {
    auto run = assemble(std::string("\t.org $8000\n") + c.line + "\n");
    EXPECT_EQ(run.reported("Unknown instruction!"), !c.accepted) << c.line << "\n" << run.out;
  }
}

TEST(Line, LabelForms) {
  auto run = assemble(
      "\t.org $8000\n"
      "first\t.db 1\n"            // first column, no colon
      "   second:\t.db 2\n"       // indented with colon
      "third = 5\n"
      "fourth:\n"
      "\t.dw first, second, third, fourth\n");
  EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;
  EXPECT_EQ(image_bytes(run, 2, 8), hex("00 80 01 80 05 00 02 80"));
  auto indented = assemble("\tsomething\n");
  EXPECT_TRUE(indented.reported("Unknown instruction!"));
}

// A line's word is scanned once and kept for the next time the line is read; in a macro body
// only as far as the line's text is the same at every call.
TEST(Line, WordsKeptOnlyWhereTheLineReadsTheSame) {
  auto run = assemble(
      "wrd\t.macro\n"
      "\tld\\1 #\\2\n"       // the word ends in an argument
      "\t\\3\n"               // the statement is an argument
      "\tlda\\4 #$12\n"       // an argument may add an extension
      "\tinx\n"                 // the same every time
      "\t.endm\n"
      "\t.org $8000\n"
      "\twrd a, 1, iny\n"
      "\twrd x, 2, nop, .l\n"
      "\twrd y, 3, inx, .h\n");
  EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;
  EXPECT_EQ(image_bytes(run, 0, 21), hex("A9 01 C8 A9 12 E8  A2 02 EA A9 12 E8  A0 03 E8 A9 00 E8  FF FF FF"));
  auto refused = assemble(
      "one\t.macro\n"
      "\tnop\\1\n"
      "\t.endm\n"
      "\tone\n"
      "\tone x\n");  // "nopx" is no instruction, though "nop" was one
  EXPECT_TRUE(refused.reported("Unknown instruction!")) << refused.out;
  // the conditional check of a line takes the kept word too, in a body and in a source
  auto chosen = assemble(
      "pick\t.macro\n"
      "\t.if \\1\n"
      "\tinx\n"
      "\t.else\n"
      "\tiny\n"
      "\t.endif\n"
      "\t.endm\n"
      "\t.org $8000\n"
      "\tpick 1\n"
      "\tpick 0\n"
      "\tpick 1\n"
      " .if 0\n lbl: .else\n .endif\n");
  EXPECT_EQ(chosen.out.find("error"), std::string::npos) << chosen.out;
  EXPECT_EQ(image_bytes(chosen, 0, 4), hex("E8 C8 E8 FF"));
}

// A line's last operand, when one number, is read once; the checks of the final pass still
// run on it, and a macro body line keeps it only when no argument is part of it.
TEST(Line, OperandsKeptOnlyWhereTheLineReadsTheSame) {
  auto run = assemble(
      "opnd\t.macro\n"
      "\tlda #\\1\n"        // the operand is an argument
      "\tlda <$1\\2\n"      // the operand ends in an argument
      "\tlda.h #$1234\n"     // the same at every call, adjusted in the final pass
      "\tasl a\n"
      "\t.endm\n"
      "\t.org $8000\n"
      "\topnd 1, 0\n"
      "\topnd 2\n"
      "\tlda.l #$1234\n"
      "\tsta <$20,x++\n");
  EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;
  EXPECT_EQ(image_bytes(run, 0, 23),
            hex("A9 01 A5 10 A9 12 0A  A9 02 A5 01 A9 12 0A  A9 34 95 20 E8  FF FF FF FF"));
  // the final pass's range checks, on numbers the first pass read
  auto checked = assemble("\t.org $8000\n\tlda #$1234\n\tlda <$1234\n");
  EXPECT_TRUE(checked.reported("Incorrect immediate value!")) << checked.out;
  EXPECT_TRUE(checked.reported("Incorrect zero page address!")) << checked.out;
}

TEST(Line, InstructionsOnlyInCode) {
  auto run = assemble("\t.data\n\tnop\n");
  EXPECT_TRUE(run.reported("Instructions not allowed in this section!")) << run.out;
  auto dir = assemble("\t.zp\n\t.db 1\n");
  EXPECT_TRUE(dir.reported("Directive not allowed in the current section!")) << dir.out;
}

TEST(Line, ConditionalAssembly) {
  auto run = assemble(
      "\t.org $8000\n"
      "\t.if 0\n\t.db 1\n\t.else\n\t.db 2\n\t.else\n\t.db 3\n\t.endif\n"  // both ELSE branches
      "\t.if 1\n\t.if 0\n\t.db 4\n\t.endif\n\t.db 5\n\t.endif\n"
      "\t.if 0\n\t.if 1\n\t.db 6\n\t.else\n\t.db 7\n\t.endif\n\t.endif\n"  // nested in a skipped block
      "\t.ifdef nothing\n\t.db 8\n\t.endif\n"
      "\t.db later\n"
      "\t.ifdef later\n\t.db 9\n\t.endif\n"  // referred to by now
      "\t.ifndef never\n\t.db 10\n\t.endif\n"
      "later = 11\n");
  EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;
  EXPECT_EQ(image_bytes(run, 0, 6), hex("02 03 05 0B 09 0A"));
}

TEST(Line, ConditionalMessages) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"\t.else\n", "Unexpected ELSE!"},
      {"\t.endif\n", "Unexpected ENDIF!"},
      {"\t.if 1\n\t.else junk\n\t.endif\n", "Syntax error!"},
      {"\t.if 1\n\t.endif junk\n\t.endif\n", "Syntax error!"},
      {"\t.ifdef\n", "Syntax error!"},
      {"\t.ifdef a b\n", "Syntax error!"},
  };
  for (const Case& c : cases) {
    auto run = assemble(c.text);
    EXPECT_TRUE(run.reported(c.message)) << c.text << run.out;
  }
}

TEST(Line, IfNestingLimit) {
  std::string ok, deep;
  for (int i = 0; i < 255; i++) ok += "\t.if 1\n";
  for (int i = 0; i < 255; i++) ok += "\t.endif\n";
  auto run = assemble(ok);
  EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out.substr(0, 500);
  for (int i = 0; i < 300; i++) deep += "\t.if 1\n";
  run = assemble(deep);
  EXPECT_TRUE(run.reported("Too many nested IF/ENDIF!"));
  std::string skipped = "\t.if 0\n";
  for (int i = 0; i < 300; i++) skipped += "\t.if 1\n";
  run = assemble(skipped);
  EXPECT_TRUE(run.reported("Too many nested IF/ENDIF!"));
}

// A skipped block is closed by its ELSE or ENDIF in any spelling and position, nested blocks
// count, and a faulty line inside it is still reported, on its own line number.
TEST(Line, SkippedBlocks) {
  struct Case {
    std::string text;
    const char* message;  // null: assembles to the single byte 02
  } cases[] = {
      {"\t.if 0\n\t.db 1\n  ENDIF\n\t.db 2\n", nullptr},
      {"\t.if 0\n\t.db 1\n\t\telse\n\t.db 2\n\t.endif\n", nullptr},
      {"\t.if 0\nendif\n\t.db 2\n", nullptr},
      {"\t.if 0\n\tIfDef x\n\t.endif\n\t.db 1\n\t.Endif\n\t.db 2\n", nullptr},
      {"\t.if 0\n\tif 1\n\t.else\n\t.db 1\n\tENDIF\n\t.endif\n\t.db 2\n", nullptr},
      {"\t.if 0\n\t.db 1" + std::string(1, '\0') + "\n\t.endif\n", "NUL character in line!"},
      {"\t.if 0\n; " + std::string(1100, 'c') + "\n\t.endif\n", "Line too long!"},
      {"\t.if 0\n\tlda\n\n; c\n\t.endif\n\tbogus\n", "    7  "},
      // words that start like a block's but are none pass over
      {"\t.if 0\n\tinc $10\n\teor #1\nifx\tnop\n\t.ifdefx\n\tif.l 1\n\tendif;\n\t.db 2\n", nullptr},
      {"\t.if 0\nelse_x\n\t.elsewhere\n\t.endif\n\t.db 2\n", nullptr},
  };
  for (const Case& c : cases) {
    auto run = assemble("\t.org $8000\n" + c.text);
    if (c.message) {
      EXPECT_NE(run.out.find(c.message), std::string::npos) << c.text << run.out;
      continue;
    }
    EXPECT_EQ(run.out.find("error"), std::string::npos) << c.text << run.out;
    EXPECT_EQ(image_bytes(run, 0, 2), hex("02 FF")) << c.text;
  }
}

// The final pass places the bytes of an instruction line the first pass learned whole without
// reading it again: only where nothing has changed around it since.
TEST(Line, FinalPassLinesLearnedInTheFirst) {
  Scratch s;
  s.write("three.asm", "\tnop\n\tnop\n\tnop\n");
  struct Case {
    const char* text;
    const char* bytes;
  } cases[] = {
      // every kept form, a continued operand and extensions
      {"\tlda \\\n\t\t$12\n\tinx\n\tsta <$20,x++\n\tasl a\n\tlda.h #$1234\n\tlda low_byte #$1234\n",
       "AD 12 00 E8 95 20 E8 0A A9 12 A9 34 FF"},
      // a macro named like the instruction, defined after a line that used the instruction
      {"\tinx\ninx\t.macro\n\tnop\n\t.endm\n\tinx\n", "EA EA FF"},
      // a block skipped in the first pass and taken in the final one, and the other way round
      {"\t.ifdef late\n\tinc $10\n\t.else\n\teor #1\n\t.endif\n\tinc $10\nlate = 5\n", "EE 10 00 EE 10 00 FF"},
      // one file in two places
      {"\t.include \"three.asm\"\n\tldx #1\n\t.include \"three.asm\"\n", "EA EA EA A2 01 EA EA EA FF"},
  };
  for (const Case& c : cases) {
    s.write("t.asm", std::string("\t.org $8000\n") + c.text);
    auto run = s.run({"-raw", "t.asm"});
    EXPECT_EQ(run.out.find("error"), std::string::npos) << c.text << run.out;
    EXPECT_EQ(slice(run.bytes("t.pce"), 0, hex(c.bytes).size()), hex(c.bytes)) << c.text;
  }
  // a report after such a line shows it: the bank overflows in the final pass only
  s.write("t.asm", "\t.org $8000\n\t.include \"three.asm\"\n\t.ds $1FFB\n\t.ifdef late\n"
                   "\t.include \"three.asm\"\n\t.endif\nlate = 5\n");
  auto run = s.run({"-raw", "t.asm"});
  EXPECT_NE(run.out.find("    3  00:A001                    nop\n       Bank overflow"), std::string::npos) << run.out;
}

TEST(Line, SkippedLinesAreNotListed) {
  Scratch s;
  s.write("c.asm", "\t.list\n\t.if 0\nhidden_line\n\t.endif\nshown_line\n");
  auto run = s.run({"c.asm"});
  std::string listing = run.text("c.lst");
  EXPECT_EQ(listing.find("hidden_line"), std::string::npos) << listing;
  EXPECT_NE(listing.find("shown_line"), std::string::npos) << listing;
}

}  // namespace
}  // namespace wright::test
