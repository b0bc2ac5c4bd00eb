// Every instruction of the tables in every form it accepts, assembled by our library and by the
// cc65 suite's ca65 and ld65; the bytes must agree line by line. The program is generated from the
// tables, so a wrong row cannot hide from the comparison.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "classes.h"
#include "harness.h"
#include "opcodes.h"

// Passed to posix_spawnp, so each tool that is run inherits this process's environment.
extern char** environ;

namespace wright::test {
namespace {

namespace fs = std::filesystem;

constexpr int ORIGIN = 0xE000;  // where ld65 places the code; our default page 7 starts there too

// Walks PATH one entry at a time and returns the first candidate this process may execute, or an
// empty string when PATH is unset or nothing matches; an empty entry stands for the current
// directory, so "a::b" also tries ./name.
std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  std::string_view rest(path);
  for (;;) {
    size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    // The last entry has no colon after it, so the loop stops there before remove_prefix would run
    // past the end.
    if (colon == std::string_view::npos) return "";
    rest.remove_prefix(colon + 1);
  }
}

// Runs a program from an argument vector, no shell; stdout and stderr go to `log`.
int run_program(const std::vector<std::string>& args, const fs::path& log) {
  // posix_spawnp wants a null-terminated array of mutable char pointers; the strings stay owned by
  // args for the whole call.
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in order: the log is opened as fd 1 in append mode, so the ca65 and ld65 runs
  // add to one file, and only then is fd 2 pointed at it.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A spawn failure, a wait failure and a child ended by a signal all come back as -1, which
  // callers treat like any other nonzero exit.
  if (rc != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Produces "$" followed by at least `digits` upper-case hex digits, zero-padded, so hex_text(0x2A,
// 4) gives "$002A"; a wider value keeps all of its digits.
std::string hex_text(int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "$%0*X", digits, value);
  return text;
}

// A branch target relative to the line's own address. ca65 gives * inside a bit branch the address
// of its offset byte, so its side names the line's label instead (@ stands for it).
std::string relative(const std::string& base, int distance) {
  // The sign is written by hand so that a negative distance reads "*-5" and not "*+-5";
  // relative("@", 7) gives "@+7".
  return base + (distance < 0 ? "-" : "+") + std::to_string(distance < 0 ? -distance : distance);
}
std::string star(int distance) { return relative("*", distance); }
std::string at(int distance) { return relative("@", distance); }

// Lowers only A to Z, by adding 32, so a table name such as "LDA" becomes "lda" whatever the C
// locale.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

// One unit of comparison: our single source line, the ca65 lines that must give the same bytes (a
// post-increment maps to two), and the ca65 CPU to assemble them under.
struct Line {
  std::string ours;
  std::vector<std::string> theirs;
  std::string cpu;
};

// Operand values that change from line to line, so swapped or dropped bytes show.
struct Values {
  int zp;    // 0 to 0xEE, so zp + 1 stays in zero page
  int imm;   // 0 to 0xFF
  int abs;   // 0x300 to 0xFEFF, never taken for zero page
  int word;  // 0 to 0xFFFF
  int rel;   // -128 to 127
  int bit;   // 0 to 7
};

// Each field steps by its own stride, so neighbouring lines differ. Index 1 gives zp 0x35, imm
// 0x77, abs 0x1657, word 0x301C, rel -44 and bit 1.
Values values_for(int index) {
  return {(0x10 + 37 * index) % 0xEF,         (0x5A + 29 * index) & 0xFF,
          0x300 + (index * 0x1357) % 0xFC00,   (index * 0x2F1B + 0x0101) & 0xFFFF,
          (index * 71 + 13) % 256 - 128,       index % 8};
}

struct Operand {
  std::string ours;
  std::string theirs;
};

// The operand of `mode` in both syntaxes; our zero page may be written at the profile's RAM base.
Operand operand(uint32_t mode, const Values& v, int zp_base) {
  // With a nonzero zp_base, our zero-page operand is the full RAM address in four digits, while
  // ca65 always gets the plain byte. With zp_base 0x2000 and zp 0x35, ours is $2035 and theirs is
  // $35.
  std::string zp_ours = hex_text(zp_base + v.zp, zp_base ? 4 : 2);
  std::string zp = hex_text(v.zp, 2);
  std::string abs = hex_text(v.abs, 4);
  switch (mode) {
    case AM_ACC: return {"a", "a"};
    case AM_IMM: return {"#" + hex_text(v.imm, 2), "#" + hex_text(v.imm, 2)};
    // Ours marks zero page with < and indirection with square brackets; ca65 gets a bare byte and
    // round brackets.
    case AM_ZPG: return {"<" + zp_ours, zp};
    case AM_ZPG_X: return {"<" + zp_ours + ",x", zp + ",x"};
    // Index letters, like the .l/.L and .h/.H suffixes later, appear in both cases across lines,
    // so our side is fed both spellings.
    case AM_ZPG_Y: return {"<" + zp_ours + ",Y", zp + ",y"};
    case AM_ZPG_IND: return {"[" + zp_ours + "]", "(" + zp + ")"};
    case AM_ZPG_X_IND: return {"[" + zp_ours + ",X]", "(" + zp + ",x)"};
    case AM_ZPG_IND_Y: return {"[" + zp_ours + "],y", "(" + zp + "),y"};
    // The a: prefix makes ca65 use the absolute form; values_for also keeps abs at 0x300 or above.
    case AM_ABS: return {abs, "a:" + abs};
    case AM_ABS_X: return {abs + ",x", "a:" + abs + ",x"};
    case AM_ABS_Y: return {abs + ",y", "a:" + abs + ",y"};
    case AM_ABS_IND: return {"[" + abs + "]", "(" + abs + ")"};
    case AM_ABS_X_IND: return {"[" + abs + ",x]", "(" + abs + ",x)"};
  }
  // A mode not listed here yields empty operands.
  return {};
}

// The general-class forms of the 6502 that the NES profile accepts beyond the original CPU.
bool extended_on_6502(const std::string& name, uint32_t mode) {
  // Selects the general-class forms that add_general puts under .setcpu "65C02" instead of "6502"
  // when it builds the NES program.
  if (mode == AM_ZPG_IND || mode == AM_ABS_X_IND) return true;
  if (mode == AM_ACC) return name == "INC" || name == "DEC";
  return name == "BIT" && (mode == AM_IMM || mode == AM_ZPG_X || mode == AM_ABS_X);
}

// Expands opcode table rows into Lines, one or more per addressing mode or variant, in order. The
// running line count decides both the operand values and whether the zero-page base is written
// out.
class ProgramBuilder {
 public:
  ProgramBuilder(int zp_base, bool nes) : zp_base_(zp_base), nes_(nes) {}

  // Rows are expanded in table order, and values depend on the line count, so a table added
  // earlier shifts the values of every line after it.
  void add_table(std::span<const OpcodeEntry> table) {
    for (const OpcodeEntry& row : table) add_row(row);
  }
  const std::vector<Line>& lines() const { return lines_; }

 private:
  // Reads the line count before the line is added. Even-numbered lines write zero page as a bare
  // byte, and odd-numbered ones at zp_base_, so both spellings are compared.
  Values next() {
    Values v = values_for(static_cast<int>(lines_.size()));
    base_ = (lines_.size() % 2) ? zp_base_ : 0;
    return v;
  }
  // An empty cpu means the profile's own CPU: "6502" for the NES build and "huc6280" otherwise.
  void add(std::string ours, std::vector<std::string> theirs, std::string cpu = "") {
    if (cpu.empty()) cpu = nes_ ? "6502" : "huc6280";
    lines_.push_back({std::move(ours), std::move(theirs), std::move(cpu)});
  }

  void add_row(const OpcodeEntry& row) {
    const std::string name = row.name;
    const std::string mn = lower(name);
    if (row.handler == encode_general) {
      // modes &= modes - 1 clears the lowest set bit, and modes & ~(modes - 1) isolates it, so
      // each mode bit of the row is visited once, lowest first; 0b1010 visits 0b0010 and then
      // 0b1000.
      for (uint32_t modes = row.modes; modes != 0; modes &= modes - 1) add_general(row, modes & ~(modes - 1));
    } else if (row.handler == encode_implied) {
      add(mn, {mn});
    } else if (row.handler == encode_branch) {
      Values v = next();
      // Both sides count the jump from the start of the line: ours from *, ca65's from the line
      // label that assemble_with_ca65 puts in place of @. With rel -44, both say -42.
      add(mn + " " + star(2 + v.rel), {mn + " " + at(2 + v.rel)});
    } else if (row.handler == encode_bit_branch) {
      Values v = next();
      // For bit branches both sides measure 3 + rel from the line's start; ours writes its operand
      // list without spaces, ca65's with a space after the comma.
      add(mn + " " + operand(AM_ZPG, v, base_).ours + "," + star(3 + v.rel),
          {mn + " " + hex_text(v.zp, 2) + ", " + at(3 + v.rel)});
    } else if (row.handler == encode_bit_branch_indexed) {
      // Ours passes the bit as #n, while ca65 spells it into the mnemonic, so bit 3 gives "mn
      // #3,..." for ours and "mn3 ..." for ca65.
      for (int bit = 0; bit < 8; bit++) {
        Values v = next();
        add(mn + " #" + std::to_string(bit) + "," + operand(AM_ZPG, v, base_).ours + "," + star(3 + v.rel),
            {mn + std::to_string(bit) + " " + hex_text(v.zp, 2) + ", " + at(3 + v.rel)});
      }
    } else if (row.handler == encode_bit_memory_indexed) {
      for (int bit = 0; bit < 8; bit++) {
        Values v = next();
        add(mn + " #" + std::to_string(bit) + "," + operand(AM_ZPG, v, base_).ours,
            {mn + std::to_string(bit) + " " + hex_text(v.zp, 2)});
      }
    } else if (row.handler == encode_block_transfer) {
      Values v = next();
      // Three word operands: the first from abs, the others from word and word ^ 0x5AA5, so the
      // last two always differ. The same text serves both assemblers.
      std::string args = hex_text(v.abs, 4) + "," + hex_text(v.word, 4) + "," + hex_text(v.word ^ 0x5AA5, 4);
      add(mn + " " + args, {mn + " " + args});
    } else if (row.handler == encode_test) {
      // Each test row gets the four modes zp, zp,x, abs and abs,x, with its mask taken from imm;
      // the indexed two also get a ++ form, which ca65 spells as the instruction followed by inx.
      for (uint32_t mode : {AM_ZPG, AM_ZPG_X, AM_ABS, AM_ABS_X}) {
        Values v = next();
        Operand address = operand(mode, v, base_);
        std::string mask = "#" + hex_text(v.imm, 2);
        add(mn + " " + mask + "," + address.ours, {mn + " " + mask + ", " + address.theirs});
        if (mode & (AM_ZPG_X | AM_ABS_X))
          add(mn + " " + mask + "," + address.ours + "++", {mn + " " + mask + ", " + address.theirs, "inx"});
      }
    } else if (row.handler == encode_mpr) {
      // Our operand names the register number from 0 to 7, while ca65 gets the one-bit mask, so
      // register 5 becomes #$20.
      for (int reg = 0; reg < 8; reg++) {
        next();
        add(mn + " #" + std::to_string(reg), {mn + " #" + hex_text(1 << reg, 2)});
      }
    } else if (row.handler == encode_mpr_fixed) {
      next();
      // The register is the name's last digit, and ca65 sees the mnemonic without it: a name
      // ending in 3 gives mask #$08.
      int reg = name.back() - '0';
      add(mn, {mn.substr(0, mn.size() - 1) + " #" + hex_text(1 << reg, 2)});
    } else {
      // Any handler not matched above fails the test, so a new instruction class cannot go
      // untested without notice.
      ADD_FAILURE() << "no comparison form for the class of " << name;
    }
  }

  // Emits the plain form of one mode, then our extra spellings of it, each paired with the ca65
  // lines that give the same bytes; cpu is "65C02" only for the NES build's extended forms.
  void add_general(const OpcodeEntry& row, uint32_t mode) {
    const std::string name = row.name;
    const std::string mn = lower(name);
    std::string cpu = nes_ && extended_on_6502(name, mode) ? "65C02" : "";
    Values v = next();
    Operand op = operand(mode, v, base_);
    add(mn + " " + op.ours, {mn + " " + op.theirs}, cpu);

    // Post-increments and the index preload.
    if (mode == AM_ZPG_X || mode == AM_ABS_X) add(mn + " " + op.ours + "++", {mn + " " + op.theirs, "inx"}, cpu);
    // Y-indexed forms also get ++, paired with a trailing iny.
    if (mode == AM_ZPG_Y || mode == AM_ABS_Y || mode == AM_ZPG_IND_Y)
      add(mn + " " + op.ours + "++", {mn + " " + op.theirs, "iny"}, cpu);
    // [zp].n preloads Y. Ours is one line; ca65's is ldy #n followed by the (zp),y form, with n
    // written in decimal from imm.
    if (mode == AM_ZPG_IND_Y) {
      std::string zp = hex_text(base_ + v.zp, base_ ? 4 : 2);
      add(mn + " [" + zp + "]." + std::to_string(v.imm), {"ldy #" + std::to_string(v.imm), mn + " " + op.theirs}, cpu);
    }

    // Byte selection by mnemonic suffix and by operand keyword.
    const std::string zp_ours = hex_text(base_ + v.zp, base_ ? 4 : 2);
    // With word 0x301C, the immediate cases below pair our .l and low_byte with ca65's #<$301C,
    // and .H with #>$301C.
    const std::string wide = hex_text(v.word, 4);
    if (mode == AM_IMM) {
      add(mn + ".l #" + wide, {mn + " #<" + wide}, cpu);
      add(mn + ".H #" + wide, {mn + " #>" + wide}, cpu);
      add(mn + " low_byte #" + wide, {mn + " #<" + wide}, cpu);
    } else if (mode == AM_ZPG) {
      // In zero page, .h and high_byte are paired with the next address, zp + 1, and .l with zp
      // itself; zp is at most 0xEE, so zp + 1 is still one byte.
      add(mn + ".h <" + zp_ours, {mn + " " + hex_text(v.zp + 1, 2)}, cpu);
      add(mn + " high_byte <" + zp_ours, {mn + " " + hex_text(v.zp + 1, 2)}, cpu);
      add(mn + ".l <" + zp_ours, {mn + " " + hex_text(v.zp, 2)}, cpu);
    } else if (mode == AM_ABS) {
      // .h pairs with abs + 1 and .L with abs unchanged; abs is at most 0xFEFF, so abs + 1 still
      // fits in four digits.
      add(mn + ".h " + op.ours, {mn + " a:" + hex_text(v.abs + 1, 4)}, cpu);
      add(mn + ".L " + op.ours, {mn + " " + op.theirs}, cpu);
    } else if (mode == AM_ABS_X || mode == AM_ABS_Y) {
      // The last two characters of ca65's operand, ",x" or ",y", carry the index over to the
      // shifted address.
      add(mn + ".h " + op.ours, {mn + " a:" + hex_text(v.abs + 1, 4) + op.theirs.substr(op.theirs.size() - 2)},
          cpu);
    } else if (mode == AM_ZPG_X || mode == AM_ZPG_Y) {
      // Our side takes its ",x" or ",Y" the same way, from the end of its own operand.
      add(mn + ".h <" + zp_ours + op.ours.substr(op.ours.size() - 2),
          {mn + " " + hex_text(v.zp + 1, 2) + op.theirs.substr(op.theirs.size() - 2)}, cpu);
    }
  }

  int zp_base_;
  bool nes_;
  // The zero-page base for the line being built: 0 or zp_base_, as set by next().
  int base_ = 0;
  std::vector<Line> lines_;
};

// ca65's result for the whole program: the linked bytes, each line's start offset plus the end
// offset, and the combined output of both tools.
struct Peer {
  std::vector<uint8_t> binary;
  std::vector<int> starts;  // offset of each line, then the end
  std::string log;
};

// Assembles the lines with ca65 and links them flat with ld65; the label file gives each line's offset.
Peer assemble_with_ca65(const std::vector<Line>& lines, Scratch& scratch) {
  // .setcpu is emitted only when a line's CPU differs from the previous one; add never stores an
  // empty cpu, so the first line always emits it.
  std::ostringstream source;
  std::string cpu;
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].cpu != cpu) {
      cpu = lines[i].cpu;
      source << "\t.setcpu \"" << cpu << "\"\n";
    }
    // Every line gets the label L<i>, and a final L<size> marks the end, so the label file should
    // hold size + 1 offsets.
    source << "L" << i << ":\n";
    for (std::string text : lines[i].theirs) {
      // Only the first @ is replaced, by this line's own label; the branch forms each carry one.
      if (size_t mark = text.find('@'); mark != std::string::npos) text.replace(mark, 1, "L" + std::to_string(i));
      source << "\t" << text << "\n";
    }
  }
  source << "L" << lines.size() << ":\n";
  scratch.write("peer.s", source.str());
  // A flat image loaded at ORIGIN with no fill, so the file holds only the bytes the code
  // produces.
  scratch.write("flat.cfg",
                "MEMORY { ROM: start = " + hex_text(ORIGIN, 4) + ", size = $2000, file = %O, fill = no; }\n"
                "SEGMENTS { CODE: load = ROM, type = ro; }\n");

  const fs::path dir = scratch.dir();
  Peer peer;
  const fs::path log = dir / "peer.log";
  // ld65 runs only if ca65 succeeded. Both append to the same log, which is read even on failure
  // so the caller can show it.
  int rc = run_program({"ca65", "-g", "-o", (dir / "peer.o").string(), (dir / "peer.s").string()}, log);
  if (rc == 0)
    rc = run_program({"ld65", "-C", (dir / "flat.cfg").string(), "-Ln", (dir / "peer.lbl").string(), "-o",
                      (dir / "peer.bin").string(), (dir / "peer.o").string()},
                     log);
  std::ifstream log_in(log);
  peer.log.assign(std::istreambuf_iterator<char>(log_in), std::istreambuf_iterator<char>());
  // On failure starts stays empty, and the caller's size check then reports the failure along with
  // the log.
  if (rc != 0) return peer;

  std::ifstream bin(dir / "peer.bin", std::ios::binary);
  peer.binary.assign(std::istreambuf_iterator<char>(bin), std::istreambuf_iterator<char>());
  std::map<size_t, int> labels;
  std::ifstream lbl(dir / "peer.lbl");
  std::string al, name;
  std::string address;
  // Each entry is read as three words: a tag, a hex address and a name. Only names of the form
  // .L<i> count, and the address minus ORIGIN is the line's offset, so .L3 at 00E005 gives offset
  // 5.
  while (lbl >> al >> address >> name) {
    if (name.size() < 3 || name.substr(0, 2) != ".L") continue;
    // The map is keyed by the line number, so offsets come out in numeric order and L10 follows
    // L9.
    labels[std::stoul(name.substr(2))] = static_cast<int>(std::stoul(address, nullptr, 16)) - ORIGIN;
  }
  // A missing or extra label leaves starts empty, which fails the caller's size check.
  if (labels.size() != lines.size() + 1) return peer;
  for (const auto& [index, offset] : labels) peer.starts.push_back(offset);
  return peer;
}

// Writes the bytes in [from, to) as hex pairs without hex_text's $, stopping at the vector's end
// so a short image still prints.
std::string bytes_text(const std::vector<uint8_t>& bytes, int from, int to) {
  std::string text;
  for (int i = from; i < to && i < static_cast<int>(bytes.size()); i++) text += hex_text(bytes[i], 2).substr(1) + " ";
  return text;
}

void compare_with_ca65(const std::string& program, std::span<const OpcodeEntry> own_table, int zp_base) {
  // Without either tool the test is skipped, not failed.
  if (find_on_path("ca65").empty() || find_on_path("ld65").empty()) GTEST_SKIP() << "ca65 or ld65 not on PATH";

  // The NES build writes zero page as a bare byte (base 0) and selects the 6502 and 65C02 CPU
  // names; the PCE build also writes it at 0x2000.
  ProgramBuilder builder(zp_base, program == "neswright");
  builder.add_table(base_instructions());
  builder.add_table(own_table);
  const std::vector<Line>& lines = builder.lines();

  Scratch scratch;
  Peer peer = assemble_with_ca65(lines, scratch);
  // Expects one offset per line plus the end offset; otherwise ca65 or ld65 failed and its log is
  // shown.
  ASSERT_EQ(peer.starts.size(), lines.size() + 1) << "ca65/ld65 failed:\n" << peer.log;
  // ld65's file must end exactly at the end label, so offsets and bytes line up.
  ASSERT_EQ(static_cast<int>(peer.binary.size()), peer.starts.back());

  std::string ours_source;
  for (const Line& line : lines) ours_source += "\t" + line.ours + "\n";
  Run run = assemble(ours_source, {}, program);
  ASSERT_EQ(run.out.find("error(s)"), std::string::npos) << run.out;
  const int total = peer.starts.back();
  // Asks for one byte more than ca65's length; the check after the loop expects 0xFF there, so if
  // our program runs longer it shows.
  std::vector<uint8_t> ours = image_bytes(run, 0, total + 1, program == "neswright" ? ".nes" : ".pce");
  ASSERT_EQ(static_cast<int>(ours.size()), total + 1);

  int mismatches = 0;
  // Reports at most 20 mismatching lines, each with both byte runs.
  for (size_t i = 0; i < lines.size() && mismatches < 20; i++) {
    int from = peer.starts[i], to = peer.starts[i + 1];
    // Both images start at offset 0, so line i covers [from, to) in each.
    if (!std::equal(peer.binary.begin() + from, peer.binary.begin() + to, ours.begin() + from)) {
      ADD_FAILURE() << lines[i].ours << "\n  ours: " << bytes_text(ours, from, to)
                    << "\n  ca65: " << bytes_text(peer.binary, from, to);
      mismatches++;
    }
  }
  EXPECT_EQ(ours[total], 0xFF) << "our program is longer than ca65's";
  // Every row of the tables took part.
  EXPECT_GT(lines.size(), base_instructions().size() + own_table.size());
}

// The PCE program covers the base table plus pce_instructions, with zero page written at 0x2000 on
// odd-numbered lines.
TEST(Ca65Comparison, PceProfile) { compare_with_ca65("pcewright", pce_instructions(), 0x2000); }

// No table of its own: only the base rows, with switches to 65C02 for the extended forms.
TEST(Ca65Comparison, NesProfile) { compare_with_ca65("neswright", {}, 0); }

}  // namespace
}  // namespace wright::test
