// The players' own colours: players 2 to 4 are drawn as player 1 with their
// suit and cap ramps in place of player 1's (sheetlayout's figure colours),
// the figure, its caught animation and wherever a screen shows it. Player
// objects carry the set in `colourset`; only fusebrat gives one other than 0.
#pragma once

#include <cstdint>

struct IMAGE;

// The colour each art colour becomes for figure colours `set` (0 to 3).
const uint8_t* FIGURE_colours(int16_t set);
// `image` in colours `set`, rows SHEET_WIDTH apart as in a sheet, for the
// blitters (valid until the next call). Set 0 gives the image's own pixels.
const uint8_t* FIGURE_pixels(const IMAGE* image, int16_t set);
// For tests: the plain way, the colours looked up a pixel at a time.
void FIGURE_setPlain(bool plain);
// A masked copy of `image` in colours `set` into a picture of `stride`
// bytes a row at (x, y), clipped to its width and height.
void FIGURE_draw(uint8_t* picture, int stride, int width, int height, int x, int y, const IMAGE* image,
                 int16_t set);
