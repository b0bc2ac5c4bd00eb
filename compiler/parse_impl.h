// The parser's own state and the functions its files share; read by parse*.cpp only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "tree.h"

namespace keldra {

struct Compiler;

namespace parse {

// Declared here so that they win over the old front end's names of the same spelling.
using tree::Expr;
using tree::Function;
using tree::Init;
using tree::Member;
using tree::Object;
using tree::Op;
using tree::Param;
using tree::Pos;
using tree::Record;
using tree::Stmt;
using tree::StmtKind;
using tree::Storage;
using tree::Tok;
using tree::Token;
using tree::TopItem;
using tree::Type;
using tree::TypeKind;
using tree::TypeTable;
using tree::Unit;
using tree::common_type;
using tree::promoted;
using tree::same_type;
using tree::type_name;

// Nesting of expressions, statements and declarators, as the manual documents.
constexpr int MAX_NESTING = 400;
constexpr int MAX_OBJECT_SIZE = 32767;  // bytes: sizes and offsets are 16-bit signed

struct Symbol {
  enum Kind : uint8_t { ObjectSym, FunctionSym, TypedefSym, EnumConstSym } kind = ObjectSym;
  Object* object = nullptr;
  Function* function = nullptr;
  const Type* type = nullptr;  // typedef: the type; enum constant: int
  int64_t value = 0;           // enum constant
};

struct Tag {
  const Type* type = nullptr;  // struct, union or the enum type
  bool is_enum = false;
  bool is_union = false;
};

struct Scope {
  std::unordered_map<std::string, Symbol> names;
  std::unordered_map<std::string, Tag> tags;
};

struct LabelUse {
  Pos defined_at;
  bool defined = false;
  Pos first_goto;
  bool used = false;
};

// What the declaration specifiers of a declaration said.
struct Specs {
  const Type* type = nullptr;
  Storage storage = Storage::Auto;
  bool has_storage = false;
  bool is_typedef = false;
  bool implicit_int = false;  // no type word at all (old-style function, `register x`)
  bool any = false;           // at least one specifier was read
  Pos pos;
};

// One step of a declarator, applied to the type on its left in list order.
struct Derivation {
  enum Kind : uint8_t { PointerTo, ArrayOf, FunctionOf } kind = PointerTo;
  bool is_const = false, is_volatile = false;  // pointer
  int32_t count = -1;                           // array
  std::vector<Param> params;                    // function
  bool prototype = false, variadic = false;
  bool old_style = false;  // an identifier list: `params` hold the names only
  Pos pos;
};

struct Declarator {
  std::string name;
  Pos pos;
  std::vector<Derivation> steps;
  bool bad = false;
};

struct Parser {
  Compiler& c;
  Unit& u;
  TypeTable& types;
  const std::vector<Token>& toks;
  size_t i = 0;

  int errors = 0;
  bool panic = false;       // an error was reported in this construct: quiet until recovery
  bool stopped = false;     // the error limit was reached
  bool uses_long = false;   // the file says `long` or writes an L suffix
  bool const_context = false;  // numbers take C's types while a constant is worked out
  int depth = 0;            // expressions, declarators and statements being read
  bool depth_reported = false;

  std::vector<Scope> scopes;  // [0] is the file
  Function* fn = nullptr;     // the function being defined
  std::unordered_map<std::string, LabelUse> labels;
  std::vector<Stmt*> switches;
  int loops = 0;
  int anonymous_records = 0;

  Parser(Compiler& compiler, Unit& unit, const std::vector<Token>& tokens)
      : c(compiler), u(unit), types(unit.types), toks(tokens) {}

  // --- tokens
  const Token& tok(size_t ahead = 0) const {
    size_t k = i + ahead;
    return k < toks.size() ? toks[k] : toks.back();
  }
  Pos pos() const { return tok().pos; }
  bool at_end() const { return tok().kind == Tok::End; }
  bool is(const char* p, size_t ahead = 0) const {
    const Token& t = tok(ahead);
    return t.kind == Tok::Punct && t.text == p;
  }
  bool is_word(const char* w, size_t ahead = 0) const {
    const Token& t = tok(ahead);
    return t.kind == Tok::Ident && t.text == w;
  }
  bool accept(const char* p) {
    if (!is(p)) return false;
    ++i;
    return true;
  }
  bool accept_word(const char* w) {
    if (!is_word(w)) return false;
    ++i;
    return true;
  }
  void advance() {
    if (!at_end()) ++i;
  }
  // Reports "missing X" at the token that stands instead, unless already in error.
  bool expect(const char* p, const char* message);

  // --- messages
  void error_at(const Pos& where, const std::string& message);
  void warning_at(const Pos& where, const std::string& message);
  // Skips to the end of the construct in error: after the next `;` at this depth, or before
  // the `}` that closes the block the error is in; clears the panic.
  void recover();
  // After a construct: recovers when it is in error and did not reach its `;`.
  void settle() {
    if (!panic) return;
    if (i > 0 && toks[i - 1].kind == Tok::Punct && (toks[i - 1].text == ";" || toks[i - 1].text == "}"))
      panic = false;
    else
      recover();
  }
  bool enter(const Pos& where);  // false (reported once) past MAX_NESTING
  void leave() { --depth; }

  // --- scopes
  Symbol* lookup(const std::string& name);
  Symbol* lookup_here(const std::string& name) { auto& m = scopes.back().names; auto it = m.find(name); return it == m.end() ? nullptr : &it->second; }
  Tag* lookup_tag(const std::string& name, bool here_only);
  bool is_typedef_name(size_t ahead = 0);
  void push_scope() { scopes.emplace_back(); }
  void pop_scope() { scopes.pop_back(); }
  bool at_file_scope() const { return scopes.size() == 1; }

  // --- declarations (parse_decl.cpp)
  bool starts_declaration(size_t ahead = 0);
  bool declaration_specifiers(Specs& s, bool allow_storage);
  bool declarator(Declarator& d, bool abstract_allowed, bool name_required);
  const Type* apply(const Type* base, const Declarator& d, bool is_param);
  const Type* read_type_name();  // `(type)` of casts and sizeof, after the `(`
  void external_declaration();
  void local_declaration(std::vector<Stmt*>& out);
  void directive(const Token& t);
  Object* declare_object(const std::string& name, const Type* type, Storage st, const Pos& p,
                         bool defines);
  Function* declare_function(const std::string& name, const Type* type, bool is_static,
                             const Pos& p);
  Function* implicit_function(const std::string& name, const Pos& p);
  void function_definition(Function* f, const Declarator& d, const Specs& s);
  int64_t constant_int(Expr* e, const char* what);

  // --- initialisers (parse_init.cpp)
  std::unique_ptr<Init> initializer(const Type* type, bool static_storage);
  const Type* complete_from_init(const Type* type, const Init& init);

  // --- expressions (parse_expr.cpp)
  Expr* expression();  // with the comma
  Expr* assignment();
  Expr* conditional();
  Expr* constant_expression();
  Expr* convert(Expr* e, const Type* to);  // an implicit conversion: a Cast unless already so
  Expr* assign_convert(Expr* e, const Type* to, const char* what);
  Expr* value(Expr* e);       // checks an operand is a value (not void)
  Expr* scalar(Expr* e, const char* what);
  Expr* error_expr(const Pos& p);
  Expr* number(int64_t v, const Type* t, const Pos& p);
  bool is_null_constant(const Expr* e) const;
  bool is_lvalue(const Expr* e) const;

  // --- statements (parse_stmt.cpp)
  Stmt* statement();
  Stmt* compound(bool new_scope);
  void check_labels();
};

}  // namespace parse
}  // namespace keldra
