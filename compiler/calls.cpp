// Function calls: ordinary calls, calls through pointers and fastcall argument collection.
#include "calls.h"

#include <algorithm>

#include "compiler.h"

namespace keldra {

namespace {

using Records = std::vector<IntermediateInstruction>;

// Library functions told their argument count in the Y register.
bool in_count_list(const std::string& name) {
  // Consulted only when a call has no matching fastcall declaration and is not through a pointer;
  // such calls get IC_LDY with the argument count.
  static const char* const kNames[] = {"vreg",     "vsync",       "spr_hide",
                                       "spr_show", "satb_update", "map_load_tile"};
  return std::any_of(std::begin(kNames), std::end(kNames),
                     [&](const char* n) { return name == n; });
}

// Builds one intermediate record; fields not passed keep the struct's defaults.
IntermediateInstruction record(int opcode, int kind, int data = 0, const std::string& name = {}) {
  IntermediateInstruction ins;
  ins.opcode = opcode;
  ins.kind = kind;
  ins.data = data;
  ins.name = name;
  return ins;
}

// Opens the range of the next argument of a fastcall call; four free records precede it.
void open_range(Compiler& c) {
  CallState& s = c.calls;
  // The counter rises even past ARG_RANGES, so call_function's later subtraction of its argument
  // count stays balanced after the error.
  const int k = s.open_ranges++;
  if (k >= ARG_RANGES) {
    compile_error(c, "too many args");
    return;
  }
  if (s.ranges.size() < static_cast<size_t>(ARG_RANGES)) s.ranges.resize(ARG_RANGES);
  // Closes the range below at the current fill; for a nested call's first argument that range is
  // the enclosing call's argument, which call_function later resumes from this end.
  if (k > 0) s.ranges[k - 1].end = s.fill;
  s.fill += 4;
  s.ranges[k].first = s.fill;
  s.ranges[k].end = -1;
  // From here pass_on sends each instruction into arg_buffer instead of the writer, until the
  // outermost call finishes.
  s.collecting = true;
}

// A copy of range k's records; re-emitting may append to the buffer behind them.
Records range_records(const CallState& s, int k) {
  if (k < 0 || k >= ARG_RANGES || static_cast<size_t>(k) >= s.ranges.size()) return {};
  const ArgRange& r = s.ranges[k];
  const int stored = static_cast<int>(s.arg_buffer.size());
  // An open range runs to the fill, and the end is clamped to what was stored, since records
  // beyond ARG_BUFFER_SIZE were dropped.
  const int end = std::min(r.end < 0 ? s.fill : r.end, stored);
  if (r.first >= end) return {};
  return Records(s.arg_buffer.begin() + r.first, s.arg_buffer.begin() + end);
}

// Replays collected records. Each argument after the first was compiled with sp_offset lowered by
// 2 bytes per earlier argument, so its stack offsets are that much larger and adjust takes it
// back: a local at frame offset 10 read as the third argument carries 14, and adjust 4 restores
// 10. Labels go through place_label so the queue is flushed before them.
void reemit(Compiler& c, const Records& records, int adjust) {
  for (IntermediateInstruction ins : records) {
    if (ins.opcode == IC_LABEL) {
      place_label(c, ins.data);
      continue;
    }
    if (is_stack_relative(ins.opcode)) ins.data -= adjust;
    emit_ins(c, ins);
  }
}

// Only symbol operands are looked up, so values, labels and stack operands give null.
const SymbolEntry* global_of(Compiler& c, const IntermediateInstruction& ins) {
  return ins.kind == OPK_SYMBOL ? find_global(c, ins.name) : nullptr;
}

// Why an argument gives no far pointer: the argument, the call and what it needs.
std::string farptr_refusal(const std::string& call, int argument) {
  return "argument " + std::to_string(argument) + " of " + call +
         " must name far data (an array, a const array or data from #inc..., plus an offset if "
         "need be): the function takes its bank and address, which no other expression has";
}

// Bank and address of a far object into the two named locations.
void bind_farptr(Compiler& c, Records range, const std::string& bank, const std::string& addr,
                 int adjust, const std::string& why) {
  const size_t n = range.size();
  const SymbolEntry* sym = n > 0 ? global_of(c, range[0]) : nullptr;
  // Accepted shapes: a lone IC_LDWI of a global that is neither pointer nor plain variable, or an
  // IC_LDW of a global that is neither variable nor array followed by more records.
  const bool usable =
      sym && ((range[0].opcode == IC_LDWI && sym->ident != ID_POINTER &&
               sym->ident != ID_VARIABLE) ||
              (n > 1 && range[0].opcode == IC_LDW && sym->ident != ID_VARIABLE &&
               sym->ident != ID_ARRAY));
  if (!usable) {
    compile_error(c, why);
    return;
  }
  // The bare address becomes one IC_FARPTR carrying the symbol and the two slot names.
  if (n == 1) {
    IntermediateInstruction f = range[0];
    f.opcode = IC_FARPTR;
    f.name1 = bank;
    f.name2 = addr;
    emit_ins(c, f);
    return;
  }
  IntermediateInstruction extra;
  // For a far symbol the first record becomes a load of 0 and IC_FARPTR_I supplies the symbol;
  // otherwise only an int array or int pointer is allowed, its records run unchanged and
  // IC_FARPTR_GET follows.
  if (sym->far) {
    // the remaining records leave the offset into the far array in the primary
    extra = record(IC_FARPTR_I, OPK_SYMBOL, 0, sym->name);
    range[0] = record(IC_LDWI, OPK_VALUE, 0);
  } else {
    if (!((sym->ident == ID_ARRAY || sym->ident == ID_POINTER) && sym->type == TY_INT)) {
      compile_error(c, why);
      return;
    }
    extra = record(IC_FARPTR_GET, OPK_NONE);
  }
  extra.name1 = bank;
  extra.name2 = addr;
  reemit(c, range, adjust);
  emit_ins(c, extra);
}

// A 32-bit argument: low and high words into two names, the first into a third or the primary.
void bind_dword(Compiler& c, Records range, const std::string& first, const std::string& low,
                const std::string& high, int adjust) {
  // Only a few argument shapes are accepted. Loads of plain variables and constants become
  // IC_LDD_* with the low and high names in name1 and name2; pointers and array addresses are
  // loaded unchanged, so only the primary gets the value. Stack operands are adjusted here because
  // these records skip reemit.
  const size_t n = range.size();
  bool handled = false;
  IntermediateInstruction h;
  auto name_both = [&](IntermediateInstruction& ins, int opcode) {
    ins.opcode = opcode;
    ins.name1 = low;
    ins.name2 = high;
  };
  auto is_array_address = [&](const IntermediateInstruction& ins) {
    const SymbolEntry* s = global_of(c, ins);
    return ins.opcode == IC_LDWI && s && s->ident == ID_ARRAY;
  };
  if (n == 1) {
    h = range[0];
    const SymbolEntry* s = global_of(c, h);
    if (h.opcode == IC_LDWI && h.kind == OPK_VALUE) {
      name_both(h, IC_LDD_I);
      handled = true;
    } else if (h.kind == OPK_LABEL) {
      compile_error(c, "dword arg can't be a static var");
      return;
    } else if ((h.opcode == IC_LDW || h.opcode == IC_LDB) && s) {
      if (s->ident == ID_POINTER) {
        handled = true;
      } else if (s->ident == ID_VARIABLE) {
        name_both(h, h.opcode == IC_LDW ? IC_LDD_W : IC_LDD_B);
        handled = true;
      }
    } else if ((h.opcode == IC_LDW_S || h.opcode == IC_LDB_S) && h.sym) {
      if (h.sym->ident == ID_POINTER) {
        handled = true;
      } else if (h.sym->ident == ID_VARIABLE) {
        name_both(h, h.opcode == IC_LDW_S ? IC_LDD_S_W : IC_LDD_S_B);
        handled = true;
      }
      if (handled) h.data -= adjust;
    } else if (h.opcode == IC_LEA_S && h.sym && h.sym->ident == ID_ARRAY) {
      h.data -= adjust;
      handled = true;
    } else if (is_array_address(h)) {
      handled = true;
    }
  } else if (n == 2 && is_array_address(range[0]) && range[1].opcode == IC_ADDWI &&
             range[1].kind == OPK_VALUE) {
    // An array address plus a constant: the address is emitted and the constant addition becomes
    // the final record.
    emit_ins(c, range[0]);
    h = range[1];
    handled = true;
  }
  if (!handled) {
    // The message differs only by optimization level.
    compile_error(c, c.options.opt_level > 0
                         ? "invalid or too complex dword arg syntax"
                         : "dword arg support works only with optimization enabled");
    return;
  }
  emit_ins(c, h);
  // "#acc" leaves the value in the primary; any other name gets it stored.
  if (first != "#acc") emit_ins(c, record(IC_STW, OPK_SYMBOL, 0, first));
}

// The arguments placed as the declaration's slots say.
void bind_arguments(Compiler& c, const FastcallDecl& d, const std::vector<Records>& args,
                    const std::string& call) {
  // slot walks the declaration's slots while k walks the arguments: a far pointer takes two slots
  // and a dword three. Slots FARPTR, its address name, WORD give argument 1 slots 0 and 1 and
  // argument 2 slot 2. Past eight slots the type is -1 and an internal error is reported.
  int slot = 0;
  int stack_left = d.stack_bytes;
  for (size_t k = 0; k < args.size(); ++k) {
    const int adjust = 2 * static_cast<int>(k);
    const int type = slot < 8 ? d.slot_type[slot] : -1;
    // Far pointer and dword arguments are emitted by their own binders, which reshape the records
    // first.
    if (type != FC_FARPTR && type != FC_DWORD) reemit(c, args[k], adjust);
    switch (type) {
      // The value stays in the primary for the call.
      case FC_ACC: break;
      case FC_BYTE: emit_ins(c, record(IC_STX, OPK_SYMBOL, 0, d.slot_name[slot])); break;
      case FC_WORD: emit_ins(c, record(IC_STW, OPK_SYMBOL, 0, d.slot_name[slot])); break;
      case FC_FARPTR:
        bind_farptr(c, args[k], d.slot_name[slot], d.slot_name[slot + 1], adjust,
                    farptr_refusal(call, static_cast<int>(k) + 1));
        slot += 1;
        break;
      case FC_DWORD:
        bind_dword(c, args[k], d.slot_name[slot], d.slot_name[slot + 1], d.slot_name[slot + 2],
                   adjust);
        slot += 2;
        break;
      case FC_STACK_BYTE:
      case FC_STACK_WORD: {
        IntermediateInstruction ins =
            record(type == FC_STACK_BYTE ? IC_PHB : IC_PHW, OPK_VALUE, stack_left);
        // Only the first stack argument carries the total: stack_bytes 3 with a byte then a word
        // gives PHB data 3 imm 3, then PHW data 2 imm 0.
        ins.imm = stack_left == d.stack_bytes ? stack_left : 0;
        stack_left -= type == FC_STACK_BYTE ? 1 : 2;
        emit_ins(c, ins);
        break;
      }
      default: compile_error(c, "fastcall internal error"); break;
    }
    ++slot;
  }
}

}  // namespace

// arguments = [ assign { "," assign } ] ")"
void call_function(Compiler& c, const std::string& name) {
  CallState& s = c.calls;
  // Each call, nested ones included, takes the next number; the FC_NONEST check compares with it
  // to see whether another call began while this one's arguments were parsed. The outermost call
  // resets the counter at the end.
  const int this_call = ++s.call_counter;
  skip_blanks(c);
  if (name == "bank" || name == "vram" || name == "pal") {
    address_pseudo_function(c, name == "bank" ? OPK_BANK : name == "vram" ? OPK_VRAM : OPK_PAL);
    return;
  }
  if (name == "set_bgpal" || name == "set_sprpal" || name == "load_sprites" ||
      name == "load_background") {
    expand_library_call(c, name);
    return;
  }
  // An empty name means the callee address is in the primary; it is pushed before any argument.
  const bool through_pointer = name.empty();
  if (through_pointer) gen_push(c);
  int declared = 0;
  if (!through_pointer) find_fastcall(c, name, -1, &declared);
  // Instructions queued before the call belong before it, so they are passed on before the first
  // range opens.
  flush_queue(c);

  const int first_range = s.open_ranges;
  int arg_bytes = 0;
  int n = 0;
  for (;;) {
    skip_blanks(c);
    if (cur_char(c) == ')' || end_of_statement(c)) break;
    if (declared) {
      if (arg_bytes != 0) c.codegen.sp_offset -= 2;  // counted as pushed until bound
      open_range(c);
      expression(c, false);
      // Flushed so this argument's last records land in its own range.
      flush_queue(c);
    } else {
      // Ordinary calls push the previous argument before each later one; the last stays in the
      // primary.
      if (arg_bytes != 0) gen_push_arg(c, 2);
      expression(c, false);
    }
    arg_bytes += 2;
    ++n;
    if (!match_text(c, ",")) break;
  }

  FastcallDecl* d = nullptr;
  if (declared) {
    // Closes the last argument's range at the current fill before the records are copied out.
    if (s.open_ranges > 0 && s.open_ranges - 1 < ARG_RANGES &&
        static_cast<size_t>(s.open_ranges - 1) < s.ranges.size())
      s.ranges[s.open_ranges - 1].end = s.fill;
    std::vector<Records> args;
    for (int k = 0; k < n; ++k) args.push_back(range_records(s, first_range + k));
    s.open_ranges -= n;
    if (s.open_ranges > 0) {
      // A nested call's ranges are dropped and fill goes back to where its first open_range cut
      // off the enclosing argument, so the binding code emitted below is collected into that
      // argument; if the nested call had no arguments that end is still -1 and fill stays.
      const int enclosing = s.open_ranges - 1;
      // the enclosing range is still open when the ranges ran out: it goes on at the fill
      if (enclosing < ARG_RANGES && static_cast<size_t>(enclosing) < s.ranges.size() &&
          s.ranges[enclosing].end >= 0)
        s.fill = s.ranges[enclosing].end;
    } else {
      // Outermost call done: the buffer is emptied, code goes to the writer again, and "arg stack
      // full" may be reported anew.
      s.open_ranges = 0;
      s.fill = 0;
      s.collecting = false;
      s.full_reported = false;
    }

    // The declaration is chosen again by the actual argument count.
    d = find_fastcall(c, name, n);
    if (d) {
      if ((d->flags & FC_NONEST) && s.call_counter != this_call)
        compile_error(c, "funcs can't be called from inside '" + name + "' func call");
      bind_arguments(c, *d, args, name);
    } else {
      // no declaration for this count: an ordinary call after all
      for (int k = 0; k < n; ++k) {
        // Each argument's 2 bytes were taken from sp_offset while it was compiled, so the replay
        // needs no adjust and its pushes count 0 bytes.
        reemit(c, args[k], 0);
        if (k + 1 < n) gen_push_arg(c, 0);
      }
    }
  }

  need_bracket(c, ")");
  if (!through_pointer) check_argument_count(c, name, n);
  if (!through_pointer) check_call(c, name, n, d);
  if (!d && !through_pointer && in_count_list(name))
    emit_ins(c, record(IC_LDY, OPK_VALUE, n));
  // FC_NOCALL declarations bind the arguments but emit no call; a fastcall's IC_CALL carries its
  // argument count.
  if (through_pointer)
    gen_call_stack(c, arg_bytes);
  else if (!d || !(d->flags & FC_NOCALL))
    gen_call(c, name, d ? n : 0);
  // Three pushed arguments make arg_bytes 6: the two pushes lowered sp_offset by 4 and this
  // returns it. The IC_ADDMI is OPK_SILENT, so the writer prints nothing for it.
  if (arg_bytes > 2) {
    // the callee released the pushed arguments
    c.codegen.sp_offset += arg_bytes - 2;
    emit_ins(c, record(IC_ADDMI, OPK_SILENT, arg_bytes - 2));
  }
  // Only the outermost call resets the numbering.
  if (this_call == 1) s.call_counter = 0;
}

void collect_instruction(Compiler& c, const IntermediateInstruction& ins) {
  CallState& s = c.calls;
  // The buffer grows one record at a time up to ARG_BUFFER_SIZE; later records are dropped with a
  // single error until the outermost call ends.
  if (s.fill < ARG_BUFFER_SIZE) {
    if (s.arg_buffer.size() <= static_cast<size_t>(s.fill)) s.arg_buffer.resize(s.fill + 1);
    s.arg_buffer[s.fill++] = ins;
    return;
  }
  if (!s.full_reported) {
    compile_error(c, "arg stack full");
    s.full_reported = true;
  }
}

}  // namespace keldra
