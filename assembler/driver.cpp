/*
 * Runs one whole assembly from a command line. The program name picks the machine profile, the
 * options fill as.opt, and from them come the file names and the ROM limits. The source is then
 * read twice: each pass starts at start_pass and reads lines in run_pass, and after the first one
 * the procedures are packed and the bank symbols are redefined from what that pass found, so the
 * second pass sees their final values. Outputs are checked against every opened source before
 * anything is written, and the image is written only when no error was counted.
 */
#include "driver.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <system_error>

#include "assembler.h"
#include "nes.h"
#include "output.h"
#include "pce.h"
#include "replay.h"

namespace wright {

namespace {

// A level is a number and nothing else: blanks, an optional sign, digits, blanks.
bool read_level(const std::string& text, long& value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t digits = i;
  value = 0;
  // The cap keeps a long digit string from overflowing: "12345" stops growing at 1234, so any such
  // level still lands out of range instead of wrapping into 0 to 3.
  for (; i < text.size() && is_digit(text[i]); i++)
    if (value < 1000) value = value * 10 + (text[i] - '0');
  // No digit after the blanks and sign, as in "" or "-", is not a level.
  if (i == digits) return false;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
  if (negative) value = -value;
  // Anything left after the trailing blanks rejects the text: " +3 " gives 3, while "3x" fails.
  return i == text.size();
}

// Falls back to the console stream when no separate error stream was set.
std::ostream& err_stream(Assembler& as) { return as.drv.err ? *as.drv.err : as.out; }

void print_usage(Assembler& as) {
  std::ostream& out = as.out;
  const std::string& name = as.drv.program_name.empty() ? as.profile->name : as.drv.program_name;
  out << name << " [-options] [-? (for help)] infile\n\n";
  out << "-s/S       : show segment usage\n"
         "-l #       : listing file output level (0-3)\n"
         "-m         : force macro expansion in listing\n"
         "-raw       : prevent adding a ROM header\n";
  // The CD, overlay and Develo options are listed only for the PCE profile, the same profile that
  // parse_options accepts them for.
  if (as.profile->type == PROFILE_PCE)
    out << "-cd        : create a CD-ROM track image\n"
           "-scd       : create a Super CD-ROM track image\n"
           "-over(lay) : create an executable 'overlay' program segment\n"
           "-dev       : assemble and run on the Develo Box\n"
           "-mx        : create a Develo MX file\n";
  out << "-srec  : create a Motorola S-record file\n"
         "infile : file to be assembled\n\n";
}

// -1 when the run goes on, else the exit status the run ends with.
int parse_options(Assembler& as, const std::vector<std::string>& args) {
  Options& o = as.opt;
  bool pce = as.profile->type == PROFILE_PCE;
  // An out-of-range level is not fatal: "-l 7" and "-l -1" both warn and leave level 2.
  auto set_level = [&](long value) {
    if (value < 0 || value > 3) {
      err_stream(as) << "Listing level " << value << " is out of range: -l takes 0 to 3; level 2 used\n";
      value = 2;
    }
    o.list_level = static_cast<int>(value);
  };
  long level = 0;
  for (size_t i = 1; i < args.size(); i++) {
    const std::string& a = args[i];
    // Any argument not starting with '-', the empty string included, is taken as the input file.
    if (a.empty() || a[0] != '-') {
      if (o.input_count > 0) {
        as.out << "Only one input file may be given: '" << o.input << "' and '" << a << "'!\n\n";
        print_usage(as);
        return 1;
      }
      o.input = a;
      o.input_count++;
    } else if (a == "-s") {
      o.segments = 1;
    } else if (a == "-S") {
      o.segments = 2;
    } else if (a == "-m") {
      o.macro_listing = true;
    } else if (a == "-raw") {
      o.header = false;
    } else if (a == "-srec") {
      o.srec = true;
    } else if (a == "-l") {
      // only a number is a level: "-l -S" keeps both options
      if (i + 1 < args.size() && read_level(args[i + 1], level)) {
        set_level(level);
        i++;
      } else {
        err_stream(as) << "Option '-l' needs a level from 0 to 3: ignored\n";
      }
    } else if (a.compare(0, 2, "-l") == 0 && read_level(a.substr(2), level)) {
      set_level(level);
    } else if (a == "-?") {
      // Help ends the run with status 0 at once, without looking at the arguments after it.
      print_usage(as);
      return 0;
    } else if (pce && a == "-cd") {
      o.cd = 1;
    } else if (pce && a == "-scd") {
      o.cd = 2;
    } else if (pce && (a == "-over" || a == "-overlay")) {
      o.overlay = true;
    } else if (pce && (a == "-develo" || a == "-dev")) {
      o.develo = true;
    } else if (pce && a == "-mx") {
      o.mx = true;
    } else {
      err_stream(as) << "Unknown option '" << a << "' ignored\n";
    }
  }
  // This check runs after the loop, so "-overlay" may come before "-cd" on the command line.
  if (o.overlay && !o.cd) {
    as.out << "Overlay option only valid for CD or SCD programs\n\n";
    print_usage(as);
    return 1;
  }
  if (o.input_count == 0) {
    print_usage(as);
    return 1;
  }
  return -1;
}

void derive_names(Assembler& as) {
  DriverState& d = as.drv;
  const Options& o = as.opt;
  std::string base = o.input;
  // Strips whatever extension_of reports, so the .lst, .sym and image names share the input's
  // base.
  base.resize(base.size() - extension_of(base).size());
  d.base_name = base;
  d.lst_fname = base + ".lst";
  d.sym_fname = base + ".sym";
  // The overlay name wins over the CD image name, and both win over the profile's ROM extension.
  d.bin_fname = base + (o.overlay ? ".ovl" : o.cd ? ".iso" : as.profile->rom_ext);
  d.in_fname = has_extension(o.input) ? o.input : o.input + ".asm";
}

void set_limits(Assembler& as) {
  const Options& o = as.opt;
  DriverState& d = as.drv;
  // Each limit fits whole 8 KB banks, and bank_limit is the last bank index: 0x10000 holds 8 banks
  // (0 to 7), 0x40000 holds 32, 0x30000 holds 24 and 0x100000 holds 128.
  if (o.cd == 1) {
    d.rom_limit = 0x10000;
    d.bank_limit = 7;
  } else if (o.cd == 2) {
    d.rom_limit = 0x40000;
    d.bank_limit = 31;
  } else if (o.develo || o.mx) {
    d.rom_limit = 0x30000;
    d.bank_limit = 23;
  } else {
    d.rom_limit = 0x100000;
    d.bank_limit = 127;
  }
}

// Clears everything a pass changes, so that the second pass starts from the same state as the
// first and only the symbol table carries over. The listing flag goes off while the macro listing
// flag goes back to the -m setting.
void start_pass(Assembler& as, int pass) {
  as.drv.pass = pass;
  as.drv.stop_assembly = false;
  // the first pass told how many banks the image will fill; from five on (twenty small pages
  // of image and map), one large page costs less than their faults
  if (as.final_pass() && as.rom.highest_bank >= 4) as.rom.memory.prefer_large_pages();
  reset_location(as);
  as.report.header_depth = -1;
  MacroState& m = as.macro;
  m.macro_call_count = 0;
  m.active = {};
  m.macro_depth = 0;
  m.macro_expanding = false;
  m.macro_defining = false;
  as.cond = {};
  as.sym.scope_label = nullptr;
  as.sym.last_label = nullptr;
  as.dir.rs_counter = 0;
  as.proc.proc_count = 0;
  as.proc.open_proc = nullptr;
  as.listing.listing_requested = false;
  auto& flags = as.drv.option_flags;
  flags[OPTF_LIST] = 0;
  flags[OPTF_MACRO] = as.opt.macro_listing;
  flags[OPTF_WARNING] = 0;
  flags[OPTF_OPTIMIZE] = 0;
}

void run_pass(Assembler& as) {
  for (;;) {
    // the final pass passes a line the first pass learned whole without reading it
    if (!as.final_pass() || !replay_line(as)) {
      if (next_line(as) < 0) break;
      assemble_line(as);
    }
    // A location past the bank's end is fatal at once. Inside an open procedure the message names
    // the procedure.
    if (as.rom.location_counter > BANK_SIZE) {
      if (as.proc.open_proc)
        report_fatal(as, "Proc : '" + as.proc.open_proc->name + "' is too large (code > 8KB)!");
      else
        report_fatal(as, "Bank overflow, offset > $1FFF!");
      break;
    }
    // a buffer that ended exactly at the end of the ROM leaves no room for more
    const RomState& rom = as.rom;
    // Only banks below BANK_NONE are checked against the ROM limit; a location counter outside any
    // bank skips this test.
    if (rom.current_bank < BANK_NONE && rom.current_bank * BANK_SIZE + rom.location_counter > as.drv.rom_limit) {
      report_fatal(as, "ROM overflow!");
      break;
    }
    if (as.drv.stop_assembly) break;
  }
}

// Sets the bank symbols from the first pass so that the final pass assembles with them.
void between_passes(Assembler& as) {
  const Options& o = as.opt;
  DriverState& d = as.drv;
  int highest = as.rom.highest_bank;
  // Example for -mx: a highest bank of 3 gives bank_base 0x84, _call_bank 0x84 + 3 + 1 = 0x88 and
  // _nb_bank 5.
  if (o.cd == 1)
    d.bank_base = 0x80;
  else if (o.cd == 2)
    d.bank_base = 0x68;
  else if (o.develo || o.mx)
    d.bank_base = highest <= 3 ? 0x84 : 0x68;
  else
    d.bank_base = 0;
  predefine_symbol(as, "_bss_end", as.profile->ram_base + as.rom.bss_high);
  predefine_symbol(as, "_bank_base", d.bank_base);
  predefine_symbol(as, "_call_bank", d.bank_base + highest + 1);
  predefine_symbol(as, "_nb_bank", highest + 2);
  // Symbol banks are shifted only for CD, Develo and MX runs, where bank_base may be non-zero.
  if (o.cd || o.develo || o.mx) relocate_symbol_banks(as);
}

// False (reported) when an output of this run would replace one of its own sources.
bool outputs_spare_sources(Assembler& as) {
  std::vector<std::string> names{image_file_name(as), as.drv.sym_fname};
  // The listing name is checked only when a listing will actually be written.
  if (as.listing.listing_requested && as.listing.list_level != 0) names.push_back(as.drv.lst_fname);
  for (const std::string& name : names) {
    FileIdentity id;
    // A name that file_identity cannot resolve, such as a file that does not exist yet, cannot
    // clash with a source.
    if (!file_identity(name, id)) continue;
    for (const FileIdentity& source : as.src.opened) {
      if (id == source) {
        as.out << "Output file '" << name << "' is a source of this program: nothing written!\n";
        return false;
      }
    }
  }
  return true;
}

int write_output(Assembler& as) {
  const Options& o = as.opt;
  // The checks run in a fixed order: CD (overlay or track), then Develo/MX, then S-record, then a
  // plain ROM image. Only the first matching one is written.
  if (o.cd) return o.overlay ? write_overlay(as) : write_cd_track(as);
  if (o.develo || o.mx) {
    int status = write_mx_file(as);
    // The program is run only after its MX file was written with status 0.
    if (status == 0 && o.develo) run_develo(as);
    return status;
  }
  if (o.srec) return write_srec_file(as, as.drv.base_name, "s28", 0);
  return write_rom_image(as);
}

}  // namespace

const MachineProfile& profile_for_program(const std::string& argv0, std::string* program_name) {
  // Only the part after the last '/' is kept, or after the last '\\' when there is no '/'. The
  // extension is then dropped, and a name starting with "PCE" in any case selects the PCE profile.
  // For example "bin/pce-asm.exe" gives "pce-asm" and PCE, while "asm" gives NES.
  size_t cut = argv0.find_last_of('/');
  if (cut == std::string::npos) cut = argv0.find_last_of('\\');
  std::string name = cut == std::string::npos ? argv0 : argv0.substr(cut + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  if (program_name) *program_name = name;
  return name.size() >= 3 && equal_ignore_case(name.substr(0, 3), "PCE") ? pce_profile : nes_profile;
}

int run_assembler(const std::vector<std::string>& args, std::ostream& out, const EnvLookup& env) {
  // The console doubles as the error stream here.
  return run_assembler(args, out, env, out);
}

std::string shipped_library_root() {
  std::error_code error;
  // Reads the path of the running executable through /proc/self/exe. Any failure, such as a system
  // without /proc, gives an empty root, and no library directory is then set.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return (exe.parent_path() / ".." / "share" / "wright").string();
}

int run_assembler(const std::vector<std::string>& args, std::ostream& out, const EnvLookup& env,
                  std::ostream& err) {
  return run_assembler(args, out, env, err, shipped_library_root());
}

int run_assembler(const std::vector<std::string>& args, std::ostream& out, const EnvLookup& env,
                  std::ostream& err, const std::string& library_root) {
  std::string program;
  // An empty argument list picks the profile from an empty name, which is NES.
  const MachineProfile& profile = profile_for_program(args.empty() ? std::string() : args[0], &program);
  // The context is owned here and lives only until this call returns.
  auto owned = std::make_unique<Assembler>(profile, out);
  owned->drv.program_name = program;
  owned->drv.err = &err;
  return run_assembler(*owned, args, env, library_root);
}

int run_assembler(Assembler& as, const std::vector<std::string>& args, const EnvLookup& env,
                  const std::string& library_root) {
  std::ostream& out = as.out;
  const MachineProfile& profile = *as.profile;
  out << profile.title << "\n\n";
  // A status of 0 or more ends the run before any file is opened.
  if (int status = parse_options(as, args); status >= 0) return status;
  as.listing.list_level = as.opt.list_level;
  derive_names(as);

  build_include_path(as, env ? env(profile.include_env) : nullptr);
  if (!library_root.empty()) as.src.library_dir = library_root + (profile.type == 0 ? "/pce/" : "/nes/");
  // A negative status means the file could not be opened and is reported here. A positive one ends
  // the run with 1 and prints nothing here.
  if (int status = push_source(as, as.drv.in_fname); status != 0) {
    if (status < 0) out << "Can not open input file '" << as.drv.in_fname << "'!\n";
    return 1;
  }
  init_rom_image(as);
  // Tables are registered in this order: base instructions, common directives, then the profile's
  // instructions and pseudo-ops.
  register_table(as, base_instructions());
  register_table(as, common_directives());
  register_table(as, profile.inst_table);
  register_table(as, profile.pseudo_table);
  const Options& o = as.opt;
  // The bank symbols start as placeholders so that the first pass can refer to them;
  // between_passes replaces them before the final pass.
  predefine_symbol(as, "HALVORIN", 1);
  predefine_symbol(as, "DEVELO", o.develo || o.mx);
  predefine_symbol(as, "CDROM", o.cd);
  predefine_symbol(as, "_bss_end", 0);
  predefine_symbol(as, "_bank_base", 0);
  predefine_symbol(as, "_nb_bank", 1);
  predefine_symbol(as, "_call_bank", 0);
  // Starting high-water marks for zero page and BSS, which the first pass raises as it allocates.
  as.rom.zp_high = 1;
  as.rom.bss_high = 0x201;
  as.rom.highest_bank = 0;
  set_limits(as);
  as.drv.bank_base = 0;
  as.drv.error_count = 0;

  for (int pass = 0; pass < 2; pass++) {
    start_pass(as, pass);
    out << "pass " << pass + 1 << "\n";
    run_pass(as);
    // Procedures are packed once, after the first pass has measured them.
    if (pass == 0) pack_procedures(as);
    // every source is known now and nothing is written yet
    if (pass == 0 && !outputs_spare_sources(as)) return 1;
    // Errors stop the loop before the next pass; the final output check and the listing and symbol
    // files still follow.
    if (as.drv.error_count != 0) {
      out << "# " << as.drv.error_count << " error(s)\n";
      break;
    }
    if (pass == 0) between_passes(as);
    rewind_source(as);
    // The listing is opened only after the first pass, because listing_requested is set while that
    // pass reads the source. It is then written during the final pass.
    if (pass == 0 && as.listing.listing_requested && as.listing.list_level != 0) {
      if (!as.listing.file.open(as.drv.lst_fname, false)) {
        out << "Can not open listing file '" << as.drv.lst_fname << "'!\n";
        return 1;
      }
      std::fprintf(as.listing.file.get(), "#[1]   %s\n", as.drv.in_fname.c_str());
    }
  }
  // a source the last pass reached for the first time
  if (!outputs_spare_sources(as)) return 1;

  // a failed output leaves the listing and the symbol file of the last good run too
  if (as.drv.error_count == 0) {
    // A non-zero result from writing the image ends the run with that result, before the listing
    // is committed.
    if (int written = write_output(as); written != 0) return written;
  }
  int status = as.drv.error_count != 0 ? 1 : 0;
  if (as.listing.file && !as.listing.file.commit()) {
    out << "Can not write file '" << as.drv.lst_fname << "'!\n";
    status = 1;
  }
  // The symbol file is written also when errors were counted; a failure only sets the status.
  if (write_symbol_file(as) != 0) status = 1;
  if (o.segments) print_segment_report(as);
  return status;
}

}  // namespace wright
