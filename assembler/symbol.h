// Symbol table: global names in 256 buckets, local names under their global label.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pages.h"
#include "types.h"

namespace wright {

struct Procedure;

enum SymbolKind {
  SYM_UNDEFINED = 1,
  SYM_UNDEFINED_IN_IF = 2,
  SYM_MULTIPLE = 3,
  SYM_DEFINED = 4,
  SYM_MACRO = 5,
  SYM_FUNCTION = 6,
};

struct Symbol {
  Symbol* next = nullptr;
  Symbol* locals = nullptr;
  const Symbol* scope = nullptr;  // the global label a local name belongs to
  Procedure* proc = nullptr;
  int type = SYM_UNDEFINED;
  int32_t value = 0;
  int bank = BANK_NONE;
  int page = -1;
  int tile_count = 0;
  int tile_size = 0;
  int vram = -1;
  int pal = -1;
  int refcount = 0;
  bool reserved = false;
  int data_type = -1;
  int data_size = 0;
  std::string name;
};

// Finds a global name (scope null) or a local name under its global label. Open addressing
// in one array of hashes and records: a lookup touches the slot and the record it finds.
class SymbolIndex {
 public:
  Symbol* find(const Symbol* scope, std::string_view name) const;
  void insert(Symbol* symbol);  // its scope and name are set and stay

 private:
  struct Slot {
    uint64_t hash = 0;
    Symbol* symbol = nullptr;
  };
  static uint64_t hash_of(const Symbol* scope, std::string_view name);
  Slot* slots() const { return reinterpret_cast<Slot*>(memory_.data()); }
  PageBuffer memory_;
  size_t slot_count_ = 0;
  size_t count_ = 0;
};

struct SymbolState {
  // The buckets give the symbol file its order; lookups go through the index.
  std::array<Symbol*, 256> buckets{};
  SymbolIndex index;
  RecordPool<Symbol> storage;
  Symbol* scope_label = nullptr;
  Symbol* last_label = nullptr;
  Symbol* line_label = nullptr;
  std::string name_buffer;
  bool if_expression = false;
  // a label alone on its line, and that line's number in the run: a tile table's label as
  // keldra writes it, on the line before the directive
  Symbol* bare_label = nullptr;
  long bare_label_line = -1;
  // equates whose first-pass value came from a symbol not yet defined, with that symbol
  std::unordered_map<const Symbol*, const Symbol*> forward_equates;
};

// Length of the name read at `pos`, 0 when there is none or it is reserved (reported).
int read_symbol_name(Assembler& as, int& pos);
// Whether `name` is a reserved word in the current profile.
bool is_reserved_name(const Assembler& as, std::string_view name);
Symbol* find_symbol(Assembler& as, bool create);
// Looks a global or local name up without counting a reference or creating it.
Symbol* peek_symbol(Assembler& as, std::string_view name);
int define_label(Assembler& as, int32_t value, bool is_address);
void predefine_symbol(Assembler& as, std::string_view name, int32_t value);
void relocate_symbol_banks(Assembler& as);

}  // namespace wright
