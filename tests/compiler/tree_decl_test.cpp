// The tree front end's declarations: the type, size and layout each declaration gives.
#include <gtest/gtest.h>

#include "tree_harness.h"

namespace {

using keldra_test::describe;
using keldra_test::parse_c;
using namespace keldra::tree;

// One declaration, the global it declares, and the type and byte size that must result.
struct TypeCase {
  const char* source;
  const char* name;      // a global
  const char* type;      // as type_name spells it
  int size;
};

// Ints are 2 bytes, longs 4 and pointers 2, so int a[3][4] is 12 ints or 24 bytes. type_name
// writes unsigned char as char and short as int. Structures are unpadded: {int x; char c;} is 3
// bytes, and three of them take 9. "hello" " you" is 9 characters plus the zero. m[][2] with 5
// values needs 3 rows. {[5] = 1, 2} puts its last value at index 6, giving 7 elements.
TEST(TreeDeclarations, TypesAndSizesOfDeclarators) {
  const TypeCase cases[] = {
      {"char c;", "c", "char", 1},
      {"signed char c;", "c", "signed char", 1},
      {"unsigned char c;", "c", "char", 1},
      {"short s;", "s", "int", 2},
      {"unsigned short s;", "s", "unsigned int", 2},
      {"unsigned u;", "u", "unsigned int", 2},
      {"long l;", "l", "long", 4},
      {"unsigned long int l;", "l", "unsigned long", 4},
      {"int a[3][4];", "a", "int [3][4]", 24},
      {"char *p[4];", "p", "char *[4]", 8},
      {"char (*p)[4];", "p", "char (*)[4]", 2},
      {"int ***ppp;", "ppp", "int ***", 2},
      {"int (*fp)(int, char *);", "fp", "int (*)(int, char *)", 2},
      {"int (*t[3])(void);", "t", "int (*[3])(void)", 6},
      {"int (*(*f)(int))(long);", "f", "int (*(*)(int))(long)", 2},
      {"const char *const cp = 0;", "cp", "const char *const", 2},
      {"volatile unsigned char *port;", "port", "volatile char *", 2},
      {"typedef int row[4]; row m[2];", "m", "int [2][4]", 16},
      {"typedef int (*op)(int); op ops[5];", "ops", "int (*[5])(int)", 10},
      {"int a[] = {1, 2, 3};", "a", "int [3]", 6},
      {"char s[] = \"abc\";", "s", "char [4]", 4},
      {"char s[] = { \"ab\" };", "s", "char [3]", 3},
      {"char s[4] = \"ABCD\";", "s", "char [4]", 4},  // no room for the zero: none stored
      {"int big = 40000, neg = -32768; unsigned u = 65535;", "big", "int", 2},
      {"const char s[] = \"hello\" \" you\";", "s", "const char [10]", 10},
      {"int m[][2] = {1, 2, 3, 4, 5};", "m", "int [3][2]", 12},
      {"int d[] = { [5] = 1, 2 };", "d", "int [7]", 14},
      {"enum e { A, B } v;", "v", "enum", 2},
      {"struct pt { int x, y; } p;", "p", "struct pt", 4},
      {"struct pt { int x; char c; } a[3];", "a", "struct pt [3]", 9},
      {"union u { long l; char c[2]; } v;", "v", "union u", 4},
      {"typedef struct { unsigned char x, y, alive; } Enemy; Enemy e[8];", "e",
       "struct <anonymous> [8]", 24},
      {"int (*pick(int n))(void); int (*(*q)(int))(void) = pick;", "q", "int (*(*)(int))(void)", 2},
  };
  // An ASSERT inside the loop ends the whole test at the first failing case, and SCOPED_TRACE
  // names that case's source.
  for (const TypeCase& tc : cases) {
    auto r = parse_c(tc.source);
    SCOPED_TRACE(tc.source);
    ASSERT_TRUE(r.ok) << describe(r.messages);
    Object* o = r.global(tc.name);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(type_name(o->type), tc.type);
    EXPECT_EQ(o->type->size, tc.size);
  }
}

TEST(TreeDeclarations, StructureLayoutWithBitFieldsNestingAndSelfReference) {
  auto r = parse_c(
      "struct node { int value; struct node *next; };\n"
      "struct inner { char a; int b[2]; };\n"
      "struct outer { char tag; struct inner in; struct inner *p; long l; } o;\n"
      "struct bits { unsigned a : 3; unsigned b : 5; unsigned c : 9; unsigned char d : 2;\n"
      "              unsigned char e : 7; unsigned : 0; unsigned f : 1; } b;\n"
      "union mix { struct { char lo, hi; } b; unsigned w; } m;\n"
      "struct node n;\n");
  ASSERT_TRUE(r.ok) << describe(r.messages);
  // node is 4 bytes: an int, then a 2-byte pointer whose target record is node itself. A structure
  // may therefore point to its own type while it is still being defined.
  const Record* node = r.global("n")->type->record;
  EXPECT_EQ(node->size, 4);
  EXPECT_EQ(node->find("next")->offset, 2);
  EXPECT_EQ(node->find("next")->type->base->record, node);  // points back at itself

  // outer is unpadded. tag sits at 0, the 5-byte inner (a char plus int[2]) at 1, p at 6 and l at
  // 8, for 12 bytes in all.
  const Record* outer = r.global("o")->type->record;
  EXPECT_EQ(outer->size, 1 + 5 + 2 + 4);
  EXPECT_EQ(outer->find("in")->offset, 1);
  EXPECT_EQ(outer->find("p")->offset, 6);
  EXPECT_EQ(outer->find("l")->offset, 8);

  // unsigned int units of 16 bits, unsigned char units of 8; a unit of another size, a unit
  // that is full, or `: 0` starts the next one.
  const Record* bits = r.global("b")->type->record;
  // a and b fill 8 bits of the first 16-bit unit. c needs 9 of the 8 left, so it starts a unit at
  // 2. d is an unsigned char and opens an 8-bit unit at 4. e needs 7 of the 6 bits left and moves
  // to 5. `: 0` closes that unit, and f opens a 16-bit one at 6, making the record 8 bytes.
  struct Want { const char* name; int offset, bit_offset, width; };
  const Want want[] = {{"a", 0, 0, 3}, {"b", 0, 3, 5}, {"c", 2, 0, 9}, {"d", 4, 0, 2},
                       {"e", 5, 0, 7}, {"f", 6, 0, 1}};
  for (const Want& w : want) {
    const Member* m = bits->find(w.name);
    ASSERT_NE(m, nullptr) << w.name;
    EXPECT_EQ(m->offset, w.offset) << w.name;
    EXPECT_EQ(m->bit_offset, w.bit_offset) << w.name;
    EXPECT_EQ(m->bit_width, w.width) << w.name;
  }
  EXPECT_EQ(bits->size, 8);

  // Each member of mix is 2 bytes and starts at 0, so the union is 2 bytes.
  const Record* mix = r.global("m")->type->record;
  EXPECT_EQ(mix->size, 2);
  EXPECT_EQ(mix->find("w")->offset, 0);
}

// Covers old-style definitions, a parameter missing from the declaration list, a variadic
// prototype, static, an array parameter, and a call to a function never declared.
TEST(TreeDeclarations, FunctionsInBothFormsWithImplicitIntAndPrototypes) {
  auto r = parse_c(
      "add(a, b)\n"
      "int a, b;\n"
      "{ return a + b; }\n"
      "show(text, row) char *text; { put_string(text, 2, row); }\n"
      "int sum(int n, ...);\n"
      "static char *skip(char *s, int n) { return s + n; }\n"
      "int m[3][4];\n"
      "int trace(int m[][4], int n) { return m[n][n]; }\n"
      "main() { show(\"SUM\", add(1, 2)); }\n");
  ASSERT_TRUE(r.ok) << describe(r.messages);
  Function* add = r.function("add");
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(add->old_style);
  // add's type->base is its return type, int when none is written.
  EXPECT_EQ(type_name(add->type->base), "int");
  ASSERT_EQ(add->params.size(), 2u);
  EXPECT_EQ(type_name(add->params[1]->type), "int");
  Function* show = r.function("show");
  EXPECT_EQ(type_name(show->params[0]->type), "char *");
  EXPECT_EQ(type_name(show->params[1]->type), "int");  // undeclared: an int, as C89 says
  EXPECT_TRUE(r.function("sum")->type->variadic);
  EXPECT_TRUE(r.function("skip")->is_static);
  // m[][4] as a parameter becomes a pointer to rows of four ints.
  EXPECT_EQ(type_name(r.function("trace")->params[0]->type), "int (*)[4]");
  Function* put = r.function("put_string");
  ASSERT_NE(put, nullptr);  // declared by its call
  EXPECT_TRUE(put->implicit);
  EXPECT_FALSE(put->defined);
}

// f's locals hold the int i, the char i of the inner block, the for's int i, and x of the
// block-local typedef long i. The global i is not among f's locals, so exactly two int i are
// counted. g and h each define T in their own body without a redefinition error.
TEST(TreeDeclarations, BlockScopesShadowAndEndWithTheirBlock) {
  auto r = parse_c(
      "int i;\n"
      "int f(void) {\n"
      "  int i = 1;\n"
      "  { char i = 2; i++; }\n"
      "  for (int i = 0; i < 3; i++) ;\n"
      "  { typedef long i; i x; return sizeof x; }\n"
      "}\n"
      "int g(void) { typedef char T; T t; return t; }\n"
      "int h(void) { typedef int T; T t; return t; }\n");
  ASSERT_TRUE(r.ok) << describe(r.messages);
  Function* f = r.function("f");
  int ints = 0, chars = 0, longs = 0;
  for (Object* o : f->locals) {
    if (o->name == "i" && o->type->kind == TypeKind::Int) ++ints;
    if (o->name == "i" && o->type->kind == TypeKind::Char) ++chars;
    if (o->name == "x" && o->type->kind == TypeKind::Long) ++longs;
  }
  EXPECT_EQ(ints, 2);
  EXPECT_EQ(chars, 1);
  EXPECT_EQ(longs, 1);
}

TEST(TreeDeclarations, DirectivesAndAsmAreKeptInOrderAndNameFarArrays) {
  auto r = parse_c(
      "#pragma fastcall double_it(word acc)\n"
      "#incchr(title_chars, \"title.pcx\")\n"
      "#incbin(level, \"level.bin\")\n"
      "#asm\n"
      "\t.proc _bump\n"
      "\trts\n"
      "\t.endp\n"
      "#endasm\n"
      "main() { put_number(level[0] + title_chars[1], 3, 4, 2); put_number(bank(level), 3, 1, 1); }\n");
  ASSERT_TRUE(r.ok) << describe(r.messages);
  ASSERT_EQ(r.unit->items.size(), 5u);
  EXPECT_EQ(r.unit->items[0].kind, TopItem::DirectiveItem);
  EXPECT_EQ(r.unit->items[0].text, "pragma fastcall double_it(word acc)");
  EXPECT_EQ(r.unit->items[3].kind, TopItem::AsmItem);
  EXPECT_EQ(r.unit->items[3].text, "\t.proc _bump\n\trts\n\t.endp\n");
  EXPECT_EQ(r.unit->items[4].kind, TopItem::FunctionItem);
  Object* level = r.global("level");
  ASSERT_NE(level, nullptr);
  EXPECT_TRUE(level->far);
  EXPECT_EQ(type_name(level->type), "char []");
  EXPECT_EQ(type_name(r.global("title_chars")->type), "int []");
}

}  // namespace
