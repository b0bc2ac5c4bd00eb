// The context of one assembly run: every module keeps its state in its own record here.
#pragma once

#include <iosfwd>

#include "conditional.h"
#include "directives.h"
#include "driver.h"
#include "expr.h"
#include "function.h"
#include "line.h"
#include "listing.h"
#include "macro.h"
#include "nes.h"
#include "opcodes.h"
#include "pcx.h"
#include "proc.h"
#include "report.h"
#include "rom_image.h"
#include "source.h"
#include "symbol.h"
#include "types.h"

namespace wright {

struct Assembler {
  Assembler(const MachineProfile& machine, std::ostream& console) : profile(&machine), out(console) {}
  Assembler(const Assembler&) = delete;
  Assembler& operator=(const Assembler&) = delete;

  const MachineProfile* profile;
  std::ostream& out;  // banner, progress and reports
  Options opt;
  DriverState drv;
  RomState rom;
  ReportState report;
  ListingState listing;
  SourceState src;
  LineState line;
  CondState cond;
  SymbolState sym;
  ExprState expr;
  MacroState macro;
  FunctionState func;
  OperandState operand;
  DirectiveState dir;
  ProcState proc;
  NesState nes;
  GraphicsState gfx;  // the current picture, graphics arguments and tile index

  char* lb() { return src.line_buffer.data(); }
  bool final_pass() const { return drv.pass == 1; }
  int depth() const { return static_cast<int>(src.stack.size()); }
};

}  // namespace wright
