// Runs each fixture case with the built program and compares console text and output files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads in binary mode so output files compare byte for byte; a file that cannot be opened reads
// as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Two upper-case digits per byte with no separators, so bytes 0xA9 0x12 give "A912", the same form
// normalise_hex makes of an expected .hex file.
std::string hex_of(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    out += buf;
  }
  return out;
}

// "A9 12 # comment" -> "A912"
std::string normalise_hex(const std::string& text) {
  std::string out;
  bool comment = false;
  for (char c : text) {
    // The newline test comes first, so a newline ends a comment and is then dropped as whitespace.
    if (c == '\n') comment = false;
    if (c == '#') comment = true;
    if (comment || std::isspace(static_cast<unsigned char>(c))) continue;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

struct Result {
  int status = -1;
  std::string out;
};

// Runs the program with an argument vector; stdout and stderr are captured together.
// With `bare`, a copy of the program runs that has no run-time library beside it.
Result run(const fs::path& dir, const std::vector<std::string>& argv, const std::vector<std::string>& env,
           bool bare) {
  fs::path program = fs::path(WRIGHT_BIN_DIR) / argv[0];
  if (bare) {
    fs::path copy = dir / "bare" / argv[0];
    fs::create_directories(copy.parent_path());
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    program = copy;
  }
  fs::path out_path = dir / ".console";
  // The child works inside dir so outputs named by relative paths land there, and sends stdout and
  // stderr into one .console file; setup failure exits 126 and a failed execv 127.
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    FILE* out = std::freopen(out_path.c_str(), "w", stdout);
    if (!out || dup2(fileno(stdout), 2) < 0) _exit(126);
    // The host's include variables are cleared before the case's own env strings go in, so only a
    // case's env: lines can set them.
    unsetenv("PCE_INCLUDE");
    unsetenv("NES_INCLUDE");
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(program.c_str(), args.data());
    _exit(127);
  }
  Result r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The console file is removed after reading, so the expect and absent checks that follow never
  // see it.
  r.out = read_file(out_path);
  fs::remove(out_path);
  return r;
}

// Everything of a case but its command and expectations.
void copy_inputs(const fs::path& from, const fs::path& to) {
  for (const auto& entry : fs::directory_iterator(from)) {
    std::string name = entry.path().filename().string();
    // absent is skipped too, so any file it names can appear in the work directory only if the
    // program writes it.
    if (name == "cmd" || name == "expect" || name == "expect.out" || name == "absent") continue;
    fs::copy(entry.path(), to / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}

class Case : public testing::TestWithParam<std::string> {};

TEST_P(Case, MatchesExpectedOutput) {
  fs::path source = fs::path(WRIGHT_CASES_DIR) / GetParam();
  // Process id and case name keep concurrent runs apart; remove_all first clears what a run left
  // when a failed ASSERT returned before the final cleanup.
  fs::path work = fs::temp_directory_path() / ("wright-e2e-" + std::to_string(getpid()) + "-" + GetParam());
  fs::remove_all(work);
  fs::create_directories(work);

  std::vector<std::string> argv, env;
  int expected_status = 0;
  bool bare = false;
  std::istringstream cmd(read_file(source / "cmd"));
  for (std::string line; std::getline(cmd, line);) {
    // from: copies another case's inputs using only its first word; run: gives the argument
    // vector, a later one replacing an earlier; env: keeps the line after leading blanks; status:
    // sets the expected exit code; bare: ignores its value.
    if (line.rfind("from:", 0) == 0) copy_inputs(fs::path(WRIGHT_CASES_DIR) / split(line.substr(5)).at(0), work);
    if (line.rfind("run:", 0) == 0) argv = split(line.substr(4));
    if (line.rfind("env:", 0) == 0) env.push_back(line.substr(line.find_first_not_of(' ', 4)));
    if (line.rfind("status:", 0) == 0) expected_status = std::stoi(line.substr(7));
    if (line.rfind("bare:", 0) == 0) bare = true;
  }
  ASSERT_FALSE(argv.empty()) << "cmd has no run: line";
  // This case's own inputs are copied after any from: lines, so its files overwrite same-named
  // ones from the other case.
  copy_inputs(source, work);
  Result r = run(work, argv, env, bare);
  EXPECT_EQ(r.status, expected_status) << r.out;
  if (fs::exists(source / "expect.out")) {
    EXPECT_EQ(r.out, read_file(source / "expect.out"));
  }
  if (fs::exists(source / "expect")) {
    for (const auto& entry : fs::directory_iterator(source / "expect")) {
      std::string name = entry.path().filename().string();
      // An expected name.bin.hex is checked against the produced name.bin as hex, ignoring
      // comments and blanks; any other expected file must match the same-named output byte for
      // byte.
      bool is_hex = entry.path().extension() == ".hex";
      fs::path produced = work / (is_hex ? entry.path().stem().string() : name);
      ASSERT_TRUE(fs::exists(produced)) << produced << " was not written";
      if (is_hex)
        EXPECT_EQ(hex_of(read_file(produced)), normalise_hex(read_file(entry.path()))) << name;
      else
        EXPECT_EQ(read_file(produced), read_file(entry.path())) << name;
    }
  }
  if (fs::exists(source / "absent")) {
    for (const auto& name : split(read_file(source / "absent"))) {
      EXPECT_FALSE(fs::exists(work / name)) << name << " should not have been written";
    }
  }
  fs::remove_all(work);
}

// Each subdirectory of the cases directory is one test; sorting fixes the order, since directory
// iteration order is unspecified.
std::vector<std::string> cases() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(WRIGHT_CASES_DIR))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Characters other than letters and digits become underscores so each directory name forms a valid
// test name, e.g. "a-b.c" becomes "a_b_c".
INSTANTIATE_TEST_SUITE_P(Fixtures, Case, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
