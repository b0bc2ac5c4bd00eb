// The run-time library as the compiler's output uses it, assembled in-process. The test
// binary lies in <build>/bin, so pcewright finds the library in <build>/share/wright/pce.
#include <gtest/gtest.h>

#include <cstdio>

#include "harness.h"

namespace wright::test {
namespace {

// The frame of a generated file around `body`, which is assembled in bank 0 at $F000
// so that its bytes can be read from the image.
std::string program(const std::string& body, const std::string& procs = "\t.proc _main\n\t  rts\n\t.endp\n") {
  return "KELDRA\t= 1\n"
         "\t.include \"startup.asm\"\n"
         "\t.data\n\t.bank DATA_BANK\n\n\t.code\n" +
         procs +
         "\t.bank 0\n\t.org $F000\n" + body +
         "\t.data\n\t.bank CONST_BANK\n\t.org $4000\nLL0:\n\t.db\t65,0\n"
         "\t.bss\n_g:\t\t.ds\t2\n_c:\t\t.ds\t1\n__arg:\n";
}

void expect_clean(const test::Run& run) {
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.find("error(s)"), std::string::npos) << run.out;
}

TEST(Runtime, EveryNameTheGeneratedTextUsesExists) {
  // One line of every instruction text, every routine called by name, every
  // fastcall entry of the first set and every predefined global.
  const std::string main_proc =
      "\t.proc _main\n"
      "\t__ldb\t_c\n\t__ldbp\t__ptr\n\t__ldw\t_g\n\t__ldwi\tLL0+0\n\t__ldwi\t-5\n\t__ldwp\t__ptr\n"
      "\t  stx\t_c\n\t__stbps\n\t__stw\t_g\n\t__stw\t__ptr\n\t__stwps\n"
      "\t__addwi\t1\n\t__addwi\t256\n\t__addwi\t-300\n\t__addws\n"
      "\t__addmi\t2,__stack\n\t__addmi\t-5,__stack\n\t__addmi\t7,__stack\n\t__addmi\t-600,__stack\n"
      "\t__subwi\t1\n\t__subwi\t9\n\t__subws\n\t__orws\n\t__eorws\n\t__andws\n"
      "\t__aslw\n\t__aslws\n\t__asrw\n\t__comw\n\t__negw\n\t__boolw\n\t__notw\n"
      "\t__pushw\n\t__popw\n\t__tstw\n\t__lbra\tLL1\n\t__lbeq\tLL1\n\t__lbne\tLL1\n"
      "\t__calls\t4\nLL1:\n"
      "\t__ldb_s\t3\n\t__ldb_p\n\t__ldw_s\t4\n\t__ldw_s\t300\n\t__lea_s\t6\n\t__lea_s\t400\n"
      "\t__pea_s\t2\n\t__stb_s\t1\n\t__stb_s\t500\n\t__stw_s\t0\n\t__stw_s\t260\n"
      "\t__stbi_s\t5,4\n\t__stwi_s\t-1,6\n\t__addw_s\t2\n\t__addw_s\t290\n\t__incw_s\t8\n\t__incw_s\t270\n"
      "\t__farptr\t_pal,__fbank,__fptr\n\t__farptr_i\t_pal,_bl,_si\n\t__farptr_get\t_bl,_si\n"
      "\t__farptr_i\t_pal\n\t__fgetb\n\t__farptr_i\t_pal\n\t  jsr\t_farpeekw.fast\n"
      "\t__ldw\tvideo_data\n\t__stw\tvideo_data\n\t__phb\t2,2\n\t__phw\t1\n"
      "\t__ldd_i\t100000,_ax,_bx\n\t__ldd_b\t_c,_ax,_bx\n\t__ldd_w\t_g,_ax,_bx\n"
      "\t__ldd_s_b\t2,_ax,_bx\n\t__ldd_s_w\t2,_ax,_bx\n"
      "\t  jsr\teq\n\t  jsr\tne\n\t  jsr\tlt\n\t  jsr\tle\n\t  jsr\tgt\n\t  jsr\tge\n"
      "\t  jsr\tult\n\t  jsr\tule\n\t  jsr\tugt\n\t  jsr\tuge\n"
      "\t  jsr\tsmul\n\t  jsr\tsdiv\n\t  jsr\tsmod\n\t  jsr\tasl\n\t  jsr\tasr\n"
      "\t  call\tgetvdc\n\t  call\treadvram\n\t  jsr\tsetvdc\n\t  jsr\twritevram\n"
      "\t  jmp\t___case\n"
      "\t  call\t_vsync\n\t  call\t_cls\n\t  call\t_cls.1\n\t  call\t_get_color.1\n"
      "\t  call\t_set_color_rgb.4\n\t  call\t_load_palette.3\n\t  call\t_load_vram.3\n"
      "\t  call\t_load_bat.4\n\t  call\t_load_default_font\n\t  call\t_load_default_font.1\n"
      "\t  call\t_load_default_font.2\n\t  call\t_set_font_color.2\n"
      "\t  call\t_put_char.2\n\t  call\t_put_char.3\n\t  call\t_put_digit.2\n\t  call\t_put_digit.3\n"
      "\t  call\t_put_raw.2\n\t  call\t_put_raw.3\n\t  call\t_put_number.3\n\t  call\t_put_number.4\n"
      "\t  call\t_put_hex.3\n\t  call\t_put_hex.4\n\t  call\t_put_string.2\n\t  call\t_put_string.3\n"
      "\t  call\t_vram_addr.2\n\t  call\t_poke.2\n\t  call\t_pokew.2\n\t  call\t_farpeekb.1\n"
      "\t  call\t_farpeekw.1\n\t  call\t_farmemget.3\n\t  call\t_srand\n\t  call\t_srand.2\n"
      "\t  call\t_rand\n\t  call\t_joy\n\t  call\t_joytrg\n\t  call\t_disp_on\n\t  call\t_disp_off\n"
      "\t  call\t_vreg\n\t  call\t_spr_show\n\t  call\t_spr_hide\n\t  call\t_satb_update\n"
      "\t  call\t_spr_set\n\t  call\t_spr_x\n\t  call\t_spr_y\n\t  call\t_spr_pattern\n"
      "\t  call\t_spr_pal\n\t  call\t_spr_pri\n\t  call\t_spr_ctrl.2\n"
      "\t__ldwi\t_memory\n\t__ldwi\t_stack\n\t__ldwi\t_etext\n\t__ldwi\t_edata\n"
      "\t__ldw\t_font_base\n\t__ldwi\t_vdc\n\t__ldwi\t_vram\n"
      "\t_set_bgpal\t#0,_pal,#1\n\t_set_sprpal\t#1,_pal,#1\n\tload_sprites\t#$5000,_pal,#1\n"
      "\t_load_background\t_chr,_pal,_bat,#2,#1\n"
      "\t  rts\n\t.endp\n";
  // data labels on lines of their own, as keldra writes them
  const std::string data = "\t.data\n_pal:\t.defpal $777,$700\n_chr:\n\t.ds 64\n_bat:\n\t.dw $1100,$1101\n\t.code\n";
  test::Run run = assemble(program("\trts\n", data + main_proc));
  expect_clean(run);
}

// The macros pick zero-page addressing for library registers, absolute addressing
// for C variables and the I/O ports, and stay short.
TEST(Runtime, MacrosChooseTheirAddressing) {
  const BytesCase cases[] = {
      {"\t__stw\t__ptr\n", "86 00 85 01"},             // zero page
      {"\t__ldw\t_g\n", "AE ?? 25 AD ?? 25"},          // a C global in RAM
      {"\t__ldw\tvideo_data\n", "AE 02 00 AD 03 00"},  // the VDC port, never zero page
      {"\t__stw\t_color_reg\n", "8E 02 04 8D 03 04"},  // the VCE, for set_color
      {"\t__ldb\t_c\n", "AE ?? 25 62"},                // char: zero-extended
      {"\t__ldwi\t-2\n", "A2 FE A9 FF"},
      {"\t__ldwi\t_g\n", "A2 ?? A9 25"},            // a data address stays as it is
      {"\t__ldwi\t_main\n", "A2 01 A9 00"},          // a function: offset 1 in the first C bank
      {"\t__addwi\t1\n", "E8 D0 01 1A"},
      {"\t__ldw_s\t5\n", "A0 05 B1 02 AA C8 B1 02"},  // in place through [__stack],y
      {"\t__ldw_s\t0\n", "B2 02 AA A0 01 B1 02"},     // offset 0: the low byte through [__stack]
      {"\t__ldb_s\t3\n", "A0 03 B1 02 AA 62"},
      {"\t__tstw\n", "E0 00 D0 02 C9 00"},            // the high byte only when the low one is 0
      {"\t__pushw\n", "20 ?? ??"},                    // a call unless INLINE_STACK
      {"\t__addmi\t-4,__stack\n", "A0 04 20 ?? ??"},
      {"\t__addmi\t4,__stack\n", "A0 04 20 ?? ??"},
      {"\t__stb_s\t2\n", "22 A0 02 91 02 22"},
      {"\t__lbeq\tLL9\nLL9:\n", "D0 03 4C 05 F0"},
      {"\t__phb\t1\n", "8A 48"},
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.source);
    test::Run run = assemble(program(c.source));
    expect_clean(run);
    // "??" stands for a byte that depends on where the library puts the globals.
    std::string want = c.bytes;
    std::vector<uint8_t> got = image_bytes(run, 0x1000, static_cast<int>((want.size() + 1) / 3));
    std::string shown;
    for (size_t i = 0; i < got.size(); i++) {
      char byte[4];
      std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", got[i]);
      shown += want.compare(i * 3, 2, "??") == 0 ? (i ? " ??" : "??") : byte;
    }
    EXPECT_EQ(shown, want);
  }
}

TEST(Runtime, IncludePathEntriesComeBeforeTheShippedLibrary) {
  Scratch scratch;
  scratch.write("mine/startup.asm", "MINE\t.equ 1\n");
  scratch.write("test.asm", "\t.include \"startup.asm\"\n\t.code\n\t.org $E000\n\t.db MINE\n");
  test::Run run = scratch.run({"-raw", "test.asm"}, "pcewright", {{"PCE_INCLUDE", (scratch.dir() / "mine").string()}});
  expect_clean(run);
  EXPECT_EQ(image_bytes(run, 0, 1), std::vector<uint8_t>({1}));
}

TEST(Runtime, AMissingMainIsReportedNotLeftToRunWild) {
  test::Run run = assemble("\t.include \"startup.asm\"\n\t.bss\n__arg:\n");
  EXPECT_TRUE(run.reported("Undefined destination!")) << run.out;
}

}  // namespace
}  // namespace wright::test
