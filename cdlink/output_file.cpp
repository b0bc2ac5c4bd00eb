#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace cdlink {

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
    const int fd = ::mkstemp(temp.data());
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
    temp_.clear();
    return ok;
}

void OutputFile::discard()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace cdlink
