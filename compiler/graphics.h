// The #inc and #def data directives and the graphics pseudo-functions.
#pragma once

#include <cstddef>
#include <string>

namespace keldra {

struct Compiler;

constexpr size_t NAME_POOL_SIZE = 65536;
constexpr size_t NAME_POOL_LIMIT = 65521;  // a name is refused when used + length reaches this
constexpr size_t TEXT_BUFFER_CHARS = 8190;  // longest name or file name a directive reads

struct GraphicsState {
  // Bytes taken in the name pool by BANK()/VRAM()/PAL() operands ("_", name, terminator); the
  // records carry their own copy of the text, the count keeps the pool's limit.
  size_t name_pool_used = 0;
};

void do_inc_directive(Compiler& c);
void do_def_directive(Compiler& c);
// Called by call_function right after "(" for set_bgpal, set_sprpal, load_sprites, load_background.
void expand_library_call(Compiler& c, const std::string& name);
// For bank(), vram() and pal(): kind is OPK_BANK, OPK_VRAM or OPK_PAL.
void address_pseudo_function(Compiler& c, int kind);

}  // namespace keldra
