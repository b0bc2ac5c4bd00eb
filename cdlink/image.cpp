#include "image.h"

#include <algorithm>

namespace cdlink {

namespace {

constexpr std::size_t INFO_BLOCK = 0x800;
constexpr std::size_t INFO_BLOCK_SIZE = 0x20;

// The program follows the boot area and is started the way the assembler's
// own CD tracks are.
struct BootField {
    std::size_t offset;
    std::uint8_t value;
};
constexpr BootField BOOT_FIELDS[] = {
    {0x800, 0x00}, {0x801, 0x00}, {0x802, 0x02},  // first program sector, high byte first
    {0x803, 0x08},                                // sectors to load
    {0x804, 0x00}, {0x805, 0x40},                 // load address $4000
    {0x806, 0x28}, {0x807, 0x40},                 // start address $4028
    {0x808, 0x00}, {0x809, 0x01}, {0x80A, 0x02},  // banks for pages 2 to 6
    {0x80B, 0x03}, {0x80C, 0x00},
    {0x80D, 0x60},                                // load mode
};

}  // namespace

std::int64_t sectors_for(std::int64_t size)
{
    const auto sector = static_cast<std::int64_t>(SECTOR_SIZE);
    return (size + sector - 1) / sector;
}

void write_boot_parameters(std::span<std::uint8_t, BOOT_AREA_SIZE> boot)
{
    std::fill_n(boot.begin() + INFO_BLOCK, INFO_BLOCK_SIZE, std::uint8_t{0});
    for (const BootField& field : BOOT_FIELDS)
        boot[field.offset] = field.value;
}

bool is_overlay_name(std::string_view name)
{
    return name.ends_with("ovl");
}

void patch_overlay_sector(Sector sector, std::int64_t sector_index, std::size_t part_index,
                          const std::vector<PartEntry>& table)
{
    if (sector_index == 0)
        sector[1] = static_cast<std::uint8_t>(part_index);
    if (sector_index != TABLE_SECTOR)
        return;
    std::size_t at = 0;
    for (const PartEntry& entry : table) {
        if (at + 4 > sector.size())
            break;
        sector[at++] = static_cast<std::uint8_t>(entry.first_sector & 0xFF);
        sector[at++] = static_cast<std::uint8_t>((entry.first_sector >> 8) & 0xFF);
        sector[at++] = static_cast<std::uint8_t>(entry.sector_count & 0xFF);
        sector[at++] = static_cast<std::uint8_t>((entry.sector_count >> 8) & 0xFF);
    }
}

}  // namespace cdlink
