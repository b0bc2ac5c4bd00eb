// The type words of modern declarations (unsigned, signed, void, typedef names), function
// prototypes, and the initial values of globals copied into RAM at start.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "types.h"

namespace keldra {

struct Compiler;

// What a run of type words (or a typedef name) says.
struct BaseType {
  int type = TY_NONE;  // TY_CHAR or TY_INT; a void pointer points at bytes
  int variant = V_PLAIN;
  bool is_void = false;
  int stars = 0;  // a typedef of a pointer
};

struct Prototype {
  int params = -1;  // -1: not said, "()"
  bool variadic = false;
  bool returns_void = false;
  int ret_variant = V_PLAIN;
  // it returns a pointer: what that points at (f()[i] reads such an element)
  int ret_pointee = TY_NONE;
  int ret_pointee_variant = V_PLAIN;
  bool defined = false;
  // The return type and each parameter's type as type_code makes them (-1: not said).
  int ret_code = -1;
  std::vector<int> param_codes;
};

// One number for a type, so that two declarations can be compared.
int type_code(const BaseType& btype, int stars);
// The type a code stands for, as C writes it.
std::string type_text(int code);

// A global (or local static) with an initial value: its RAM label and its ROM image.
struct InitRecord {
  std::string label;  // as written in the assembler text
  int elem_type = TY_INT;
  int count = 1;                   // elements in RAM
  std::vector<std::string> items;  // assembler expressions, one per element given
};

// A typedef of a block, undone at the block's end: the name and what it named before.
struct TypedefUndo {
  std::string name;
  bool had = false;
  BaseType before;
};

struct CTypeState {
  std::map<std::string, BaseType> typedefs;
  std::vector<TypedefUndo> block_typedefs;
  size_t block_typedefs_mark = 0;  // where the innermost block's own begin
  std::map<std::string, Prototype> prototypes;
  bool void_function = false;  // the function being compiled returns nothing
  // What it returns when its definition says: a char value is converted on return.
  int ret_type = TY_INT;
  int ret_variant = V_PLAIN;
  std::vector<InitRecord> inits;
  size_t main_entry = std::string::npos;  // where main's code begins in the output
};

// Reads type words at the current position: any order of unsigned, signed, int, char, void
// (short is int already), or one typedef name. False, reading nothing, when none is there.
bool parse_type_words(Compiler& c, BaseType& btype);
// True when the current position starts with type words or a typedef name.
bool at_type_words(Compiler& c);
// The same on the current line only, after a "(" when `after_paren` (which must be there);
// reads nothing.
bool line_at_type_words(Compiler& c, bool after_paren);
// The line goes on with the head of a typed function's definition (not a prototype); reads
// nothing.
bool function_definition_ahead(Compiler& c);
// The word at the current position is `word`; reads nothing.
bool at_word(Compiler& c, const char* word);
// "typedef" type [ "*" ]... name ";" after the word.
void typedef_declaration(Compiler& c);
// The typedefs of the block that ends, back to the mark taken when it began.
void end_block_typedefs(Compiler& c, size_t mark);

const Prototype* find_prototype(const Compiler& c, const std::string& name);
// Records a prototype (or a definition's head); reports one that disagrees with an earlier one.
void declare_prototype(Compiler& c, const std::string& name, const Prototype& p);
// At a call with `count` arguments: an error when a prototype says otherwise.
void check_argument_count(Compiler& c, const std::string& name, int count);

// The table of initial values (after the constant data) and the call that copies it at the
// start of main.
void dump_initial_values(Compiler& c);

}  // namespace keldra
