// The peephole optimizer: a window of the newest instructions rewritten by fixed rules.
#include "optimizer.h"

#include <array>
#include <bit>
#include <cstdint>

#include "compiler.h"

namespace keldra {

namespace {

// Window positions counted back from the newest (p0).
struct Window {
  // Every access goes through this reference, so rewrites through a Window change the compiler's
  // own optimizer state.
  OptimizerState& o;

  // Back 0 is the newest slot; with oldest 14 and count 4, p(0) is slot (14+4-1)%16 = 1 and p(3)
  // is slot 14.
  IntermediateInstruction& p(int back) {
    return o.window[static_cast<unsigned>(o.oldest + o.count - 1 - back) % WINDOW_SIZE];
  }
  // Only count shrinks; oldest stays, and the dropped slots keep their contents until a later
  // instruction overwrites them.
  void drop_newest(int n) { o.count -= n; }
};

bool is(const IntermediateInstruction& ins, int opcode) { return ins.opcode == opcode; }
bool is(const IntermediateInstruction& ins, int opcode, int kind) {
  return ins.opcode == opcode && ins.kind == kind;
}

// Sums wrap like the target's words instead of overflowing.
int wrap_add(int a, int b) {
  // The addition is done unsigned and converted back, so INT_MAX plus 1 gives INT_MIN rather than
  // undefined behaviour.
  return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

bool loads_byte(const IntermediateInstruction& ins) {
  return is(ins, IC_LDB) || is(ins, IC_LDBP) || is(ins, IC_LDB_S) || is(ins, IC_LDB_P);
}

// Each rule checks the newest instructions and, when they match, rewrites them in place.
using RuleFn = bool (*)(Window&);

struct Rule {
  int number;
  int length;     // instructions the window must hold (rule 5 looks at p0 only, but is a pair rule)
  int min_level;  // 1: every level from 1 on; 2: level 2 and above
  RuleFn apply;
  // Used only to build RULES_BY_NEWEST, so a rule is tried only when the newest instruction has
  // this opcode.
  int newest;     // the opcode the rule needs as the newest instruction
};

// Two stack adjustments in a row become one; adjustments of 4 and 2 leave a single one of 6.
bool merge_stack_adjustments(Window& w) {  // 1
  if (!is(w.p(1), IC_ADDMI, OPK_STACK) || !is(w.p(0), IC_ADDMI, OPK_STACK)) return false;
  w.p(1).data = wrap_add(w.p(1).data, w.p(0).data);
  w.drop_newest(1);
  return true;
}

bool merge_constant_adds(Window& w) {  // 2
  if (!is(w.p(1), IC_ADDWI) || !is(w.p(0), IC_ADDWI)) return false;
  w.p(1).data = wrap_add(w.p(1).data, w.p(0).data);
  w.drop_newest(1);
  return true;
}

// A constant load of 10 followed by an add of 5 becomes a load of 15.
bool fold_add_into_load(Window& w) {  // 3
  if (!is(w.p(1), IC_LDWI, OPK_VALUE) || !is(w.p(0), IC_ADDWI)) return false;
  w.p(1).data = wrap_add(w.p(1).data, w.p(0).data);
  w.drop_newest(1);
  return true;
}

// The constant is doubled in place, so a load of 7 becomes a load of 14 and the shift goes.
bool fold_shift_into_load(Window& w) {  // 4
  if (!is(w.p(1), IC_LDWI, OPK_VALUE) || !is(w.p(0), IC_ASLW)) return false;
  w.p(1).data = wrap_add(w.p(1).data, w.p(1).data);
  w.drop_newest(1);
  return true;
}

// Only p0 is examined, but the rule table still requires two instructions in the window first.
bool drop_add_zero(Window& w) {  // 5
  if (!is(w.p(0), IC_ADDWI) || w.p(0).data != 0) return false;
  w.drop_newest(1);
  return true;
}

bool drop_reload_word(Window& w) {  // 6
  if (!is(w.p(1), IC_STW_S) || !is(w.p(0), IC_LDW_S) || w.p(1).data != w.p(0).data) return false;
  w.drop_newest(1);
  return true;
}

// The primary keeps the whole word after a byte store, so the reload is only redundant when
// the primary already held a loaded byte.
bool drop_reload_byte(Window& w) {  // 7
  // The rule's table length is 2, so this rule checks count itself before reading p(2).
  if (w.o.count < 3 || !loads_byte(w.p(2))) return false;
  if (!is(w.p(1), IC_STB_S) || !is(w.p(0), IC_LDB_S) || w.p(1).data != w.p(0).data) return false;
  w.drop_newest(1);
  return true;
}

bool push_local_address(Window& w) {  // 8
  if (!is(w.p(1), IC_LEA_S) || !is(w.p(0), IC_PUSHW)) return false;
  w.p(1).opcode = IC_PEA_S;
  w.drop_newest(1);
  return true;
}

// The pair becomes one IC_LDB_P that keeps the store's data and sym, with its kind reset to
// OPK_NONE.
bool byte_through_primary(Window& w) {  // 9
  if (!is(w.p(1), IC_STW, OPK_PTR) || !is(w.p(0), IC_LDBP)) return false;
  w.p(1).opcode = IC_LDB_P;
  w.p(1).kind = OPK_NONE;
  w.drop_newest(1);
  return true;
}

bool load_local_byte(Window& w) {  // 10
  if (!is(w.p(1), IC_LEA_S) || !is(w.p(0), IC_LDB_P)) return false;
  w.p(1).opcode = IC_LDB_S;
  w.drop_newest(1);
  return true;
}

// The pushed word lies above the variable now, hence the +2.
bool load_pushed_local_byte(Window& w) {  // 11
  // Nothing is dropped: p0 is rewritten and the PEA_S stays, so a PEA_S at 6 followed by a load
  // gives LDB_S at 8.
  if (!is(w.p(1), IC_PEA_S) || !is(w.p(0), IC_LDB_P)) return false;
  IntermediateInstruction& load = w.p(0);
  load.opcode = IC_LDB_S;
  load.kind = OPK_STACK;
  load.data = wrap_add(w.p(1).data, 2);
  load.sym = w.p(1).sym;
  return true;
}

bool add_constant(Window& w) {  // 12
  if (!is(w.p(2), IC_PUSHW) || !is(w.p(1), IC_LDWI, OPK_VALUE) || !is(w.p(0), IC_ADDWS))
    return false;
  // A copy of the constant load, keeping its data, kind and sym, replaces the push, and the load
  // and stack add are dropped.
  IntermediateInstruction add = w.p(1);
  add.opcode = IC_ADDWI;
  w.p(2) = add;
  w.drop_newest(2);
  return true;
}

bool add_local(Window& w) {  // 13
  if (!is(w.p(2), IC_PUSHW) || !is(w.p(1), IC_LDW_S) || !is(w.p(0), IC_ADDWS)) return false;
  IntermediateInstruction add = w.p(1);
  add.opcode = IC_ADDW_S;
  // With the push gone the local lies 2 bytes nearer the top, so LDW_S 6 becomes ADDW_S 4.
  add.data = wrap_add(add.data, -2);
  w.p(2) = add;
  w.drop_newest(2);
  return true;
}

// Shared by rules 14 and 15: the PEA_S keeps its offset in data and takes the constant as imm.
bool store_constant(Window& w, int store, int result) {
  if (!is(w.p(2), IC_PEA_S) || !is(w.p(1), IC_LDWI, OPK_VALUE) || !is(w.p(0), store))
    return false;
  w.p(2).opcode = result;
  w.p(2).imm = w.p(1).data;
  w.drop_newest(2);
  return true;
}
bool store_byte_constant(Window& w) { return store_constant(w, IC_STBPS, IC_STBI_S); }  // 14
bool store_word_constant(Window& w) { return store_constant(w, IC_STWPS, IC_STWI_S); }  // 15

// PEA_S 4, then a constant load of 10, then a stack add gives LEA_S 14.
bool offset_local_address(Window& w) {  // 16
  if (!is(w.p(2), IC_PEA_S) || !is(w.p(1), IC_LDWI, OPK_VALUE) || !is(w.p(0), IC_ADDWS))
    return false;
  w.p(2).opcode = IC_LEA_S;
  w.p(2).data = wrap_add(w.p(2).data, w.p(1).data);
  w.drop_newest(2);
  return true;
}

bool load_local_word(Window& w) {  // 17
  if (!is(w.p(2), IC_LEA_S) || !is(w.p(1), IC_STW, OPK_PTR) || !is(w.p(0), IC_LDWP, OPK_PTR))
    return false;
  w.p(2).opcode = IC_LDW_S;
  w.drop_newest(2);
  return true;
}

// The PEA_S stays at p2, and the store and the load become a single LDW_S two bytes further out.
bool load_pushed_local_word(Window& w) {  // 18
  if (!is(w.p(2), IC_PEA_S) || !is(w.p(1), IC_STW, OPK_PTR) || !is(w.p(0), IC_LDWP, OPK_PTR))
    return false;
  IntermediateInstruction load = w.p(0);
  load.opcode = IC_LDW_S;
  load.kind = OPK_STACK;
  load.data = wrap_add(w.p(2).data, 2);
  load.sym = w.p(2).sym;
  w.p(1) = load;
  w.drop_newest(1);
  return true;
}

// The increment's offset is written with one more byte added, so it must stay below 256.
bool increment_local(Window& w) {  // 19
  IntermediateInstruction& load = w.p(3);
  // Load, add 1, store back to the same offset, subtract 1: the load stays, the add becomes the
  // increment, and the store and the subtract go.
  if (!is(load, IC_LDW_S) || !is(w.p(2), IC_ADDWI) || w.p(2).data != 1 || !is(w.p(1), IC_STW_S) ||
      !is(w.p(0), IC_SUBWI) || w.p(0).data != 1)
    return false;
  if (w.p(1).data != load.data || load.data > 254) return false;
  IntermediateInstruction& inc = w.p(2);
  inc.opcode = IC_INCW_S;
  inc.kind = OPK_STACK;
  inc.data = load.data;
  inc.sym = load.sym;
  w.drop_newest(2);
  return true;
}

// Entry i holds rule i+1, so a bit index in RULES_BY_NEWEST is also the rule's position in this
// table.
constexpr Rule RULES[] = {
    {1, 2, 1, merge_stack_adjustments, IC_ADDMI}, {2, 2, 1, merge_constant_adds, IC_ADDWI},
    {3, 2, 1, fold_add_into_load, IC_ADDWI},      {4, 2, 1, fold_shift_into_load, IC_ASLW},
    {5, 2, 1, drop_add_zero, IC_ADDWI},           {6, 2, 1, drop_reload_word, IC_LDW_S},
    {7, 2, 1, drop_reload_byte, IC_LDB_S},        {8, 2, 1, push_local_address, IC_PUSHW},
    {9, 2, 1, byte_through_primary, IC_LDBP},     {10, 2, 1, load_local_byte, IC_LDB_P},
    {11, 2, 2, load_pushed_local_byte, IC_LDB_P}, {12, 3, 1, add_constant, IC_ADDWS},
    {13, 3, 1, add_local, IC_ADDWS},              {14, 3, 1, store_byte_constant, IC_STBPS},
    {15, 3, 1, store_word_constant, IC_STWPS},    {16, 3, 1, offset_local_address, IC_ADDWS},
    {17, 3, 1, load_local_word, IC_LDWP},         {18, 3, 2, load_pushed_local_word, IC_LDWP},
    {19, 4, 1, increment_local, IC_SUBWI},
};

constexpr bool rules_in_order() {
  int previous = 0;
  for (const Rule& r : RULES) {
    if (r.number != previous + 1 || r.length < 2 || r.length > 4) return false;
    previous = r.number;
  }
  return true;
}
static_assert(rules_in_order(), "rules are tried in their numbered order");
static_assert(sizeof(RULES) / sizeof(RULES[0]) <= 32, "a rule set per opcode fits one word");

// For each opcode, the rules it can start as the newest instruction, lowest number first.
constexpr std::array<uint32_t, IC_COUNT> rules_by_newest() {
  std::array<uint32_t, IC_COUNT> sets{};
  for (size_t i = 0; i < sizeof(RULES) / sizeof(RULES[0]); ++i)
    sets[static_cast<size_t>(RULES[i].newest)] |= uint32_t{1} << i;
  return sets;
}
constexpr std::array<uint32_t, IC_COUNT> RULES_BY_NEWEST = rules_by_newest();

// After any rewrite the newest instruction may differ, so the loop reads it again and restarts
// from the lowest rule; it ends when no rule applies, fewer than two instructions remain, or the
// opcode is outside the table.
void apply_rules(Compiler& c) {
  Window w{c.optimizer};
  const int level = c.options.opt_level;
  for (bool again = true; again;) {
    again = false;
    if (w.o.count < 2) break;
    const int newest = w.p(0).opcode;
    if (newest < 0 || newest >= IC_COUNT) break;
    // set &= set - 1 clears the lowest bit, so rules run in numbered order, and countr_zero gives
    // each rule's index.
    for (uint32_t set = RULES_BY_NEWEST[static_cast<size_t>(newest)]; set != 0; set &= set - 1) {
      const Rule& r = RULES[std::countr_zero(set)];
      if (w.o.count < r.length || level < r.min_level) continue;
      if (r.apply(w)) {
        again = true;
        break;
      }
    }
  }
}

void pass_oldest(Compiler& c) {
  OptimizerState& o = c.optimizer;
  // Passed in place: writing or collecting an instruction never enters the window again.
  const int slot = o.oldest;
  // oldest and count change before pass_on runs, so the slot being handed on is already outside
  // the window.
  o.oldest = (o.oldest + 1) % WINDOW_SIZE;
  --o.count;
  pass_on(c, o.window[slot]);
}

// A store through an address pushed by __pea_s further back becomes a direct stack store: the
// push goes, so every stack offset between them drops by the 2 bytes it took.
void store_pass(Compiler& c) {
  Window w{c.optimizer};
  // The store itself takes the 2 pushed bytes; walking back, each instruction's release is added
  // until depth reaches 0 at the instruction that pushed the address.
  int depth = 2;
  int j = 0;
  for (int d = 1; d < w.o.count; ++d) {
    depth += stack_release(w.p(d));
    if (depth == 0) {
      j = d;
      break;
    }
  }
  // Gives up when no balancing instruction is found (j stays 0), when it sits just before the
  // store, or when it is not a PEA_S.
  if (j <= 1 || !is(w.p(j), IC_PEA_S)) return;

  const IntermediateInstruction pusher = w.p(j);
  std::vector<IntermediateInstruction> after;  // oldest first, the store last
  for (int d = j - 1; d >= 0; --d) after.push_back(w.p(d));
  // For PEA_S 4, LDW_S 6, ADDWI 1, STWPS, the load becomes LDW_S 4; the store is skipped because
  // its offset is replaced.
  for (size_t k = 0; k + 1 < after.size(); ++k)
    if (is_stack_relative(after[k].opcode)) after[k].data = wrap_add(after[k].data, -2);
  IntermediateInstruction& store = after.back();
  store.opcode = is(store, IC_STBPS) ? IC_STB_S : IC_STW_S;
  store.kind = OPK_STACK;
  store.data = pusher.data;
  store.sym = pusher.sym;
  w.drop_newest(j + 1);
  // The rewritten instructions go back through optimize so the rules see them; the store is no
  // longer STBPS or STWPS, so this pass does not run for it again.
  for (IntermediateInstruction& ins : after) optimize(c, std::move(ins));
}

}  // namespace

int stack_release(const IntermediateInstruction& ins) {
  switch (ins.opcode) {
    case IC_STBPS: case IC_STWPS: case IC_ADDWS: case IC_SUBWS: case IC_ORWS: case IC_EORWS:
    case IC_ANDWS: case IC_CALLS: case IC_POPW:
      return 2;
    case IC_JSR:
      return ins.kind == OPK_LIB ? 2 : 0;
    case IC_ADDMI:
      // Only stack-kind adjustments count, and their data is taken as the byte count released.
      return ins.kind == OPK_STACK || ins.kind == OPK_SILENT ? ins.data : 0;
    case IC_PUSHW: case IC_PEA_S:
      return -2;
    default:
      return 0;
  }
}

void optimize(Compiler& c, const IntermediateInstruction& ins) {
  optimize(c, IntermediateInstruction(ins));
}

// A full window first passes its oldest instruction on; rules run from level 1, and the store pass
// from level 2.
void optimize(Compiler& c, IntermediateInstruction&& ins) {
  OptimizerState& o = c.optimizer;
  if (o.count == WINDOW_SIZE) pass_oldest(c);
  o.window[(o.oldest + o.count) % WINDOW_SIZE] = std::move(ins);
  ++o.count;
  const int level = c.options.opt_level;
  if (level > 0) apply_rules(c);
  if (level > 1 && o.count > 1) {
    const IntermediateInstruction& newest = Window{o}.p(0);
    if (is(newest, IC_STBPS) || is(newest, IC_STWPS)) store_pass(c);
  }
}

// Instructions leave oldest first, in the order they entered the window.
void flush_queue(Compiler& c) {
  while (c.optimizer.count > 0) pass_oldest(c);
}

}  // namespace keldra
