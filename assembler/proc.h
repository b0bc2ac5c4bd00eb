// Procedures and procedure groups: packed into banks between the passes.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "types.h"

namespace wright {

constexpr int DIR_PROC = 45;
constexpr int DIR_PROCGROUP = 47;

struct Procedure {
  Procedure* next = nullptr;   // same hash bucket
  Procedure* link = nullptr;   // definition order
  Procedure* group = nullptr;
  int saved_bank = 0;
  int bank = BANK_PROC;
  int org = 0;
  int base = 0;
  int size = 0;
  int call = 0;
  int type = DIR_PROC;
  int opened = 0;
  std::string name;
};

struct ProcState {
  std::array<Procedure*, 256> buckets{};
  std::unordered_map<std::string_view, Procedure*> index;  // the latest of each name
  std::deque<Procedure> storage;
  Procedure* first = nullptr;
  Procedure* last = nullptr;
  Procedure* open_proc = nullptr;
  int proc_count = 0;
  int call_bank = 0;
  int call_offset = 0;
};

void do_proc(Assembler& as, int& pos);
void do_endp(Assembler& as, int& pos);
void do_call(Assembler& as, int& pos);
void pack_procedures(Assembler& as);

}  // namespace wright
