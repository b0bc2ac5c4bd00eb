/*
 * Implements conditional assembly with a stack of nesting levels indexed by cond_depth. do_if and
 * do_ifdef evaluate a condition and open a level, recording in cond_false whether its condition
 * failed and in cond_outer_active whether the enclosing context was being assembled. While a block
 * is open, conditional_line looks at each line first: it handles ELSE and ENDIF itself and counts
 * IF-family lines inside skipped blocks, so their ENDIFs pair up without being evaluated.
 * cond_skipping is the live answer to whether the current line is skipped.
 */
#include "conditional.h"

#include "assembler.h"

namespace wright {

namespace {

// Levels are numbered from 1, and the arrays hold MAX_IF_DEPTH + 1 entries, so depth MAX_IF_DEPTH
// is the last one usable. The new level's enclosing context is recorded as active.
bool open_block(Assembler& as, bool is_false) {
  CondState& c = as.cond;
  if (c.cond_depth == MAX_IF_DEPTH) {
    report_fatal(as, "Too many nested IF/ENDIF!");
    return false;
  }
  c.cond_open = true;
  c.cond_depth++;
  c.cond_outer_active[c.cond_depth] = true;
  c.cond_false[c.cond_depth] = is_false;
  c.cond_skipping = is_false;
  return true;
}

}  // namespace

bool conditional_line(Assembler& as) {
  CondState& c = as.cond;
  int pos = SOURCE_TEXT;
  const char* line = as.lb();
  skip_blanks(line, pos);
  LineState& ls = as.line;
  ls.looked_at = pos;
  // This reuses the word already scanned for this line when it starts at the same position.
  if (const LineWord* known = ls.word; known && known->at == pos) {
    ls.looked_found = take_word(ls, *known, pos);  // scanned before (an unlabelled line)
  } else {
    ls.looked_found = lookup_instruction(as, pos);
    // an indented line is labelled only by a name with a colon, and such a name is no word
    const int end = name_end(line, ls.looked_at);
    // Only a name without a trailing colon on an indented line is kept as the line's word.
    if (ls.looked_at > SOURCE_TEXT && line[end] != ':') keep_word(as, ls.looked_at, end, ls.looked_found, pos);
  }
  ls.looked_end = pos;
  // Only directive rows are examined; any other line returns false and is handled normally.
  if (ls.looked_found < 0 || ls.current->modes != DIRECTIVE_MODES) return false;
  switch (as.line.current->value) {
    case DIR_IF:
    case DIR_IFDEF:
    case DIR_IFNDEF:
      // A nested IF inside a skipped block is never evaluated. It only raises the depth with
      // outer_active false, so its ELSE cannot unskip and its ENDIF leaves skipping on.
      if (c.cond_skipping) {
        // Blocks inside a skipped block are kept within the same depth limit.
        if (c.cond_depth == MAX_IF_DEPTH) {
          report_fatal(as, "Too many nested IF/ENDIF!");
          return true;
        }
        c.cond_depth++;
        c.cond_outer_active[c.cond_depth] = false;
      }
      return false;
    case DIR_ELSE:
      if (!check_line_end(as, pos)) return true;
      // Skipping becomes the opposite of the block's own falseness: after IF 0 the ELSE branch is
      // assembled. A second ELSE sets the same value again rather than toggling.
      if (c.cond_outer_active[c.cond_depth]) {
        c.cond_skipping = !c.cond_false[c.cond_depth];
        if (as.final_pass()) list_line(as);
      }
      return true;
    case DIR_ENDIF:
      if (!check_line_end(as, pos)) return true;
      if (c.cond_outer_active[c.cond_depth] && as.final_pass()) list_line(as);
      // After ENDIF, skipping resumes only if the closed level's enclosing context was inactive.
      // For example, in IF 0 / IF 1 / ENDIF, the inner level is inactive, so the outer skip
      // continues.
      c.cond_skipping = !c.cond_outer_active[c.cond_depth];
      if (--c.cond_depth == 0) c.cond_open = false;
      return true;
    default:
      return false;
  }
}

void do_if(Assembler& as, int& pos) {
  // The line's label takes the current counter before the condition is evaluated.
  define_label(as, as.rom.location_counter, true);
  // The flag is cleared before the result is checked, so a failed evaluation does not leave it
  // set.
  as.sym.if_expression = true;
  int ok = evaluate(as, pos, ';');
  as.sym.if_expression = false;
  if (!ok) return;
  int32_t value = as.expr.expr_value;
  if (!open_block(as, value == 0)) return;
  if (as.final_pass()) {
    list_address(as, value, true);
    list_line(as);
  }
}

void do_ifdef(Assembler& as, int& pos) {
  define_label(as, as.rom.location_counter, true);
  skip_blanks(as.lb(), pos);
  if (read_symbol_name(as, pos) == 0) {
    report_error(as, "Syntax error!");
    return;
  }
  if (!check_line_end(as, pos)) return;
  bool present = find_symbol(as, false) != nullptr;
  // The IFDEF row carries variant 1 and IFNDEF carries 0. IFDEF is false when the symbol is
  // absent, and IFNDEF is false when it is present.
  bool is_false = as.line.current->variant == 1 ? !present : present;
  if (!open_block(as, is_false)) return;
  if (as.final_pass()) {
    // The listing shows 1 for a block that is assembled and 0 for one that is skipped.
    list_address(as, is_false ? 0 : 1, true);
    list_line(as);
  }
}

// Inside a block these lines are taken before dispatch; a labelled one lands here and does nothing.
void do_else(Assembler& as, int&) {
  // Outside any open block an ELSE is fatal.
  if (!as.cond.cond_open) report_fatal(as, "Unexpected ELSE!");
}

void do_endif(Assembler& as, int&) {
  if (!as.cond.cond_open) report_fatal(as, "Unexpected ENDIF!");
}

}  // namespace wright
