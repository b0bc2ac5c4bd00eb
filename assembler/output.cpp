#include "output.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "assembler.h"

namespace wright {

namespace {

constexpr int BOOT_SIZE = 4096;     // two sectors of the boot area
constexpr int SECTOR_SIZE = 2048;
constexpr int CD_MIN_DATA = 0x95000;  // program plus padding: 298 sectors
constexpr int RECORD_MAX = 32;      // data bytes per S2 record

[[gnu::format(printf, 1, 2)]] std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string text;
  if (size > 0) {
    text.resize(static_cast<size_t>(size));
    std::vsnprintf(text.data(), text.size() + 1, fmt, again);
  }
  va_end(again);
  return text;
}

// The image holds 128 banks; a higher bank count cannot be written from it.
int bank_count(const Assembler& as) { return std::min(as.rom.highest_bank, ROM_BANKS - 1) + 1; }

void write_banks(const Assembler& as, std::FILE* file) {
  const size_t size = static_cast<size_t>(bank_count(as)) * BANK_SIZE;
  std::fwrite(as.rom.image.range(0, size), 1, size, file);
}

bool create_image_file(Assembler& as, OutputFile& file, const char* message) {
  if (file.open(as.drv.bin_fname, true)) return true;
  as.out << format(message, as.drv.bin_fname.c_str());
  return false;
}

// 0 when the file is complete and in place, else 1 with the failure reported.
int finish(Assembler& as, OutputFile& file, const std::string& name) {
  if (file.commit()) return 0;
  as.out << format("Can not write file '%s'!\n", name.c_str());
  return 1;
}

// The page bank 0 starts in; a byte never written reads as page 7.
int first_page(const Assembler& as) { return as.rom.map[0] >> 5; }

void write_record(std::FILE* file, int address, const uint8_t* data, int size) {
  address &= 0xFFFFFF;
  const int count = size + 4;  // three address bytes and the checksum follow the count
  int sum = count + (address >> 16) + ((address >> 8) & 0xFF) + (address & 0xFF);
  std::fprintf(file, "S2%02X%06X", count, address);
  for (int i = 0; i < size; i++) {
    std::fprintf(file, "%02X", data[i]);
    sum += data[i];
  }
  std::fprintf(file, "%02X\n", ~sum & 0xFF);
}

const char* section_label(int section) {
  static constexpr std::array<const char*, SECTION_COUNT> labels{"  ZP", " BSS", "CODE", "DATA"};
  return section >= 0 && section < SECTION_COUNT ? labels[section] : "????";
}

// One line per stretch of written bytes of one section; a page change does not split it.
void print_bank_runs(Assembler& as, const uint8_t* map) {
  int offset = 0;
  while (offset < BANK_SIZE) {
    if (map[offset] == 0xFF) {
      offset++;
      continue;
    }
    const int start = offset;
    const int section = map[start] & 0x1F;
    while (offset < BANK_SIZE && map[offset] != 0xFF && (map[offset] & 0x1F) == section) offset++;
    const int page_base = (map[start] >> 5) * BANK_SIZE;
    as.out << format("    %s    $%04X-$%04X  [%4i]\n", section_label(section), page_base + start,
                     page_base + offset - 1, offset - start);
  }
}

// Pads the name to the column that the given number of tab stops reaches.
void write_name_tabs(std::string& out, const std::string& name, int stops) {
  out += name;
  out += '\t';
  for (int limit = 7; stops > 0; limit += 8, stops--)
    if (name.size() <= static_cast<size_t>(limit)) out += '\t';
}

// Lower-case hexadecimal with at least `digits` digits, as "%4.4x" writes it, at `at`;
// returns the end.
char* put_hex_min(char* at, unsigned value, int digits) {
  int n = 1;
  while (n < 8 && (value >> (4 * n)) != 0) n++;
  if (n < digits) n = digits;
  for (int i = n - 1; i >= 0; i--, value >>= 4) at[i] = "0123456789abcdef"[value & 15];
  return at + n;
}

// "%4.4x\t %2.2x\n" with the value and the bank; the file has one line per symbol, so it is
// formatted by hand, into one piece.
void write_symbol_line(std::string& out, const Symbol& sym) {
  char line[24];
  char* end = put_hex_min(line, static_cast<unsigned>(sym.value), 4);
  *end++ = '\t';
  *end++ = ' ';
  end = put_hex_min(end, static_cast<unsigned>(sym.bank), 2);
  *end++ = '\n';
  out.append(line, static_cast<size_t>(end - line));
}

// The temporary files being written. This is the program's one process-wide record: a signal
// handler has no run context to look in. A slot is claimed (BUSY) while its path is copied,
// then READY; the handler reads READY slots only and calls nothing but unlink.
namespace temporaries {

enum : int { FREE, BUSY, READY };
constexpr int SLOTS = 8;
constexpr size_t PATH_SPACE = 4096;
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free flags");
// Apart, so that the flags start zero without code: setting them in their slots touched
// eight pages at every start.
std::atomic<int> states[SLOTS];
char paths[SLOTS][PATH_SPACE];

// The slot that holds `path`, or -1 when none was free (the file is then not removed on a signal).
int remember(const std::string& path) {
  if (path.size() >= PATH_SPACE) return -1;
  for (int i = 0; i < SLOTS; i++) {
    int expected = FREE;
    if (!states[i].compare_exchange_strong(expected, BUSY)) continue;
    std::memcpy(paths[i], path.c_str(), path.size() + 1);
    states[i].store(READY);
    return i;
  }
  return -1;
}

void forget(int slot) {
  if (slot >= 0) states[slot].store(FREE);
}

void on_signal(int signal) {
  for (int i = 0; i < SLOTS; i++)
    if (states[i].load() == READY) ::unlink(paths[i]);
  // ends the process as the signal would have, so the parent sees which one it was
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace temporaries

// Holds SIGINT, SIGTERM and SIGHUP back while it lives: one that came after a temporary file
// was made but before it was remembered would leave the file behind.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

void remove_temporaries_on_signals() {
  struct sigaction action {};
  action.sa_handler = temporaries::on_signal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // a signal the caller chose to ignore (nohup) stays ignored
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

bool OutputFile::open(const std::string& name, bool binary) {
  discard();
  final_ = name;
  const char* mode = binary ? "wb" : "w";
  struct stat st {};
  const bool exists = ::stat(name.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // a device or a pipe cannot be replaced; it is written as it is
    file_ = std::fopen(name.c_str(), mode);
    return file_ != nullptr;
  }
  // a link stays a link: the file it points to is replaced
  if (exists) {
    if (char* real = ::realpath(name.c_str(), nullptr)) {
      final_ = real;
      std::free(real);
    }
  }
  // a file its owner made read-only stays so, as if it were written in place
  if (exists && ::access(final_.c_str(), W_OK) != 0) return false;
  std::string temp = final_ + ".XXXXXX";
  const SignalsHeld held;  // until the temporary file is remembered
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  mode_t perms = 0;
  if (exists) {
    perms = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    perms = 0666 & ~mask;
  }
  ::fchmod(fd, perms);
  file_ = ::fdopen(fd, mode);
  if (!file_) {
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  temp_ = temp;
  temp_slot_ = temporaries::remember(temp_);
  return true;
}

namespace {

// Puts a finished temporary file in the place of `final`. Where a file is there, the two are
// swapped and the old one removed: a rename over it makes ext4 write the new file's blocks
// out at once (its guard for replacing by rename), a tenth of a millisecond for every output
// of every build. Where swapping is not to be had, a plain rename.
bool put_in_place(const std::string& temp, const std::string& final) {
#ifdef RENAME_EXCHANGE
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, final.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(temp.c_str());  // now the old file
    return true;
  }
#endif
  return std::rename(temp.c_str(), final.c_str()) == 0;
}

}  // namespace

bool OutputFile::commit() {
  if (!file_) return false;
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (temp_.empty()) return ok;
  if (ok) ok = put_in_place(temp_, final_);
  if (!ok) ::unlink(temp_.c_str());
  temporaries::forget(temp_slot_);
  temp_slot_ = -1;
  temp_.clear();
  return ok;
}

void OutputFile::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temporaries::forget(temp_slot_);
  temp_slot_ = -1;
  temp_.clear();
}

bool file_identity(const std::string& name, FileIdentity& id) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return false;
  id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

std::string image_file_name(const Assembler& as) {
  const Options& o = as.opt;
  if (o.cd) return as.drv.bin_fname;
  if (o.develo || o.mx) return as.drv.base_name + ".mx";
  if (o.srec) return as.drv.base_name + ".s28";
  return as.drv.bin_fname;
}

int write_rom_image(Assembler& as) {
  OutputFile file;
  if (!create_image_file(as, file, "Can not open binary file '%s'!\n")) return 1;
  if (as.opt.header && as.profile->write_header) as.profile->write_header(as, file.get(), as.rom.highest_bank + 1);
  write_banks(as, file.get());
  return finish(as, file, as.drv.bin_fname);
}

int write_cd_track(Assembler& as) {
  // The boot area is read before the track is created: without it there is no track.
  std::array<uint8_t, BOOT_SIZE> boot{};
  if (as.opt.header) {
    FilePtr ipl = open_on_path(as, "ipl.bin", "rb");
    if (!ipl) {
      as.out << "Can not find CD boot file 'ipl.bin'!\n";
      return 1;
    }
    // A short file leaves the rest of the boot area zero.
    std::fread(boot.data(), 1, boot.size(), ipl.get());
    if (std::ferror(ipl.get())) {
      as.out << "Can not read CD boot file 'ipl.bin'!\n";
      return 1;
    }
  }
  OutputFile file;
  if (!create_image_file(as, file, "Can not open output file '%s'!\n")) return 1;
  if (as.opt.header) {
    // The information block: load sectors 2.. (8 of them) at 0x4000, start at 0x4028,
    // banks 0-3 in pages 2-5, load mode 0x60.
    static constexpr std::array<uint8_t, 14> info{0x00, 0x00, 0x02, 0x08, 0x00, 0x40, 0x28,
                                                  0x40, 0x00, 0x01, 0x02, 0x03, 0x00, 0x60};
    std::fill(boot.begin() + 0x800, boot.begin() + 0x820, 0);
    std::copy(info.begin(), info.end(), boot.begin() + 0x800);
    std::fwrite(boot.data(), 1, boot.size(), file.get());
  }
  write_banks(as, file.get());
  static constexpr std::array<uint8_t, SECTOR_SIZE> zeros{};
  for (long size = static_cast<long>(bank_count(as)) * BANK_SIZE; size < CD_MIN_DATA; size += SECTOR_SIZE)
    std::fwrite(zeros.data(), 1, zeros.size(), file.get());
  return finish(as, file, as.drv.bin_fname);
}

int write_overlay(Assembler& as) {
  OutputFile file;
  if (!create_image_file(as, file, "Can not open output file '%s'!\n")) return 1;
  write_banks(as, file.get());
  return finish(as, file, as.drv.bin_fname);
}

int write_srec_file(Assembler& as, const std::string& name, const std::string& extension, int base_address) {
  as.out << (extension == "mx" ? "writing mx file... " : "writing s-record file... ");
  const std::string fname = name + "." + extension;
  OutputFile file;
  if (!file.open(fname, false)) {
    as.out << format("can not open file '%s'!\n", fname.c_str());
    return 1;
  }
  const int banks = bank_count(as);
  for (int bank = 0; bank < banks; bank++) {
    const uint8_t* map = &as.rom.map[static_cast<size_t>(bank) * BANK_SIZE];
    const uint8_t* image = &as.rom.image[static_cast<size_t>(bank) * BANK_SIZE];
    int offset = 0;
    while (offset < BANK_SIZE) {
      if (map[offset] == 0xFF) {
        offset++;
        continue;
      }
      const int start = offset;
      while (offset < BANK_SIZE && offset - start < RECORD_MAX && map[offset] != 0xFF) offset++;
      write_record(file.get(), base_address + bank * BANK_SIZE + start, image + start, offset - start);
    }
  }
  const int entry = first_page(as) * BANK_SIZE;
  const int sum = 4 + (entry >> 16) + ((entry >> 8) & 0xFF) + (entry & 0xFF);
  std::fprintf(file.get(), "S804%06X%02X", entry, ~sum & 0xFF);
  if (finish(as, file, fname) != 0) return 1;
  as.out << "OK\n";
  return 0;
}

// A program that fits below page 7 loads where it was assembled; else in the box's high memory.
int write_mx_file(Assembler& as) {
  const int page = first_page(as);
  const int base = page + as.rom.highest_bank > 6 ? 0xD0000 : page * BANK_SIZE;
  return write_srec_file(as, as.drv.base_name, "mx", base);
}

// The base name goes over as one argument, never through a shell, so that a
// file name cannot become a command. A host without the tool just skips it.
void run_develo(Assembler& as) {
  as.out.flush();
  std::string program = "vantrel";
  std::string argument = as.drv.base_name;
  std::array<char*, 3> argv{program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

int write_symbol_file(Assembler& as) {
  OutputFile file;
  if (!file.open(as.drv.sym_fname, false)) {
    as.out << format("Can not open symbol file '%s'!\n", as.drv.sym_fname.c_str());
    return 1;
  }
  std::string text = "Label\t\t\t\tAddr\tBank\n-----\t\t\t\t----\t----\n";
  for (const Symbol* global : as.sym.buckets) {
    for (; global; global = global->next) {
      write_name_tabs(text, global->name, 3);
      write_symbol_line(text, *global);
      for (const Symbol* local = global->locals; local; local = local->next) {
        text += '\t';
        write_name_tabs(text, local->name, 2);
        write_symbol_line(text, *local);
      }
    }
    if (text.size() > 65536) {
      std::fwrite(text.data(), 1, text.size(), file.get());
      text.clear();
    }
  }
  std::fwrite(text.data(), 1, text.size(), file.get());
  return finish(as, file, as.drv.sym_fname);
}

void print_segment_report(Assembler& as) {
  const RomState& rom = as.rom;
  const int ram_base = as.profile->ram_base;
  as.out << "segment usage:\n\n";
  if (rom.highest_bank != 0) as.out << "\t\t\t\t    USED/FREE\n";

  if (rom.zp_high > 1)
    as.out << format("      ZP    $%04X-$%04X  [%4i]     %4i/%4i\n", ram_base, ram_base + rom.zp_high - 1,
                     rom.zp_high, rom.zp_high, 256 - rom.zp_high);
  else
    as.out << "      ZP    -\n";

  if (rom.bss_high > 0x201) {
    const int size = rom.bss_high - 0x200;
    as.out << format("     BSS    $%04X-$%04X  [%4i]     %4i/%4i\n\n", ram_base + 0x200,
                     ram_base + rom.bss_high - 1, size, size, BANK_SIZE - size);
  } else {
    as.out << "     BSS    -\n";
  }

  long used_total = 0;
  long free_total = 0;
  const int banks = bank_count(as);
  for (int bank = 0; bank < banks; bank++) {
    const uint8_t* map = &rom.map[static_cast<size_t>(bank) * BANK_SIZE];
    const int used = static_cast<int>(std::count_if(map, map + BANK_SIZE, [](uint8_t m) { return m != 0xFF; }));
    const size_t b = static_cast<size_t>(bank);
    const char* name = b < rom.bank_names.size() ? rom.bank_names[b].c_str() : "";
    if (used != 0) {
      as.out << format("BANK %2X  %-23s    %4i/%4i\n", bank, name, used, BANK_SIZE - used);
      if (as.opt.segments == 2) print_bank_runs(as, map);
    } else {
      as.out << format("BANK %2X  %-23s       0/8192\n", bank, name);
    }
    used_total += used;
    free_total += BANK_SIZE - used;
  }

  const int used_kb = static_cast<int>((used_total + 1023) / 1024);
  const int free_kb = static_cast<int>(free_total / 1024);
  as.out << "\t\t\t\t    ---- ----\n";
  as.out << format("\t\t\t\t    %4iK%4iK\n", used_kb, free_kb);
  as.out << format("\n\t\t\tTOTAL SIZE =     %4iK\n", used_kb + free_kb);
}

}  // namespace wright
