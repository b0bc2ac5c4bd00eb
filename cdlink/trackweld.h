// The CD image linker: joins the boot area, a main program and its overlays
// into one track image.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "image.h"

namespace cdlink {

struct Environment {
    std::optional<std::string> pce_include;  // nullopt when the variable is not set
    std::string working_dir;                 // empty: the process's current directory
    std::string library_dir;                 // the run-time library: ipl.bin is looked for there last; empty: none
};

// The variable, the current directory, and the library installed beside the
// program (<bin>/../share/wright/pce/).
Environment process_environment();

// args are the command-line arguments after the program name. Messages go
// to out; the result is the exit status.
int run_trackweld(const std::vector<std::string>& args, const Environment& env, std::ostream& out);

// One file that goes into the image, as measured before the output exists.
struct Part {
    std::string name;  // as written on the command line
    std::string path;  // where it was found
    std::int64_t size;
};

// Copies a part into the image sector by sector, zero-filling its last
// sector and patching it when it is an overlay. Exactly the measured size
// is read, so the image always agrees with the part table.
bool copy_part(std::FILE* output, const Part& part, std::size_t part_index,
               const std::vector<PartEntry>& table, std::ostream& out);

}  // namespace cdlink
