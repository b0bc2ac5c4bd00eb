#include "output_file.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace cdlink {

namespace {

// The one piece of process-wide state: the name of the temporary file now open, for the
// signal handler, which can reach nothing else. Set after the file is created, cleared after
// it is renamed or removed; the handler only reads it and calls unlink, which is safe there.
char g_temp_name[PATH_MAX + 16];
volatile sig_atomic_t g_temp_set = 0;

void record_temp(const std::string& name)
{
    g_temp_set = 0;
    if (name.size() >= sizeof g_temp_name)
        return;
    std::memcpy(g_temp_name, name.c_str(), name.size() + 1);
    g_temp_set = 1;
}

void on_interrupt(int sig)
{
    if (g_temp_set)
        ::unlink(g_temp_name);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

void remove_output_on_interrupt()
{
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, sig);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

bool OutputFile::open(const std::string& path)
{
    discard();
    final_ = path;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        file_ = std::fopen(path.c_str(), "wb");
        return file_ != nullptr;
    }
    // A link stays a link: the file it points to is replaced.
    if (exists) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            final_ = real;
            std::free(real);
        }
    }
    // a file its owner made read-only stays so, as if it were written in place
    if (exists && ::access(final_.c_str(), W_OK) != 0)
        return false;
    std::string temp = final_ + ".XXXXXX";
    // a signal between making the file and recording its name would leave it behind
    sigset_t held, previous;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&held, sig);
    ::sigprocmask(SIG_BLOCK, &held, &previous);
    const int fd = ::mkstemp(temp.data());
    if (fd >= 0)
        record_temp(temp);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0)
        return false;
    mode_t perms = 0;
    if (exists) {
        perms = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        perms = 0666 & ~mask;
    }
    ::fchmod(fd, perms);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        ::unlink(temp.c_str());
        g_temp_set = 0;
        return false;
    }
    temp_ = std::move(temp);
    return true;
}

bool OutputFile::commit()
{
    if (!file_)
        return false;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (temp_.empty())
        return ok;
    if (ok)
        ok = std::rename(temp_.c_str(), final_.c_str()) == 0;
    if (!ok)
        ::unlink(temp_.c_str());
    g_temp_set = 0;
    temp_.clear();
    return ok;
}

void OutputFile::discard()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        g_temp_set = 0;
    }
    temp_.clear();
}

}  // namespace cdlink
