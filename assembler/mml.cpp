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
// A command is begun only with this much room left: the common note writes 6 bytes.
constexpr int COMMAND_ROOM = 6;
constexpr int WAIT_MAX = 256;  // ticks of one wait byte
constexpr int REPEAT_DEPTH = 8;
constexpr int REPEAT_COUNT_MAX = 255;
// Commands one directive may carry out, repeats counted: a repeat of nothing ends here.
constexpr long STEPS_MAX = 1L << 20;

bool valid_length(int n) { return std::find(LENGTHS.begin(), LENGTHS.end(), n) != LENGTHS.end(); }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// number = digit*; reading stops once the value exceeds 65535, which no command accepts
int read_number(std::string_view text, size_t& i) {
  int value = 0;
  while (i < text.size() && is_digit(text[i]) && value <= NUMBER_MAX) value = value * 10 + (text[i++] - '0');
  return value;
}

struct Repeat {
  size_t body;  // first character after "["
  int left;     // passes still to run; -1 before the "]" was first met
};

// One string's compilation: its text, where it stands in the source line, and its output.
struct MmlRun {
  Assembler& as;
  MmlState& state;
  std::string_view text;
  int column;  // source column of text[0]
  uint8_t* out;
  int space;
  int n = 0;
  bool full = false;

  void put(int byte) {
    // one byte stays free for the end mark
    if (n >= space - 1) {
      full = true;
      return;
    }
    out[n++] = static_cast<uint8_t>(byte);
  }
  // waits of at most 256 ticks each, as many as the ticks need
  void put_wait(uint32_t ticks) {
    for (; ticks > WAIT_MAX; ticks -= WAIT_MAX) {
      put(5);
      put(WAIT_MAX - 1);
    }
    put(5);
    put(static_cast<int>(ticks) - 1);
  }
  void error(const char* what, size_t at) {
    report_error(as, std::string(what) + " at column " + std::to_string(column + static_cast<int>(at)) + "!");
  }
};

// length = number ["."]; 0 (or none) takes `fallback`. -1 after a report.
int read_length(MmlRun& run, size_t& i, int fallback) {
  size_t at = i;
  int length = read_number(run.text, i);
  if (length == 0) length = fallback;
  if (!valid_length(length)) {
    run.error("Incorrect note length", at);
    return -1;
  }
  uint32_t value = static_cast<uint32_t>(length) * 256;
  if (i < run.text.size() && run.text[i] == '.') {
    i++;
    value = value * 3 * 64 / 256;
  }
  return static_cast<int>(value);
}

// 1 when the tie pending from before joins this note or rest to the last one, 0 without
// a tie, -1 after a report (a tie joins a note to a note and a rest to a rest).
int take_tie(MmlRun& run, int kind, size_t at) {
  if (!run.state.tie) return 0;
  run.state.tie = false;
  if (run.state.last != kind) {
    run.error(run.state.last == MmlState::NOTE ? "A tie joins a note to a note" : "A tie joins a rest to a rest", at);
    return -1;
  }
  return 1;
}

}  // namespace

uint32_t mml_ticks(MmlState& state, uint32_t length_value) {
  uint64_t q = 12582912u / length_value;
  uint64_t c = static_cast<uint64_t>(256 - state.tempo) * 60u * q * 8u;
  uint32_t ticks = static_cast<uint32_t>(c >> 24);
  state.tick_fraction += static_cast<uint32_t>(c & 0xFFFFFF);
  if (state.tick_fraction > 0xFFFFFF) {
    state.tick_fraction &= 0xFFFFFF;
    ticks++;
  }
  return ticks == 0 ? 1 : ticks;
}

// text = (blank | command)*; command = note | rest | ("O" | "V" | "T" | "L" | "W") number
//      | ">" | "<" | "&" | "[" | "]" number; letters in either case
// note = "A".."G" ["#" | "+" | "-"] length; rest = "R" length
int compile_mml(Assembler& as, MmlState& state, uint8_t* out, int space, std::string_view text, int column) {
  MmlRun run{as, state, text, column, out, space};
  std::vector<Repeat> repeats;
  for (size_t i = 0; i < text.size();) {
    if (is_blank(text[i])) {
      i++;
      continue;
    }
    char c = upper(text[i]);
    bool writes = (c >= 'A' && c <= 'G') || c == 'R' || c == 'V';
    if ((writes && space - run.n <= COMMAND_ROOM) || run.full) {
      report_fatal(as, "MML tune too long, max. " + std::to_string(MML_WORK_SIZE) + " bytes per .mml directive!");
      return -1;
    }
    if (++state.steps > STEPS_MAX) {
      run.error("MML repeats run too long", i);
      return -1;
    }
    size_t at = i++;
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
        int value = read_length(run, i, state.note_length);
        if (value < 0) return -1;
        int tied = take_tie(run, MmlState::NOTE, at);
        if (tied < 0) return -1;
        uint32_t period = (57280000u / (PITCH[index] << (state.octave - 1)) + 1) / 2;
        if (!tied || period != state.period || state.waveform_changed) {
          run.put(4);
          run.put(period & 0xFF);
          run.put(period >> 8);
          // a key-on on a sounding note tells the driver to go on without a break
          if (tied) run.put(2);
          if (state.waveform_changed) {
            state.waveform_changed = false;
            state.after_rest = false;
            run.put(19 + state.waveform);
          } else if (state.after_rest) {
            state.after_rest = false;
            run.put(2);
          }
        }
        state.period = period;
        state.last = MmlState::NOTE;
        run.put_wait(mml_ticks(state, static_cast<uint32_t>(value)));
        break;
      }
      case 'R': {
        int value = read_length(run, i, 4);
        if (value < 0) return -1;
        int tied = take_tie(run, MmlState::REST, at);
        if (tied < 0) return -1;
        if (!tied) run.put(1);
        state.last = MmlState::REST;
        run.put_wait(mml_ticks(state, static_cast<uint32_t>(value)));
        state.after_rest = true;
        break;
      }
      case '&':
        if (state.last == MmlState::NONE || state.tie) {
          run.error("A tie needs a note or rest before it", at);
          return -1;
        }
        state.tie = true;
        continue;
      case 'O': {
        int v = read_number(text, i);
        if (v < 1 || v > 7) {
          run.error("Incorrect octave", at);
          return -1;
        }
        state.octave = v;
        break;
      }
      case '>': case '<': {
        int v = state.octave + (c == '>' ? 1 : -1);
        if (v < 1 || v > 7) {
          run.error("Incorrect octave", at);
          return -1;
        }
        state.octave = v;
        break;
      }
      case 'V': {
        int v = read_number(text, i);
        if (v > 15) {
          run.error("Incorrect volume", at);
          return -1;
        }
        state.volume = v;
        run.put(3);
        run.put(v * 17);
        break;
      }
      case 'T': {
        int v = read_number(text, i);
        if (v < 32 || v > 256) {
          run.error("Incorrect tempo", at);
          return -1;
        }
        state.tempo = v;
        break;
      }
      case 'L': {
        int v = read_number(text, i);
        if (!valid_length(v)) {
          run.error("Incorrect note length", at);
          return -1;
        }
        state.note_length = v;
        break;
      }
      case 'W': {
        int v = read_number(text, i);
        if (v < 1 || v > 3) {
          run.error("Incorrect waveform", at);
          return -1;
        }
        state.waveform = v;
        state.waveform_changed = true;
        break;
      }
      case '[':
        if (static_cast<int>(repeats.size()) == REPEAT_DEPTH) {
          run.error(("Repeats nested deeper than " + std::to_string(REPEAT_DEPTH)).c_str(), at);
          return -1;
        }
        repeats.push_back({i, -1});
        break;
      case ']': {
        if (repeats.empty()) {
          run.error("Repeat end without its start", at);
          return -1;
        }
        int count = 2;
        if (i < text.size() && is_digit(text[i])) count = read_number(text, i);
        if (count < 1 || count > REPEAT_COUNT_MAX) {
          run.error("Incorrect repeat count", at);
          return -1;
        }
        Repeat& r = repeats.back();
        if (r.left < 0) r.left = count - 1;
        if (r.left > 0) {
          r.left--;
          i = r.body;
        } else {
          repeats.pop_back();
        }
        break;
      }
      default:
        run.error("Syntax error", at);
        return -1;
    }
  }
  if (run.full) {
    report_fatal(as, "MML tune too long, max. " + std::to_string(MML_WORK_SIZE) + " bytes per .mml directive!");
    return -1;
  }
  if (!repeats.empty()) {
    run.error("Repeat without its end in this string", repeats.back().body - 1);
    return -1;
  }
  return run.n;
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
    skip_blanks(as.lb(), pos);
    int column = pos + 2 - SOURCE_TEXT;  // of the character after the quote, counted from 1
    if (!read_string_arg(as, pos, text, MML_STRING_MAX)) return;
    int n = compile_mml(as, state, data.data() + used, MML_WORK_SIZE - used, text, column);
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
  if (state.tie) {
    report_error(as, "A tie at the end of the tune joins nothing!");
    return;
  }
  data[used++] = 0;
  put_buffer(as, data.data(), used);
  if (as.final_pass()) list_line(as);
}

}  // namespace wright
