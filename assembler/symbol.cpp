#include "symbol.h"

#include "assembler.h"

namespace wright {

namespace {

const char* const RESERVED_COMMON[] = {"A", "X", "Y", "DEFINED", "HIGH", "LOW", "PAGE", "BANK", "SIZEOF"};
const char* const RESERVED_PCE[] = {"VRAM", "PAL"};

Symbol* search(const SymbolState& sym, const Symbol* scope, std::string_view name) {
  if (scope) {
    auto it = sym.local_index.find(LocalKey{scope, name});
    return it == sym.local_index.end() ? nullptr : it->second;
  }
  auto it = sym.index.find(name);
  return it == sym.index.end() ? nullptr : it->second;
}

// A new global (scope null) or local name, first in its list.
Symbol* create(Assembler& as, Symbol* scope, std::string_view name) {
  SymbolState& sym = as.sym;
  Symbol& s = sym.storage.emplace_back();
  s.name = name;
  s.type = sym.if_expression ? SYM_UNDEFINED_IN_IF : SYM_UNDEFINED;
  Symbol*& head = scope ? scope->locals : sym.buckets[name_hash(name)];
  s.next = head;
  head = &s;
  if (scope)
    sym.local_index.emplace(LocalKey{scope, s.name}, &s);
  else
    sym.index.emplace(s.name, &s);
  return &s;
}

}  // namespace

bool equal_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (to_upper(static_cast<unsigned char>(a[i])) != to_upper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

int name_hash(std::string_view name) {
  uint32_t h = 0;
  for (unsigned char c : name) {
    uint32_t t = h + c;
    h = t * 8 + static_cast<uint32_t>(static_cast<int32_t>(t) >> 5) + c;
  }
  return static_cast<int>(h & 0xFF);
}

bool is_reserved_name(const Assembler& as, std::string_view name) {
  for (const char* r : RESERVED_COMMON)
    if (equal_ignore_case(name, r)) return true;
  if (as.profile->type == PROFILE_PCE)
    for (const char* r : RESERVED_PCE)
      if (equal_ignore_case(name, r)) return true;
  return false;
}

int read_symbol_name(Assembler& as, int& pos) {
  const char* line = as.lb();
  std::string& name = as.sym.name_buffer;
  name.clear();
  if (is_digit(line[pos]) || !is_name_char(line[pos])) return 0;
  while (is_name_char(line[pos])) {
    if (name.size() < SYMBOL_NAME_MAX) name += line[pos];
    pos++;
  }
  if (is_reserved_name(as, name)) {
    report_fatal(as, "Reserved symbol!");
    return 0;
  }
  return static_cast<int>(name.size());
}

Symbol* find_symbol(Assembler& as, bool create_missing) {
  SymbolState& sym = as.sym;
  const std::string& name = sym.name_buffer;
  Symbol* scope = nullptr;
  if (name[0] == '.') {
    if (!sym.scope_label) {
      report_error(as, "Local symbol not allowed here!");
      return nullptr;
    }
    scope = sym.scope_label;
  }
  if (Symbol* s = search(sym, scope, name)) {
    s->refcount++;
    return s;
  }
  return create_missing ? create(as, scope, name) : nullptr;
}

Symbol* peek_symbol(Assembler& as, std::string_view name) {
  if (!name.empty() && name[0] == '.')
    return as.sym.scope_label ? search(as.sym, as.sym.scope_label, name) : nullptr;
  return search(as.sym, nullptr, name);
}

int define_label(Assembler& as, int32_t value, bool is_address) {
  Symbol* s = as.sym.line_label;
  if (!s) return 0;
  const RomState& rom = as.rom;
  if (is_address) value = (value & 0x1FFF) | (rom.current_page << 13);

  if (!as.final_pass()) {
    switch (s->type) {
      case SYM_UNDEFINED:
        s->type = SYM_DEFINED;
        s->value = value;
        break;
      case SYM_UNDEFINED_IN_IF:
        report_error(as, "Can not define this label, declared as undefined in an IF expression!");
        return -1;
      case SYM_MACRO:
        report_error(as, "Symbol already used by a macro!");
        return -1;
      case SYM_FUNCTION:
        report_error(as, "Symbol already used by a function!");
        return -1;
      default:
        if (s->reserved) {
          report_fatal(as, "Reserved symbol!");
          return -1;
        }
        if (s->value != value) {
          s->type = SYM_MULTIPLE;
          s->value = 0;
          report_error(as, "Label multiply defined!");
          return -1;
        }
    }
  } else {
    bool bank_moved = is_address && rom.current_bank < as.drv.bank_limit &&
                      as.drv.bank_base + rom.current_bank != s->bank;
    if (s->value != value || bank_moved) {
      report_fatal(as, "Internal error[1]!");
      return -1;
    }
  }
  if (!is_address) return 0;

  bool ram = rom.current_section == SECTION_ZP || rom.current_section == SECTION_BSS;
  if (rom.current_section == SECTION_CODE) s->proc = as.proc.open_proc;
  s->bank = ram ? rom.current_bank : as.drv.bank_base + rom.current_bank;
  s->page = rom.current_page;
  if (s->name[0] == '.') {
    as.sym.last_label = nullptr;
  } else {
    as.sym.scope_label = s;
    as.sym.last_label = s;
  }
  return 0;
}

void predefine_symbol(Assembler& as, std::string_view name, int32_t value) {
  Symbol* s = search(as.sym, nullptr, name);
  if (!s) {
    bool saved = as.sym.if_expression;
    as.sym.if_expression = false;
    s = create(as, nullptr, name);
    as.sym.if_expression = saved;
  }
  s->type = SYM_DEFINED;
  s->value = value;
  s->reserved = true;
}

void relocate_symbol_banks(Assembler& as) {
  auto relocate = [&as](Symbol* s) {
    if (s->bank <= as.drv.bank_limit) s->bank += as.drv.bank_base;
  };
  for (Symbol* head : as.sym.buckets)
    for (Symbol* s = head; s; s = s->next) {
      relocate(s);
      for (Symbol* l = s->locals; l; l = l->next) relocate(l);
    }
}

}  // namespace wright
