// Calls: ordinary calls, calls through pointers, fastcall slots of every type, the argument
// buffer across nested calls, the argument-count list, dword arguments, #pragma and every
// message.
#include <gtest/gtest.h>

#include "harness.h"
#include "stack_check.h"

using keldra_test::check_stack;
using keldra_test::compile_source;
using keldra_test::proc_text;

namespace {

const char* const kPrelude =
    "#incbin(tiles, \"t.bin\")\n"
    "int g, h, *ip, fp;\n"
    "f(a, b, c) int a, b, c; { return a; }\n";

// The text of `stmt` in main, after x (-2), y (-4), c (-5) are declared, at -O2.
std::string call_text(const std::string& stmt, const std::string& opt = "-O2") {
  auto r = compile_source(std::string(kPrelude) + "main()\n{\n  int x, y;\n  char c;\n  " +
                              stmt + "\n}\n",
                          {"-S", opt});
  std::string body = proc_text(r.generated, "main");
  const std::string head = "\t__addmi\t-5,__stack\n";
  if (body.rfind(head, 0) == 0) body = body.substr(head.size());
  const size_t exit = body.rfind("LL2:\n");
  return exit == std::string::npos ? body : body.substr(0, exit);
}

struct Case {
  const char* stmt;
  const char* text;
};

TEST(Calls, OrdinaryAndFastcallTexts) {
  const Case cases[] = {
      // all arguments but the last pushed; the callee releases them
      {"x = f(x, y, c); x = 1;",
       "\t__pea_s\t3\n\t__ldw_s\t5\n\t__pushw\n\t__ldw_s\t5\n\t__pushw\n\t__ldb_s\t6\n"
       "\t  call\t_f\n\t__stwps\n\t__stwi_s\t1,3\n"},
      // nested ordinary calls: offsets follow every push of both
      {"x = f(x, f(1, y, 3), y);",
       "\t__pea_s\t3\n\t__ldw_s\t5\n\t__pushw\n\t__ldwi\t1\n\t__pushw\n\t__ldw_s\t7\n"
       "\t__pushw\n\t__ldwi\t3\n\t  call\t_f\n\t__pushw\n\t__ldw_s\t7\n\t  call\t_f\n"
       "\t__stwps\n"},
      // through a pointer: the address goes first and is popped by the call
      {"fp(1, 2);", "\t__ldw\t_fp\n\t__pushw\n\t__ldwi\t1\n\t__pushw\n\t__ldwi\t2\n\t__calls\t2\n"},
      {"fp();", "\t__ldw\t_fp\n\t__pushw\n\t__calls\t0\n"},
      // stack-area slots: the first carries the area's size
      {"put_char(c, x, y);",
       "\t__ldb_s\t0\n\t__phb\t2,2\n\t__ldw_s\t3\n\t__phb\t1\n\t__ldw_s\t1\n"
       "\t  call\t_put_char.3\n"},
      {"put_string(x, y);", "\t__ldw_s\t3\n\t__phw\t2,2\n\t__ldw_s\t1\n\t  call\t_put_string.2\n"},
      // named slots, and "nop": no call at all
      {"set_color(x, y);",
       "\t__ldw_s\t3\n\t__stw\t_color_reg\n\t__ldw_s\t1\n\t__stw\t_color_data\n"},
      {"set_font_color(c, 1);", "\t__ldb_s\t0\n\t  stx\t_al\n\t__ldwi\t1\n\t  call\t_set_font_color.2\n"},
      // far pointers: a far array, an offset into one, an int pointer plus an offset
      {"load_vram(0x1000, tiles, 16);",
       "\t__ldwi\t4096\n\t__stw\t_di\n\t__farptr\t_tiles,_bl,_si\n\t__ldwi\t16\n\t__stw\t_cx\n"
       "\t  call\t_load_vram.3\n"},
      {"load_vram(0x1000, tiles + 32, 16);",
       "\t__ldwi\t4096\n\t__stw\t_di\n\t__ldwi\t32\n\t__farptr_i\t_tiles,_bl,_si\n\t__ldwi\t16\n"
       "\t__stw\t_cx\n\t  call\t_load_vram.3\n"},
      {"load_vram(0x1000, ip + 2, 16);",
       "\t__ldwi\t4096\n\t__stw\t_di\n\t__ldw\t_ip\n\t__addwi\t4\n\t__farptr_get\t_bl,_si\n"
       "\t__ldwi\t16\n\t__stw\t_cx\n\t  call\t_load_vram.3\n"},
      {"farpeekb(tiles);", "\t__farptr\t_tiles,__fbank,__fptr\n\t  call\t_farpeekb.1\n"},
      // the argument-count list
      {"vsync();", "\t  ldy\t#0\n\t  call\t_vsync\n"},
      {"vsync(1);", "\t__ldwi\t1\n\t  ldy\t#1\n\t  call\t_vsync\n"},
      // a declared name with an undeclared count is an ordinary call
      {"set_xres(1, 2, 3);",
       "\t__ldwi\t1\n\t__pushw\n\t__ldwi\t2\n\t__pushw\n\t__ldwi\t3\n\t  call\t_set_xres\n"},
      // a fastcall inside a fastcall's argument list
      {"cls(put_raw(x, 2));",
       "\t__ldw_s\t3\n\t__phw\t2,2\n\t__ldwi\t2\n\t  call\t_put_raw.2\n\t__stw\t_dx\n"
       "\t  call\t_cls.1\n"},
      // dword arguments: a constant, a local (offset corrected), a global, an array
      {"mov32(ip, 5);", "\t__ldw\t_ip\n\t__stw\t_di\n\t__ldd_i\t5,_ax,_bx\n\t  call\t_mov32.2\n"},
      {"mov32(ip, x);",
       "\t__ldw\t_ip\n\t__stw\t_di\n\t__ldd_s_w\t3,_ax,_bx\n\t  call\t_mov32.2\n"},
      {"mov32(ip, c);",
       "\t__ldw\t_ip\n\t__stw\t_di\n\t__ldd_s_b\t0,_ax,_bx\n\t  call\t_mov32.2\n"},
      {"mov32(ip, g);", "\t__ldw\t_ip\n\t__stw\t_di\n\t__ldd_w\t_g,_ax,_bx\n\t  call\t_mov32.2\n"},
      {"mov32(ip, ip);", "\t__ldw\t_ip\n\t__stw\t_di\n\t__ldw\t_ip\n\t  call\t_mov32.2\n"},
  };
  for (const Case& k : cases) EXPECT_EQ(call_text(k.stmt), k.text) << k.stmt;
}

TEST(Calls, PragmaDeclarationsOfEverySlotType) {
  auto r = compile_source(
      "#pragma fastcall blit(farptr bk:ad, dword lo:m|n, byte, word, byte acc)\n"
      "#pragma fastcall blit(word dst)\n"
      "#pragma fastcall quiet(word a, word b) nop\n"
      "#incbin(tiles, \"t.bin\")\n"
      "main()\n{\n  blit(tiles, 7, 2, 3, 4);\n  blit(5);\n  quiet(1, 2);\n}\n",
      {"-S", "-O2"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(proc_text(r.generated, "main"),
            "\t__farptr\t_tiles,_bk,_ad\n"
            "\t__ldd_i\t7,_m,_n\n\t__stw\t_lo\n"
            "\t__ldwi\t2\n\t__phb\t3,3\n"
            "\t__ldwi\t3\n\t__phw\t2\n"
            "\t__ldwi\t4\n"
            "\t  call\t_blit.5\n"
            "\t__ldwi\t5\n\t__stw\t_dst\n\t  call\t_blit.1\n"
            "\t__ldwi\t1\n\t__stw\t_a\n\t__ldwi\t2\n\t__stw\t_b\n"
            "LL1:\n\n\t  rts\n");
}

TEST(Calls, StackStaysBalancedThroughEveryKindOfCall) {
  auto r = compile_source(std::string(kPrelude) +
                          "main()\n{\n  int x, y;\n  char c;\n"
                          "  x = f(x, f(1, y, 3), y);\n"
                          "  put_char(f(c, x, y), x, f(1, 2, 3));\n"
                          "  fp(f(1, 2, 3), fp(x, y));\n"
                          "  set_xres(f(1, 2, x), y, c);\n"
                          "  { int z; z = f(z, x, put_raw(z, x)); }\n"
                          "}\n");
  EXPECT_EQ(r.status, 0) << r.console;
  auto report = check_stack(r.generated, {{"f", 3}, {"set_xres", 3}});
  EXPECT_TRUE(report.faults.empty()) << report.describe() << r.generated;
}

TEST(Calls, NoNestRefusesCallsInsideTheArgumentList) {
  auto r = compile_source(std::string(kPrelude) +
                          "main()\n{\n  gfx_line(g, h, f(1, 2, 3), g, h);\n}\n");
  EXPECT_NE(r.console.find("funcs can't be called from inside 'gfx_line' func call"),
            std::string::npos)
      << r.console;
  // a call before or after the list is fine
  auto ok = compile_source(std::string(kPrelude) +
                           "main()\n{\n  g = f(1, 2, 3);\n  gfx_line(g, h, g, g, h);\n}\n");
  EXPECT_EQ(ok.status, 0) << ok.console;
}

struct ErrorCase {
  const char* source;
  const char* message;
};

TEST(Calls, EveryMessageIsReachable) {
  std::string many = "main()\n{\n  put_char(";
  for (int i = 0; i < 33; ++i) many += std::string(i ? "," : "") + "\n    1";
  many += ");\n}\n";
  std::string long_arg = "int g;\nmain()\n{\n  cls(g";
  for (int i = 0; i < 400; ++i) long_arg += "\n    + g";
  long_arg += ");\n}\n";
  const ErrorCase cases[] = {
      {"#pragma 5\n", "illegal symbol name"},
      {"#pragma once\n", "unknown pragma"},
      {"#pragma fastcall (word a)\n", "illegal symbol name"},
      {"#pragma fastcall f word a\n", "missing bracket"},
      {"#pragma fastcall f(word a b)\n", "missing bracket"},
      {"#pragma fastcall f(5)\n", "syntax error"},
      {"#pragma fastcall f(dword a:b c)\n", "syntax error"},
      {"#pragma fastcall f(farptr a b)\n", "syntax error"},
      {"#pragma fastcall f(farptr a:)\n", "illegal symbol name"},
      {"#pragma fastcall f(long a)\n", "fastcall unknown type"},
      {"#pragma fastcall f(word a)\n#pragma fastcall f(word b)\n", "already defined"},
      {"#pragma fastcall cls(word dx)\n", "already defined"},
      {many.c_str(), "too many args"},
      {long_arg.c_str(), "arg stack full"},
      {"int g;\nmain()\n{\n  gfx_line(g, g, cls(1), g, g);\n}\n",
       "funcs can't be called from inside 'gfx_line' func call"},
      // the far pointer's argument is named, with what it must be
      {"int g;\nmain()\n{\n  load_vram(1, g, 2);\n}\n", "argument 2 of load_vram"" must name far data (an array, a const array or data from #inc..., plus an offset if need be): the function takes its bank and address, which no other expression has"},
      {"int *p;\nmain()\n{\n  load_vram(1, p, 2);\n}\n", "argument 2 of load_vram"" must name far data (an array, a const array or data from #inc..., plus an offset if need be): the function takes its bank and address, which no other expression has"},
      {"char *p;\nmain()\n{\n  load_vram(1, p + 1, 2);\n}\n", "argument 2 of load_vram"" must name far data (an array, a const array or data from #inc..., plus an offset if need be): the function takes its bank and address, which no other expression has"},
      {"const char a[2] = {1, 2}, b[2] = {3, 4};\nchar m[2];\nint c;\nmain()\n{\n  farmemget(m, c ? a : b, 2);\n}\n",
       "argument 2 of farmemget"" must name far data (an array, a const array or data from #inc..., plus an offset if need be): the function takes its bank and address, which no other expression has"},
      {"main()\n{\n  static int s;\n  mov32(1, s);\n}\n", "dword arg can't be a static var"},
      {"int g;\nmain()\n{\n  mov32(1, g + 1);\n}\n", "invalid or too complex dword arg syntax"},
  };
  for (const ErrorCase& k : cases) {
    auto r = compile_source(k.source);
    EXPECT_NE(r.console.find(std::string("******  ") + k.message + "  ******"),
              std::string::npos)
        << k.source << "\n" << r.console.substr(0, 2000);
    EXPECT_EQ(r.status, 1) << k.source;
  }
  auto level0 = compile_source("main()\n{\n  int x;\n  mov32(1, x);\n}\n", {"-S", "-O0"});
  EXPECT_NE(level0.console.find("dword arg support works only with optimization enabled"),
            std::string::npos);
}

TEST(Calls, EveryFileStartsWithTheBuiltInDeclarationsOnly) {
  // a #pragma of the first file is gone in the second; the built-in ones are there again
  auto r = keldra_test::run_compiler(
      {"keldra", "-S", "a.c", "b.c"},
      {{"a.c", "#pragma fastcall mine(word ax)\nmain()\n{\n  mine(1);\n  cls(2);\n}\n"},
       {"b.c", "main()\n{\n  mine(1);\n  cls(2);\n}\n"}});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(r.console.find("already defined"), std::string::npos) << r.console;
  EXPECT_NE(r.outputs["a.s"].find("\t__ldwi\t1\n\t__stw\t_ax\n\t  call\t_mine.1\n"),
            std::string::npos);
  EXPECT_NE(r.outputs["b.s"].find("\t__ldwi\t1\n\t  call\t_mine\n"), std::string::npos);
  EXPECT_NE(r.outputs["b.s"].find("\t__stw\t_dx\n\t  call\t_cls.1\n"), std::string::npos);
}

TEST(Calls, APragmaBesideABuiltInDeclarationKeepsBoth) {
  // the built-in ones are entered when their name is first looked up: here by the #pragma
  auto r = compile_source("#pragma fastcall cls(word dx, word bx)\nmain()\n{\n  cls(1);\n"
                          "  cls(1, 2);\n}\n");
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.generated.find("\t__stw\t_dx\n\t  call\t_cls.1\n"), std::string::npos);
  EXPECT_NE(r.generated.find("\t__stw\t_bx\n\t  call\t_cls.2\n"), std::string::npos)
      << r.generated;
}

TEST(Calls, WideSlotsThatDoNotFitAreRefused) {
  // seven slots used, a dword needs three more: the declaration is not registered
  auto r = compile_source(
      "#pragma fastcall w(word a, word b, word c, word d, word e, word f, dword g:h|i)\n");
  EXPECT_NE(r.console.find("syntax error"), std::string::npos);
}

TEST(Calls, CallsNestedFortyDeep) {
  std::string expr = "1";
  for (int i = 0; i < 40; ++i) expr = "f(" + expr + ", 2, 3)";
  std::string fast = "g";
  for (int i = 0; i < 40; ++i) fast = "cls(" + fast + ")";
  // one call per line keeps the lines short
  std::string src = std::string(kPrelude) + "main()\n{\n  g = ";
  for (char ch : expr) src += ch == ',' ? std::string(",\n") : std::string(1, ch);
  src += ";\n  ";
  for (char ch : fast) src += ch == '(' ? std::string("(\n") : std::string(1, ch);
  src += ";\n}\n";
  auto r = compile_source(src);
  EXPECT_NE(r.console.find("too many args"), std::string::npos);  // 33rd open range
  auto ordinary = check_stack(r.generated, {{"f", 3}});
  EXPECT_TRUE(ordinary.faults.empty()) << ordinary.describe();
}

}  // namespace

TEST(Calls, LibraryHelpersAreFastcallsSoAProgramMayHaveItsOwn) {
  // the library's entries carry the argument count, so they never meet a function of the
  // program of the same name: its own random() is an ordinary call, random(n) the library's
  const Case cases[] = {
      {"x = abs(y);", "\t__pea_s\t3\n\t__ldw_s\t3\n\t  call\t_abs.1\n\t__stwps\n"},
      {"memset(ip, 0, 8);",
       "\t__ldw\t_ip\n\t__phw\t4,4\n\t__ldwi\t0\n\t__phw\t2\n\t__ldwi\t8\n\t  call\t_memset.3\n"},
  };
  for (const Case& k : cases) EXPECT_EQ(call_text(k.stmt), k.text) << k.stmt;
  auto r = compile_source("random() { return 4; }\nmain()\n{\n  random();\n  random(3);\n}\n", {"-S"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.generated.find("\t  call\t_random\n"), std::string::npos) << r.generated;
  EXPECT_NE(r.generated.find("\t__ldwi\t3\n\t  call\t_random.1\n"), std::string::npos) << r.generated;
}
