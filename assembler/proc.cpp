/*
 * Handles PROC/PROCGROUP, ENDP/ENDPROCGROUP and CALL. A procedure's code is first assembled into a
 * placeholder bank at page 5 and its size measured at its end; pack_procedures, run between
 * passes, gives each top-level procedure a real bank and offset, moves nested ones with their
 * group, shifts every symbol defined inside and resets the counts for the next pass. In the final
 * pass CALL writes a three-byte call straight to the procedure when it lies in the current bank,
 * otherwise to an 18-byte trampoline built once per procedure in a bank after the packed ones.
 */
#include "proc.h"

#include <cstdio>

#include "assembler.h"

namespace wright {

namespace {

constexpr int TRAMPOLINE_SIZE = 18;

Procedure* find_proc(Assembler& as, std::string_view name) {
  auto it = as.proc.index.find(name);
  return it == as.proc.index.end() ? nullptr : it->second;
}

Procedure* create_proc(Assembler& as, const std::string& name, int type) {
  ProcState& ps = as.proc;
  // A deque keeps every Procedure at a fixed address as more are added, so the hash chains, the
  // definition list and the index's string_view keys stay valid.
  Procedure& p = ps.storage.emplace_back();
  p.name = name;
  p.type = type;
  p.bank = type == DIR_PROC ? BANK_PROC : BANK_GROUP;
  p.group = ps.open_proc;
  // Inside a group a procedure starts at the current location, which becomes its base; a top-level
  // one starts at 0.
  p.org = p.base = ps.open_proc ? as.rom.location_counter : 0;
  Procedure*& head = ps.buckets[name_hash(name)];
  p.next = head;
  head = &p;
  // insert_or_assign makes a later procedure of the same name the one found by name.
  ps.index.insert_or_assign(std::string_view(p.name), &p);
  if (ps.last)
    ps.last->link = &p;
  else
    ps.first = &p;
  ps.last = &p;
  return &p;
}

// The trampoline maps the procedure's bank at page 5, calls it and maps the old bank back.
int make_trampoline(Assembler& as, Procedure& target) {
  ProcState& ps = as.proc;
  RomState& rom = as.rom;
  // The first trampoline claims a new bank above the highest used; later ones are appended to it.
  if (ps.call_offset == 0) {
    // the trampoline bank must lie inside the image the output kind allows
    if (rom.highest_bank + 1 > as.drv.bank_limit) {
      report_fatal(as, "ROM overflow!");
      return 0;
    }
    rom.highest_bank++;
    ps.call_bank = rom.highest_bank;
  }
  if (ps.call_offset + TRAMPOLINE_SIZE > BANK_SIZE) {
    report_fatal(as, "Too many procedure trampolines, max. 455!");
    return 0;
  }
  int bank = (target.bank + as.drv.bank_base) & 0xFF;
  int low = target.org & 0xFF;
  // The call address is 0xA000 plus the procedure's offset, split into bytes: org $0123 gives low
  // $23 and high $A1.
  int high = ((target.org >> 8) + 0xA0) & 0xFF;
  const uint8_t code[TRAMPOLINE_SIZE] = {
      0xA8, 0x43, 0x20, 0x48, 0xA9, static_cast<uint8_t>(bank), 0x53, 0x20, 0x98,
      0x20, static_cast<uint8_t>(low), static_cast<uint8_t>(high), 0xA8, 0x68, 0x53, 0x20, 0x98, 0x60,
  };
  int at = ps.call_bank * BANK_SIZE + ps.call_offset;
  for (int i = 0; i < TRAMPOLINE_SIZE; i++) {
    rom.image[at + i] = code[i];
    // Marked as page 4 code in the same page * 32 + section form map_mark uses; the trampoline's
    // address is 0x8000 plus its offset.
    rom.map[at + i] = 4 * 32 + SECTION_CODE;
  }
  // Kept in the procedure so later calls reuse it; 0 is returned only on failure.
  target.call = 0x8000 + ps.call_offset;
  ps.call_offset += TRAMPOLINE_SIZE;
  return target.call;
}

}  // namespace

void do_proc(Assembler& as, int& pos) {
  ProcState& ps = as.proc;
  int type = as.line.current->variant;
  if (ps.open_proc) {
    if (type == DIR_PROCGROUP) {
      report_fatal(as, "Can not declare a group inside a proc/group!");
      return;
    }
    if (ps.open_proc->type == DIR_PROC) {
      report_fatal(as, "Can not nest procs!");
      return;
    }
  }
  Symbol* label = as.sym.line_label;
  if (!label) {
    const char* line = as.lb();
    skip_blanks(line, pos);
    // When no name is read but the text starts like one, the name is reserved and already
    // reported; with nothing at all, PROC fails while a group gets a generated name numbered
    // proc_count + 1.
    bool has_name = is_name_char(line[pos]) && !is_digit(line[pos]);
    if (read_symbol_name(as, pos) == 0) {
      if (has_name) return;  // a reserved name, reported already
      if (type == DIR_PROC) {
        report_fatal(as, "Proc name is missing!");
        return;
      }
      char name[32];
      std::snprintf(name, sizeof name, "__group_%i__", ps.proc_count + 1);
      as.sym.name_buffer = name;
    }
    label = find_symbol(as, true);
    if (!label) return;
    as.sym.line_label = label;
  }
  if (label->name[0] == '.') {
    report_fatal(as, "Proc/group name can not be local!");
    return;
  }
  if (!check_line_end(as, pos)) return;
  Procedure* proc = find_proc(as, label->name);
  if (!proc) proc = create_proc(as, label->name, type);
  // opened guards against a second definition within a pass; pack_procedures clears it for the
  // next pass.
  if (proc->opened) {
    report_fatal(as, "Proc/group multiply defined!");
    return;
  }
  proc->opened++;
  // The enclosing location is saved before the switch so ENDP can return to it.
  save_location(as);
  proc->saved_bank = as.rom.current_bank;
  ps.proc_count++;
  ps.open_proc = proc;
  as.rom.current_bank = proc->bank;
  as.rom.current_page = 5;
  as.rom.location_counter = proc->org;
  as.sym.scope_label = label;
  define_label(as, as.rom.location_counter, true);
  if (as.final_pass()) {
    list_address(as, as.rom.location_counter, false);
    list_line(as);
  }
}

void do_endp(Assembler& as, int& pos) {
  ProcState& ps = as.proc;
  Procedure* proc = ps.open_proc;
  if (!proc || proc->type != as.line.current->variant) {
    report_fatal(as, "Unexpected ENDP/ENDPROCGROUP!");
    return;
  }
  if (!check_line_end(as, pos)) return;
  as.rom.current_bank = proc->saved_bank;
  proc->size = as.rom.location_counter - proc->base;
  // Closing a procedure inside a group returns to the group's bank with the counter left after the
  // procedure; only leaving the outermost one restores the saved location.
  ps.open_proc = proc->group;
  if (!ps.open_proc) restore_location(as);
  if (as.final_pass()) list_line(as);
}

void pack_procedures(Assembler& as) {
  ProcState& ps = as.proc;
  if (ps.proc_count == 0) return;
  int bank = as.rom.highest_bank + 1;
  int offset = 0;
  for (Procedure* p = ps.first; p; p = p->link) {
    // Top-level procedures are fitted in definition order, a new bank started when the next does
    // not fit; group members follow their group in the list and move by its shift: org $40 in a
    // group of base 0 packed at $100 becomes $140.
    if (!p->group) {
      if (offset + p->size > BANK_SIZE) {
        bank++;
        offset = 0;
      }
      // checked on every record: the first packing bank may already lie beyond the limit
      if (bank > as.drv.bank_limit) {
        report_fatal(as, "Not enough ROM space for procs!");
        return;
      }
      p->bank = bank;
      p->org = offset;
      offset += p->size;
    } else {
      p->bank = bank;
      p->org = p->org + p->group->org - p->group->base;
    }
    as.rom.highest_bank = bank;
    p->opened = 0;
  }
  auto move = [](Symbol* s) {
    if (!s->proc) return;
    s->bank = s->proc->bank;
    // A symbol defined in a procedure moves into its bank by the same shift as the procedure.
    s->value += s->proc->org - s->proc->base;
  };
  for (Symbol* head : as.sym.buckets)
    for (Symbol* s = head; s; s = s->next) {
      move(s);
      for (Symbol* l = s->locals; l; l = l->next) move(l);
    }
  // The bank after the last one used for procedures.
  predefine_symbol(as, "_call_bank", as.drv.bank_base + as.rom.highest_bank + 1);
  ps.open_proc = nullptr;
  ps.proc_count = 0;
}

void do_call(Assembler& as, int& pos) {
  RomState& rom = as.rom;
  define_label(as, rom.location_counter, true);
  as.line.line_loc = rom.location_counter;
  // Three bytes are reserved in every pass so later addresses agree; the call itself is written
  // only in the final pass.
  rom.location_counter += 3;
  if (!as.final_pass()) return;
  const char* line = as.lb();
  skip_blanks(line, pos);
  bool has_name = is_name_char(line[pos]) && !is_digit(line[pos]);
  if (read_symbol_name(as, pos) == 0) {
    if (!has_name) report_fatal(as, "Syntax error!");
    return;
  }
  if (!check_line_end(as, pos)) return;
  int target;
  Procedure* proc = find_proc(as, as.sym.name_buffer);
  if (!proc) {
    Symbol* s = find_symbol(as, false);
    // a name only mentioned elsewhere would silently call address 0
    if (!s || s->type == SYM_UNDEFINED || s->type == SYM_UNDEFINED_IN_IF) {
      report_fatal(as, "Undefined destination!");
      return;
    }
    target = s->value;
  } else if (proc->bank == rom.current_bank) {
    target = 0xA000 + proc->org;
  } else if (proc->call) {
    target = proc->call;
  } else {
    target = make_trampoline(as, *proc);
    if (!target) return;
  }
  put_byte(as, as.line.line_loc, 0x20);
  put_word(as, as.line.line_loc + 1, target);
  list_line(as);
}

}  // namespace wright
