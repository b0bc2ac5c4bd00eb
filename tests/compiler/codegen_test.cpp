// The instruction writer's text for every instruction, and what each code-generation
// operation queues and does to the stack model.
#include <gtest/gtest.h>

#include <functional>

#include "compiler.h"

using namespace keldra;

namespace {

// A compiler writing straight to text (level 0) with an open output.
struct Emitter {
  // Each case builds a fresh Emitter, so its label counter, stack depth, segment state and output
  // start from the compiler's defaults and nothing carries over from an earlier case.
  Compiler c;
  // The constructor marks the output as open so that writes reach the in-memory text that take()
  // reads back.
  Emitter() {
    c.options.opt_level = 0;
    c.input.output_open = true;
  }
  // Returns everything written since the last call and reopens the in-memory output. A test can
  // then check several steps one after another, each seeing only its own text, as
  // AdjustStackOnlyWhenDepthDiffersAndFromCodeSegment does.
  std::string take() {
    std::string s = c.output.text();
    c.output.open_in_memory();
    return s;
  }
};

// Sets every field of a record. The defaults describe an instruction with no operand (OPK_NONE,
// data 0, empty names, imm 0), so ins(IC_RTS) is enough for operandless opcodes. name1 and name2
// hold the extra operands of the far-pointer and long-load forms.
IntermediateInstruction ins(int opcode, int kind = OPK_NONE, int data = 0, std::string name = {},
                            int imm = 0, std::string n1 = {}, std::string n2 = {}) {
  IntermediateInstruction i;
  i.opcode = opcode;
  i.kind = kind;
  i.data = data;
  i.name = std::move(name);
  i.imm = imm;
  i.name1 = std::move(n1);
  i.name2 = std::move(n2);
  return i;
}

// One expected rendering: the exact text write_instruction must produce for a record, including
// tabs and the trailing newline.
struct TextCase {
  IntermediateInstruction record;
  const char* text;
};

TEST(WriteInstruction, EveryInstructionHasItsText) {
  // The table shows the operand forms. OPK_LABEL writes LL and the number. OPK_SYMBOL puts an
  // underscore before the name. OPK_STRING writes the pool label plus the offset; the pool label
  // is 0 on a fresh compiler, hence LL0+12. OPK_SILENT writes nothing. A nonzero imm on IC_CALL
  // appends .imm, while OPK_LIB calls become jsr with the bare name. The composite opcodes
  // IC_FGETB and IC_FARPEEKW expand to two lines.
  const TextCase cases[] = {
      {ins(IC_LDB, OPK_LABEL, 7), "\t__ldb\tLL7\n"},
      {ins(IC_LDB, OPK_SYMBOL, 0, "c"), "\t__ldb\t_c\n"},
      {ins(IC_LDBP, OPK_PTR), "\t__ldbp\t__ptr\n"},
      {ins(IC_LDW, OPK_SYMBOL, 0, "i"), "\t__ldw\t_i\n"},
      {ins(IC_LDWI, OPK_VALUE, -5), "\t__ldwi\t-5\n"},
      {ins(IC_LDWI, OPK_LABEL, 3), "\t__ldwi\tLL3\n"},
      {ins(IC_LDWI, OPK_SYMBOL, 0, "arr"), "\t__ldwi\t_arr\n"},
      {ins(IC_LDWI, OPK_STRING, 12), "\t__ldwi\tLL0+12\n"},
      {ins(IC_LDWI, OPK_BANK, 0, "_pic"), "\t__ldwi\tBANK(_pic)\n"},
      {ins(IC_LDWI, OPK_VRAM, 0, "_pic"), "\t__ldwi\tVRAM(_pic)\n"},
      {ins(IC_LDWI, OPK_PAL, 0, "_pic"), "\t__ldwi\tPAL(_pic)\n"},
      {ins(IC_LDWP, OPK_PTR), "\t__ldwp\t__ptr\n"},
      {ins(IC_STX, OPK_SYMBOL, 0, "c"), "\t  stx\t_c\n"},
      {ins(IC_STX, OPK_LABEL, 4), "\t  stx\tLL4\n"},
      {ins(IC_STBPS), "\t__stbps\n"},
      {ins(IC_STW, OPK_SYMBOL, 0, "i"), "\t__stw\t_i\n"},
      {ins(IC_STW, OPK_PTR), "\t__stw\t__ptr\n"},
      {ins(IC_STWPS), "\t__stwps\n"},
      {ins(IC_ADDWI, OPK_VALUE, 2), "\t__addwi\t2\n"},
      {ins(IC_ADDWS), "\t__addws\n"},
      {ins(IC_ADDMI, OPK_STACK, 4), "\t__addmi\t4,__stack\n"},
      {ins(IC_ADDMI, OPK_STACK, -6), "\t__addmi\t-6,__stack\n"},
      {ins(IC_ADDMI, OPK_SILENT, 4), ""},
      {ins(IC_SUBWI, OPK_VALUE, 1), "\t__subwi\t1\n"},
      {ins(IC_SUBWS), "\t__subws\n"},
      {ins(IC_ORWS), "\t__orws\n"},
      {ins(IC_EORWS), "\t__eorws\n"},
      {ins(IC_ANDWS), "\t__andws\n"},
      {ins(IC_ASLW), "\t__aslw\n"},
      {ins(IC_ASLWS), "\t__aslws\n"},
      {ins(IC_ASRW), "\t__asrw\n"},
      {ins(IC_COMW), "\t__comw\n"},
      {ins(IC_NEGW), "\t__negw\n"},
      {ins(IC_BOOLW), "\t__boolw\n"},
      {ins(IC_NOTW), "\t__notw\n"},
      {ins(IC_JMP, OPK_SYMBOL, 0, "__case"), "\t  jmp\t___case\n"},
      {ins(IC_JSR, OPK_LIB, 0, "smul"), "\t  jsr\tsmul\n"},
      {ins(IC_RTS), "\t  rts\n"},
      {ins(IC_CALL, OPK_SYMBOL, 0, "f"), "\t  call\t_f\n"},
      {ins(IC_CALL, OPK_SYMBOL, 0, "f", 2), "\t  call\t_f.2\n"},
      {ins(IC_CALL, OPK_LIB, 0, "getvdc"), "\t  jsr\tgetvdc\n"},
      {ins(IC_CALLS, OPK_STACK, 4), "\t__calls\t4\n"},
      {ins(IC_PUSHW, OPK_VALUE, 2), "\t__pushw\n"},
      {ins(IC_PUSHW, OPK_SIZE, 4), "\t__pushw\n"},
      {ins(IC_POPW), "\t__popw\n"},
      {ins(IC_TSTW), "\t__tstw\n"},
      {ins(IC_LBRA, OPK_LABEL, 9), "\t__lbra\tLL9\n"},
      {ins(IC_LBEQ, OPK_LABEL, 10), "\t__lbeq\tLL10\n"},
      {ins(IC_LBNE, OPK_LABEL, 11), "\t__lbne\tLL11\n"},
      {ins(IC_FARPTR, OPK_SYMBOL, 0, "tiles", 0, "bl", "si"), "\t__farptr\t_tiles,_bl,_si\n"},
      {ins(IC_FARPTR, OPK_LABEL, 5, {}, 0, "bl", "si"), "\t__farptr\tLL5,_bl,_si\n"},
      {ins(IC_FARPTR_I, OPK_SYMBOL, 0, "t", 0, "bl", "si"), "\t__farptr_i\t_t,_bl,_si\n"},
      {ins(IC_FARPTR_GET, OPK_NONE, 0, {}, 0, "bl", "si"), "\t__farptr_get\t_bl,_si\n"},
      {ins(IC_FGETB, OPK_SYMBOL, 0, "t"), "\t__farptr_i\t_t\n\t__fgetb\n"},
      {ins(IC_FARPEEKW, OPK_SYMBOL, 0, "t"), "\t__farptr_i\t_t\n\t  jsr\t_farpeekw.fast\n"},
      {ins(IC_LDW_VIDEO), "\t__ldw\tvideo_data\n"},
      {ins(IC_STW_VIDEO), "\t__stw\tvideo_data\n"},
      {ins(IC_LDY, OPK_VALUE, 0), "\t  ldy\t#0\n"},
      {ins(IC_PHB, OPK_VALUE, 2, {}, 2), "\t__phb\t2,2\n"},
      {ins(IC_PHB, OPK_VALUE, 1), "\t__phb\t1\n"},
      {ins(IC_PHW, OPK_VALUE, 3, {}, 4), "\t__phw\t3,4\n"},
      {ins(IC_LDB_S, OPK_STACK, 2), "\t__ldb_s\t2\n"},
      {ins(IC_LDB_P), "\t__ldb_p\n"},
      {ins(IC_LDW_S, OPK_STACK, 0), "\t__ldw_s\t0\n"},
      {ins(IC_LEA_S, OPK_STACK, 6), "\t__lea_s\t6\n"},
      {ins(IC_PEA_S, OPK_STACK, 6), "\t__pea_s\t6\n"},
      {ins(IC_STB_S, OPK_STACK, 1), "\t__stb_s\t1\n"},
      {ins(IC_STW_S, OPK_STACK, 2), "\t__stw_s\t2\n"},
      {ins(IC_STBI_S, OPK_STACK, 3, {}, -1), "\t__stbi_s\t-1,3\n"},
      {ins(IC_STWI_S, OPK_STACK, 4, {}, 1000), "\t__stwi_s\t1000,4\n"},
      {ins(IC_ADDW_S, OPK_STACK, 2), "\t__addw_s\t2\n"},
      {ins(IC_INCW_S, OPK_STACK, 0), "\t__incw_s\t0\n"},
      {ins(IC_LDD_I, OPK_VALUE, 70000, {}, 0, "lo", "hi"), "\t__ldd_i\t70000,_lo,_hi\n"},
      {ins(IC_LDD_B, OPK_SYMBOL, 0, "b", 0, "lo", "hi"), "\t__ldd_b\t_b,_lo,_hi\n"},
      {ins(IC_LDD_W, OPK_SYMBOL, 0, "w", 0, "lo", "hi"), "\t__ldd_w\t_w,_lo,_hi\n"},
      {ins(IC_LDD_S_B, OPK_STACK, 2, {}, 0, "lo", "hi"), "\t__ldd_s_b\t2,_lo,_hi\n"},
      {ins(IC_LDD_S_W, OPK_STACK, 4, {}, 0, "lo", "hi"), "\t__ldd_s_w\t4,_lo,_hi\n"},
      {ins(IC_LABEL, OPK_LABEL, 12), "LL12:\n\n"},
      {ins(IC_CLA), "\t  cla\n"},
      {ins(IC_LDWA, OPK_LABEL, 7), "\t__ldwa\tLL7\n"},
  };
  // Indexed by opcode, so every opcode in the table must lie below IC_COUNT.
  bool seen[IC_COUNT] = {};
  for (const TextCase& tc : cases) {
    Emitter e;
    write_instruction(e.c, tc.record);
    // The opcode number in the failure message identifies which entry rendered wrongly.
    EXPECT_EQ(e.take(), tc.text) << "opcode " << tc.record.opcode;
    seen[tc.record.opcode] = true;
  }
  // Adding an opcode to the enumeration without adding its text to the table fails here. This
  // counts every value strictly between IC_NONE and IC_COUNT.
  for (int op = IC_NONE + 1; op < IC_COUNT; ++op) EXPECT_TRUE(seen[op]) << "untested opcode " << op;
}

TEST(WriteInstruction, StringOperandUsesThePoolLabel) {
  Emitter e;
  // The string operand takes its label from codegen.pool_label: with 3 the same record that gave
  // LL0+12 above now gives LL3+12.
  e.c.codegen.pool_label = 3;
  write_instruction(e.c, ins(IC_LDWI, OPK_STRING, 12));
  EXPECT_EQ(e.take(), "\t__ldwi\tLL3+12\n");
}

TEST(WriteInstruction, StackRelativeSet) {
  const int stack_ops[] = {IC_LDB_S, IC_LDW_S, IC_LEA_S, IC_PEA_S, IC_STB_S, IC_STW_S,
                           IC_STBI_S, IC_STWI_S, IC_ADDW_S, IC_INCW_S, IC_LDD_S_B, IC_LDD_S_W};
  int count = 0;
  // The loop scans every opcode from 0, and the expected count is exactly 12. is_stack_relative
  // must therefore be true for the listed dozen and nothing else, so a new stack-relative opcode
  // needs both this count and the list updated.
  for (int op = 0; op < IC_COUNT; ++op) count += is_stack_relative(op);
  EXPECT_EQ(count, 12);
  for (int op : stack_ops) EXPECT_TRUE(is_stack_relative(op)) << op;
}

// offset means different things by storage. It is 0 for the public and extern entries here. A
// local static uses it as a label number (offset 5 gives LL5), and an auto uses it as a frame
// offset.
SymbolEntry symbol(const char* name, int ident, int type, int storage, int offset = 0) {
  SymbolEntry s;
  s.name = name;
  s.ident = ident;
  s.type = type;
  s.storage = storage;
  s.offset = offset;
  return s;
}

// sp_change is the value of codegen.sp_offset after the operation. It starts from 0 except where
// the lambda presets it.
struct GenCase {
  const char* what;
  std::function<void(Compiler&)> op;
  const char* text;
  int sp_change;
};

TEST(CodeGen, OperationsQueueTheirInstructionsAndMoveTheStackModel) {
  // These entries are static so the capture-less lambdas below can use them. The LValues are
  // ordinary locals and so are captured by value.
  static const SymbolEntry g_char = symbol("c", ID_VARIABLE, TY_CHAR, SC_PUBLIC);
  static const SymbolEntry g_int = symbol("i", ID_VARIABLE, TY_INT, SC_PUBLIC);
  static const SymbolEntry char_ptr = symbol("p", ID_POINTER, TY_CHAR, SC_PUBLIC);
  static const SymbolEntry st_char = symbol("s", ID_VARIABLE, TY_CHAR, SC_LOCAL_STATIC, 5);
  static const SymbolEntry local = symbol("l", ID_VARIABLE, TY_INT, SC_AUTO, -2);
  static const SymbolEntry far_c = symbol("fc", ID_ARRAY, TY_CHAR, SC_EXTERN);
  static const SymbolEntry far_i = symbol("fi", ID_ARRAY, TY_INT, SC_EXTERN);
  LValue plain, int_ptr, char_ptr_lv;
  // pointee decides scaling. An int pointee makes gen_add shift the other operand (__aslws) and
  // gen_inc/gen_dec step by 2. A char pointee, or plain, steps by 1 with no shift.
  int_ptr.pointee = TY_INT;
  char_ptr_lv.pointee = TY_CHAR;
  // In this table, pushes lower sp_offset by 2, or by the argument size for gen_push_arg.
  // Operations that consume a pushed operand raise it by 2: binary operators, comparisons,
  // indirect stores, setvdc, writevram and gen_call_stack. Loads, unary operators, jumps and the
  // reads getvdc and readvram leave it unchanged. gen_call_stack writes the argument byte count
  // minus 2: 6 gives __calls 4, and 2 gives __calls 0.
  const GenCase cases[] = {
      {"load char", [](Compiler& c) { gen_load_var(c, g_char); }, "\t__ldb\t_c\n", 0},
      {"load int", [](Compiler& c) { gen_load_var(c, g_int); }, "\t__ldw\t_i\n", 0},
      {"load char pointer is a word", [](Compiler& c) { gen_load_var(c, char_ptr); },
       "\t__ldw\t_p\n", 0},
      {"load local static", [](Compiler& c) { gen_load_var(c, st_char); }, "\t__ldb\tLL5\n", 0},
      {"store char", [](Compiler& c) { gen_store_var(c, g_char); }, "\t  stx\t_c\n", 0},
      {"store int", [](Compiler& c) { gen_store_var(c, g_int); }, "\t__stw\t_i\n", 0},
      {"store local static", [](Compiler& c) { gen_store_var(c, st_char); }, "\t  stx\tLL5\n", 0},
      {"address of local static", [](Compiler& c) { gen_local_address(c, st_char); },
       "\t__ldwi\tLL5\n", 0},
      {"address of local below two pushes",
       [](Compiler& c) {
         // The stack-relative offset is the frame offset minus the current depth: -2 - (-4) = 2,
         // hence __lea_s 2. gen_local_address does not move the depth, so -4 is also the expected
         // final value.
         c.codegen.sp_offset = -4;
         gen_local_address(c, local);
       },
       "\t__lea_s\t2\n", -4},
      {"load through char pointer", [](Compiler& c) { gen_load_indirect(c, TY_CHAR); },
       "\t__stw\t__ptr\n\t__ldbp\t__ptr\n", 0},
      {"load through int pointer", [](Compiler& c) { gen_load_indirect(c, TY_INT); },
       "\t__stw\t__ptr\n\t__ldwp\t__ptr\n", 0},
      {"store through char pointer", [](Compiler& c) { gen_store_indirect(c, TY_CHAR); },
       "\t__stbps\n", 2},
      {"store through int pointer", [](Compiler& c) { gen_store_indirect(c, TY_INT); },
       "\t__stwps\n", 2},
      {"immediate", [](Compiler& c) { gen_immediate(c, OPK_VALUE, 42); }, "\t__ldwi\t42\n", 0},
      {"immediate bank", [](Compiler& c) { gen_immediate(c, OPK_BANK, 0, "_pic"); },
       "\t__ldwi\tBANK(_pic)\n", 0},
      {"push", [](Compiler& c) { gen_push(c); }, "\t__pushw\n", -2},
      {"push argument of four bytes", [](Compiler& c) { gen_push_arg(c, 4); }, "\t__pushw\n", -4},
      {"pop", [](Compiler& c) { gen_pop(c); }, "\t__popw\n", 2},
      {"call without count", [](Compiler& c) { gen_call(c, "f", 0); }, "\t  call\t_f\n", 0},
      {"call with count", [](Compiler& c) { gen_call(c, "f", 2); }, "\t  call\t_f.2\n", 0},
      {"call through stack, 6 argument bytes", [](Compiler& c) { gen_call_stack(c, 6); },
       "\t__calls\t4\n", 2},
      {"call through stack, 2 argument bytes", [](Compiler& c) { gen_call_stack(c, 2); },
       "\t__calls\t0\n", 2},
      {"return", [](Compiler& c) { gen_return(c); }, "\t  rts\n", 0},
      {"jump", [](Compiler& c) { gen_jump(c, 3); }, "\t__lbra\tLL3\n", 0},
      {"jump when true", [](Compiler& c) { gen_test_jump(c, 4, true); },
       "\t__tstw\n\t__lbne\tLL4\n", 0},
      {"jump when false", [](Compiler& c) { gen_test_jump(c, 4, false); },
       "\t__tstw\n\t__lbeq\tLL4\n", 0},
      {"case jump", [](Compiler& c) { gen_case_jump(c); }, "\t  jmp\t___case\n", 0},
      {"add plain", [plain](Compiler& c) { gen_add(c, plain, plain); }, "\t__addws\n", 2},
      {"add value and int pointer",
       [plain, int_ptr](Compiler& c) { gen_add(c, plain, int_ptr); }, "\t__aslws\n\t__addws\n", 2},
      {"add value and char pointer",
       [plain, char_ptr_lv](Compiler& c) { gen_add(c, plain, char_ptr_lv); }, "\t__addws\n", 2},
      {"add two int pointers",
       [int_ptr](Compiler& c) { gen_add(c, int_ptr, int_ptr); }, "\t__addws\n", 2},
      {"sub", [](Compiler& c) { gen_sub(c); }, "\t__subws\n", 2},
      {"or", [](Compiler& c) { gen_or(c); }, "\t__orws\n", 2},
      {"xor", [](Compiler& c) { gen_xor(c); }, "\t__eorws\n", 2},
      {"and", [](Compiler& c) { gen_and(c); }, "\t__andws\n", 2},
      {"mul", [](Compiler& c) { gen_mul(c); }, "\t  jsr\tsmul\n", 2},
      {"div", [](Compiler& c) { gen_div(c); }, "\t  jsr\tsdiv\n", 2},
      {"mod", [](Compiler& c) { gen_mod(c); }, "\t  jsr\tsmod\n", 2},
      {"asl", [](Compiler& c) { gen_asl(c); }, "\t  jsr\tasl\n", 2},
      {"asr", [](Compiler& c) { gen_asr(c); }, "\t  jsr\tasr\n", 2},
      {"scale", [](Compiler& c) { gen_scale_word(c); }, "\t__aslw\n", 0},
      {"unscale", [](Compiler& c) { gen_unscale_word(c); }, "\t__asrw\n", 0},
      {"neg", [](Compiler& c) { gen_neg(c); }, "\t__negw\n", 0},
      {"com", [](Compiler& c) { gen_com(c); }, "\t__comw\n", 0},
      {"bool", [](Compiler& c) { gen_bool(c); }, "\t__boolw\n", 0},
      {"lognot", [](Compiler& c) { gen_lognot(c); }, "\t__notw\n", 0},
      {"inc int pointer", [int_ptr](Compiler& c) { gen_inc(c, int_ptr); }, "\t__addwi\t2\n", 0},
      {"inc plain", [plain](Compiler& c) { gen_inc(c, plain); }, "\t__addwi\t1\n", 0},
      {"dec int pointer", [int_ptr](Compiler& c) { gen_dec(c, int_ptr); }, "\t__subwi\t2\n", 0},
      {"dec char pointer", [char_ptr_lv](Compiler& c) { gen_dec(c, char_ptr_lv); },
       "\t__subwi\t1\n", 0},
      {"eq", [](Compiler& c) { gen_eq(c); }, "\t  jsr\teq\n", 2},
      {"ne", [](Compiler& c) { gen_ne(c); }, "\t  jsr\tne\n", 2},
      {"lt", [](Compiler& c) { gen_lt(c); }, "\t  jsr\tlt\n", 2},
      {"le", [](Compiler& c) { gen_le(c); }, "\t  jsr\tle\n", 2},
      {"gt", [](Compiler& c) { gen_gt(c); }, "\t  jsr\tgt\n", 2},
      {"ge", [](Compiler& c) { gen_ge(c); }, "\t  jsr\tge\n", 2},
      {"ult", [](Compiler& c) { gen_ult(c); }, "\t  jsr\tult\n", 2},
      {"ule", [](Compiler& c) { gen_ule(c); }, "\t  jsr\tule\n", 2},
      {"ugt", [](Compiler& c) { gen_ugt(c); }, "\t  jsr\tugt\n", 2},
      {"uge", [](Compiler& c) { gen_uge(c); }, "\t  jsr\tuge\n", 2},
      {"getvdc pops nothing", [](Compiler& c) { gen_getvdc(c); }, "\t  jsr\tgetvdc\n", 0},
      {"readvram pops nothing", [](Compiler& c) { gen_readvram(c); }, "\t  jsr\treadvram\n", 0},
      {"setvdc", [](Compiler& c) { gen_setvdc(c); }, "\t  jsr\tsetvdc\n", 2},
      {"writevram", [](Compiler& c) { gen_writevram(c); }, "\t  jsr\twritevram\n", 2},
      {"far char", [](Compiler& c) { gen_far_load(c, far_c); }, "\t__farptr_i\t_fc\n\t__fgetb\n", 0},
      {"far int", [](Compiler& c) { gen_far_load(c, far_i); },
       "\t__farptr_i\t_fi\n\t  jsr\t_farpeekw.fast\n", 0},
      {"video read", [](Compiler& c) { gen_video_read(c); }, "\t__ldw\tvideo_data\n", 0},
      {"video write", [](Compiler& c) { gen_video_write(c); }, "\t__stw\tvideo_data\n", 0},
  };
  // Each operation runs on its own Emitter, so both the text and sp_offset are checked against a
  // zero starting depth.
  for (const GenCase& gc : cases) {
    Emitter e;
    gc.op(e.c);
    EXPECT_EQ(e.take(), gc.text) << gc.what;
    EXPECT_EQ(e.c.codegen.sp_offset, gc.sp_change) << gc.what;
  }
}

TEST(CodeGen, LocalAddressRecordNamesItsSymbol) {
  Compiler c;
  c.options.opt_level = 0;
  // Fastcall collection is switched off explicitly so the instruction is written as text.
  c.calls.collecting = false;
  SymbolEntry local = symbol("l", ID_VARIABLE, TY_INT, SC_AUTO, 4);
  c.input.output_open = true;
  // Trace: frame offset 4 minus depth -2 gives __lea_s 6.
  c.codegen.sp_offset = -2;
  gen_local_address(c, local);
  EXPECT_EQ(c.output.text(), "\t__lea_s\t6\n");
}

TEST(CodeGen, AdjustStackOnlyWhenDepthDiffersAndFromCodeSegment) {
  Emitter e;
  e.c.codegen.sp_offset = -4;
  // When the target depth equals the current one, nothing is written and the target is returned.
  EXPECT_EQ(gen_adjust_stack(e.c, -4), -4);
  EXPECT_EQ(e.take(), "");
  // Outside the code segment, the adjustment first writes .code. The operand is target minus
  // current, 0 - (-4) = 4.
  e.c.codegen.in_code = false;
  EXPECT_EQ(gen_adjust_stack(e.c, 0), 0);
  EXPECT_EQ(e.take(), "\t.code\n\t__addmi\t4,__stack\n");
  e.c.codegen.sp_offset = 0;
  // From depth 0 to -6 the operand is -6. No .code line appears because the previous call already
  // switched to code.
  EXPECT_EQ(gen_adjust_stack(e.c, -6), -6);
  EXPECT_EQ(e.take(), "\t__addmi\t-6,__stack\n");
}

TEST(CodeGen, PushesAndPopsBalance) {
  Emitter e;
  LValue plain;
  // Two pushes take the depth to -4. gen_mul and gen_add each consume one pushed operand (+2),
  // bringing it back to 0.
  gen_push(e.c);       // a + (b * c)
  gen_push(e.c);
  gen_mul(e.c);
  gen_add(e.c, plain, plain);
  EXPECT_EQ(e.c.codegen.sp_offset, 0);
}

TEST(CodeGen, SegmentSwitchesWriteOnlyOnChange) {
  Emitter e;
  // A fresh compiler writes nothing when switched to bss, so it does not begin in the code
  // segment.
  switch_to_bss(e.c);
  EXPECT_EQ(e.take(), "");
  switch_to_code(e.c);
  // Only the first switch writes its directive; repeating a switch to the current segment writes
  // nothing.
  switch_to_code(e.c);
  EXPECT_EQ(e.take(), "\t.code\n");
  switch_to_bss(e.c);
  switch_to_bss(e.c);
  EXPECT_EQ(e.take(), "\t.bss\n");
}

TEST(CodeGen, LabelsCountFromZeroAndDefineWithBlankLine) {
  Emitter e;
  // Each call returns the next number, starting from 0, so label numbers are unique within one
  // compiler.
  EXPECT_EQ(new_label(e.c), 0);
  EXPECT_EQ(new_label(e.c), 1);
  define_label(e.c, 1);
  EXPECT_EQ(e.take(), "LL1:\n\n");
  // The data directives write only the directive and a tab, with no newline, leaving the operand
  // for the caller to append.
  write_db(e.c);
  write_ds(e.c);
  write_dw(e.c);
  EXPECT_EQ(e.take(), "\t.db\t\t.ds\t\t.dw\t");
}

TEST(CodeGen, FastcallCollectionTakesRecordsInsteadOfText) {
  Emitter e;
  // While collecting, gen_push stores a record instead of writing text, so the output stays empty
  // until collection is turned off.
  e.c.calls.collecting = true;
  gen_push(e.c);
  EXPECT_EQ(e.take(), "");
  e.c.calls.collecting = false;
  gen_push(e.c);
  EXPECT_EQ(e.take(), "\t__pushw\n");
}

}  // namespace
