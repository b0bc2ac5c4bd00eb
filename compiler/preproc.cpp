// Placeholder until the preprocessor lands: lines pass unfiltered and unchanged.
#include "compiler.h"

namespace keldra {

void preprocess(Compiler& c) { read_line(c); }
void build_include_path(Compiler&, const char*) {}
void define_from_text(Compiler&, const std::string&) {}
long find_macro(Compiler&, const std::string&) { return -1; }
void do_define(Compiler& c) { clear_line(c); }
void do_undef(Compiler& c) { clear_line(c); }
void do_include(Compiler& c) { clear_line(c); }
void do_asmdef(Compiler& c) { clear_line(c); }
void do_asm(Compiler& c) { clear_line(c); }
void open_globals_header(Compiler&) {}

}  // namespace keldra
