// The #inc and #def data directives and the graphics pseudo-functions.
#pragma once

#include <string>

namespace keldra {

struct Compiler;

constexpr int NAME_POOL_SIZE = 65536;

struct GraphicsState {
  std::string name_pool;  // bytes in use; names kept alive for BANK()/VRAM()/PAL() operands
};

void do_inc_directive(Compiler& c);
void do_def_directive(Compiler& c);
// Called by call_function right after "(" for set_bgpal, set_sprpal, load_sprites, load_background.
void expand_library_call(Compiler& c, const std::string& name);
// For bank(), vram() and pal(): kind is OPK_BANK, OPK_VRAM or OPK_PAL.
void address_pseudo_function(Compiler& c, int kind);

}  // namespace keldra
