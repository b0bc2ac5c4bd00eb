// The run's large buffers: heap or mapped memory, arenas that never move what they handed out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pages.h"

namespace wright {
namespace {

TEST(Pages, BufferSizesOnBothSidesOfTheMappedOne) {
  // small ones come from the heap, large ones are mapped: both hold every byte they promise,
  // and a zeroed one reads as zeros whichever it is
  for (size_t size : {size_t{0}, size_t{1}, size_t{4095}, size_t{128} << 10, (size_t{3} << 20) + 7}) {
    PageBuffer zeroed(size, true);
    for (size_t i = 0; i < size; i += 4093) EXPECT_EQ(zeroed.data()[i], 0) << size;
    PageBuffer plain(size);
    plain.prefer_large_pages();
    if (size) {
      std::memset(plain.data(), 0x5A, size);
      EXPECT_EQ(plain.data()[size - 1], 0x5A);
    }
    PageBuffer moved = std::move(plain);
    EXPECT_EQ(moved.size(), size);
    EXPECT_EQ(plain.data(), nullptr);
  }
}

TEST(Pages, ArenaKeepsEveryPieceApartAndInPlace) {
  ByteArena arena;
  struct Piece {
    char* at;
    size_t size;
    char fill;
  };
  std::vector<Piece> pieces;
  // many small pieces through the growing blocks, pieces larger than a block, and empty ones
  const size_t sizes[] = {1, 137, 0, 4096, 70000, 1 << 20, (1 << 20) + 1, 3 << 20, 15, 300000};
  for (int round = 0; round < 400; round++) {
    const size_t size = sizes[round % std::size(sizes)];
    const char fill = static_cast<char>(round);
    char* at = arena.allocate(size);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % 16, 0u);
    std::memset(at, fill, size);
    pieces.push_back({at, size, fill});
  }
  for (const Piece& p : pieces)
    for (size_t i = 0; i < p.size; i += 997) ASSERT_EQ(p.at[i], p.fill) << p.size;
}

TEST(Pages, PoolRecordsStayPutAndAreDestroyed) {
  int alive = 0;
  struct Counted {
    int* alive = nullptr;
    std::string name;
    ~Counted() {
      if (alive) --*alive;
    }
  };
  {
    RecordPool<Counted> pool;
    std::vector<Counted*> seen;
    for (int i = 0; i < 50000; i++) {  // past the small blocks into the large ones
      Counted& c = pool.emplace_back();
      c.alive = &alive;
      c.name = "a name long enough to be on the heap " + std::to_string(i);
      alive++;
      seen.push_back(&c);
    }
    EXPECT_EQ(pool.size(), 50000u);
    for (int i = 0; i < 50000; i += 4999) EXPECT_EQ(seen[i]->name, "a name long enough to be on the heap " + std::to_string(i));
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace wright
