// The directory list that parts and the boot area are looked up along.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cdlink {

inline constexpr std::size_t DIRECTORY_COUNT = 11;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Entry 0 is the current directory; entries 1 to 10 come from the value of
// PCE_INCLUDE (nullopt when it is not set). Every non-empty entry ends in '/';
// unused entries are empty.
std::vector<std::string> build_directory_list(const std::optional<std::string>& pce_include);

// Where a name lies on the host: relative names are taken from working_dir,
// which is the process's current directory when empty.
std::string host_path(const std::string& working_dir, const std::string& name);

struct OpenedFile {
    File file;
    std::string path;  // as opened, for opening it again
};

// Opens name for binary reading under the first directory entry that has it as a regular
// file (a directory, device or pipe is no part: a pipe could block for ever).
// An absolute name is opened as it is: no entry could lead to it.
OpenedFile open_on_path(const std::vector<std::string>& directories, const std::string& name,
                        const std::string& working_dir);

}  // namespace cdlink
