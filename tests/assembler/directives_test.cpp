// The common directive table, the section check, data and layout directives and the listing switches.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "directives.h"
#include "harness.h"

namespace wright::test {
namespace {

using Result = Run;  // inside a test, Run names the fixture's member

// The message every section refusal below is matched against.
constexpr const char* NOT_ALLOWED = "Directive not allowed in the current section!";

// Resumes one character past each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The listing rows that hold `text`, without their line number.
std::string listed(const Result& run, const std::string& file, const std::string& text) {
  std::istringstream in(run.text(file));
  std::string result;
  for (std::string row; std::getline(in, row);)
    if (row.find(text) != std::string::npos) result += row.substr(std::min<size_t>(5, row.size())) + "\n";
  return result;
}

TEST(DirectiveTable, RowsComeInPlainAndDottedTwins) {
  struct Row {
    const char* name;
    int code;
    int variant;
  };
  // Each row holds a plain name, its code and its variant; the dotted twin of a row is checked
  // against the plain one below.
  const Row expected[] = {
      {"=", 3, 0},         {"BANK", 6, 0},      {"BSS", 26, 1},       {"BYTE", 0, 0},
      {"CALL", 49, 0},     {"CODE", 27, 2},     {"DATA", 28, 3},      {"DB", 0, 0},
      {"DW", 1, 0},        {"DS", 2, 0},        {"ELSE", 22, 0},      {"ENDIF", 23, 0},
      {"ENDM", 14, 0},     {"ENDP", 46, 45},    {"ENDPROCGROUP", 48, 47}, {"EQU", 3, 0},
      {"FAIL", 24, 0},     {"FUNC", 30, 0},     {"IF", 21, 0},        {"IFDEF", 31, 1},
      {"IFNDEF", 32, 0},   {"INCBIN", 7, 0},    {"INCLUDE", 8, 0},    {"INCCHR", 9, 0xEA},
      {"LIST", 15, 0},     {"MAC", 13, 0},      {"MACRO", 13, 0},     {"MLIST", 16, 0},
      {"NOLIST", 17, 0},   {"NOMLIST", 18, 0},  {"OPT", 41, 0},       {"ORG", 4, 0},
      {"PAGE", 5, 0},      {"PROC", 45, 45},    {"PROCGROUP", 47, 47}, {"RSSET", 19, 0},
      {"RS", 20, 0},       {"WORD", 1, 0},      {"ZP", 25, 0},
  };
  std::map<std::string, const OpcodeEntry*> rows;
  for (const OpcodeEntry& row : common_directives()) {
    EXPECT_EQ(row.modes, DIRECTIVE_MODES) << row.name;
    // emplace fails on a repeated key, so this catches a name present twice in the table.
    EXPECT_TRUE(rows.emplace(row.name, &row).second) << "twice: " << row.name;
  }
  // Every row but "=" and "CALL" has a dotted twin, hence twice the expected count less two.
  EXPECT_EQ(rows.size(), std::size(expected) * 2 - 2);
  for (const Row& e : expected) {
    SCOPED_TRACE(e.name);
    ASSERT_TRUE(rows.count(e.name));
    const OpcodeEntry* plain = rows[e.name];
    EXPECT_EQ(plain->value, e.code);
    EXPECT_EQ(plain->variant, e.variant);
    std::string dotted = std::string(".") + e.name;
    if (dotted == ".=" || dotted == ".CALL") {
      EXPECT_FALSE(rows.count(dotted));
      continue;
    }
    ASSERT_TRUE(rows.count(dotted));
    // A twin must share handler, code and variant, so either spelling behaves the same.
    EXPECT_EQ(rows[dotted]->handler, plain->handler);
    EXPECT_EQ(rows[dotted]->value, plain->value);
    EXPECT_EQ(rows[dotted]->variant, plain->variant);
  }
  // names are matched in upper case, so both spellings reach the same row
  EXPECT_EQ(image_bytes(assemble(" .DB 1\n .db 2\n db 3\n byte 4\n"), 0, 4), hex("01 02 03 04"));
  // With no ".CALL" row, the dotted spelling is unknown.
  EXPECT_TRUE(assemble(" .call x\n").reported("Unknown instruction!"));
}

TEST(DirectiveTable, PermittedSections) {
  // ALL rows are accepted in both sections, ROM rows only in .data, and CODE_ONLY rows in neither
  // of the two tested here.
  enum Where { ALL, ROM, CODE_ONLY };
  struct Case {
    const char* line;
    Where where;
  } cases[] = {
      {" .db 1", ROM},          {" .dw 1", ROM},          {" .ds 1", ALL},
      {"k .equ 1", ALL},        {" .org $2010", ALL},     {" .page 1", ROM},
      {" .bank 1", ROM},        {" .incbin \"none\"", ROM}, {" .include \"none\"", ALL},
      {"m .macro\n .endm", ALL}, {" .list", ALL},         {" .rsset 0", ALL},
      {"r .rs 1", ALL},         {" .opt w+", ALL},        {"f .func 1", ALL},
      {" .if 1\n .endif", ALL}, {" .proc p", CODE_ONLY},  {" .endp", CODE_ONLY},
      {" call x", CODE_ONLY},   {" .zp", ALL},            {" .data", ALL},
  };
  for (const Case& c : cases) {
    for (const char* section : {".zp", ".data"}) {
      SCOPED_TRACE(std::string(section) + " / " + c.line);
      bool allowed = c.where == ALL || (c.where == ROM && std::string(section) == ".data");
      // Each line is assembled alone after the section switch, so the report comes from that line
      // only.
      Result run = assemble(std::string(" ") + section + "\n" + c.line + "\n");
      EXPECT_EQ(run.reported(NOT_ALLOWED), !allowed) << run.out;
    }
  }
  // the refused line still runs its handler (the label is defined), then the pass ends
  Result run = assemble(" .zp\nlab .dw 1\n .dw 2\n");
  // Two refusable .dw lines yield a single report, because the first refusal ends the pass.
  EXPECT_EQ(count_of(run.out, NOT_ALLOWED), 1u) << run.out;
  // The symbol file lists lab with value 2000, showing the label was defined despite the refusal.
  EXPECT_NE(run.text("test.sym").find("lab\t\t\t\t2000\t f8\n"), std::string::npos) << run.text("test.sym");
}

TEST(DataDirectives, EmitBytesAndWords) {
  struct Case {
    const char* source;
    // Expected bytes as hex pairs; an empty string means the line emits nothing.
    const char* bytes;
  } cases[] = {
      {" .db \"A\\\"B\",0", "41 22 42 00"},
      {" .db \"\\n\\r\\t\\q\\\\\"", "0A 0D 09 71 5C"},
      {" .db -128, 255 ,$7f", "80 FF 7F"},
      {" .byte 'a',\"bc\",1+1", "61 62 63 02"},
      {" .dw -32768, $FFFF", "00 80 FF FF"},
      {" .word $1234 , 5 ; comment", "34 12 05 00"},
      {" .db \"\"", ""},
      // blanks after a closing quote, before a comma or a comment
      {"label: .db \"text\" ; comment", "74 65 78 74"},
      {" .db \"hi\"\t; comment", "68 69"},
      {" .db \"a\" ,1", "61 01"},
      {" .db \"a\" ,\"b\" \t", "61 62"},
      {" .db 1\n .dw later\nlater:", "01 03 E0"},
  };
  for (const Case& c : cases) {
    Result run = assemble(c.source);
    std::vector<uint8_t> want = hex(c.bytes);
    EXPECT_EQ(image_bytes(run, 0, static_cast<int>(want.size())), want) << c.source << run.out;
    // Any "error" in the output fails the case, even when the bytes match.
    EXPECT_EQ(run.out.find("error"), std::string::npos) << c.source << run.out;
  }
}

TEST(DataDirectives, ReportBadItems) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {" .db 256", "Overflow error!"},
      {" .db -129", "Overflow error!"},
      {" .dw $10000", "Overflow error!"},
      {" .dw -32769", "Overflow error!"},
      {" .db \"abc", "Unterminated ASCII string!"},
      {" .db \"abc\\", "Unterminated ASCII string!"},
      {" .db \"a\" 1", "Syntax error!"},
      {" .db 1:", "Syntax error!"},
      {" .db 1, \"a\"", "Syntax error in expression!"},
      {" .dw \"a\"", "Syntax error in expression!"},
      {" .db", "Syntax error in expression!"},
  };
  // Each case gets its own run, so a message can come only from that case's source.
  for (const Case& c : cases) EXPECT_TRUE(assemble(c.source).reported(c.message)) << c.source;

  // the range is checked in the final pass only, so a forward value is reported once
  Result run = assemble(" .db big\nbig = 300\n");
  // big is unknown in the first pass, yet it is reported only once, from the final pass.
  EXPECT_EQ(count_of(run.out, "Overflow error!"), 1u) << run.out;

  // an item out of range keeps its place: the labels after it stay where the first pass put
  // them, and every bad item is told (no internal error at the next label)
  for (const char* source : {" .dw 70000,1\nafter:\n nop\n", " .db 1,300,2\nafter:\n nop\n",
                             " .dw -40000\n .dw 100000\nafter:\n nop\n"}) {
    // Each source places a label after an out-of-range item; had that item lost its place, the
    // label would move between passes.
    Result bad = assemble(source);
    EXPECT_TRUE(bad.reported("Overflow error!")) << source;
    EXPECT_EQ(bad.out.find("Internal error"), std::string::npos) << source << bad.out;
  }
  // With two bad .dw lines, each is reported on its own.
  EXPECT_EQ(count_of(assemble(" .dw -40000\n .dw 100000\nafter:\n nop\n").out, "Overflow error!"), 2u);
}

TEST(DataDirectives, SizeOfFollowsTheLabelsData) {
  struct Case {
    const char* what;
    const char* data;
    // The expected sizeof(lab): the bytes from the data lines that follow lab until something ends
    // the run.
    int size;
  } cases[] = {
      {"db then dw", "lab .db 1,2,3\n .dw 4\n", 5},
      {"strings count their bytes", "lab .db \"abcd\",0\n", 5},
      {"instruction ends it", "lab .db 1,2,3\n nop\n .dw 4\n", 3},
      {"label-only line ends it", "lab .db 1,2,3\nother:\n .dw 4\n", 3},
      {"comment ends it", "lab .db 1\n; note\n .db 2\n", 1},
      {"ds ends it", "lab .db 1\n .ds 2\n .db 3\n", 1},
      {"a labelled line replaces it", "lab .db 1\nlab2 .db 1,2\n .db 3\n", 1},
  };
  for (const Case& c : cases) {
    // The appended .db stores sizeof(lab) as the image's last byte of data.
    Result run = assemble(std::string(c.data) + " nop\n .db sizeof(lab)\n");
    std::vector<uint8_t> image = run.bytes("test.pce");
    ASSERT_FALSE(image.empty()) << c.what << run.out;
    // The image is padded with FF, so the scan walks back from the end past the padding to the
    // stored size.
    size_t at = image.size() - 1;
    while (at > 0 && image[at] == 0xFF) at--;
    EXPECT_EQ(image[at], c.size) << c.what;
  }
  // A label on a line of its own carries no data, so sizeof has nothing to count.
  Result run = assemble("lab:\n .db 1\n .db sizeof(lab)\n");
  EXPECT_TRUE(run.reported("No size attributes for this symbol!")) << run.out;
}

TEST(Equ, DefinesConstants) {
  // ".l" is a local label under local:, and a .equ line without a label is accepted.
  Result run = assemble("five = 5\nsix .equ five+1\nlocal:\n.l = 7\n .equ 9\n .db five, six, .l\n");
  EXPECT_EQ(image_bytes(run, 0, 3), hex("05 06 07")) << run.out;
  // a constant has no bank
  EXPECT_TRUE(assemble("five = 5\n .db bank(five)\n").reported("No BANK index for this symbol!"));
  // A trailing item after the value is refused.
  EXPECT_TRUE(assemble("five = 5 6\n").reported("Syntax error in expression!"));
}

TEST(Org, ChecksTheAddressBySection) {
  struct Case {
    const char* program;
    const char* section;
    const char* value;
    // On the zero page, $0010 resolves to $2010, while $2110 and $100 are refused; .bss takes
    // $2000 to $3FFF, .code and .data take 0 to $FFFF, and the other profile has its own ranges.
    int address;  // the label's value, -1 for "Invalid address!"
  } cases[] = {
      {"pcewright", ".zp", "$2010", 0x2010},  {"pcewright", ".zp", "$0010", 0x2010},
      {"pcewright", ".zp", "$20FF", 0x20FF},  {"pcewright", ".zp", "$2110", -1},
      {"pcewright", ".zp", "$100", -1},       {"pcewright", ".bss", "$2000", 0x2000},
      {"pcewright", ".bss", "$3FFF", 0x3FFF}, {"pcewright", ".bss", "$4000", -1},
      {"pcewright", ".bss", "$1FFF", -1},     {"pcewright", ".code", "$E123", 0xE123},
      {"pcewright", ".code", "$0000", 0x0000}, {"pcewright", ".data", "$FFFF", 0xFFFF},
      {"pcewright", ".code", "$10000", -1},   {"pcewright", ".code", "-1", -1},
      {"neswright", ".zp", "$FF", 0xFF},      {"neswright", ".bss", "$7FF", 0x7FF},
      {"neswright", ".bss", "$800", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.section + " " + c.value);
    // Sets here in the tested section, then writes its value as the first word of code at $8000,
    // where it is read back.
    std::string source = std::string(" ") + c.section + "\nhere .org " + c.value + "\n .code\n .org $8000\n .dw here\n";
    Result run = assemble(source, {}, c.program);
    if (c.address < 0) {
      EXPECT_TRUE(run.reported("Invalid address!")) << run.out;
      continue;
    }
    std::string ext = std::string(c.program) == "pcewright" ? ".pce" : ".nes";
    // Reads the first two bytes of the image in the extension that matches the profile.
    auto word = image_bytes(run, 0, 2, ext);
    ASSERT_EQ(word.size(), 2u) << run.out;
    // The word is little-endian: byte 0 is the low half.
    EXPECT_EQ(word[0] | word[1] << 8, c.address) << run.out;
  }
  // an undefined symbol is refused in the first pass already
  Result run = assemble(" .org later\nlater = $8000\n");
  // The undefined symbol is refused in the first pass, so no second pass runs.
  EXPECT_TRUE(run.reported("Undefined symbol in operand field!")) << run.out;
  EXPECT_EQ(run.out.find("pass 2"), std::string::npos);
}

TEST(Page, SetsThePageOfLaterLabels) {
  // The page index must be 0 to 7.
  Result run = assemble(" .page 8\n");
  EXPECT_TRUE(run.reported("Invalid page index!")) << run.out;
  // pa keeps the page current before its own line (7, $E000); pb takes page 2 ($4000) and pc takes
  // page 0 ($0000).
  run = assemble("pa .page 2\npb:\n .page 0\npc .dw pa, pb, pc\n");
  EXPECT_EQ(image_bytes(run, 0, 6), hex("00 E0 00 40 00 00")) << run.out;
}

TEST(Bank, SwitchesAndRemembersEachBank) {
  // Trace: byte 1 goes to offset 0 of bank 0, and byte 3 to offset 0 of bank 3 at $4000. Returning
  // to bank 0 resumes at $8001, where back writes 2; bank 3 resumes at $4001, where again writes
  // the words $8001 and $4001.
  Result run = assemble(
      " .org $8000\n .db 1\n .bank 3\n .org $4000\n .db 3\n .bank 0\nback .db 2\n"
      " .bank 3\nagain .dw back, again\n");
  auto image = run.bytes("test.pce");
  // The highest bank used is 3, so the image holds four 8192-byte banks.
  ASSERT_EQ(image.size(), 4u * 8192) << run.out;
  EXPECT_EQ(image[0], 1);
  EXPECT_EQ(image[1], 2);
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 3 * 8192, image.begin() + 3 * 8192 + 5), hex("03 01 80 01 40"));
  // a bank never visited starts at page 0
  run = assemble(" .bank 1\nhere .dw here\n");
  // Bank 1 starts at offset 0 of its own 8 KB, so here is 0.
  EXPECT_EQ(image_bytes(run, 8192, 2), hex("00 00")) << run.out;
}

TEST(Bank, NamesAndErrors) {
  struct Case {
    std::string source;
    const char* message;  // null: accepted
    // Options passed on the command line for that case.
    std::vector<std::string> options;
  } cases[] = {
      {" .bank 2,\"Main\"\n .bank 2,\"main\"\n .bank 2 ; no name\n", nullptr, {}},
      {" .bank 2,\"Main\"\n .bank 2,\"Other\"\n", "Different bank names not allowed!", {}},
      {" .bank 128\n", "Bank index out of range!", {}},
      {" .bank -1\n", "Bank index out of range!", {}},
      {" .bank 7\n .bank 8\n", "Bank index out of range!", {"-cd"}},
      {" .bank 1 \"x\"\n", "Syntax error!", {}},
      {" .bank 1,\"a\" x\n", "Syntax error!", {}},
      {" .bank 1,\n", "Incorrect string syntax!", {}},
      {" .bank 1,\"abc\n", "Incorrect string syntax!", {}},
      {" .bank 1,\"" + std::string(63, 'n') + "\"\n", nullptr, {}},
      {" .bank 1,\"" + std::string(64, 'n') + "\"\n", "String too long!", {}},
  };
  // Names compare regardless of case ("Main" and "main"); a name may be 63 characters but not 64,
  // and the index runs 0 to 127, or 0 to 7 under -cd.
  for (const Case& c : cases) {
    Result run = assemble(c.source, c.options);
    if (c.message) {
      EXPECT_TRUE(run.reported(c.message)) << c.source << run.out;
    } else {
      EXPECT_EQ(run.out.find("error"), std::string::npos) << c.source << run.out;
    }
  }
  Scratch s;
  s.write("a.asm", " .bank 1,\"Sprites\"\n .db 1\n");
  Result run = s.run({"-raw", "-s", "a.asm"});
  // With -s, the summary row for bank 1 carries the name it was given.
  EXPECT_NE(run.out.find("BANK  1  Sprites "), std::string::npos) << run.out;
}

TEST(Sections, EachContinuesWhereItStopped) {
  // Trace: zp starts at $2000, so z2 is $2002; bss starts at $2200, so b2 is $2203; d2 is $4001
  // and c2 is $8001.
  Result run = assemble(
      " .zp\nz1 .ds 2\n .bss\nb1 .ds 3\n .data\n .org $4000\nd1 .db 0\n .code\n .org $8000\nc1 .db 0\n"
      " .zp\nz2 .ds 1\n .bss\nb2 .ds 1\n .data\nd2 .db 0\n .code\nc2 .dw z2, b2, d2, c2\n");
  // The words start at offset 1, past c1's byte.
  EXPECT_EQ(image_bytes(run, 1, 8), hex("02 20 03 22 01 40 01 80")) << run.out;
  // a label on a section line is not defined
  run = assemble("name .data\n .dw name\n");
  // A label on a section line is dropped, so name stays undefined.
  EXPECT_TRUE(run.reported("Undefined symbol in operand field!")) << run.out;
  run = assemble("p .proc\n .data\n .endp\n");
  // A .data switch inside a procedure is refused.
  EXPECT_TRUE(run.reported("No data segment in procs!")) << run.out;
}

TEST(Rs, CountsOffsets) {
  // Trace: ra is $10, rb is $12, and rc is $13 with size 0; after ".rsset 0", rd is 0.
  Result run = assemble(" .rsset $10\nra .rs 2\nrb .rs 1\nrc .rs 0\n .db ra, rb, rc\n .rsset 0\nrd .rs 1\n .db rd\n");
  EXPECT_EQ(image_bytes(run, 0, 4), hex("10 12 13 00")) << run.out;
  EXPECT_TRUE(assemble(" .rsset $10000\n").reported("Address out of range!"));
  EXPECT_TRUE(assemble(" .rsset -1\n").reported("Address out of range!"));
  // The counter stays within 0 to $FFFF, so reserving 2 from $FFFF runs past it.
  EXPECT_TRUE(assemble(" .rsset $FFFF\nr .rs 2\n").reported("Address out of range!"));
  EXPECT_TRUE(assemble("r .rs 1\n .db bank(r)\n").reported("No BANK index for this symbol!"));
}

TEST(Ds, ReservesByTheSectionsLimit) {
  struct Case {
    const char* source;
    bool fits;
    // Profile for the case, "pcewright" unless given.
    const char* program = "pcewright";
  } cases[] = {
      {" .ds 8192", true},
      {" .ds 8193", false},
      {" .ds -1", false},
      {" .org $9FFF\n .ds 2", false},
      {" .zp\n .ds $D8", true},
      {" .zp\n .ds $D9", false},
      {" .bss\n .ds $1E00", true},
      {" .bss\n .ds $1E01", false},
      {" .zp\n .ds $100", true, "neswright"},
      {" .bss\n .ds $600", true, "neswright"},
      {" .bss\n .ds $601", false, "neswright"},
  };
  // A code bank holds 8192 bytes, so 2 bytes from $9FFF cross its end; the zero page allows $D8
  // and the bss $1E00 under "pcewright", while "neswright" allows $100 and $600.
  for (const Case& c : cases)
    EXPECT_EQ(assemble(c.source, {}, c.program).reported("Out of range!"), !c.fits) << c.source;

  Result run = assemble(" .db 1\n .ds 3\nafter .db 2\n .dw after\n");
  // .ds writes zeros, so after sits at offset 4 ($E004) and its word is 04 E0.
  EXPECT_EQ(image_bytes(run, 0, 7), hex("01 00 00 00 02 04 E0")) << run.out;

  Scratch s;
  s.write("a.asm", " .zp\n .ds 4\n .ds 2\n .org 1\n .ds 1\n .bss\n .ds $10\n .code\n .dw _bss_end\n");
  run = s.run({"-raw", "-s", "a.asm"});
  // The summary shows zp as $2000-$2005 for 6 bytes: the one byte reserved after ".org 1" falls
  // inside the range already used.
  EXPECT_NE(run.out.find("ZP    $2000-$2005  [   6]"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("BSS    $2200-$220F  [  16]"), std::string::npos) << run.out;
  EXPECT_EQ(run.bytes("a.pce")[0], 0x10);
  // _bss_end is the end of the bss range ($2210), read back as the first code word 10 22.
  EXPECT_EQ(run.bytes("a.pce")[1], 0x22);
}

TEST(Fail, StopsThePass) {
  Result run = assemble(" .fail\n .db 300\n");
  EXPECT_TRUE(run.reported("Compilation failed!"));
  // .fail ends the run before pass 2, so the final-pass check that would report .db 300 never
  // comes.
  EXPECT_EQ(run.out.find("pass 2"), std::string::npos);
}

TEST(ListingSwitches, ListNolistMlistOpt) {
  Scratch s;
  s.write("a.asm",
          " .db 0\n .list\nshow .macro\n .db \\1\n .endm\n .db 1\n .nolist\n .db 2\n .list\n"
          " show 3\n .mlist\n show 4\n .nomlist\n show 5\n .opt m+\n show 6\n .opt l-\n .db 7\n"
          " .opt l+,m-\n show 8\n");
  // "-l 3" is passed with the file; the checks below show which lines the switches keep in a.lst.
  Result run = s.run({"-raw", "-l", "3", "a.asm"});
  std::string listing = run.text("a.lst");
  // Nothing is listed before the first .list.
  EXPECT_EQ(listed(run, "a.lst", ".db 0"), "");
  EXPECT_NE(listed(run, "a.lst", ".db 1"), "");
  EXPECT_EQ(listed(run, "a.lst", ".db 2"), "");
  // Macro expansions are not listed until .mlist, and .nomlist hides them again.
  EXPECT_EQ(listed(run, "a.lst", ".db 3"), "");
  // The exact row: bank 00 and address E004, since the four bytes before it sit at E000 to E003.
  EXPECT_EQ(listed(run, "a.lst", ".db 4"), "  00:E004  04         .db 4\n") << listing;
  EXPECT_EQ(listed(run, "a.lst", ".db 5"), "");
  EXPECT_NE(listed(run, "a.lst", ".db 6"), "");
  EXPECT_EQ(listed(run, "a.lst", ".db 7"), "");
  // ".opt m-" hides the expansion of show 8 while its call line stays listed.
  EXPECT_EQ(listed(run, "a.lst", ".db 8"), "");
  EXPECT_NE(listed(run, "a.lst", "show 8"), "");

  // with -m, NOMLIST goes back to listing expansions
  s.write("b.asm", " .list\nshow .macro\n .db \\1\n .endm\n .nomlist\n show 5\n");
  run = s.run({"-raw", "-m", "b.asm"});
  // With -m, expansions are listed even after .nomlist.
  EXPECT_NE(listed(run, "b.lst", ".db 5"), "") << run.text("b.lst");

  EXPECT_TRUE(assemble(" .list x\n").reported("Syntax error!"));
  // Listing switches take no operand.
  EXPECT_TRUE(assemble(" .nomlist 1\n").reported("Syntax error!"));
}

TEST(Opt, ItemsAndSigns) {
  struct Case {
    std::string line;
    const char* message;  // null: accepted
  } cases[] = {
      {" .opt l-,w+", nullptr},
      {" .opt  L + , m- ; comment", nullptr},
      {" .opt o*", nullptr},
      {" .opt x+", "Unknown option!"},
      {" .opt l", "Unknown option!"},
      {" .opt", "Unknown option!"},
      {" .opt l+,", "Unknown option!"},
      {" .opt " + std::string(30, 'l') + "+", "Unknown option!"},
      {" .opt " + std::string(31, 'l') + "+", "Syntax error!"},
  };
  // An item is a letter with +, - or *; case and blanks around the sign do not matter. A 30-letter
  // name is an unknown option, while 31 letters is a syntax error.
  for (const Case& c : cases) {
    Result run = assemble(c.line);
    if (c.message) {
      EXPECT_TRUE(run.reported(c.message)) << c.line << run.out;
    } else {
      EXPECT_EQ(run.out.find("error"), std::string::npos) << c.line << run.out;
    }
  }
}

TEST(Opt, BankOverflowWarning) {
  struct Case {
    int size;
    const char* opt;
    // The expected warning text, matched in full including its newline.
    const char* warning;  // null: none
  } cases[] = {
      {8192, "w+", nullptr},
      {8192 + 16, "w+", "Warning, bank overflow by 16 bytes!\n"},
      {2 * 8192 + 5, "w+", "Warning, bank overflow by 8197 bytes!\n"},
      {8192 + 16, "w-", nullptr},
  };
  for (const Case& c : cases) {
    Scratch s;
    // Writes a binary of c.size bytes for .incbin to pull into the first bank.
    s.write_bytes("data.bin", std::vector<uint8_t>(static_cast<size_t>(c.size), 0x55));
    s.write("a.asm", std::string(" .opt ") + c.opt + "\n .incbin \"data.bin\"\n");
    Result run = s.run({"-raw", "a.asm"});
    SCOPED_TRACE(c.size);
    EXPECT_EQ(run.out.find("Warning") != std::string::npos, c.warning != nullptr) << run.out;
    if (c.warning) {
      // The overflow counts bytes past the first bank: 2 * 8192 + 5 - 8192 = 8197.
      EXPECT_TRUE(run.reported(c.warning)) << run.out;
    }
    // A warning does not stop the image from being written.
    EXPECT_TRUE(run.exists("a.pce")) << "warnings are not counted";
  }
}

TEST(StringArguments, SyntaxAndLimit) {
  struct Case {
    std::string line;
    // An input line and the message it must report.
    const char* message;
  } cases[] = {
      {" .include noquote", "Incorrect string syntax!"},
      {" .include \"open", "Incorrect string syntax!"},
      // the whole line is kept, so the name limit itself is reached
      {" .include \"" + std::string(127, 'f') + "\"", "Can not open file!"},
      {" .include \"" + std::string(128, 'f') + "\"", "String too long!"},
  };
  for (const Case& c : cases) {
    // The 127-character name passes the length check and fails only at opening, since no such file
    // exists; 128 characters is too long.
    Result run = assemble(c.line);
    EXPECT_TRUE(run.reported(c.message)) << c.line << run.out;
  }
}

}  // namespace
}  // namespace wright::test
