// Records and codes shared by every module of the compiler.
#pragma once

#include <string>

namespace keldra {

// What a name is.
enum Ident { ID_UNDECLARED = 0, ID_VARIABLE = 1, ID_ARRAY = 2, ID_POINTER = 3, ID_FUNCTION = 4 };
// Element types.
enum Type { TY_NONE = 0, TY_CHAR = 1, TY_INT = 2 };
// What a char or int (or what a pointer points at) is beyond its size: unsigned int, or a
// signed char (sign-extended when read).
enum Variant { V_PLAIN = 0, V_UNSIGNED = 1, V_SIGNED_CHAR = 2 };
// Storage classes; SC_REGISTER and SC_CONST exist only while a declaration is parsed.
enum Storage {
  SC_NONE = 0, SC_PUBLIC = 1, SC_AUTO = 2, SC_EXTERN = 3, SC_STATIC = 4,
  SC_LOCAL_STATIC = 5, SC_REGISTER = 6, SC_CONST = 7
};

constexpr int NAME_SIGNIFICANT = 25;

struct SymbolEntry {
  std::string name;
  int ident = ID_UNDECLARED;
  int type = TY_NONE;
  int storage = SC_NONE;
  int far = 0;
  int offset = 0;  // element count, frame offset or label number
  int variant = V_PLAIN;  // of the variable, or of what the pointer or array holds
  // an array of pointers (global): the type and variant of what its elements point at
  int holds = TY_NONE;
  int holds_variant = V_PLAIN;
};

// Operand kinds; the values are written into nothing but are fixed all the same.
enum OperandKind {
  OPK_SILENT = -1, OPK_NONE = 0, OPK_VALUE = 1, OPK_LABEL = 2, OPK_SYMBOL = 3, OPK_PTR = 4,
  OPK_STACK = 5, OPK_STRING = 6, OPK_LIB = 7, OPK_SIZE = 8, OPK_BANK = 9, OPK_VRAM = 10,
  OPK_PAL = 11
};

enum Opcode {
  IC_NONE = 0,
  IC_LDB, IC_LDBP, IC_LDW, IC_LDWI, IC_LDWP, IC_STX, IC_STBPS, IC_STW, IC_STWPS,
  IC_ADDWI, IC_ADDWS, IC_ADDMI, IC_SUBWI, IC_SUBWS, IC_ORWS, IC_EORWS, IC_ANDWS,
  IC_ASLW, IC_ASLWS, IC_ASRW, IC_COMW, IC_NEGW, IC_BOOLW, IC_NOTW,
  IC_JMP, IC_JSR, IC_RTS, IC_CALL, IC_CALLS, IC_PUSHW, IC_POPW, IC_TSTW,
  IC_LBRA, IC_LBEQ, IC_LBNE, IC_FARPTR, IC_FARPTR_I, IC_FARPTR_GET, IC_FGETB, IC_FARPEEKW,
  IC_LDW_VIDEO, IC_STW_VIDEO, IC_LDY, IC_PHB, IC_PHW,
  // stack-relative and dword forms made by the optimizer and the fastcall code
  IC_LDB_S, IC_LDB_P, IC_LDW_S, IC_LEA_S, IC_PEA_S, IC_STB_S, IC_STW_S, IC_STBI_S, IC_STWI_S,
  IC_ADDW_S, IC_INCW_S, IC_LDD_I, IC_LDD_B, IC_LDD_W, IC_LDD_S_B, IC_LDD_S_W,
  // a compiler label (data: its number), kept in order with the code around it
  IC_LABEL,
  // the high byte of the primary cleared: the value of a store to a char
  IC_CLA,
  // the address of a label in the running function's bank, as it is (a case table)
  IC_LDWA,
  IC_COUNT
};

// One queued instruction. `data` holds numbers; `name` holds the operand when the kind names
// something (symbol, library routine, BANK/VRAM/PAL operand).
struct IntermediateInstruction {
  int opcode = IC_NONE;
  int kind = OPK_NONE;
  int data = 0;
  std::string name;
  int imm = 0;
  std::string name1;
  std::string name2;
  const SymbolEntry* sym = nullptr;
};

// What one expression level hands to the next.
struct LValue {
  SymbolEntry* symbol = nullptr;
  int indirect = 0;
  int pointee = 0;
  SymbolEntry* far_array = nullptr;
  int variant = V_PLAIN;      // of the object designated
  bool uns = false;           // the value is an unsigned int
  bool size = false;          // a sizeof (or a quotient of two): unsigned, yet below 32768
  int cast_pointee = 0;       // a cast to a pointer: the type it points at
  int cast_variant = V_PLAIN;
};

}  // namespace keldra
