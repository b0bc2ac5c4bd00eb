// The -O3 code generator's shared record: what gen.cpp (unit, frames, data), gen_expr.cpp,
// gen_stmt.cpp and gen_call.cpp all use.
//
// Registers inside generated code: A holds the low byte of a value and X the high byte (a
// char-sized value is in A alone); the library and C function values use the opposite order
// (X low, A high), so a `sax` stands at each such boundary. Y is scratch. Temporaries go on the
// hardware stack, so they survive calls and recursion.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tree.h"

namespace keldra {

struct Compiler;

namespace gen {

using tree::Expr;
using tree::Function;
using tree::Object;
using tree::Op;
using tree::Stmt;
using tree::Type;
using tree::TypeKind;

// A value's place that an instruction reaches without changing A or X: a constant (or an
// address constant), a fixed address, or a slot of the software-stack frame (through Y).
struct Loc {
  enum Kind { None, Imm, Abs, Stk } kind = None;
  int64_t value = 0;   // Imm
  std::string sym;     // Imm: an address constant; Abs: the label
  int offset = 0;      // Abs: bytes past the label; Stk: offset in the frame
  bool zp = false;     // Abs in the zero page
  bool function = false;  // Imm: the value of a C function (encoded with its bank)
};

// Where an lvalue lies once its address is known.
struct Place {
  enum Kind { Direct, Indexed, Pointer, ZpPointer } kind = Direct;
  Loc loc;            // Direct; Indexed: the base (Abs or Stk), Y holds the index
  int offset = 0;     // Pointer, ZpPointer: bytes past the pointer
  std::string zp;     // ZpPointer: the zero-page pointer's label
};

// One line of a function's code, with its size at most, for choosing branch forms.
struct Line {
  std::string text;
  int size = 0;
  int label = -1;      // defines this label
  int target = -1;     // a branch to this label
  std::string cond;    // the branch ("bra", "beq", ...)
  bool is_short = false;
};

struct FrameInfo {
  bool stack = true;   // on the software stack (recursive, reached through pointers)
  int params_bytes = 0;  // stack frame: bytes of the pushed parameters
  int locals_bytes = 0;  // stack frame: bytes reserved at entry
  int base = 0;        // static frame: first byte in the overlaid area
  int end = 0;         // static frame: past the last byte
  std::vector<const Function*> callees;
  bool calls_pointer = false;
};

class Gen {
 public:
  Gen(Compiler& c, const tree::Unit& u) : c_(c), u_(u) {}
  bool run();

  // --- gen.cpp: the unit, frames, data
 private:
  void plan_frames();
  void collect_calls(const Stmt* s, FrameInfo& f);
  void collect_calls(const Expr* e, FrameInfo& f);
  void function(const Function* f);
  void flush_function(const std::string& name);
  void data();
  void write_init(const tree::Init* init, const Type* t, std::string& out);
  std::string string_label(const Expr* s);
  std::string object_label(const Object* o);
  void directive(const std::string& text);
  void error(const tree::Pos& pos, const std::string& message);

 public:
  // --- emission (gen.cpp)
  void ins(const std::string& mnemonic, const std::string& operand = {}, int size = -1);
  void raw(const std::string& text, int size);
  void label(int n);
  void branch(const std::string& cond, int target);
  int new_label() { return label_counter_++; }
  static std::string label_name(int n) { return "LQ" + std::to_string(n); }

  // --- gen_expr.cpp
  static int width(const Type* t);
  static bool is_signed(const Type* t);
  Loc object_loc(const Object* o);
  Loc simple_loc(const Expr* e);
  std::string byte_operand(const Loc& l, int k);  // emits ldy for Stk
  void op_byte(const char* mnemonic, const Loc& l, int k);
  void load_loc(const Loc& l, int w);
  void store_loc(const Loc& l, int w, bool keep);
  void gen(const Expr* e, bool want8 = false);
  void gen_discard(const Expr* e);
  void gen_address(const Expr* e);
  bool place_of(const Expr* e, Place& p, bool may_clobber);
  void load_place(const Place& p, int w);
  void store_place(const Place& p, int w);
  void extend(const Type* from, const Type* to);
  void binary(Op op, const Type* t, const Expr* rhs, bool want8, const Type* lhs_type = nullptr);
  void apply_loc(Op op, const Loc& r, int w);
  void shift_const(Op op, bool sign, int count, int w);
  void mul_const(int64_t k, int w);
  void library_binary(const char* routine, const Expr* rhs, int w);
  void assign(const Expr* e, bool want_value);
  void op_assign(const Expr* e, bool want_value);
  void step(const Expr* e, bool want_value);
  void cond_branch(const Expr* e, bool sense, int target);
  bool compare_branch(const Expr* e, bool sense, int target);
  void cond_value(const Expr* e);
  void push_hw(int w);
  void pull_hw(int w);
  void push_soft();  // the value in A/X onto the software stack
  void test_branch(int w, bool sense, int target);
  bool sets_flags_of_a() const;
  void scale(int size);
  bool byte_index(const Expr* idx, int elem, int limit, Loc& direct);
  void copy_record(const Expr* dst, const Expr* src, int size);
  void far_load(const Expr* e, const Object* o, const Expr* index);

  // --- gen_call.cpp
  void call(const Expr* e);
  void call_builtin(const Expr* e);
  bool call_fastcall(const Expr* e, const std::string& name);
  bool call_library_macro(const Expr* e, const std::string& name);
  bool farptr_argument(const Expr* a, const std::string& bank, const std::string& addr);

  // --- gen_stmt.cpp
  void stmt(const Stmt* s);
  void switch_stmt(const Stmt* s);
  void local_init(const Object* o);
  int goto_label(const std::string& name);

  Compiler& c_;
  const tree::Unit& u_;
  int label_counter_ = 0;
  bool failed_ = false;

  std::map<const Function*, FrameInfo> frames_;
  std::map<const Object*, Loc> locals_;
  std::set<std::string> asm_names_;  // every name an #asm text mentions
  int static_area_ = 0;  // bytes of the overlaid static frames
  int zp_area_ = 0;      // of those, in the zero page

  // The function being written.
  const Function* fn_ = nullptr;
  FrameInfo* frame_ = nullptr;
  std::vector<Line> code_;
  int stack_adjust_ = 0;  // bytes pushed on the software stack since the frame was made
  int return_label_ = -1;
  std::vector<int> break_labels_, continue_labels_;
  std::map<std::string, int> goto_labels_;

  // Text of the unit outside functions.
  std::string text_;        // code: the functions
  std::string bss_;         // .bss
  std::string const_;       // const bank: strings, const tables
  std::string init_table_;  // records for init_data
  std::map<const Expr*, std::string> strings_;
  std::map<std::string, std::string> string_by_bytes_;
  int string_counter_ = 0;
};

// Indexed by Y, a zero-page address takes the absolute form (there is no zp,y for most).
inline std::string absolute(const std::string& operand) {
  return !operand.empty() && operand[0] == '<' ? operand.substr(1) : operand;
}

}  // namespace gen
}  // namespace keldra
