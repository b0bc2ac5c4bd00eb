// The -O3 code generator: calls of C functions (static frames, the software stack, through
// pointers), of the library (ordinary and fastcall) and of the dialect's pseudo-functions.
#include <algorithm>

#include "compiler.h"
#include "gen_impl.h"

namespace keldra::gen {

namespace {

// Library functions told their argument count in Y.
bool counted(const std::string& name) {
  // Library functions named here get `ldy #n` before their call in call(), but only when the
  // callee has no frame in this unit.
  static const char* const kNames[] = {"vreg", "vsync", "spr_hide", "spr_show", "satb_update",
                                       "map_load_tile"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

// Library register names that live in zero page; call_fastcall's target() writes these with a "<"
// prefix to force zero-page addressing, and the others plainly.
bool zp_register(const std::string& name) {
  static const char* const kNames[] = {"ax", "al", "ah", "bx", "bl", "bh", "cx", "cl", "ch",
                                       "dx", "dl", "dh", "si", "di", "bp"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

// Searches lhs, rhs, cond and every argument, at any depth, for a call or a pseudo-function.
// call() uses the answer to decide whether arguments may go straight into the callee's fixed
// slots, because a nested call could store into those same slots before the outer call is made.
bool contains_call(const Expr* e) {
  if (!e) return false;
  if (e->op == Op::Call || e->op == Op::Builtin) return true;
  if (contains_call(e->lhs) || contains_call(e->rhs) || contains_call(e->cond)) return true;
  for (const Expr* a : e->args)
    if (contains_call(a)) return true;
  return false;
}

// Peels casts that keep the width. (int)(unsigned)x reaches x because both casts keep 2 bytes,
// while (int)c with a char c stops at the cast because it widens 1 byte to 2.
const Expr* unwrap(const Expr* e) {
  while (e->op == Op::Cast && e->lhs && Gen::width(e->type) == Gen::width(e->lhs->type)) e = e->lhs;
  return e;
}

}  // namespace

// The address of far data (or of an element of it) as a bank and an address in two library
// registers, as the macros of the other levels do.
bool Gen::farptr_argument(const Expr* a, const std::string& bank, const std::string& addr) {
  // `&data` and `data` both come down to the variable, so either form names the far object.
  const Expr* v = unwrap(a);
  if (v->op == Op::Addr) v = unwrap(v->lhs);
  if (v->op == Op::Var && v->function) {
    const std::string label = v->function->label.empty() ? "_" + v->function->name : v->function->label;
    raw("\t__farptr\t" + label + ",_" + bank + ",_" + addr + "\n", 20);
    return true;
  }
  if (v->op == Op::Var && v->object) {
    raw("\t__farptr\t" + object_label(v->object) + ",_" + bank + ",_" + addr + "\n", 20);
    return true;
  }
  // Base plus index may be written in either order: the left side is tried as the base first, and
  // the sides are swapped when it is not a named object.
  if (v->op == Op::Add) {
    const Expr* base = unwrap(v->lhs);
    const Expr* idx = v->rhs;
    if (!(base->op == Op::Var && base->object)) {
      base = unwrap(v->rhs);
      idx = v->lhs;
    }
    // Only far arrays take the indexed form. The index is widened and multiplied by the element
    // size (3 into an int array gives 6), and sax hands the offset over with its low byte in X.
    if (base->op == Op::Var && base->object && base->object->far) {
      gen(idx);
      if (width(idx->type) == 1) extend(idx->type, u_.types.int_type);
      scale(std::max(1, base->type->base ? base->type->base->size : 1));
      ins("sax");
      raw("\t__farptr_i\t" + object_label(base->object) + ",_" + bank + ",_" + addr + "\n", 30);
      return true;
    }
  }
  // Callers in call_fastcall ignore this false; the error is what stops the build.
  error(a->pos, "can't get farptr");
  return false;
}

// Handles only the four names tested here; false for any other name, so call() goes on to try
// fastcall. After a reported argument error it still returns true, so nothing else is emitted for
// the call.
bool Gen::call_library_macro(const Expr* e, const std::string& name) {
  if (name != "set_bgpal" && name != "set_sprpal" && name != "load_sprites" &&
      name != "load_background")
    return false;
  // A constant argument goes into the macro text as an immediate, for example `#3`.
  auto number = [&](const Expr* a, std::string& out) {
    const Expr* v = unwrap(a);
    if (v->op != Op::Num) {
      error(a->pos, "this argument must be a constant");
      return false;
    }
    out += "#" + std::to_string(v->value);
    return true;
  };
  auto symbol = [&](const Expr* a, std::string& out) {
    const Expr* v = unwrap(a);
    if (v->op == Op::Addr) v = unwrap(v->lhs);
    if (v->op != Op::Var || !v->object) {
      error(a->pos, "this argument must name a data array");
      return false;
    }
    out += object_label(v->object);
    return true;
  };
  std::string text;
  const auto& args = e->args;
  // load_background needs exactly five arguments: three data arrays, then two constants.
  if (name == "load_background") {
    if (args.size() != 5) {
      error(e->pos, "load_background takes 5 arguments");
      return true;
    }
    text = "\t_load_background\t";
    for (int i = 0; i < 3; ++i) {
      if (i) text += ",";
      if (!symbol(args[i], text)) return true;
    }
    for (int i = 3; i < 5; ++i) {
      text += ",";
      if (!number(args[i], text)) return true;
    }
  } else {
    // The palette and sprite macros take a constant, a data array and an optional constant. When
    // the third is left out it becomes #1.
    if (args.size() < 2 || args.size() > 3) {
      error(e->pos, name + " takes 2 or 3 arguments");
      return true;
    }
    // load_sprites is the only one of the four whose macro name has no leading underscore.
    text = name == "load_sprites" ? "\tload_sprites\t" : "\t_" + name + "\t";
    if (!number(args[0], text)) return true;
    text += ",";
    if (!symbol(args[1], text)) return true;
    text += ",";
    if (args.size() == 3) {
      if (!number(args[2], text)) return true;
    } else {
      text += "#1";
    }
  }
  raw(text + "\n", 1000);  // a macro of unknown length: branches across it are long
  return true;
}

// Looks up a fastcall declaration by name and argument count. Each argument consumes the next
// slot's type and register name, so `slot` runs ahead of `k`: a farptr takes two slots and a dword
// three. With a farptr followed by a word, the word's register comes from slot 2.
bool Gen::call_fastcall(const Expr* e, const std::string& name) {
  const int n = static_cast<int>(e->args.size());
  FastcallDecl* d = find_fastcall(c_, name, n);
  if (!d) return false;
  int slot = 0;
  bool acc_pending = false;
  for (int k = 0; k < n; ++k) {
    const Expr* a = e->args[k];
    // Past the eighth slot the type is -1, which reaches the default case and reports the argument
    // as unsupported.
    const int type = slot < 8 ? d->slot_type[slot] : -1;
    const std::string reg = slot < 8 ? d->slot_name[slot] : std::string();
    // The register operand, optionally at byte b. For reg "bx" and b 1 this gives "<_bx+1".
    auto target = [&](int b) {
      return (zp_register(reg) ? "<_" : "_") + reg + (b ? "+" + std::to_string(b) : "");
    };
    switch (type) {
      // The primary is the accumulator argument. Later arguments need A/X, so when more follow it
      // is pushed on the hardware stack and pulled back only after all of them are stored.
      case FC_ACC:
        gen(a);
        if (width(a->type) == 1) extend(a->type, u_.types.int_type);
        if (k + 1 < n) {
          push_hw(2);
          acc_pending = true;
        }
        break;
      // Byte registers need only A, so the argument is computed as a byte.
      case FC_BYTE:
        gen(a, true);
        ins("sta", target(0));
        break;
      case FC_WORD:
        gen(a);
        if (width(a->type) == 1) extend(a->type, u_.types.int_type);
        ins("sta", target(0));
        ins("stx", target(1));
        break;
      // The next slot's name becomes the address register. Together with the ++slot below, the
      // farptr consumes two slots.
      case FC_FARPTR:
        farptr_argument(a, reg, slot + 1 < 8 ? d->slot_name[slot + 1] : std::string());
        ++slot;
        break;
      case FC_DWORD: {
        // A 32-bit number as its two words in two registers, or its address: the primary
        // gets the address either way, as the library's 32-bit routines read it.
        const std::string low = slot + 1 < 8 ? d->slot_name[slot + 1] : std::string();
        const std::string high = slot + 2 < 8 ? d->slot_name[slot + 2] : std::string();
        const std::string pair = ",_" + low + ",_" + high;
        const Expr* v = unwrap(a);
        const Type* vt = v->type;
        // A pointer or array already evaluates to the address the 32-bit routine reads.
        if (vt->kind == TypeKind::Pointer || vt->kind == TypeKind::Array) {
          gen(a);
        } else if (v->op == Op::Num) {
          // a constant of 16 bits is taken as unsigned, as the other levels take it
          const int64_t value = width(vt) <= 2 ? (v->value & 0xFFFF) : v->value;
          raw("\t__ldd_i\t" + std::to_string(value) + pair + "\n", 24);
          ins("sax");
        } else if (v->op == Op::Var && v->object && simple_loc(v).kind == Loc::Abs) {
          const Loc l = simple_loc(v);
          raw(std::string("\t") + (width(vt) == 1 ? "__ldd_b" : "__ldd_w") + "\t" +
                  byte_operand(l, 0).substr(l.zp ? 1 : 0) + pair + "\n", 24);
          ins("sax");
        } else {
          gen(a);
          if (width(a->type) == 1) extend(a->type, u_.types.uint_type);
          ins("sta", "<_" + low);
          ins("stx", "<_" + low + "+1");
          ins("stz", "<_" + high);
          ins("stz", "<_" + high + "+1");
          ins("lda", "#low(_" + low + ")");
          ins("ldx", "#high(_" + low + ")");
        }
        // The register named "#acc" means the address stays in the primary. It is saved on the
        // hardware stack like an FC_ACC argument when more arguments follow.
        if (reg != "#acc") {
          ins("sta", target(0));
          ins("stx", target(1));
        } else if (k + 1 < n) {
          push_hw(2);
          acc_pending = true;
        }
        // Together with the ++slot at the loop's end, a dword consumes three slots: its own and
        // the two word registers.
        slot += 2;
        break;
      }
      // Stack arguments go on the hardware stack, a word high byte first and then low, in argument
      // order.
      case FC_STACK_BYTE:
        gen(a, true);
        ins("pha");
        break;
      case FC_STACK_WORD:
        gen(a);
        if (width(a->type) == 1) extend(a->type, u_.types.int_type);
        ins("phx");
        ins("pha");
        break;
      default:
        error(a->pos, "this argument of " + name + " is not supported at -O3 yet");
        return true;
    }
    ++slot;
  }
  // The accumulator argument comes back last, after every register store, so it is what the callee
  // finds in A/X.
  if (acc_pending) pull_hw(2);
  // With FC_NOCALL the argument setup is the whole expansion. Otherwise the label carries the
  // argument count (name "foo" with 2 arguments calls "_foo.2"), and sax swaps the primary's bytes
  // before the call and back for the result.
  if (!(d->flags & FC_NOCALL)) {
    ins("sax");
    ins("call", "_" + name + "." + std::to_string(n), 3);
    ins("sax");
  }
  return true;
}

// bank, vram and pal of a variable or function load the assembler's BANK, VRAM or PAL of its label
// as a 16-bit immediate, low byte in A and high byte in X. Every other pseudo-function, or any
// other argument shape, is reported unsupported.
void Gen::call_builtin(const Expr* e) {
  const std::string& name = e->text;
  if ((name == "bank" || name == "vram" || name == "pal") && e->args.size() == 1 &&
      e->args[0]->op == Op::Var) {
    const Expr* v = e->args[0];
    const std::string label = v->object ? object_label(v->object)
                                        : (v->function->label.empty() ? "_" + v->function->name
                                                                      : v->function->label);
    std::string word = name == "bank" ? "BANK" : name == "vram" ? "VRAM" : "PAL";
    ins("lda", "#low(" + word + "(" + label + "))", 2);
    ins("ldx", "#high(" + word + "(" + label + "))", 2);
    return;
  }
  error(e->pos, "the pseudo-function " + name + " is not supported at -O3 yet");
}

// There are three routes: a function with a static frame in this unit, a library macro or
// fastcall, and the software stack (also used through pointers). Structure and 4-byte arguments
// are rejected before any code is emitted.
void Gen::call(const Expr* e) {
  const Expr* callee = e->lhs;
  const int n = static_cast<int>(e->args.size());
  for (const Expr* a : e->args)
    if (a->type->record_type() || width(a->type) == 4) {
      error(a->pos, "this argument type is not supported at -O3 yet");
      return;
    }
  const Function* f = callee->op == Op::Var ? callee->function : nullptr;
  if (f) {
    // frames_ holds the functions given frames in this unit. Their `stack` flag chooses between
    // fixed parameter slots and the software stack.
    auto it = frames_.find(f);
    const bool here = it != frames_.end();
    const std::string label = f->label.empty() ? "_" + f->name : f->label;
    // Each argument is computed at its parameter's width (at least 1). When any argument contains
    // a call, the values wait on the hardware stack until all are computed; otherwise each is
    // stored at once. Only as many arguments as there are parameters are taken on this route.
    if (here && !it->second.stack) {
      // Arguments straight into the callee's fixed slots.
      const bool any_call = std::any_of(e->args.begin(), e->args.end(), contains_call);
      std::vector<int> widths;
      for (int k = 0; k < n && k < static_cast<int>(f->params.size()); ++k) {
        const int w = std::max(1, width(f->params[k]->type));
        widths.push_back(w);
        gen(e->args[k], w == 1);
        if (w == 2 && width(e->args[k]->type) == 1) extend(e->args[k]->type, f->params[k]->type);
        if (any_call)
          push_hw(w);
        else
          store_loc(object_loc(f->params[k]), w, false);
      }
      // The hardware stack gives the values back last-first, so the slots are filled in reverse.
      // With widths {1, 2}, the word is pulled first, then the byte.
      if (any_call)
        for (int k = static_cast<int>(widths.size()) - 1; k >= 0; --k) {
          pull_hw(widths[k]);
          store_loc(object_loc(f->params[k]), widths[k], false);
        }
      ins("call", label, 3);
      return;
    }
    if (!here) {
      if (call_library_macro(e, f->name)) return;
      if (call_fastcall(e, f->name)) return;
    }
    // Every argument is widened to 16 bits. All but the last are pushed on the software stack, and
    // the last stays in the primary.
    for (int k = 0; k < n; ++k) {
      const Expr* a = e->args[k];
      gen(a);
      if (width(a->type) == 1) extend(a->type, u_.types.int_type);
      if (k + 1 < n) push_soft();
    }
    // sax puts the last argument's low byte in X before the call; the second sax after the call
    // restores A-low order for the result.
    if (n > 0) ins("sax");
    if (!here && counted(f->name)) ins("ldy", "#" + std::to_string(n));
    ins("call", label, 3);
    // The n-1 words pushed here stop counting toward Stk offsets after the call. For n = 3,
    // stack_adjust_ drops by 4.
    if (n > 1) stack_adjust_ -= 2 * (n - 1);
    ins("sax");
    return;
  }
  // Through a pointer: the function value lies under the arguments.
  gen(callee->op == Op::Deref && callee->type->kind == TypeKind::Function ? callee->lhs : callee);
  // The function value is pushed before the arguments. For `(*fp)(...)` the pointer itself is
  // computed, not the function it designates.
  push_soft();
  for (int k = 0; k < n; ++k) {
    const Expr* a = e->args[k];
    gen(a);
    if (width(a->type) == 1) extend(a->type, u_.types.int_type);
    if (k + 1 < n) push_soft();
  }
  ins("sax");
  // Y gets the byte count of the pushed arguments, not counting the function value; n = 3 gives 4.
  ins("ldy", "#" + std::to_string(n > 1 ? 2 * (n - 1) : 0));
  ins("jsr", "__calls_r");
  // The bookkeeping drops the function value's word as well: 2 + 4 bytes when n = 3.
  stack_adjust_ -= 2 + (n > 1 ? 2 * (n - 1) : 0);
  ins("sax");
}

}  // namespace keldra::gen
