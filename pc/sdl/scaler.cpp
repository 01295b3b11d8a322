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

// Two rows blended with weights w0 + w1 = 256, a byte at a time, sixteen
// bytes (four pixels) a step: (a w0 + b w1 + 128) / 256 for each channel is
// what Sum gives, and the alpha bytes (255 in both) stay 255.
void blendRows(const uint32_t* r0, const uint32_t* r1, uint32_t w0, uint32_t w1, uint32_t* out, int n) {
  typedef uint8_t U8 __attribute__((vector_size(16)));
  typedef uint16_t U16 __attribute__((vector_size(32)));
  const uint8_t* a = reinterpret_cast<const uint8_t*>(r0);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(r1);
  uint8_t* o = reinterpret_cast<uint8_t*>(out);
  const int bytes = 4 * n;
  int i = 0;
  for (; i + 16 <= bytes; i += 16) {
    U8 x, y;
    std::memcpy(&x, a + i, 16);
    std::memcpy(&y, b + i, 16);
    const U16 sum = __builtin_convertvector(x, U16) * uint16_t(w0) + __builtin_convertvector(y, U16) * uint16_t(w1) +
                    uint16_t(128);
    const U8 r = __builtin_convertvector(sum >> 8, U8);
    std::memcpy(o + i, &r, 16);
  }
  for (int x = i / 4; x < n; x++) {
    Sum sum;
    sum.add(r0[x], w0);
    sum.add(r1[x], w1);
    out[x] = sum.pixel();
  }
}

}  // namespace

void SharpScaler::scale(const uint32_t* src, int sw, int sh, int spitch, uint32_t* dst, int dw, int dh,
                        int dpitch) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  across.make(sw, dw);
  down.make(sh, dh);
  rows.resize(size_t(sh) * dw);
  rowsw = rowsh = 0;  // no indexed picture's rows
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
  scaleDown(dst, dw, dh, dpitch, nullptr, nullptr);
}

void SharpScaler::scaleIndexed(const uint8_t* src, const uint32_t* colours, int sw, int sh, int spitch,
                               uint32_t* dst, int dw, int dh, int dpitch, const uint8_t* changed,
                               std::vector<std::pair<int, int>>* made) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  // Rows made for another picture or window size are all made again.
  if (rowsw != sw || rowsh != sh || across.to != dw || down.to != dh || rows.size() != size_t(sh) * dw)
    changed = nullptr;
  across.make(sw, dw);
  down.make(sh, dh);
  rows.resize(size_t(sh) * dw);
  rowsw = sw, rowsh = sh;
  // A whole multiple across: each picture pixel's colour k times.
  const int k = dw % sw == 0 ? dw / sw : 0;
  for (int y = 0; y < sh; y++) {
    if (changed && !changed[y]) continue;
    const uint8_t* in = src + size_t(y) * spitch;
    uint32_t* out = rows.data() + size_t(y) * dw;
    if (k == 3) {
      for (int x = 0; x < sw; x++, out += 3) {
        const uint32_t c = colours[in[x]] | 0xFF000000u;
        out[0] = c, out[1] = c, out[2] = c;
      }
      continue;
    }
    if (k) {
      for (int x = 0; x < sw; x++, out += k) std::fill(out, out + k, colours[in[x]] | 0xFF000000u);
      continue;
    }
    for (int x = 0; x < dw; x++) {
      const int a = across.first[x], b = across.first[x + 1];
      if (b - a == 1) {
        out[x] = colours[in[across.source[a]]] | 0xFF000000u;
        continue;
      }
      Sum sum;
      for (int t = a; t < b; t++) sum.add(colours[in[across.source[t]]], across.weight[t]);
      out[x] = sum.pixel();
    }
  }
  scaleDown(dst, dw, dh, dpitch, changed, made);
}

void SharpScaler::scaleDown(uint32_t* dst, int dw, int dh, int dpitch, const uint8_t* changed,
                            std::vector<std::pair<int, int>>* made) {
  for (int y = 0; y < dh; y++) {
    const int a = down.first[y], b = down.first[y + 1];
    if (changed) {
      bool any = false;
      for (int t = a; t < b; t++) any = any || changed[down.source[t]];
      if (!any) continue;
    }
    if (made) {
      if (!made->empty() && made->back().second == y) made->back().second = y + 1;
      else made->emplace_back(y, y + 1);
    }
    uint32_t* out = dst + size_t(y) * dpitch;
    if (b - a == 1) {
      std::memcpy(out, rows.data() + size_t(down.source[a]) * dw, size_t(dw) * 4);
      continue;
    }
    if (b - a == 2) {
      // The common case of a scale up: two picture rows meet in this one.
      blendRows(rows.data() + size_t(down.source[a]) * dw, rows.data() + size_t(down.source[a + 1]) * dw,
                down.weight[a], down.weight[a + 1], out, dw);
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
