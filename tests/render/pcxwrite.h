// Writing PCX files for tests: the run-length encoding the game reads, a
// header with the four fields it looks at, and the palette trailer.
#pragma once

#include <cstdint>
#include <vector>

namespace pcxwrite {

// PCX run-length encoding of `lines` lines of `width` pixels each; runs never
// cross a line.
inline std::vector<uint8_t> encodeLines(const std::vector<uint8_t>& pixels, int width, int lines) {
  std::vector<uint8_t> out;
  for (int l = 0; l < lines; ++l) {
    const uint8_t* row = pixels.data() + size_t(l) * width;
    for (int x = 0; x < width;) {
      int n = 1;
      while (x + n < width && n < 63 && row[x + n] == row[x]) ++n;
      if (n == 1 && row[x] < 0xC0) {
        out.push_back(row[x]);
      } else {
        out.push_back(uint8_t(0xC0 | n));
        out.push_back(row[x]);
      }
      x += n;
    }
  }
  return out;
}

// A 128-byte header with Xmin, Ymin, Xmax, Ymax.
inline std::vector<uint8_t> pcxHeader(int xmin, int ymin, int xmax, int ymax) {
  std::vector<uint8_t> h(128, 0);
  h[0] = 10;  // manufacturer, version, encoding, bits: not looked at by the game
  h[1] = 5;
  h[2] = 1;
  h[3] = 8;
  auto word = [&](int off, int v) {
    h[off] = uint8_t(v & 0xFF);
    h[off + 1] = uint8_t((v >> 8) & 0xFF);
  };
  word(4, xmin);
  word(6, ymin);
  word(8, xmax);
  word(10, ymax);
  return h;
}

// Header, encoded data, then the marker and 768 palette bytes.
inline std::vector<uint8_t> pcxFile(const std::vector<uint8_t>& header, const std::vector<uint8_t>& data,
                                    const std::vector<uint8_t>& pal, uint8_t marker = 0x0C) {
  std::vector<uint8_t> f = header;
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(marker);
  std::vector<uint8_t> p = pal;
  p.resize(768, 0);
  f.insert(f.end(), p.begin(), p.end());
  return f;
}

}  // namespace pcxwrite
