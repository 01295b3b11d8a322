// Tile geometry, dark cells, the arena, and cell redraws.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/render/palette.h"
#include "game/render/tiles.h"
#include "tests/render/render_test.h"

using namespace rendertest;

namespace {
constexpr uint8_t BACKGROUND = 0;

// The source pixel of tile t's row k, column i in TILES1.
uint8_t tilePixel(int t, int k, int i) {
  const sheetlayout::TILELAYOUT& l = sheetlayout::tilelayouts[t];
  return sheetPixel(sheetlayout::SHEET_TILES1, l.x + i, l.y + k);
}
}  // namespace

class Tiles : public PictureTest {
 protected:
  // The screen rows (first, last) that drawing tile t at cell row r wrote to
  // in column 16 q, and checks the pixels against the tile with or without
  // DARKBIT on every row.
  void expectTileAt(int t, int q, int r, int darkfrom) {
    const TILE& tile = tiles[t];
    const int U = tile.upperrows, V = tile.upperbottom;
    const int top = U > 0 ? 11 * r - (U - V - 1) : 11 * r;
    for (int k = 0; k < U + tile.lowerrows; ++k)
      for (int i = 0; i < 16; ++i) {
        uint8_t want = uint8_t(tilePixel(t, k, i) | (k >= darkfrom ? DARKBIT : 0));
        ASSERT_EQ(scene(16 * q + i, top + k), want) << "tile " << t << " row " << k << " col " << i;
      }
  }
  // Rows of column x that hold something other than BACKGROUND.
  std::pair<int, int> writtenRows(int x) {
    int first = -1, last = -1;
    for (int y = 0; y < osbheight; ++y)
      if (scene(x, y) != BACKGROUND) {
        if (first < 0) first = y;
        last = y;
      }
    return {first, last};
  }
};

TEST_F(Tiles, InitTilesDefinesTheTableFromTiles1) {
  EXPECT_EQ(tiles[1].gfx, TILES1 + 16);
  EXPECT_EQ(tiles[11].gfx, TILES1 + 170 * 320 + 25);
  EXPECT_EQ(tiles[3].type, IMGTYPE_MASKED);
  EXPECT_EQ(tiles[9].upperrows, 17);
  EXPECT_EQ(tiles[10].lowerrows, 11);
  for (int t = 0; t < 15; ++t) {
    EXPECT_EQ(tiles[t].width, 16);
    EXPECT_EQ(tiles[t].stride, 320);
  }
  EXPECT_EQ(tiles[15].upperrows, 0);
  EXPECT_EQ(tiles[49].type, IMGTYPE_SOLID);
}

TEST_F(Tiles, Geometry) {
  struct Case {
    int t, q, r;
    int first, last;  // screen rows written
  };
  const Case cases[] = {
      {0, 4, 5, 55, 65},    // floor fills its own cell exactly
      {1, 3, 7, 68, 87},    // wall: 16 raised rows from 11 r - 9, then 4 ground rows
      {10, 0, 6, 66, 77},   // border: one raised row at 11 r, 11 ground rows after it
      {9, 19, 17, 177, 197},  // bottom corner: 17 raised rows
  };
  for (const Case& c : cases) {
    std::memset(osb, BACKGROUND, OSB_PLANE);
    drawTile(osb + 11 * c.r * 320 + 16 * c.q, c.t, 0);
    auto [first, last] = writtenRows(16 * c.q);
    EXPECT_EQ(first, c.first) << "tile " << c.t;
    EXPECT_EQ(last, c.last) << "tile " << c.t;
    if (c.q < 19) {
      EXPECT_EQ(writtenRows(16 * c.q + 16).first, -1) << "16 pixels wide";
    }
    if (c.q > 0) {
      EXPECT_EQ(writtenRows(16 * c.q - 1).first, -1) << "16 pixels wide";
    }
    expectTileAt(c.t, c.q, c.r, 1000);
  }
}

TEST_F(Tiles, DarkRowsOnlyWithDarkmodeAndDark) {
  const int q = 3, r = 7;
  uint8_t* pos = osb + 11 * r * 320 + 16 * q;
  // Inner cell in darkmode: the last 6 raised rows (11 r + 1 .. 11 r + 6)
  // and all 4 ground rows.
  darkmode = 1;
  drawTile(pos, 1, 1);
  expectTileAt(1, q, r, 10);
  EXPECT_EQ(scene(16 * q, 11 * r) & DARKBIT, 0);
  EXPECT_NE(scene(16 * q, 11 * r + 1) & DARKBIT, 0);
  // Not dark when asked without dark, or without darkmode.
  drawTile(pos, 1, 0);
  expectTileAt(1, q, r, 1000);
  darkmode = 0;
  drawTile(pos, 1, 1);
  expectTileAt(1, q, r, 1000);
  // A floor tile's ground is dark from its first row.
  darkmode = 1;
  drawTile(pos, 0, 1);
  expectTileAt(0, q, r, 0);
}

TEST_F(Tiles, RaisedPartIsDrawnMaskedGroundOpaque) {
  const int q = 5, r = 5;
  uint8_t* pos = osb + 11 * r * 320 + 16 * q;
  const int top = 11 * r - 9;
  std::memset(osb, 0x33, OSB_PLANE);
  // A zero in the raised part leaves the scene; a zero in the ground is written.
  uint8_t* src = tiles[1].gfx;
  uint8_t keepraised = src[2 * 320 + 5], keepground = src[17 * 320 + 5];
  src[2 * 320 + 5] = 0;
  src[17 * 320 + 5] = 0;
  drawTile(pos, 1, 0);
  EXPECT_EQ(scene(16 * q + 5, top + 2), 0x33);
  EXPECT_EQ(scene(16 * q + 5, top + 17), 0);
  src[2 * 320 + 5] = keepraised;
  src[17 * 320 + 5] = keepground;
}

TEST_F(Tiles, DrawTileUpperCopiesTheFirstRowsWithoutDark) {
  const int q = 6, r = 9;
  uint8_t* pos = osb + 11 * r * 320 + 16 * q;
  const int top = 11 * r - 9;
  std::memset(osb, BACKGROUND, OSB_PLANE);
  darkmode = 1;
  drawTileUpper(pos, 1, 4);
  EXPECT_EQ(writtenRows(16 * q), std::make_pair(top, top + 3));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(scene(16 * q + 7, top + k), tilePixel(1, k, 7));
  // n is limited to U; a flat tile draws nothing.
  std::memset(osb, BACKGROUND, OSB_PLANE);
  drawTileUpper(pos, 1, 50);
  EXPECT_EQ(writtenRows(16 * q), std::make_pair(top, top + 15));
  std::memset(osb, BACKGROUND, OSB_PLANE);
  drawTileUpper(pos, 0, 9);
  EXPECT_EQ(writtenRows(16 * q).first, -1);
}

TEST_F(Tiles, DrawTileUpperCopiesZerosOfSolidTilesOnly) {
  // Tile 1 is solid, tile 3 masked: a 0 in the raised part is written for
  // the one and leaves the scene for the other.
  struct Case {
    int t;
    uint8_t want;
  };
  const Case cases[] = {{1, 0}, {3, 0x33}};
  const int q = 4, r = 7;
  uint8_t* pos = osb + 11 * r * 320 + 16 * q;
  const int top = 11 * r - 9;
  for (const Case& c : cases) {
    ASSERT_EQ(tiles[c.t].upperrows, 16);
    std::memset(osb, 0x33, OSB_PLANE);
    uint8_t* src = tiles[c.t].gfx + 1 * 320 + 6;
    const uint8_t keep = *src;
    *src = 0;
    drawTileUpper(pos, c.t, 3);
    *src = keep;
    EXPECT_EQ(scene(16 * q + 6, top + 1), c.want) << "tile " << c.t;
    EXPECT_EQ(scene(16 * q + 7, top + 1), tilePixel(c.t, 1, 7)) << "tile " << c.t;
    EXPECT_EQ(scene(16 * q + 7, top + 3), 0x33) << "tile " << c.t << ": only 3 rows";
  }
}

TEST_F(Tiles, ArenaDarkOnlyInInnerCellsAndBlocksBecomeFloor) {
  resetLevelMap();
  darkmode = 1;
  drawArena();
  int blocks = 0;
  for (int r = 0; r < MAP_HEIGHT; ++r)
    for (int q = 0; q < MAP_WIDTH; ++q) {
      EXPECT_NE(levelmap[r * MAP_WIDTH + q], TILE_BLOCK);
      if (sheetlayout::builtinlevelmap[r * MAP_WIDTH + q] == TILE_BLOCK) ++blocks;
    }
  EXPECT_EQ(blocks, 9);
  // Ground rows: dark in inner cells only. Row 0 is floor; row 17 and the
  // side columns are border and corner tiles. Where the raised part of the
  // cell below covers a cell's ground, that cell is not seen.
  int looked = 0;
  for (int r = 0; r < MAP_HEIGHT; ++r)
    for (int q = 0; q < MAP_WIDTH; ++q) {
      const TILE& t = tiles[levelmap[r * MAP_WIDTH + q]];
      int groundrow = 11 * r + (t.upperrows > 0 ? t.upperbottom + 1 : 0);
      if (r + 1 < MAP_HEIGHT) {
        const TILE& below = tiles[levelmap[(r + 1) * MAP_WIDTH + q]];
        if (below.upperrows > 0 && groundrow >= 11 * (r + 1) - (below.upperrows - below.upperbottom - 1))
          continue;
      }
      ++looked;
      bool inner = r >= 1 && r <= 16 && q >= 1 && q <= 18;
      EXPECT_EQ((scene(16 * q + 8, groundrow) & DARKBIT) != 0, inner) << q << "," << r;
    }
  EXPECT_GT(looked, 200);
  // A former block cell is floor now.
  EXPECT_EQ(scene(16 * 2 + 3, 11 * 5 + 4), uint8_t(tilePixel(0, 4, 3) | DARKBIT));
}

TEST_F(Tiles, ClearingAWallRedrawsAboveAndGivesTheWallBelowItsTop) {
  resetLevelMap();
  darkmode = 1;
  drawArena();
  // Cell (3, 2) is a destructible wall; above it a wall, below it a wall.
  const int q = 3, r = 2;
  ASSERT_EQ(levelmap[r * 20 + q], TILE_WALL);
  uint8_t* pos = osb + 11 * r * 320 + 16 * q;
  nrofcellupdates = 0;
  addCellUpdate(CELLUPDATE_CLEAR, &levelmap[r * 20 + q], pos);
  handleCellUpdates();
  EXPECT_EQ(levelmap[r * 20 + q], TILE_FLOOR);
  // The cell itself: dark floor, in the two rows the wall below leaves free.
  for (int k = 0; k < 2; ++k) EXPECT_EQ(scene(16 * q + 1, 11 * r + k), uint8_t(tilePixel(0, k, 1) | DARKBIT));
  // The top 9 rows of the wall below (cell (3, 3), tile 1) reach into the
  // cleared cell's rows 2 .. 10 again, without the dark bit.
  ASSERT_EQ(levelmap[3 * 20 + q], 1);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(scene(16 * q + 4, 11 * 3 - 9 + k), tilePixel(1, k, 4)) << k;
  // The cell above (3, 1) was redrawn from its own tile: its ground rows are
  // those of tile 1, dark.
  for (int k = 16; k < 20; ++k)
    EXPECT_EQ(scene(16 * q + 4, 11 * 1 - 9 + k), uint8_t(tilePixel(1, k, 4) | DARKBIT)) << k;
}

// Settling opens the map at once and leaves the redraw to main: the scene
// keeps the wall until handleCellUpdates, which then draws the same as
// without settling.
TEST_F(Tiles, SettlingOpensTheMapBeforeMainRedraws) {
  resetLevelMap();
  darkmode = 1;
  drawArena();
  const int q = 3, r = 2;
  ASSERT_EQ(levelmap[r * 20 + q], TILE_WALL);
  uint8_t* pos = osb + 11 * r * 320 + 16 * q;
  std::vector<uint8_t> unsettled;
  for (bool settle : {false, true}) {
    resetLevelMap();
    drawArena();
    const std::vector<uint8_t> before(osb, osb + 320 * 200);
    const uint8_t neighbour = levelmap[r * 20 + q + 1];
    nrofcellupdates = 0;
    addCellUpdate(CELLUPDATE_CLEAR, &levelmap[r * 20 + q], pos);
    addCellUpdate(0x7F, &levelmap[r * 20 + q + 1], pos + 16);  // a kind of no meaning: nothing
    if (settle) {
      settleClearedCells();
      EXPECT_EQ(levelmap[r * 20 + q], TILE_FLOOR);
      EXPECT_EQ(levelmap[r * 20 + q + 1], neighbour);
      EXPECT_TRUE(std::equal(before.begin(), before.end(), osb)) << "settling draws nothing";
    }
    handleCellUpdates();
    EXPECT_EQ(levelmap[r * 20 + q], TILE_FLOOR);
    if (!settle) unsettled.assign(osb, osb + 320 * 200);
    else EXPECT_TRUE(std::equal(unsettled.begin(), unsettled.end(), osb)) << "main's redraw is the same";
  }
}

TEST_F(Tiles, MoreThan50CellUpdatesAreAllRedrawn) {
  // 70 distinct cells, each queued twice: one entry each, every cell redrawn.
  resetLevelMap();
  darkmode = 0;
  drawArena();
  std::vector<int> cells;
  for (int r = 2; r <= 15 && cells.size() < 70; ++r)
    for (int q = 1; q <= 18 && cells.size() < 70; ++q) cells.push_back(r * 20 + q);
  nrofcellupdates = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int c : cells) {
      levelmap[c] = TILE_WALL;
      addCellUpdate(CELLUPDATE_CLEAR, &levelmap[c], osb + 11 * (c / 20) * 320 + 16 * (c % 20));
    }
  EXPECT_EQ(nrofcellupdates, 70);
  handleCellUpdates();
  for (int c : cells) EXPECT_EQ(levelmap[c], TILE_FLOOR) << c;
  // The last cell queued was redrawn as floor (its ground pixels are floor's).
  int c = cells.back();
  EXPECT_EQ(scene(16 * (c % 20) + 2, 11 * (c / 20) + 10), tilePixel(0, 10, 2));
  // A list of every cell of the map still fits.
  nrofcellupdates = 0;
  for (int i = 0; i < MAP_CELLS; ++i) addCellUpdate(CELLUPDATE_CLEAR, &levelmap[i], osb);
  EXPECT_EQ(nrofcellupdates, MAP_CELLS);
  nrofcellupdates = 0;
}
