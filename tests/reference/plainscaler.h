// The window's sharp scaling as first written: every window pixel summed from
// its taps across, then down, a pixel at a time. The scaler tests compare the
// window's scaler (its whole multiples, its vector blends, its rows from the
// 8-bit picture) against it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace plain {

// Weighs each source pixel by the share of the window pixel it covers. A ScaleAxis keeps one
// direction's taps in two flat lists, and first[i] up to first[i + 1] bounds those of window pixel
// i. sharpScale blends across into a buffer of sh rows by dw pixels, then blends that down;
// sumPixels serves both passes through its stride.
struct ScaleAxis {
  std::vector<int> first, source;
  std::vector<uint16_t> weight;
  ScaleAxis(int s, int d) {
    first.assign(size_t(d) + 1, 0);
    for (int i = 0; i < d; i++) {
      first[size_t(i)] = int(source.size());
      // Measured in units of 1 / (s * d), a source pixel is d long and a window pixel s, so the
      // overlaps stay whole numbers.
      const int64_t lo = int64_t(i) * s, hi = int64_t(i + 1) * s;
      int64_t covered = 0;
      int given = 0;
      for (int64_t j = lo / d; j < s && j * d < hi; j++) {
        covered += std::min<int64_t>((j + 1) * d, hi) - std::max<int64_t>(j * d, lo);
        // Rounding the running total rather than each share makes the weights add up to exactly
        // 256: 3 pixels onto 2 gives 171, then 256 - 171 = 85.
        const int upto = int((covered * 256 + s / 2) / s);
        if (upto > given) {
          source.push_back(int(j));
          weight.push_back(uint16_t(upto - given));
        }
        given = upto;
      }
    }
    first[size_t(d)] = int(source.size());
  }
};

inline uint32_t sumPixels(const uint32_t* p, const int* source, const uint16_t* weight, int n, size_t stride) {
  // Starting from half of 256 in each channel rounds to nearest. Red and blue share one word
  // without a carry, as 255 * 256 + 128 stays below 65536.
  uint32_t rb = 0x00800080, g = 0x00008000;
  for (int t = 0; t < n; t++) {
    const uint32_t v = p[size_t(source[t]) * stride];
    rb += (v & 0x00FF00FF) * weight[t];
    g += (v & 0x0000FF00) * weight[t];
  }
  return 0xFF000000u | (rb >> 8 & 0x00FF00FF) | (g >> 8 & 0x0000FF00);
}

inline void sharpScale(const uint32_t* src, int sw, int sh, int spitch, uint32_t* dst, int dw, int dh, int dpitch) {
  const ScaleAxis across(sw, dw), down(sh, dh);
  std::vector<uint32_t> rows(size_t(sh) * dw);
  for (int y = 0; y < sh; y++)
    for (int x = 0; x < dw; x++) {
      const int a = across.first[size_t(x)], n = across.first[size_t(x) + 1] - a;
      // A lone tap weighs 256, so copying it gives what sumPixels would.
      rows[size_t(y) * dw + x] = n == 1 ? src[size_t(y) * spitch + across.source[size_t(a)]] | 0xFF000000u
                                        : sumPixels(src + size_t(y) * spitch, &across.source[size_t(a)],
                                                    &across.weight[size_t(a)], n, 1);
    }
  for (int y = 0; y < dh; y++)
    for (int x = 0; x < dw; x++) {
      const int a = down.first[size_t(y)], n = down.first[size_t(y) + 1] - a;
      dst[size_t(y) * dpitch + x] =
          n == 1 ? rows[size_t(down.source[size_t(a)]) * dw + x]
                 : sumPixels(rows.data() + x, &down.source[size_t(a)], &down.weight[size_t(a)], n, size_t(dw));
    }
}

}  // namespace plain
