/*
 * Prints warnings, errors and fatal errors: each shows the current source line with its number and
 * address, then the message; errors add to the error count and fatal ones also stop assembly.
 */
#include "report.h"

#include <cstdio>
#include <ostream>

#include "assembler.h"

namespace wright {

namespace {

void print_report(Assembler& as, std::string_view message) {
  settle_line(as);
  if (!as.src.stack.empty()) put_line_number(as.lb(), as.src.stack.back().line_number);
  int depth = as.depth();
  // The file name is printed only when the include depth differs from that of the last report.
  if (depth != as.report.header_depth && depth > 0) {
    as.report.header_depth = depth;
    as.out << "#[" << depth << "]   " << as.src.stack.back().name << "\n";
  }
  list_address(as, as.rom.location_counter, false);
  as.out << as.lb() << "\n" << "       " << message << "\n";
}

}  // namespace

void report_warning(Assembler& as, std::string_view message) { print_report(as, message); }

void report_error(Assembler& as, std::string_view message) {
  print_report(as, message);
  as.drv.error_count++;
}

void report_fatal(Assembler& as, std::string_view message) {
  report_error(as, message);
  as.drv.stop_assembly = true;
}

}  // namespace wright
