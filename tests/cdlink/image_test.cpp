/*
 * Tests the image helpers: rounding byte counts to sectors, rewriting the boot information block,
 * recognising overlay names, and patching overlay sectors. Most tests are tables of cases checked
 * in a loop, with the input printed on failure. The patch tests share a fixture holding one sector
 * filled with the non-zero pattern, so any byte a patch writes, even a zero, differs from the
 * original and shows up in a whole-sector comparison.
 */
#include "image.h"

#include <gtest/gtest.h>

#include <array>

#include "fixture.h"

namespace cdlink_test {
namespace {

using cdlink::PartEntry;

TEST(SectorsFor, RoundsUpToWholeSectors)
{
    const struct {
        std::int64_t size;
        std::int64_t sectors;
    } cases[] = {{0, 0}, {1, 1}, {2048, 1}, {2049, 2}, {4096, 2}, {4097, 3}, {30000, 15}};
    for (const auto& c : cases)
        EXPECT_EQ(cdlink::sectors_for(c.size), c.sectors) << c.size;
}

TEST(BootParameters, RewriteOnlyTheInformationBlock)
{
    const Bytes ipl = pattern(4096, 5);
    Bytes boot = ipl;
    // The fixed-extent span only accepts exactly 4096 bytes, the size of a boot area.
    cdlink::write_boot_parameters(std::span<std::uint8_t, 4096>(boot.data(), 4096));
    EXPECT_EQ(boot, expected_boot_area(ipl));
    // The tail of the block is cleared, not left from the file.
    for (std::size_t i = 0x80E; i < 0x820; ++i)
        EXPECT_EQ(boot[i], 0) << i;
}

TEST(OverlayName, LastThreeCharactersMustBeLowerCaseOvl)
{
    const struct {
        const char* name;
        bool overlay;
    } cases[] = {
        {"part.ovl", true},  {"sub/part.ovl", true}, {"ovl", true},      {"partovl", true},
        {"part.OVL", false}, {"part.Ovl", false},    {"ov", false},      {"", false},
        {"part.ovl.bak", false}, {"part.iso", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cdlink::is_overlay_name(c.name), c.overlay) << c.name;
}

class OverlayPatch : public ::testing::Test {
protected:
    std::array<std::uint8_t, cdlink::SECTOR_SIZE> sector{};
    Bytes original;

    void SetUp() override
    {
        original = pattern(cdlink::SECTOR_SIZE, 3);
        std::copy(original.begin(), original.end(), sector.begin());
    }
    Bytes now() const { return Bytes(sector.begin(), sector.end()); }
};

TEST_F(OverlayPatch, SectorZeroGetsItsIndexInByteOne)
{
    // Sector 0 receives only the given index, in byte 1; the table is not written there.
    const std::vector<PartEntry> table = {{0, 2}, {2, 4}, {6, 15}};
    cdlink::patch_overlay_sector(sector, 0, 7, table);
    Bytes expected = original;
    expected[1] = 7;
    EXPECT_EQ(now(), expected);
}

TEST_F(OverlayPatch, OtherSectorsPassUnchanged)
{
    const std::vector<PartEntry> table = {{0, 2}, {2, 4}, {6, 15}};
    // Neither sector 0 nor sector 12 is among these indices, and none of them changes a byte.
    for (std::int64_t index : {1, 11, 13, 14}) {
        cdlink::patch_overlay_sector(sector, index, 2, table);
        EXPECT_EQ(now(), original) << index;
    }
}

TEST_F(OverlayPatch, TableSectorGetsLowSixteenBitsLittleEndian)
{
    // Values past 16 bits keep only their low half.
    const std::vector<PartEntry> table = {{0, 2}, {0x1234, 0xABCD}, {0x12345, 0x10001}};
    cdlink::patch_overlay_sector(sector, 12, 2, table);
    Bytes expected = original;
    // Each entry takes four bytes, as two 16-bit little-endian values: 0x12345 keeps 0x2345,
    // giving 45 23, and 0x10001 keeps 0x0001, giving 01 00.
    const std::uint8_t rows[] = {0x00, 0x00, 0x02, 0x00, 0x34, 0x12, 0xCD, 0xAB, 0x45, 0x23, 0x01, 0x00};
    std::copy(std::begin(rows), std::end(rows), expected.begin());
    EXPECT_EQ(now(), expected);
}

TEST_F(OverlayPatch, FullTableFitsInTheSector)
{
    std::vector<PartEntry> table;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(cdlink::MAX_PARTS); ++i)
        table.push_back({i * 3, i + 1});
    cdlink::patch_overlay_sector(sector, 12, 1, table);
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(sector[4 * i], (i * 3) & 0xFF) << i;
        EXPECT_EQ(sector[4 * i + 2], i + 1) << i;
    }
    // Nothing from byte 200 on may change, so a full table of four-byte entries fits in 200 bytes,
    // which holds only if MAX_PARTS is at most 50.
    EXPECT_TRUE(std::equal(sector.begin() + 200, sector.end(), original.begin() + 200));
}

}  // namespace
}  // namespace cdlink_test
