// The type words of modern declarations, function prototypes and the initial values of globals.
#include "ctypes.h"

#include <algorithm>
#include <cstring>

#include "compiler.h"

namespace keldra {

namespace {

// The name at the current position, without taking it.
std::string peek_name(Compiler& c) {
  // skip_blanks does take the blanks, so only the name is left in place. Each byte is masked to
  // its low 7 bits before it is classified. An empty string means no letter starts the text here.
  skip_blanks(c);
  const InputState& in = c.input;
  size_t end = in.src_pos;
  if (end >= in.src_line.size() || !is_letter(in.src_line[end] & 0x7f)) return {};
  while (end < in.src_line.size() && is_alnum(in.src_line[end] & 0x7f)) ++end;
  return in.src_line.substr(in.src_pos, end - in.src_pos);
}

bool is_type_word(const std::string& w) {
  return w == "unsigned" || w == "signed" || w == "int" || w == "char" || w == "void" ||
         w == "const" || w == "enum";
}

// A typedef name, unless a local variable hides it.
const BaseType* typedef_named(Compiler& c, const std::string& name) {
  // A local of the same name hides the typedef, so inside its scope that word reads as the
  // variable.
  const auto it = c.ctypes.typedefs.find(name);
  if (it == c.ctypes.typedefs.end() || find_local(c, name)) return nullptr;
  return &it->second;
}

}  // namespace

// Scans with a private index on the current line only, so a "(" or a first letter on a later line
// gives false. src_pos moves to the letter only for the at_type_words check and is then put back.
bool line_at_type_words(Compiler& c, bool after_paren) {
  InputState& in = c.input;
  const size_t at = in.src_pos;
  size_t p = at;
  const auto blanks = [&] {
    while (p < in.src_line.size() && is_blank(in.src_line[p] & 0x7f)) ++p;
  };
  blanks();
  if (after_paren) {
    if (p >= in.src_line.size() || in.src_line[p] != '(') return false;
    ++p;
    blanks();
  }
  if (p >= in.src_line.size() || !is_letter(in.src_line[p] & 0x7f)) return false;
  in.src_pos = p;
  const bool yes = at_type_words(c);
  in.src_pos = at;
  return yes;
}

// The blanks lambda also skips '*', so "int *f(" and "static char **g(" reach the name. Words that
// are type words, "static" or typedef names are counted; the first other word is taken as the
// name. Typedef names count here even when a local hides them.
bool function_definition_ahead(Compiler& c) {
  InputState& in = c.input;
  const std::string& line = in.src_line;
  const size_t at = in.src_pos;
  size_t p = at;
  const auto blanks = [&] {
    while (p < line.size() && (is_blank(line[p] & 0x7f) || line[p] == '*')) ++p;
  };
  const auto word = [&] {
    const size_t start = p;
    while (p < line.size() && is_alnum(line[p] & 0x7f)) ++p;
    return line.substr(start, p - start);
  };
  blanks();
  int words = 0;
  std::string name;
  for (;;) {
    blanks();
    const std::string w = word();
    if (w.empty()) break;
    if (is_type_word(w) || w == "static" || c.ctypes.typedefs.count(w)) {
      ++words;
      continue;
    }
    name = w;
    break;
  }
  blanks();
  // A definition needs at least one type word, a name and "(" right after it. "f(x)" alone or "int
  // x;" fail here.
  if (words == 0 || name.empty() || p >= line.size() || line[p] != '(') return false;
  int depth = 0;
  for (; p < line.size(); ++p) {
    if (line[p] == '(') ++depth;
    if (line[p] == ')' && --depth == 0) break;
  }
  // Parentheses are matched by depth. "int f(int a);" and "int f(void), g(void);" end at ';' or
  // ',' and are prototypes. A line ending right after ")" or inside the parameters, or going on
  // with "{" or old-style parameter declarations, counts as a definition.
  if (p >= line.size()) return true;  // the parameters go on: a definition
  ++p;
  while (p < line.size() && is_blank(line[p] & 0x7f)) ++p;
  return p >= line.size() || (line[p] != ';' && line[p] != ',');
}

bool at_word(Compiler& c, const char* word) { return peek_name(c) == word; }

bool at_type_words(Compiler& c) {
  const std::string w = peek_name(c);
  return is_type_word(w) || typedef_named(c, w) != nullptr;
}

// btype is reset first, so on false it is the default BaseType.
bool parse_type_words(Compiler& c, BaseType& btype) {
  btype = BaseType{};
  const std::string first = peek_name(c);
  if (const BaseType* t = typedef_named(c, first)) {
    c.input.src_pos += first.size();
    btype = *t;
    return true;
  }
  // Only "enum tag" is taken. For "enum {" or a bare "enum", the position goes back before the
  // word and false is returned.
  if (first == "enum") {
    // "enum tag" is int; the constants come with the list, where enum_declaration reads it
    const size_t at = c.input.src_pos;
    c.input.src_pos += first.size();
    std::string tag;
    if (read_symbol_name(c, tag)) {
      btype.type = TY_INT;
      return true;
    }
    c.input.src_pos = at;
    return false;
  }
  int is_unsigned = 0, is_signed = 0, ints = 0, chars = 0, voids = 0, consts = 0;
  for (;;) {
    if (match_word(c, "const"))
      ++consts;  // taken, not enforced: the object lies in RAM like any other
    else if (match_word(c, "unsigned"))
      ++is_unsigned;
    else if (match_word(c, "signed"))
      ++is_signed;
    else if (match_word(c, "int"))
      ++ints;  // "unsigned short int" arrives as "unsigned int int"
    else if (match_word(c, "char"))
      ++chars;
    else if (match_word(c, "void"))
      ++voids;
    else
      break;
  }
  // No type word at all: false, with nothing read beyond the blanks.
  if (is_unsigned + is_signed + ints + chars + voids + consts == 0) return false;
  // Only "const" so far: a typedef name may follow, as in "const T". Without one, the code falls
  // through, and "const x" becomes plain int.
  if (is_unsigned + is_signed + ints + chars + voids == 0) {
    const std::string after = peek_name(c);
    if (const BaseType* t = typedef_named(c, after)) {
      c.input.src_pos += after.size();
      btype = *t;
      return true;
    }
  }
  // The error is reported, but a type is still built from the words. For example, "unsigned char"
  // gets V_PLAIN, because only "signed" gives a char its own variant.
  if ((is_unsigned && is_signed) || (chars && ints) || chars > 1 ||
      (voids && is_unsigned + is_signed + ints + chars > 0) || voids > 1 || is_unsigned > 1 ||
      is_signed > 1)
    compile_error(c, "invalid combination of type words");
  if (voids) {
    btype.type = TY_CHAR;  // a void pointer steps by bytes
    btype.is_void = true;
  } else if (chars) {
    btype.type = TY_CHAR;
    btype.variant = is_signed ? V_SIGNED_CHAR : V_PLAIN;
  } else {
    btype.type = TY_INT;
    btype.variant = is_unsigned ? V_UNSIGNED : V_PLAIN;
  }
  return true;
}

void typedef_declaration(Compiler& c) {
  BaseType btype;
  if (!parse_type_words(c, btype)) {
    compile_error(c, "typedef needs a type: char, int, unsigned, signed, void or a typedef name");
    clear_line(c);
    return;
  }
  for (;;) {
    BaseType named = btype;
    while (match_text(c, "*")) ++named.stars;
    std::string name;
    if (!read_symbol_name(c, name)) {
      compile_error(c, "illegal symbol name");
      clear_line(c);
      return;
    }
    if (named.is_void && named.stars == 0) named.is_void = true;
    CTypeState& ct = c.ctypes;
    // Inside a block, the first typedef of a name in this block saves what the name meant before.
    // The name is then rebound. A second typedef of the same name in the same block goes to the
    // file-level rules below.
    if (c.statements.brace_depth > 0) {
      // a block's typedef lasts to the block's end and may hide one of an outer block
      bool own = false;
      for (size_t i = ct.block_typedefs_mark; i < ct.block_typedefs.size(); ++i)
        own = own || ct.block_typedefs[i].name == name;
      if (!own) {
        const auto old = ct.typedefs.find(name);
        TypedefUndo undo{name, old != ct.typedefs.end(), {}};
        if (undo.had) undo.before = old->second;
        ct.block_typedefs.push_back(undo);
        ct.typedefs[name] = named;
        if (!match_text(c, ",")) break;
        continue;
      }
    }
    if (const SymbolEntry* e = find_global(c, name); e && c.statements.brace_depth == 0)
      compile_error(c, name + " names a " + (e->ident == ID_FUNCTION ? "function" : "variable") +
                           " already: it cannot also name a type");
    // At file level, repeating the same type is accepted silently. A different type is reported,
    // and the first binding is kept.
    auto [it, added] = ct.typedefs.emplace(name, named);
    if (!added && (it->second.type != named.type || it->second.variant != named.variant ||
                   it->second.stars != named.stars || it->second.is_void != named.is_void))
      compile_error(c, "typedef " + name + " redefined as another type");
    if (!match_text(c, ",")) break;
  }
  need_semicolon(c);
}

// Undo records are popped newest first. So a name rebound in nested blocks gets back its outer
// meaning, and finally its file-level one or none. The mark must be the size of block_typedefs
// when the block began.
void end_block_typedefs(Compiler& c, size_t mark) {
  CTypeState& ct = c.ctypes;
  while (ct.block_typedefs.size() > mark) {
    const TypedefUndo& undo = ct.block_typedefs.back();
    if (undo.had)
      ct.typedefs[undo.name] = undo.before;
    else
      ct.typedefs.erase(undo.name);
    ct.block_typedefs.pop_back();
  }
}

const Prototype* find_prototype(const Compiler& c, const std::string& name) {
  const auto it = c.ctypes.prototypes.find(name);
  return it == c.ctypes.prototypes.end() ? nullptr : &it->second;
}

// The code is type + 4·variant + 16·stars + 128 for void pointers, and a plain void is 64. Stars
// are capped at 3, so "int ***" and "int ****" compare equal. Beyond one star the variant is
// dropped: "unsigned **" equals "int **".
int type_code(const BaseType& btype, int stars) {
  if (btype.is_void && stars == 0) return 64;
  const int type = btype.type == TY_CHAR ? TY_CHAR : TY_INT;
  // a pointer to pointers reads words: only the number of stars tells them apart
  const int variant = stars > 1 ? V_PLAIN : btype.variant;
  return type + 4 * variant + 16 * std::min(stars, 3) + (btype.is_void ? 128 : 0);
}

// Decodes a code made by type_code. A void pointer prints as "void" plus its stars, without a
// variant. The trailing blank is trimmed, so a char code with two stars gives "char **" and a
// plain int gives "int".
std::string type_text(int code) {
  if (code == 64) return "void";
  std::string text = (code & 128) ? "void" : (code % 4 == TY_CHAR ? "char" : "int");
  const int variant = code / 4 % 4;
  if (!(code & 128) && variant == V_UNSIGNED) text = "unsigned " + text;
  if (!(code & 128) && variant == V_SIGNED_CHAR) text = "signed " + text;
  text += " ";
  for (int stars = code / 16 % 4; stars > 0; --stars) text += "*";
  while (text.back() == ' ') text.pop_back();
  return text;
}

namespace {

// Gives, for example, "1 parameter" or "2 parameters and '...'".
std::string parameters_text(const Prototype& p) {
  std::string text = std::to_string(p.params) + (p.params == 1 ? " parameter" : " parameters");
  return p.variadic ? text + " and '...'" : text;
}

}  // namespace

// The first declaration of a name is stored as given. A later one is compared on what both
// declarations state: -1 codes and params mean "not said" and are not compared.
void declare_prototype(Compiler& c, const std::string& name, const Prototype& p) {
  auto [it, added] = c.ctypes.prototypes.emplace(name, p);
  if (added) return;
  Prototype& old = it->second;
  if (old.returns_void != p.returns_void || old.ret_variant != p.ret_variant)
    compile_error(c, "conflicting types for " + name + ": its return type differs from before");
  else if (old.ret_code >= 0 && p.ret_code >= 0 && old.ret_code != p.ret_code)
    compile_error(c, "conflicting types for " + name + ": it returns " + type_text(p.ret_code) +
                         " here, " + type_text(old.ret_code) + " before");
  // Only the first mismatch of the parameter list is reported: the count, then '...', then the
  // first differing parameter.
  if (old.params >= 0 && p.params >= 0 && old.params != p.params) {
    compile_error(c, "conflicting types for " + name + ": " + std::to_string(p.params) +
                         " parameters here, " + std::to_string(old.params) + " before");
  } else if (old.params >= 0 && p.params >= 0 && old.variadic != p.variadic) {
    compile_error(c, "conflicting types for " + name + ": " + parameters_text(p) + " here, " +
                         parameters_text(old) + " before");
  } else if (old.params >= 0 && p.params >= 0) {
    for (size_t k = 0; k < p.param_codes.size() && k < old.param_codes.size(); ++k) {
      if (p.param_codes[k] == old.param_codes[k]) continue;
      compile_error(c, "conflicting types for " + name + ": parameter " + std::to_string(k + 1) +
                           " is " + type_text(p.param_codes[k]) + " here, " +
                           type_text(old.param_codes[k]) + " before");
      break;
    }
  }
  // Anything the stored prototype left unsaid is filled from the new one. For example, "int f();"
  // and then "int f(int a)" gives f one parameter. The defined flag is never cleared.
  if (old.params < 0) {
    old.params = p.params;
    old.variadic = p.variadic;
    old.param_codes = p.param_codes;
  }
  if (old.ret_code < 0) old.ret_code = p.ret_code;
  old.defined |= p.defined;
}

void check_argument_count(Compiler& c, const std::string& name, int count) {
  const Prototype* p = find_prototype(c, name);
  if (!p || p->params < 0) return;
  // With no prototype or an empty "()", there is no check. A variadic prototype with 1 fixed
  // parameter called with 0 arguments reports "f takes at least 1 argument, not 0".
  if (p->variadic ? count >= p->params : count == p->params) return;
  const std::string n = std::to_string(p->params);
  compile_error(c, name + " takes " + (p->variadic ? "at least " : "") + n + " argument" +
                       (p->params == 1 ? "" : "s") + ", not " + std::to_string(count));
}

void dump_initial_values(Compiler& c) {
  CTypeState& t = c.ctypes;
  if (t.inits.empty()) return;
  // This matches dump_literal_pool's test: when neither the pool nor the const arrays opened the
  // data section, this table opens it.
  if (c.symbols.literal_pool.empty() && c.consts.arrays.empty())
    out_text(c, "\t.data\n\t.bank CONST_BANK\n\t.org $4000\n");
  // Records: RAM address, byte count, the bytes; an address of 0 ends the table.
  out_text(c, "__init_table:\n");
  for (const InitRecord& r : t.inits) {
    // The byte count covers the values given, not the elements in RAM. A char record writes each
    // item through low(), one byte each.
    const int size = r.elem_type == TY_CHAR ? 1 : 2;
    out_text(c, "\t.dw\t" + r.label + "," + std::to_string(size * r.items.size()) + "\n");
    for (const std::string& item : r.items)
      out_text(c, r.elem_type == TY_CHAR ? "\t.db\tlow(" + item + ")\n" : "\t.dw\t" + item + "\n");
  }
  out_text(c, "\t.dw\t0\n");
  // Without a recorded entry of main that still lies inside the output, the table is written but
  // nothing calls init_data.
  if (t.main_entry == std::string::npos || t.main_entry > c.output.size()) {
    warning_at_cursor(c, "initial values of globals are copied at the start of main, which this file "
                    "does not define");
    return;
  }
  // A failure shows when the file is committed.
  c.output.insert(t.main_entry,
                  "\tldx\t#low(__init_table)\n\tlda\t#high(__init_table)\n\tjsr\tinit_data\n");
}

}  // namespace keldra
