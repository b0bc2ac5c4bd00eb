// Graphics-data directives and pseudo-functions: the text each writes, the far arrays they
// declare, and their messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "compiler.h"
#include "harness.h"

using keldra_test::body_of;
using keldra_test::compile_source;

namespace {

// Every compiled file begins with this start-up block; directive_text strips it so each
// expectation starts with the directive's own output.
const char* const kStartup =
    "\n\t.include \"startup.asm\"\n\t.data\n\t.bank DATA_BANK\n\n\t.code\n\n";

// The text a directive line writes after the start-up block, up to the global dump.
std::string directive_text(const std::string& line) {
  const std::string body = body_of(compile_source(line + "\n").generated);
  // rfind starting at position 0 can only match at the start, so it tests for a prefix; text that
  // does not begin with the block is kept whole.
  std::string text = body.rfind(kStartup, 0) == 0 ? body.substr(std::strlen(kStartup)) : body;
  // Everything from the .bss section on is the global dump and is cut, so each expectation ends at
  // the directive's return to .code.
  const size_t dump = text.find("\n\t.bss\n");
  return dump == std::string::npos ? text : text.substr(0, dump);
}

// Diagnostics are expected in the generated text as a line starting with ';' and framed by six
// asterisks, as built here.
std::string error_line(const std::string& message) { return ";******  " + message + "  ******\n"; }

struct DirectiveCase {
  const char* line;
  std::string text;
};

TEST(GraphicsDirectives, GoldenText) {
  const std::string data = "\t.data\n";
  const std::string code = "\t.code\n";
  // Each directive switches to .data, writes its label as the name with a leading underscore, then
  // the assembler directive and a switch back to .code. Numbers are converted, 0x1000 to 4096 and
  // octal 010 to 8, and the filename's escapes are undone, so a doubled backslash becomes one and
  // an escaped quote a plain quote. #defpal writes three-digit hex and breaks the line after eight
  // colours, and #defchr puts each of its eight values on its own continued line as eight-digit
  // hex.
  const DirectiveCase cases[] = {
      {"#incspr(ship, \"ship.pcx\", 0, 0, 2, 2)",
       data + "_ship:\n\t.incspr \"ship.pcx\",0,0,2,2\n" + code},
      {"#incbin(tiles,\"tiles.bin\")", data + "_tiles:\n\t.incbin \"tiles.bin\"\n\n" + code},
      {"#incpal(pal,\"p.pcx\")", data + "_pal:\n\t.incpal \"p.pcx\"\n" + code},
      {"#incpal(pal,\"p.pcx\",1,2)", data + "_pal:\n\t.incpal \"p.pcx\",1,2\n" + code},
      {"#incbat(bat,\"b.pcx\",0x1000,0,0,32,28)",
       data + "_bat:\n\t.incbat \"b.pcx\",4096,0,0,32,28\n" + code},
      {"#incchr(font,\"f.pcx\")", data + "_font:\n\t.incchr \"f.pcx\"\n" + code},
      {"#inctile(t,\"t.pcx\",-1,010)", data + "_t:\n\t.inctile \"t.pcx\",-1,8\n" + code},
      {"#incspr(s,\"gfx\\\\s.pcx\\\"\")", data + "_s:\n\t.incspr \"gfx\\s.pcx\"\"\n" + code},
      {"#defpal(pal, 0x1FF, 0, 0x38)", data + "_pal:\t.defpal $1FF,$000,$038\n" + code},
      {"#defpal(p, 1 2 3 4 5 6 7 8 9 0x1000)",
       data + "_p:\t.defpal $001,$002,$003,$004,$005,$006,$007,$008, \\\n\t\t$009,$1000\n" +
           code},
      {"#defchr(c, 0x2000, 3, 0x11111111, 2, 3, 4, 5, 6, 7, 0x88888888)",
       data + "_c:\t.defchr $2000,3,\\\n$11111111,\\\n$00000002,\\\n$00000003,\\\n" +
           "$00000004,\\\n$00000005,\\\n$00000006,\\\n$00000007,\\\n$88888888\n" + code},
  };
  for (const auto& k : cases) EXPECT_EQ(directive_text(k.line), k.text) << k.line;
}

TEST(GraphicsDirectives, SpritePatternTwoValuesALine) {
  std::string line = "#defspr(s, 0x5000, 1";
  std::string rows;
  // The expected rows put two values on each line: an odd value is followed by a comma, an even
  // one by a comma and a line continuation, and the thirty-second by nothing.
  for (int i = 1; i <= 32; ++i) {
    line += "," + std::to_string(i);
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%08X", i);
    rows += hex;
    if (i < 32) rows += i % 2 == 0 ? ",\\\n" : ",";
  }
  line += ")";
  EXPECT_EQ(directive_text(line),
            "\t.data\n_s:\t.defspr $5000,1,\\\n" + rows + "\n\t.code\n");
}

TEST(GraphicsDirectives, DataIsDeclaredAsFarArrays) {
  auto r = compile_source(
      "#incbin(raw,\"r.bin\")\n"
      "#incchr(chars,\"c.pcx\")\n"
      "f() { int i; i = raw[3]; i = chars[2]; }\n");
  EXPECT_EQ(r.status, 0) << r.generated;
  // #incbin reads by byte with __fgetb and #incchr by word through _farpeekw.fast, both after
  // selecting the far address with __farptr_i.
  const std::string f = body_of(r.generated);
  EXPECT_NE(f.find("\t__farptr_i\t_raw\n\t__fgetb\n"), std::string::npos) << f;
  EXPECT_NE(f.find("\t__farptr_i\t_chars\n\t  jsr\t_farpeekw.fast\n"), std::string::npos) << f;
  // Far data is never reserved in .bss by the compiler.
  EXPECT_EQ(f.find("_raw:\t"), std::string::npos);
}

struct MessageCase {
  const char* line;
  const char* message;
};

TEST(GraphicsDirectives, Messages) {
  const MessageCase cases[] = {
      {"#incpal(p,\"p.pcx\",0,1,2)",
       "Maximum 2 numeric arg for incpal(name,\"filename\" [,start_pal] [,nb_pal])"},
      {"#incbat(b,\"b.pcx\")", "Either 1,3 or 5 numeric arguments are needed for incbat statement"},
      {"#incbat(b,\"b.pcx\",1,2)",
       "Either 1,3 or 5 numeric arguments are needed for incbat statement"},
      {"#incspr(s,\"s.pcx\",1)", "Either 0,2 or 4 numeric arguments are needed for incspr statement"},
      {"#incchr(s,\"s.pcx\",1,2,3)",
       "Either 0,2 or 4 numeric arguments are needed for incchr statement"},
      {"#inctile(s,\"s.pcx\",1,2,3,4,5)",
       "Either 0,2 or 4 numeric arguments are needed for inctile statement"},
      {"#incpal(p,p.pcx)", "bad filename in incpal"},
      {"#incbin(b)", "missing ,"},
      {"#incbin(b,\"b.bin\"", "missing )"},
      {"#incspr(s,\"s.pcx\",1,x)", "missing )"},
      {"#incspr s,\"s.pcx\")", "missing ("},
      {"#incfoo(a,\"b\")", "Unknown include directive"},
      {"#inc", "Unknown include directive"},
      {"#defpal(p 1, 2)", "missing ',' in #defpal"},
      {"#defpal(p, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)",
       "No more than 16 colors can be defined at once"},
      {"#defchr(c, 0x2000, 0, 1, 2, 3)",
       "You must enter the VRAM address, the default palette and 8 values for pattern"},
      {"#defspr(s, 0x2000, 0, 1, 2, 3)",
       "You must enter the VRAM address, the default palette and 32 values for pattern"},
      {"#defchr c, 1)", "missing ("},
      {"#defchr(c)", "missing ,"},
      {"#defbar(a)", "Unknown define directive"},
  };
  // Each bad line is followed by a declaration of after; finding _after: shows the compiler
  // reported the error and carried on with the next declaration.
  for (const auto& k : cases) {
    auto r = compile_source(std::string(k.line) + "\nint after;\n");
    EXPECT_NE(r.generated.find(error_line(k.message)), std::string::npos)
        << k.line << "\n" << r.generated;
    EXPECT_NE(r.generated.find("_after:"), std::string::npos) << k.line;
  }
  // The seventeenth colour is reported and dropped; the first sixteen are written.
  const std::string many = directive_text("#defpal(p, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)");
  EXPECT_NE(many.find("$00F\n\t.code\n"), std::string::npos) << many;
  EXPECT_EQ(many.find("$010"), std::string::npos);
}

TEST(PseudoFunctions, LibraryCallsAndAddresses) {
  auto r = compile_source(
      "#incspr(ship,\"s.pcx\")\n"
      "f() {\n"
      "  int x;\n"
      "  set_bgpal(0, mypal);\n"
      "  set_sprpal(1, sp, 3);\n"
      "  load_sprites(0x5000, ship, 4);\n"
      "  load_background(gfx, cpal, bat, 32, 28);\n"
      "  x = bank(ship);\n"
      "  x = vram(ship);\n"
      "  x = pal(ship);\n"
      "}\n");
  // mypal, sp, gfx, cpal and bat are never declared, yet the file compiles with status 0.
  EXPECT_EQ(r.status, 0) << r.generated;
  const std::string f = body_of(r.generated);
  // Arguments follow the pseudo-function name, numbers as #decimal (0x5000 is #20480) and names
  // with a leading underscore; set_bgpal given two arguments gets #1 as its third, and
  // load_sprites is written without an underscore. bank, vram and pal become the address
  // expressions BANK, VRAM and PAL, each stored into x at stack offset 0.
  const std::string expected =
      "\t_set_bgpal\t#0,_mypal,#1\n"
      "\t_set_sprpal\t#1,_sp,#3\n"
      "\tload_sprites\t#20480,_ship,#4\n"
      "\t_load_background\t_gfx,_cpal,_bat,#32,#28\n"
      "\t__ldwi\tBANK(_ship)\n"
      "\t__stw_s\t0\n"
      "\t__ldwi\tVRAM(_ship)\n"
      "\t__stw_s\t0\n"
      "\t__ldwi\tPAL(_ship)\n"
      "\t__stw_s\t0\n";
  EXPECT_NE(f.find(expected), std::string::npos) << f;
}

TEST(PseudoFunctions, Messages) {
  const MessageCase cases[] = {
      {"set_bgpal(0 pal);", "missing ,"},
      {"set_bgpal(0, 1);", "invalid identifier"},
      {"set_bgpal(n, pal);", "invalid expression"},
      {"load_background(a, b, c, 1 2);", "missing ,"},
      {"x = bank();", "invalid identifier"},
      {"x = vram(a;", "missing bracket"},
  };
  for (const auto& k : cases) {
    // The bad line sits in f and a second function g follows; finding .proc _g shows compilation
    // resumed after the message.
    auto r = compile_source(std::string("f() { int x, n;\n") + k.line + "\n}\ng() {}\n");
    EXPECT_NE(r.generated.find(error_line(k.message)), std::string::npos)
        << k.line << "\n" << r.generated;
    EXPECT_NE(r.generated.find(".proc _g"), std::string::npos) << k.line;
  }
}

TEST(PseudoFunctions, NamePoolRunsOut) {
  // The compiler is driven directly: output is marked open, optimization is off, and the name pool
  // is set six bytes short of its limit before three names are read.
  keldra::Compiler c;
  c.input.output_open = true;
  c.options.opt_level = 0;
  c.graphics.name_pool_used = keldra::NAME_POOL_LIMIT - 6;
  for (const char* text : {"ab)", "abcd)", "abcde)"}) {
    // Each text holds a name and the closing bracket; the read position is reset so every call
    // starts at the name.
    c.input.src_line = text;
    c.input.src_pos = 0;
    keldra::address_pseudo_function(c, keldra::OPK_BANK);
  }
  // "_ab" fits below the limit; the longer names reach it.
  EXPECT_EQ(c.output.text().find("\t__ldwi\tBANK(_ab)\n"), 0u) << c.output.text();
  EXPECT_NE(c.output.text().find("out of memory"), std::string::npos);
  EXPECT_EQ(c.output.text().find("BANK(_abcd"), std::string::npos);
}

}  // namespace
