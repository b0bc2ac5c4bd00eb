// The expression evaluator, alone on a line buffer and inside whole assemblies.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "assembler.h"
#include "harness.h"
#include "nes.h"
#include "pce.h"

namespace wright {
namespace {

// ok is evaluate's return value, value is what the evaluator stored, pos is how many characters of
// the text it consumed, and out is every message it printed.
struct Evaluation {
  int ok;
  int32_t value;
  int pos;
  std::string out;
};

// Evaluates `text` placed at the start of the line's text, in the final pass.
Evaluation eval(const std::string& text, char end = ';', const MachineProfile& profile = pce_profile) {
  std::ostringstream out;
  Assembler as(profile, out);
  // Setting the pass to 1 makes messages that appear only in the final pass show up here.
  as.drv.pass = 1;
  // The columns before SOURCE_TEXT are blanked so the text sits where a source line's text would,
  // and evaluation starts from there.
  std::memset(as.lb(), ' ', SOURCE_TEXT);
  std::strncpy(as.lb() + SOURCE_TEXT, text.c_str(), LINE_SIZE - SOURCE_TEXT - 1);
  int pos = SOURCE_TEXT;
  int ok = evaluate(as, pos, end);
  // Subtracting SOURCE_TEXT turns the cursor into an offset within the given text.
  return {ok, as.expr.expr_value, pos - SOURCE_TEXT, out.str()};
}

struct ValueCase {
  const char* text;
  int32_t value;
};

class ExprValue : public testing::TestWithParam<ValueCase> {};

TEST_P(ExprValue, Computes) {
  // A value case must also print nothing at all.
  Evaluation e = eval(GetParam().text);
  EXPECT_EQ(e.ok, 1) << GetParam().text << "\n" << e.out;
  EXPECT_EQ(e.value, GetParam().value) << GetParam().text;
  EXPECT_EQ(e.out, "") << GetParam().text;
}

// The cases fix priorities and wrapping. "1<<2+1" is 8, so + binds tighter than <<. "3&5|2" is
// (3&5)|2 = 3. Division truncates toward zero, so 7/-2 = -3 and -7%2 = -1. Results wrap at 32
// bits: 65536*65536 gives 0. "1<<33" gives 2, so a shift of 33 acts like a shift of 1.
INSTANTIATE_TEST_SUITE_P(
    PrioritiesAndOperators, ExprValue,
    testing::Values(ValueCase{"1+2*3", 7}, ValueCase{"(1+2)*3", 9}, ValueCase{"10-4-3", 3},
                    ValueCase{"1<<2+1", 8}, ValueCase{"3&5|2", 3}, ValueCase{"-1>>1", -1},
                    ValueCase{"7/-2", -3}, ValueCase{"-7%2", -1}, ValueCase{"5=5", 1}, ValueCase{"5<>5", 0},
                    ValueCase{"5!=4", 1}, ValueCase{"2<3", 1}, ValueCase{"3<=3", 1}, ValueCase{"3>4", 0},
                    ValueCase{"4>=4", 1}, ValueCase{"-3<1", 1}, ValueCase{"6^3", 5}, ValueCase{"~0", -1},
                    ValueCase{"!0", 1}, ValueCase{"!7", 0}, ValueCase{"--5", 5}, ValueCase{"-~0", 1},
                    ValueCase{"!~0", 0}, ValueCase{"HIGH(258)", 1}, ValueCase{"LOW 258", 2},
                    ValueCase{"high($1234)+1", 0x13}, ValueCase{"1 + 2 * 3", 7},
                    ValueCase{"2147483647+1", INT32_MIN}, ValueCase{"1<<33", 2}, ValueCase{"-2147483648/-1", INT32_MIN},
                    ValueCase{"65536*65536", 0}));

// "%" is binary and allows underscores. "$" and "0x" are hex, and a prefix with no digits reads as
// 0. Numbers keep 32 bits: $FFFFFFFF is -1, and 4294967297 (2^32+1) is 1.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ExprValue,
    testing::Values(ValueCase{"%1010_0101", 165}, ValueCase{"$ff", 255}, ValueCase{"0XFF", 255},
                    ValueCase{"0x", 0}, ValueCase{"$", 0}, ValueCase{"%", 0}, ValueCase{"0x1F", 31},
                    ValueCase{"'A'", 65}, ValueCase{"'A'+1", 66}, ValueCase{"$FFFFFFFF", -1},
                    ValueCase{"4294967297", 1}, ValueCase{"007", 7}));

struct ErrorCase {
  const char* text;
  const char* message;
};

class ExprError : public testing::TestWithParam<ErrorCase> {};

TEST_P(ExprError, Reports) {
  Evaluation e = eval(GetParam().text);
  EXPECT_EQ(e.ok, 0) << GetParam().text;
  // Each message must appear after seven spaces and end its line.
  EXPECT_NE(e.out.find(std::string("       ") + GetParam().message + "\n"), std::string::npos)
      << GetParam().text << "\n" << e.out;
}

// "5==5" is rejected, X is a register name that cannot be a symbol, and BANK needs a symbol rather
// than a number.
INSTANTIATE_TEST_SUITE_P(
    Messages, ExprError,
    testing::Values(ErrorCase{"5==5", "Syntax error in expression!"}, ErrorCase{"'AB'", "Syntax Error!"},
                    ErrorCase{"'", "Syntax Error!"}, ErrorCase{"1/0", "Divide by zero!"},
                    ErrorCase{"1%0", "Divide by zero!"}, ErrorCase{"", "Syntax error in expression!"},
                    ErrorCase{"1+", "Syntax error in expression!"}, ErrorCase{"(1", "Syntax error in expression!"},
                    ErrorCase{"1)", "Syntax error in expression!"}, ErrorCase{"1 2", "Syntax error in expression!"},
                    ErrorCase{"x+1", "Symbol is reserved (A, X or Y)!"}, ErrorCase{"BANK(5)", "No symbol in function BANK!"},
                    ErrorCase{"1 2)", "Syntax error in expression!"}, ErrorCase{"\\1", "Syntax error in expression!"},
                    ErrorCase{"1 $2", "Syntax error in expression!"}, ErrorCase{"<1", "Syntax error in expression!"},
                    ErrorCase{"1 , 2", "Syntax error in expression!"}));

TEST(Expr, EndCharacterRules) {
  // With ',' as the end character, the comma must be present and is consumed: "1+2," is 4
  // characters.
  Evaluation comma = eval("1+2,3", ',');
  EXPECT_EQ(comma.ok, 1);
  EXPECT_EQ(comma.pos, 4);  // after the comma
  Evaluation missing = eval("1+2", ',');
  EXPECT_EQ(missing.ok, 0);
  EXPECT_NE(missing.out.find("Argument missing!"), std::string::npos);
  // With end character 0, evaluation stops at the first character it cannot use, here ']' at
  // offset 3.
  Evaluation open = eval("1+2],y", 0);
  EXPECT_EQ(open.ok, 1);
  EXPECT_EQ(open.pos, 3);  // stops at the bracket, nothing checked
  Evaluation comment = eval("3 ; note", ';');
  EXPECT_EQ(comment.ok, 1);
  EXPECT_EQ(comment.value, 3);
}

TEST(Expr, OperatorStackLimit) {
  // 62 nested brackets fit the operator stack and 64 do not.
  std::string nested(62, '(');
  nested += "1" + std::string(62, ')');
  EXPECT_EQ(eval(nested).ok, 1);
  std::string deep(64, '(');
  deep += "1" + std::string(64, ')');
  Evaluation e = eval(deep);
  EXPECT_EQ(e.ok, 0);
  EXPECT_NE(e.out.find("Expression too complex!"), std::string::npos);
}

TEST(Expr, VramAndPalAreNamesOnlyOnThePcEngine) {
  // Without the PC Engine profile, "vram" is an ordinary symbol. An undefined symbol is reported,
  // but the evaluation still succeeds.
  Evaluation nes = eval("vram+1", ';', nes_profile);
  EXPECT_EQ(nes.ok, 1);  // an undefined symbol there
  EXPECT_NE(nes.out.find("Undefined symbol in operand field!"), std::string::npos);
  Evaluation pce = eval("vram+1", ';', pce_profile);
  EXPECT_EQ(pce.ok, 0);  // the function needs a symbol
}

using test::assemble;
using test::image_bytes;
using test::hex;

TEST(Expr, SymbolFunctionsAndForwardReferences) {
  // Expected words: later = $C000; HIGH gives $C0; BANK of later+1 is 3; PAGE is $C000 >> 13 = 6;
  // DEFINED gives 0 and 1; SIZEOF(table) is 4, counting the unlabelled ".db 4" after it. "*" is
  // $8008, the start of the second .dw line, not the address of its last word.
  auto run = assemble(
      "\t.org $8000\n"
      "\t.dw later, HIGH(later), BANK(later+1), PAGE(later)\n"
      "\t.dw DEFINED(never), DEFINED(later), SIZEOF(table), *\n"
      "\t.bank 3\n"
      "\t.org $C000\n"
      "later:\t.db 1\n"
      "table:\t.db 1,2,3\n"
      "\t.db 4\n");
  EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;
  EXPECT_EQ(image_bytes(run, 0, 16), hex("00 C0 C0 00 03 00 06 00 00 00 01 00 04 00 08 80"));
}

TEST(Expr, SymbolFunctionMessages) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"\t.dw BANK(first+second)", "Too many symbols in function BANK!"},
      {"\t.dw BANK(constant)", "No BANK index for this symbol!"},
      {"\t.dw SIZEOF(first)", "No size attributes for this symbol!"},
      {"\t.dw VRAM(first)", "No VRAM address for this symbol!"},
      {"\t.dw PAL(first)", "No palette index for this symbol!"},
      {"\t.dw nowhere", "Undefined symbol in operand field!"},
  };
  for (const Case& c : cases) {
    // Every line sees two labels and a constant, which give the functions their wrong-kind and
    // too-many-symbol cases.
    auto run = assemble(std::string("first:\nsecond:\nconstant = 4\n") + c.line + "\n");
    EXPECT_TRUE(run.reported(c.message)) << c.line << "\n" << run.out;
  }
}

TEST(Expr, UndefinedSymbolsAreReportedOnlyInTheFinalPass) {
  auto run = assemble("\t.dw nowhere\n");
  size_t first = run.out.find("Undefined symbol in operand field!");
  ASSERT_NE(first, std::string::npos);
  // The message appears exactly once, and only after "pass 2" is printed.
  EXPECT_EQ(run.out.find("Undefined symbol in operand field!", first + 1), std::string::npos);
  EXPECT_LT(run.out.find("pass 2"), first);
}

TEST(Expr, ContinuationLineIsListedWithDots) {
  test::Scratch s;
  // The backslash continues the .equ onto the next line. The listing shows the value 3 and "..."
  // in place of the continued text.
  s.write("c.asm", "\t.list\n\t.org $8000\nvalue\t.equ \\\n\t\t1+2\n");
  auto run = s.run({"c.asm"});
  std::string listing = run.text("c.lst");
  EXPECT_NE(listing.find("0003      value   .equ ...\n"), std::string::npos) << listing;
}

}  // namespace
}  // namespace wright
