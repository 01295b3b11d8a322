/*
 * Recolours figures by giving each colour set a 256-entry table that replaces the suit and cap
 * colours and maps the rest to themselves. FIGURE_pixels hands out a whole recoloured image,
 * through a byte shuffle where the processor has it and a plain loop otherwise, while FIGURE_draw
 * maps pixel by pixel straight into a picture. The tables are built at compile time, so no set-up
 * call is needed.
 */
#include "game/render/figures.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "game/render/images.h"
#include "game/render/sheetlayout.h"

namespace {

using namespace sheetlayout;

struct FIGURETABLES {
  uint8_t colours[NROFFIGURES][256];
  constexpr FIGURETABLES() : colours{} {
    for (int f = 0; f < NROFFIGURES; ++f) {
      for (int c = 0; c < 256; ++c) colours[f][c] = uint8_t(c);
      for (int k = 0; k < FIGURE_RAMP; ++k) {
        colours[f][FIGURE_SUIT + k] = figuresuit[f][k];
        colours[f][FIGURE_CAP + k] = figurecap[f][k];
      }
    }
  }
};
constexpr FIGURETABLES tables;

// The largest figure image, in sheet rows.
constexpr int MAXFIGURE_W = 32, MAXFIGURE_H = 32;
// Shared by all calls: the next recoloured image overwrites the last, so a result must be used
// before FIGURE_pixels is called again. Rows are SHEET_WIDTH apart, as in a sheet, so callers need
// only one stride.
uint8_t scratch[SHEET_WIDTH * MAXFIGURE_H];

// A set out of range falls back to set 0 rather than reading beside the tables.
int16_t validSet(int16_t set) { return set >= 0 && set < NROFFIGURES ? set : 0; }

// The colours a set changes are the suit's and the cap's ramps, sixteen in a
// row: a row of a figure is recoloured sixteen pixels at a time by one byte
// shuffle of that stretch of the table.
constexpr int RECOLOURED = 2 * FIGURE_RAMP;
// Checks at compile time that the two ramps fill 16 adjacent entries and nothing else changes;
// otherwise the shuffle isn't used.
constexpr bool oneStretch() {
  for (int f = 0; f < NROFFIGURES; ++f)
    for (int c = 0; c < 256; ++c)
      if ((c < FIGURE_SUIT || c >= FIGURE_SUIT + RECOLOURED) && tables.colours[f][c] != c) return false;
  return RECOLOURED == 16;
}
constexpr bool ONESTRETCH = oneStretch();

void recolourPlain(const IMAGE* image, const uint8_t* map) {
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x)
      scratch[y * SHEET_WIDTH + x] = map[image->gfx[y * SHEET_WIDTH + x]];
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("ssse3"))) void recolourRows(const IMAGE* image, const uint8_t* map) {
  const __m128i stretch = _mm_loadu_si128(reinterpret_cast<const __m128i*>(map + FIGURE_SUIT));
  const __m128i first = _mm_set1_epi8(char(FIGURE_SUIT)), last = _mm_set1_epi8(char(RECOLOURED - 1));
  const int w = image->width;
  for (int y = 0; y < image->height; ++y) {
    // Zero padding lets a width such as 20 be handled as two full blocks of 16.
    alignas(16) uint8_t row[MAXFIGURE_W] = {};
    std::memcpy(row, image->gfx + y * SHEET_WIDTH, size_t(w));
    for (int x = 0; x < w; x += 16) {
      const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(row + x));
      // Colours below the stretch wrap round to large values, so one unsigned comparison rejects
      // both sides.
      const __m128i k = _mm_sub_epi8(v, first);
      // k below 16 (unsigned): a colour of the stretch, taken from it.
      const __m128i in = _mm_cmpeq_epi8(_mm_min_epu8(k, last), k);
      // The shuffle also yields bytes for colours outside the stretch; the mask drops them and
      // keeps v.
      const __m128i mapped = _mm_shuffle_epi8(stretch, k);
      _mm_store_si128(reinterpret_cast<__m128i*>(row + x),
                      _mm_or_si128(_mm_and_si128(in, mapped), _mm_andnot_si128(in, v)));
    }
    std::memcpy(scratch + y * SHEET_WIDTH, row, size_t(w));
  }
}

bool canShuffle() {
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  return ssse3;
}
#endif

bool plainrecolour = false;

}  // namespace

const uint8_t* FIGURE_colours(int16_t set) { return tables.colours[validSet(set)]; }

void FIGURE_setPlain(bool plain) { plainrecolour = plain; }

const uint8_t* FIGURE_pixels(const IMAGE* image, int16_t set) {
  set = validSet(set);
  // Set 0 and images too large for scratch come back as they are in the sheet.
  if (set == 0 || image->width > MAXFIGURE_W || image->height > MAXFIGURE_H) return image->gfx;
  const uint8_t* map = tables.colours[set];
#if defined(__x86_64__) || defined(__i386__)
  if (ONESTRETCH && !plainrecolour && canShuffle()) {
    recolourRows(image, map);
    return scratch;
  }
#endif
  recolourPlain(image, map);
  return scratch;
}

void FIGURE_draw(uint8_t* picture, int stride, int width, int height, int x, int y, const IMAGE* image,
                 int16_t set) {
  if (!image || !image->gfx) return;
  const uint8_t* map = tables.colours[validSet(set)];
  for (int row = 0; row < image->height; ++row) {
    const int py = y + row;
    if (py < 0 || py >= height) continue;
    for (int col = 0; col < image->width; ++col) {
      const int px = x + col;
      // Transparency is decided by the sheet's own colour 0, before mapping.
      const uint8_t v = image->gfx[row * SHEET_WIDTH + col];
      if (v && px >= 0 && px < width) picture[py * stride + px] = map[v];
    }
  }
}
