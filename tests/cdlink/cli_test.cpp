// The built trackweld run as a user runs it, in a scratch directory.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixture.h"

// Declared so the child gets a copy of this process's environment through execve.
extern char** environ;

namespace cdlink_test {
namespace {

// Compared whole against the output, blank lines included.
const std::string USAGE =
    "Usage: TRACKWELD <outfile> <infile1> <infile2> . . .\n"
    "\n Note: no command-line parameters are accepted at this time\n"
    "\n";

struct RunResult {
    // Only stdout is captured, so output here is whatever the program prints there.
    int status;  // exit status, -1 when the program did not exit normally
    std::string output;
};

struct RunOptions {
    // The inherited PCE_INCLUDE is always dropped, so nullopt means the child runs with none at
    // all.
    std::optional<std::string> pce_include = std::nullopt;  // unset when nullopt
    std::optional<rlim_t> file_size_limit = std::nullopt;
    // a copy of the program with no run-time library beside it, so that no ipl.bin comes from there
    bool without_library = false;
};

// Runs the program with dir as its working directory and collects its stdout through a pipe. The
// child redirects stdout, changes directory, sets any file-size limit and then execs. The parent
// drains the pipe until end of file and only then waits, so a child that fills the pipe cannot
// stall both.
RunResult run_trackweld(const fs::path& dir, const std::vector<std::string>& args, const RunOptions& options = {})
{
    // Everything the child needs is built before fork.
    std::vector<std::string> arg_store{TRACKWELD_PATH};
    // The copy in dir/bare has nothing beside it, so no ipl.bin can come from the program's own
    // directory.
    if (options.without_library) {
        const fs::path bare = dir / "bare" / "trackweld";
        fs::create_directories(bare.parent_path());
        fs::copy_file(TRACKWELD_PATH, bare, fs::copy_options::overwrite_existing);
        arg_store[0] = bare.string();
    }
    arg_store.insert(arg_store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : arg_store)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_store;
    // The first 12 characters are the whole "PCE_INCLUDE=" prefix, so only that variable is left
    // out.
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "PCE_INCLUDE=", 12) != 0)
            env_store.emplace_back(*entry);
    }
    if (options.pce_include)
        env_store.push_back("PCE_INCLUDE=" + *options.pce_include);
    std::vector<char*> envp;
    for (std::string& entry : env_store)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // Converted before fork so the child only uses memory that is already built.
    const std::string cwd = dir.string();
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return {-1, "pipe failed"};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], STDOUT_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        // 126 and 127 tell a failed chdir from a failed exec; neither is a status the tests
        // expect.
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        if (options.file_size_limit) {
            // A write past the limit then fails instead of killing the process.
            std::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limit alike, so the program cannot raise it again.
            const rlimit limit{*options.file_size_limit, *options.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent must close its write end, or read never sees end of file and the loop hangs after
    // the child exits.
    close(pipe_fds[1]);
    RunResult run{-1, ""};
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<std::size_t>(got));
    close(pipe_fds[0]);
    int wait_status = 0;
    // A fork failure (pid -1) or a death by signal leaves status at -1.
    if (pid > 0 && waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status))
        run.status = WEXITSTATUS(wait_status);
    return run;
}

// Returns an empty result when the range runs past the image, so a short image makes the
// comparison fail instead of reading out of bounds.
Bytes slice(const Bytes& image, std::size_t first_sector, std::size_t sectors)
{
    if ((first_sector + sectors) * SECTOR > image.size())
        return {};
    return Bytes(image.begin() + static_cast<std::ptrdiff_t>(first_sector * SECTOR),
                 image.begin() + static_cast<std::ptrdiff_t>((first_sector + sectors) * SECTOR));
}

bool all_zero(const Bytes& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Four bytes per part, as an overlay's sector 12 holds them.
Bytes table_bytes(const std::vector<std::pair<int, int>>& table)
{
    Bytes bytes;
    for (auto [first, count] : table) {
        bytes.insert(bytes.end(), {std::uint8_t(first & 0xFF), std::uint8_t(first >> 8),
                                   std::uint8_t(count & 0xFF), std::uint8_t(count >> 8)});
    }
    return bytes;
}

class TrackweldCli : public ScratchDir {
protected:
    RunResult link(const std::vector<std::string>& args, const RunOptions& options = {})
    {
        return run_trackweld(root, args, options);
    }
    Bytes image(const std::string& name = "out.iso") { return read_file(root / name); }
};

// A forgotten output name makes the program the output: that must not empty it.
TEST_F(TrackweldCli, OutputNameAloneIsRefused)
{
    // With a single argument, main.iso would be both the output and the only input.
    make_ipl();
    const Bytes main = make("main.iso", 3 * SECTOR, 1);
    const RunResult run = link({"main.iso"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, USAGE);
    EXPECT_EQ(image("main.iso"), main);
}

// The boot area is sectors 0 to 1 and the 100-byte program takes sector 2. The image is filled
// with zeros up to 300 sectors of 2048 bytes.
TEST_F(TrackweldCli, SmallProgramIsPaddedToThreeHundredSectors)
{
    const Bytes ipl = make_ipl();
    const Bytes main = make("main.iso", 100, 1);
    const RunResult run = link({"out.iso", "main.iso"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");

    const Bytes out = image();
    ASSERT_EQ(out.size(), 300 * SECTOR);
    EXPECT_EQ(slice(out, 0, 2), expected_boot_area(ipl));
    EXPECT_EQ(slice(out, 2, 1), padded(main));
    EXPECT_TRUE(all_zero(slice(out, 3, 297)));
}

// main takes sectors 2 to 5 (8192 bytes). The 30000-byte overlay takes 15 sectors from sector 6.
// Its byte 1 becomes 2, its index counting the boot area as 0, and its sector 12 (offset 24576)
// begins with the rows {0,2}, {2,4}, {6,15}.
TEST_F(TrackweldCli, MainProgramAndOverlayGetThePartTable)
{
    const Bytes ipl = make_ipl();
    const Bytes main = make("main.iso", 8192, 1);
    const Bytes overlay = make("part.ovl", 30000, 2);
    const RunResult run = link({"out.iso", "main.iso", "part.ovl"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");

    Bytes expected = expected_boot_area(ipl);
    expected.insert(expected.end(), main.begin(), main.end());
    Bytes patched = padded(overlay);
    patched[1] = 2;
    const std::uint8_t table[] = {0, 0, 2, 0, 2, 0, 4, 0, 6, 0, 15, 0};
    std::copy(std::begin(table), std::end(table), patched.begin() + 24576);
    expected.insert(expected.end(), patched.begin(), patched.end());
    expected.resize(300 * SECTOR, 0);

    const Bytes out = image();
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_EQ(out, expected);
    // The same facts spelled out where the image holds them.
    EXPECT_EQ(out[6 * SECTOR + 1], 2);
    EXPECT_EQ(Bytes(out.begin() + 18 * SECTOR, out.begin() + 18 * SECTOR + 12), Bytes(std::begin(table), std::end(table)));
    // Only the table's 12 bytes are replaced; the overlay's own data goes on right after them.
    EXPECT_EQ(out[18 * SECTOR + 12], overlay[24576 + 12]);
    EXPECT_TRUE(all_zero(Bytes(out.begin() + 6 * SECTOR + 30000, out.begin() + 21 * SECTOR)));
}

// 4096 bytes take exactly 2 sectors, 4097 take 3, and 0 take none.
TEST_F(TrackweldCli, PartsTakeWholeSectorsAndEmptyPartsTakeNone)
{
    make_ipl();
    const Bytes exact = make("exact.bin", 4096, 1);
    const Bytes over = make("over.bin", 4097, 2);
    make("empty.bin", 0, 3);
    const Bytes overlay = make("last.ovl", 13 * SECTOR, 4);
    const RunResult run = link({"out.iso", "exact.bin", "over.bin", "empty.bin", "last.ovl"});
    ASSERT_EQ(run.status, 0) << run.output;

    const Bytes out = image();
    ASSERT_EQ(out.size(), 300 * SECTOR);
    EXPECT_EQ(slice(out, 2, 2), exact);
    EXPECT_EQ(slice(out, 4, 3), padded(over));
    // The empty part shares its first sector with the overlay that follows.
    const Bytes table = table_bytes({{0, 2}, {2, 2}, {4, 3}, {7, 0}, {7, 13}});
    // The overlay starts at sector 7, so its table sector is 7 + 12 = 19. Sector 20 onward is
    // padding.
    const Bytes sector12 = slice(out, 7 + 12, 1);
    EXPECT_EQ(Bytes(sector12.begin(), sector12.begin() + 20), table);
    EXPECT_EQ(out[7 * SECTOR + 1], 4);
    EXPECT_TRUE(all_zero(slice(out, 20, 280)));
}

// Patching needs the name to end in ".ovl", in lower case. The index byte is patched at any size,
// but the table only when the overlay has a sector 12, so 12 sectors or fewer get none.
TEST_F(TrackweldCli, OverlayPatchesDependOnNameAndSize)
{
    const struct {
        const char* name;
        std::size_t size;
        bool index_patch;
        bool table_patch;
    } cases[] = {
        {"big.ovl", 13 * SECTOR, true, true},
        {"sub/big.ovl", 14 * SECTOR + 5, true, true},
        {"twelve.ovl", 12 * SECTOR, true, false},
        {"tiny.ovl", 1, true, false},
        {"BIG.OVL", 13 * SECTOR, false, false},
        {"big.Ovl", 13 * SECTOR, false, false},
        {"big.ovl.bin", 13 * SECTOR, false, false},
    };
    make_ipl();
    const Bytes main = make("main.iso", SECTOR, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes overlay = make(c.name, c.size, 7);
        const RunResult run = link({"out.iso", "main.iso", c.name});
        ASSERT_EQ(run.status, 0) << run.output;

        // Rounds up to whole sectors: 14 * SECTOR + 5 gives 15.
        const int sectors = static_cast<int>((c.size + SECTOR - 1) / SECTOR);
        Bytes expected = padded(overlay);
        if (c.index_patch)
            expected[1] = 2;
        if (c.table_patch) {
            const Bytes table = table_bytes({{0, 2}, {2, 1}, {3, sectors}});
            std::copy(table.begin(), table.end(), expected.begin() + 12 * SECTOR);
        }
        const Bytes out = image();
        EXPECT_EQ(slice(out, 2, 1), main);
        EXPECT_EQ(slice(out, 3, static_cast<std::size_t>(sectors)), expected);
    }
}

// Overlays at any place, even before the main program, each get their own index and the same full
// table.
TEST_F(TrackweldCli, EveryOverlayGetsItsOwnIndexAndTheWholeTable)
{
    make_ipl();
    make("a.ovl", 13 * SECTOR, 1);
    make("main.iso", 3 * SECTOR, 2);
    make("sub/b.ovl", 20 * SECTOR, 3);
    make("c.ovl", 16 * SECTOR, 4);
    const RunResult run = link({"out.iso", "a.ovl", "main.iso", "sub/b.ovl", "c.ovl"});
    ASSERT_EQ(run.status, 0) << run.output;

    const Bytes out = image();
    const Bytes table = table_bytes({{0, 2}, {2, 13}, {15, 3}, {18, 20}, {38, 16}});
    const struct {
        std::size_t first;
        int index;
    } overlays[] = {{2, 1}, {18, 3}, {38, 4}};
    for (const auto& o : overlays) {
        EXPECT_EQ(out[o.first * SECTOR + 1], o.index) << o.index;
        const Bytes sector12 = slice(out, o.first + 12, 1);
        EXPECT_EQ(Bytes(sector12.begin(), sector12.begin() + 20), table) << o.index;
    }
    EXPECT_EQ(slice(out, 15, 3), pattern(3 * SECTOR, 2));
    EXPECT_EQ(out.size(), 300 * SECTOR);
}

// The boot area adds 2 sectors: 297 sectors and 1 byte rounds to 298, giving 300, while 298
// sectors and 1 byte gives 299 + 2 = 301, which is kept as is.
TEST_F(TrackweldCli, ImagesOfThreeHundredSectorsOrMoreAreNotPadded)
{
    make_ipl();
    const struct {
        std::size_t part_size;
        std::size_t image_sectors;
    } cases[] = {{297 * SECTOR + 1, 300}, {298 * SECTOR, 300}, {298 * SECTOR + 1, 301}, {310 * SECTOR, 312}};
    for (const auto& c : cases) {
        const Bytes main = make("main.iso", c.part_size, 1);
        const RunResult run = link({"out.iso", "main.iso"});
        ASSERT_EQ(run.status, 0) << run.output;
        const Bytes out = image();
        EXPECT_EQ(out.size(), c.image_sectors * SECTOR) << c.part_size;
        EXPECT_EQ(Bytes(out.begin() + 4096, out.begin() + 4096 + static_cast<std::ptrdiff_t>(c.part_size)), main);
    }
}

// Each size, too short, too long or empty, is named in the message.
TEST_F(TrackweldCli, BootAreaOfTheWrongSizeIsRejected)
{
    make("main.iso", 100, 1);
    for (std::size_t size : {4095u, 4097u, 0u, 8192u}) {
        make("ipl.bin", size, 9);
        const RunResult run = link({"out.iso", "main.iso"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "ipl.bin file is wrong size - " + std::to_string(size) + ", should be 4096\n");
    }
}

// Every case leaves the earlier out.iso untouched. The copy without a library lets a missing
// ipl.bin show, and a directory counts as missing.
TEST_F(TrackweldCli, MissingPartStopsBeforeTheOutputIsTouched)
{
    const struct {
        bool ipl;
        std::vector<std::string> inputs;
        std::string missing;
    } cases[] = {
        {false, {"main.iso"}, "ipl.bin"},
        {true, {"gone.iso", "main.iso"}, "gone.iso"},
        {true, {"main.iso", "a.ovl", "gone.ovl"}, "gone.ovl"},
        {true, {"main.iso", "adir"}, "adir"},
    };
    make("main.iso", 100, 1);
    make("a.ovl", 100, 2);
    fs::create_directories(root / "adir");
    const Bytes previous = make("out.iso", 10, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        std::error_code ec;
        // The error code keeps a removal of an absent file from throwing.
        fs::remove(root / "ipl.bin", ec);
        if (c.ipl)
            make_ipl();
        std::vector<std::string> args{"out.iso"};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        const RunResult run = link(args, {.without_library = true});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "Could not open file: " + c.missing + "\nOperation aborted\n\n");
        EXPECT_EQ(image(), previous);
    }
}

TEST_F(TrackweldCli, PartsAreFoundAlongPceInclude)
{
    // The empty entry between the semicolons is skipped, and "sub/n.bin" is looked up below
    // "src/".
    const Bytes ipl = make_ipl("lib");
    const Bytes main = make("src/main.iso", 100, 1);
    const Bytes nested = make("src/sub/n.bin", 100, 2);
    const RunResult run = link({"out.iso", "main.iso", "sub/n.bin"}, {.pce_include = "lib;;src/"});
    ASSERT_EQ(run.status, 0) << run.output;
    const Bytes out = image();
    EXPECT_EQ(slice(out, 0, 2), expected_boot_area(ipl));
    EXPECT_EQ(slice(out, 2, 1), padded(main));
    EXPECT_EQ(slice(out, 3, 1), padded(nested));

    // The current directory comes first; a DOS-style trailing backslash still works.
    const Bytes local = make("main.iso", 200, 3);
    // main.iso in the current directory wins over src/main.iso.
    ASSERT_EQ(link({"out.iso", "main.iso"}, {.pce_include = "lib\\;src"}).status, 0);
    EXPECT_EQ(slice(image(), 2, 1), padded(local));
}

TEST_F(TrackweldCli, PceIncludeStartingWithSemicolonSearchesOnlyTheCurrentDirectory)
{
    make_ipl("lib");
    make("main.iso", 100, 1);
    // A leading semicolon gives no search entries, so ipl.bin in lib is not found.
    const RunResult run = link({"out.iso", "main.iso"}, {.pce_include = ";lib", .without_library = true});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "Could not open file: ipl.bin\nOperation aborted\n\n");
    EXPECT_FALSE(fs::exists(root / "out.iso"));
}

TEST_F(TrackweldCli, AbsoluteInputNameIsOpenedAsWritten)
{
    make_ipl();
    const Bytes main = make("far/away/main.iso", 100, 1);
    const RunResult run = link({"out.iso", (root / "far/away/main.iso").string()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(slice(image(), 2, 1), padded(main));
}

TEST_F(TrackweldCli, AnyArgumentStartingWithDashPrintsTheUsage)
{
    make_ipl();
    make("main.iso", 100, 1);
    // With no arguments at all, the usage is printed too.
    const std::vector<std::string> cases[] = {
        {},
        {"-h"},
        {"out.iso", "-"},
        {"out.iso", "main.iso", "--help"},
    };
    for (const auto& args : cases) {
        const RunResult run = link(args);
        EXPECT_EQ(run.status, 1) << args.size();
        EXPECT_EQ(run.output, USAGE) << args.size();
        EXPECT_FALSE(fs::exists(root / "out.iso"));
    }
}

// 50 inputs are refused. With 49, the 48 empty overlays take no sectors and all start at sector 2,
// the same as p48. The table then has 50 rows (boot area plus 49), or 200 bytes, in p48's sector
// 12, and p48's index is 49.
TEST_F(TrackweldCli, AtMostFortyNineInputFiles)
{
    make_ipl();
    std::vector<std::string> args{"out.iso"};
    for (int i = 0; i < 50; ++i) {
        args.push_back("p" + std::to_string(i) + ".ovl");
        make(args.back(), i == 48 ? 13 * SECTOR : 0, 1);
    }
    const RunResult refused = link(args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "Too many input files - 50, at most 49 are accepted\n");
    EXPECT_FALSE(fs::exists(root / "out.iso"));

    // 49 fill the table: all 50 rows land in the last overlay.
    args.pop_back();
    const RunResult run = link(args);
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::pair<int, int>> rows{{0, 2}};
    for (int i = 0; i < 48; ++i)
        rows.push_back({2, 0});
    rows.push_back({2, 13});
    const Bytes sector12 = slice(image(), 2 + 12, 1);
    const Bytes table = table_bytes(rows);
    EXPECT_EQ(Bytes(sector12.begin(), sector12.begin() + 200), table);
    EXPECT_EQ(image()[2 * SECTOR + 1], 49);
}

TEST_F(TrackweldCli, OutputThatCannotBeCreatedIsReported)
{
    make_ipl();
    make("main.iso", 100, 1);
    const RunResult run = link({"no/such/dir/out.iso", "main.iso"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "Could not create output file: no/such/dir/out.iso\n");
}

TEST_F(TrackweldCli, OutputNamingAnInputIsRefused)
{
    const Bytes ipl = make_ipl();
    const Bytes main = make("main.iso", 100, 1);
    // "./main.iso" names the same file as "main.iso" and is refused too.
    for (const std::string output : {"main.iso", "ipl.bin", "./main.iso"}) {
        const RunResult run = link({output, "main.iso"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "Output file " + output + " is also an input file\n");
    }
    EXPECT_EQ(read_file(root / "main.iso"), main);
    EXPECT_EQ(read_file(root / "ipl.bin"), ipl);
}

// Inputs whose place or size the 16-bit part table cannot hold are refused before any output.
TEST_F(TrackweldCli, PartTableOverflowIsRefused)
{
    make_ipl();
    make("main.iso", 100, 1);
    const struct {
        std::vector<std::pair<std::string, std::uintmax_t>> parts;
        std::string refused;
    } cases[] = {
        {{{"big.ovl", 65536 * SECTOR}}, "big.ovl"},   // 65536 sectors
        {{{"a.bin", 65533 * SECTOR}, {"b.bin", SECTOR}, {"c.ovl", 1}}, "c.ovl"},  // starts at 65536
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"out.iso"};
        for (const auto& [name, size] : c.parts) {
            std::ofstream(root / name).close();
            fs::resize_file(root / name, size);  // sparse: nothing is written
            args.push_back(name);
        }
        const RunResult run = link(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "File " + c.refused +
                                  " does not fit the part table: sector numbers and counts above 65535 cannot be recorded\n");
        EXPECT_FALSE(fs::exists(root / "out.iso"));
    }
}

// A pipe or a device is no part: reading one could block for ever or never end.
TEST_F(TrackweldCli, OnlyRegularFilesAreParts)
{
    make_ipl();
    ASSERT_EQ(mkfifo((root / "fifo.ovl").c_str(), 0600), 0);
    // /dev/zero would never end, and the FIFO would block until a writer came.
    for (const std::string name : {"fifo.ovl", "/dev/zero"}) {
        const RunResult run = link({"out.iso", name});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "Could not open file: " + name + "\nOperation aborted\n\n");
    }
}

TEST_F(TrackweldCli, FailedWritesAreReportedAsFailures)
{
    make_ipl();
    make("main.iso", 3 * SECTOR, 1);
    const Bytes previous = make("out.iso", 10, 3);
    const struct {
        rlim_t limit;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {2048, {"out.iso", "main.iso"}, "Error writing output file while processing ipl.bin\n"},
        {4096 + 2048, {"out.iso", "main.iso"}, "Error writing output file while processing main.iso\n"},
        {4096 + 3 * 2048 + 2048, {"out.iso", "main.iso"}, "Error writing output file out.iso\n"},
    };
    for (const auto& c : cases) {
        const RunResult run = link(c.args, {.file_size_limit = c.limit});
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(run.output, c.message);
        EXPECT_EQ(image(), previous) << "the earlier image stays as it was";
        // The three entries are ipl.bin, main.iso and out.iso, so no temporary file is left
        // behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 3)
            << "no partial file is left behind";
    }
    // a device is written in place, and its write errors count
    const RunResult full = link({"/dev/full", "main.iso"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.output, "Error writing output file while processing ipl.bin\n");
}

}  // namespace
}  // namespace cdlink_test
