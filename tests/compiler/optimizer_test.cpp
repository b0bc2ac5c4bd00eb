// Peephole optimizer: every rule as a sequence before and the text after, the store pass, the
// levels, the window's edge, and that no rewrite moves a stack access to another variable.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "compiler.h"

using namespace keldra;

namespace {

using Seq = std::vector<IntermediateInstruction>;

// Builds one record; the helpers below fix the operand kind: OPK_VALUE for constants, OPK_SYMBOL
// for named globals, OPK_STACK for frame offsets, OPK_PTR for access through the pointer. silent
// is an ADDMI of kind OPK_SILENT, which rule 1 must leave unmerged.
IntermediateInstruction op(int opcode, int kind = OPK_NONE, int data = 0, std::string name = {}) {
  IntermediateInstruction i;
  i.opcode = opcode;
  i.kind = kind;
  i.data = data;
  i.name = std::move(name);
  return i;
}
IntermediateInstruction ldwi(int v) { return op(IC_LDWI, OPK_VALUE, v); }
IntermediateInstruction ldwi_sym(const char* s) { return op(IC_LDWI, OPK_SYMBOL, 0, s); }
IntermediateInstruction ldw(const char* s) { return op(IC_LDW, OPK_SYMBOL, 0, s); }
IntermediateInstruction ldb(const char* s) { return op(IC_LDB, OPK_SYMBOL, 0, s); }
IntermediateInstruction addwi(int v) { return op(IC_ADDWI, OPK_VALUE, v); }
IntermediateInstruction subwi(int v) { return op(IC_SUBWI, OPK_VALUE, v); }
IntermediateInstruction addmi(int v) { return op(IC_ADDMI, OPK_STACK, v); }
IntermediateInstruction silent(int v) { return op(IC_ADDMI, OPK_SILENT, v); }
IntermediateInstruction stack(int opcode, int n) { return op(opcode, OPK_STACK, n); }
IntermediateInstruction lea_s(int n) { return stack(IC_LEA_S, n); }
IntermediateInstruction ldw_s(int n) { return stack(IC_LDW_S, n); }
IntermediateInstruction stw_s(int n) { return stack(IC_STW_S, n); }
IntermediateInstruction ldb_s(int n) { return stack(IC_LDB_S, n); }
IntermediateInstruction stb_s(int n) { return stack(IC_STB_S, n); }
IntermediateInstruction pushw() { return op(IC_PUSHW, OPK_VALUE, 2); }
IntermediateInstruction stw_ptr() { return op(IC_STW, OPK_PTR); }
IntermediateInstruction ldbp() { return op(IC_LDBP, OPK_PTR); }
IntermediateInstruction ldwp() { return op(IC_LDWP, OPK_PTR); }
IntermediateInstruction plain(int opcode) { return op(opcode); }
// The generator's local read: address, pointer, load.
Seq local_word(int n) { return {lea_s(n), stw_ptr(), ldwp()}; }

// Joins sequences in the order given, so a case reads as the generator's steps one after another.
Seq cat(std::initializer_list<Seq> parts) {
  Seq all;
  for (const Seq& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A fresh Compiler per call, so no window contents or state carry over between cases. output_open
// must be set for emitted text to be collected, and flush_queue drains what the window still
// holds; without it the text would lack the last instructions.
std::string through(const Seq& in, int level) {
  Compiler c;
  c.options.opt_level = level;
  c.input.output_open = true;
  for (const auto& i : in) emit_ins(c, i);
  flush_queue(c);
  return c.output.text();
}

// Pushed bytes at the end, and the frame slot (offset minus bytes pushed so far) of every
// stack-relative access: a sound rewrite keeps the first and only drops or keeps slots.
struct Footprint {
  int pushed = 0;
  std::set<int> slots;
};

// Worked example: "\t__pea_s\t4" then "\t__ldb_s\t6" gives slot 4 - 0 = 4, pushed becomes 2, then
// slot 6 - 2 = 4, the same variable the level-0 text reaches with __lea_s 4.
Footprint footprint(const std::string& text) {
  Footprint f;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // substr(1) drops the leading tab; the name then runs to the next tab, the argument after it,
    // so "\t  jsr\tsmul" gives the name "  jsr".
    std::string name = line.substr(1), arg;
    if (size_t tab = name.find('\t'); tab != std::string::npos) {
      arg = name.substr(tab + 1);
      name = name.substr(0, tab);
    }
    // These two carry "value,offset", and only the offset names a slot.
    if (name == "__stbi_s" || name == "__stwi_s") arg = arg.substr(arg.find(',') + 1);
    static const std::set<std::string> relative = {"__ldb_s", "__ldw_s", "__lea_s", "__pea_s",
                                                   "__stb_s", "__stw_s", "__stbi_s", "__stwi_s",
                                                   "__addw_s", "__incw_s"};
    if (relative.count(name)) f.slots.insert(std::stoi(arg) - f.pushed);
    if (name == "__pushw" || name == "__pea_s") f.pushed += 2;
    static const std::set<std::string> popping = {"__stbps", "__stwps", "__addws", "__subws",
                                                  "__orws", "__eorws", "__andws", "__popw"};
    if (popping.count(name) || name == "  jsr") f.pushed -= 2;
    // stoi reads the leading number of "6,__stack", so a merged adjustment releases its full
    // count.
    if (name == "__addmi") f.pushed -= std::stoi(arg);
  }
  return f;
}

struct RuleCase {
  const char* what;
  Seq in;
  int level;
  const char* out;
  // Set where a rule folds a constant into a local's address, as rule 16 turns offset 4 plus 2
  // into 6.
  bool offset_arithmetic = false;  // the address itself is computed: its slot moves on purpose
};

// The number in each description is the rule's; level is the opt_level the case runs at. Worked
// rewrites: 5 + -2 folds to 3; 3 shifted left once is 6; tab[3] becomes 3 shifted to 6 bytes added
// to the address, which rule 3 never folds; "13 add a local" reads offset 6 with 2 bytes pushed,
// so once the push is gone it is __addw_s 4. Rule 19 stops at offset 255, the first not rewritten.
TEST(Peephole, EveryRuleBeforeAndAfter) {
  const RuleCase cases[] = {
      {"1 stack adjustments merge", {addmi(4), addmi(2)}, 1, "\t__addmi\t6,__stack\n"},
      {"1 a silent one never", {addmi(4), silent(2)}, 2, "\t__addmi\t4,__stack\n"},
      {"2 constant adds", {ldw("a"), addwi(3), addwi(4)}, 1, "\t__ldw\t_a\n\t__addwi\t7\n"},
      {"3 add into a constant", {ldwi(5), addwi(-2)}, 1, "\t__ldwi\t3\n"},
      {"3 not into an address", {ldwi_sym("t"), addwi(6)}, 2, "\t__ldwi\t_t\n\t__addwi\t6\n"},
      {"4 shift into a constant", {ldwi(3), plain(IC_ASLW)}, 1, "\t__ldwi\t6\n"},
      {"4+12 tab[3] of a global int array",
       {ldwi_sym("tab"), pushw(), ldwi(3), plain(IC_ASLW), plain(IC_ADDWS)}, 1,
       "\t__ldwi\t_tab\n\t__addwi\t6\n"},
      {"5 add of zero", {ldw("a"), addwi(0)}, 1, "\t__ldw\t_a\n"},
      {"5 needs a pair in the window", {addwi(0)}, 2, "\t__addwi\t0\n"},
      {"12+2 a + 1 + 2",
       {ldw("a"), pushw(), ldwi(1), plain(IC_ADDWS), pushw(), ldwi(2), plain(IC_ADDWS)}, 1,
       "\t__ldw\t_a\n\t__addwi\t3\n"},
      {"6 word reload", {ldw("a"), stw_s(4), ldw_s(4)}, 1, "\t__ldw\t_a\n\t__stw_s\t4\n"},
      {"6 other offset", {stw_s(4), ldw_s(6)}, 2, "\t__stw_s\t4\n\t__ldw_s\t6\n"},
      {"7 byte reload after a byte load", {ldb("c"), stb_s(2), ldb_s(2)}, 1,
       "\t__ldb\t_c\n\t__stb_s\t2\n"},
      {"7 not after a word: the reload cuts it to a byte", {ldw("i"), stb_s(2), ldb_s(2)}, 2,
       "\t__ldw\t_i\n\t__stb_s\t2\n\t__ldb_s\t2\n"},
      {"8 push of a local address", {lea_s(4), pushw()}, 1, "\t__pea_s\t4\n"},
      {"9 byte through the primary", {stw_ptr(), ldbp()}, 1, "\t__ldb_p\n"},
      {"10 local byte", {lea_s(4), stw_ptr(), ldbp()}, 1, "\t__ldb_s\t4\n"},
      {"11 pushed local byte, level 2", {lea_s(4), pushw(), stw_ptr(), ldbp()}, 2,
       "\t__pea_s\t4\n\t__ldb_s\t6\n"},
      {"11 not at level 1", {lea_s(4), pushw(), stw_ptr(), ldbp()}, 1,
       "\t__pea_s\t4\n\t__ldb_p\n"},
      {"12 add a constant", {ldw("a"), pushw(), ldwi(5), plain(IC_ADDWS)}, 1,
       "\t__ldw\t_a\n\t__addwi\t5\n"},
      {"13 add a local", cat({{ldw("a"), pushw()}, local_word(6), {plain(IC_ADDWS)}}), 1,
       "\t__ldw\t_a\n\t__addw_s\t4\n"},
      {"14 byte constant store", {lea_s(4), pushw(), ldwi(5), plain(IC_STBPS)}, 1,
       "\t__stbi_s\t5,4\n"},
      {"15 word constant store", {lea_s(4), pushw(), ldwi(5), plain(IC_STWPS)}, 1,
       "\t__stwi_s\t5,4\n"},
      {"15 nothing at level 0", {lea_s(4), pushw(), ldwi(5), plain(IC_STWPS)}, 0,
       "\t__lea_s\t4\n\t__pushw\n\t__ldwi\t5\n\t__stwps\n"},
      {"16 offset into a local", {lea_s(4), pushw(), ldwi(2), plain(IC_ADDWS)}, 1,
       "\t__lea_s\t6\n", true},
      {"17 local word", local_word(4), 1, "\t__ldw_s\t4\n"},
      {"18 pushed local word, level 2", cat({{lea_s(4), pushw()}, {stw_ptr(), ldwp()}}), 2,
       "\t__pea_s\t4\n\t__ldw_s\t6\n"},
      {"18 not at level 1", cat({{lea_s(4), pushw()}, {stw_ptr(), ldwp()}}), 1,
       "\t__pea_s\t4\n\t__stw\t__ptr\n\t__ldwp\t__ptr\n"},
      {"19 post-increment", {ldw_s(4), addwi(1), stw_s(4), subwi(1)}, 1,
       "\t__ldw_s\t4\n\t__incw_s\t4\n"},
      {"19 offset 254 still", {ldw_s(254), addwi(1), stw_s(254), subwi(1)}, 2,
       "\t__ldw_s\t254\n\t__incw_s\t254\n"},
      {"19 not from 255 on", {ldw_s(255), addwi(1), stw_s(255), subwi(1)}, 2,
       "\t__ldw_s\t255\n\t__addwi\t1\n\t__stw_s\t255\n\t__subwi\t1\n"},
      {"store pass x = y", cat({{lea_s(4), pushw()}, local_word(4), {plain(IC_STWPS)}}), 2,
       "\t__ldw_s\t2\n\t__stw_s\t4\n"},
      {"store pass not at level 1", cat({{lea_s(4), pushw()}, local_word(4), {plain(IC_STWPS)}}),
       1, "\t__pea_s\t4\n\t__ldw_s\t4\n\t__stwps\n"},
      {"store pass char from a global", {lea_s(2), pushw(), ldw("a"), plain(IC_STBPS)}, 2,
       "\t__ldw\t_a\n\t__stb_s\t2\n"},
      {"store pass x = y + z",
       cat({{lea_s(4), pushw()}, local_word(8), {pushw()}, local_word(12), {plain(IC_ADDWS)},
            {plain(IC_STWPS)}}),
       2, "\t__ldw_s\t6\n\t__addw_s\t8\n\t__stw_s\t4\n"},
      {"store pass over an operator routine",
       {lea_s(4), pushw(), ldw("a"), pushw(), ldw("b"), op(IC_JSR, OPK_LIB, 0, "smul"),
        plain(IC_STWPS)},
       2, "\t__ldw\t_a\n\t__pushw\n\t__ldw\t_b\n\t  jsr\tsmul\n\t__stw_s\t4\n"},
      {"store pass: the address was not pushed by __pea_s",
       {ldw("p"), pushw(), ldw("a"), plain(IC_STWPS)}, 2,
       "\t__ldw\t_p\n\t__pushw\n\t__ldw\t_a\n\t__stwps\n"},
      {"negative level: window, no rules", {lea_s(4), pushw(), ldwi(5), plain(IC_STWPS)}, -1,
       "\t__lea_s\t4\n\t__pushw\n\t__ldwi\t5\n\t__stwps\n"},
  };
  // The level-0 text is the reference: its bytes pushed at the end must be matched, and every slot
  // the rewrite uses must already be one that level 0 used. A rewrite may drop slots but never
  // reach a different variable.
  for (const auto& k : cases) {
    const std::string out = through(k.in, k.level);
    EXPECT_EQ(out, k.out) << k.what;
    const Footprint before = footprint(through(k.in, 0));
    const Footprint after = footprint(out);
    EXPECT_EQ(after.pushed, before.pushed) << k.what;
    if (k.offset_arithmetic) continue;
    for (int slot : after.slots) EXPECT_TRUE(before.slots.count(slot)) << k.what << " slot " << slot;
  }
}

// A record that takes over another's stack offset must also take its sym pointer, so the variable
// it names stays attached after the rewrite.
TEST(Peephole, SurvivorsTakeTheVariableOfTheOffsetTheyTakeOver) {
  const SymbolEntry x{"x"}, y{"y"};
  Compiler c;
  c.options.opt_level = 2;
  c.input.output_open = true;
  auto with = [](IntermediateInstruction i, const SymbolEntry& s) {
    i.sym = &s;
    return i;
  };
  for (const auto& i : {ldw("a"), pushw(), with(lea_s(6), y), stw_ptr(), ldwp(), plain(IC_ADDWS)})
    emit_ins(c, i);
  // The window is circular: oldest is the first live index and count how many follow, so the
  // second survivor sits at (oldest + 1) % WINDOW_SIZE. Here the load and push were folded into
  // the add, whose offset 6 less the 2 pushed bytes is 4.
  ASSERT_EQ(c.optimizer.count, 2);
  const IntermediateInstruction& add = c.optimizer.window[(c.optimizer.oldest + 1) % WINDOW_SIZE];
  EXPECT_EQ(add.opcode, IC_ADDW_S);
  EXPECT_EQ(add.data, 4);
  EXPECT_EQ(add.sym, &y);
  flush_queue(c);

  // At level 2 rule 11 leaves __pea_s 4 and a byte load at 6; that load must carry x from the
  // address record it replaced.
  for (const auto& i : {with(lea_s(4), x), pushw(), stw_ptr(), ldbp()}) emit_ins(c, i);
  ASSERT_EQ(c.optimizer.count, 2);
  const IntermediateInstruction& load = c.optimizer.window[(c.optimizer.oldest + 1) % WINDOW_SIZE];
  EXPECT_EQ(load.opcode, IC_LDB_S);
  EXPECT_EQ(load.data, 6);
  EXPECT_EQ(load.sym, &x);
  flush_queue(c);
  // flush_queue must leave the window empty.
  EXPECT_EQ(c.optimizer.count, 0);
}

TEST(Peephole, SeventeenthInstructionPushesTheOldestOutFirst) {
  // __lea_s and __pushw merge into one __pea_s, so n fillers plus the store make n + 2 records in
  // the window.
  auto with_fillers = [](int n) {
    Seq s{lea_s(4), pushw()};
    for (int i = 0; i < n; ++i) s.push_back(plain(IC_TSTW));
    s.push_back(plain(IC_STWPS));
    return s;
  };
  std::string tstw;
  for (int i = 0; i < 14; ++i) tstw += "\t__tstw\n";
  // __pea_s plus 14 fillers plus the store: 16, the push is still in the window.
  EXPECT_EQ(through(with_fillers(14), 2), tstw + "\t__stw_s\t4\n");
  // One filler more and the push has left before the store pass looks for it.
  EXPECT_EQ(through(with_fillers(15), 2), "\t__pea_s\t4\n" + tstw + "\t__tstw\n\t__stwps\n");
}

TEST(Peephole, StackReleaseSeenBackwards) {
  struct Case {
    IntermediateInstruction record;
    int release;
  } cases[] = {
      {plain(IC_STBPS), 2}, {plain(IC_STWPS), 2}, {plain(IC_ADDWS), 2}, {plain(IC_SUBWS), 2},
      {plain(IC_ORWS), 2}, {plain(IC_EORWS), 2}, {plain(IC_ANDWS), 2}, {op(IC_CALLS, OPK_STACK, 4), 2},
      {plain(IC_POPW), 2}, {op(IC_JSR, OPK_LIB, 0, "eq"), 2}, {op(IC_CALL, OPK_LIB, 0, "getvdc"), 0},
      {addmi(6), 6}, {silent(4), 4}, {pushw(), -2}, {op(IC_PUSHW, OPK_SIZE, 0), -2},
      {lea_s(2), 0}, {op(IC_PEA_S, OPK_STACK, 2), -2}, {ldwi(1), 0}, {op(IC_PHW, OPK_VALUE, 2), 0},
  };
  // The bytes a record frees when the stack is walked backward: pushes give -2, pops and
  // two-operand stack ops 2, an adjustment its own count, and a plain address or constant load 0.
  // A library CALL gives 0 while a library JSR gives 2.
  for (const auto& k : cases) EXPECT_EQ(stack_release(k.record), k.release) << k.record.opcode;
}

}  // namespace
