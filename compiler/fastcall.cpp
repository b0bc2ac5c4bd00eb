// Fastcall declarations: the table, #pragma and the built-in list.
#include "fastcall.h"

#include <string_view>

#include "compiler.h"

namespace keldra {

namespace {

// The slot table of a declaration holds this many names; j in declare_fastcall counts slots, not
// arguments, so a farptr takes two slots and a dword three.
constexpr int SLOTS = 8;

const char* const kBuiltins[] = {
    "fastcall farpeekb(farptr _fbank:_fptr)",
    "fastcall farpeekw(farptr _fbank:_fptr)",
    "fastcall farmemget(word bx, farptr _fbank:_fptr, word acc)",
    "fastcall load_palette(byte al, farptr bl:si, byte cl)",
    "fastcall load_bat(word di, farptr bl:si, byte cl, byte ch)",
    "fastcall load_vram(word di, farptr bl:si, word cx)",
    "fastcall load_vram2(word di, word si, byte bl, word cx)",
    "fastcall snd_trkreg(byte al, farptr bl:si)",
    "fastcall cls(word dx)",
    "fastcall set_xres(word ax)",
    "fastcall set_xres(word ax, byte cl)",
    "fastcall set_font_color(byte al, byte acc)",
    "fastcall load_font(farptr bl:si, byte cl)",
    "fastcall load_font(farptr bl:si, byte cl, word di)",
    "fastcall load_default_font(byte dl)",
    "fastcall load_default_font(byte dl, word di)",
    "fastcall put_digit(byte, word)",
    "fastcall put_digit(byte, byte, byte)",
    "fastcall put_char(byte, word)",
    "fastcall put_char(byte, byte, byte)",
    "fastcall put_raw(word, word)",
    "fastcall put_raw(word, byte, byte)",
    "fastcall put_number(word, byte, word)",
    "fastcall put_number(word, byte, byte, byte)",
    "fastcall put_hex(word, byte, word)",
    "fastcall put_hex(word, byte, byte, byte)",
    "fastcall put_string(word, word)",
    "fastcall put_string(word, byte, byte)",
    "fastcall gfx_plot(word bx, word cx, word acc)",
    "fastcall gfx_point(word bx, word cx)",
    "fastcall gfx_line(word bx, word cx, word si, word bp, word acc)",
    "fastcall vram_addr(byte al, byte acc)",
    "fastcall spr_ctrl(byte al, byte acc)",
    "fastcall get_color(word color_reg)",
    "fastcall set_color(word color_reg, word color_data) nop",
    "fastcall set_color_rgb(word color_reg, byte al, byte ah, byte acc)",
    "fastcall fade_color(word ax, byte acc)",
    "fastcall fade_color(word color_reg, word ax, byte acc)",
    "fastcall scan_map_table(word si, word ax, word cx)",
    "fastcall load_map(byte al, byte ah, word, word, byte dl, byte dh)",
    "fastcall set_map_data(word acc)",
    "fastcall set_map_data(farptr bl:si, word ax, word acc)",
    "fastcall set_map_data(farptr bl:si, word ax, word dx, byte acc)",
    "fastcall set_tile_data(farptr bl:si, word cx, farptr al:dx)",
    "fastcall put_tile(word dx, word acc)",
    "fastcall put_tile(word dx, byte al, byte acc)",
    "fastcall get_tile(byte dl, byte acc)",
    "fastcall get_joy_events(byte acc)",
    "fastcall get_joy_events(byte al, byte acc)",
    "fastcall set_joy_callback(byte dl, byte al, byte ah, farptr bl:si)",
    "fastcall poke(word bx, word acc)",
    "fastcall pokew(word bx, word acc)",
    "fastcall srand(word cx, word dx)",
    "fastcall mov32(word di, dword acc:ax|bx)",
    "fastcall add32(word di, dword acc:ax|bx)",
    "fastcall sub32(word di, dword acc:ax|bx)",
    "fastcall mul32(word bp, dword acc:ax|bx)",
    "fastcall div32(word bp, dword acc:ax|bx)",
    "fastcall cmp32(word di, dword acc:ax|bx)",
    "fastcall com32(word di)",
    "fastcall bcd_init(word bx, word acc)",
    "fastcall bcd_set(word bx, word acc)",
    "fastcall bcd_mov(word bx, word acc)",
    "fastcall bcd_add(word di, word acc)",
    "fastcall bm_rawwrite(word bx, word acc)",
    "fastcall bm_read(word di, word bx, word bp, word acc)",
    "fastcall bm_write(word di, word bx, word bp, word acc)",
    "fastcall bm_create(word bx, word acc)",
    "fastcall bm_getptr(word bp, word acc)",
    "fastcall strcpy(word di, word si)",
    "fastcall strncpy(word di, word si, word acc)",
    "fastcall strcat(word di, word si)",
    "fastcall strncat(word di, word si, word acc)",
    "fastcall strcmp(word di, word si)",
    "fastcall strncmp(word di, word si, word acc)",
    "fastcall memcpy(word di, word si, word acc)",
    "fastcall memcmp(word di, word si, word acc)",
    "fastcall cd_trkinfo(word ax, word cx, word dx, word bp)",
    "fastcall cd_playtrk(word bx, word cx, word acc)",
    "fastcall cd_playmsf(byte al, byte ah, byte bl, byte cl, byte ch, byte dl, word acc)",
    "fastcall cd_loadvram(word di, word si, word bx, word acc)",
    "fastcall cd_loaddata(word di, word si, farptr bl:bp, word acc)",
    // Library functions whose names a program may well use for its own: as fastcalls they
    // reach the library as _name.N, so a function of the program named so still links.
    "fastcall peek(word acc)",
    "fastcall peekw(word acc)",
    "fastcall memset(word, word, word)",
    "fastcall strlen(word acc)",
    "fastcall abs(word acc)",
    "fastcall random(word acc)",
};

// Folds each byte as h * 31 + ch and keeps the low eight bits, giving a chain index from 0 to 255.
// For example, "ab" gives 97, then 97 * 31 + 98 = 3105, and 3105 & 0xFF = 33.
unsigned hash_name(std::string_view name) {
  unsigned h = 0;
  for (unsigned char ch : name) h = h * 31 + ch;
  return h & 0xFF;
}

// A cursor over the text of one pragma.
struct Cursor {
  // Held by reference, so a Cursor must not outlive the string it reads.
  const std::string& text;
  size_t pos = 0;

  void blanks() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  }
  // Skips blanks and returns the next character with its top bit masked off, or 0 at the end of
  // the text.
  int peek() {
    blanks();
    return pos < text.size() ? text[pos] & 0x7f : 0;
  }
  // Blanks are consumed even when the character does not match; the character itself is consumed
  // only on a match.
  bool take(int ch) {
    if (peek() != ch) return false;
    ++pos;
    return true;
  }
  // name = ( letter | "_" ) { letter | digit | "_" }
  bool name(std::string& out) {
    blanks();
    // When no name starts here, out is left as it was and pos stays at the first non-blank.
    if (pos >= text.size() || !is_letter(text[pos] & 0x7f)) return false;
    out.clear();
    while (pos < text.size() && is_alnum(text[pos] & 0x7f)) out.push_back(text[pos++]);
    return true;
  }
};

}  // namespace

void do_pragma(Compiler& c) {
  const InputState& in = c.input;
  const std::string text = in.src_pos < in.src_line.size() ? in.src_line.substr(in.src_pos) : "";
  parse_pragma(c, text);
  clear_line(c);
}

namespace {

// The built-in declarations whose names fall in this chain, in the order of the list.
void enter_builtins(Compiler& c, unsigned chain) {
  bool& entered = c.fastcall.builtins_entered[chain];
  if (entered) return;
  // parse_pragma reaches find_fastcall for the same chain, so without setting the flag first each
  // built-in would enter the chain again without end.
  entered = true;  // before: entering one looks the chain up
  constexpr std::string_view kWord = "fastcall ";
  for (const char* text : kBuiltins) {
    // The name runs from just after "fastcall " up to the '('. Only entries hashing to this chain
    // are parsed, which keeps each lookup to the 256th part of the list.
    const std::string_view name = std::string_view(text + kWord.size());
    if (hash_name(name.substr(0, name.find('('))) == chain) parse_pragma(c, text);
  }
}

}  // namespace

void parse_pragma(Compiler& c, const std::string& text) {
  Cursor in{text};
  std::string word;
  if (!in.name(word)) {
    compile_error(c, "illegal symbol name");
    return;
  }
  if (word != "fastcall") {
    compile_error(c, "unknown pragma");
    return;
  }
  // The text after "fastcall" is passed on, so declare_fastcall starts at the function name.
  declare_fastcall(c, text.substr(in.pos));
}

// fastcall = name "(" [ arg { "," arg } ] ")" [ "nop" ]
// arg = ( "byte" | "word" ) [ name ] | "farptr" name ":" name | "dword" name ":" name "|" name
void declare_fastcall(Compiler& c, const std::string& text) {
  Cursor in{text};
  // Owned here until it is linked in; every error return drops the half-built declaration.
  auto d = std::make_unique<FastcallDecl>();
  if (!in.name(d->name)) {
    compile_error(c, "illegal symbol name");
    return;
  }
  if (!in.take('(')) {
    compile_error(c, "missing bracket");
    return;
  }
  int args = 0;
  int named = 0;
  // The loop ends at a ')' or at a missing comma. A ninth argument leaves the loop when j reaches
  // SLOTS and is then reported as a missing bracket.
  for (int j = 0; j < SLOTS;) {
    std::string type;
    if (!in.name(type)) {
      // An empty list "()" breaks here with no arguments.
      if (in.peek() == ')') break;
      compile_error(c, "syntax error");
      return;
    }
    int slot_type;
    if (type == "byte") slot_type = FC_BYTE;
    else if (type == "word") slot_type = FC_WORD;
    else if (type == "farptr") slot_type = FC_FARPTR;
    else if (type == "dword") slot_type = FC_DWORD;
    else {
      compile_error(c, "fastcall unknown type");
      return;
    }
    std::string name;
    const bool has_name = in.name(name);
    if (slot_type == FC_DWORD || slot_type == FC_FARPTR) {
      const int extra = slot_type == FC_DWORD ? 2 : 1;
      if (!has_name) {
        compile_error(c, "illegal symbol name");
        return;
      }
      // the slot table holds eight names; a wide argument must fit in what is left
      if (j + extra >= SLOTS) {
        compile_error(c, "syntax error");
        return;
      }
      d->slot_type[j] = slot_type;
      // The name acc given to a dword is marked "#acc", which keeps it apart from a plain acc
      // argument.
      d->slot_name[j] = (slot_type == FC_DWORD && name == "acc") ? "#acc" : name;
      if (slot_type == FC_FARPTR) d->slot_type[j + 1] = FC_WORD;
      for (int extra_slot = 1; extra_slot <= extra; ++extra_slot) {
        // The first extra name follows ':' and the second follows '|', so "dword acc:ax|bx" fills
        // slots j to j+2 with #acc, ax and bx.
        if (!in.take(extra_slot == 1 ? ':' : '|')) {
          compile_error(c, "syntax error");
          return;
        }
        if (!in.name(d->slot_name[j + extra_slot])) {
          compile_error(c, "illegal symbol name");
          return;
        }
      }
      // This skips the extra slots; the comma at the end of the loop then adds one more.
      j += extra;
      ++named;
    } else if (has_name && name == "acc") {
      // A named acc argument stores no name and does not count toward named.
      d->slot_type[j] = FC_ACC;
    } else if (has_name) {
      d->slot_type[j] = slot_type;
      d->slot_name[j] = name;
      ++named;
    } else if (in.peek() == ',') {
      // An unnamed argument followed by a comma goes on the stack. For put_number(word, byte,
      // byte, byte) the first three give 2 + 1 + 1 = 4 stack bytes, and the last, with no comma
      // after it, falls to FC_ACC.
      d->slot_type[j] = slot_type + 16;
      d->stack_bytes += slot_type == FC_BYTE ? 1 : 2;
    } else {
      d->slot_type[j] = FC_ACC;
    }
    ++args;
    if (!in.take(',')) break;
    ++j;
  }
  if (!in.take(')')) {
    compile_error(c, "missing bracket");
    return;
  }
  // Set only when at least one argument names its register and there is more than one argument.
  if (named > 0 && args > 1) d->flags |= FC_NONEST;
  std::string word;
  // Only "nop" sets a flag; any other trailing word is ignored without error.
  if (in.name(word) && word == "nop") d->flags |= FC_NOCALL;
  d->arg_count = args;

  // A declaration with no arguments is dropped without error.
  if (args == 0) return;
  // Duplicates are judged by name and argument count together. This lookup also enters this
  // chain's built-ins first, so a program's declaration that repeats a built-in exactly is
  // refused.
  if (find_fastcall(c, d->name, args)) {
    compile_error(c, "already defined");
    return;
  }
  FastcallState& t = c.fastcall;
  FastcallDecl*& chain = t.chains[hash_name(d->name)];
  // New declarations go to the front of the chain, and storage keeps ownership. The raw pointer
  // stays valid after the move because the object itself is not relocated.
  d->next = chain;
  chain = d.get();
  t.storage.push_back(std::move(d));
}

// With count >= 0, returns the first declaration with that name and exactly that count, or null
// and a how_many of 0. With count < 0, returns the first of that name in chain order (newest
// first) and stores how many share the name. On an exact match how_many is not written.
FastcallDecl* find_fastcall(Compiler& c, const std::string& name, int count, int* how_many) {
  int n = 0;
  FastcallDecl* first = nullptr;
  const unsigned chain = hash_name(name);
  enter_builtins(c, chain);
  for (FastcallDecl* d = c.fastcall.chains[chain]; d; d = d->next) {
    if (d->name != name) continue;
    if (count >= 0 && d->arg_count == count) return d;
    if (!first) first = d;
    ++n;
  }
  if (how_many) *how_many = count < 0 ? n : 0;
  return count < 0 ? first : nullptr;
}

}  // namespace keldra
