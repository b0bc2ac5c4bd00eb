#include "pcx.h"

#include "assembler.h"

namespace wright {

// Pictures are not converted yet; the directive is refused rather than ignored.
void do_incchr(Assembler& as, int&) { report_error(as, "Unknown instruction!"); }

}  // namespace wright
