// The instruction tables, addressing modes, the operand parser and the general class.
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "classes.h"
#include "harness.h"
#include "opcodes.h"

namespace wright::test {
namespace {

using Case = BytesCase;
using ErrorCase = ReportCase;

// Sources here are single instructions without their indentation.
void expect_bytes(const Case& c, const std::string& program = "pcewright") {
  // The leading tab keeps each source out of the label column, so its first word is read as the
  // mnemonic; c.bytes is the expected output written as spaced hex.
  test::expect_bytes(std::string("\t") + c.source, c.bytes, program);
}

void expect_error(const ErrorCase& c, const std::string& program = "pcewright") {
  expect_report(std::string("\t") + c.source, c.message, program);
}

// Every opcode stands for one instruction in one mode; a wrong base value or offset usually collides.
std::map<int, std::string> opcode_owners(std::span<const OpcodeEntry> table, std::map<int, std::string> owners,
                                        std::vector<std::string>& clashes) {
  // Records who first took an opcode. emplace leaves an existing entry in place, so the map keeps
  // the earlier owner, and a clash names the newcomer first and the earlier owner second.
  auto claim = [&](int opcode, const std::string& who) {
    auto [it, fresh] = owners.emplace(opcode, who);
    if (!fresh) clashes.push_back(who + " and " + it->second);
  };
  for (const OpcodeEntry& row : table) {
    std::string name = row.name;
    if (row.handler == encode_general) {
      // Walks the set bits of the mode mask from the lowest: m &= m - 1 clears the lowest set bit
      // and countr_zero gives its index, so modes 0b101 visit bits 0 and 2. Each mode's opcode is
      // the row's base value plus the offset for that bit, taken from the mode_offset_table row
      // chosen by variant.
      for (uint32_t m = row.modes; m != 0; m &= m - 1) {
        int bit = std::countr_zero(m);
        claim(row.value + mode_offset_table[row.variant][bit], name + " mode " + std::to_string(bit));
      }
    } else if (row.handler == encode_test) {
      // A row with this handler claims the same four opcodes whatever its value, so two such rows
      // would clash with each other.
      for (int op : {0x83, 0x93, 0xA3, 0xB3}) claim(op, name + " " + std::to_string(op));
    } else if (row.handler == encode_implied || row.handler == encode_branch || row.handler == encode_bit_branch ||
               row.handler == encode_block_transfer || row.handler == encode_mpr) {
      // These classes use the row value itself as the opcode; rows with any other handler claim
      // nothing here.
      claim(row.value, name);
    }
  }
  // owners arrives by value, so the caller's map is unchanged; the returned copy holds this
  // table's claims on top of it.
  return owners;
}

TEST(OpcodeTables, RowsAreWellFormed) {
  for (auto table : {base_instructions(), pce_instructions()}) {
    for (const OpcodeEntry& row : table) {
      SCOPED_TRACE(row.name);
      std::string name = row.name;
      // Mnemonics are stored in upper case; a lower-case letter anywhere in a name fails the row.
      for (char c : name) EXPECT_FALSE(c >= 'a' && c <= 'z');
      EXPECT_GE(row.value, 0);
      EXPECT_LE(row.value, 0xFF);
      if (row.handler == encode_general) {
        // variant must lie in 0..5 because it selects a row of mode_offset_table in opcode_owners;
        // ASSERT stops this row before the mask checks run.
        ASSERT_GE(row.variant, 0);
        ASSERT_LT(row.variant, 6);
        EXPECT_NE(row.modes, 0u);
        // Only the low 13 bits are modes; a higher bit would read an offset that the loop at the
        // end of this test requires to be zero.
        EXPECT_EQ(row.modes & ~0x1FFFu, 0u);
        // [e] and [e,X] pick zero page or absolute from the row alone.
        EXPECT_FALSE((row.modes & AM_ZPG_IND) && (row.modes & AM_ABS_IND));
        EXPECT_FALSE((row.modes & AM_ZPG_X_IND) && (row.modes & AM_ABS_X_IND));
      } else {
        // Rows of every other handler carry no mode mask.
        EXPECT_EQ(row.modes, 0u);
      }
      if (row.handler == encode_mpr_fixed) {
        // The fixed MPR rows end in a digit that picks one bit of variant; for example, a name
        // ending in 3 needs variant 8.
        EXPECT_EQ(row.variant, 1 << (name.back() - '0'));
      }
    }
  }
  // The mode bits past the last mode never select an offset.
  for (const auto& row : mode_offset_table)
    for (int bit = 13; bit < 16; bit++) EXPECT_EQ(row[bit], 0);
}

TEST(OpcodeTables, NoTwoInstructionsShareAnOpcode) {
  std::vector<std::string> clashes;
  // The base table is claimed on an empty map and the PCE table on top of it, so a PCE opcode
  // equal to a base one is reported as a clash.
  auto base = opcode_owners(base_instructions(), {}, clashes);
  EXPECT_EQ(base.size(), 165u);  // 151 of the 6502 and 14 extended forms
  auto all = opcode_owners(pce_instructions(), base, clashes);
  // Row values are at most 0xFF, but adding a mode offset can push the sum past it, so every
  // claimed opcode is checked as well.
  for (const auto& [op, who] : all) EXPECT_LE(op, 0xFF) << who;
  EXPECT_TRUE(clashes.empty()) << ::testing::PrintToString(clashes);
}

TEST(OpcodeTables, PceTableHoldsNoBaseMnemonic) {
  std::set<std::string> base;
  // Only names are compared, so a PCE row that repeats a base mnemonic fails even if its opcode
  // differs.
  for (const OpcodeEntry& row : base_instructions()) base.insert(row.name);
  for (const OpcodeEntry& row : pce_instructions()) EXPECT_EQ(base.count(row.name), 0u) << row.name;
}

// One line per mode and group, the documented results and the edge cases of the operand syntax.
TEST(GeneralClass, EncodesEveryOperandForm) {
  // Trace of the less obvious rows: [$20].3 first loads Y with 3 (A0 03) and then reads indirect
  // Y. x++ and y++ append E8 and C8. .h adds one to a memory address ($1234 gives 35 12) and takes
  // the high byte of an immediate. Parentheses only group, so ($1234),y is absolute Y. Immediates
  // run from -256 to 255, so #-256 gives 00 and #-1 gives FF.
  const Case cases[] = {
      {"lda #$12", "A9 12"},
      {"lda <$20,x", "B5 20"},
      {"lda $2000,y", "B9 00 20"},
      {"lda [$20],y", "B1 20"},
      {"jmp [$4000,x]", "7C 00 40"},
      {"lda [$20].3", "A0 03 B1 20"},
      {"sta <$20,x++", "95 20 E8"},
      {"lda.h #$1234", "A9 12"},
      {"lda high_byte <$20", "A5 21"},
      {"inc a", "1A"},
      {"st1 #$40", "13 40"},
      {"tsb $2000", "0C 00 20"},
      // every mode of the regular group
      {"adc <$20", "65 20"},
      {"and [$20]", "32 20"},
      {"cmp [$20,x]", "C1 20"},
      {"eor $1234", "4D 34 12"},
      {"ora $1234,x", "1D 34 12"},
      {"sbc $1234,y", "F9 34 12"},
      {"sta [$20]", "92 20"},
      {"sta $1234,y", "99 34 12"},
      // accumulator and read-modify-write groups
      {"asl a", "0A"},
      {"lsr A", "4A"},
      {"asl a;shift", "0A"},
      {"lda alpha\nalpha = $1234", "AD 34 12"},  // a name that starts with A is no accumulator
      {"rol a ; comment", "2A"},
      {"ror $1234,x", "7E 34 12"},
      {"dec a", "3A"},
      {"dec <$20,x", "D6 20"},
      {"inc $1234,x", "FE 34 12"},
      {"bit #$12", "89 12"},
      {"bit <$20,x", "34 20"},
      {"bit $1234,x", "3C 34 12"},
      // index-register group: immediate at offset 0, absolute Y at 1C
      {"ldx #$10", "A2 10"},
      {"ldx <$20,y", "B6 20"},
      {"ldx $1234,y", "BE 34 12"},
      {"ldy $1234,x", "BC 34 12"},
      {"cpx #$10", "E0 10"},
      {"cpy $1234", "CC 34 12"},
      {"stx <$20,y", "96 20"},
      {"sty <$20,x", "94 20"},
      {"jsr $1234", "20 34 12"},
      {"jmp $1234", "4C 34 12"},
      {"jmp [$4000]", "6C 00 40"},
      // HuC6280 additions of the general class
      {"stz <$20", "64 20"},
      {"stz $1234,x", "9E 34 12"},
      {"trb <$20", "14 20"},
      {"rmb0 <$20", "07 20"},
      {"smb7 <$20", "F7 20"},
      {"st0 #$40", "03 40"},
      {"st2.l #$1234", "23 34"},
      // the mode follows the syntax, never the value
      {"lda $20", "AD 20 00"},
      {"lda <$2020", "A5 20"},
      {"lda ($1234),y", "B9 34 12"},
      {"lda (2+3)*4", "AD 14 00"},
      {"lda #-1", "A9 FF"},
      {"lda #-256", "A9 00"},
      {"lda #255", "A9 FF"},
      {"lda.l #$1234", "A9 34"},
      {"lda LOW_BYTE #$1234", "A9 34"},
      {"lda.h $1234", "AD 35 12"},
      {"lda.h <$2020", "A5 21"},
      {"lda.l $1234,x", "BD 34 12"},
      // with a post-increment the extension leaves the address alone
      {"lda.h <$20,x++", "B5 20 E8"},
      // blanks around the suffix, either case of the index
      {"lda <$20 , X", "B5 20"},
      {"lda [ $20 ] , Y", "B1 20"},
      {"lda $2000,Y++", "B9 00 20 C8"},
      {"lda [$20],y++", "B1 20 C8"},
      {"lda [$20].$103", "A0 03 B1 20"},
      {"ldy <$20,x++", "B4 20 E8"},
  };
  for (const Case& c : cases) expect_bytes(c);
}

// The NES profile shares the base table, so the same operand forms give the same bytes, including
// the [e].n load of Y and the x++ increment.
TEST(GeneralClass, NesProfileUsesTheSameBaseTable) {
  const Case cases[] = {
      {"lda <$20", "A5 20"},
      {"inc a", "1A"},
      {"bit #$12", "89 12"},
      {"lda [$20]", "B2 20"},
      {"jmp [$1234,x]", "7C 34 12"},
      {"lda [$20].3", "A0 03 B1 20"},
      {"sta $0200,x++", "9D 00 02 E8"},
  };
  for (const Case& c : cases) expect_bytes(c, "neswright");
}

TEST(GeneralClass, ReportsOperandErrors) {
  // lda [$4000] fails as a zero page address instead of becoming absolute, because a row holds at
  // most one of the two [e] modes; jmp [$4000] is accepted because its row holds the absolute one.
  // Extensions .h and .l are refused in every indirect form, the [e].n form included.
  const ErrorCase cases[] = {
      {"asl", "Operand missing!"},
      {"lda ; nothing", "Operand missing!"},
      {"lda a", "Incorrect addressing mode!"},
      {"ldx <$20,x", "Incorrect addressing mode!"},
      {"lda [$20]+", "Incorrect addressing mode!"},
      {"sta #1", "Incorrect addressing mode!"},
      {"jmp <$20", "Incorrect addressing mode!"},
      {"rmb0 $20", "Incorrect addressing mode!"},
      {"lda [$4000]", "Incorrect zero page address!"},
      {"lda <$2120", "Incorrect zero page address!"},
      {"lda <-1", "Incorrect zero page address!"},
      {"lda #-257", "Incorrect immediate value!"},
      {"lda #256", "Incorrect immediate value!"},
      {"st0 #$1234", "Incorrect immediate value!"},
      {"lda $10000", "Incorrect absolute address!"},
      {"jmp -1", "Incorrect absolute address!"},
      {"lda.h [$20],y", "Instruction extension not supported in indirect modes!"},
      {"lda.l [$20]", "Instruction extension not supported in indirect modes!"},
      {"lda high_byte [$20].2", "Instruction extension not supported in indirect modes!"},
      {"jmp.l [$1234]", "Instruction extension not supported in indirect modes!"},
      {"jmp.h [$1234,x]", "Instruction extension not supported in indirect modes!"},
      {"lda #1,2", "Syntax error!"},
      {"lda [$20,x],y", "Syntax error!"},
      {"lda $1234]+", "Syntax error!"},
      {"lda <$20]]", "Syntax error!"},
      {"inc a a", "Syntax error!"},
      {"lda a,x", "Incorrect addressing mode!"},
  };
  for (const ErrorCase& c : cases) expect_error(c);
}

TEST(GeneralClass, ZeroPageFollowsTheProfilesRamBase) {
  // Zero page follows the profile. On the NES it is $00-$FF, so <$2020 fails. The PCE profile
  // accepts addresses from $2000 up to $20FF and emits the low byte, so <$20FF gives FF, while
  // <$2120 is rejected.
  expect_error({"lda <$2020", "Incorrect zero page address!"}, "neswright");
  expect_error({"lda [$2020],y", "Incorrect zero page address!"}, "neswright");
  expect_bytes({"lda <$FF", "A5 FF"}, "neswright");
  expect_bytes({"lda <$20FF", "A5 FF"});
}

TEST(GeneralClass, PceMnemonicsAreUnknownToTheNesProfile) {
  // Mnemonics that exist only in the PCE table are not found by the NES profile.
  for (const char* source : {"stz <$20", "st0 #1", "rmb0 <$20", "tsb $2000"})
    expect_error({source, "Unknown instruction!"}, "neswright");
}

// Sizes come from the syntax, so forward references and final-pass errors leave addresses as the
// first pass fixed them; a disagreement would move `here` between the passes.
TEST(GeneralClass, LengthIsFixedBeforeValuesAreKnown) {
  // Trace: 3 + 2 + 4 + 3 + 3 bytes place here at $E000 + 15 = $E00F, so jmp here is 4C 0F E0 and
  // lda.h fwd_abs reads here + 1 = $E010. fwd_zp = $2020 becomes the zero page byte 20 in both the
  // indirect and the indexed line.
  auto run = assemble(
      "\tlda fwd_abs\n"
      "\tldx #fwd_imm\n"
      "\tlda [fwd_zp].fwd_imm\n"
      "\tsta <fwd_zp,x++\n"
      "\tlda.h fwd_abs\n"
      "here:\n"
      "\tjmp here\n"
      "fwd_abs\t= here\n"
      "fwd_imm\t= 5\n"
      "fwd_zp\t= $2020\n");
  EXPECT_EQ(image_bytes(run, 0, 18), hex("AD 0F E0 A2 05 A0 05 B1 20 95 20 E8 AD 10 E0 4C 0F E0")) << run.out;
}

TEST(GeneralClass, FinalPassErrorsKeepTheLength) {
  // Each bad line is still sized from its syntax, so here keeps the address the first pass gave
  // it, even though every line above it fails in the last pass.
  auto run = assemble(
      "\tlda #300\n"
      "\tlda <$3000\n"
      "\tlda $12345\n"
      "\tlda nowhere\n"
      "\tlda.h [$20],y\n"
      "here:\n"
      "\tjmp here\n");
  for (const char* message : {"Incorrect immediate value!", "Incorrect zero page address!",
                              "Incorrect absolute address!", "Undefined symbol in operand field!",
                              "Instruction extension not supported in indirect modes!"})
    EXPECT_TRUE(run.reported(message)) << message << "\n" << run.out;
  // The count must be exactly five, one per bad line, so jmp here adds no error of its own.
  EXPECT_NE(run.out.find("# 5 error(s)"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Internal error"), std::string::npos) << run.out;
}

// The first operand of a list ends at its comma, whatever the next operand looks like.
TEST(GeneralClass, OperandEndsAtTheCommaOfAList) {
  const Case cases[] = {
      {"tst #1,<$20", "83 01 20"},
      {"tst #1,$2000,x", "B3 01 00 20"},
      {"smb #2,<$20", "A7 20"},
      {"bbr #1,<$20,*+3", "1F 20 00"},
  };
  for (const Case& c : cases) expect_bytes(c);
}

}  // namespace
}  // namespace wright::test
