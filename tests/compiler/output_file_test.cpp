// The generated file: its text through the fixed buffer (insertions and reading back across
// its pieces), failed writes, and its temporary name removed when the run is interrupted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "output_file.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr size_t BUF = keldra::OutputFile::BUFFER_SIZE;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> lines_read_back(keldra::OutputFile& file) {
  std::vector<std::string> out;
  EXPECT_TRUE(file.for_each_line([&](const std::string& line) { out.push_back(line); }));
  return out;
}

fs::path temp_dir() {
  std::string tmpl = (fs::temp_directory_path() / "keldra-out-XXXXXX").string();
  return mkdtemp(tmpl.data());
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  return names;
}

// Pieces of every size around the buffer's: single characters, short lines, one line longer
// than the buffer, a piece that ends just before a buffer boundary and one that crosses it.
void write_pieces(keldra::OutputFile& file, std::string& model, int seed) {
  const auto add = [&](const std::string& text) {
    file.write(text);
    model += text;
  };
  for (int i = 0; i < 3000; ++i) add("\tlda\t#" + std::to_string(i * seed) + "\n");
  for (char ch : std::string("x\n\n;y")) {
    file.put(ch);
    model.push_back(ch);
  }
  add(std::string(BUF + 17, 'L') + "\n");
  add(std::string(BUF - model.size() % BUF - 1, 'a'));
  add("bc\n_label:\n");
  add(std::string(3 * BUF, 'z'));
}

TEST(OutputFile, TextGoesThroughTheBufferUnchanged) {
  const fs::path dir = temp_dir();
  keldra::OutputFile file;  // a file, then in memory: nothing of the first stays
  for (const bool in_memory : {false, true}) {
    SCOPED_TRACE(in_memory ? "in memory" : "file");
    const fs::path name = dir / "x.s";
    if (in_memory) {
      file.open_in_memory();
    } else {
      ASSERT_TRUE(file.open(name.string()));
    }
    std::string model;
    write_pieces(file, model, 7);
    EXPECT_EQ(lines_read_back(file), lines_of(model));
    // at the start, inside the text, at the start of a piece and at the end; more text after
    // each, some of it still in the buffer when the next insertion comes
    for (const size_t at : {size_t{0}, BUF - 3, 2 * BUF + 1, model.size() / 2, model.size()}) {
      SCOPED_TRACE(at);
      const std::string text = "\tjsr\tinit_data " + std::to_string(at) + "\n";
      ASSERT_TRUE(file.insert(at, text));
      model.insert(at, text);
      write_pieces(file, model, static_cast<int>(at % 5));
      EXPECT_EQ(file.size(), model.size());
    }
    EXPECT_FALSE(file.insert(model.size() + 1, "beyond"));
    EXPECT_EQ(lines_read_back(file), lines_of(model));
    const std::string kept = file.text();
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(in_memory ? kept : read_file(name), model);
    EXPECT_EQ(names_in(dir), in_memory ? std::vector<std::string>{}
                                       : std::vector<std::string>{"x.s"});
    fs::remove(name);
  }
  fs::remove_all(dir);
}

// A write that fails part of the way (the file size limit here, a full disk in life) fails
// the commit, and the file it would have replaced stays as it was.
TEST(OutputFile, AFailedWriteKeepsTheOldFile) {
  const fs::path dir = temp_dir();
  const fs::path name = dir / "x.s";
  std::ofstream(name) << "old\n";
  const pid_t pid = fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {3 * BUF, 3 * BUF};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    keldra::OutputFile file;
    if (!file.open(name.string())) _exit(3);
    for (int i = 0; i < 10000; ++i) file.write("\tlda\t#$12\n\tsta\t<__temp\n");
    const bool inserted = file.insert(10, "\tnop\n");
    _exit(inserted ? 4 : file.commit() ? 5 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(read_file(name), "old\n");
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"x.s"});
  fs::remove_all(dir);
}

// A device is written as it is, when the text is complete; a failure there fails the commit.
TEST(OutputFile, ADeviceIsWrittenAtTheEnd) {
  const fs::path dir = temp_dir();
  for (const char* device : {"/dev/null", "/dev/full"}) {
    SCOPED_TRACE(device);
    fs::create_symlink(device, dir / "x.s");
    keldra::OutputFile file;
    ASSERT_TRUE(file.open((dir / "x.s").string()));
    file.write(std::string(2 * BUF, 'a'));
    ASSERT_TRUE(file.insert(1, "\n"));
    EXPECT_EQ(lines_read_back(file).size(), 2u);
    EXPECT_EQ(file.commit(), std::string(device) == "/dev/null");
    EXPECT_TRUE(fs::is_symlink(dir / "x.s"));
    fs::remove(dir / "x.s");
  }
  fs::remove_all(dir);
}

TEST(OutputFile, InterruptingSignalsRemoveTheTemporaryFile) {
  std::string tmpl = (fs::temp_directory_path() / "keldra-out-XXXXXX").string();
  const fs::path dir = mkdtemp(tmpl.data());
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    const fs::path final_name = dir / "x.s";
    std::ofstream(final_name) << "old\n";
    const pid_t pid = fork();
    if (pid == 0) {
      keldra::remove_output_on_interrupt();
      keldra::OutputFile file;
      if (!file.open(final_name.string())) _exit(2);
      // The temporary file exists now; the signal comes before it is complete.
      bool temp_seen = false;
      for (const auto& entry : fs::directory_iterator(dir))
        temp_seen = temp_seen || entry.path().filename().string().rfind("x.s.", 0) == 0;
      if (!temp_seen) _exit(3);
      kill(getpid(), sig);
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
        << sig << ": exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"x.s"}) << sig;
    EXPECT_EQ(read_file(final_name), "old\n") << sig;
  }
  fs::remove_all(dir);
}

}  // namespace
