// The tree front end's parser: the preprocessor's tokens of one file to its typed tree.
#pragma once

#include <vector>

#include "tree.h"

namespace keldra {

struct Compiler;

// Builds `unit` from `tokens` (ending with Tok::End). Every fault is reported once at its C
// line through report_at, at most MAX_ERRORS_PER_FILE of them; false when there was any.
bool parse_unit(Compiler& c, const std::vector<tree::Token>& tokens, tree::Unit& unit);

}  // namespace keldra
