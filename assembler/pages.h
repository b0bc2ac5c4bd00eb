// Memory for the few large buffers of a run: the text of a big source file, the ROM image.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace wright {

// Memory that stays untouched until used; it is not zeroed. On the virtual machines users
// and CI run on, a freshly touched 4 KB page costs more than the work done in it (reading a
// 1 MB source into zeroed memory was a fifth of its assembly), so a buffer that will be
// filled asks for 2 MB pages, one fault each, where the system offers them.
class PageBuffer {
 public:
  PageBuffer() = default;
  // `zeroed`: the buffer reads as zeros (mapped memory does without touching a page).
  explicit PageBuffer(size_t size, bool zeroed = false);
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(PageBuffer&& other) noexcept;
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  ~PageBuffer();

  char* data() const { return data_; }
  size_t size() const { return size_; }
  // Worth it once most of the buffer will be touched; a page already touched stays as it is.
  void prefer_large_pages();

 private:
  void release();
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t mapped_ = 0;  // 0: the memory came from the heap
};

// Bytes that stay until the run ends, handed out from blocks of 16, 32 and 64 KB and then of
// 2 MB in large pages; a request of more than 1 MB gets a block of its own.
class ByteArena {
 public:
  char* allocate(size_t size);

 private:
  std::vector<PageBuffer> blocks_;
  size_t used_ = 0;        // bytes of the last small block handed out
  size_t block_size_ = 0;  // size of the last small block
  size_t small_ = 0;       // index of that block, when block_size_ is not 0
};

// Hands a container's memory out of an arena and never gives it back, for the tables a run
// keeps to its end (one small allocation per included file was a fresh page every few files).
template <typename T>
struct ArenaAllocator {
  using value_type = T;
  ByteArena* arena;
  explicit ArenaAllocator(ByteArena* a) : arena(a) {}
  template <typename U>
  ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}
  T* allocate(size_t n) {
    static_assert(alignof(T) <= 16, "the arena aligns to 16 bytes");
    return reinterpret_cast<T*>(arena->allocate(n * sizeof(T)));
  }
  void deallocate(T*, size_t) {}
  template <typename U>
  bool operator==(const ArenaAllocator<U>& other) const {
    return arena == other.arena;
  }
};

// Records that keep their address until the run ends. The blocks double until they pass
// 16 KB; the next ones are 2 MB in large pages, so that 100,000 symbols cost a few faults
// rather than thousands.
template <typename T>
class RecordPool {
 public:
  RecordPool() = default;
  RecordPool(const RecordPool&) = delete;
  RecordPool& operator=(const RecordPool&) = delete;
  ~RecordPool() {
    for (size_t b = 0; b < blocks_.size(); b++) {
      T* first = reinterpret_cast<T*>(blocks_[b].data());
      const size_t used = b + 1 == blocks_.size() ? used_ : blocks_[b].size() / sizeof(T);
      for (size_t i = 0; i < used; i++) first[i].~T();
    }
  }

  T& emplace_back() {
    if (used_ == capacity_) grow();
    T* record = new (blocks_.back().data() + used_ * sizeof(T)) T();
    used_++;
    count_++;
    return *record;
  }
  size_t size() const { return count_; }

 private:
  static constexpr size_t BLOCK_MAX = size_t{2} << 20;
  void grow() {
    capacity_ = capacity_ == 0                          ? 64
                : capacity_ * sizeof(T) < (size_t{16} << 10) ? 2 * capacity_
                                                            : std::max<size_t>(capacity_, BLOCK_MAX / sizeof(T));
    blocks_.emplace_back(capacity_ * sizeof(T));
    blocks_.back().prefer_large_pages();
    used_ = 0;
  }
  std::vector<PageBuffer> blocks_;
  size_t used_ = 0;      // records in the last block
  size_t capacity_ = 0;  // records the last block holds
  size_t count_ = 0;
};

}  // namespace wright
