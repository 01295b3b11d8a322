/*
 * Keeps the arena's map of tile numbers and paints it into osb, whole at first and then cell by
 * cell. initTiles must fill the tile table before drawArena paints the map, top row first, so that
 * a raised part covers the cell above it. Later changes are queued by addCellUpdate;
 * settleClearedCells writes them to the map alone, while handleCellUpdates writes and redraws
 * them.
 */
#include "game/render/tiles.h"

#include <cstring>

#include "game/settings.h"
#include "game/maps/map.h"
#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/render/palette.h"
#include "game/render/pixelrows.h"
#include "game/render/sheetlayout.h"
#include "game/render/sheets.h"
#include "game/world/setup.h"
#include "pc/pc.h"

TILE tiles[MAXTILES];
int16_t mapwidth = MAP_WIDTH;
CELLUPDATE cellupdates[MAXCELLUPDATES];
int16_t nrofcellupdates = 0;

namespace {

// The map the game plays on; drawing and explosions change it.
uint8_t arena[MAP_CELLS];

// Fills the arena during static initialisation, before main runs.
struct ArenaInit {
  ArenaInit() { std::memcpy(arena, MAP_current().tiles, sizeof arena); }
} arenainit;

// Cells of rows 1 to 16 and columns 1 to 18 can be dark; the outer ring never.
bool innerCell(int q, int r) { return r >= 1 && r <= MAP_HEIGHT - 2 && q >= 1 && q <= MAP_WIDTH - 2; }

}  // namespace

uint8_t* levelmap = arena;

// Restores pointer and width together, since a cell is found at r * mapwidth + q.
void resetLevelMap() {
  static_assert(sizeof arena == sizeof MAP_current().tiles);
  std::memcpy(arena, MAP_current().tiles, sizeof arena);
  levelmap = arena;
  mapwidth = MAP_WIDTH;
}

bool initTiles() {
  pc::puts("initTiles()");
  pc::flush();
  // Tile numbers without a layout keep zero rows, so drawing them touches neither gfx nor the
  // target.
  for (TILE& t : tiles) t = TILE{nullptr, IMGTYPE_SOLID, 0, 0, 0, 0, 0};
  int n = 0;
  for (const sheetlayout::TILELAYOUT& d : sheetlayout::tilelayouts) {
    // A layout's position in the list is its tile number; the list may hold at most MAXTILES.
    TILE& t = tiles[n++];
    t.gfx = TILES1 + d.y * SHEET_WIDTH + d.x;
    t.type = d.type == sheetlayout::SOLID ? IMGTYPE_SOLID : IMGTYPE_MASKED;
    t.upperrows = d.upperrows;
    t.lowerrows = d.lowerrows;
    t.upperbottom = d.upperbottom;
    t.width = CELL_WIDTH;
    t.stride = SHEET_WIDTH;
  }
  pc::puts(": 10 tiles initialized\n");  // the text is fixed, whatever the count
  pc::flush();
  return true;
}

void drawTile(uint8_t* pos, int t, int dark) {
  const TILE& tile = tiles[t];
  const int U = tile.upperrows;
  const uint8_t* src = tile.gfx;
  uint8_t* dst = pos;
  const bool darken = darkmode && dark;
  if (U > 0) {
    // The last raised row lands on cell row V. With U = 12 and V = 3 drawing starts 8 rows above
    // pos, and the ground rows follow from cell row 4.
    dst = pos - (U - tile.upperbottom - 1) * osbwidth;
    uint8_t shade = 0;
    for (int k = 0; k < U; ++k, src += tile.stride, dst += osbwidth) {
      // Only the lowest darkrows raised rows are shaded: with U = 10 and darkrows = 4, rows 6 to
      // 9.
      if (darken && U - k <= darkrows) shade = DARKBIT;
      pixelrows::maskRow(dst, src, CELL_WIDTH, shade);
    }
  }
  const uint8_t shade = darken ? DARKBIT : 0;
  for (int k = 0; k < tile.lowerrows; ++k, src += tile.stride, dst += osbwidth)
    for (int i = 0; i < CELL_WIDTH; ++i) dst[i] = uint8_t(src[i] | shade);
}

// Draws the top n raised rows, unshaded; pos is the tile's own cell, not the one it reaches into.
void drawTileUpper(uint8_t* pos, int t, int n) {
  const TILE& tile = tiles[t];
  const int U = tile.upperrows;
  if (U <= 0) return;
  if (n > U) n = U;
  const uint8_t* src = tile.gfx;
  uint8_t* dst = pos - (U - tile.upperbottom - 1) * osbwidth;
  for (int k = 0; k < n; ++k, src += tile.stride, dst += osbwidth) {
    if (tile.type == IMGTYPE_SOLID)
      pixelrows::copyRow(dst, src, CELL_WIDTH);
    else
      pixelrows::maskRow(dst, src, CELL_WIDTH, 0);
  }
}

void drawArena() {
  for (int r = 0; r < MAP_HEIGHT; ++r) {
    for (int q = 0; q < MAP_WIDTH; ++q) {
      int dark = darkmode && innerCell(q, r) ? 1 : 0;
      uint8_t* cell = &levelmap[r * mapwidth + q];
      uint8_t* pos = osb + (r * CELL_ROWS) * osbwidth + q * CELL_WIDTH;
      if (*cell == TILE_BLOCK) {
        drawTile(pos, TILE_FLOOR, dark);
        *cell = TILE_FLOOR;
        addBlock(int16_t(q * CELL_WIDTH), int16_t(r * CELL_ROWS));
      } else {
        drawTile(pos, *cell, dark);
      }
    }
  }
}

void addCellUpdate(int16_t kind, uint8_t* cell, uint8_t* pos) {
  for (int i = 0; i < nrofcellupdates; ++i)
    if (cellupdates[i].cell == cell && cellupdates[i].kind == kind) return;
  if (nrofcellupdates >= MAXCELLUPDATES) return;  // unreachable: one entry per cell and kind
  cellupdates[nrofcellupdates++] = CELLUPDATE{kind, cell, pos};
}

void settleClearedCells() {
  for (int i = 0; i < nrofcellupdates; ++i) {
    // A cell queued under both kinds ends as the kind queued last.
    if (cellupdates[i].kind == CELLUPDATE_CLEAR) *cellupdates[i].cell = TILE_FLOOR;
    if (cellupdates[i].kind == CELLUPDATE_WALL) *cellupdates[i].cell = TILE_SOLIDWALL;
  }
}

// Reads the map rows above and below, so a queued cell needs a neighbour on both sides. The queue
// is not emptied here.
void handleCellUpdates() {
  for (int i = 0; i < nrofcellupdates; ++i) {
    const CELLUPDATE& u = cellupdates[i];
    if (u.kind == CELLUPDATE_WALL) {
      // The wall with its raised part over the cell above, and whatever the
      // cell below raises in front of it.
      *u.cell = TILE_SOLIDWALL;
      drawTile(u.pos, TILE_SOLIDWALL, 1);
      const int below = *(u.cell + mapwidth);
      if (tiles[below].upperrows > 0) drawTileUpper(u.pos + CELL_ROWS * osbwidth, below, 9);
      continue;
    }
    if (u.kind != CELLUPDATE_CLEAR) continue;
    *u.cell = TILE_FLOOR;
    // The cell above comes first, to wipe off the raised part of the vanished tile; the floor and
    // the raised part from below then go over it.
    drawTile(u.pos - CELL_ROWS * osbwidth, *(u.cell - mapwidth), 1);
    drawTile(u.pos, TILE_FLOOR, 1);
    int below = *(u.cell + mapwidth);
    if (tiles[below].upperrows > 0) drawTileUpper(u.pos + CELL_ROWS * osbwidth, below, 9);
  }
}
