// Memory for the few large buffers of a run: the text of a big source file, the ROM image.
#pragma once

#include <cstddef>

namespace wright {

// Memory that stays untouched until used; it is not zeroed. On the virtual machines users
// and CI run on, a freshly touched 4 KB page costs more than the work done in it (reading a
// 1 MB source into zeroed memory was a fifth of its assembly), so a buffer that will be
// filled asks for 2 MB pages, one fault each, where the system offers them.
class PageBuffer {
 public:
  PageBuffer() = default;
  explicit PageBuffer(size_t size);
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

}  // namespace wright
