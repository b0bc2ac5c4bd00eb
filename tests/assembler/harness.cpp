/*
 * Runs the assembler in-process on files written to a fresh temporary directory and collects what
 * it printed. A Scratch owns the directory and removes it when destroyed. Scratch::run moves the
 * process into that directory for one assembly and returns a Run that points back at it. The
 * helpers store the Scratch in the Run's `keep` so the files outlive them, then compare image
 * slices with expected hex text.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>

#include "assembler.h"
#include "driver.h"

namespace fs = std::filesystem;

namespace wright::test {

namespace {

// The assembler opens files relative to the working directory.
struct WorkingDirectory {
  // The working directory is process-wide; the destructor restores it even when the assembly
  // throws.
  fs::path saved;
  explicit WorkingDirectory(const fs::path& dir) : saved(fs::current_path()) { fs::current_path(dir); }
  ~WorkingDirectory() { fs::current_path(saved); }
};

}  // namespace

std::vector<uint8_t> Run::bytes(const std::string& name) const {
  std::ifstream in(dir / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Run::text(const std::string& name) const {
  std::ifstream in(dir / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Run::exists(const std::string& name) const { return fs::exists(dir / name); }

bool Run::reported(const std::string& message) const {
  // The seven spaces and the newline require the message to fill an indented report line, so a
  // shorter message inside a longer one does not match.
  return out.find("       " + message + "\n") != std::string::npos;
}

Scratch::Scratch() {
  // The pid separates test processes and the counter separates Scratches within one; remove_all
  // clears leftovers from an earlier process with the same pid.
  static std::atomic<int> counter{0};
  dir_ = fs::temp_directory_path() /
         ("wright-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(dir_);
  fs::create_directories(dir_);
}

Scratch::~Scratch() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(dir_, ec);
}

void Scratch::write(const std::string& name, const std::string& text) {
  // Parent directories are created first, so names may include subdirectories.
  fs::create_directories((dir_ / name).parent_path());
  std::ofstream(dir_ / name, std::ios::binary) << text;
}

void Scratch::write_bytes(const std::string& name, const std::vector<uint8_t>& data) {
  fs::create_directories((dir_ / name).parent_path());
  std::ofstream(dir_ / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Run Scratch::run(const std::vector<std::string>& args, const std::string& program,
                 const std::map<std::string, std::string>& env) {
  Run result;
  result.dir = dir_;
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::ostringstream out;
  {
    WorkingDirectory cwd(dir_);
    // Environment lookups see only `env`; any other name reads as unset.
    auto lookup = [&env](const char* name) -> const char* {
      auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    };
    // Unset falls back to the shipped root, while an empty string is passed on as given.
    const std::string root = library_root.value_or(shipped_library_root());
    // The Assembler is built here only so its limits can be lowered before running; both branches
    // send reports and errors to `out`.
    if (limits) {
      std::string name;
      auto as = std::make_unique<Assembler>(profile_for_program(program, &name), out);
      as->drv.program_name = name;
      as->drv.err = &out;
      as->src.limits = *limits;
      result.status = run_assembler(*as, argv, lookup, root);
    } else {
      result.status = run_assembler(argv, out, lookup, out, root);
    }
  }
  // Read after the block closes, with the working directory restored.
  result.out = out.str();
  return result;
}

Run assemble(const std::string& source, const std::vector<std::string>& extra, const std::string& program) {
  auto scratch = std::make_shared<Scratch>();
  scratch->write("test.asm", source);
  std::vector<std::string> args{"-raw"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("test.asm");
  Run run = scratch->run(args, program);
  run.keep = scratch;
  return run;
}

std::vector<uint8_t> image_bytes(const Run& run, int from, int count, const std::string& ext) {
  std::vector<uint8_t> image = run.bytes("test" + ext);
  std::vector<uint8_t> slice;
  // Stops at the image's end, so a short or missing file yields fewer bytes and a failing
  // comparison.
  for (int i = from; i < from + count && i < static_cast<int>(image.size()); i++) slice.push_back(image[i]);
  return slice;
}

std::vector<uint8_t> hex(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::istringstream in(text);
  std::string word;
  while (in >> word) bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
  return bytes;
}

void expect_bytes(const std::string& source, const std::string& bytes, const std::string& program) {
  auto run = assemble(source + "\n\tnop\n", {}, program);
  std::vector<uint8_t> want = hex(bytes);
  want.push_back(0xEA);
  std::string ext = program == "neswright" ? ".nes" : ".pce";
  EXPECT_EQ(image_bytes(run, 0, static_cast<int>(want.size()), ext), want) << program << ":\n" << source << "\n"
                                                                            << run.out;
  EXPECT_EQ(run.out.find("error(s)"), std::string::npos) << source << "\n" << run.out;
}

void expect_report(const std::string& source, const std::string& message, const std::string& program) {
  auto run = assemble(source + "\n", {}, program);
  EXPECT_TRUE(run.reported(message)) << program << ":\n" << source << "\nwanted " << message << "\n" << run.out;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& v, size_t from, size_t count) {
  if (from >= v.size()) return {};
  return {v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(std::min(v.size(), from + count))};
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after each hit, so overlaps count: "aa" occurs twice in
  // "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

}  // namespace wright::test
