// The arena map and its tiles: each cell has a ground part and may have a
// raised part (a wall's front and top) reaching up into the cell above.
#pragma once

#include <cstdint>

#include "game/render/sheetlayout.h"

constexpr int MAXTILES = 50;
constexpr int MAP_WIDTH = sheetlayout::LEVELMAP_W;
constexpr int MAP_HEIGHT = sheetlayout::LEVELMAP_H;
constexpr int MAP_CELLS = MAP_WIDTH * MAP_HEIGHT;
constexpr int CELL_WIDTH = sheetlayout::CELL_W;
constexpr int CELL_ROWS = sheetlayout::CELL_H;

constexpr uint8_t TILE_FLOOR = sheetlayout::TILENR_FLOOR;
constexpr uint8_t TILE_SOLIDWALL = 1;                      // a wall no flame breaks
constexpr uint8_t TILE_WALL = sheetlayout::TILENR_WALL;    // destructible wall
constexpr uint8_t TILE_BLOCK = sheetlayout::TILENR_BLOCK;  // becomes a block object when the arena is drawn

struct TILE {
  uint8_t* gfx;         // top left pixel in TILES1: raised rows, then ground rows
  uint8_t type;         // IMGTYPE_SOLID or IMGTYPE_MASKED: how drawTileUpper copies
  int16_t upperrows;    // U: rows of the raised part, 0 = flat
  int16_t lowerrows;    // L: rows of the ground part
  int16_t upperbottom;  // V: cell row on which the raised part ends
  int16_t width;
  int16_t stride;
};

extern TILE tiles[MAXTILES];
extern uint8_t* levelmap;  // MAP_HEIGHT rows of mapwidth tile numbers
extern int16_t mapwidth;

// Kinds of cell update.
constexpr int16_t CELLUPDATE_CLEAR = 1;  // the cell becomes floor
constexpr int16_t CELLUPDATE_WALL = 2;   // a match's sudden death: the cell becomes wall (tile 1)

struct CELLUPDATE {
  int16_t kind;
  uint8_t* cell;  // in levelmap
  uint8_t* pos;   // the cell's top left pixel in osb
};

// One entry per cell and kind: a cell queued twice in a frame is redrawn
// once (redrawing a cleared cell again changes nothing), so no frame can
// need more entries than there are cells.
constexpr int MAXCELLUPDATES = MAP_CELLS;
extern CELLUPDATE cellupdates[MAXCELLUPDATES];
extern int16_t nrofcellupdates;

// levelmap back to the arena of the level set-up's map (MAP_current, the
// built-in one unless another was applied): a start-up setting of main.
void resetLevelMap();
// Start-up step: fills `tiles` from TILES1.
bool initTiles();
// The whole map into osb; block cells become floor and block objects.
void drawArena();
void drawTile(uint8_t* pos, int t, int dark);
void drawTileUpper(uint8_t* pos, int t, int n);
void addCellUpdate(int16_t kind, uint8_t* cell, uint8_t* pos);
void handleCellUpdates();
// The cleared cells queued so far become floor in levelmap at once (and the
// walls of a match's sudden death walls), in the order they were queued,
// without their redraw (which stays with handleCellUpdates). A network
// game's tick calls it, and fusebrat's: there the map is shared state and
// may not wait for main.
void settleClearedCells();

// The tile number of map cell (q, r); rows below the map count as floor.
inline uint8_t mapTile(int q, int r) {
  return (r >= 0 && r < MAP_HEIGHT && q >= 0 && q < mapwidth) ? levelmap[r * mapwidth + q] : TILE_FLOOR;
}
