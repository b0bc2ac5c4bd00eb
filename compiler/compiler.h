// One compilation run: every module keeps its state in its own record here.
#pragma once

#include <iosfwd>

#include "calls.h"
#include "codegen.h"
#include "const_expr.h"
#include "ctypes.h"
#include "declarations.h"
#include "diagnostics.h"
#include "driver.h"
#include "expr.h"
#include "fastcall.h"
#include "graphics.h"
#include "input.h"
#include "lex.h"
#include "output_file.h"
#include "optimizer.h"
#include "pp.h"
#include "preproc.h"
#include "statements.h"
#include "symbols.h"

namespace keldra {

struct Compiler {
  Options options;
  RunEnv* env = nullptr;
  std::ostream* console = nullptr;

  DriverState driver;
  InputState input;
  PreprocState preproc;
  PpState pp;  // the tree front end's preprocessor
  SymbolState symbols;
  ConstState consts;
  ConstExprState const_expr;
  StatementState statements;
  ExprState expr;
  CodeGenState codegen;
  OptimizerState optimizer;
  CallState calls;
  FastcallState fastcall;
  GraphicsState graphics;
  DiagnosticState diagnostics;
  CTypeState ctypes;
  OutputFile output;  // the generated file of the source being compiled
};

}  // namespace keldra
