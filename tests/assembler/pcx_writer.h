// Builds small PCX files for the tests: 8-bit pictures from a pixel function, run-length coded.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace wright::test {

struct PcxHeader {
  int encoding = 1;
  int bits = 8;
  int planes = 1;
  int x_min = 0, y_min = 0, x_max = 15, y_max = 15;
  int bytes_per_line = 0;  // 0: none given
  std::array<uint8_t, 48> palette16{};
};

inline std::vector<uint8_t> pcx_header(const PcxHeader& h) {
  std::vector<uint8_t> out(128, 0);
  auto put16 = [&out](int at, int v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  out[0] = 10;
  out[1] = 5;
  out[2] = static_cast<uint8_t>(h.encoding);
  out[3] = static_cast<uint8_t>(h.bits);
  put16(4, h.x_min);
  put16(6, h.y_min);
  put16(8, h.x_max);
  put16(10, h.y_max);
  for (int i = 0; i < 48; i++) out[16 + i] = h.palette16[i];
  out[65] = static_cast<uint8_t>(h.planes);
  put16(66, h.bytes_per_line);
  return out;
}

// Runs of at most 63; a single byte of 0xC0 or above needs a count.
inline void pcx_rle(std::vector<uint8_t>& out, const std::vector<uint8_t>& data) {
  for (size_t i = 0; i < data.size();) {
    size_t run = 1;
    while (i + run < data.size() && data[i + run] == data[i] && run < 63) run++;
    if (run > 1 || data[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
    out.push_back(data[i]);
    i += run;
  }
}

using PixelFn = std::function<int(int x, int y)>;

// A 256-colour picture, each row coded on its own (rows padded to an even width with 0),
// followed by the palette; palette entry i is (i, 255 - i, i * 2) unless `palette` is given.
inline std::vector<uint8_t> pcx_picture(int width, int height, const PixelFn& pixel,
                                        const std::vector<uint8_t>& palette = {}) {
  PcxHeader h;
  h.x_max = width - 1;
  h.y_max = height - 1;
  int stride = width + (width & 1);
  h.bytes_per_line = stride;
  std::vector<uint8_t> out = pcx_header(h);
  for (int y = 0; y < height; y++) {
    std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
    for (int x = 0; x < width; x++) row[x] = static_cast<uint8_t>(pixel(x, y));
    pcx_rle(out, row);
  }
  out.push_back(12);
  for (int i = 0; i < 768; i++) {
    int c = i / 3, k = i % 3;
    out.push_back(i < static_cast<int>(palette.size()) ? palette[i]
                                                       : static_cast<uint8_t>(k == 0 ? c : k == 1 ? 255 - c : c * 2));
  }
  return out;
}

}  // namespace wright::test
