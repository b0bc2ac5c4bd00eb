#include "pce.h"

#include <array>

#include "assembler.h"
#include "mml.h"
#include "opcodes.h"

namespace wright {

namespace {

// The header holds nothing but the bank count, which wraps at 256.
void write_pce_header(Assembler& /*as*/, std::FILE* file, int bank_count) {
  std::array<uint8_t, 512> header{};
  header[0] = static_cast<uint8_t>(bank_count & 0xFF);
  std::fwrite(header.data(), 1, header.size(), file);
}

constexpr OpcodeEntry pce_directive_rows[] = {
    {"MML", do_mml, DIRECTIVE_MODES, DIR_MML, 0},
    {".MML", do_mml, DIRECTIVE_MODES, DIR_MML, 0},
};

}  // namespace

const MachineProfile pce_profile = {
    PROFILE_PCE,
    "PCEWRIGHT",
    "PC Engine Assembler (v3.11, 2001/09/26, Brisel Release)",
    ".pce",
    "PCE_INCLUDE",
    0xD8,
    0x2000,
    0x2000,
    1,
    0xF8,
    pce_instructions(),
    pce_directive_rows,
    nullptr,
    nullptr,
    nullptr,
    write_pce_header,
};

}  // namespace wright
