// The pictures of the map editor's cells, made from the game's own sheets
// (tiles1.pcx, anims.pcx), read as data: each tile and each thing one places
// as a 32 x 32 icon, in the editor's palette with the game's colours put in
// the entries the toolkit does not use.
#pragma once

#include <cstdint>
#include <string>

#include "editor/mapdoc.h"

constexpr int ICON = 32;

struct ICONS {
  uint8_t tiles[MAP_NROFTILES][ICON * ICON];  // opaque
  uint8_t player[ICON * ICON];                // 0: transparent
  uint8_t walker[ICON * ICON];
  uint8_t item[ICON * ICON];
  uint8_t palette[768];  // the editor's palette with the game's colours in it (8-bit values)
};

// Reads the sheets and builds the icons on top of `editorpalette` (768
// bytes as the editor's PCX gives them). false and why in `error`.
bool ICONS_load(ICONS& icons, const uint8_t* editorpalette, std::string& error);

// Draws a 32 x 32 icon with its top left at (x, y); masked: 0 leaves the
// screen as it is. Rows outside [clipy1, clipy2] are not drawn.
void ICONS_draw(const uint8_t* icon, int16_t x, int16_t y, bool masked, int16_t clipy1, int16_t clipy2);
