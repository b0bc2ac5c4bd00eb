// The tree front end's expressions: the type of each node and the conversions made explicit.
#include <gtest/gtest.h>

#include "tree_harness.h"

namespace {

using keldra_test::describe;
using keldra_test::parse_c;
using namespace keldra::tree;

// The expression of the first `return` of f.
const Expr* returned(const keldra_test::Parsed& r, const char* fn = "f") {
  const Function* f = r.function(fn);
  if (!f || !f->body) return nullptr;
  std::vector<const Stmt*> todo{f->body};
  while (!todo.empty()) {
    const Stmt* s = todo.back();
    todo.pop_back();
    if (!s) continue;
    if (s->kind == StmtKind::Return) return s->expr;
    for (auto it = s->body.rbegin(); it != s->body.rend(); ++it) todo.push_back(*it);
    todo.push_back(s->then);
  }
  return nullptr;
}

// A compact spelling of a tree: "(Add int (Cast int x) 1)".
std::string show(const Expr* e) {
  if (!e) return "null";
  auto t = [&] { return type_name(e->type); };
  switch (e->op) {
    case Op::Num: return std::to_string(e->value) + ":" + t();
    case Op::Var: return e->object ? e->object->name : e->function->name;
    case Op::Str: return "\"" + e->text + "\"";
    case Op::Cast: return "(" + t() + ")" + show(e->lhs);
    case Op::Deref: return "*" + show(e->lhs);
    case Op::Addr: return "&" + show(e->lhs);
    case Op::Member: return show(e->lhs) + "." + e->member->name;
    default: break;
  }
  static const char* const NAMES[] = {
      "Num", "Str", "Var", "Member", "Deref", "Addr", "Cast", "Neg", "BitNot", "LogNot",
      "PreInc", "PreDec", "PostInc", "PostDec", "Add", "Sub", "Mul", "Div", "Mod", "Shl",
      "Shr", "BitAnd", "BitOr", "BitXor", "Lt", "Le", "Gt", "Ge", "Eq", "Ne", "LogAnd",
      "LogOr", "Assign", "OpAssign", "Cond", "Comma", "Call", "VaStart", "VaArg", "Builtin"};
  std::string s = std::string("(") + NAMES[int(e->op)] + " " + t();
  if (e->op == Op::OpAssign) s += std::string(" ") + NAMES[int(e->assign_op)] + " in " + type_name(e->op_type);
  if (e->op == Op::Builtin) s += " " + e->text;
  if (e->cond) s += " " + show(e->cond);
  if (e->lhs) s += " " + show(e->lhs);
  if (e->rhs) s += " " + show(e->rhs);
  for (const Expr* a : e->args) s += " " + show(a);
  if (e->op == Op::PreInc || e->op == Op::PostInc || e->op == Op::PreDec || e->op == Op::PostDec)
    s += " step " + std::to_string(e->value);
  return s + ")";
}

struct ExprCase {
  const char* decls;   // globals and helpers before f
  const char* body;    // the body of `T f(void)`, with its return
  const char* result;  // f's return type
  const char* tree;    // show() of the returned expression
};

TEST(TreeExpressions, ConversionsAreExplicitAndTypesAreCs) {
  const ExprCase cases[] = {
      // integer promotion and the usual arithmetic conversions
      {"char c; signed char s;", "return c + s;", "int", "(Add int (int)c (int)s)"},
      {"unsigned u; int i;", "return u < i;", "int", "(Lt int u (unsigned int)i)"},
      {"long l; unsigned u;", "return l + u;", "long", "(Add long l (long)u)"},
      {"unsigned long ul; int i;", "return ul * i;", "unsigned long", "(Mul unsigned long ul (unsigned long)i)"},
      {"int i;", "return i << 2L;", "int", "(Shl int i 2:long)"},
      // the result converted to the return type
      {"int i;", "return i;", "char", "(char)i"},
      // compound assignment: done in the common type, stored in the left's
      {"int x;", "return x ^= 1000u;", "int", "(OpAssign int BitXor in unsigned int x 1000:unsigned int)"},
      {"char c;", "return c += 1;", "int", "(int)(OpAssign char Add in int c 1:int)"},
      {"int *p;", "return *(p += 2);", "int", "*(OpAssign int * Add in int * p 2:int)"},
      // pointers: arithmetic counts elements, the pointer goes left, subscripts are *(a + i)
      {"int a[4];", "return a[1];", "int", "*(Add int * a 1:int)"},
      {"int a[4];", "return 2[a];", "int", "*(Add int * a 2:int)"},
      {"long *p;", "return *(1 + p);", "long", "*(Add long * p 1:int)"},
      {"int *p, *q;", "return p - q;", "int", "(Sub int p q)"},
      {"char *p;", "return p[1];", "int", "(int)*(Add char * p 1:int)"},
      {"int m[3][4];", "return m[1][2];", "int", "*(Add int * *(Add int (*)[4] m 1:int) 2:int)"},
      {"char **pp;", "return **pp;", "int", "(int)**pp"},
      {"int *p;", "return p++ != 0;", "int", "(Ne int (PostInc int * p step 2) (int *)0:int)"},
      {"long l;", "return ++l;", "long", "(PreInc long l step 1)"},
      // structures: . and -> and & of members
      {"struct pt { int x, y; } a[2], *p;", "return a[1].y + p->x;", "int",
       "(Add int *(Add struct pt * a 1:int).y *p.x)"},
      {"struct pt { int x, y; } s;", "return &s.y;", "int *", "&s.y"},
      {"struct pt { int x, y; } s, t;", "s = t; return 0;", "int", "0:int"},
      // calls: arguments converted to the prototype, or promoted without one
      {"int g(char c, long l);", "return g(300, 1);", "int", "(Call int g 44:char 1:long)"},
      {"int h();", "char c; return h(c);", "int", "(Call int h (int)c)"},
      {"int (*fp)(int);", "return fp(1) + (*fp)(2);", "int", "(Add int (Call int fp 1:int) (Call int fp 2:int))"},
      {"int fp; int g(int);", "fp = g; return fp(1);", "int", "(Call int (int (*)())fp 1:int)"},  // the old dialect's
      {"int v(int n, ...);", "char c; return v(1, c, 2L);", "int", "(Call int v 1:int (int)c 2:long)"},
      // ?: and the comma
      {"int i; unsigned u;", "return i ? i : u;", "unsigned int", "(Cond unsigned int i (unsigned int)i u)"},
      {"int *p;", "return p ? p : 0;", "int *", "(Cond int * p p (int *)0:int)"},
      {"int a, b;", "return (a = 2, a + b);", "int", "(Comma int (Assign int a 2:int) (Add int a b))"},
      // constants: sizeof is unsigned; a character constant an int
      {"int a[10];", "return sizeof a / sizeof a[0];", "unsigned int",
       "(Div unsigned int 20:unsigned int 2:unsigned int)"},
      {"", "return 'ab';", "int", "24930:int"},
      {"", "return \"ab\" \"cd\"[3];", "int", "(int)*(Add char * \"abcd\" 3:int)"},
      // the dialect's pseudo-functions
      {"#incchr(tiles, \"t.pcx\")\n", "return bank(tiles) + vram(tiles);", "int",
       "(Add int (Builtin int bank tiles) (Builtin int vram tiles))"},
  };
  for (const ExprCase& tc : cases) {
    const std::string src = std::string(tc.decls) + "\n" + tc.result + " f(void) { " + tc.body + " }\n";
    SCOPED_TRACE(src);
    auto r = parse_c(src);
    ASSERT_TRUE(r.ok) << describe(r.messages);
    EXPECT_EQ(show(returned(r)), tc.tree);
  }
}

TEST(TreeExpressions, DecimalConstantsWrapWithoutLongAndTakeCsTypesWithIt) {
  struct Case {
    const char* source;
    const char* tree;
  };
  const Case cases[] = {
      // no `long` in the file: the dialect's rule, a decimal above 32767 is an int that wraps
      {"int f(void) { return 40000; }", "-25536:int"},
      {"int f(void) { return 0x8000; }", "-32768:int"},
      {"unsigned f(void) { return 40000u; }", "40000:unsigned int"},
      // ... except in a constant expression, where it is C's long while it is worked out
      {"int f(void) { char a[40000 > 30000]; return sizeof a; }", "1:int"},
      // a file that says long: C's types everywhere
      {"long f(void) { return 40000; }", "40000:long"},
      {"int g(void) { return 0x8000; } long f(void) { return 0; }", "0:long"},
      {"long f(void) { return 100000L / 10; }", "(Div long 100000:long 10:long)"},
      {"unsigned long f(void) { return 70000UL; }", "70000:unsigned long"},
      {"int f(void) { return 1L; }", "1:int"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.source);
    auto r = parse_c(tc.source);
    ASSERT_TRUE(r.ok) << describe(r.messages);
    EXPECT_EQ(show(returned(r)), tc.tree);
  }
  auto hex = parse_c("long g; int f(void) { return 0x8000; }");
  ASSERT_TRUE(hex.ok);
  EXPECT_EQ(show(returned(hex)), "-32768:int");  // C's unsigned 32768, returned as an int
}

TEST(TreeExpressions, VariadicBuiltinsReadTheSoftwareStack) {
  auto r = parse_c(
      "int sum(int n, ...) {\n"
      "  __builtin_va_list ap; int s = 0;\n"
      "  __builtin_va_start(ap, n);\n"
      "  while (n--) s += __builtin_va_arg(ap, int);\n"
      "  __builtin_va_end(ap);\n"
      "  return s;\n"
      "}\n");
  ASSERT_TRUE(r.ok) << describe(r.messages);
  const Stmt* body = r.function("sum")->body;
  ASSERT_GE(body->body.size(), 5u);
  const Expr* start = body->body[2]->expr;
  EXPECT_EQ(start->op, Op::VaStart);
  EXPECT_EQ(start->rhs->object->name, "n");
  const Expr* loop_add = body->body[3]->then->expr;
  EXPECT_EQ(show(loop_add), "(OpAssign int Add in int s (VaArg int ap))");
}

}  // namespace
