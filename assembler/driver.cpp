#include "driver.h"

#include <cstring>
#include <memory>
#include <ostream>

#include "assembler.h"
#include "nes.h"
#include "output.h"
#include "pce.h"

namespace wright {

namespace {

// Decimal conversion as the C library's atoi reads it, clamped instead of overflowing.
int to_level(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  while (i < text.size() && is_digit(text[i]) && value < 1000) value = value * 10 + (text[i++] - '0');
  value = negative ? -value : value;
  return value < 0 || value > 3 ? 2 : static_cast<int>(value);
}

void print_usage(Assembler& as) {
  std::ostream& out = as.out;
  const std::string& name = as.drv.program_name.empty() ? as.profile->name : as.drv.program_name;
  out << name << " [-options] [-? (for help)] infile\n\n";
  out << "-s/S       : show segment usage\n"
         "-l #       : listing file output level (0-3)\n"
         "-m         : force macro expansion in listing\n"
         "-raw       : prevent adding a ROM header\n";
  if (as.profile->type == PROFILE_PCE)
    out << "-cd        : create a CD-ROM track image\n"
           "-scd       : create a Super CD-ROM track image\n"
           "-over(lay) : create an executable 'overlay' program segment\n"
           "-dev       : assemble and run on the Develo Box\n"
           "-mx        : create a Develo MX file\n";
  out << "-srec  : create a Motorola S-record file\n"
         "infile : file to be assembled\n\n";
}

// Returns false when the run ends after the options (usage asked for).
bool parse_options(Assembler& as, const std::vector<std::string>& args) {
  Options& o = as.opt;
  bool pce = as.profile->type == PROFILE_PCE;
  for (size_t i = 1; i < args.size(); i++) {
    const std::string& a = args[i];
    if (a.empty() || a[0] != '-') {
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
    } else if (a.compare(0, 2, "-l") == 0) {
      // a final "-l" with no value keeps the default level
      if (a == "-l") {
        if (i + 1 < args.size()) o.list_level = to_level(args[++i]);
      } else {
        o.list_level = to_level(a.substr(2));
      }
    } else if (a == "-?") {
      print_usage(as);
      return false;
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
    }
  }
  if (o.overlay && !o.cd) {
    as.out << "Overlay option only valid for CD or SCD programs\n\n";
    print_usage(as);
    return false;
  }
  if (o.input_count == 0) {
    print_usage(as);
    return false;
  }
  return true;
}

void derive_names(Assembler& as) {
  DriverState& d = as.drv;
  const Options& o = as.opt;
  std::string base = o.input;
  base.resize(base.size() - extension_of(base).size());
  d.base_name = base;
  d.lst_fname = base + ".lst";
  d.sym_fname = base + ".sym";
  d.bin_fname = base + (o.overlay ? ".ovl" : o.cd ? ".iso" : as.profile->rom_ext);
  d.in_fname = has_extension(o.input) ? o.input : o.input + ".asm";
}

void set_limits(Assembler& as) {
  const Options& o = as.opt;
  DriverState& d = as.drv;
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

void start_pass(Assembler& as, int pass) {
  as.drv.pass = pass;
  as.drv.stop_assembly = false;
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
  while (next_line(as) >= 0) {
    assemble_line(as);
    if (as.rom.location_counter > BANK_SIZE) {
      if (as.proc.open_proc)
        report_fatal(as, "Proc : '" + as.proc.open_proc->name + "' is too large (code > 8KB)!");
      else
        report_fatal(as, "Bank overflow, offset > $1FFF!");
      break;
    }
    // a buffer that ended exactly at the end of the ROM leaves no room for more
    const RomState& rom = as.rom;
    if (rom.current_bank < BANK_NONE && rom.current_bank * BANK_SIZE + rom.location_counter > as.drv.rom_limit) {
      report_fatal(as, "ROM overflow!");
      break;
    }
    if (as.drv.stop_assembly) break;
  }
}

void between_passes(Assembler& as) {
  const Options& o = as.opt;
  DriverState& d = as.drv;
  int highest = as.rom.highest_bank;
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
  if (o.cd || o.develo || o.mx) relocate_symbol_banks(as);
}

int write_output(Assembler& as) {
  const Options& o = as.opt;
  if (o.cd) return o.overlay ? write_overlay(as) : write_cd_track(as);
  if (o.develo || o.mx) {
    int status = write_mx_file(as);
    if (status == 0 && o.develo) run_develo(as);
    return status;
  }
  if (o.srec) return write_srec_file(as, as.drv.base_name, "s28", 0);
  return write_rom_image(as);
}

}  // namespace

const MachineProfile& profile_for_program(const std::string& argv0, std::string* program_name) {
  size_t cut = argv0.find_last_of('/');
  if (cut == std::string::npos) cut = argv0.find_last_of('\\');
  std::string name = cut == std::string::npos ? argv0 : argv0.substr(cut + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  if (program_name) *program_name = name;
  return name.size() >= 3 && equal_ignore_case(name.substr(0, 3), "PCE") ? pce_profile : nes_profile;
}

int run_assembler(const std::vector<std::string>& args, std::ostream& out, const EnvLookup& env) {
  std::string program;
  const MachineProfile& profile = profile_for_program(args.empty() ? std::string() : args[0], &program);
  auto owned = std::make_unique<Assembler>(profile, out);
  Assembler& as = *owned;
  as.drv.program_name = program;
  out << profile.title << "\n\n";
  if (!parse_options(as, args)) return 0;
  as.listing.list_level = as.opt.list_level;
  derive_names(as);

  build_include_path(as, env ? env(profile.include_env) : nullptr);
  if (push_source(as, as.drv.in_fname) != 0) {
    out << "Can not open input file '" << as.drv.in_fname << "'!\n";
    return 1;
  }
  init_rom_image(as);
  register_table(as, base_instructions());
  register_table(as, common_directives());
  register_table(as, profile.inst_table);
  register_table(as, profile.pseudo_table);
  const Options& o = as.opt;
  predefine_symbol(as, "HALVORIN", 1);
  predefine_symbol(as, "DEVELO", o.develo || o.mx);
  predefine_symbol(as, "CDROM", o.cd);
  predefine_symbol(as, "_bss_end", 0);
  predefine_symbol(as, "_bank_base", 0);
  predefine_symbol(as, "_nb_bank", 1);
  predefine_symbol(as, "_call_bank", 0);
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
    if (pass == 0) pack_procedures(as);
    if (as.drv.error_count != 0) {
      out << "# " << as.drv.error_count << " error(s)\n";
      break;
    }
    if (pass == 0) between_passes(as);
    rewind_source(as);
    if (pass == 0 && as.listing.listing_requested && as.listing.list_level != 0) {
      as.listing.file.reset(std::fopen(as.drv.lst_fname.c_str(), "w"));
      if (!as.listing.file) {
        out << "Can not open listing file '" << as.drv.lst_fname << "'!\n";
        return 1;
      }
      std::fprintf(as.listing.file.get(), "#[1]   %s\n", as.drv.in_fname.c_str());
    }
  }

  if (as.drv.error_count == 0) {
    int status = write_output(as);
    if (status != 0) return status;
  }
  as.listing.file.reset();
  write_symbol_file(as);
  if (o.segments) print_segment_report(as);
  return 0;
}

}  // namespace wright
