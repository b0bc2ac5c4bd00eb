// Implied, branch, bit, block-transfer, test and bank-register instructions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace wright::test {
namespace {

using Case = BytesCase;
using ErrorCase = ReportCase;

// Forwards a case's source and expected hex bytes to the harness under the "pcewright" profile
// unless another is named; the only other profile used here is "neswright".
void expect_bytes(const Case& c, const std::string& program = "pcewright") {
  test::expect_bytes(c.source, c.bytes, program);
}

// Expects the assembler's output to contain the case's message for its source.
void expect_error(const ErrorCase& c, const std::string& program = "pcewright") {
  expect_report(c.source, c.message, program);
}

TEST(ImpliedClass, EmitsOneByte) {
  const Case cases[] = {
      {"\tbrk", "00"},     {"\tnop", "EA"},    {"\trts ; back", "60"}, {"\tTAX", "AA"},
      {"\tcla", "62"},     {"\tsxy", "02"},    {"\tcsh\t", "D4"},      {"\tset", "F4"},
      {"\tphx\n\tply", "DA 7A"},
  };
  // Each case is assembled alone, so its bytes start the image; the "phx\n\tply" case shows
  // consecutive lines emit consecutive bytes.
  for (const Case& c : cases) expect_bytes(c);
  // txs and plp also assemble under the other profile, so the implied codes they share keep the
  // same bytes there.
  expect_bytes({"\ttxs\n\tplp", "9A 28"}, "neswright");
}

TEST(ImpliedClass, RejectsAnOperand) {
  // The numbered bank-register forms (tam0, tma7) count as implied and take no operand either.
  for (const char* source : {"\tnop #1", "\tcla a", "\trts x", "\ttam0 #1", "\ttma7 ,"})
    expect_error({source, "Syntax error!"});
}

// Offsets count from the byte after the instruction; * is the address of the line.
TEST(BranchClass, OffsetRange) {
  // Example: "beq *" at offset 0 targets 0 while the next byte is at 2, so the offset is -2 (FE);
  // "bra *+129" gives 129 - 2 = 127 (7F). The bbr/bbs forms are three bytes, so "*+130" gives 127.
  // A zero-page operand such as $2042 is written as its low byte (42), and "bbr #3,<$20" encodes
  // the same as "bbr3 <$20".
  const Case cases[] = {
      {"\tbne *+2", "D0 00"},
      {"\tbeq *", "F0 FE"},
      {"\tbra *+129", "80 7F"},
      {"\tbsr *-126", "44 80"},
      {"loop:\n\tnop\n\tbcc loop", "EA 90 FD"},
      {"\tbvs next\n\tnop\nnext:", "70 01 EA"},
      {"\tbbr0 <$20,*+130", "0F 20 7F"},
      {"\tbbs7 <$20,*-125", "FF 20 80"},
      {"\tbbr3 <$20,*+3", "3F 20 00"},
      {"\tbbr #3,<$20,*+3", "3F 20 00"},
      {"\tbbs #3,<$20,*", "BF 20 FD"},
      {"\tbbs #0,<$2042,next\nnext:", "8F 42 00"},
      {"start:\n\tbbr3 <$20,.skip\n\tnop\n.skip:", "3F 20 01 EA"},
  };
  for (const Case& c : cases) expect_bytes(c);
  // The ordinary conditional branches keep the same range under the other profile.
  expect_bytes({"\tbmi *+129\n\tbpl *-126", "30 7F 10 80"}, "neswright");
}

TEST(BranchClass, ReportsTargetsOutOfRange) {
  // The last source puts the target 200 bytes past the branch, beyond the +127 an offset byte
  // reaches.
  for (const char* source : {"\tbra *+130", "\tbne *-127", "\tbbr0 <$20,*+131", "\tbbs #1,<$20,*-126",
                             "\tbeq far\n\tds 200\nfar:"})
    expect_error({source, "Branch address out of range!"});
}

TEST(BitClasses, EncodeBitAndZeroPage) {
  // The opcode carries the bit in its high nibble: rmb is bit * 16 + $07 and smb is bit * 16 +
  // $87, so rmb #2 is 27 and smb #7 is F7. "rmb2" is the numbered spelling of "rmb #2".
  const Case cases[] = {
      {"\trmb #2,<$20", "27 20"},
      {"\tsmb #2,<$20", "A7 20"},
      {"\trmb #0,<$20", "07 20"},
      {"\tsmb #7,<$20FF", "F7 FF"},
      {"\trmb2 <$20", "27 20"},
  };
  for (const Case& c : cases) expect_bytes(c);
}

TEST(BitClasses, ReportErrors) {
  // The bit must be 0 to 7 and given with #; the zero page must be marked with <, and $3020 is
  // refused as a zero-page address.
  const ErrorCase cases[] = {
      {"\tbbr3 $20,*", "Incorrect addressing mode!"},
      {"\tbbr #3,$20,*", "Incorrect addressing mode!"},
      {"\tbbr 3,<$20,*", "Incorrect addressing mode!"},
      {"\tsmb 2,<$20", "Incorrect addressing mode!"},
      {"\tbbr3 <$20", "Operand missing!"},
      {"\trmb #2", "Operand missing!"},
      {"\tbbr #8,<$20,*", "Incorrect bit number!"},
      {"\tbbs #-1,<$20,*", "Incorrect bit number!"},
      {"\tsmb #-1,<$20", "Incorrect bit number!"},
      {"\trmb #8,<$20", "Incorrect bit number!"},
      {"\trmb #1,<$3020", "Incorrect zero page address!"},
  };
  for (const ErrorCase& c : cases) expect_error(c);
}

TEST(BlockTransfer, EmitsThreeWords) {
  // The opcode is followed by source, destination and length, each a little-endian word; symbols
  // defined after the line are still encoded at their final values.
  const Case cases[] = {
      {"\ttii $2000,$3000,$100", "73 00 20 00 30 00 01"},
      {"\ttdd $FFFF, 0, $10", "C3 FF FF 00 00 10 00"},
      {"\ttin src,$0400,len\nsrc = $1234\nlen = 32", "D3 34 12 00 04 20 00"},
      {"\ttia 1,2,3", "E3 01 00 02 00 03 00"},
      {"\ttai 1,2,3", "F3 01 00 02 00 03 00"},
  };
  for (const Case& c : cases) expect_bytes(c);
}

TEST(BlockTransfer, ReportsErrors) {
  // Each word must lie in 0 to $FFFF (both $10000 and -1 are refused), all three are required, and
  // an immediate # is not an expression here.
  const ErrorCase cases[] = {
      {"\ttii $2000,$3000,$10000", "Operand size error!"},
      {"\ttii -1,$3000,$10", "Operand size error!"},
      {"\ttai $2000,$10000,$10", "Operand size error!"},
      {"\ttii $2000,$3000", "Argument missing!"},
      {"\ttii #1,2,3", "Syntax error in expression!"},
  };
  for (const ErrorCase& c : cases) expect_error(c);
}

TEST(TestClass, EncodesEachAddressForm) {
  // The opcode picks the form: 83 zero page, A3 zero page,x, 93 absolute, 93+20 = B3 absolute,x.
  // "x++" appends E8 after the operands; #-1 is taken as FF, and $20 without < takes the absolute
  // form.
  const Case cases[] = {
      {"\ttst #$10,<$20", "83 10 20"},
      {"\ttst #$10,<$20,x", "A3 10 20"},
      {"\ttst #$10,$2000", "93 10 00 20"},
      {"\ttst #$10,$2000,x", "B3 10 00 20"},
      {"\ttst #$10,<$20,x++", "A3 10 20 E8"},
      {"\ttst #-1, $20", "93 FF 20 00"},
  };
  for (const Case& c : cases) expect_bytes(c);
}

TEST(TestClass, ReportsErrors) {
  // The immediate must fit a byte, only x may index, and bracketed or extra operands are refused.
  const ErrorCase cases[] = {
      {"\ttst #$10", "Operand missing!"},
      {"\ttst <$20,#$10", "Incorrect addressing mode!"},
      {"\ttst #$10,<$20,y", "Incorrect addressing mode!"},
      {"\ttst #$10,[$20]", "Incorrect addressing mode!"},
      {"\ttst #$100,<$20", "Incorrect immediate value!"},
      {"\ttst #1,$2000]+", "Syntax error!"},
      {"\ttst #1,<$20,x,y", "Syntax error!"},
  };
  for (const ErrorCase& c : cases) expect_error(c);
}

TEST(BankRegisters, EncodeTheRegisterMask) {
  // The operand becomes a mask with bit n set for register n: #2 gives 04, #7 gives 80; the
  // numbered mnemonics encode the same mask with no operand.
  const Case cases[] = {
      {"\ttam #2", "53 04"}, {"\ttam #7", "53 80"}, {"\ttma #0", "43 01"},   {"\ttam7", "53 80"},
      {"\ttma7", "43 80"},   {"\ttam0", "53 01"},   {"\ttma3 ; c", "43 08"},
  };
  for (const Case& c : cases) expect_bytes(c);
}

TEST(BankRegisters, ReportErrors) {
  // The register index is 0 to 7 and must be immediate.
  const ErrorCase cases[] = {
      {"\ttam #8", "Incorrect page index!"},
      {"\ttma #-1", "Incorrect page index!"},
      {"\ttam 2", "Incorrect addressing mode!"},
      {"\ttam", "Operand missing!"},
  };
  for (const ErrorCase& c : cases) expect_error(c);
}

TEST(InstructionClasses, UnknownToTheNesProfile) {
  // Every one of these mnemonics is refused by the other profile, while the 6502 ones in the tests
  // above assemble there.
  for (const char* source : {"\tbra *", "\tbbr0 <$20,*", "\ttii 1,2,3", "\ttst #1,<$20", "\ttam #1", "\ttam1", "\tcla"})
    expect_error({source, "Unknown instruction!"}, "neswright");
}

// Handlers hand emitted lines to the listing; a branch out of range is reported instead.
TEST(InstructionClasses, EmittedLinesAreListed) {
  Scratch scratch;
  // The line "smb #9,<$20" carries a bit number out of range, and "far" lies far beyond the reach
  // of "bra".
  scratch.write("l.asm",
                "\t.list\n\tlda [$20].3\n\tbra far\n\ttam3\n\ttst #1,$2000,x++\n\tsmb #9,<$20\n\tcla\n"
                "far = $F000\n");
  auto run = scratch.run({"l.asm"});
  std::string listing = run.text("l.lst");
  // Returns what a listing row shows before `source`, taking only a match that ends its row, so a
  // longer line that merely contains `source` is passed over; the row's start is found from the
  // newline before the match.
  auto listed = [&listing](const std::string& source) {
    for (size_t at = listing.find(source); at != std::string::npos; at = listing.find(source, at + 1)) {
      size_t start = listing.rfind('\n', at);
      start = start == std::string::npos ? 0 : start + 1;
      size_t end = listing.find('\n', at);
      if (end == std::string::npos || end == at + source.size()) return listing.substr(start, at - start);
    }
    return std::string("(not listed)");
  };
  // Only the presence of the bytes is checked, so the address columns of the row may vary.
  EXPECT_NE(listed("lda [$20].3").find("A0 03 B1"), std::string::npos) << listing;
  EXPECT_NE(listed("tam3").find("53 08"), std::string::npos) << listing;
  EXPECT_NE(listed("tst #1,$2000,x++").find("B3 01 00"), std::string::npos) << listing;
  EXPECT_NE(listed("cla").find("62"), std::string::npos) << listing;
  // Lines that raise an error emit no bytes and so get no listed row with the source text.
  EXPECT_EQ(listed("bra far"), "(not listed)") << listing;
  EXPECT_EQ(listed("smb #9,<$20"), "(not listed)") << listing;
  // The TST line's five bytes B3 01 00 20 E8 do not fit one row, so the last two appear on a
  // following row.
  EXPECT_NE(listing.find("20 E8"), std::string::npos) << listing;  // second row of the TST line
}

// Every class sizes its line from the syntax alone, so forward references give the same layout in both passes.
TEST(InstructionClasses, ForwardReferencesKeepTheLayout) {
  // Sizes: bne 2, bbr 3, bbs2 3, smb 2, tst abs,x 4, tii 7, tam 2, which total 23 ($17), so fwd is
  // $E017 and jmp encodes 4C 17 E0. The bne offset is $17 - 2 = $15 and the bbr offset is $17 - 5
  // = $12; the rest of the image is filled with FF.
  auto run = assemble(
      "\tbne fwd\n"
      "\tbbr #nbit,<zp,fwd\n"
      "\tbbs2 <zp,fwd\n"
      "\tsmb #nbit,<zp\n"
      "\ttst #nbit,abs,x\n"
      "\ttii abs,abs,nbit\n"
      "\ttam #nbit\n"
      "fwd:\n"
      "\tjmp fwd\n"
      "nbit = 3\n"
      "zp = $2040\n"
      "abs = $3456\n");
  EXPECT_EQ(image_bytes(run, 0, 31), hex("D0 15 3F 40 12 AF 40 0F B7 40 B3 03 56 34"
                                         " 73 56 34 56 34 03 00 53 08 4C 17 E0 FF FF FF FF FF"))
      << run.out;
}

}  // namespace
}  // namespace wright::test
