// Rows of pixels, sixteen bytes at a time: the plain copy and the masked copy
// (source 0 leaves the target) that the blitters, the restore pass and the
// tiles are made of. Images are 16 to 22 pixels wide, so a row is one block
// of 16 or two that overlap; the overlap is written twice with the same
// bytes. Every routine reads all of its row before it writes any of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pixelrows {

typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint8_t Bytes8 __attribute__((vector_size(8)));
typedef uint8_t Bytes4 __attribute__((vector_size(4)));

template <int N> struct Block;
template <> struct Block<16> { using type = Bytes16; };
template <> struct Block<8> { using type = Bytes8; };
template <> struct Block<4> { using type = Bytes4; };
template <int N>
using Bytes = typename Block<N>::type;

template <int N>
inline Bytes<N> load(const uint8_t* p) {
  Bytes<N> v;
  std::memcpy(&v, p, N);
  return v;
}

template <int N>
inline void store(uint8_t* p, Bytes<N> v) {
  std::memcpy(p, &v, N);
}

// Source where it is not 0 (with `shade` or-ed in), else the target.
template <int N>
inline Bytes<N> masked(Bytes<N> src, Bytes<N> dst, uint8_t shade) {
  const Bytes<N> keep = reinterpret_cast<Bytes<N>>(src == 0);
  return (dst & keep) | ((src | shade) & ~keep);
}

// w bytes from src to dst (1 <= w); the two must not overlap.
inline void copyRow(uint8_t* dst, const uint8_t* src, int w) {
  if (w >= 16) {
    const Bytes<16> tail = load<16>(src + w - 16);
    for (int i = 0; i + 16 <= w; i += 16) store<16>(dst + i, load<16>(src + i));
    store<16>(dst + w - 16, tail);
  } else if (w >= 8) {
    const Bytes<8> head = load<8>(src), tail = load<8>(src + w - 8);
    store<8>(dst, head);
    store<8>(dst + w - 8, tail);
  } else if (w >= 4) {
    const Bytes<4> head = load<4>(src), tail = load<4>(src + w - 4);
    store<4>(dst, head);
    store<4>(dst + w - 4, tail);
  } else {
    for (int i = 0; i < w; ++i) dst[i] = src[i];
  }
}

template <int N, bool SAVE>
inline void maskedBlocks(uint8_t* dst, const uint8_t* src, int w, uint8_t shade, uint8_t* save) {
  if (w == N) {
    // One block, the common 16-pixel row.
    const Bytes<N> d = load<N>(dst);
    if (SAVE) store<N>(save, d);
    store<N>(dst, masked<N>(load<N>(src), d, shade));
    return;
  }
  // The last block's target, read before the blocks before it change it.
  const Bytes<N> lastdst = load<N>(dst + w - N), lastsrc = load<N>(src + w - N);
  if (SAVE) store<N>(save + w - N, lastdst);
  for (int i = 0; i + N <= w; i += N) {
    const Bytes<N> d = load<N>(dst + i);
    if (SAVE) store<N>(save + i, d);
    store<N>(dst + i, masked<N>(load<N>(src + i), d, shade));
  }
  store<N>(dst + w - N, masked<N>(lastsrc, lastdst, shade));
}

// The masked copy of one row; with `save`, the target's w bytes go there
// first.
template <bool SAVE>
inline void maskRow(uint8_t* dst, const uint8_t* src, int w, uint8_t shade, uint8_t* save) {
  if (w >= 16) {
    maskedBlocks<16, SAVE>(dst, src, w, shade, save);
  } else if (w >= 8) {
    maskedBlocks<8, SAVE>(dst, src, w, shade, save);
  } else if (w >= 4) {
    maskedBlocks<4, SAVE>(dst, src, w, shade, save);
  } else {
    for (int i = 0; i < w; ++i) {
      if (SAVE) save[i] = dst[i];
      if (src[i]) dst[i] = uint8_t(src[i] | shade);
    }
  }
}

inline void maskRow(uint8_t* dst, const uint8_t* src, int w, uint8_t shade) {
  maskRow<false>(dst, src, w, shade, nullptr);
}

inline void maskRowSaving(uint8_t* dst, const uint8_t* src, int w, uint8_t shade, uint8_t* save) {
  maskRow<true>(dst, src, w, shade, save);
}

// The target's w bytes OR-ed with the source's (the lights); with `save`,
// the target's w bytes go there first.
template <int N, bool SAVE>
inline void orBlocks(uint8_t* dst, const uint8_t* src, int w, uint8_t* save) {
  if (w == N) {
    const Bytes<N> d = load<N>(dst);
    if (SAVE) store<N>(save, d);
    store<N>(dst, d | load<N>(src));
    return;
  }
  const Bytes<N> lastdst = load<N>(dst + w - N), lastsrc = load<N>(src + w - N);
  if (SAVE) store<N>(save + w - N, lastdst);
  for (int i = 0; i + N <= w; i += N) {
    const Bytes<N> d = load<N>(dst + i);
    if (SAVE) store<N>(save + i, d);
    store<N>(dst + i, d | load<N>(src + i));
  }
  store<N>(dst + w - N, lastdst | lastsrc);
}

template <bool SAVE>
inline void orRow(uint8_t* dst, const uint8_t* src, int w, uint8_t* save) {
  if (w >= 16) {
    orBlocks<16, SAVE>(dst, src, w, save);
  } else if (w >= 8) {
    orBlocks<8, SAVE>(dst, src, w, save);
  } else if (w >= 4) {
    orBlocks<4, SAVE>(dst, src, w, save);
  } else {
    for (int i = 0; i < w; ++i) {
      if (SAVE) save[i] = dst[i];
      dst[i] = uint8_t(dst[i] | src[i]);
    }
  }
}

inline void orRowSaving(uint8_t* dst, const uint8_t* src, int w, uint8_t* save) { orRow<true>(dst, src, w, save); }

// A block's row of 16: source 255 turns the target grey through `grey`, 0
// leaves it, any other value is copied; `shade` goes into every pixel
// written. With `save`, the row's 16 target bytes go there first.
template <bool SAVE>
inline void blockRow(uint8_t* dst, const uint8_t* src, const uint8_t* grey, uint8_t shade, uint8_t* save) {
  const Bytes16 d = load<16>(dst), s = load<16>(src);
  if (SAVE) store<16>(save, d);
  store<16>(dst, masked<16>(s, d, shade));
  // The grey pixels from the target as it was: only where the row has any,
  // found from the compare's lanes (0xFF each) eight at a time.
  const Bytes16 greys = reinterpret_cast<Bytes16>(s == 255);
  uint64_t lanes[2];
  std::memcpy(lanes, &greys, sizeof lanes);
  for (int half = 0; half < 2; ++half)
    for (uint64_t bits = lanes[half]; bits;) {
      const int lane = __builtin_ctzll(bits) / 8;
      const int i = half * 8 + lane;
      dst[i] = uint8_t(grey[d[i]] | shade);
      bits &= ~(uint64_t(0xFF) << (lane * 8));
    }
}

}  // namespace pixelrows
