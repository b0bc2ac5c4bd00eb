// Scratch directories and file helpers shared by the linker tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace cdlink_test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t SECTOR = 2048;

// Non-zero bytes, so zero fill and patches stand out; seed tells parts apart.
inline Bytes pattern(std::size_t size, unsigned seed)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(1 + (i * 7 + seed * 31 + (i >> 11)) % 255);
    return bytes;
}

inline void write_file(const fs::path& path, const Bytes& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
}

inline Bytes read_file(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The information block a linked image must carry at 0x800, written out by hand.
inline Bytes expected_boot_area(const Bytes& ipl)
{
    Bytes boot = ipl;
    std::fill(boot.begin() + 0x800, boot.begin() + 0x820, std::uint8_t{0});
    const std::uint8_t block[] = {0x00, 0x00, 0x02, 0x08, 0x00, 0x40, 0x28,
                                  0x40, 0x00, 0x01, 0x02, 0x03, 0x00, 0x60};
    std::copy(std::begin(block), std::end(block), boot.begin() + 0x800);
    return boot;
}

// A part as it lies in the image: padded with zeros to whole sectors.
inline Bytes padded(Bytes bytes)
{
    bytes.resize((bytes.size() + SECTOR - 1) / SECTOR * SECTOR, 0);
    return bytes;
}

class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = (fs::temp_directory_path() / "trackweld-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        root = name;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // A boot area of the right size whose bytes all differ from the patch.
    Bytes make_ipl(const fs::path& dir = {})
    {
        Bytes ipl = pattern(4096, 99);
        write_file(root / dir / "ipl.bin", ipl);
        return ipl;
    }

    Bytes make(const std::string& name, std::size_t size, unsigned seed)
    {
        Bytes bytes = pattern(size, seed);
        write_file(root / name, bytes);
        return bytes;
    }

    fs::path root;
};

}  // namespace cdlink_test
