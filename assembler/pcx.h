// PCX pictures, the arguments of the graphics directives, and tile tables.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "types.h"

namespace wright {

struct Symbol;

constexpr int PICTURE_WIDTH_MAX = 1024;
constexpr int PICTURE_HEIGHT_MAX = 768;
constexpr int PICTURE_SIZE_MIN = 16;
constexpr int GRAPHICS_ARGS_MAX = 7;
constexpr int TILE_BUCKETS = 256;
constexpr int TILE_INDEX_MAX = 256;  // tiles indexed from the reference on

// One picture: a colour index per pixel, rows top to bottom.
struct Picture {
  std::string name;  // empty when none is loaded
  int width = 0;     // always even
  int height = 0;
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> palette{};  // red, green, blue per entry
  int colors = 0;                      // 16 or 256

  const uint8_t* at(int x, int y) const { return pixels.data() + static_cast<size_t>(y) * width + x; }
};

// A rectangle of whole tiles: x, y in pixels, w, h in tiles.
struct TileRegion {
  int x = 0, y = 0, w = 0, h = 0;
  int count() const { return w * h; }
};

// The tile table INCMAP matches against: tiles from `reference` on, bucketed by CRC-24.
struct TileIndex {
  struct Entry {
    int number;    // counted from the reference
    int offset;    // of the packed bytes in the ROM image
    uint32_t crc;
    int next;      // next entry of the bucket, -1 at its end
  };
  const Symbol* table = nullptr;  // null: no table is current
  int32_t reference = 0;
  int tile_size = 0;
  std::array<int, TILE_BUCKETS> buckets{};
  std::vector<Entry> entries;
};

struct GraphicsState {
  Picture picture;
  std::array<int32_t, GRAPHICS_ARGS_MAX> args{};
  int arg_count = 0;
  TileIndex tiles;
};

// Decodes a PCX file into `picture` (all but its name). Returns "" or the message to report;
// `picture` keeps its palette when the file defines none.
std::string decode_pcx(std::FILE* file, Picture& picture);
// Loads the picture unless it is the one already loaded; reports failures.
bool load_picture(Assembler& as, const std::string& name);

// graphics = string ("," expression)*  -- then the count check and the picture load;
// for INCMAP also the indexing of the referenced tile table.
bool read_graphics_args(Assembler& as, int& pos);
// The region given by `count` arguments from args[first], for tiles `tile` pixels square.
bool get_tile_region(Assembler& as, int first, int count, int tile, TileRegion& region);
// Packs every tile of the region, rows top to bottom, with the profile's packer and stores them.
// Returns the number of bytes stored.
int put_tiles(Assembler& as, TilePacker packer, int tile, const TileRegion& region);

// CRC-24, polynomial 0x864CFB, MSB first, initial value 0, no final XOR.
uint32_t tile_crc(std::span<const uint8_t> bytes);
// Indexes `table` from `reference` on (final pass only).
void index_tile_table(Assembler& as, const Symbol* table, int32_t reference);
// Number of the tile with these packed bytes in the current table, -1 when none (0 in the first pass).
int match_tile(Assembler& as, std::span<const uint8_t> bytes);

void do_incchr(Assembler& as, int& pos);

}  // namespace wright
