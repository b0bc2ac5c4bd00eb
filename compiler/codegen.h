// Intermediate instructions: the code-generation operations, the queue and the text writer.
#pragma once

#include <string>

#include "types.h"

namespace keldra {

struct Compiler;

// The assembler takes a function of at most this many bytes of code.
constexpr long PROC_CODE_LIMIT = 8192;

struct CodeGenState {
  int label_counter = 0;
  int pool_label = 0;
  int sp_offset = 0;
  bool in_code = false;  // the output is in the code segment
  long proc_bytes = 0;   // the least the function's code written so far assembles to
};

// The fewest bytes the assembler makes of an instruction record (its macro with the smallest
// operand): a sum of these that passes PROC_CODE_LIMIT is sure to be too large.
int least_bytes(int opcode);

// Queue and writer.
void emit_ins(Compiler& c, const IntermediateInstruction& ins);
void emit_ins(Compiler& c, IntermediateInstruction&& ins);
// Where a record goes once it leaves the optimizer window (or at level 0): the fastcall
// argument buffer while one is being collected, else the text writer.
void pass_on(Compiler& c, const IntermediateInstruction& ins);
void write_instruction(Compiler& c, const IntermediateInstruction& ins);
bool is_stack_relative(int opcode);

void switch_to_bss(Compiler& c);
void switch_to_code(Compiler& c);
void write_db(Compiler& c);
void write_ds(Compiler& c);
void write_dw(Compiler& c);

// Code-generation operations.
int new_label(Compiler& c);
// Defines label n where the code stands (inside a fastcall argument: in its collected code).
void place_label(Compiler& c, int n);
void gen_truncate_char(Compiler& c);
void gen_case_table_address(Compiler& c, int label);
void gen_load_var(Compiler& c, const SymbolEntry& sym);
void gen_store_var(Compiler& c, const SymbolEntry& sym);
void gen_local_address(Compiler& c, const SymbolEntry& sym);
void gen_load_indirect(Compiler& c, int type);
void gen_store_indirect(Compiler& c, int type);
void gen_immediate(Compiler& c, int kind, int data, const std::string& name = {});
void gen_push(Compiler& c);
void gen_push_arg(Compiler& c, int bytes);
void gen_pop(Compiler& c);
void gen_call(Compiler& c, const std::string& name, int count);
void gen_call_stack(Compiler& c, int arg_bytes);
void gen_return(Compiler& c);
void gen_jump(Compiler& c, int label);
void gen_test_jump(Compiler& c, int label, bool when_true);
int gen_adjust_stack(Compiler& c, int depth);
void gen_case_jump(Compiler& c);
void gen_add(Compiler& c, const LValue& left, const LValue& right);
void gen_sub(Compiler& c);
void gen_or(Compiler& c);
void gen_xor(Compiler& c);
void gen_and(Compiler& c);
void gen_mul(Compiler& c);
void gen_div(Compiler& c);
void gen_mod(Compiler& c);
void gen_asl(Compiler& c);
void gen_asr(Compiler& c);
// unsigned int forms, and the sign of a signed char carried into the high byte
void gen_udiv(Compiler& c);
void gen_umod(Compiler& c);
void gen_lsr(Compiler& c);
void gen_sign_extend(Compiler& c);
void gen_scale_word(Compiler& c);
void gen_unscale_word(Compiler& c);
void gen_neg(Compiler& c);
void gen_com(Compiler& c);
void gen_bool(Compiler& c);
void gen_lognot(Compiler& c);
void gen_inc(Compiler& c, const LValue& lv);
void gen_dec(Compiler& c, const LValue& lv);
void gen_eq(Compiler& c);
void gen_ne(Compiler& c);
void gen_lt(Compiler& c);
void gen_le(Compiler& c);
void gen_gt(Compiler& c);
void gen_ge(Compiler& c);
void gen_ult(Compiler& c);
void gen_ule(Compiler& c);
void gen_ugt(Compiler& c);
void gen_uge(Compiler& c);
void gen_getvdc(Compiler& c);
void gen_readvram(Compiler& c);
void gen_setvdc(Compiler& c);
void gen_writevram(Compiler& c);
void gen_far_load(Compiler& c, const SymbolEntry& far_array);
void gen_video_read(Compiler& c);
void gen_video_write(Compiler& c);

}  // namespace keldra
