// The view's blitters: the zoomed copy in 16.16 fixed point and the wobbling
// copy with its three tables. Both run over 64000 pixels every frame, so they
// work a row at a time: whole rows copied where the picture allows it, the
// columns of a zoom worked out once per window.
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FUSEBRAT_BYTESHUFFLE 1
#endif

#include "game/render/osb.h"
#include "game/render/view.h"

int16_t boozetable1[BOOZETABLE_SIZE];
int16_t boozetable2[BOOZETABLE_SIZE];
int16_t boozetable3[BOOZETABLE_SIZE];
uint16_t boozephase[3] = {0, 0, 0};

namespace {

constexpr double PI = 3.14159265358979323846;

int16_t limit(long v, int lo, int hi) { return int16_t(v < lo ? lo : v > hi ? hi : v); }

struct BoozeTables {
  BoozeTables() {
    for (int i = 0; i < BOOZETABLE_SIZE; ++i) {
      boozetable1[i] = limit(std::lround(2.5 + 3 * std::sin(2 * PI * 10 * i / 1024)), 0, 5);
      boozetable2[i] = limit(std::lround(4.5 + 5 * std::sin(2 * PI * 5 * i / 1024)), 0, 9);
      boozetable3[i] = limit(long(std::trunc(7 * std::sin(2 * PI * i / 1024))), -6, 6);
    }
  }
} boozetables;

constexpr uint16_t phase(int v) { return uint16_t(v & 2047); }

// The C library's copy with a length the compiler cannot see: given the
// bounds of a wobbling row (314 to 320 bytes) it would expand the copy into
// a rep movs, which is slow to start.
inline void libraryCopy(uint8_t* to, const uint8_t* from, size_t n) {
  asm("" : "+r"(n));
  std::memcpy(to, from, n);
}

constexpr int BLOCK = 16;                   // target columns a byte shuffle makes
constexpr int BLOCKS = osbwidth / BLOCK;    // per row

// The source columns of one zoom window, for every row of it. Made again
// only when the window's width or left edge changes.
struct ZoomColumns {
  bool valid = false;
  uint32_t xstep = 0, x0 = 0;
  uint16_t column[osbwidth];  // source column of each target column
  // Every block of 16 target columns takes its pixels from the 16 source
  // bytes at base[k] (the row's last 16 at most): shuffle[k] picks them.
  bool shuffles = false;
  uint16_t base[BLOCKS];
  alignas(16) uint8_t shuffle[BLOCKS][BLOCK];
};
ZoomColumns columns;

void prepareColumns(uint32_t xstep, uint32_t x0) {
  if (columns.valid && columns.xstep == xstep && columns.x0 == x0) return;
  columns.valid = true;
  columns.xstep = xstep;
  columns.x0 = x0;
  // The same 32-bit accumulation as the pixel walk: column i is
  // (x0 + i x xstep) >> 16, wrapping as it would.
  uint32_t xpos = x0;
  for (int i = 0; i < osbwidth; ++i, xpos += xstep) columns.column[i] = uint16_t(xpos >> 16);
  columns.shuffles = true;
  for (int k = 0; k < BLOCKS; ++k) {
    const int first = columns.column[k * BLOCK];
    const int base = first < osbwidth - BLOCK ? first : osbwidth - BLOCK;
    columns.base[k] = uint16_t(base);
    for (int i = 0; i < BLOCK; ++i) {
      const int offset = columns.column[k * BLOCK + i] - base;
      if (offset < 0 || offset >= BLOCK || first >= osbwidth) columns.shuffles = false;
      columns.shuffle[k][i] = uint8_t(offset & (BLOCK - 1));
    }
  }
}

using ROWMAKER = void (*)(const uint8_t* in, uint8_t* out);

// Rows from the table, a pixel at a time.
void gatherRow(const uint8_t* in, uint8_t* out) {
  const uint16_t* column = columns.column;
  for (int i = 0; i < osbwidth; ++i) out[i] = in[column[i]];
}

// Rows at 1:1 across, from column straightleft on.
uint32_t straightleft = 0;
void straightRow(const uint8_t* in, uint8_t* out) { std::memcpy(out, in + straightleft, osbwidth); }

#ifdef FUSEBRAT_BYTESHUFFLE
// Rows sixteen pixels at a time: one load and one byte shuffle a block.
__attribute__((target("ssse3"))) void shuffleRow(const uint8_t* in, uint8_t* out) {
  for (int k = 0; k < BLOCKS; ++k) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + columns.base[k]));
    const __m128i pick = _mm_load_si128(reinterpret_cast<const __m128i*>(columns.shuffle[k]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k * BLOCK), _mm_shuffle_epi8(pixels, pick));
  }
}

bool canShuffle() {
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  return ssse3;
}
#endif

// The rows of a zoom: a target row whose source row is the one of the row
// above is a copy of that row.
void zoomRows(const uint8_t* source, uint8_t* target, uint32_t ystep, uint32_t y0, ROWMAKER make) {
  uint32_t ypos = y0;
  const uint8_t* last = nullptr;
  const uint8_t* lastout = nullptr;
  for (int j = 0; j < osbheight; ++j, ypos += ystep) {
    const uint8_t* in = source + size_t(ypos >> 16) * osbwidth;
    uint8_t* out = target + j * osbwidth;
    if (in == last) {
      std::memcpy(out, lastout, osbwidth);
    } else {
      make(in, out);
      last = in;
      lastout = out;
    }
  }
}

void zoomBlitWith(const uint8_t* source, uint8_t* target, uint32_t xstep, uint32_t ystep, uint32_t x0,
                  uint32_t y0, bool shuffle) {
  constexpr uint32_t ONE = 65536;
  const uint32_t left = x0 >> 16, top = y0 >> 16;
  if (xstep == ONE && left <= 0xFFFF - (osbwidth - 1)) {
    // 1:1 across: rows are straight copies, and with 1:1 down as well (the
    // default view) the window is one block of the scene.
    if (ystep == ONE && top <= 0xFFFF - (osbheight - 1)) {
      std::memcpy(target, source + size_t(top) * osbwidth + left, OSB_PLANE);
      return;
    }
    straightleft = left;
    zoomRows(source, target, ystep, y0, straightRow);
    return;
  }
  prepareColumns(xstep, x0);
#ifdef FUSEBRAT_BYTESHUFFLE
  if (shuffle && columns.shuffles && canShuffle()) {
    zoomRows(source, target, ystep, y0, shuffleRow);
    return;
  }
#else
  (void)shuffle;
#endif
  zoomRows(source, target, ystep, y0, gatherRow);
}

}  // namespace


void zoomBlit(const uint8_t* source, uint8_t* target, uint32_t xstep, uint32_t ystep, uint32_t x0,
              uint32_t y0) {
  zoomBlitWith(source, target, xstep, ystep, x0, y0, true);
}

void zoomBlitByTable(const uint8_t* source, uint8_t* target, uint32_t xstep, uint32_t ystep, uint32_t x0,
                     uint32_t y0) {
  zoomBlitWith(source, target, xstep, ystep, x0, y0, false);
}

void boozeBlit(const uint8_t* source, uint8_t* target) {
  uint16_t b = boozephase[0], c = boozephase[1], d = boozephase[2];
  boozephase[0] = phase(b + 4);
  boozephase[1] = phase(c + 32);
  boozephase[2] = phase(d - 2);
  for (int j = 0; j < osbheight; ++j) {
    uint8_t* out = target + j * osbwidth;
    const int row = j + boozetable1[b / 2] + boozetable2[d / 2];
    b = phase(b + 2);
    d = phase(d - 6);
    if (row >= osbheight) {
      // The pull reaches below the scene: this line and the rest are black.
      std::memset(out, 0, size_t(osbheight - j) * osbwidth);
      return;
    }
    const int shift = boozetable3[c / 2];
    c = phase(c + 24);
    const uint8_t* in = source + row * osbwidth;
    if (shift < 0) {
      std::memset(out, 0, size_t(-shift));
      libraryCopy(out - shift, in, size_t(osbwidth + shift));
    } else {
      libraryCopy(out, in + shift, size_t(osbwidth - shift));
      std::memset(out + osbwidth - shift, 0, size_t(shift));
    }
  }
}
