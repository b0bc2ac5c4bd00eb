// Layout of a CD track image: sectors, the boot area and the overlay patches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace cdlink {

inline constexpr std::size_t SECTOR_SIZE = 2048;
inline constexpr std::size_t BOOT_AREA_SIZE = 2 * SECTOR_SIZE;
inline constexpr std::int64_t MIN_IMAGE_SECTORS = 300;
inline constexpr std::size_t MAX_PARTS = 50;                 // boot area included
inline constexpr std::size_t MAX_INPUT_FILES = MAX_PARTS - 1;
inline constexpr std::int64_t TABLE_SECTOR = 12;             // where an overlay keeps the part table
inline constexpr std::int64_t TABLE_FIELD_MAX = 0xFFFF;       // a table entry's sector and count are 16 bits

// One row of the part table; sectors are counted from the start of the image.
struct PartEntry {
    std::int64_t first_sector;
    std::int64_t sector_count;
};

using Sector = std::span<std::uint8_t, SECTOR_SIZE>;

std::int64_t sectors_for(std::int64_t size);

// Rewrites the information block at 0x800 of a boot area of BOOT_AREA_SIZE bytes.
void write_boot_parameters(std::span<std::uint8_t, BOOT_AREA_SIZE> boot);

bool is_overlay_name(std::string_view name);

// Applies an overlay's patches to one of its sectors as it is copied;
// sectors other than 0 and TABLE_SECTOR pass unchanged.
void patch_overlay_sector(Sector sector, std::int64_t sector_index, std::size_t part_index,
                          const std::vector<PartEntry>& table);

}  // namespace cdlink
