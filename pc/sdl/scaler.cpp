#include "pc/sdl/scaler.h"

#include <algorithm>
#include <cstring>

namespace pc {

void SharpScaler::Axis::make(int s, int d) {
  if (from == s && to == d) return;
  from = s, to = d;
  first.assign(size_t(d) + 1, 0);
  source.clear();
  weight.clear();
  // In units of 1/(s*d): source pixel j covers [j*d, (j+1)*d), output pixel i
  // covers [i*s, (i+1)*s). Weights are rounded from the running overlap, so
  // that each output pixel's weights add up to exactly 256.
  for (int i = 0; i < d; i++) {
    first[i] = int(source.size());
    const int64_t lo = int64_t(i) * s, hi = int64_t(i + 1) * s;
    int64_t covered = 0;
    int given = 0;
    for (int64_t j = lo / d; j < s && j * d < hi; j++) {
      const int64_t overlap = std::min<int64_t>((j + 1) * d, hi) - std::max<int64_t>(j * d, lo);
      covered += overlap;
      const int upto = int((covered * 256 + s / 2) / s);
      if (upto > given) {
        source.push_back(int(j));
        weight.push_back(uint16_t(upto - given));
      }
      given = upto;
    }
  }
  first[d] = int(source.size());
}

namespace {

// Sums taps of 0x..RRGGBB pixels, with weights adding up to 256.
struct Sum {
  uint32_t rb = 0x00800080, g = 0x00008000;  // rounding
  void add(uint32_t p, uint32_t w) {
    rb += (p & 0x00FF00FF) * w;
    g += (p & 0x0000FF00) * w;
  }
  uint32_t pixel() const { return 0xFF000000u | (rb >> 8 & 0x00FF00FF) | (g >> 8 & 0x0000FF00); }
};

}  // namespace

void SharpScaler::scale(const uint32_t* src, int sw, int sh, int spitch, uint32_t* dst, int dw, int dh,
                        int dpitch) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  across.make(sw, dw);
  down.make(sh, dh);
  rows.resize(size_t(sh) * dw);
  for (int y = 0; y < sh; y++) {
    const uint32_t* in = src + size_t(y) * spitch;
    uint32_t* out = rows.data() + size_t(y) * dw;
    for (int x = 0; x < dw; x++) {
      const int a = across.first[x], b = across.first[x + 1];
      if (b - a == 1) {
        out[x] = in[across.source[a]] | 0xFF000000u;
        continue;
      }
      Sum sum;
      for (int t = a; t < b; t++) sum.add(in[across.source[t]], across.weight[t]);
      out[x] = sum.pixel();
    }
  }
  for (int y = 0; y < dh; y++) {
    uint32_t* out = dst + size_t(y) * dpitch;
    const int a = down.first[y], b = down.first[y + 1];
    if (b - a == 1) {
      std::memcpy(out, rows.data() + size_t(down.source[a]) * dw, size_t(dw) * 4);
      continue;
    }
    if (b - a == 2) {
      // The common case of a scale up: two picture rows meet in this one.
      const uint32_t* r0 = rows.data() + size_t(down.source[a]) * dw;
      const uint32_t* r1 = rows.data() + size_t(down.source[a + 1]) * dw;
      const uint32_t w0 = down.weight[a], w1 = down.weight[a + 1];
      for (int x = 0; x < dw; x++) {
        Sum sum;
        sum.add(r0[x], w0);
        sum.add(r1[x], w1);
        out[x] = sum.pixel();
      }
      continue;
    }
    for (int x = 0; x < dw; x++) {
      Sum sum;
      for (int t = a; t < b; t++) sum.add(rows[size_t(down.source[t]) * dw + x], down.weight[t]);
      out[x] = sum.pixel();
    }
  }
}

}  // namespace pc
