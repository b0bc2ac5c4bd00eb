#include "replay.h"

#include "assembler.h"

namespace wright {

namespace {

// The code of an ELSE or ENDIF the line's kept word names (0 for anything else), when nothing
// follows it but blanks and a comment: then its line needs no reading.
int closing_word(const LineWord& known, const char* p, const char* stop) {
  if (known.at == 0 || known.found < 0 || known.row->modes != DIRECTIVE_MODES) return 0;
  const int code = known.row->value;
  if (code != DIR_ELSE && code != DIR_ENDIF) return 0;
  while (p < stop && *p != ' ' && *p != '\t' && *p != ';') p++;
  while (p < stop && (*p == ' ' || *p == '\t')) p++;
  return p == stop || *p == ';' ? code : 0;
}

}  // namespace

bool replay_line(Assembler& as) {
  SourceState& src = as.src;
  const MacroState& m = as.macro;
  // a listing shows every line; a definition records it; a call reads its body
  if (m.macro_expanding || m.macro_defining || as.listing.file) return false;
  SourceLevel& level = src.stack.back();
  const SourceText& text = *level.text;
  if (level.pos >= text.size() || static_cast<size_t>(level.line_number) >= text.word_count) return false;
  const LineWord& known = text.words[level.line_number];
  if (known.next == 0 || src.lines_read >= src.limits.lines) return false;
  const char* begin = text.data() + level.pos;
  CondState& cond = as.cond;
  int closing = 0;
  if (cond.cond_open && known.size == 0) {
    const char* stop = begin + known.next;
    while (stop > begin && (stop[-1] == '\n' || stop[-1] == '\r')) stop--;
    const char* p = begin;
    while (p < stop && (*p == ' ' || *p == '\t')) p++;
    const char c = p < stop ? *p : '\0';
    if ((c == '.' || c == 'i' || c == 'I' || c == 'e' || c == 'E') && opens_or_closes_block(as, p, stop)) {
      closing = closing_word(known, p, stop);
      if (closing == 0) return false;
    } else if (!cond.cond_skipping) {
      return false;
    }
  } else if (cond.cond_skipping) {
    return false;
  } else if (known.size == 0 || m.shadows_instruction || as.rom.current_section != SECTION_CODE) {
    return false;
  }
  src.lines_read++;
  level.line_number++;
  level.pos += known.next;
  src.pending = begin;
  as.line.word = nullptr;
  as.sym.line_label = nullptr;
  as.listing.continued = false;
  as.line.looked_at = -1;
  as.line.extension = 0;
  if (closing != 0 || cond.cond_skipping) {
    as.line.line_loc = -1;
    // what conditional_line does with a block's ELSE or ENDIF
    if (closing == DIR_ELSE && cond.cond_outer_active[cond.cond_depth]) {
      cond.cond_skipping = !cond.cond_false[cond.cond_depth];
    } else if (closing == DIR_ENDIF) {
      cond.cond_skipping = !cond.cond_outer_active[cond.cond_depth];
      if (--cond.cond_depth == 0) cond.cond_open = false;
    }
    return true;
  }
  // what assemble_line and the instruction's class do with the line, without its checks: the
  // first pass saw them pass
  RomState& rom = as.rom;
  const int at = rom.location_counter;
  as.line.current = known.row;
  as.line.line_loc = at;
  as.operand.value = known.value;
  as.operand.preload = false;
  as.operand.post_increment = known.post_increment;
  put_byte(as, at, known.opcode);
  if (known.size == 2)
    put_byte(as, at + 1, known.value & 0xFF);
  else if (known.size == 3)
    put_word(as, at + 1, known.value & 0xFFFF);
  rom.location_counter += known.size;
  if (known.post_increment != 0) put_byte(as, rom.location_counter++, known.post_increment);
  as.sym.last_label = nullptr;
  return true;
}

}  // namespace wright
