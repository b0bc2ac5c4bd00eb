// The image's temporary name: removed when the run is interrupted by a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "output_file.h"

namespace {

using namespace cdlink_test;

TEST(OutputFile, InterruptingSignalsRemoveTheTemporaryFile)
{
    std::string tmpl = (fs::temp_directory_path() / "trackweld-out-XXXXXX").string();
    const fs::path dir = mkdtemp(tmpl.data());
    const Bytes old = pattern(100, 1);
    // Each signal gets a fresh final file holding known old bytes, so the run can show that the
    // file was left untouched.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        const fs::path final_name = dir / "track.iso";
        write_file(final_name, old);
        // The signal is raised in a forked child, so the test process itself is never killed.
        const pid_t pid = fork();
        if (pid == 0) {
            cdlink::remove_output_on_interrupt();
            cdlink::OutputFile file;
            if (!file.open(final_name.string()))
                _exit(2);
            std::fputs("part of an image", file.get());
            std::fflush(file.get());
            std::size_t entries = 0;
            for (const auto& entry : fs::directory_iterator(dir))
                entries += entry.path() != final_name;
            if (entries != 1)  // the temporary file is there before the signal
                _exit(3);
            kill(getpid(), sig);
            // This is reached only if the signal did not end the child.
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The child must die from that very signal, not exit normally, once the temporary file is
        // removed.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
            << sig << ": exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"track.iso"}) << sig;
        // The interrupted image never replaced the earlier contents of the final name.
        EXPECT_EQ(read_file(final_name), old) << sig;
    }
    fs::remove_all(dir);
}

}  // namespace
