// The typed tree of one C translation unit. The preprocessor hands the parser tokens; the
// parser builds this tree once, with every implicit conversion made explicit; constant
// evaluation, the checks and the code generator all read it and none reads the text again.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace keldra::tree {

// Where a token or node came from: an index into the preprocessor's table of files (Unit::files
// holds their names), the line and the column, both from 1.
struct Pos {
  uint32_t file = 0;
  uint32_t line = 0;
  uint32_t col = 0;
};

// ---------------------------------------------------------------------------------------------
// Tokens, after preprocessing.

enum class Tok : uint8_t {
  Ident,
  Number,     // spelling as written ("0x1Fu", "100000L")
  CharLit,    // spelling with its quotes
  String,     // spelling with its quotes; adjacent strings are still separate tokens
  Punct,      // an operator or separator ("->", "<<=", "...", "{")
  Asm,        // the text of an #asm ... #endasm block, whole, one line per '\n'
  Directive,  // a line the compiler itself takes (#pragma, #inc..., #def...): text after '#'
  End
};

struct Token {
  Tok kind = Tok::End;
  std::string text;
  Pos pos;
  bool line_start = false;    // first token of its source line
  bool space_before = false;  // blanks stood before it
};

// ---------------------------------------------------------------------------------------------
// Types. Sizes are this target's: char 1, int and short 2, long 4, pointers 2; nothing is
// aligned. Plain char is unsigned.

enum class TypeKind : uint8_t {
  Void, Char, Int, Long, Pointer, Array, Function, Struct, Union
};

struct Type;

struct Member {
  std::string name;
  const Type* type = nullptr;
  int offset = 0;      // bytes from the start of the record
  int bit_offset = 0;  // a bit-field: first bit within its unit
  int bit_width = 0;   // 0: not a bit-field
  Pos pos;
};

// A structure or union; one record per tag and scope, complete once its body was read.
struct Record {
  std::string tag;  // empty when anonymous
  bool is_union = false;
  bool complete = false;
  int size = 0;
  std::deque<Member> members;  // a deque: Expr::member points into it while it grows
  std::vector<Type*> variants;       // every Type of this record, sized when it completes
  const Member* find(const std::string& name) const {
    for (const Member& m : members)
      if (m.name == name) return &m;
    return nullptr;
  }
};

struct Param {
  std::string name;  // empty in a prototype without names
  const Type* type = nullptr;
};

struct Type {
  TypeKind kind = TypeKind::Int;
  bool is_unsigned = false;
  bool is_const = false;
  bool is_volatile = false;
  bool is_enum = false;         // an enum type (an int for every other purpose)
  int size = 2;                 // bytes; -1 while incomplete (a record's type is resized when
                                // its body is read, an array of unknown count stays -1)
  const Type* base = nullptr;   // pointer: what it points at; array: element; function: return
  int32_t count = -1;           // array: elements, -1 when not given ("[]")
  Record* record = nullptr;     // struct, union
  std::vector<Param> params;    // function
  bool prototype = false;       // function: the parameters were declared ("()" is not)
  bool variadic = false;        // function: "..." ends the parameters

  bool integer() const { return kind == TypeKind::Char || kind == TypeKind::Int || kind == TypeKind::Long; }
  bool scalar() const { return integer() || kind == TypeKind::Pointer; }
  bool record_type() const { return kind == TypeKind::Struct || kind == TypeKind::Union; }
};

// Owns every type of a unit; the basic types are made once and shared.
struct TypeTable {
  std::deque<Type> types;
  std::deque<Record> records;
  const Type* void_type = nullptr;
  const Type* char_type = nullptr;   // plain char: unsigned
  const Type* schar_type = nullptr;
  const Type* uchar_type = nullptr;
  const Type* int_type = nullptr;
  const Type* uint_type = nullptr;
  const Type* long_type = nullptr;
  const Type* ulong_type = nullptr;

  const Type* enum_type = nullptr;   // every enum: an int with is_enum

  TypeTable();
  TypeTable(const TypeTable&) = delete;
  TypeTable& operator=(const TypeTable&) = delete;
  const Type* add(const Type& t) { types.push_back(t); return &types.back(); }
  // Made once per base (and count): the same pointer for the same type.
  const Type* pointer_to(const Type* base);
  const Type* array_of(const Type* base, int32_t count);
  // The same type with other qualifiers (the basic ones and pointers are shared).
  const Type* qualified(const Type* t, bool is_const, bool is_volatile);
  const Type* unqualified(const Type* t) { return qualified(t, false, false); }
  // A new structure or union and its type, incomplete until complete_record.
  const Type* new_record(bool is_union, const std::string& tag);
  void complete_record(Record* r, int size);

 private:
  std::map<const Type*, const Type*> pointers_;
  std::map<std::pair<const Type*, int32_t>, const Type*> arrays_;
  std::map<std::pair<const Type*, int>, const Type*> qualified_;
  std::map<const Type*, const Type*> plain_;  // a qualified type -> its unqualified one
};

// Type helpers shared by the parser, the constant evaluator and the code generator.
// Same type in C's sense, qualifiers of the top level ignored when `top_quals` is false.
// Parameter names never count; a function without a prototype matches any parameters.
bool same_type(const Type* a, const Type* b, bool top_quals = false);
// The type an integer operand takes part in arithmetic as: char, signed char, enum -> int.
const Type* promoted(const TypeTable& t, const Type* type);
// The usual arithmetic conversions of two (promoted) integer types.
const Type* common_type(const TypeTable& t, const Type* a, const Type* b);
// As C writes it, for messages: "unsigned char", "int *", "struct pt", "int (*)(int)".
std::string type_name(const Type* t);
// The element type of an array or pointer, or the return type of a function, else nullptr.
inline const Type* target_of(const Type* t) { return t ? t->base : nullptr; }

// ---------------------------------------------------------------------------------------------
// Expressions. Every node has its C type after conversions; the parser inserts a Cast for
// each implicit conversion (integer promotion, the usual arithmetic conversions, assignment,
// argument and return conversions), so both operands of a binary arithmetic node have the
// node's type, except shifts (the right operand keeps its own) and pointer arithmetic.
//
// An expression of array type stands for the address of its first element, a function
// designator for the function's address: the parser does not wrap them in Addr.
// Pointer arithmetic: Add/Sub of a pointer and an integer count in elements; the code
// generator scales by the size of what the pointer points at (1 for void). Sub of two
// pointers counts elements too (an int). In Add the pointer (or array) is always `lhs` and
// the count an int `rhs`; a subscript a[i] is Deref(Add(a, i)), also for i[a].
// Constants: a cast of a Num to an integer type is made a Num of that type at once, and
// every Num holds its value already cut to its type (fold::wrap).
// A condition (if, loops, ?:, &&, ||, !) keeps its operand's own type: tested against 0.
// `*f` of a function designator or pointer is that operand itself; `&*p` is `p`.
// In a file without `long` (no such word, no L suffix) a number outside a constant
// expression has the old dialect's type: a decimal or hexadecimal one is an int that wraps,
// with u an unsigned int. Elsewhere and always in constant expressions, C's types.
//
// <stdarg.h>: `va_list` is `__builtin_va_list` (a char *), `va_start(ap, last)`,
// `va_arg(ap, T)` and `va_end(ap)` are `__builtin_va_start`, `__builtin_va_arg` and
// `__builtin_va_end`; va_end becomes a Cast to void of `ap`.

enum class Op : uint8_t {
  Num,      // value
  Str,      // string literal (bytes in `text`, without the terminating zero), of array type
  Var,      // an object or function: `object` or `function`
  Member,   // lhs.member (p->m is Member(Deref(p)))
  Deref,    // *lhs
  Addr,     // &lhs
  Cast,     // (type) lhs, or an implicit conversion
  Neg, BitNot, LogNot,
  PreInc, PreDec, PostInc, PostDec,  // `value`: the step in bytes (a pointer's pointee size)
  Add, Sub, Mul, Div, Mod, Shl, Shr, BitAnd, BitOr, BitXor,
  Lt, Le, Gt, Ge, Eq, Ne,            // int results; operands of one converted type
  LogAnd, LogOr,
  Assign,   // lhs = rhs (rhs converted to lhs's type); records are copied whole
  OpAssign, // lhs op= rhs: `assign_op` is the arithmetic Op, made in `op_type`, stored back
  Cond,     // cond ? lhs : rhs
  Comma,    // lhs, rhs
  Call,     // lhs(args...): lhs is a function designator or a pointer to a function
  VaStart,  // va_start(lhs, last named parameter)
  VaArg,    // va_arg(lhs, type): the node's type
  Builtin,  // bank(), vram(), pal() of a name: `text` names it, args[0] is a Var of the name
};

struct Object;
struct Function;

struct Expr {
  Op op = Op::Num;
  const Type* type = nullptr;
  Pos pos;
  int64_t value = 0;                 // Num
  std::string text;                  // Str bytes; Builtin name
  Expr* lhs = nullptr;
  Expr* rhs = nullptr;
  Expr* cond = nullptr;              // Cond
  std::vector<Expr*> args;           // Call, Builtin
  const Member* member = nullptr;    // Member
  Object* object = nullptr;          // Var of an object
  Function* function = nullptr;      // Var of a function
  Op assign_op = Op::Add;            // OpAssign
  const Type* op_type = nullptr;     // OpAssign: the type the operation is made in
};

// ---------------------------------------------------------------------------------------------
// Initial values, with designators and braces resolved: a scalar has `expr`; an array,
// structure or union has one element per position given (union: only the member set, in
// `member`, at elems[0]); positions not given are zero, and so is a null entry of `elems`
// (designators may leave holes). A character array given a string has `expr` of Op::Str
// (its bytes; the array may be longer, or exactly as long without the zero).
// With static storage every scalar is checked constant: an integer one is a Num of the
// element's type, an address one stays an expression (read it with fold::constant).

struct Init {
  const Type* type = nullptr;
  Expr* expr = nullptr;                 // a scalar, or a whole record copied from an expression
  std::vector<std::unique_ptr<Init>> elems;  // by index (array) or member order (struct)
  const Member* member = nullptr;       // the member a union's value is for
  Pos pos;
};

// ---------------------------------------------------------------------------------------------
// Declarations.

enum class Storage : uint8_t { Global, Static, Extern, Auto, Register, Param, LocalStatic };

struct Object {
  std::string name;
  const Type* type = nullptr;
  Storage storage = Storage::Global;
  bool far = false;                // data in a far bank: the #inc/#def arrays (an array of
                                   // unknown count, Storage::Extern), and vdc and vram
  bool defined = false;            // this unit allocates it
  bool address_taken = false;
  std::unique_ptr<Init> init;
  Pos pos;
  std::string label;               // the assembler name "_g"; empty for a static local (the
                                   // code generator names it) and for automatic ones
  int frame_offset = 0;            // free for the code generator
  int scope_depth = 0;             // 0 at file level, then 1 for parameters and the body, ...
};

struct Stmt;

struct Function {
  std::string name;
  const Type* type = nullptr;      // of kind Function
  bool is_static = false;
  bool defined = false;
  bool old_style = false;          // parameters declared after ")"
  std::vector<Object*> params;
  std::vector<Object*> locals;     // every automatic and static local, in order of declaration
                                   // (names repeat when inner blocks shadow outer ones)
  Stmt* body = nullptr;
  Pos pos;
  std::string label;               // "_name"
  bool calls_through_pointer = false;
  bool address_taken = false;
  bool implicit = false;           // only called, never declared: `int name()` as C89 makes it
};

enum class StmtKind : uint8_t {
  Empty, Expr, Block, Decl, If, While, Do, For, Switch, Case, Default, Break, Continue,
  Return, Goto, Label, Asm
};

struct Stmt {
  StmtKind kind = StmtKind::Empty;
  Pos pos;
  Expr* expr = nullptr;            // Expr, If/While/Do/Switch condition, For condition, Return
  Expr* init_expr = nullptr;       // For: the first clause when an expression
  Expr* step = nullptr;            // For
  Stmt* then = nullptr;            // If, loops, Label, Case, Default: the statement
  Stmt* otherwise = nullptr;       // If
  std::vector<Stmt*> body;         // Block; For: declarations of its first clause (Decl)
  Object* object = nullptr;        // Decl
  int64_t case_value = 0;          // Case
  std::vector<Stmt*> cases;        // Switch: its Case and Default statements in order
  std::string text;                // Goto, Label: the name; Asm: the text
};

// One item of the file at its top level, in source order.
struct TopItem {
  enum Kind : uint8_t { FunctionItem, ObjectItem, AsmItem, DirectiveItem } kind;
  Function* function = nullptr;
  Object* object = nullptr;
  std::string text;   // Asm: the block; Directive: the directive line after '#'
  Pos pos;
};

// The whole unit. Nodes are owned here and live as long as it does.
struct Unit {
  std::vector<std::string> files;   // names, Pos::file indexes this
  TypeTable types;
  std::vector<TopItem> items;
  std::vector<Function*> functions; // every function named (defined or only declared)
  std::vector<Object*> globals;     // every file-level object, in order of declaration: the
                                    // library's first (memory, stack, etext, edata, font_base,
                                    // vdc, vram; extern), the #inc/#def arrays among them

  std::deque<Expr> exprs;
  std::deque<Stmt> stmts;
  std::deque<Object> objects;
  std::deque<Function> function_store;

  Expr* new_expr(Op op, const Type* type, Pos pos) {
    exprs.emplace_back();
    Expr* e = &exprs.back();
    e->op = op;
    e->type = type;
    e->pos = pos;
    return e;
  }
  Stmt* new_stmt(StmtKind kind, Pos pos) {
    stmts.emplace_back();
    Stmt* s = &stmts.back();
    s->kind = kind;
    s->pos = pos;
    return s;
  }
};

}  // namespace keldra::tree
