// An interrupted run (SIGINT, SIGTERM, SIGHUP) leaves no temporary file and every earlier
// output as it was. Runs the built program, since only a process can be interrupted.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;

namespace wright::test {
namespace {

// The listing's temporary file, or an empty path while there is none.
fs::path listing_temporary(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().starts_with("game.lst.")) return entry.path();
  return {};
}

TEST(Signals, InterruptedRunRemovesItsTemporaryFile) {
  // The first pass is short; the final pass, where the listing is written, expands millions of
  // comment lines (_call_bank is 0 in the first pass only), so the run is caught while writing.
  std::string text = "m0\t.macro\n; nothing\n\t.endm\n";
  for (int level = 1; level <= 5; level++) {
    text += "m" + std::to_string(level) + "\t.macro\n";
    for (int i = 0; i < 20; i++) text += "\tm" + std::to_string(level - 1) + "\n";
    text += "\t.endm\n";
  }
  text += "\t.list\n\t.org $E000\n\tnop\n\t.if _call_bank\n\tm5\n\t.endif\n";

  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    Scratch s;
    s.write("game.asm", text);
    for (const char* name : {"game.lst", "game.pce", "game.sym"}) s.write(name, std::string("old ") + name);
    const std::string program = PCEWRIGHT_PATH;
    std::vector<std::string> args{program, "-raw", "-l", "1", (s.dir() / "game.asm").string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // waits for the final pass to be under way, however busy the machine
    fs::path temp;
    int status = 0;
    bool ended = false;
    while ((temp = listing_temporary(s.dir())).empty()) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(ended) << "the run ended before its listing was begun";
    ASSERT_EQ(kill(pid, signal), 0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "ended as the signal asks";
    EXPECT_FALSE(fs::exists(temp)) << temp;
    EXPECT_TRUE(listing_temporary(s.dir()).empty());
    wright::test::Run after;
    after.dir = s.dir();
    for (const char* name : {"game.lst", "game.pce", "game.sym"}) EXPECT_EQ(after.text(name), std::string("old ") + name);
  }
}

}  // namespace
}  // namespace wright::test
