// Procedures and groups: pseudo-banks, packing between the passes, CALL and its trampolines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace wright::test {
namespace {

using Result = Run;  // inside a test, Run names the fixture's member

// The size of one bank in the image, in bytes.
constexpr int BANK = 8192;

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Each search restarts one past the last hit, so overlapping matches are counted too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// A run counts as clean when its output contains no "error" substring.
bool clean(const Result& run) { return run.out.find("error") == std::string::npos; }

std::vector<uint8_t> slice(const std::vector<uint8_t>& v, size_t from, size_t count) {
  // The slice is clamped: a start past the end gives an empty vector, and a count past the end is
  // cut short.
  if (from >= v.size()) return {};
  return {v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(std::min(v.size(), from + count))};
}

// A procedure `name` of `size` bytes.
std::string proc(const std::string& name, int size) {
  return name + " .proc\n .ds " + std::to_string(size) + "\n .endp\n";
}

TEST(Packing, InDefinitionOrderAfterTheLastBank) {
  struct Case {
    const char* what;
    std::string procs;
    const char* words;  // addresses of the labels pa, pb, pc, pd
    const char* banks;  // their banks, then _call_bank and _nb_bank
  } cases[] = {
      {"three procedures", proc("pa", 5000) + proc("pb", 4000) + proc("pc", 3000) + "pd:\n",
       "00 A0 00 A0 A0 AF 0E E0", "03 04 04 00 05 06"},
      {"a record that does not fit closes the bank", proc("pa", 5000) + proc("pb", 4000) + proc("pc", 1000) + "pd:\n",
       "00 A0 00 A0 A0 AF 0E E0", "03 04 04 00 05 06"},
      {"exactly one bank", proc("pa", 8192) + proc("pb", 1) + proc("pc", 8191) + "pd:\n",
       "00 A0 00 A0 01 A0 0E E0", "03 04 04 00 05 06"},
      {"a group moves as one block", proc("pa", 5000) + " .procgroup\n" + proc("pb", 3000) +
       "pc .proc\n .ds 2000\npd: .ds 1000\n .endp\n .endprocgroup\n",
       "00 A0 00 A0 B8 AB 88 B3", "03 04 04 04 05 06"},
      {"a group after a procedure in the same bank", proc("pa", 1000) + " .procgroup\n" + proc("pb", 500) +
       "pc .proc\n nop\npd: nop\n .endp\n .endprocgroup\n",
       "00 A0 E8 A3 DC A5 DD A5", "03 03 03 03 04 05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The byte put in bank 2 makes 2 the last used bank, so packing starts at bank 3. The header
    // bytes end at $E00E in bank 0, where `pd` lands. In the first case, pa's 5000 bytes sit at
    // $A000 in bank 3. pb's 4000 do not fit beside them, so pb goes to bank 4 and pc follows at
    // $A000 + 4000 = $AFA0. The trampoline bank is then 5, and 6 banks are used. In the second
    // case pc could fit in bank 3, but it stays in bank 4: a bank is not reopened.
    Result run = assemble(" .bank 2\n .db 0\n .bank 0\n .dw pa, pb, pc, pd\n .db bank(pa), bank(pb), bank(pc), bank(pd)\n"
                          " .db _call_bank, _nb_bank\n" + c.procs);
    auto image = run.bytes("test.pce");
    ASSERT_FALSE(image.empty()) << run.out;
    EXPECT_EQ(slice(image, 0, 8), hex(c.words));
    EXPECT_EQ(slice(image, 8, 6), hex(c.banks));
  }
}

TEST(Packing, LabelsMoveWithTheirProcedure) {
  // Nothing is placed in a bank here, so packing starts at bank 1. `first` takes $A000–$A009 and
  // `second` starts at $A00A, which puts mid at $A00B, `.loop` at $A00C and mid2 at $A00F. The
  // `jmp` is also rewritten to $A00C. With no CALL there is no trampoline bank, so the image has 2
  // banks.
  Result run = assemble(
      " .dw mid, mid2\nfirst .proc\n .ds 10\n .endp\n"
      "second .proc\n nop\nmid: nop\n.loop: jmp .loop\nmid2 .db 1\n .endp\n");
  auto image = run.bytes("test.pce");
  ASSERT_EQ(image.size(), 2u * BANK) << run.out;
  EXPECT_EQ(slice(image, 0, 4), hex("0B A0 0F A0"));
  EXPECT_EQ(slice(image, BANK + 10, 6), hex("EA EA 4C 0C A0 01"));
}

TEST(Packing, UnnamedGroupsAreNumbered) {
  // The numbering counter also counts the named procedure p, so the second unnamed group becomes
  // `__group_3__` and no `__group_2__` exists.
  Result run = assemble(" .procgroup\n .endprocgroup\np .proc\n .endp\n .procgroup\n .endprocgroup\n");
  ASSERT_TRUE(clean(run)) << run.out;
  std::string symbols = run.text("test.sym");
  EXPECT_NE(symbols.find("__group_1__\t"), std::string::npos) << symbols;
  EXPECT_NE(symbols.find("__group_3__\t"), std::string::npos) << symbols;
  EXPECT_EQ(symbols.find("__group_2__"), std::string::npos) << symbols;
}

TEST(Packing, BankLimit) {
  std::string eight;
  // No two 8000-byte procedures fit in one bank, so eight of them need banks 1 to 8. The two runs
  // below show that with -cd bank 7 is the last one procedures may fill: packing that starts at
  // bank 8 fails, while one full bank 7 succeeds.
  for (int i = 0; i < 8; i++) eight += proc("p" + std::to_string(i), 8000);
  Result run = assemble(eight, {"-cd"});
  EXPECT_TRUE(run.reported("Not enough ROM space for procs!")) << run.out;
  // the first packing bank can lie beyond the limit already
  run = assemble(" .bank 7\n .db 1\n" + proc("p", 1), {"-cd"});
  EXPECT_TRUE(run.reported("Not enough ROM space for procs!")) << run.out;
  run = assemble(" .bank 6\n .db 1\n" + proc("p", 8192), {"-cd"});
  EXPECT_TRUE(clean(run)) << run.out;
}

TEST(Procedure, TooLarge) {
  // 8192 bytes plus one `nop` is 8193, one byte over a bank.
  Result run = assemble("big .proc\n .ds 8192\n nop\n .endp\n");
  EXPECT_TRUE(run.reported("Proc : 'big' is too large (code > 8KB)!")) << run.out;
}

TEST(Procedure, Errors) {
  struct Case {
    std::string source;
    const char* message;
  } cases[] = {
      {"p .proc\n .procgroup\n", "Can not declare a group inside a proc/group!"},
      {" .procgroup\n .procgroup\n", "Can not declare a group inside a proc/group!"},
      {"p .proc\nq .proc\n", "Can not nest procs!"},
      {" .proc\n", "Proc name is missing!"},
      {" .proc x\n .endp\n", "Reserved symbol!"},
      {"glob:\n.loc .proc\n", "Proc/group name can not be local!"},
      {"glob:\n .proc .loc\n", "Proc/group name can not be local!"},
      {"p .proc junk\n", "Syntax error!"},
      {" .proc p junk\n", "Syntax error!"},
      {"p .proc\n .endp\np .proc\n .endp\n", "Proc/group multiply defined!"},
      {" .endp\n", "Unexpected ENDP/ENDPROCGROUP!"},
      {"p .proc\n .endprocgroup\n", "Unexpected ENDP/ENDPROCGROUP!"},
      {" .procgroup\n .endp\n", "Unexpected ENDP/ENDPROCGROUP!"},
      {"p .proc\n .endp x\n", "Syntax error!"},
      {"p .proc\n .page 3\n .endp\n", "PAGE can not be changed in procs!"},
      {"p .proc\n .org $A000\n .endp\n", "ORG can not be changed in procs!"},
      {"p .proc\n .bank 1\n .endp\n", "Bank can not be changed in procs!"},
      {"p .proc\n .data\n .endp\n", "No data segment in procs!"},
      {" .data\np .proc\n", "Directive not allowed in the current section!"},
  };
  for (const Case& c : cases) {
    Result run = assemble(c.source);
    EXPECT_TRUE(run.reported(c.message)) << c.source << run.out;
  }
  // a reserved name is reported once
  EXPECT_FALSE(assemble(" .proc x\n .endp\n").reported("Proc name is missing!"));
  // RAM sections stay usable inside a procedure
  Result run = assemble(" .dw v\np .proc\n .zp\nv .ds 1\n .code\n nop\n .endp\n");
  EXPECT_EQ(image_bytes(run, 0, 2), hex("00 20")) << run.out;
}

TEST(Call, DirectOrThroughTrampolines) {
  // The four calls take 3 bytes each, so `_call_bank` is the 13th byte and `plain` sits at $E00D.
  // p1 (4 bytes) and p1b share bank 1, so p1 calls $A004 directly. p2's 8190 bytes do not fit
  // after them, so p2 goes to bank 2. Calls from bank 0 to p1 and p2 go through 18-byte
  // trampolines at $8000 and $8012 in bank 3.
  const char* source =
      " .org $E000\n"
      " call p1\n call p2\n call p1\n call plain\n .db _call_bank\n"
      "plain: rts\n"
      "p1 .proc\n call p1b\n rts\n .endp\n"
      "p1b .proc\n rts\n .endp\n"
      "p2 .proc\n .ds 8190\n .endp\n";
  struct Case {
    std::vector<std::string> options;
    const char* file;
    int base;
  } cases[] = {{{}, "test.pce", 0}, {{"-cd"}, "test.iso", 0x80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Result run = assemble(source, c.options);
    auto image = run.bytes(c.file);
    ASSERT_GE(image.size(), 4u * BANK) << run.out;
    std::vector<uint8_t> calls = hex("20 00 80  20 12 80  20 00 80  20 0D E0");
    calls.push_back(static_cast<uint8_t>(c.base + 3));
    EXPECT_EQ(slice(image, 0, 13), calls);
    EXPECT_EQ(slice(image, BANK, 5), hex("20 04 A0 60 60")) << "same bank: a direct call";
    std::vector<uint8_t> trampolines = hex(
        "A8 43 20 48 A9 01 53 20 98 20 00 A0 A8 68 53 20 98 60 "
        "A8 43 20 48 A9 02 53 20 98 20 00 A0 A8 68 53 20 98 60");
    // Byte 5 of each trampoline is the bank it maps.
    trampolines[5] = static_cast<uint8_t>(c.base + 1);
    trampolines[18 + 5] = static_cast<uint8_t>(c.base + 2);
    EXPECT_EQ(slice(image, 3 * BANK, 37), [&] {
      auto t = trampolines;
      // The byte after the two trampolines is the bank's 0xFF fill.
      t.push_back(0xFF);
      return t;
    }());
  }
  Scratch s;
  s.write("a.asm", source);
  Result run = s.run({"-raw", "-S", "a.asm"});
  // Two trampolines take 36 bytes, leaving 8192 − 36 = 8156 free, at $8000–$8023.
  std::string bank3 = "BANK  3  " + std::string(23 + 4, ' ') + "  36/8156\n    CODE    $8000-$8023  [  36]\n";
  EXPECT_NE(run.out.find(bank3), std::string::npos) << run.out;
}

TEST(Call, Errors) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {" call\n", "Syntax error!"},
      {" call 5\n", "Syntax error!"},
      {" call nowhere\n", "Undefined destination!"},
      {" .dw nowhere\n call nowhere\n", "Undefined destination!"},
      {" call x\n", "Reserved symbol!"},
      {" call p q\np .proc\n .endp\n", "Syntax error!"},
  };
  for (const Case& c : cases) EXPECT_TRUE(assemble(c.source).reported(c.message)) << c.source;
}

TEST(Call, TrampolineLimits) {
  auto program = [](int procs) {
    std::string calls, bodies;
    for (int i = 0; i < procs; i++) {
      calls += " call p" + std::to_string(i) + "\n";
      bodies += "p" + std::to_string(i) + " .proc\n rts\n .endp\n";
    }
    return calls + bodies;
  };
  // One rts per procedure keeps all 455 in bank 1, and 455 × 18 = 8190 bytes of trampolines fit in
  // bank 2. 456 would need 8208, one bank too many.
  Result run = assemble(program(455));
  auto image = run.bytes("test.pce");
  ASSERT_EQ(image.size(), 3u * BANK) << run.out.substr(0, 2000);
  // The last call jumps to $8000 + 454 × 18 = $9FEC. That trampoline's `jsr`, 9 bytes in, targets
  // p454 at $A000 + 454 = $A1C6.
  EXPECT_EQ(slice(image, 454 * 3, 3), hex("20 EC 9F"));
  EXPECT_EQ(slice(image, 2 * BANK + 454 * 18 + 9, 3), hex("20 C6 A1"));

  run = assemble(program(456));
  EXPECT_EQ(count_of(run.out, "Too many procedure trampolines, max. 455!"), 1u) << run.out.substr(0, 2000);

  // the trampoline bank would lie beyond the image
  std::string full;
  // 127 full procedures fill banks 1 to $7F, so the trampoline bank would be $80, past the largest
  // image. The -S report shows bank $7F and no bank $80.
  for (int i = 1; i <= 127; i++) full += proc("p" + std::to_string(i), 8192);
  Scratch s;
  s.write("a.asm", " call p1\n" + full);
  run = s.run({"-raw", "-S", "a.asm"});
  EXPECT_TRUE(run.reported("ROM overflow!")) << run.out.substr(0, 2000);
  EXPECT_NE(run.out.find("BANK 7F "), std::string::npos);
  EXPECT_EQ(run.out.find("BANK 80 "), std::string::npos);
  // Under -cd, seven full procedures reach bank 7, the last bank procedures may use there, so the
  // trampoline bank is over the limit.
  s.write("b.asm", " call p1\n" + proc("p1", 8192) + proc("p2", 8192) + proc("p3", 8192) + proc("p4", 8192) +
                       proc("p5", 8192) + proc("p6", 8192) + proc("p7", 8192));
  run = s.run({"-raw", "-cd", "b.asm"});
  EXPECT_TRUE(run.reported("ROM overflow!")) << run.out;
}

TEST(Procedure, ListedAtItsPackedAddress) {
  Scratch s;
  s.write("a.asm", " .list\n nop\nfirst .proc\n .ds 3\n .endp\nsecond .proc\n lda #1\n .endp\n");
  Result run = s.run({"-raw", "-l", "3", "a.asm"});
  std::string listing = run.text("a.lst");
  // The listing shows the packed address 01:A003, after first's 3 bytes, both for the `.proc` line
  // and for the code inside it.
  EXPECT_NE(listing.find("01:A003" + std::string(12, ' ') + "second .proc\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("01:A003  A9 01      lda #1\n"), std::string::npos) << listing;
}


// The example program of real size: every CALL of its listing (expansions included) reaches
// its procedure, directly in the same bank or through a trampoline that maps the right bank.
TEST(Example, ShooterCallsReachTheirProcedures) {
  namespace fs = std::filesystem;
  const fs::path examples = fs::path(__FILE__).parent_path() / ".." / ".." / "examples" / "pce";
  Scratch s;
  for (const auto& entry : fs::directory_iterator(examples)) {
    std::string name = entry.path().filename().string();
    // Only the files whose names start with "shooter" are copied into the scratch directory.
    if (name.rfind("shooter", 0) != 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    s.write(name, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  Result run = s.run({"-S", "-m", "-l", "3", "shooter.asm"});
  ASSERT_TRUE(clean(run)) << run.out;

  std::map<std::string, std::pair<int, int>> symbols;  // value, bank of the global labels
  std::istringstream sym(run.text("shooter.sym"));
  for (std::string line; std::getline(sym, line);) {
    if (line.empty() || line[0] == '\t') continue;
    std::istringstream fields(line);
    std::string name, value, bank;
    fields >> name >> value >> bank;
    // Each symbol row gives a name, a hex value and a hex bank. Rows starting with a tab and the
    // heading rows are skipped.
    if (name != "Label" && name != "-----") symbols[name] = {std::stoi(value, nullptr, 16), std::stoi(bank, nullptr, 16)};
  }
  const int call_bank = symbols.at("_call_bank").first;
  const int banks = symbols.at("_nb_bank").first;
  // The trampoline bank is the last bank of the image, and the image is a 512-byte header followed
  // by that many banks.
  EXPECT_EQ(call_bank, banks - 1);
  auto image = run.bytes("shooter.pce");
  ASSERT_EQ(image.size(), 512u + static_cast<size_t>(banks) * BANK);

  int calls = 0, through_trampolines = 0;
  std::istringstream listing(run.text("shooter.lst"));
  for (std::string row; std::getline(listing, row);) {
    // Rows are read by column: bank at 7, opcode at 16 (20 is `jsr`), operand low byte at 19 and
    // high byte at 22, source text from 26.
    if (row.size() < 30 || row.compare(16, 2, "20") != 0) continue;
    std::istringstream text(row.substr(26));
    std::string word, name;
    text >> word >> name;
    if (word != "call") continue;
    SCOPED_TRACE(row);
    const int bank = std::stoi(row.substr(7, 2), nullptr, 16);
    const int target = std::stoi(row.substr(22, 2) + row.substr(19, 2), nullptr, 16);
    const auto [value, proc_bank] = symbols.at(name);
    // A target at $A000 or above is the procedure itself in the same bank. Lower targets are
    // trampolines at target − $8000 inside the call bank. Bytes 5, 10 and 11 of each trampoline
    // must hold the procedure's bank and little-endian address.
    if (target >= 0xA000) {
      EXPECT_EQ(target, value);
      EXPECT_EQ(bank, proc_bank);
    } else {
      const size_t at = 512 + static_cast<size_t>(call_bank) * BANK + static_cast<size_t>(target - 0x8000);
      std::vector<uint8_t> want = hex("A8 43 20 48 A9 00 53 20 98 20 00 00 A8 68 53 20 98 60");
      want[5] = static_cast<uint8_t>(proc_bank);
      want[10] = static_cast<uint8_t>(value & 0xFF);
      want[11] = static_cast<uint8_t>(value >> 8);
      EXPECT_EQ(slice(image, at, 18), want);
      through_trampolines++;
    }
    calls++;
  }
  EXPECT_GE(calls, 30);
  EXPECT_GT(through_trampolines, 10);
  EXPECT_LT(through_trampolines, calls) << "some procedures share a bank";

  // sizes of the included data, read back by the program itself
  const int info = symbols.at("build_info").first - 0xE000;
  EXPECT_EQ(slice(image, 512 + static_cast<size_t>(info), 8), hex("08 00 07 00 00 0C 01 01"));
  // Bank 4 is named "Levels 2-3" and is full, with no bytes free.
  EXPECT_NE(run.out.find("BANK  4  Levels 2-3                 8192/   0\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace wright::test
