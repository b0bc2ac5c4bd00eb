// Function definitions and statements.
//
// Stack depth: every control statement records sp_offset when it begins (sp_mark). Blocks
// do not release their locals at "}"; the enclosing statement releases to its mark. Paths
// that jump back (the next round of a loop, a case label reached by falling through) or out
// (break, continue, return) are brought to the depth their target expects first.
#include "statements.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "compiler.h"

namespace keldra {

namespace {

void nested_statement(Compiler& c, bool body);

int& sp(Compiler& c) { return c.codegen.sp_offset; }

void release_to(Compiler& c, int depth) { sp(c) = gen_adjust_stack(c, depth); }

// An entry of the loop-and-switch stack. When the stack is full the statement still
// compiles with its own labels but is not visible to break, continue or case.
class LoopScope {
 public:
  LoopScope(Compiler& c, int kind) : c_(c) {
    initial.locals_mark = static_cast<int>(c.symbols.local_table.size());
    initial.sp_mark = c.codegen.sp_offset;
    initial.kind = kind;
  }
  // Pushes the entry once its labels are set.
  void push() {
    auto& loops = c_.statements.loops;
    if (loops.size() >= static_cast<size_t>(LOOP_STACK_SIZE)) {
      compile_error(c_, "too many active whiles");
      return;
    }
    loops.push_back(initial);
    index_ = static_cast<int>(loops.size()) - 1;
  }
  LoopEntry& entry() {
    auto& loops = c_.statements.loops;
    if (index_ >= 0 && static_cast<size_t>(index_) < loops.size()) return loops[index_];
    return initial;
  }
  void pop() {
    initial = entry();
    auto& loops = c_.statements.loops;
    if (index_ >= 0 && static_cast<size_t>(index_) + 1 == loops.size()) loops.pop_back();
    index_ = -1;
  }
  // Cuts the block's locals and releases its stack at the statement's exit.
  void finish() {
    LoopEntry& e = entry();
    cut_locals(c_, e.locals_mark);
    release_to(c_, e.sp_mark);
    pop();
  }
  LoopEntry initial;  // the entry as the statement set it up; used when it could not be pushed

 private:
  Compiler& c_;
  int index_ = -1;
};

// condition = "(" expression ")"; jumps to label when the value is (not) zero
void condition(Compiler& c, int label, bool when_true) {
  need_bracket(c, "(");
  expression(c, true);
  need_bracket(c, ")");
  gen_test_jump(c, label, when_true);
}

// if = "if" condition statement [ "else" statement ]
void if_statement(Compiler& c) {
  const size_t locals = c.symbols.local_table.size();
  const int depth = sp(c);
  const int on_false = new_label(c);
  condition(c, on_false, false);
  statement(c, false);
  release_to(c, depth);
  cut_locals(c, locals);
  if (match_word(c, "else")) {
    const int end = new_label(c);
    gen_jump(c, end);
    define_label(c, on_false);
    statement(c, false);
    release_to(c, depth);
    cut_locals(c, locals);
    define_label(c, end);
  } else {
    define_label(c, on_false);
  }
}

// while = "while" condition statement
void while_statement(Compiler& c) {
  LoopScope loop(c, LOOP_WHILE);
  loop.initial.test_label = new_label(c);
  loop.initial.exit_label = new_label(c);
  loop.push();
  const LoopEntry e = loop.entry();
  define_label(c, e.test_label);
  condition(c, e.exit_label, false);
  statement(c, false);
  release_to(c, e.sp_mark);  // the body's locals, before the next round
  gen_jump(c, e.test_label);
  define_label(c, e.exit_label);
  loop.finish();
}

// do = "do" statement "while" condition
void do_statement(Compiler& c) {
  LoopScope loop(c, LOOP_DO);
  loop.initial.body_label = new_label(c);
  loop.initial.test_label = new_label(c);
  loop.initial.exit_label = new_label(c);
  loop.push();
  const LoopEntry e = loop.entry();
  define_label(c, e.body_label);
  statement(c, false);
  if (!match_word(c, "while")) {
    compile_error(c, "missing while");
    loop.pop();
    return;
  }
  // the condition runs at the loop's own depth, as continue expects
  release_to(c, e.sp_mark);
  cut_locals(c, e.locals_mark);
  define_label(c, e.test_label);
  condition(c, e.body_label, true);
  define_label(c, e.exit_label);
  loop.finish();
}

void for_rest(Compiler& c, bool declared);

// for = "for" "(" [ declaration | expression ] ";" [ expression ] ";" [ expression ] ")"
//       statement; a declaration's names live to the end of the statement
void for_statement(Compiler& c) {
  skip_blanks(c);
  if (line_at_type_words(c, true)) {
    match_text(c, "(");
    const size_t locals = c.symbols.local_table.size();
    const int depth = sp(c);
    local_declaration(c);
    for_rest(c, true);
    release_to(c, depth);
    cut_locals(c, locals);
    return;
  }
  for_rest(c, false);
}

void for_rest(Compiler& c, bool declared) {
  LoopScope loop(c, LOOP_FOR);
  loop.initial.test_label = new_label(c);
  loop.initial.incr_label = new_label(c);
  loop.initial.body_label = new_label(c);
  loop.initial.exit_label = new_label(c);
  loop.push();
  const LoopEntry labels = loop.entry();
  if (!declared) need_bracket(c, "(");
  if (!declared && !match_text(c, ";")) {
    expression(c, true, true);
    need_semicolon(c);
  }
  define_label(c, labels.test_label);
  if (match_text(c, ";")) {
    loop.entry().test_label = labels.body_label;
  } else {
    expression(c, true);
    gen_test_jump(c, labels.body_label, true);
    gen_jump(c, labels.exit_label);
    need_semicolon(c);
  }
  define_label(c, labels.incr_label);
  if (match_text(c, ")")) {
    loop.entry().incr_label = loop.entry().test_label;
  } else {
    expression(c, true, true);
    need_bracket(c, ")");
    gen_jump(c, loop.entry().test_label);
  }
  define_label(c, labels.body_label);
  statement(c, false);
  release_to(c, labels.sp_mark);  // the body's locals, before the next round
  gen_jump(c, loop.entry().incr_label);
  define_label(c, labels.exit_label);
  loop.finish();
}

// The case table: value, label pairs four to a line, then the default label and 0.
void write_case_table(Compiler& c, const LoopEntry& e) {
  StatementState& st = c.statements;
  define_label(c, e.body_label);
  const size_t count = st.case_values.size();
  for (size_t i = static_cast<size_t>(e.test_label); i < count; i += 4) {
    write_dw(c);
    for (size_t j = i; j < count && j < i + 4; ++j) {
      if (j > i) out_char(c, ',');
      out_decimal(c, st.case_values[j]);
      out_char(c, ',');
      out_label(c, st.case_labels[j]);
    }
    out_newline(c);
  }
  write_dw(c);
  out_label(c, e.incr_label);
  out_text(c, ",0\n");
}

// switch = "switch" "(" expression ")" statement
void switch_statement(Compiler& c) {
  StatementState& st = c.statements;
  LoopScope loop(c, LOOP_SWITCH);
  loop.initial.test_label = static_cast<int>(st.case_values.size());
  loop.initial.body_label = new_label(c);
  loop.initial.exit_label = new_label(c);
  loop.initial.incr_label = loop.initial.exit_label;
  loop.push();
  const LoopEntry start = loop.entry();
  gen_case_table_address(c, start.body_label);
  gen_push(c);
  need_bracket(c, "(");
  expression(c, true);
  need_bracket(c, ")");
  sp(c) += 2;  // the dispatcher takes the table address off the stack
  gen_case_jump(c);
  skip_blanks(c);
  st.switch_body = cur_char(c) == '{';
  statement(c, false);
  st.switch_body = false;
  const LoopEntry e = loop.entry();
  release_to(c, e.sp_mark);
  gen_jump(c, e.exit_label);
  write_case_table(c, e);
  define_label(c, e.exit_label);
  cut_locals(c, e.locals_mark);
  release_to(c, e.sp_mark);
  if (st.case_values.size() > static_cast<size_t>(e.test_label)) {
    st.case_values.resize(e.test_label);
    st.case_labels.resize(e.test_label);
  }
  loop.pop();
}

// The innermost switch, or null after reporting why there is none.
LoopEntry* active_switch(Compiler& c) {
  auto& loops = c.statements.loops;
  if (loops.empty()) compile_error(c, "no active do/for/while/switch");
  if (loops.empty() || loops.back().kind != LOOP_SWITCH) {
    compile_error(c, "no active switch");
    return nullptr;
  }
  return &loops.back();
}

// The dispatcher reaches a case label at the switch's own depth; falling into it from a
// block with locals must arrive there too.
void settle_at_case(Compiler& c, const LoopEntry& e) {
  if (sp(c) == e.sp_mark) return;
  release_to(c, e.sp_mark);
  cut_locals(c, e.locals_mark);
}

// case = "case" constant ":"
void case_label(Compiler& c) {
  LoopEntry* e = active_switch(c);
  if (!e) return;
  int value = 0;
  plain_or_constant(c, ':', "bad case label", value);
  StatementState& st = c.statements;
  // The dispatcher compares 16-bit words, so 65536 is the same case as 0.
  const auto same = [value](int other) { return ((other ^ value) & 0xFFFF) == 0; };
  if (std::any_of(st.case_values.begin() + e->test_label, st.case_values.end(), same))
    compile_error(c, "duplicate case value");
  if (st.case_values.size() >= static_cast<size_t>(CASE_TABLE_SIZE)) {
    compile_error(c, "too many case labels");
  } else {
    settle_at_case(c, *e);
    const int label = new_label(c);
    st.case_values.push_back(value);
    st.case_labels.push_back(label);
    define_label(c, label);
  }
  if (!match_text(c, ":")) compile_error(c, "missing colon");
}

// default = "default" ":"
void default_label(Compiler& c) {
  LoopEntry* e = active_switch(c);
  if (!e) return;
  if (e->incr_label != e->exit_label) compile_error(c, "duplicate default");
  settle_at_case(c, *e);
  e->incr_label = new_label(c);
  define_label(c, e->incr_label);
  if (!match_text(c, ":")) compile_error(c, "missing colon");
}

void break_statement(Compiler& c) {
  auto& loops = c.statements.loops;
  if (loops.empty()) {
    compile_error(c, "no active do/for/while/switch");
    return;
  }
  const LoopEntry& e = loops.back();
  gen_adjust_stack(c, e.sp_mark);
  gen_jump(c, e.exit_label);
}

void continue_statement(Compiler& c) {
  auto& loops = c.statements.loops;
  for (auto it = loops.rbegin(); it != loops.rend(); ++it) {
    if (it->kind == LOOP_SWITCH) continue;
    gen_adjust_stack(c, it->sp_mark);
    gen_jump(c, it->kind == LOOP_FOR ? it->incr_label : it->test_label);
    return;
  }
  compile_error(c, "no active do/for/while");
}

// return = "return" [ expression ]
void return_statement(Compiler& c) {
  if (!end_of_statement(c)) {
    if (c.ctypes.void_function) compile_error(c, "return with a value in a function returning void");
    expression(c, true);
    if (c.ctypes.ret_type == TY_CHAR)
      c.ctypes.ret_variant == V_SIGNED_CHAR ? gen_sign_extend(c) : gen_truncate_char(c);
  }
  // returns reach the exit code at the outermost block's depth
  gen_adjust_stack(c, c.statements.body_depth);
  gen_jump(c, c.statements.ret_label);
  c.statements.returned = true;
}

// goto = "goto" name ";" ; a jump that lands at another stack depth adjusts it on the way
void goto_statement(Compiler& c) {
  std::string name;
  if (!read_symbol_name(c, name)) {
    compile_error(c, "goto: a label name expected");
    return;
  }
  GotoLabel& g = c.statements.goto_labels[name];
  if (g.label == 0) {
    g.label = new_label(c);
    g.line = c.input.src_line_no;
  }
  if (g.defined) {
    gen_adjust_stack(c, g.depth);
    gen_jump(c, g.label);
    return;
  }
  const int own = new_label(c);
  g.early.push_back({own, sp(c)});
  gen_jump(c, own);
}

// label = name ":" statement
void goto_label(Compiler& c, const std::string& name) {
  GotoLabel& g = c.statements.goto_labels[name];
  if (g.defined) {
    compile_error(c, "label " + name + " defined twice");
    return;
  }
  if (g.label == 0) g.label = new_label(c);
  g.defined = true;
  g.depth = sp(c);
  const bool adjust = std::any_of(g.early.begin(), g.early.end(),
                                  [&](const GotoLabel::Early& e) { return e.depth != g.depth; });
  if (adjust) {
    gen_jump(c, g.label);  // the way in from above passes the adjustments
    for (const GotoLabel::Early& e : g.early) {
      if (e.depth == g.depth) continue;
      define_label(c, e.label);
      sp(c) = e.depth;
      release_to(c, g.depth);
      gen_jump(c, g.label);
    }
  }
  for (const GotoLabel::Early& e : g.early)
    if (e.depth == g.depth) define_label(c, e.label);
  g.early.clear();
  define_label(c, g.label);
}

// A name and ":" (not "::") begin the statement: a label.
bool label_ahead(Compiler& c, std::string& name) {
  skip_blanks(c);
  const InputState& in = c.input;
  size_t i = in.src_pos;
  const std::string& line = in.src_line;
  if (i >= line.size() || !is_letter(source_char(line[i]))) return false;
  while (i < line.size() && is_alnum(source_char(line[i]))) ++i;
  name = line.substr(in.src_pos, i - in.src_pos);
  while (i < line.size() && is_blank(source_char(line[i]))) ++i;
  if (i >= line.size() || line[i] != ':' || (i + 1 < line.size() && line[i + 1] == ':'))
    return false;
  c.input.src_pos = i + 1;
  return true;
}

// At the end of a function: gotos whose label never came.
void check_goto_labels(Compiler& c) {
  for (const auto& [name, g] : c.statements.goto_labels)
    if (!g.defined)
      compile_error(c, "goto " + name + " (line " + std::to_string(g.line) +
                           "): no label " + name + " in this function");
  c.statements.goto_labels.clear();
}

// "goto" and a name: a variable named goto stays one.
bool goto_ahead(Compiler& c) {
  skip_blanks(c);
  const InputState& in = c.input;
  const std::string& line = in.src_line;
  size_t i = in.src_pos;
  if (line.compare(i, 4, "goto") != 0) return false;
  i += 4;
  if (i >= line.size() || !is_blank(source_char(line[i]))) return false;
  while (i < line.size() && is_blank(source_char(line[i]))) ++i;
  return i < line.size() && is_letter(source_char(line[i]));
}

// The line goes on with a local declaration.
bool starts_declaration(Compiler& c) {
  static const char* const kWords[] = {"int", "char", "register", "auto", "static"};
  skip_blanks(c);
  if (at_type_words(c) || at_word(c, "typedef")) return true;
  const InputState& in = c.input;
  const std::string_view line(in.src_line);
  const std::string_view at = in.src_pos < line.size() ? line.substr(in.src_pos) : "";
  for (const char* w : kWords) {
    const std::string_view word(w);
    if (at.substr(0, word.size()) == word && (at.size() == word.size() || !is_alnum(at[word.size()])))
      return true;
  }
  return false;
}

// compound = "{" { local_declaration } { statement } "}"
void compound_statement(Compiler& c, bool body) {
  StatementState& st = c.statements;
  ++st.brace_depth;
  const size_t typedefs_mark = c.ctypes.block_typedefs.size();
  const size_t outer_typedefs = std::exchange(c.ctypes.block_typedefs_mark, typedefs_mark);
  bool declarations = true;
  const bool switch_body = std::exchange(st.switch_body, false);
  for (;;) {
    const bool closing = match_text(c, "}");
    if (!closing && cur_char(c) == 0 && main_at_end(c)) return;  // the depth stays raised
    if (declarations && !closing && switch_body && starts_declaration(c)) {
      compile_error(c, "no declarations at the head of a switch body: declare them before the switch");
      clear_line(c);
      continue;
    }
    if (!closing && declarations && enum_declaration(c)) continue;
    if (!closing &&
        check_unsupported_forms(c, declarations ? Place::DECLARATIONS : Place::STATEMENT))
      continue;
    if (declarations && (closing || !local_declaration(c))) {
      declarations = false;
      switch_to_code(c);
      if (body) st.body_depth = sp(c);
    }
    if (closing) break;
    if (!declarations) statement(c, false);
  }
  end_block_typedefs(c, typedefs_mark);
  c.ctypes.block_typedefs_mark = outer_typedefs;
  --st.brace_depth;
}

struct StatementWord {
  const char* word;
  void (*compile)(Compiler&);
  bool semicolon;
};

constexpr StatementWord kStatementWords[] = {
    {"if", if_statement, false},         {"while", while_statement, false},
    {"switch", switch_statement, false}, {"do", do_statement, true},
    {"for", for_statement, false},       {"return", return_statement, true},
    {"break", break_statement, true},    {"continue", continue_statement, true},
};

void simple_statement(Compiler& c) {
  for (const StatementWord& w : kStatementWords) {
    if (!match_word(c, w.word)) continue;
    w.compile(c);
    if (w.semicolon) need_semicolon(c);
    return;
  }
  if (match_text(c, ";")) return;
  std::string label;
  if (goto_ahead(c)) {
    match_word(c, "goto");
    goto_statement(c);
    need_semicolon(c);
  } else if (match_word(c, "case")) {
    case_label(c);
    statement(c, false);
  } else if (match_word(c, "default")) {
    default_label(c);
    statement(c, false);
  } else if (match_text(c, "#asm")) {
    do_asm(c);
  } else if (match_text(c, "{")) {
    compound_statement(c, false);
  } else if (label_ahead(c, label)) {
    goto_label(c, label);
    skip_blanks(c);
    if (cur_char(c) != '}') statement(c, false);
  } else {
    expression(c, true, true);
    need_semicolon(c);
  }
}

// A parameter declaration line of element type `type`; returns the bytes it declared.
int parameter_line(Compiler& c, int type, int total, int declared) {
  const int start = declared;
  while (declared < total) {
    bool pointer = match_text(c, "*");
    std::string name;
    const bool named = read_symbol_name(c, name);
    if (!named) compile_error(c, "illegal symbol name");
    if (match_text(c, "[")) {
      while (!end_of_statement(c))
        if (read_char(c) == ']') break;
      pointer = true;
    }
    if (named) {
      SymbolEntry* e = find_local(c, name);
      if (!e) {
        compile_error(c, "expecting argument name");
      } else if (e->ident != ID_UNDECLARED) {
        report_redefinition(c, name);  // a second declaration would move it again
      } else {
        e->ident = pointer ? ID_POINTER : ID_VARIABLE;
        e->type = type;
        e->offset = total - e->offset - 2;
      }
    }
    declared += 2;
    if (end_of_statement(c)) break;
    if (!match_text(c, ",")) compile_error(c, "expected comma");
  }
  return declared - start;
}

}  // namespace

namespace {

// The K&R type lines of the parameters named in the parentheses.
void parameter_declarations(Compiler& c) {
  const int total = c.statements.param_bytes;
  int declared = 0;
  while (declared < total) {
    int type;
    if (match_word(c, "register")) {
      type = match_word(c, "char") ? TY_CHAR : TY_INT;
      if (type == TY_INT) match_word(c, "int");
    } else if (match_word(c, "char")) {
      type = TY_CHAR;
    } else if (match_word(c, "int")) {
      type = TY_INT;
    } else {
      compile_error(c, "wrong number args");
      break;
    }
    declared += parameter_line(c, type, total, declared);
    need_semicolon(c);
  }
}

// The line that names the function, for check_function_size.
void remember_head(Compiler& c, const std::string& name) {
  StatementState& st = c.statements;
  st.head_text = c.input.src_line;
  st.head_line = c.input.src_line_no;
  st.head_name = name;
}

// A function the assembler will refuse as too large is reported at the line that names it.
void check_function_size(Compiler& c) {
  if (c.codegen.proc_bytes <= PROC_CODE_LIMIT) return;
  StatementState& st = c.statements;
  InputState& in = c.input;
  const std::string line = std::exchange(in.src_line, st.head_text);
  const int line_no = std::exchange(in.src_line_no, st.head_line);
  const size_t pos = std::exchange(in.src_pos, 0);
  compile_error(c, "function " + st.head_name + ": its code passes 8 KB (at least " +
                       std::to_string(c.codegen.proc_bytes) +
                       " bytes), more than the assembler takes: split it into smaller functions");
  in.src_line = line;
  in.src_line_no = line_no;
  in.src_pos = pos;
}

// From the pushed last argument to ".endp".
void function_body(Compiler& c) {
  StatementState& st = c.statements;
  // the last argument arrives in the primary; its offset already counts this push
  if (st.param_count != 0) gen_push_arg(c, 0);
  st.returned = false;
  statement(c, true);
  // Blocks nested in the outermost one keep their locals to the end; a return left from
  // the outermost depth, so the way through the end must arrive there too.
  if (st.returned) release_to(c, st.body_depth);
  check_goto_labels(c);
  cut_enum_constants(c, st.enums_mark);
  define_label(c, st.ret_label);
  gen_adjust_stack(c, st.param_bytes);
  gen_return(c);
  flush_queue(c);
  check_function_size(c);
  out_text(c, "\t.endp\n\n");
  sp(c) = 0;
  cut_locals(c, 0);
  st.loops.clear();
  st.case_values.clear();
  st.case_labels.clear();
  c.ctypes.void_function = false;
  c.ctypes.ret_type = TY_INT;
  c.ctypes.ret_variant = V_PLAIN;
}

// Enters the function's name and writes its head, up to the parameters.
void function_head(Compiler& c, const std::string& name, bool paren_read = false) {
  StatementState& st = c.statements;
  if (SymbolEntry* e = find_global(c, name)) {
    if (e->ident != ID_FUNCTION || (e->offset & 0xFF) == 4)
      report_redefinition(c, name);
    else
      e->offset = 4;
  } else {
    add_global(c, name, ID_FUNCTION, TY_INT, 4, SC_PUBLIC);
  }
  if (!paren_read && !match_text(c, "(")) compile_error(c, "missing open paren");
  flush_queue(c);
  if (!paren_read) remember_head(c, name);
  c.codegen.proc_bytes = 0;
  out_text(c, "\t.proc ");
  out_name(c, name);
  out_newline(c);
  if (name == "main") c.ctypes.main_entry = c.output.size();

  cut_locals(c, 0);
  st.loops.clear();
  st.case_values.clear();
  st.case_labels.clear();
  st.goto_labels.clear();
  st.enums_mark = c.const_expr.enums.size();
  st.param_bytes = 0;
  st.param_count = 0;
}

// K&R names in the parentheses, up to ")".
void parameter_names(Compiler& c) {
  StatementState& st = c.statements;
  for (;;) {
    if (match_text(c, ")") || end_of_statement(c)) break;
    std::string param;
    if (!read_symbol_name(c, param)) {
      compile_error(c, "illegal argument name");
      skip_token(c);
    } else if (find_local(c, param)) {
      report_redefinition(c, param);
    } else {
      add_local(c, param, ID_UNDECLARED, TY_NONE, st.param_bytes, SC_AUTO);
      st.param_bytes += 2;
      ++st.param_count;
    }
    skip_blanks(c);
    if (cur_char(c) != ')' && !match_text(c, ",")) compile_error(c, "expected comma");
  }
}

struct Parameter {
  std::string name;
  BaseType btype;
  bool pointer = false;
  int code = 0;  // its type, as type_code makes it
};

// A typed parameter list after "(", to ")": false when it is a K&R list of names (nothing read).
bool typed_parameters(Compiler& c, std::vector<Parameter>& params, Prototype& p) {
  skip_blanks(c);
  if (match_text(c, ")")) return true;  // "()": the number is not said
  if (!at_type_words(c) && cur_char(c) != '.') return false;
  p.params = 0;
  for (;;) {
    if (match_text(c, "...")) {
      p.variadic = true;
    } else {
      Parameter q;
      if (!parse_type_words(c, q.btype)) {
        compile_error(c, "parameter type expected");
        skip_token(c);
      }
      int stars = q.btype.stars;
      while (match_text(c, "*")) ++stars;
      read_symbol_name(c, q.name);  // a prototype may leave it out
      if (match_text(c, "[")) {
        while (!end_of_statement(c))
          if (read_char(c) == ']') break;
        ++stars;
      }
      q.pointer = stars > 0;
      q.code = type_code(q.btype, stars);
      if (stars > 1) {  // a pointer to pointers reads words
        q.btype.type = TY_INT;
        q.btype.variant = V_PLAIN;
      }
      const bool void_list = q.btype.is_void && stars == 0;
      if (void_list && (p.params > 0 || !q.name.empty() || cur_char(c) != ')'))
        compile_error(c, "void parameter: (void) alone means no parameters");
      if (!void_list) {
        params.push_back(q);
        p.param_codes.push_back(q.code);
        ++p.params;
      }
    }
    skip_blanks(c);
    if (match_text(c, ")")) break;
    if (!match_text(c, ",") || end_of_statement(c)) {
      compile_error(c, "expected comma");
      need_bracket(c, ")");
      break;
    }
  }
  return true;
}

}  // namespace

// function = name "(" [ name { "," name } ] ")" { type parameter_line ";" } compound
void function_definition(Compiler& c) {
  StatementState& st = c.statements;
  st.ret_label = new_label(c);
  std::string name;
  if (!read_symbol_name(c, name)) {
    compile_error(c, "illegal function or declaration");
    clear_line(c);
    return;
  }
  const size_t at = c.input.src_pos;
  if (line_at_type_words(c, true)) {
    // typed parameters without a return type: int, as in old C
    FunctionType ret;
    typed_function(c, name, ret, true);
    return;
  }
  c.input.src_pos = at;
  function_head(c, name);
  parameter_names(c);
  sp(c) = 0;
  st.body_depth = 0;
  parameter_declarations(c);
  function_body(c);
}

bool typed_function(Compiler& c, const std::string& name, const FunctionType& ret,
                    bool label_taken) {
  StatementState& st = c.statements;
  remember_head(c, name);
  match_text(c, "(");
  std::vector<Parameter> params;
  Prototype p;
  p.returns_void = ret.btype.is_void && ret.stars == 0;
  p.ret_variant = ret.stars == 0 ? ret.btype.variant : V_PLAIN;
  p.ret_code = type_code(ret.btype, ret.stars);
  if (ret.stars > 0) {
    p.ret_pointee = ret.stars > 1 ? TY_INT : ret.btype.type;
    p.ret_pointee_variant = ret.stars > 1 ? V_PLAIN : ret.btype.variant;
  }
  const bool typed = typed_parameters(c, params, p);
  skip_blanks(c);
  if (typed && (cur_char(c) == ';' || cur_char(c) == ',')) {
    declare_prototype(c, name, p);
    if (!find_global(c, name)) add_global(c, name, ID_FUNCTION, TY_INT, 0, SC_PUBLIC);
    return false;
  }
  if (!label_taken) st.ret_label = new_label(c);
  function_head(c, name, true);
  sp(c) = 0;
  st.body_depth = 0;
  if (!typed) {
    parameter_names(c);
    parameter_declarations(c);
  } else {
    p.defined = true;
    declare_prototype(c, name, p);
    std::vector<SymbolEntry*> entered;
    for (const Parameter& q : params) {
      if (q.name.empty()) {
        compile_error(c, "parameter name missing in a function definition");
        continue;
      }
      if (find_local(c, q.name)) {
        report_redefinition(c, q.name);
        continue;
      }
      SymbolEntry* e =
          add_local(c, q.name, q.pointer ? ID_POINTER : ID_VARIABLE, q.btype.type, 0, SC_AUTO);
      if (!e) continue;
      e->variant = q.btype.variant;
      e->offset = st.param_bytes;
      entered.push_back(e);
      st.param_bytes += 2;
      ++st.param_count;
    }
    for (SymbolEntry* e : entered) e->offset = st.param_bytes - e->offset - 2;
  }
  c.ctypes.void_function = p.returns_void;
  c.ctypes.ret_type = ret.stars == 0 && !ret.btype.is_void ? ret.btype.type : TY_INT;
  c.ctypes.ret_variant = ret.stars == 0 ? ret.btype.variant : V_PLAIN;
  function_body(c);
  return true;
}

void statement(Compiler& c, bool body) {
  StatementState& st = c.statements;
  if (st.depth >= STATEMENT_NESTING_LIMIT) {
    if (!st.depth_reported) compile_error(c, "statements too deeply nested");
    st.depth_reported = true;
    skip_token(c);
    return;
  }
  if (!body && check_unsupported_forms(c, Place::STATEMENT)) return;
  ++st.depth;
  nested_statement(c, body);
  if (--st.depth == 0) st.depth_reported = false;
}

namespace {

// statement = compound | simple
void nested_statement(Compiler& c, bool body) {
  if (body) {
    if (match_text(c, "{")) {
      compound_statement(c, true);
      return;
    }
    compile_error(c, "function requires compound statement");
  }
  if (match_text(c, "{"))
    compound_statement(c, false);
  else
    simple_statement(c);
}

}  // namespace

}  // namespace keldra
