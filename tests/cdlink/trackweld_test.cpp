// The linker driven in-process: messages go to the caller's stream and
// relative names follow the caller's working directory.
#include "trackweld.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fixture.h"
#include "paths.h"

namespace cdlink_test {
namespace {

class LinkInProcess : public ScratchDir {
protected:
    int link(const std::vector<std::string>& args, std::optional<std::string> pce_include = std::nullopt,
             std::string library_dir = {})
    {
        messages.str("");
        return cdlink::run_trackweld(args, {std::move(pce_include), root.string(), std::move(library_dir)},
                                     messages);
    }
    std::ostringstream messages;
};

TEST_F(LinkInProcess, WorksInTheGivenDirectory)
{
    const Bytes ipl = make_ipl("lib");
    const Bytes main = make("main.iso", 5000, 1);
    ASSERT_EQ(link({"out.iso", "main.iso"}, "lib"), 0) << messages.str();
    EXPECT_EQ(messages.str(), "");

    const Bytes image = read_file(root / "out.iso");
    ASSERT_EQ(image.size(), 300 * SECTOR);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 4096), expected_boot_area(ipl));
    EXPECT_EQ(Bytes(image.begin() + 4096, image.begin() + 5 * 2048), padded(main));
}

// The library's boot area serves when nothing else has one; a directory the
// user names, or the current one, still comes first. Parts are never taken from it.
TEST_F(LinkInProcess, LibraryBootAreaIsTheLastChoice)
{
    const std::string library = (root / "share" / "lib").string();
    const Bytes shipped = make_ipl("share/lib");
    make("main.iso", 3000, 2);
    const auto boot_area = [&] {
        const Bytes image = read_file(root / "out.iso");
        return Bytes(image.begin(), image.begin() + 4096);
    };

    ASSERT_EQ(link({"out.iso", "main.iso"}, std::nullopt, library), 0) << messages.str();
    EXPECT_EQ(boot_area(), expected_boot_area(shipped));

    Bytes own = pattern(4096, 5);
    write_file(root / "inc" / "ipl.bin", own);
    ASSERT_EQ(link({"out.iso", "main.iso"}, "inc", library), 0) << messages.str();
    EXPECT_EQ(boot_area(), expected_boot_area(own));

    // only the boot area comes from there: the parts are the user's
    make("share/lib/x.iso", 100, 3);
    EXPECT_EQ(link({"out.iso", "main.iso", "x.iso"}, std::nullopt, library), 1);
    EXPECT_EQ(messages.str(), "Could not open file: x.iso\nOperation aborted\n\n");
}

TEST_F(LinkInProcess, FailuresAreReportedOnTheGivenStream)
{
    make_ipl();
    EXPECT_EQ(link({"out.iso", "gone.iso"}), 1);
    EXPECT_EQ(messages.str(), "Could not open file: gone.iso\nOperation aborted\n\n");
    EXPECT_FALSE(fs::exists(root / "out.iso"));

    EXPECT_EQ(link({}), 1);
    EXPECT_EQ(messages.str().rfind("Usage: TRACKWELD", 0), 0u);
}

class CopyPart : public ScratchDir {
protected:
    // Copies the file through copy_part as if it had measured `size`.
    bool copy(const std::string& name, std::int64_t size, Bytes& written)
    {
        const std::string out_path = (root / "out.bin").string();
        cdlink::File out(std::fopen(out_path.c_str(), "wb"));
        const cdlink::Part part{name, (root / name).string(), size};
        const std::vector<cdlink::PartEntry> table = {{0, 2}, {2, cdlink::sectors_for(size)}};
        const bool ok = cdlink::copy_part(out.get(), part, 1, table, messages);
        out.reset();
        written = read_file(out_path);
        return ok;
    }
    std::ostringstream messages;
};

TEST_F(CopyPart, FileShorterThanMeasuredIsAReadError)
{
    make("p.bin", 3000, 1);
    Bytes written;
    EXPECT_FALSE(copy("p.bin", 5000, written));
    EXPECT_EQ(messages.str(), "Error while reading file p.bin\n");
}

TEST_F(CopyPart, EndingShortInsideTheLastSectorIsAReadError)
{
    make("p.bin", 4000, 1);
    Bytes written;
    EXPECT_FALSE(copy("p.bin", 4001, written));
    EXPECT_EQ(messages.str(), "Error while reading file p.bin\n");
}

TEST_F(CopyPart, FileLongerThanMeasuredIsCutToTheTable)
{
    // A file that grew after measuring must not spill past its table entry.
    const Bytes bytes = make("p.bin", 3000, 1);
    Bytes written;
    ASSERT_TRUE(copy("p.bin", 2500, written));
    EXPECT_EQ(written, padded(Bytes(bytes.begin(), bytes.begin() + 2500)));
}

TEST_F(CopyPart, VanishedFileIsReportedMissing)
{
    Bytes written;
    EXPECT_FALSE(copy("p.bin", 100, written));
    EXPECT_EQ(messages.str(), "Could not open file: p.bin\nOperation aborted\n\n");
}

}  // namespace
}  // namespace cdlink_test
