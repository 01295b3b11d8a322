#include "game/render/figures.h"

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
uint8_t scratch[SHEET_WIDTH * MAXFIGURE_H];

int16_t validSet(int16_t set) { return set >= 0 && set < NROFFIGURES ? set : 0; }

}  // namespace

const uint8_t* FIGURE_colours(int16_t set) { return tables.colours[validSet(set)]; }

const uint8_t* FIGURE_pixels(const IMAGE* image, int16_t set) {
  set = validSet(set);
  if (set == 0 || image->width > MAXFIGURE_W || image->height > MAXFIGURE_H) return image->gfx;
  const uint8_t* map = tables.colours[set];
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x)
      scratch[y * SHEET_WIDTH + x] = map[image->gfx[y * SHEET_WIDTH + x]];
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
      const uint8_t v = image->gfx[row * SHEET_WIDTH + col];
      if (v && px >= 0 && px < width) picture[py * stride + px] = map[v];
    }
  }
}
