/*
 * Keeps every symbol in one store and reaches it three ways: a 256-bucket list by name_hash for
 * globals, the `locals` list of its scope label for dotted names, and an open-addressing
 * SymbolIndex keyed by scope and name that all lookups use. read_symbol_name fills `name_buffer`,
 * which find_symbol then resolves or creates. define_label gives the line's label its value on the
 * first pass and, on the final pass, only checks that the value is unchanged. predefine_symbol and
 * relocate_symbol_banks act on the whole table from outside the line loop.
 */
#include "symbol.h"

#include <algorithm>

#include "assembler.h"

namespace wright {

namespace {

// Views, so that a comparison starts with the lengths and needs no strlen.
constexpr std::string_view RESERVED_COMMON[] = {"A", "X", "Y", "DEFINED", "HIGH", "LOW", "PAGE", "BANK", "SIZEOF"};
constexpr std::string_view RESERVED_PCE[] = {"VRAM", "PAL"};

Symbol* search(const SymbolState& sym, const Symbol* scope, std::string_view name) {
  return sym.index.find(scope, name);
}

// A new global (scope null) or local name, first in its list.
Symbol* create(Assembler& as, Symbol* scope, std::string_view name) {
  // The type starts as SYM_UNDEFINED_IN_IF when the name first appears inside an IF expression,
  // which define_label later refuses to define.
  SymbolState& sym = as.sym;
  Symbol& s = sym.storage.emplace_back();
  s.name = name;
  s.scope = scope;
  s.type = sym.if_expression ? SYM_UNDEFINED_IN_IF : SYM_UNDEFINED;
  // Globals are linked into their bucket and locals into their scope label's list;
  // relocate_symbol_banks walks both lists.
  Symbol*& head = scope ? scope->locals : sym.buckets[name_hash(name)];
  s.next = head;
  head = &s;
  sym.index.insert(&s);
  return &s;
}

}  // namespace

uint64_t SymbolIndex::hash_of(const Symbol* scope, std::string_view name) {
  // The scope pointer is mixed into the seed, so the same dotted name under two labels hashes
  // apart.
  uint64_t h = 0xCBF29CE484222325ull ^ (reinterpret_cast<uintptr_t>(scope) * 0x9E3779B97F4A7C15ull);
  for (unsigned char c : name) h = (h ^ c) * 0x100000001B3ull;
  // spread the bits so that the low ones, which pick the slot, depend on every character
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

Symbol* SymbolIndex::find(const Symbol* scope, std::string_view name) const {
  // An index that has never had an insert has no slots to probe.
  if (slot_count_ == 0) return nullptr;
  const uint64_t h = hash_of(scope, name);
  const size_t mask = slot_count_ - 1;
  const Slot* slots = this->slots();
  // Linear probing ends at an empty slot; insert keeps the table at most half full, so one always
  // exists.
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots[i];
    if (!slot.symbol) return nullptr;
    if (slot.hash == h && slot.symbol->scope == scope && slot.symbol->name == name) return slot.symbol;
  }
}

void SymbolIndex::insert(Symbol* symbol) {
  // at most half full, so that probes stay short; the slots keep their hashes, so growing
  // does not read the records again
  if ((count_ + 1) * 2 > slot_count_) {
    // Growth happens when the next insert would pass half: at 256 slots the 129th symbol gives
    // (128 + 1) * 2 = 258 > 256, so the table becomes 512 slots.
    const PageBuffer old = std::move(memory_);
    const Slot* old_slots = reinterpret_cast<const Slot*>(old.data());
    const size_t old_count = slot_count_;
    slot_count_ = old_count == 0 ? 256 : old_count * 2;
    memory_ = PageBuffer(slot_count_ * sizeof(Slot), true);
    memory_.prefer_large_pages();
    Slot* slots = this->slots();
    const size_t mask = slot_count_ - 1;
    for (size_t k = 0; k < old_count; k++) {
      const Slot& slot = old_slots[k];
      if (!slot.symbol) continue;
      // Old slots are placed again from their stored hash under the new mask; nothing can match
      // yet, so only an empty slot is looked for.
      size_t i = slot.hash & mask;
      while (slots[i].symbol) i = (i + 1) & mask;
      slots[i] = slot;
    }
  }
  const uint64_t h = hash_of(symbol->scope, symbol->name);
  Slot* slots = this->slots();
  const size_t mask = slot_count_ - 1;
  size_t i = h & mask;
  while (slots[i].symbol) i = (i + 1) & mask;
  slots[i] = {h, symbol};
  count_++;
}

bool equal_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (to_upper(static_cast<unsigned char>(a[i])) != to_upper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The result is always 0 to 255, one of the 256 buckets.
int name_hash(std::string_view name) {
  uint32_t h = 0;
  for (unsigned char c : name) {
    uint32_t t = h + c;
    h = t * 8 + static_cast<uint32_t>(static_cast<int32_t>(t) >> 5) + c;
  }
  return static_cast<int>(h & 0xFF);
}

bool is_reserved_name(const Assembler& as, std::string_view name) {
  if (name.empty() || name.size() > 7) return false;  // longer than any reserved word
  switch (to_upper(static_cast<unsigned char>(name[0]))) {
    case 'A': case 'X': case 'Y': case 'D': case 'H': case 'L': case 'P': case 'B': case 'S': case 'V':
      break;
    default:
      return false;  // no reserved word starts so
  }
  // The first character is compared before the case-blind comparison, which skips most reserved
  // words cheaply.
  const char first = static_cast<char>(to_upper(static_cast<unsigned char>(name[0])));
  auto is = [&](std::string_view r) { return r.size() == name.size() && r[0] == first && equal_ignore_case(name, r); };
  for (std::string_view r : RESERVED_COMMON)
    if (is(r)) return true;
  // VRAM and PAL are reserved only under the PCE profile.
  if (as.profile->type == PROFILE_PCE)
    for (std::string_view r : RESERVED_PCE)
      if (is(r)) return true;
  return false;
}

int read_symbol_name(Assembler& as, int& pos) {
  const char* line = as.lb();
  std::string& name = as.sym.name_buffer;
  name.clear();
  // A name never starts with a digit; 0 means no name at this position and leaves `pos` untouched.
  if (is_digit(line[pos]) || !is_name_char(line[pos])) return 0;
  const int start = pos;
  while (is_name_char(line[pos])) pos++;
  // `pos` goes past every name character, but only SYMBOL_NAME_MAX of them are kept, so longer
  // names that share that prefix become one symbol.
  name.assign(line + start, static_cast<size_t>(std::min(pos - start, SYMBOL_NAME_MAX)));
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
  // A dotted name belongs to the last global label defined; with none, there is no scope to put it
  // in.
  if (name[0] == '.') {
    if (!sym.scope_label) {
      report_error(as, "Local symbol not allowed here!");
      return nullptr;
    }
    scope = sym.scope_label;
  }
  // Only a symbol that already exists has its reference count raised; a new one keeps the count it
  // was created with.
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
  // An address keeps its offset within the 8 KB page and takes the current page in the top bits:
  // 0x0123 on page 2 becomes 0x4123.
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
        // A second definition with the same value is accepted without change; a different one
        // marks the symbol multiply defined.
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
    // On the final pass the value and, for an address in a relocatable bank, the bank must match
    // the first pass; the two named cases explain a mismatch before the internal error.
    bool bank_moved = is_address && rom.current_bank < as.drv.bank_limit &&
                      as.drv.bank_base + rom.current_bank != s->bank;
    if (s->value != value && as.expr.self_reference == s) {
      // its first-pass value came from itself while it was still undefined
      report_error(as, "Symbol '" + s->name + "' depends on itself!");
      return -1;
    }
    auto forward = as.sym.forward_equates.find(s);
    if (s->value != value && !is_address && forward != as.sym.forward_equates.end()) {
      const std::string& used = forward->second->name;
      report_error(as, "Symbol '" + s->name + "' takes its value from '" + used + "', which is defined after it: define '" +
                           used + "' first!");
      return -1;
    }
    if (s->value != value || bank_moved) {
      report_fatal(as, "Internal error[1]!");
      return -1;
    }
  }
  if (!is_address) return 0;

  bool ram = rom.current_section == SECTION_ZP || rom.current_section == SECTION_BSS;
  if (rom.current_section == SECTION_CODE) s->proc = as.proc.open_proc;
  // ZP and BSS labels keep the raw bank, while the other sections are offset by the driver's bank
  // base.
  s->bank = ram ? rom.current_bank : as.drv.bank_base + rom.current_bank;
  s->page = rom.current_page;
  // A global label becomes the scope for the dotted labels that follow it.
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
    // IF-expression mode is turned off so the created symbol does not start as
    // SYM_UNDEFINED_IN_IF; the type is set to defined anyway and marked reserved, so any later
    // label of this name is fatal.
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
    // Only banks up to bank_limit are shifted, and each symbol is shifted once per call.
    if (s->bank <= as.drv.bank_limit) s->bank += as.drv.bank_base;
  };
  for (Symbol* head : as.sym.buckets)
    for (Symbol* s = head; s; s = s->next) {
      relocate(s);
      for (Symbol* l = s->locals; l; l = l->next) relocate(l);
    }
}

}  // namespace wright
