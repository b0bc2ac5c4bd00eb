// Output files: ROM image, CD track, overlay, MX and S-records, symbol file, segment report.
#pragma once

#include <string>

#include "types.h"

namespace wright {

// Each returns the exit status its failure asks for (0 or 1).
int write_rom_image(Assembler& as);
int write_cd_track(Assembler& as);
int write_overlay(Assembler& as);
int write_srec_file(Assembler& as, const std::string& name, const std::string& extension, int base_address);
int write_mx_file(Assembler& as);
void write_symbol_file(Assembler& as);
void print_segment_report(Assembler& as);
// Starts the Develo Box upload command with the base name.
void run_develo(Assembler& as);

}  // namespace wright
