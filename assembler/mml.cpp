#include "mml.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "assembler.h"

namespace wright {

namespace {

// Semitone index of A to G.
constexpr std::array<int, 7> NOTE_INDEX = {10, 12, 1, 3, 5, 6, 8};
// Frequencies of the indices 0 (C flat) to 13 (B sharp), scaled for the period formula.
constexpr std::array<uint32_t, 14> PITCH = {7901,  8371,  8870,  9397,  9955,  10547, 11174,
                                            11840, 12544, 13288, 14080, 14917, 15802, 16742};
constexpr std::array<int, 13> LENGTHS = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96};
constexpr int NUMBER_MAX = 65535;
// The longest command (a note) writes 6 bytes.
constexpr int COMMAND_ROOM = 6;

bool valid_length(int n) { return std::find(LENGTHS.begin(), LENGTHS.end(), n) != LENGTHS.end(); }

// number = digit*; reading stops once the value exceeds 65535, which no command accepts
int read_number(std::string_view text, size_t& i) {
  int value = 0;
  while (i < text.size() && is_digit(text[i]) && value <= NUMBER_MAX) value = value * 10 + (text[i++] - '0');
  return value;
}

// length = number ["."]; 0 (or none) takes `fallback`. -1 after a report.
int read_length(Assembler& as, std::string_view text, size_t& i, int fallback) {
  int length = read_number(text, i);
  if (length == 0) length = fallback;
  if (!valid_length(length)) {
    report_error(as, "Incorrect note length!");
    return -1;
  }
  uint32_t value = static_cast<uint32_t>(length) * 256;
  if (i < text.size() && text[i] == '.') {
    i++;
    value = value * 3 * 64 / 256;
  }
  return static_cast<int>(value);
}

}  // namespace

uint8_t mml_duration(MmlState& state, uint32_t length_value) {
  uint32_t q = 12582912u / length_value;
  uint32_t c = static_cast<uint32_t>(256 - state.tempo) * 60u * q * 8u;
  uint32_t ticks = c >> 24;
  state.tick_fraction += c & 0xFFFFFF;
  if (state.tick_fraction > 0xFFFFFF) {
    state.tick_fraction &= 0xFFFFFF;
    ticks++;
  }
  if (ticks == 0) ticks = 1;
  return static_cast<uint8_t>(ticks - 1);
}

// text = command*; command = note | rest | ("O" | "V" | "T" | "L" | "W") number
// note = "A".."G" ["#" | "+" | "-"] length; rest = "R" length
int compile_mml(Assembler& as, MmlState& state, uint8_t* out, int space, std::string_view text) {
  int n = 0;
  auto put = [&](int byte) { out[n++] = static_cast<uint8_t>(byte); };
  for (size_t i = 0; i < text.size();) {
    if (space - n <= COMMAND_ROOM) {
      report_fatal(as, "MML tune too long, max. " + std::to_string(MML_WORK_SIZE) + " bytes per .mml directive!");
      return -1;
    }
    char c = text[i++];
    switch (c) {
      case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G': {
        int index = NOTE_INDEX[c - 'A'];
        if (i < text.size() && (text[i] == '#' || text[i] == '+')) {
          index++;
          i++;
        } else if (i < text.size() && text[i] == '-') {
          index--;
          i++;
        }
        int value = read_length(as, text, i, state.note_length);
        if (value < 0) return -1;
        uint32_t period = (57280000u / (PITCH[index] << (state.octave - 1)) + 1) / 2;
        put(4);
        put(period & 0xFF);
        put(period >> 8);
        if (state.waveform_changed) {
          state.waveform_changed = false;
          state.after_rest = false;
          put(19 + state.waveform);
        } else if (state.after_rest) {
          state.after_rest = false;
          put(2);
        }
        put(5);
        put(mml_duration(state, static_cast<uint32_t>(value)));
        break;
      }
      case 'R': {
        int value = read_length(as, text, i, 4);
        if (value < 0) return -1;
        put(1);
        put(5);
        put(mml_duration(state, static_cast<uint32_t>(value)));
        state.after_rest = true;
        break;
      }
      case 'O': {
        int v = read_number(text, i);
        if (v < 1 || v > 7) {
          report_error(as, "Incorrect octave!");
          return -1;
        }
        state.octave = v;
        break;
      }
      case 'V': {
        int v = read_number(text, i);
        if (v > 15) {
          report_error(as, "Incorrect volume!");
          return -1;
        }
        state.volume = v;
        put(3);
        put(v * 17);
        break;
      }
      case 'T': {
        int v = read_number(text, i);
        if (v < 32 || v > 256) {
          report_error(as, "Incorrect tempo!");
          return -1;
        }
        state.tempo = v;
        break;
      }
      case 'L': {
        int v = read_number(text, i);
        if (!valid_length(v)) {
          report_error(as, "Incorrect note length!");
          return -1;
        }
        state.note_length = v;
        break;
      }
      case 'W': {
        int v = read_number(text, i);
        if (v < 1 || v > 3) {
          report_error(as, "Incorrect waveform!");
          return -1;
        }
        state.waveform = v;
        state.waveform_changed = true;
        break;
      }
      default:
        report_error(as, "Syntax error!");
        return -1;
    }
  }
  return n;
}

// mml = string ("," (string | "\" comment? <end of line> string))*
void do_mml(Assembler& as, int& pos) {
  RomState& rom = as.rom;
  define_label(as, rom.location_counter, true);
  if (as.final_pass()) list_address(as, rom.location_counter, false);

  MmlState state;
  std::vector<uint8_t> data(MML_WORK_SIZE);
  int used = 0;
  data[used++] = 1;
  for (;;) {
    std::string text;
    if (!read_string_arg(as, pos, text, MML_STRING_MAX)) return;
    int n = compile_mml(as, state, data.data() + used, MML_WORK_SIZE - used, text);
    if (n < 0) return;
    used += n;

    const char* line = as.lb();
    skip_blanks(line, pos);
    if (line[pos] == ';' || line[pos] == '\0') break;
    if (line[pos] != ',') {
      report_error(as, "Syntax error!");
      return;
    }
    pos++;
    skip_blanks(line, pos);
    if (line[pos] == '"') continue;
    if (line[pos] != '\\') {
      report_error(as, "Syntax error!");
      return;
    }
    pos++;
    skip_blanks(line, pos);
    if (line[pos] != ';' && line[pos] != '\0') {
      report_error(as, "Syntax error!");
      return;
    }
    if (as.final_pass()) {
      list_line(as);
      clear_prefix(as);
    }
    // stored nothing, like any failed list, but a tune cut off by the end of the source is reported
    if (next_line(as) < 0) {
      report_error(as, "MML continued past the end of the source!");
      return;
    }
    pos = SOURCE_TEXT;
  }
  data[used++] = 0;
  put_buffer(as, data.data(), used);
  if (as.final_pass()) list_line(as);
}

}  // namespace wright
