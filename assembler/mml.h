// MML music strings compiled into the byte code of the run-time library's sound driver.
#pragma once

#include <cstdint>
#include <string_view>

#include "types.h"

namespace wright {

constexpr int MML_WORK_SIZE = 8192;  // one directive's byte code, start and end byte included
constexpr int MML_STRING_MAX = 127;

// The compiler state of one MML directive; every directive starts from these defaults.
struct MmlState {
  int octave = 4;
  int volume = 15;
  int note_length = 4;
  int tempo = 128;
  int waveform = 0;
  bool waveform_changed = false;
  bool after_rest = true;
  uint32_t tick_fraction = 0;  // 24-bit remainder carried from note to note
  enum { NONE, NOTE, REST };
  int last = NONE;      // what the last note or rest was, for a tie
  uint32_t period = 0;  // of the last note
  bool tie = false;     // "&" read: the next note or rest goes on from the last
  long steps = 0;       // commands carried out, repeats counted
};

// Compiles `text` into `out`, which has `space` bytes left; the number of bytes
// written, or -1 after a report. Reports give columns counted from `column`, the
// source column of the text's first character.
int compile_mml(Assembler& as, MmlState& state, uint8_t* out, int space, std::string_view text, int column = 1);
// The ticks of a length value (length * 256, or three quarters of it when dotted), at least 1.
uint32_t mml_ticks(MmlState& state, uint32_t length_value);

void do_mml(Assembler& as, int& pos);

}  // namespace wright
