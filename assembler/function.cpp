/*
 * Keeps the user functions, which are one-line bodies, and splits the arguments of a call to one.
 * On a pass before the final one, do_func takes the line's label as the name and copies the rest
 * of the line, up to ';', as the body. It appends the function to a deque, whose existing elements
 * keep their addresses, so the bucket chain and the name index can both point into it. The index
 * keys are views of each stored name. parse_function_args fills the argument slots of one call
 * depth, and inside a body it copies \1..\9 from the enclosing call.
 */
#include "function.h"

#include "assembler.h"

namespace wright {

const Function* find_function(Assembler& as, std::string_view name) {
  if (as.func.index.empty()) return nullptr;  // most programs define none: no hashing then
  auto it = as.func.index.find(name);
  return it == as.func.index.end() ? nullptr : it->second;
}

// args = "(" [text] ("," [text])* ")"
bool parse_function_args(Assembler& as, const char*& p, int depth, const std::array<std::string, 9>* outer) {
  while (*p == ' ' || *p == '\t') p++;
  if (*p != '(') return false;
  p++;
  auto& args = as.func.args[depth];
  // All nine slots are cleared, so an argument left out of this call reads as empty and not as the
  // text of an earlier call at the same depth.
  for (auto& a : args) a.clear();
  int arg = 0;
  for (;;) {
    while (*p == ' ' || *p == '\t') p++;
    char c = *p;
    if (c == ')') {
      p++;
      return true;
    }
    if (c == ',') {
      // An empty argument stays empty: "(,x)" leaves slot 0 blank and puts "x" in slot 1. A tenth
      // argument fails.
      if (++arg == 9) {
        report_error(as, "Too many arguments for a function!");
        return false;
      }
      p++;
      continue;
    }
    if (c == ';' || c == '\0') {
      report_error(as, "Syntax error in function call!");
      return false;
    }
    std::string text;
    int level = 0;
    // level counts nested parentheses, so in "(a,(b,c))" the inner ',' and ')' stay in the text.
    // Only a ',' or ')' at level 0 ends the argument.
    for (;;) {
      c = *p;
      if (c == '\0' || c == ';') break;
      if (level == 0 && (c == ',' || c == ')')) break;
      if (c == '(') level++;
      if (c == ')') level--;
      if (c == '\\') {
        if (!outer) {
          report_error(as, "Syntax error!");
          return false;
        }
        if (p[1] < '1' || p[1] > '9') {
          report_error(as, "Invalid function argument index!");
          return false;
        }
        text += (*outer)[p[1] - '1'];
        p += 2;
      } else {
        text += c;
        p++;
      }
      // The check follows every append, so an argument copied in from the enclosing call also
      // counts toward the limit of 80.
      if (text.size() >= FUNC_ARG_MAX) {
        report_error(as, "Invalid function argument length!");
        return false;
      }
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    // Leading blanks were skipped by the outer loop, and trailing ones have just been trimmed.
    args[arg] = std::move(text);
  }
}

void do_func(Assembler& as, int& pos) {
  // The function is defined on earlier passes, so the final pass only lists the line.
  if (as.final_pass()) {
    list_line(as);
    return;
  }
  Symbol* s = as.sym.line_label;
  if (!s) {
    report_error(as, "No name for this function!");
    return;
  }
  if (s->refcount != 0) {
    if (s->type == SYM_MACRO)
      report_fatal(as, "Symbol already used by a macro!");
    else if (s->type == SYM_FUNCTION)
      report_fatal(as, "Function already defined!");
    else
      report_fatal(as, "Symbol already used by a label!");
    return;
  }
  s->type = SYM_FUNCTION;
  if (s->name.find('.') != std::string::npos) {
    report_error(as, "Invalid function name!");
    return;
  }
  const char* line = as.lb();
  skip_blanks(line, pos);
  std::string body;
  while (line[pos] != '\0' && line[pos] != ';') {
    // The backslash and its digit are both copied, so the body keeps "\1" for substitution at each
    // call.
    if (line[pos] == '\\') {
      if (line[pos + 1] < '1' || line[pos + 1] > '9') {
        report_error(as, "Invalid function argument!");
        return;
      }
      body += line[pos++];
    }
    body += line[pos++];
  }
  if (body.size() > FUNC_BODY_MAX) {
    report_error(as, "Function line too long!");
    return;
  }
  Function& f = as.func.storage.emplace_back();
  f.name = s->name;
  f.body = std::move(body);
  // The new definition goes to the head of its bucket chain, and insert_or_assign points the index
  // at it.
  Function*& head = as.func.buckets[name_hash(f.name)];
  f.next = head;
  head = &f;
  as.func.index.insert_or_assign(std::string_view(f.name), &f);
}

}  // namespace wright
