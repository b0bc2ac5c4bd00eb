/*
 * Builds the directory list that names are searched along and opens a name under the first
 * directory that holds it as a regular file. build_directory_list puts "./" first and up to ten
 * pieces of a semicolon-separated value after it; open_on_path joins each non-empty entry with the
 * name, places it under the working directory through host_path and opens the first hit for binary
 * reading.
 */
#include "paths.h"

#include <filesystem>
#include <system_error>

namespace cdlink {

namespace {

bool ends_in_separator(const std::string& text)
{
    return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

File open_regular(const std::string& path)
{
    std::error_code ec;
    // The error code makes a missing or unreadable path read as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec))
        return nullptr;
    return File(std::fopen(path.c_str(), "rb"));
}

}  // namespace

std::vector<std::string> build_directory_list(const std::optional<std::string>& pce_include)
{
    std::vector<std::string> list(DIRECTORY_COUNT);
    list[0] = "./";
    if (!pce_include)
        return list;
    const std::string& value = *pce_include;
    std::size_t pos = 0;
    for (std::size_t entry = 1; entry < DIRECTORY_COUNT; ++entry) {
        std::size_t end = value.find(';', pos);
        if (end == std::string::npos)
            end = value.size();
        // An empty piece stops the scan: a value that starts with ';' names nothing.
        if (end == pos)
            break;
        std::string dir = value.substr(pos, end - pos);
        // A trailing backslash from a DOS-style setting still marks a directory.
        if (dir.back() == '\\')
            dir.back() = '/';
        if (!ends_in_separator(dir))
            dir += '/';
        list[entry] = std::move(dir);
        // Runs of ';' are skipped: with "a;;b" pos jumps to 'b', so entry 2 is "b/"; a trailing
        // ';' sets pos to the end, and the next piece is empty and stops the scan.
        pos = value.find_first_not_of(';', end);
        if (pos == std::string::npos)
            pos = value.size();
    }
    return list;
}

std::string host_path(const std::string& working_dir, const std::string& name)
{
    // An absolute name or an empty working directory leaves the name as it is; a '/' is added only
    // when working_dir lacks a trailing separator.
    if (working_dir.empty() || name.starts_with('/'))
        return name;
    return ends_in_separator(working_dir) ? working_dir + name : working_dir + '/' + name;
}

OpenedFile open_on_path(const std::vector<std::string>& directories, const std::string& name,
                        const std::string& working_dir)
{
    if (name.starts_with('/')) {
        File file = open_regular(name);
        if (!file)
            return {};
        return {std::move(file), name};
    }
    for (const std::string& dir : directories) {
        if (dir.empty())
            continue;
        std::string path = host_path(working_dir, dir + name);
        if (File file = open_regular(path))
            return {std::move(file), std::move(path)};
    }
    return {};
}

}  // namespace cdlink
