#include "report.h"

#include <cstdio>
#include <ostream>

#include "assembler.h"

namespace wright {

namespace {

// Line numbers wider than the five-column field keep their last five digits.
void put_line_number(Assembler& as) {
  if (as.src.stack.empty()) return;
  int number = as.src.stack.back().line_number % 100000;
  char digits[8];
  int len = std::snprintf(digits, sizeof digits, "%5d", number);
  for (int i = 0; i < len && i < 5; i++) as.lb()[i] = digits[i];
}

void print_report(Assembler& as, std::string_view message) {
  put_line_number(as);
  int depth = as.depth();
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
