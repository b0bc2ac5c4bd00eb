/*
 * Tests how the search directories are built from a semicolon-separated value and how part names
 * are found along them. The expected list always begins with "./", followed by each non-empty
 * entry with a trailing '/' added and a trailing backslash turned into '/'. Lookups join each
 * entry onto the given working directory and return the first regular file found, together with
 * the path that was opened.
 */
#include "paths.h"

#include <gtest/gtest.h>

#include "fixture.h"

namespace cdlink_test {
namespace {

using List = std::vector<std::string>;

// Builds the expected list: "./" first, then the given entries, padded with empty strings or cut
// to DIRECTORY_COUNT.
List with_current(List from_variable)
{
    List list{"./"};
    list.insert(list.end(), from_variable.begin(), from_variable.end());
    list.resize(cdlink::DIRECTORY_COUNT);
    return list;
}

TEST(DirectoryList, BuiltFromPceInclude)
{
    const struct {
        std::optional<std::string> value;
        List expected;
    } cases[] = {
        {std::nullopt, with_current({})},
        {"", with_current({})},
        {";inc", with_current({})},
        {";;", with_current({})},
        {"inc", with_current({"inc/"})},
        {"inc/", with_current({"inc/"})},
        {"inc\\", with_current({"inc/"})},
        {"/abs/lib;inc", with_current({"/abs/lib/", "inc/"})},
        {"a;;;b;", with_current({"a/", "b/"})},
        {"1;2;3;4;5;6;7;8;9;10;11",
         with_current({"1/", "2/", "3/", "4/", "5/", "6/", "7/", "8/", "9/", "10/"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cdlink::build_directory_list(c.value), c.expected) << c.value.value_or("<unset>");
}

TEST(HostPath, RelativeNamesLieInTheWorkingDirectory)
{
    // An empty working directory leaves the name as given. A '/' is added only when missing, "./"
    // is kept as written, and absolute names ignore the directory.
    EXPECT_EQ(cdlink::host_path("", "a/b"), "a/b");
    EXPECT_EQ(cdlink::host_path("/w", "./a"), "/w/./a");
    EXPECT_EQ(cdlink::host_path("/w/", "a"), "/w/a");
    EXPECT_EQ(cdlink::host_path("/w", "/abs/a"), "/abs/a");
}

class OpenOnPath : public ScratchDir {};

TEST_F(OpenOnPath, FirstEntryThatHoldsTheNameWins)
{
    // Entry "one" lacks the file, so "two" is found before "three".
    make("two/p.bin", 10, 2);
    make("three/p.bin", 10, 3);
    const List dirs = cdlink::build_directory_list("one;two;three");
    cdlink::OpenedFile opened = cdlink::open_on_path(dirs, "p.bin", root.string());
    ASSERT_TRUE(opened.file);
    EXPECT_EQ(opened.path, (root / "two/p.bin").string());

    // Once the working directory holds the file, the "./" entry comes first and appears in the
    // returned path.
    make("p.bin", 10, 0);
    EXPECT_EQ(cdlink::open_on_path(dirs, "p.bin", root.string()).path, (root / "./p.bin").string());
}

TEST_F(OpenOnPath, NameWithDirectoryIsLookedUpUnderEachEntry)
{
    make("inc/sub/p.bin", 10, 1);
    const List dirs = cdlink::build_directory_list("inc");
    EXPECT_EQ(cdlink::open_on_path(dirs, "sub/p.bin", root.string()).path,
              (root / "inc/sub/p.bin").string());
}

TEST_F(OpenOnPath, AbsoluteNameIsOpenedAsItIs)
{
    make("elsewhere/p.bin", 10, 1);
    const std::string absolute = (root / "elsewhere/p.bin").string();
    const List dirs = cdlink::build_directory_list(std::nullopt);
    // The bogus working directory shows that absolute names skip the search list.
    EXPECT_EQ(cdlink::open_on_path(dirs, absolute, "/nonexistent").path, absolute);
    // A missing absolute name gives no file.
    EXPECT_FALSE(cdlink::open_on_path(dirs, absolute + "x", root.string()).file);
}

TEST_F(OpenOnPath, DirectoriesAndMissingFilesAreNotParts)
{
    // A directory named p.bin in the working directory is skipped, so "inc" supplies the file.
    fs::create_directories(root / "p.bin");
    make("inc/p.bin", 10, 1);
    const List dirs = cdlink::build_directory_list("inc");
    EXPECT_EQ(cdlink::open_on_path(dirs, "p.bin", root.string()).path, (root / "inc/p.bin").string());
    EXPECT_FALSE(cdlink::open_on_path(dirs, "q.bin", root.string()).file);
}

}  // namespace
}  // namespace cdlink_test
