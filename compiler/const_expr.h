// Constant expressions, folded while they are read: case labels, array sizes, enum values and
// the initialisers of globals. int is 16 bits; a constant is int or unsigned int.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace keldra {

struct Compiler;

struct ConstValue {
  int value = 0;             // -32768..32767 for int, 0..65535 for unsigned
  bool is_unsigned = false;
};

struct EnumConstant {
  std::string name;
  ConstValue value;
};

struct ConstExprState {
  // Enum constants in the order they were declared; those of a function go when it ends.
  std::vector<EnumConstant> enums;
  std::unordered_map<std::string, size_t> enum_index;  // name -> position in enums
};

// Reads a constant expression (a conditional expression: no comma at its top level) at the
// current position, which may be on a later line. Nothing is reported: on success the position
// is after the expression; on failure it is where the expression began and `why` says what
// made it no constant ("division by zero in a constant expression", "not a constant: x", ...).
// Operands: numbers, character constants, enum constants, sizeof, casts to integer types.
bool read_constant(Compiler& c, ConstValue& out, std::string& why);
// The same for a product only (operators * / % and the unary ones), as after a "+" or "-".
bool read_constant_product(Compiler& c, ConstValue& out, std::string& why);

// The same, reporting a failure as an error at the expression; 0 then. `what` names the use
// for the message when nothing at the position looks like an expression ("case label").
ConstValue constant_expression(Compiler& c, const char* what);

// The operand of sizeof, after the word: "(" type ")", or a variable, an element (a[i], *p),
// a string or a number, in parentheses or not, which is not evaluated. False, with `why`, when
// it is none of these.
bool sizeof_operand(Compiler& c, int& size, std::string& why);

// A number or character constant as the old dialect read it (the compiler's parse_number or
// parse_char_constant), when `closer` follows it on the line: the value it always had, so that
// the text stays the same. Otherwise a constant expression; a failure is reported with
// `not_constant` when the text is no constant at all, else with its own message. False then.
bool plain_or_constant(Compiler& c, char closer, const char* not_constant, int& value);

// Enum constants: lookup by name (nullptr when none), declaration (false and reported when the
// name is taken), and removal of those declared since `mark` (the size of enums then).
const ConstValue* find_enum_constant(const Compiler& c, const std::string& name);
bool add_enum_constant(Compiler& c, const std::string& name, ConstValue value);
void cut_enum_constants(Compiler& c, size_t mark);

// At the word "enum" (already read): "[tag] { name [= constant] , ... }". Declares the
// constants; the position is after the "}" (or after the tag when no list follows). False when
// the list is malformed (reported).
bool enum_specifier(Compiler& c);

// At the head of a declaration: "enum" [tag] [ "{" ... "}" ] then ";" (true: all taken) or
// declarators, which are ints: "int " takes the enum's place in the line and false is returned
// for the declaration to be read as usual. False with nothing taken when no enum is here.
bool enum_declaration(Compiler& c);

}  // namespace keldra
