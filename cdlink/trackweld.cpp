/*
 * Joins a boot area and the named input files into one track image. run_trackweld first finds and
 * measures each file: ipl.bin is looked for on the include list plus the library directory, the
 * inputs on the include list alone. It records each file's first sector and sector count in a part
 * table, so nothing is created until all files are known. It then opens the output, writes the
 * boot area with write_boot_parameters applied, copies each input through copy_part (which patches
 * overlay sectors from the table), pads with zero sectors up to MIN_IMAGE_SECTORS and commits. Any
 * failure prints a message to out and gives status 1.
 */
#include "trackweld.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "output_file.h"
#include "paths.h"

namespace cdlink {

namespace {

// Takes the place of args[0], the output name, when the part list is built, so parts[0] and the
// table's first entry are the boot area and input k sits at index k.
constexpr const char* BOOT_AREA_NAME = "ipl.bin";

void print_usage(std::ostream& out)
{
    out << "Usage: TRACKWELD <outfile> <infile1> <infile2> . . .\n"
        << "\n Note: no command-line parameters are accepted at this time\n"
        << "\n";
}

void print_missing(std::ostream& out, const std::string& name)
{
    out << "Could not open file: " << name << "\n"
        << "Operation aborted\n\n";
}

// Measures by seeking to the end and reading the position, then rewinds so the next read starts at
// the first byte; a failed seek or a negative ftell gives nullopt.
std::optional<std::int64_t> file_size(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return std::nullopt;
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
        return std::nullopt;
    return size;
}

// Finds and measures one part; prints the message when it cannot.
std::optional<Part> measure(const std::vector<std::string>& directories, const std::string& name,
                            const Environment& env, std::ostream& out)
{
    // A file that cannot be opened and one that cannot be measured both get the same "Could not
    // open file" message.
    OpenedFile opened = open_on_path(directories, name, env.working_dir);
    std::optional<std::int64_t> size;
    if (opened.file)
        size = file_size(opened.file.get());
    if (!size) {
        print_missing(out, name);
        return std::nullopt;
    }
    return Part{name, std::move(opened.path), *size};
}

// True only when the whole buffer was written; a short write counts as failure.
bool write_sector(std::FILE* output, const std::uint8_t* data, std::size_t size)
{
    return std::fwrite(data, 1, size, output) == size;
}

// The file is reopened at the path found while measuring and its size is taken again; anything but
// exactly BOOT_AREA_SIZE bytes is refused before the boot parameters are written into the buffer.
bool write_boot_area(std::FILE* output, const Part& boot, std::ostream& out)
{
    File file(std::fopen(boot.path.c_str(), "rb"));
    std::optional<std::int64_t> size;
    if (file)
        size = file_size(file.get());
    if (!size) {
        print_missing(out, boot.name);
        return false;
    }
    if (*size != static_cast<std::int64_t>(BOOT_AREA_SIZE)) {
        out << "ipl.bin file is wrong size - " << *size << ", should be " << BOOT_AREA_SIZE << "\n";
        return false;
    }
    std::array<std::uint8_t, BOOT_AREA_SIZE> boot_area{};
    if (std::fread(boot_area.data(), 1, boot_area.size(), file.get()) != boot_area.size()) {
        out << "Error while reading file " << boot.name << "\n";
        return false;
    }
    write_boot_parameters(boot_area);
    if (!write_sector(output, boot_area.data(), boot_area.size())) {
        out << "Error writing output file while processing " << boot.name << "\n";
        return false;
    }
    return true;
}

// An output that does not exist yet cannot be an input. equivalent compares the files themselves,
// so another spelling of an input's path or a link to it still matches; a comparison that fails
// sets ec and counts as different.
bool is_output_an_input(const std::string& output_path, const std::vector<Part>& parts)
{
    std::error_code ec;
    if (!std::filesystem::exists(output_path, ec))
        return false;
    for (const Part& part : parts) {
        if (std::filesystem::equivalent(output_path, part.path, ec))
            return true;
    }
    return false;
}

}  // namespace

// PCE_INCLUDE stays nullopt when unset. The library directory comes from the executable's own path
// through /proc/self/exe; if that link cannot be read it stays empty and ipl.bin is looked for on
// the include list only. working_dir is left empty.
Environment process_environment()
{
    Environment env;
    if (const char* value = std::getenv("PCE_INCLUDE"))
        env.pce_include = value;
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        env.library_dir = (exe.parent_path() / ".." / "share" / "wright" / "pce").string() + "/";
    return env;
}

bool copy_part(std::FILE* output, const Part& part, std::size_t part_index,
               const std::vector<PartEntry>& table, std::ostream& out)
{
    File file(std::fopen(part.path.c_str(), "rb"));
    if (!file) {
        print_missing(out, part.name);
        return false;
    }
    const bool overlay = is_overlay_name(part.name);
    // Trace: a part one and a half sectors long, counted as two sectors, reads SECTOR_SIZE bytes
    // on the first pass and half of SECTOR_SIZE on the second.
    const std::int64_t count = sectors_for(part.size);
    std::array<std::uint8_t, SECTOR_SIZE> sector{};
    for (std::int64_t index = 0; index < count; ++index) {
        const std::int64_t left = part.size - index * static_cast<std::int64_t>(SECTOR_SIZE);
        const std::size_t wanted = left < static_cast<std::int64_t>(SECTOR_SIZE)
                                       ? static_cast<std::size_t>(left)
                                       : SECTOR_SIZE;
        if (std::fread(sector.data(), 1, wanted, file.get()) != wanted) {
            out << "Error while reading file " << part.name << "\n";
            return false;
        }
        // The buffer still holds the previous sector, so without this the last sector's tail would
        // repeat earlier bytes of the part.
        std::fill(sector.begin() + static_cast<std::ptrdiff_t>(wanted), sector.end(), std::uint8_t{0});
        // The sector's index within the part and the part's own index let the patch find its place
        // through the part table.
        if (overlay)
            patch_overlay_sector(sector, index, part_index, table);
        // Whole sectors are written even for a short last one, so each part fills exactly count
        // sectors, which the table's start sectors assume.
        if (!write_sector(output, sector.data(), sector.size())) {
            out << "Error writing output file while processing " << part.name << "\n";
            return false;
        }
    }
    return true;
}

int run_trackweld(const std::vector<std::string>& args, const Environment& env, std::ostream& out)
{
    // Any argument starting with '-', in any position, is refused with the usage text.
    for (const std::string& arg : args) {
        if (arg.starts_with('-')) {
            print_usage(out);
            return 1;
        }
    }
    // the output name alone would only replace that file with an empty image
    if (args.size() < 2) {
        print_usage(out);
        return 1;
    }
    // args[0] names the output, so four arguments mean three inputs.
    const std::size_t input_count = args.size() - 1;
    if (input_count > MAX_INPUT_FILES) {
        out << "Too many input files - " << input_count << ", at most " << MAX_INPUT_FILES
            << " are accepted\n";
        return 1;
    }

    const std::vector<std::string> directories = build_directory_list(env.pce_include);
    // ipl.bin comes with the run-time library, so a user need not set anything; the
    // parts are the user's own and are looked for only where the user says
    std::vector<std::string> boot_directories = directories;
    // Only the boot directories get the library directory, placed last and given a trailing slash
    // if it lacks one.
    if (!env.library_dir.empty())
        boot_directories.push_back(env.library_dir.back() == '/' ? env.library_dir : env.library_dir + "/");

    // Every part is found and measured before the output exists, so a
    // missing one leaves nothing behind.
    std::vector<Part> parts;
    std::vector<PartEntry> table;
    // Running total of sectors: a boot area of 2 sectors and inputs of 5 and 3 give entries {0,2},
    // {2,5}, {7,3} and leave 10.
    std::int64_t next_sector = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string name = i == 0 ? BOOT_AREA_NAME : args[i];
        std::optional<Part> part = measure(i == 0 ? boot_directories : directories, name, env, out);
        if (!part)
            return 1;
        const std::int64_t count = sectors_for(part->size);
        // the table keeps 16 bits of each; a larger part would be recorded wrongly
        if (count > TABLE_FIELD_MAX || next_sector > TABLE_FIELD_MAX) {
            out << "File " << name << " does not fit the part table: sector numbers and counts above "
                << TABLE_FIELD_MAX << " cannot be recorded\n";
            return 1;
        }
        table.push_back({next_sector, count});
        next_sector += count;
        parts.push_back(std::move(*part));
    }

    const std::string& output_name = args[0];
    // The output name is resolved against working_dir so it can be compared with the paths where
    // the inputs were found.
    const std::string output_path = host_path(env.working_dir, output_name);
    // The output would replace that input.
    if (is_output_an_input(output_path, parts)) {
        out << "Output file " << output_name << " is also an input file\n";
        return 1;
    }
    OutputFile output;
    if (!output.open(output_path)) {
        out << "Could not create output file: " << output_name << "\n";
        return 1;
    }
    // Unbuffered, so a failed write shows at the part being copied.
    std::setvbuf(output.get(), nullptr, _IONBF, 0);

    // parts[0] is the boot area; its exact size is checked here, not while measuring.
    if (!write_boot_area(output.get(), parts[0], out))
        return 1;
    // k matches the table index, so overlay patching sees this part's own entry.
    for (std::size_t k = 1; k < parts.size(); ++k) {
        if (!copy_part(output.get(), parts[k], k, table, out))
            return 1;
    }

    // Pads from the end of the last part up to MIN_IMAGE_SECTORS; an image already that long gets
    // no padding.
    const std::array<std::uint8_t, SECTOR_SIZE> zeros{};
    for (std::int64_t sector = next_sector; sector < MIN_IMAGE_SECTORS; ++sector) {
        if (!write_sector(output.get(), zeros.data(), zeros.size())) {
            out << "Error writing output file " << output_name << "\n";
            return 1;
        }
    }
    // A failed commit is reported like a write error and gives status 1.
    if (!output.commit()) {
        out << "Error writing output file " << output_name << "\n";
        return 1;
    }
    return 0;
}

}  // namespace cdlink
