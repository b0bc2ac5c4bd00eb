/*
 * Defines the assembler's common directive table and the handlers behind it. dispatch_directive
 * checks that the current section permits the directive, calls the row's handler, then decides
 * whether the last label keeps collecting data sizes, and warns when an include ran past a bank.
 * Handlers share the ROM state: they define the line's label at the current location, advance the
 * location counter, page or bank on every pass, and write image bytes only on the final pass. Data
 * sizes are attached to labels through record_data_size. INCBIN of a .mx file is loaded as
 * S-records.
 */
#include "directives.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "assembler.h"
#include "map.h"
#include "pcx.h"

namespace wright {

namespace {

// The flags are tested against 1 << current_section, so each flag's position must match that
// section's number.
enum : uint8_t { S_ZP = 1, S_BSS = 2, S_CODE = 4, S_DATA = 8, S_ALL = 15, S_ROM = S_CODE | S_DATA };

// Sections each directive code may appear in: every section, unless it emits
// image bytes (CODE and DATA) or belongs to procedures (CODE only).
constexpr std::array<uint8_t, DIR_COUNT> permitted_sections() {
  // The function is constexpr, so the whole table is built at compile time.
  std::array<uint8_t, DIR_COUNT> table{};
  table.fill(S_ALL);
  for (int code : {DIR_DB, DIR_DW, DIR_PAGE, DIR_BANK, DIR_INCBIN, DIR_INCCHR, DIR_INCSPR, DIR_INCPAL, DIR_INCBAT,
                   DIR_DEFCHR, DIR_VRAM, DIR_PAL, DIR_DEFPAL, DIR_DEFSPR, DIR_INCTILE, DIR_INCMAP, DIR_MML})
    table[code] = S_ROM;
  for (int code : {DIR_PROC_CODE, DIR_ENDP, DIR_PROCGROUP_CODE, DIR_ENDPROCGROUP, DIR_CALL}) table[code] = S_CODE;
  return table;
}
constexpr std::array<uint8_t, DIR_COUNT> PERMITTED = permitted_sections();

// Every row is tagged with DIRECTIVE_MODES; conditional_line uses that tag to recognise directive
// lines.
constexpr uint32_t D = DIRECTIVE_MODES;
constexpr int FILE_NAME_MAX = 127;
constexpr int BANK_NAME_MAX = 63;

// The rows in table order; ROW_PLAIN rows have no dotted twin.
#define COMMON_ROWS(ROW, ROW_PLAIN)                            \
  ROW_PLAIN("=", do_equ, DIR_EQU, 0)                           \
  ROW("BANK", do_bank, DIR_BANK, 0)                            \
  ROW("BSS", do_section, DIR_BSS, SECTION_BSS)                 \
  ROW("BYTE", do_db, DIR_DB, 0)                                \
  ROW_PLAIN("CALL", do_call, DIR_CALL, 0)                      \
  ROW("CODE", do_section, DIR_CODE, SECTION_CODE)              \
  ROW("DATA", do_section, DIR_DATA, SECTION_DATA)              \
  ROW("DB", do_db, DIR_DB, 0)                                  \
  ROW("DW", do_dw, DIR_DW, 0)                                  \
  ROW("DS", do_ds, DIR_DS, 0)                                  \
  ROW("ELSE", do_else, DIR_ELSE, 0)                            \
  ROW("ENDIF", do_endif, DIR_ENDIF, 0)                         \
  ROW("ENDM", do_endm, DIR_ENDM, 0)                            \
  ROW("ENDP", do_endp, DIR_ENDP, DIR_PROC_CODE)                \
  ROW("ENDPROCGROUP", do_endp, DIR_ENDPROCGROUP, DIR_PROCGROUP_CODE) \
  ROW("EQU", do_equ, DIR_EQU, 0)                               \
  ROW("FAIL", do_fail, DIR_FAIL, 0)                            \
  ROW("FUNC", do_func, DIR_FUNC, 0)                            \
  ROW("IF", do_if, DIR_IF, 0)                                  \
  ROW("IFDEF", do_ifdef, DIR_IFDEF, 1)                         \
  ROW("IFNDEF", do_ifdef, DIR_IFNDEF, 0)                       \
  ROW("INCBIN", do_incbin, DIR_INCBIN, 0)                      \
  ROW("INCLUDE", do_include, DIR_INCLUDE, 0)                   \
  ROW("INCCHR", do_incchr, DIR_INCCHR, 0xEA)                   \
  ROW("LIST", do_list, DIR_LIST, 0)                            \
  ROW("MAC", do_macro, DIR_MACRO, 0)                           \
  ROW("MACRO", do_macro, DIR_MACRO, 0)                         \
  ROW("MLIST", do_mlist, DIR_MLIST, 0)                         \
  ROW("NOLIST", do_nolist, DIR_NOLIST, 0)                      \
  ROW("NOMLIST", do_nomlist, DIR_NOMLIST, 0)                   \
  ROW("OPT", do_opt, DIR_OPT, 0)                               \
  ROW("ORG", do_org, DIR_ORG, 0)                               \
  ROW("PAGE", do_page, DIR_PAGE, 0)                            \
  ROW("PROC", do_proc, DIR_PROC_CODE, DIR_PROC_CODE)           \
  ROW("PROCGROUP", do_proc, DIR_PROCGROUP_CODE, DIR_PROCGROUP_CODE) \
  ROW("RSSET", do_rsset, DIR_RSSET, 0)                         \
  ROW("RS", do_rs, DIR_RS, 0)                                  \
  ROW("WORD", do_dw, DIR_DW, 0)                                \
  ROW("ZP", do_section, DIR_ZP, SECTION_ZP)

// A plain row expands to one table entry. In the dotted expansion, rows given as ROW_PLAIN expand
// through NO_ROW to nothing, so "=" and CALL have no dotted form.
#define PLAIN_ROW(name, handler, code, variant) {name, handler, D, code, variant},
#define DOTTED_ROW(name, handler, code, variant) {"." name, handler, D, code, variant},
#define NO_ROW(name, handler, code, variant)

// Plain names first, then their dotted twins in the same order.
constexpr OpcodeEntry COMMON_DIRECTIVES[] = {
    COMMON_ROWS(PLAIN_ROW, PLAIN_ROW)
    COMMON_ROWS(DOTTED_ROW, NO_ROW)
};

#undef COMMON_ROWS
#undef PLAIN_ROW
#undef DOTTED_ROW
#undef NO_ROW

// A non-null open_proc means a PROC is open.
bool in_proc(const Assembler& as) { return as.proc.open_proc != nullptr; }

// The counter advances on every pass, but the byte is stored only on the final pass.
void emit_byte(Assembler& as, int value) {
  if (as.final_pass()) put_byte(as, as.rom.location_counter, value);
  as.rom.location_counter++;
}

void list_value(Assembler& as, int value) {
  if (!as.final_pass()) return;
  list_address(as, value, true);
  list_line(as);
}

bool is_include_code(int code) {
  return code == DIR_INCBIN || code == DIR_INCCHR || code == DIR_INCSPR || code == DIR_INCPAL ||
         code == DIR_INCBAT || code == DIR_INCTILE || code == DIR_INCMAP;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hexadecimal digits; -1 when any is not one.
long read_hex(const std::string& text, size_t at, int digits) {
  long value = 0;
  for (int i = 0; i < digits; i++) {
    // Running off the end of the text counts as a bad digit; "1A" read with 2 digits gives 26.
    int d = at + i < text.size() ? hex_digit(text[at + i]) : -1;
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

// -1 when the file cannot be read: a directory opens but reads nothing.
int64_t file_size(std::FILE* file) {
  // Reading one character probes readability. The later rewind puts the position back at the
  // start, after SEEK_END and ftell give the size in bytes.
  std::fgetc(file);
  if (std::ferror(file) || std::fseek(file, 0, SEEK_END) != 0) return -1;
  int64_t size = std::ftell(file);
  std::rewind(file);
  return size;
}

// srecord = "S" type count(2) address(6) data(2 * (count - 4)) checksum(2)
void include_srecords(Assembler& as, const std::string& name) {
  FilePtr file = open_on_path(as, name, "r");
  if (!file) {
    report_fatal(as, "Can not open file!");
    return;
  }
  std::string text;
  char chunk[4096];
  // The whole file is read into memory before any line is parsed.
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) text.append(chunk, got);
  file.reset();

  RomState& rom = as.rom;
  int total = 0;
  bool first_data = true;
  std::vector<uint8_t> data;
  for (size_t at = 0; at < text.size();) {
    size_t eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    // a line is as long as its count says: up to 255 bytes after the count
    std::string line = text.substr(at, eol - at);
    at = eol + 1;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines and lines not starting with 'S' are skipped silently.
    if (line.empty() || line[0] != 'S') continue;
    char type = line.size() > 1 ? line[1] : '\0';
    // Only S2 data records, which carry a 24-bit address, and the S8 end record are accepted; any
    // other type stops the load.
    if (type != '2' && type != '8') {
      report_error(as, "Unsupported S-record type!");
      break;
    }
    // The count is at characters 2-3 and the address at 4-9. Either read gives -1 on a non-hex
    // digit.
    long count = read_hex(line, 2, 2);
    long address = read_hex(line, 4, 6);
    // A count of at least 4 covers the 3 address bytes and the checksum; a count of 4 carries no
    // data.
    if (line.size() <= 11 || count <= 3 || address < 0) {
      report_error(as, "Incorrect S-record line!");
      break;
    }
    data.clear();
    // The checksum covers the count and the three address bytes as well as the data.
    unsigned sum = static_cast<unsigned>(count + (address >> 16) + ((address >> 8) & 0xFF) + (address & 0xFF));
    long checksum = -1;
    // The loop reads count - 4 data bytes and then the checksum. For count 5, the single data byte
    // is at characters 10-11 and the checksum at 12-13. A line cut short breaks out early, leaving
    // checksum at -1.
    for (long i = 0; i <= count - 4; i++) {
      long byte = read_hex(line, 10 + 2 * static_cast<size_t>(i), 2);
      if (byte < 0) break;
      if (i == count - 4) {
        checksum = byte;
      } else {
        data.push_back(static_cast<uint8_t>(byte));
        sum += static_cast<unsigned>(byte);
      }
    }
    if (checksum < 0) {
      report_error(as, "Syntax error in a S-record line!");
      break;
    }
    // The checksum is the ones' complement of the sum's low byte: a sum of 0x1F3 needs 0x0C.
    if (static_cast<long>(~sum & 0xFF) != checksum) {
      report_error(as, "Checksum error!");
      break;
    }
    // The S8 record ends the load only after its checksum has passed.
    if (type == '8') break;
    // The field holds 24 bits, but only 16-bit addresses are accepted.
    if (address > 0xFFFF) {
      report_error(as, "Invalid address!");
      break;
    }
    if ((address & 0x1FFF) + static_cast<long>(data.size()) > BANK_SIZE) {
      // the record would need the next bank: refuse it rather than drop its tail
      report_error(as, "S-record data runs past the end of the bank!");
      break;
    }
    // The top 3 bits of the address pick the page and the low 13 bits the counter: 0xE010 gives
    // page 7, counter 0x0010.
    rom.current_page = static_cast<int>(address >> 13);
    rom.location_counter = static_cast<int>(address & 0x1FFF);
    // The line's label takes the address of the first data record.
    if (first_data) {
      first_data = false;
      define_label(as, rom.location_counter, true);
      if (as.final_pass()) list_address(as, rom.location_counter, false);
    }
    if (as.final_pass())
      for (size_t i = 0; i < data.size(); i++) put_byte(as, rom.location_counter + static_cast<int>(i), data[i]);
    rom.location_counter += static_cast<int>(data.size());
    total += static_cast<int>(data.size());
  }
  // With no data record, the label takes the counter as it stood.
  if (first_data) {
    define_label(as, rom.location_counter, true);
    if (as.final_pass()) list_address(as, rom.location_counter, false);
  }
  // The total is recorded under INCBIN's type, whichever record addresses were used.
  record_data_size(as, DIR_INCBIN, total);
  if (as.final_pass()) list_line(as);
}

}  // namespace

std::span<const OpcodeEntry> common_directives() { return COMMON_DIRECTIVES; }

void dispatch_directive(Assembler& as, int& pos) {
  const OpcodeEntry* row = as.line.current;
  int code = row->value;
  // Codes outside the table skip the check. A disallowed directive is reported as fatal, but its
  // handler still runs.
  if (code >= 0 && code < DIR_COUNT && !(PERMITTED[code] & (1 << as.rom.current_section)))
    report_fatal(as, "Directive not allowed in the current section!");
  // The bank is saved before the handler runs so an include that crossed banks can be detected
  // afterwards.
  int bank = as.rom.current_bank;
  row->handler(as, pos);

  // After DB or DW, the last label stays only while its data_type is 0. VRAM and PAL leave it
  // untouched. Any other directive keeps it only when its data_type equals that directive's code,
  // so record_data_size can keep adding to it.
  Symbol*& last = as.sym.last_label;
  if (last) {
    if (code == DIR_DB || code == DIR_DW) {
      if (last->data_type != 0) last = nullptr;
    } else if (code != DIR_VRAM && code != DIR_PAL && last->data_type != code) {
      last = nullptr;
    }
  }
  if (as.final_pass() && as.drv.option_flags[OPTF_WARNING] && is_include_code(code) && as.rom.current_bank != bank) {
    // This counts the bytes beyond the start of the bank after the original one. Moving from bank
    // 2 to 3 with the counter at 64 warns of 64 bytes. Ending exactly on the boundary gives 0 and
    // no warning.
    int over = (as.rom.current_bank - bank - 1) * BANK_SIZE + as.rom.location_counter;
    if (over != 0) report_warning(as, "Warning, bank overflow by " + std::to_string(over) + " bytes!\n");
  }
}

// Reads a double-quoted string with no escapes, at most limit characters long, and skips blanks
// after the closing quote.
bool read_string_arg(Assembler& as, int& pos, std::string& out, int limit) {
  const char* line = as.lb();
  skip_blanks(line, pos);
  if (line[pos] != '"') {
    report_error(as, "Incorrect string syntax!");
    return false;
  }
  pos++;
  out.clear();
  for (;;) {
    char c = line[pos];
    if (c == '\0') {
      report_error(as, "Incorrect string syntax!");
      return false;
    }
    pos++;
    if (c == '"') break;
    // The check runs before appending, so exactly limit characters are accepted.
    if (static_cast<int>(out.size()) == limit) {
      report_error(as, "String too long!");
      return false;
    }
    out += c;
  }
  skip_blanks(line, pos);
  return true;
}

void record_data_size(Assembler& as, int type, int size) {
  // A label on this line takes the type and size. Otherwise, the last label of the same type grows
  // by size, which lets a run of unlabelled data lines add up under one label.
  if (Symbol* label = as.sym.line_label) {
    label->data_type = type;
    label->data_size = size;
  } else if (Symbol* last = as.sym.last_label; last && last->data_type == type) {
    last->data_size += size;
  }
}

// db = item ("," item)*; item = string | expression
static void data_items(Assembler& as, int& pos, bool words) {
  RomState& rom = as.rom;
  define_label(as, rom.location_counter, true);
  as.line.line_loc = rom.location_counter;
  as.listing.list_data_level = 2;
  if (words) as.listing.list_row_bytes = 2;
  const char* line = as.lb();
  skip_blanks(line, pos);
  for (;;) {
    // Quoted strings are accepted only by DB; DW evaluates every item.
    if (!words && line[pos] == '"') {
      pos++;
      for (;;) {
        char c = line[pos];
        if (c == '"') {
          pos++;
          skip_blanks(line, pos);  // before a comma or a comment
          break;
        }
        bool escaped = c == '\\';
        // A backslash takes the next character. The escapes \n, \r and \t become control codes,
        // and any other escaped character is emitted as itself, so \" emits a quote without ending
        // the string.
        if (escaped) c = line[++pos];
        if (c == '\0') {
          report_error(as, "Unterminated ASCII string!");
          return;
        }
        if (escaped) c = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        pos++;
        emit_byte(as, static_cast<unsigned char>(c));
      }
    } else {
      if (!evaluate(as, pos, 0)) return;
      int32_t v = as.expr.expr_value;
      // the item keeps its place: the labels after it stay where the first pass put them
      const bool overflow = words ? (v < -32768 || v > 65535) : (v < -128 || v > 255);
      if (as.final_pass() && overflow) report_error(as, "Overflow error!");
      if (words) {
        if (as.final_pass() && !overflow) put_word(as, rom.location_counter, v);
        rom.location_counter += 2;
      } else {
        emit_byte(as, v);
      }
    }
    char c = line[pos];
    if (c == ',') {
      pos++;
      continue;
    }
    if (c == ';' || c == '\0') break;
    report_error(as, "Syntax error!");
    return;
  }
  // The size is the number of bytes the line emitted, counted from where it started.
  record_data_size(as, DIR_DB, rom.location_counter - as.line.line_loc);
  if (as.final_pass()) list_line(as);
}

void do_db(Assembler& as, int& pos) { data_items(as, pos, false); }
void do_dw(Assembler& as, int& pos) { data_items(as, pos, true); }

void do_equ(Assembler& as, int& pos) {
  if (!evaluate(as, pos, ';')) return;
  // In earlier passes, the first undefined symbol an equate depends on is remembered against its
  // label.
  if (!as.final_pass() && as.expr.first_undefined && as.sym.line_label)
    as.sym.forward_equates[as.sym.line_label] = as.expr.first_undefined;
  define_label(as, as.expr.expr_value, false);
  list_value(as, as.expr.expr_value);
}

void do_page(Assembler& as, int& pos) {
  if (in_proc(as)) {
    report_fatal(as, "PAGE can not be changed in procs!");
    return;
  }
  define_label(as, as.rom.location_counter, true);
  if (!evaluate(as, pos, ';')) return;
  int32_t v = as.expr.expr_value;
  // Pages run from 0 to 7, and the listing shows the page's base address: page 3 lists 0x6000.
  if (v < 0 || v > 7) {
    report_error(as, "Invalid page index!");
    return;
  }
  as.rom.current_page = v;
  list_value(as, v << 13);
}

void do_org(Assembler& as, int& pos) {
  if (!evaluate(as, pos, ';')) return;
  if (as.expr.expr_undefined != 0) {
    // the final pass has reported it already
    if (!as.final_pass()) report_error(as, "Undefined symbol in operand field!");
    return;
  }
  int32_t v = as.expr.expr_value;
  RomState& rom = as.rom;
  const MachineProfile& p = *as.profile;
  bool valid = false;
  switch (rom.current_section) {
    case SECTION_ZP:
      // A zero-page ORG accepts either 0..0xFF or the same 256-byte span at the profile's RAM
      // base.
      valid = (v >= 0 && v <= 0xFF) || (v >= p.ram_base && v <= p.ram_base + 0xFF);
      break;
    case SECTION_BSS:
      valid = v >= p.ram_base && v < p.ram_base + p.ram_limit;
      break;
    default:
      if (in_proc(as)) {
        report_fatal(as, "ORG can not be changed in procs!");
        return;
      }
      valid = v >= 0 && v <= 0xFFFF;
      // In code and data sections, the top 3 bits of the address set the page: ORG 0xC123 gives
      // page 6, counter 0x0123.
      if (valid) rom.current_page = v >> 13;
  }
  if (!valid) {
    report_error(as, "Invalid address!");
    return;
  }
  // In every section only the low 13 bits stay in the counter.
  rom.location_counter = v & 0x1FFF;
  define_label(as, rom.location_counter, true);
  list_value(as, v);
}

void do_bank(Assembler& as, int& pos) {
  if (in_proc(as)) {
    report_fatal(as, "Bank can not be changed in procs!");
    return;
  }
  define_label(as, as.rom.location_counter, true);
  if (!evaluate(as, pos, 0)) return;
  int32_t bank = as.expr.expr_value;
  // The bank must lie between 0 and bank_limit inclusive.
  if (bank < 0 || bank > as.drv.bank_limit) {
    report_error(as, "Bank index out of range!");
    return;
  }
  const char* line = as.lb();
  skip_blanks(line, pos);
  if (line[pos] == ',') {
    pos++;
    std::string name;
    if (!read_string_arg(as, pos, name, BANK_NAME_MAX) || !check_line_end(as, pos)) return;
    auto& names = as.rom.bank_names;
    // The name list grows on demand. A bank may be named once; naming it again is allowed only
    // with the same name, ignoring case.
    if (names.size() <= static_cast<size_t>(bank)) names.resize(static_cast<size_t>(bank) + 1);
    std::string& stored = names[static_cast<size_t>(bank)];
    if (!stored.empty() && !equal_ignore_case(stored, name)) {
      report_error(as, "Different bank names not allowed!");
      return;
    }
    stored = name;
  } else if (line[pos] != ';' && line[pos] != '\0') {
    report_error(as, "Syntax error!");
    return;
  }
  // A rejected name returns before this point, so the bank is not switched.
  switch_bank(as, bank);
  list_value(as, bank);
}

void do_section(Assembler& as, int&) {
  int target = as.line.current->variant;
  if (in_proc(as) && target == SECTION_DATA) {
    report_fatal(as, "No data segment in procs!");
    return;
  }
  switch_section(as, target);
  // The listing shows the page base plus the counter in the section just entered.
  list_value(as, (as.rom.current_page << 13) + as.rom.location_counter);
}

void do_rsset(Assembler& as, int& pos) {
  define_label(as, as.rom.location_counter, true);
  if (!evaluate(as, pos, ';')) return;
  int32_t v = as.expr.expr_value;
  if (v < 0 || v > 0xFFFF) {
    report_error(as, "Address out of range!");
    return;
  }
  as.dir.rs_counter = v;
  list_value(as, v);
}

void do_rs(Assembler& as, int& pos) {
  define_label(as, as.dir.rs_counter, false);
  if (!evaluate(as, pos, ';')) return;
  list_value(as, as.dir.rs_counter);
  // The sum is done in 64 bits so overflow can be detected. The counter is stored even when out of
  // range, and the error is reported afterwards.
  int64_t next = static_cast<int64_t>(as.dir.rs_counter) + as.expr.expr_value;
  as.dir.rs_counter = static_cast<int32_t>(next);
  if (next < 0 || next > 0xFFFF) report_error(as, "Address out of range!");
}

void do_ds(Assembler& as, int& pos) {
  RomState& rom = as.rom;
  define_label(as, rom.location_counter, true);
  if (!evaluate(as, pos, ';')) return;
  int32_t size = as.expr.expr_value;
  // The limit is the profile's zero-page or RAM size for those sections, and a bank's size
  // otherwise.
  int limit = rom.current_section == SECTION_ZP    ? as.profile->zp_limit
              : rom.current_section == SECTION_BSS ? as.profile->ram_limit
                                                   : BANK_SIZE;
  if (size < 0 || static_cast<int64_t>(rom.location_counter) + size > limit) {
    report_error(as, "Out of range!");
    return;
  }
  int end = rom.location_counter + size;
  // The high-water marks of zero page and BSS only ever grow.
  if (rom.current_section == SECTION_ZP) rom.zp_high = std::max(rom.zp_high, end);
  if (rom.current_section == SECTION_BSS) rom.bss_high = std::max(rom.bss_high, end);
  if (as.final_pass()) {
    bool in_rom = rom.current_section == SECTION_CODE || rom.current_section == SECTION_DATA;
    // Only CODE and DATA space in a real ROM bank is zero-filled in the image and tagged in the
    // map.
    if (in_rom && rom.current_bank < ROM_BANKS && size > 0) {
      int start = rom.current_bank * BANK_SIZE + rom.location_counter;
      std::fill_n(rom.image.range(start, size), size, 0);
      // Each map byte packs the page and section as page * 32 + section, so page 2 gives 64 plus
      // the section number.
      std::fill_n(rom.map.range(start, size), size, static_cast<uint8_t>(rom.current_page * 32 + rom.current_section));
      rom.highest_bank = std::max(rom.highest_bank, rom.current_bank);
    }
    list_address(as, rom.location_counter, false);
    list_line(as);
  }
  // The counter moves only after listing, so the listing shows the reserved block's start.
  rom.location_counter = end;
}

void do_fail(Assembler& as, int&) { report_fatal(as, "Compilation failed!"); }

void do_list(Assembler& as, int& pos) {
  if (!check_line_end(as, pos)) return;
  as.drv.option_flags[OPTF_LIST] = 1;
  as.listing.listing_requested = true;
}

void do_nolist(Assembler& as, int& pos) {
  if (check_line_end(as, pos)) as.drv.option_flags[OPTF_LIST] = 0;
}

void do_mlist(Assembler& as, int& pos) {
  if (check_line_end(as, pos)) as.drv.option_flags[OPTF_MACRO] = 1;
}

void do_nomlist(Assembler& as, int& pos) {
  // NOMLIST restores the command-line macro-listing setting rather than forcing it off.
  if (check_line_end(as, pos)) as.drv.option_flags[OPTF_MACRO] = as.opt.macro_listing;
}

// opt = item ("," item)*; item = name sign
void do_opt(Assembler& as, int& pos) {
  static constexpr struct {
    const char* name;
    int flag;
  } OPTIONS[] = {{"l", OPTF_LIST}, {"m", OPTF_MACRO}, {"w", OPTF_WARNING}, {"o", OPTF_OPTIMIZE}};
  const char* line = as.lb();
  for (;;) {
    std::string item;
    // Blanks inside an item are dropped, so "l +" reads as "l+".
    while (line[pos] != ',' && line[pos] != ';' && line[pos] != '\0') {
      if (line[pos] != ' ' && line[pos] != '\t') item += line[pos];
      pos++;
    }
    if (item.size() >= 32) {
      report_error(as, "Syntax error!");
      return;
    }
    int flag = -1;
    if (!item.empty())
      for (const auto& o : OPTIONS)
        if (equal_ignore_case(std::string_view(item).substr(0, item.size() - 1), o.name)) flag = o.flag;
    if (flag < 0) {
      report_error(as, "Unknown option!");
      return;
    }
    char sign = item.back();
    // A sign other than '+' or '-' leaves the flag unchanged without an error.
    if (sign == '+') as.drv.option_flags[flag] = 1;
    if (sign == '-') as.drv.option_flags[flag] = 0;
    if (line[pos] != ',') break;
    pos++;
  }
  if (as.final_pass()) list_line(as);
}

void do_incbin(Assembler& as, int& pos) {
  std::string name;
  if (!read_string_arg(as, pos, name, FILE_NAME_MAX)) return;
  std::string_view ext = extension_of(name);
  if (equal_ignore_case(ext, ".mx")) {
    include_srecords(as, name);
    return;
  }
  // If include_fmp returns false, the .fmp file falls through to a plain binary include.
  if (equal_ignore_case(ext, ".fmp") && include_fmp(as, name)) return;
  RomState& rom = as.rom;
  define_label(as, rom.location_counter, true);
  if (as.final_pass()) list_address(as, rom.location_counter, false);
  FilePtr file = open_on_path(as, name, "rb");
  // A file that fails to open and one that cannot be read both give -1.
  int64_t size = file ? file_size(file.get()) : -1;
  if (size < 0) {
    report_fatal(as, "Can not open file!");
    return;
  }
  if (rom.current_bank >= BANK_NONE && as.proc.open_proc) {
    // a procedure in the first pass: advance like any buffer in its pseudo-bank
    if (size > BANK_SIZE) {
      report_fatal(as, "PROC overflow!");
      return;
    }
    put_buffer(as, nullptr, static_cast<int>(size));
    record_data_size(as, DIR_INCBIN, static_cast<int>(size));
    return;
  }
  int64_t start = static_cast<int64_t>(rom.current_bank) * BANK_SIZE + rom.location_counter;
  // The range check uses the file's full size against rom_limit.
  if (start + size > as.drv.rom_limit) {
    report_error(as, "ROM overflow!");
    return;
  }
  if (as.final_pass()) {
    size_t got = std::fread(rom.image.range(start, size), 1, static_cast<size_t>(size), file.get());
    // Only the bytes actually read are tagged in the map.
    std::fill_n(rom.map.range(start, got), got, static_cast<uint8_t>(rom.current_page * 32 + rom.current_section));
    list_line(as);
  }
  int end = rom.location_counter + static_cast<int>(size);
  // An end past the bank carries into the following banks: an end of 2.5 banks moves two banks on
  // and leaves the counter half a bank in.
  rom.current_bank += end / BANK_SIZE;
  rom.location_counter = end % BANK_SIZE;
  raise_highest_bank(as);
  record_data_size(as, DIR_INCBIN, static_cast<int>(size));
}

void do_include(Assembler& as, int& pos) {
  define_label(as, as.rom.location_counter, true);
  std::string name;
  if (!read_string_arg(as, pos, name, FILE_NAME_MAX)) return;
  // A negative status means the file could not be opened, a positive one means it was refused, and
  // 0 means it was pushed.
  int status = push_source(as, name);
  if (status < 0) {
    report_fatal(as, "Can not open file!");
    return;
  }
  // A refused file (too deep, or already open) would be refused again on every
  // later line that names it, so a file that includes itself several times
  // would multiply; stop the pass here.
  if (status > 0) {
    as.drv.stop_assembly = true;
    return;
  }
  if (as.final_pass()) list_line(as);
}

}  // namespace wright
