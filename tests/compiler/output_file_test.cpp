// The generated file's temporary name: removed when the run is interrupted by a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "output_file.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
