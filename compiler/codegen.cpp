// Intermediate instructions: the code-generation operations, the queue and the text writer.
#include "codegen.h"

#include <array>

#include "compiler.h"

namespace keldra {

namespace {

// How a row's operand part is written after its fixed text.
enum Form {
  FORM_PLAIN,     // fixed text only
  FORM_OPERAND,   // fixed text, operand
  FORM_CALL,      // "  call\t" operand [".imm"], or "  jsr\t" routine for a library call
  FORM_SUFFIX,    // fixed text, operand, suffix text
  FORM_NAMES,     // fixed text, operand, ",_name1,_name2"
  FORM_NAMES_ONLY,// fixed text, "_name1,_name2"
  FORM_TWO_LINES, // fixed text, operand, newline, tab, suffix text
  FORM_OPT_IMM,   // fixed text, data [",imm" when imm is not 0]
  FORM_IMM_DATA,  // fixed text, imm, ",", data
};

// One row per opcode: text is written after a tab, and suffix is used only by the FORM_SUFFIX and
// FORM_TWO_LINES forms.
struct InstructionRow {
  int opcode;
  const char* text;
  Form form;
  const char* suffix = "";
};

// Indexed by opcode, so a new opcode needs its row at the same position as in the enum; IC_COUNT
// sets the size.
constexpr std::array<InstructionRow, IC_COUNT> kRows{{
    {IC_NONE, "", FORM_PLAIN},
    {IC_LDB, "__ldb\t", FORM_OPERAND},
    {IC_LDBP, "__ldbp\t", FORM_OPERAND},
    {IC_LDW, "__ldw\t", FORM_OPERAND},
    {IC_LDWI, "__ldwi\t", FORM_OPERAND},
    {IC_LDWP, "__ldwp\t", FORM_OPERAND},
    {IC_STX, "  stx\t", FORM_OPERAND},
    {IC_STBPS, "__stbps", FORM_PLAIN},
    {IC_STW, "__stw\t", FORM_OPERAND},
    {IC_STWPS, "__stwps", FORM_PLAIN},
    {IC_ADDWI, "__addwi\t", FORM_OPERAND},
    {IC_ADDWS, "__addws", FORM_PLAIN},
    {IC_ADDMI, "__addmi\t", FORM_SUFFIX, ",__stack"},
    {IC_SUBWI, "__subwi\t", FORM_OPERAND},
    {IC_SUBWS, "__subws", FORM_PLAIN},
    {IC_ORWS, "__orws", FORM_PLAIN},
    {IC_EORWS, "__eorws", FORM_PLAIN},
    {IC_ANDWS, "__andws", FORM_PLAIN},
    {IC_ASLW, "__aslw", FORM_PLAIN},
    {IC_ASLWS, "__aslws", FORM_PLAIN},
    {IC_ASRW, "__asrw", FORM_PLAIN},
    {IC_COMW, "__comw", FORM_PLAIN},
    {IC_NEGW, "__negw", FORM_PLAIN},
    {IC_BOOLW, "__boolw", FORM_PLAIN},
    {IC_NOTW, "__notw", FORM_PLAIN},
    {IC_JMP, "  jmp\t", FORM_OPERAND},
    {IC_JSR, "  jsr\t", FORM_OPERAND},
    {IC_RTS, "  rts", FORM_PLAIN},
    {IC_CALL, "  call\t", FORM_CALL},
    {IC_CALLS, "__calls\t", FORM_OPERAND},
    {IC_PUSHW, "__pushw", FORM_PLAIN},
    {IC_POPW, "__popw", FORM_PLAIN},
    {IC_TSTW, "__tstw", FORM_PLAIN},
    {IC_LBRA, "__lbra\t", FORM_OPERAND},
    {IC_LBEQ, "__lbeq\t", FORM_OPERAND},
    {IC_LBNE, "__lbne\t", FORM_OPERAND},
    {IC_FARPTR, "__farptr\t", FORM_NAMES},
    {IC_FARPTR_I, "__farptr_i\t", FORM_NAMES},
    {IC_FARPTR_GET, "__farptr_get\t", FORM_NAMES_ONLY},
    {IC_FGETB, "__farptr_i\t", FORM_TWO_LINES, "__fgetb"},
    {IC_FARPEEKW, "__farptr_i\t", FORM_TWO_LINES, "  jsr\t_farpeekw.fast"},
    {IC_LDW_VIDEO, "__ldw\tvideo_data", FORM_PLAIN},
    {IC_STW_VIDEO, "__stw\tvideo_data", FORM_PLAIN},
    {IC_LDY, "  ldy\t#", FORM_OPERAND},
    {IC_PHB, "__phb\t", FORM_OPT_IMM},
    {IC_PHW, "__phw\t", FORM_OPT_IMM},
    {IC_LDB_S, "__ldb_s\t", FORM_OPERAND},
    {IC_LDB_P, "__ldb_p", FORM_PLAIN},
    {IC_LDW_S, "__ldw_s\t", FORM_OPERAND},
    {IC_LEA_S, "__lea_s\t", FORM_OPERAND},
    {IC_PEA_S, "__pea_s\t", FORM_OPERAND},
    {IC_STB_S, "__stb_s\t", FORM_OPERAND},
    {IC_STW_S, "__stw_s\t", FORM_OPERAND},
    {IC_STBI_S, "__stbi_s\t", FORM_IMM_DATA},
    {IC_STWI_S, "__stwi_s\t", FORM_IMM_DATA},
    {IC_ADDW_S, "__addw_s\t", FORM_OPERAND},
    {IC_INCW_S, "__incw_s\t", FORM_OPERAND},
    {IC_LDD_I, "__ldd_i\t", FORM_NAMES},
    {IC_LDD_B, "__ldd_b\t", FORM_NAMES},
    {IC_LDD_W, "__ldd_w\t", FORM_NAMES},
    {IC_LDD_S_B, "__ldd_s_b\t", FORM_NAMES},
    {IC_LDD_S_W, "__ldd_s_w\t", FORM_NAMES},
    {IC_LABEL, "", FORM_PLAIN},
    {IC_CLA, "  cla", FORM_PLAIN},
    {IC_LDWA, "__ldwa\t", FORM_OPERAND},
}};

// Evaluated at compile time for the static_assert below.
constexpr bool rows_in_opcode_order() {
  for (size_t i = 0; i < kRows.size(); ++i)
    if (kRows[i].opcode != static_cast<int>(i)) return false;
  return true;
}
static_assert(rows_in_opcode_order(), "instruction rows must be indexed by their opcode");

// Writes nothing for OPK_NONE and OPK_SIZE. A string operand is the pool label plus a byte offset:
// data 12 gives the label followed by +12.
void out_operand(Compiler& c, const IntermediateInstruction& ins) {
  switch (ins.kind) {
    case OPK_VALUE:
    case OPK_STACK: out_decimal(c, ins.data); break;
    case OPK_LABEL: out_label(c, ins.data); break;
    case OPK_SYMBOL: out_name(c, ins.name); break;
    case OPK_PTR: out_text(c, "__ptr"); break;
    case OPK_STRING:
      out_label(c, c.codegen.pool_label);
      out_char(c, '+');
      out_decimal(c, ins.data);
      break;
    // Library routine names are written as given, not through out_name.
    case OPK_LIB: out_text(c, ins.name); break;
    case OPK_BANK: out_text(c, "BANK(" + ins.name + ")"); break;
    case OPK_VRAM: out_text(c, "VRAM(" + ins.name + ")"); break;
    case OPK_PAL: out_text(c, "PAL(" + ins.name + ")"); break;
    default: break;  // OPK_NONE, OPK_SIZE
  }
}

void out_two_names(Compiler& c, const IntermediateInstruction& ins) {
  out_name(c, ins.name1);
  out_char(c, ',');
  out_name(c, ins.name2);
}

// Other fields keep the struct defaults; make_named adds the symbol name.
IntermediateInstruction make(int opcode, int kind = OPK_NONE, int data = 0) {
  IntermediateInstruction ins;
  ins.opcode = opcode;
  ins.kind = kind;
  ins.data = data;
  return ins;
}

IntermediateInstruction make_named(int opcode, int kind, const std::string& name) {
  IntermediateInstruction ins = make(opcode, kind);
  ins.name = name;
  return ins;
}

void emit(Compiler& c, int opcode, int kind = OPK_NONE, int data = 0) {
  emit_ins(c, make(opcode, kind, data));
}

void emit_lib(Compiler& c, int opcode, const char* routine) {
  emit_ins(c, make_named(opcode, OPK_LIB, routine));
}

// A binary operator whose instruction pops the stacked left operand.
void emit_popping(Compiler& c, int opcode, const char* routine = nullptr) {
  if (routine)
    emit_lib(c, opcode, routine);
  else
    emit(c, opcode);
  c.codegen.sp_offset += 2;
}

// Operand of a variable access: its reserved label for a local static, else its name.
IntermediateInstruction variable_operand(int opcode, const SymbolEntry& sym) {
  if (sym.storage == SC_LOCAL_STATIC) return make(opcode, OPK_LABEL, sym.offset);
  return make_named(opcode, OPK_SYMBOL, sym.name);
}

// Pointers are word-sized even when they point to char.
bool byte_sized(const SymbolEntry& sym) { return sym.ident != ID_POINTER && sym.type == TY_CHAR; }

}  // namespace

// With optimization on, the record goes through optimize; with it off, straight to pass_on.
void emit_ins(Compiler& c, const IntermediateInstruction& ins) {
  if (c.options.opt_level != 0)
    optimize(c, ins);
  else
    pass_on(c, ins);
}

// Same routing; only the optimizer path takes the record by move.
void emit_ins(Compiler& c, IntermediateInstruction&& ins) {
  if (c.options.opt_level != 0)
    optimize(c, std::move(ins));
  else
    pass_on(c, ins);
}

// While a fastcall's arguments are collected, records go into the argument buffer instead of the
// output.
void pass_on(Compiler& c, const IntermediateInstruction& ins) {
  if (c.calls.collecting)
    collect_instruction(c, ins);
  else
    write_instruction(c, ins);
}

// Byte count per opcode that write_instruction adds to proc_bytes; labels and IC_NONE add 0 and
// any opcode not listed adds 1.
int least_bytes(int opcode) {
  switch (opcode) {
    case IC_LDWI: case IC_LDW: case IC_STW: case IC_LDWA: case IC_ASLW: case IC_SUBWI:
    case IC_CALLS: case IC_LBEQ: case IC_LBNE: case IC_LEA_S: case IC_INCW_S: case IC_STB_S:
    case IC_LDW_VIDEO: case IC_STW_VIDEO:
      return 4;
    case IC_LDB: case IC_LDBP: case IC_LDWP: case IC_STBPS: case IC_STWPS: case IC_ADDWI:
    case IC_ADDWS: case IC_ADDMI: case IC_SUBWS: case IC_ORWS: case IC_EORWS: case IC_ANDWS:
    case IC_ASRW: case IC_COMW: case IC_NEGW: case IC_BOOLW: case IC_NOTW: case IC_JMP: case IC_JSR:
    case IC_CALL: case IC_PUSHW: case IC_TSTW: case IC_PHW: case IC_LDB_S:
    case IC_LDW_S: case IC_STW_S: case IC_ADDW_S: case IC_PEA_S: case IC_LDB_P:
      return 3;
    case IC_STBI_S: case IC_STWI_S:
      return 6;
    case IC_FARPTR: case IC_FARPTR_I: case IC_FGETB: case IC_FARPEEKW: case IC_LDD_I:
    case IC_LDD_B: case IC_LDD_W: case IC_LDD_S_B: case IC_LDD_S_W:
      return 10;
    case IC_STX: case IC_LDY: case IC_PHB: case IC_LBRA:
      return 2;
    case IC_NONE: case IC_LABEL:
      return 0;
    default:
      return 1;
  }
}

void write_instruction(Compiler& c, const IntermediateInstruction& ins) {
  // Silent records, such as the stack release after a call, print nothing and add no bytes.
  if (ins.kind == OPK_SILENT) return;
  // IC_NONE and unknown opcodes are dropped, which keeps the table lookup below in range.
  if (ins.opcode <= IC_NONE || ins.opcode >= IC_COUNT) return;
  // Counted before the label case, which adds 0.
  c.codegen.proc_bytes += least_bytes(ins.opcode);
  if (ins.opcode == IC_LABEL) {
    // A label is written without a tab, followed by a colon and a blank line.
    out_label(c, ins.data);
    out_text(c, ":\n\n");
    return;
  }
  const InstructionRow& row = kRows[ins.opcode];
  out_tab(c);
  // A library routine called with IC_CALL pops nothing but is written like IC_JSR.
  out_text(c, row.form == FORM_CALL && ins.kind == OPK_LIB ? kRows[IC_JSR].text : row.text);
  switch (row.form) {
    case FORM_PLAIN: break;
    case FORM_OPERAND: out_operand(c, ins); break;
    // A call to foo with imm 2 writes the call text, the name and ".2"; a library routine gets the
    // jsr text and no count.
    case FORM_CALL:
      out_operand(c, ins);
      if (ins.kind != OPK_LIB && ins.imm != 0) {
        out_char(c, '.');
        out_decimal(c, ins.imm);
      }
      break;
    case FORM_SUFFIX:
      out_operand(c, ins);
      out_text(c, row.suffix);
      break;
    // IC_FARPTR, for one, writes its operand, then the two names, comma separated.
    case FORM_NAMES:
      out_operand(c, ins);
      out_char(c, ',');
      out_two_names(c, ins);
      break;
    case FORM_NAMES_ONLY: out_two_names(c, ins); break;
    case FORM_TWO_LINES:
      out_operand(c, ins);
      out_newline(c);
      out_tab_text(c, row.suffix);
      break;
    // PHB with data 3 and imm 3 writes "3,3"; with imm 0 only "3".
    case FORM_OPT_IMM:
      out_decimal(c, ins.data);
      if (ins.imm != 0) {
        out_char(c, ',');
        out_decimal(c, ins.imm);
      }
      break;
    // imm comes first here, then data.
    case FORM_IMM_DATA:
      out_decimal(c, ins.imm);
      out_char(c, ',');
      out_decimal(c, ins.data);
      break;
  }
  out_newline(c);
}

// Opcodes whose data is an offset from the current stack pointer; reemit shifts exactly these when
// argument code is replayed.
bool is_stack_relative(int opcode) {
  switch (opcode) {
    case IC_LDB_S: case IC_LDW_S: case IC_LEA_S: case IC_PEA_S: case IC_STB_S: case IC_STW_S:
    case IC_STBI_S: case IC_STWI_S: case IC_ADDW_S: case IC_INCW_S: case IC_LDD_S_B:
    case IC_LDD_S_W:
      return true;
    default:
      return false;
  }
}

// The directive is written only on a change; in_code records the current section.
void switch_to_bss(Compiler& c) {
  if (!c.codegen.in_code) return;
  out_line(c, ".bss");
  c.codegen.in_code = false;
}

void switch_to_code(Compiler& c) {
  if (c.codegen.in_code) return;
  out_line(c, ".code");
  c.codegen.in_code = true;
}

void write_db(Compiler& c) { out_text(c, "\t.db\t"); }
void write_ds(Compiler& c) { out_text(c, "\t.ds\t"); }
void write_dw(Compiler& c) { out_text(c, "\t.dw\t"); }

// One counter serves all labels, so each call gives a new number.
int new_label(Compiler& c) { return c.codegen.label_counter++; }

void place_label(Compiler& c, int n) {
  // Inside a fastcall argument the label goes with the argument's code, which is emitted
  // again after the other arguments.
  flush_queue(c);
  // Goes to pass_on directly, so a label never passes through the optimizer.
  pass_on(c, make(IC_LABEL, OPK_LABEL, n));
}

void gen_truncate_char(Compiler& c) { emit(c, IC_CLA); }

void gen_load_var(Compiler& c, const SymbolEntry& sym) {
  emit_ins(c, variable_operand(byte_sized(sym) ? IC_LDB : IC_LDW, sym));
}

void gen_store_var(Compiler& c, const SymbolEntry& sym) {
  emit_ins(c, variable_operand(byte_sized(sym) ? IC_STX : IC_STW, sym));
}

void gen_local_address(Compiler& c, const SymbolEntry& sym) {
  if (sym.storage == SC_LOCAL_STATIC) {
    emit(c, IC_LDWI, OPK_LABEL, sym.offset);
    return;
  }
  // The operand is the frame offset relative to the current stack pointer: offset 4 with sp_offset
  // -2 gives 6. The symbol goes with it so bind_dword can recognise a local array.
  IntermediateInstruction ins = make(IC_LEA_S, OPK_STACK, sym.offset - c.codegen.sp_offset);
  ins.sym = &sym;
  emit_ins(c, ins);
}

void gen_load_indirect(Compiler& c, int type) {
  // The address in the primary goes to __ptr, then the value is loaded through it.
  emit(c, IC_STW, OPK_PTR);
  emit(c, type == TY_CHAR ? IC_LDBP : IC_LDWP, OPK_PTR);
}

// The address was stacked earlier; the store pops it.
void gen_store_indirect(Compiler& c, int type) {
  emit_popping(c, type == TY_CHAR ? IC_STBPS : IC_STWPS);
}

void gen_immediate(Compiler& c, int kind, int data, const std::string& name) {
  IntermediateInstruction ins = make(IC_LDWI, kind, data);
  ins.name = name;
  emit_ins(c, ins);
}

void gen_push(Compiler& c) {
  // Stacks the primary and lowers sp_offset by 2 so later stack offsets stay right.
  emit(c, IC_PUSHW, OPK_VALUE, 2);
  c.codegen.sp_offset -= 2;
}

void gen_push_arg(Compiler& c, int bytes) {
  // bytes may be 0 when the space was already counted, as in the replay of collected arguments.
  emit(c, IC_PUSHW, OPK_SIZE, bytes);
  c.codegen.sp_offset -= bytes;
}

void gen_pop(Compiler& c) { emit_popping(c, IC_POPW); }

void gen_call(Compiler& c, const std::string& name, int count) {
  IntermediateInstruction ins = make_named(IC_CALL, OPK_SYMBOL, name);
  ins.imm = count;
  emit_ins(c, ins);
}

void gen_call_stack(Compiler& c, int arg_bytes) {
  // The callee address and the arguments were pushed: the operand is the arguments' bytes, and
  // sp_offset gets back the address's 2 here and the rest in call_function. Two arguments give
  // arg_bytes 4 and operand 2.
  emit(c, IC_CALLS, OPK_STACK, arg_bytes > 2 ? arg_bytes - 2 : 0);
  c.codegen.sp_offset += 2;
}

void gen_return(Compiler& c) { emit(c, IC_RTS); }
void gen_jump(Compiler& c, int label) { emit(c, IC_LBRA, OPK_LABEL, label); }

void gen_test_jump(Compiler& c, int label, bool when_true) {
  emit(c, IC_TSTW);
  emit(c, when_true ? IC_LBNE : IC_LBEQ, OPK_LABEL, label);
}

// Emits one IC_ADDMI for the difference, so depth 0 with sp_offset -6 gives 6; sp_offset itself is
// left unchanged here.
int gen_adjust_stack(Compiler& c, int depth) {
  if (depth != c.codegen.sp_offset) {
    switch_to_code(c);
    emit(c, IC_ADDMI, OPK_STACK, depth - c.codegen.sp_offset);
  }
  return depth;
}

void gen_case_table_address(Compiler& c, int label) { emit(c, IC_LDWA, OPK_LABEL, label); }

void gen_case_jump(Compiler& c) { emit_ins(c, make_named(IC_JMP, OPK_SYMBOL, "__case")); }

void gen_add(Compiler& c, const LValue& left, const LValue& right) {
  // An int pointer on the right and a plain value on the left: scale the stacked value.
  if (right.pointee == TY_INT && left.pointee == 0) emit(c, IC_ASLWS);
  emit_popping(c, IC_ADDWS);
}

void gen_sub(Compiler& c) { emit_popping(c, IC_SUBWS); }
void gen_or(Compiler& c) { emit_popping(c, IC_ORWS); }
void gen_xor(Compiler& c) { emit_popping(c, IC_EORWS); }
void gen_and(Compiler& c) { emit_popping(c, IC_ANDWS); }
// Library operators take the stacked left operand, so they go through emit_popping.
void gen_mul(Compiler& c) { emit_popping(c, IC_JSR, "smul"); }
void gen_div(Compiler& c) { emit_popping(c, IC_JSR, "sdiv"); }
void gen_mod(Compiler& c) { emit_popping(c, IC_JSR, "smod"); }
void gen_asl(Compiler& c) { emit_popping(c, IC_JSR, "asl"); }
void gen_asr(Compiler& c) { emit_popping(c, IC_JSR, "asr"); }
void gen_udiv(Compiler& c) { emit_popping(c, IC_JSR, "udiv"); }
void gen_umod(Compiler& c) { emit_popping(c, IC_JSR, "umod"); }
void gen_lsr(Compiler& c) { emit_popping(c, IC_JSR, "ushr"); }
// An IC_CALL to a library routine is written as jsr and pops nothing.
void gen_sign_extend(Compiler& c) { emit_lib(c, IC_CALL, "sext"); }
void gen_scale_word(Compiler& c) { emit(c, IC_ASLW); }
void gen_unscale_word(Compiler& c) { emit(c, IC_ASRW); }
void gen_neg(Compiler& c) { emit(c, IC_NEGW); }
void gen_com(Compiler& c) { emit(c, IC_COMW); }
void gen_bool(Compiler& c) { emit(c, IC_BOOLW); }
void gen_lognot(Compiler& c) { emit(c, IC_NOTW); }

void gen_inc(Compiler& c, const LValue& lv) {
  // Int pointers step by 2, anything else by 1.
  emit(c, IC_ADDWI, OPK_VALUE, lv.pointee == TY_INT ? 2 : 1);
}

void gen_dec(Compiler& c, const LValue& lv) {
  emit(c, IC_SUBWI, OPK_VALUE, lv.pointee == TY_INT ? 2 : 1);
}

void gen_eq(Compiler& c) { emit_popping(c, IC_JSR, "eq"); }
void gen_ne(Compiler& c) { emit_popping(c, IC_JSR, "ne"); }
void gen_lt(Compiler& c) { emit_popping(c, IC_JSR, "lt"); }
void gen_le(Compiler& c) { emit_popping(c, IC_JSR, "le"); }
void gen_gt(Compiler& c) { emit_popping(c, IC_JSR, "gt"); }
void gen_ge(Compiler& c) { emit_popping(c, IC_JSR, "ge"); }
void gen_ult(Compiler& c) { emit_popping(c, IC_JSR, "ult"); }
void gen_ule(Compiler& c) { emit_popping(c, IC_JSR, "ule"); }
void gen_ugt(Compiler& c) { emit_popping(c, IC_JSR, "ugt"); }
void gen_uge(Compiler& c) { emit_popping(c, IC_JSR, "uge"); }

void gen_getvdc(Compiler& c) { emit_lib(c, IC_CALL, "getvdc"); }
void gen_readvram(Compiler& c) { emit_lib(c, IC_CALL, "readvram"); }
void gen_setvdc(Compiler& c) { emit_popping(c, IC_JSR, "setvdc"); }
void gen_writevram(Compiler& c) { emit_popping(c, IC_JSR, "writevram"); }

// Char arrays read a byte with IC_FGETB, others use IC_FARPEEKW; both rows are written on two
// lines.
void gen_far_load(Compiler& c, const SymbolEntry& far_array) {
  emit_ins(c, make_named(far_array.type == TY_CHAR ? IC_FGETB : IC_FARPEEKW, OPK_SYMBOL,
                         far_array.name));
}

// Fixed-text rows whose operand is the video data port.
void gen_video_read(Compiler& c) { emit(c, IC_LDW_VIDEO); }
void gen_video_write(Compiler& c) { emit(c, IC_STW_VIDEO); }

}  // namespace keldra
