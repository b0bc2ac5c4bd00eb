// Reports about the source: the offending line with its place, then the message.
#pragma once

#include <string_view>

namespace wright {

struct Assembler;

struct ReportState {
  int header_depth = -1;  // include depth whose file header was printed last
};

void report_warning(Assembler& as, std::string_view message);
void report_error(Assembler& as, std::string_view message);
void report_fatal(Assembler& as, std::string_view message);

}  // namespace wright
