// Fastcall declarations: the table, #pragma and the built-in list.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace keldra {

struct Compiler;

enum FastcallSlot {
  FC_ACC = 0, FC_BYTE = 1, FC_WORD = 2, FC_FARPTR = 3, FC_DWORD = 4,
  FC_STACK_BYTE = 17, FC_STACK_WORD = 18
};
enum FastcallFlags { FC_NOCALL = 1, FC_NONEST = 2 };

struct FastcallDecl {
  FastcallDecl* next = nullptr;
  std::string name;
  int arg_count = 0;
  int stack_bytes = 0;
  int flags = 0;
  int slot_type[8] = {};
  std::string slot_name[8];
};

struct FastcallState {
  std::vector<std::unique_ptr<FastcallDecl>> storage;
  FastcallDecl* chains[256] = {};
  // The built-in declarations of a chain are entered on its first use, ahead of any #pragma
  // of their names: a program pays only for those it may call.
  bool builtins_entered[256] = {};
};

void do_pragma(Compiler& c);
void parse_pragma(Compiler& c, const std::string& text);
void declare_fastcall(Compiler& c, const std::string& text);
// count -1: the number of declarations of that name (returned through `how_many`).
FastcallDecl* find_fastcall(Compiler& c, const std::string& name, int count, int* how_many = nullptr);

}  // namespace keldra
