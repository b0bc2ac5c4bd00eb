#include "pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace wright {

namespace {

constexpr size_t LARGE_PAGE = size_t{2} << 20;
// Below this a buffer comes from the heap: a 2 MB page costs as much as twenty small ones.
constexpr size_t MAPPED_MIN = size_t{128} << 10;

}  // namespace

PageBuffer::PageBuffer(size_t size, bool zeroed) : size_(size) {
  if (size < MAPPED_MIN) {
    // not initialised unless asked, so not touched
    data_ = zeroed ? new char[size == 0 ? 1 : size]() : new char[size == 0 ? 1 : size];
    return;
  }
  // Aligned to a large page, so that each large page of the buffer lies whole inside it.
  const size_t whole = (size + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
  void* got = ::mmap(nullptr, whole + LARGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (got == MAP_FAILED) throw std::bad_alloc();
  char* raw = static_cast<char*>(got);
  char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1));
  if (aligned != raw) ::munmap(raw, static_cast<size_t>(aligned - raw));
  const size_t tail = static_cast<size_t>(raw + whole + LARGE_PAGE - (aligned + whole));
  if (tail != 0) ::munmap(aligned + whole, tail);
  data_ = aligned;
  mapped_ = whole;
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

PageBuffer::~PageBuffer() { release(); }

void PageBuffer::release() {
  if (mapped_ != 0)
    ::munmap(data_, mapped_);
  else
    delete[] data_;
  data_ = nullptr;
  size_ = mapped_ = 0;
}

void PageBuffer::prefer_large_pages() {
#ifdef MADV_HUGEPAGE
  // only advice: where the system has no large pages the small ones serve as before
  if (mapped_ != 0) ::madvise(data_, mapped_, MADV_HUGEPAGE);
#endif
}

char* ByteArena::allocate(size_t size) {
  constexpr size_t FIRST = size_t{16} << 10;
  constexpr size_t LAST = LARGE_PAGE;
  size = (size + 15) & ~size_t{15};
  if (size > LAST / 2) {
    blocks_.emplace_back(size);
    blocks_.back().prefer_large_pages();
    return blocks_.back().data();
  }
  if (block_size_ == 0 || block_size_ - used_ < size) {
    // after a few small blocks the next is a large page
    block_size_ = block_size_ == 0 ? FIRST : block_size_ < 4 * FIRST ? 2 * block_size_ : LAST;
    while (block_size_ < size) block_size_ *= 2;
    blocks_.emplace_back(block_size_);
    blocks_.back().prefer_large_pages();
    small_ = blocks_.size() - 1;
    used_ = 0;
  }
  char* at = blocks_[small_].data() + used_;
  used_ += size;
  return at;
}

}  // namespace wright
