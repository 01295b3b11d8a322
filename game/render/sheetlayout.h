// Where every image, tile, glyph, icon, light and cloud lies in the four
// graphics sheets. The game builds `images` and `tiles` from these tables and
// the art generator draws into exactly these rectangles, so the two cannot
// drift apart. Numbers only: no game state, no pointers.
#pragma once

#include <cstdint>

namespace sheetlayout {

// Sheets, in loading order.
constexpr int SHEET_TILES1 = 0;
constexpr int SHEET_TILES2 = 1;
constexpr int SHEET_ANIMS = 2;
constexpr int SHEET_TOONS = 3;
constexpr int NROFSHEETS = 4;
constexpr char sheetfilenames[NROFSHEETS][12] = {"tiles1.pcx", "tiles2.pcx", "anims.pcx", "toons.pcx"};

constexpr int SHEET_W = 320;
constexpr int SHEET_H = 200;

// Image types, the values of IMGTYPE_SOLID and IMGTYPE_MASKED.
constexpr uint8_t SOLID = 1;   // every pixel copied; exactly 16 wide
constexpr uint8_t MASKED = 2;  // pixel 0 is transparent

// Footprint field not given by the table: the image's own width applies.
constexpr int16_t NOTGIVEN = -1;

// Special pixel values.
constexpr uint8_t BLOCK_SEETHROUGH = 255;  // block pixels that show the floor in grey
constexpr uint8_t LIGHT_PIXEL = 0x80;      // lights and cloud shadows: OR-ed into the scene

struct RECT {
  int8_t sheet;
  int16_t x, y, width, height;
};

struct IMAGELAYOUT {
  int16_t index;  // into `images`
  int8_t sheet;
  int16_t x, y, width, height;
  uint8_t type;
  int16_t footwidth, footleft, footright;  // NOTGIVEN where the table gives none
};

namespace detail {
constexpr IMAGELAYOUT img(int16_t i, int8_t s, int16_t x, int16_t y, int16_t w, int16_t h,
                          uint8_t t = MASKED, int16_t fw = NOTGIVEN, int16_t fl = NOTGIVEN,
                          int16_t fr = NOTGIVEN) {
  return {i, s, x, y, w, h, t, fw, fl, fr};
}
constexpr int8_t T1 = SHEET_TILES1, T2 = SHEET_TILES2, AN = SHEET_ANIMS, TO = SHEET_TOONS;
}  // namespace detail

// Every defined image, by index. Indices not listed are never defined.
constexpr IMAGELAYOUT imagelayouts[] = {
    // Player images in TILES1 (0 is a new player's first image; 2, 3, 4, 8 unused by the game).
    detail::img(0, detail::T1, 29, 41, 16, 24),
    detail::img(2, detail::T1, 46, 41, 16, 24),
    detail::img(3, detail::T1, 85, 41, 16, 24),
    detail::img(4, detail::T1, 63, 41, 16, 24),
    detail::img(8, detail::T1, 43, 75, 16, 24),
    // Normal bomb, pulsing.
    detail::img(1, detail::T1, 115, 40, 16, 14),
    detail::img(5, detail::T1, 132, 41, 16, 14),
    detail::img(6, detail::T1, 148, 41, 16, 14),
    detail::img(7, detail::T1, 164, 41, 16, 14),
    // Flame segments.
    detail::img(9, detail::T1, 143, 119, 16, 11),
    detail::img(10, detail::T1, 111, 71, 16, 16, SOLID),
    detail::img(11, detail::T1, 127, 71, 16, 16, SOLID),
    detail::img(12, detail::T1, 95, 71, 16, 16),
    detail::img(13, detail::T1, 143, 97, 16, 11, SOLID),
    detail::img(14, detail::T1, 143, 108, 16, 11, SOLID),
    detail::img(15, detail::T1, 95, 87, 16, 16, SOLID),
    detail::img(16, detail::T1, 111, 87, 16, 16, SOLID),
    detail::img(17, detail::T1, 127, 87, 16, 16),
    detail::img(18, detail::T1, 143, 61, 16, 11),
    detail::img(19, detail::T1, 143, 72, 16, 11, SOLID),
    detail::img(20, detail::T1, 143, 83, 16, 11, SOLID),
    detail::img(21, detail::T1, 161, 72, 16, 16, SOLID),
    detail::img(22, detail::T1, 252, 52, 16, 11),
    detail::img(23, detail::T1, 252, 63, 16, 11, SOLID),
    detail::img(24, detail::T1, 252, 74, 16, 11, SOLID),
    detail::img(25, detail::T1, 252, 112, 16, 11),
    detail::img(26, detail::T1, 252, 101, 16, 11, SOLID),
    detail::img(27, detail::T1, 252, 90, 16, 11, SOLID),
    detail::img(28, detail::T1, 216, 71, 16, 16, SOLID),
    detail::img(29, detail::T1, 232, 71, 16, 16, SOLID),
    detail::img(30, detail::T1, 200, 71, 16, 16),
    detail::img(31, detail::T1, 200, 90, 16, 16, SOLID),
    detail::img(32, detail::T1, 216, 90, 16, 16, SOLID),
    detail::img(33, detail::T1, 232, 90, 16, 16),
    detail::img(34, detail::T1, 277, 72, 16, 16, SOLID),
    detail::img(35, detail::T1, 104, 110, 16, 11),
    detail::img(36, detail::T1, 104, 121, 16, 11, SOLID),
    detail::img(37, detail::T1, 104, 132, 16, 11, SOLID),
    detail::img(38, detail::T1, 104, 168, 16, 11),
    detail::img(39, detail::T1, 104, 146, 16, 11, SOLID),
    detail::img(40, detail::T1, 104, 157, 16, 11, SOLID),
    detail::img(41, detail::T1, 67, 127, 16, 16, SOLID),
    detail::img(42, detail::T1, 83, 127, 16, 16, SOLID),
    detail::img(43, detail::T1, 51, 127, 16, 16),
    detail::img(44, detail::T1, 51, 145, 16, 16, SOLID),
    detail::img(45, detail::T1, 67, 145, 16, 16, SOLID),
    detail::img(46, detail::T1, 83, 145, 16, 16),
    detail::img(47, detail::T1, 124, 135, 16, 16, SOLID),
    // Item sparkle.
    detail::img(50, detail::T1, 194, 12, 16, 16),
    detail::img(51, detail::T1, 212, 12, 16, 16),
    detail::img(52, detail::T1, 230, 12, 16, 16),
    detail::img(53, detail::T1, 248, 12, 16, 16),
    detail::img(54, detail::T1, 266, 12, 16, 16),
    detail::img(55, detail::T1, 284, 12, 16, 16),
    detail::img(56, detail::T1, 303, 12, 16, 16),
    detail::img(57, detail::T1, 194, 31, 16, 16),
    detail::img(150, detail::T1, 212, 31, 16, 16),
    detail::img(151, detail::T1, 230, 31, 16, 16),
    detail::img(152, detail::T1, 248, 31, 16, 16),
    detail::img(153, detail::T1, 266, 31, 16, 16),
    detail::img(154, detail::T1, 284, 31, 16, 16),
    detail::img(155, detail::T1, 303, 31, 16, 16),
    detail::img(156, detail::T1, 194, 50, 16, 16),
    // Remote-control bomb.
    detail::img(60, detail::T1, 30, 25, 16, 14),
    detail::img(61, detail::T1, 48, 25, 16, 14),
    detail::img(62, detail::T1, 66, 25, 16, 14),
    detail::img(63, detail::T1, 84, 25, 16, 14),
    detail::img(64, detail::T1, 102, 25, 16, 14),
    detail::img(65, detail::T1, 120, 25, 16, 14),
    // Block: whole, cracked, broken.
    detail::img(66, detail::T1, 78, 171, 16, 12),
    detail::img(67, detail::T1, 124, 170, 16, 12),
    detail::img(68, detail::T1, 3, 171, 16, 12),
    // Watch bomb: four looks, then arming.
    detail::img(69, detail::AN, 7, 80, 16, 14),
    detail::img(70, detail::AN, 43, 105, 16, 14),
    detail::img(71, detail::AN, 22, 121, 16, 14),
    detail::img(72, detail::AN, 43, 121, 16, 14),
    detail::img(73, detail::AN, 25, 80, 16, 14),
    detail::img(74, detail::AN, 43, 80, 16, 14),
    detail::img(75, detail::AN, 61, 80, 16, 14),
    // Lights: bomb glow, wide flame glow, tall flame glow.
    detail::img(80, detail::T2, 0, 0, 16, 16),
    detail::img(81, detail::T2, 17, 0, 16, 16),
    detail::img(82, detail::T2, 44, 0, 22, 11),
    detail::img(83, detail::T2, 74, 0, 22, 11),
    detail::img(86, detail::T2, 110, 0, 16, 22),
    detail::img(87, detail::T2, 130, 0, 16, 22),
    // The walker.
    detail::img(90, detail::AN, 236, 73, 16, 25),
    detail::img(91, detail::AN, 272, 73, 16, 25),
    detail::img(92, detail::AN, 236, 101, 16, 25),
    detail::img(93, detail::AN, 272, 101, 16, 25),
    detail::img(94, detail::AN, 233, 129, 20, 25),
    detail::img(95, detail::AN, 269, 129, 20, 25),
    detail::img(96, detail::AN, 233, 157, 20, 25, MASKED, NOTGIVEN, 3, 17),
    detail::img(97, detail::AN, 269, 157, 20, 25, MASKED, NOTGIVEN, 3, 17),
    // Player standing right, walking right.
    detail::img(100, detail::TO, 118, 69, 18, 25, MASKED, 16),
    detail::img(101, detail::TO, 5, 34, 18, 25, MASKED, 16),
    detail::img(102, detail::TO, 31, 34, 18, 25, MASKED, 16),
    detail::img(103, detail::TO, 58, 34, 18, 25, MASKED, 16),
    detail::img(104, detail::TO, 84, 34, 18, 25, MASKED, 16),
    detail::img(105, detail::TO, 110, 34, 18, 25, MASKED, 16),
    detail::img(106, detail::TO, 136, 34, 18, 25, MASKED, 16),
    detail::img(107, detail::TO, 163, 34, 18, 25, MASKED, 16),
    detail::img(108, detail::TO, 188, 34, 18, 25, MASKED, 16),
    detail::img(109, detail::TO, 214, 34, 18, 25, MASKED, 16),
    detail::img(110, detail::TO, 240, 34, 18, 25, MASKED, 16),
    detail::img(111, detail::TO, 266, 34, 18, 25, MASKED, 16),
    // Player facing up (standing and walking).
    detail::img(116, detail::TO, 161, 69, 16, 25),
    // Player standing left, walking left.
    detail::img(120, detail::TO, 181, 69, 18, 25),
    detail::img(121, detail::TO, 7, 3, 18, 25),
    detail::img(122, detail::TO, 33, 3, 18, 25),
    detail::img(123, detail::TO, 59, 3, 18, 25),
    detail::img(124, detail::TO, 85, 3, 18, 25),
    detail::img(125, detail::TO, 110, 3, 18, 25),
    detail::img(126, detail::TO, 137, 3, 18, 25),
    detail::img(127, detail::TO, 163, 3, 18, 25),
    detail::img(128, detail::TO, 189, 3, 18, 25),
    detail::img(129, detail::TO, 215, 3, 18, 25),
    detail::img(130, detail::TO, 242, 3, 18, 25),
    detail::img(131, detail::TO, 268, 3, 18, 25),
    // Player standing down, walking down.
    detail::img(135, detail::TO, 138, 69, 16, 25),
    detail::img(136, detail::TO, 23, 74, 16, 25),
    detail::img(137, detail::TO, 42, 74, 16, 25),
    detail::img(138, detail::TO, 61, 74, 16, 25),
    detail::img(139, detail::TO, 80, 74, 16, 25),
    detail::img(140, detail::TO, 4, 103, 16, 25),
    detail::img(141, detail::TO, 23, 103, 16, 25),
    detail::img(142, detail::TO, 42, 103, 16, 25),
    detail::img(143, detail::TO, 61, 103, 16, 25),
    // Rain splash.
    detail::img(160, detail::AN, 144, 38, 16, 9),
    detail::img(161, detail::AN, 144, 52, 16, 9),
    detail::img(162, detail::AN, 166, 38, 16, 9),
    detail::img(163, detail::AN, 168, 52, 16, 9),
    detail::img(164, detail::AN, 192, 38, 16, 9),
    // Crumbling wall.
    detail::img(165, detail::TO, 52, 161, 16, 16),
    detail::img(166, detail::TO, 72, 161, 16, 16),
    detail::img(167, detail::TO, 92, 161, 16, 16),
    // A player caught by a flame in a match: struck, scorched, squashed,
    // a heap with the cap on it, smoke, a last wisp.
    detail::img(170, detail::TO, 120, 104, 18, 25),
    detail::img(171, detail::TO, 140, 104, 18, 25),
    detail::img(172, detail::TO, 160, 104, 18, 25),
    detail::img(173, detail::TO, 180, 104, 18, 25),
    detail::img(174, detail::TO, 200, 104, 18, 25),
    detail::img(175, detail::TO, 220, 104, 18, 25),
    // A wall falling into the arena in sudden death: the wall tile's raised
    // part, with a clear pixel around it above and at the sides.
    detail::img(176, detail::TO, 250, 104, 18, 17),
};
constexpr int NROFIMAGELAYOUTS = int(sizeof imagelayouts / sizeof imagelayouts[0]);

// Position in `imagelayouts` of image `index`, or -1 when it is not defined.
constexpr int findImageLayout(int index) {
  for (int i = 0; i < NROFIMAGELAYOUTS; i++)
    if (imagelayouts[i].index == index) return i;
  return -1;
}

constexpr RECT imageRect(const IMAGELAYOUT& l) { return {l.sheet, l.x, l.y, l.width, l.height}; }

// Flame segments: the images (A, B, C) of each of the 13 flame animations, in
// the order of `flameanims`: A is shown first and last, B and C alternate.
constexpr int NROFFLAMEKINDS = 13;
constexpr int16_t flamesegmentimages[NROFFLAMEKINDS][3] = {
    {21, 34, 47},  // centre
    {19, 23, 36},  // up arm, first of a pair
    {20, 24, 37},  // up arm, second
    {18, 22, 35},  // up end
    {13, 26, 39},  // down arm, first
    {14, 27, 40},  // down arm, second
    {9, 25, 38},   // down end
    {10, 28, 41},  // left arm, first
    {11, 29, 42},  // left arm, second
    {12, 30, 43},  // left end
    {15, 31, 44},  // right arm, first
    {16, 32, 45},  // right arm, second
    {17, 33, 46},  // right end
};
enum FLAMEKIND : int {
  FLAME_CENTRE, FLAME_UP_A, FLAME_UP_B, FLAME_UP_END, FLAME_DOWN_A, FLAME_DOWN_B, FLAME_DOWN_END,
  FLAME_LEFT_A, FLAME_LEFT_B, FLAME_LEFT_END, FLAME_RIGHT_A, FLAME_RIGHT_B, FLAME_RIGHT_END,
};

// Arena tiles 0..14, all in TILES1, 16 wide, rows SHEET_W apart: first the U
// raised rows, then the L ground rows; the raised part ends on cell row V.
struct TILELAYOUT {
  int16_t x, y;
  uint8_t type;
  int16_t upperrows, lowerrows, upperbottom;
};
constexpr int TILE_W = 16;
constexpr int NROFTILELAYOUTS = 15;
constexpr TILELAYOUT tilelayouts[NROFTILELAYOUTS] = {
    {0, 0, SOLID, 0, 11, 0},     // floor
    {16, 0, SOLID, 16, 4, 6},    // wall
    {32, 0, SOLID, 16, 4, 6},    // destructible wall
    {48, 0, MASKED, 16, 4, 6},   // spare raised tiles, not in the built-in map
    {64, 0, MASKED, 16, 4, 6},
    {80, 0, MASKED, 16, 4, 6},
    {96, 0, MASKED, 16, 4, 6},
    {112, 0, SOLID, 16, 4, 6},
    {128, 0, MASKED, 16, 4, 6},
    {144, 0, SOLID, 17, 4, 6},   // bottom corners
    {160, 0, SOLID, 1, 11, 0},   // left and right border
    {25, 170, SOLID, 16, 4, 6},  // first cell of a run
    {41, 170, SOLID, 16, 4, 6},  // block cell (a block object stands there)
    {57, 170, SOLID, 16, 4, 6},  // last cell of a run
    {3, 24, SOLID, 16, 4, 6},    // inside a run
};
constexpr RECT tileRect(const TILELAYOUT& t) {
  return {SHEET_TILES1, t.x, t.y, TILE_W, int16_t(t.upperrows + t.lowerrows)};
}

// Tile numbers with a meaning of their own in the map.
constexpr uint8_t TILENR_FLOOR = 0;
constexpr uint8_t TILENR_WALL = 2;
constexpr uint8_t TILENR_BLOCK = 12;

// The built-in arena, 20 cells by 18 rows, row by row.
constexpr int LEVELMAP_W = 20;
constexpr int LEVELMAP_H = 18;
constexpr int CELL_W = 16;
constexpr int CELL_H = 11;
constexpr uint8_t builtinlevelmap[LEVELMAP_W * LEVELMAP_H] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    10, 1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  10,
    10, 0,  1,  2,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  10,
    10, 1,  2,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  10,
    10, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  10,
    10, 11, 12, 14, 12, 13, 0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  10,
    10, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  10,
    10, 1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  10,
    10, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  10,
    10, 11, 12, 14, 12, 14, 0,  14, 12, 14, 12, 14, 12, 14, 12, 14, 12, 13, 0,  10,
    10, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  10,
    10, 1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  10,
    10, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  10,
    10, 1,  2,  1,  2,  1,  2,  1,  2,  1,  0,  1,  2,  1,  2,  1,  2,  1,  0,  10,
    10, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  10,
    10, 1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  10,
    10, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  10,
    9,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  9,
};

// Big font of the text effects: 16 x 16 masked glyphs in TILES1, eight a row.
constexpr char bigfontchars[] = "abcdefghijklmnopqrstuvwxyz !";
constexpr int BIGFONT_NROFGLYPHS = 28;
constexpr int BIGFONT_SIZE = 16;
constexpr RECT bigFontGlyph(int g) {
  return {SHEET_TILES1, int16_t(173 + 17 * (g % 8)), int16_t(132 + 17 * (g / 8)), BIGFONT_SIZE,
          BIGFONT_SIZE};
}

// Small font of the counters: 6 wide, up to 8 rows, set 7 apart, in TILES2.
// The marks after the space are the title menu's (values, paths, arrows).
constexpr char smallfontchars[] = "abcdefghijklmnopqrstuvwxyz0123456789! .:-/<>_";
constexpr int SMALLFONT_NROFGLYPHS = 45;
constexpr int SMALLFONT_W = 6;
constexpr int SMALLFONT_H = 8;
constexpr int SMALLFONT_ADVANCE = 7;
constexpr RECT smallFontGlyph(int g) {
  return {SHEET_TILES2, int16_t(7 * g), 125, SMALLFONT_W, SMALLFONT_H};
}

// Glyph number of a character in a font's set, or -1.
constexpr int glyphOf(const char* set, char c) {
  for (int i = 0; set[i] != 0; i++)
    if (set[i] == c) return i;
  return -1;
}

// Status-panel pieces in TILES2, all 6 rows high, masked.
constexpr int PANEL_H = 6;
constexpr int NROFPANELICONS = 4;
constexpr RECT panelDigit(int d) { return {SHEET_TILES2, int16_t(143 + 7 * d), 27, 6, PANEL_H}; }
constexpr RECT panelCounterSymbol() { return {SHEET_TILES2, 105, 27, 23, PANEL_H}; }
constexpr int16_t panelIconX[NROFPANELICONS] = {1, 27, 53, 80};
constexpr RECT panelIcon(int player) {
  return {SHEET_TILES2, panelIconX[player], 27, 22, PANEL_H};
}

// The figure's colours (palette colours of the art, ramps of 8, dark to
// light): player 1's suit and cap, and what each player wears there.
// Players 2 to 4 are drawn with their suit and cap ramps in place of
// player 1's (render/figures).
constexpr uint8_t FIGURE_SUIT = 47;  // the blue overalls
constexpr uint8_t FIGURE_CAP = 55;   // the red cap (and the mouth)
constexpr int FIGURE_RAMP = 8;
constexpr int NROFFIGURES = 4;
constexpr uint8_t figuresuit[NROFFIGURES][FIGURE_RAMP] = {
    {47, 48, 49, 50, 51, 52, 53, 54},          // player 1: blue
    {55, 56, 57, 58, 59, 60, 61, 62},          // player 2: red
    {105, 105, 106, 106, 107, 107, 108, 108},  // player 3: green
    {33, 34, 35, 36, 37, 38, 39, 40},          // player 4: gold
};
constexpr uint8_t figurecap[NROFFIGURES][FIGURE_RAMP] = {
    {55, 56, 57, 58, 59, 60, 61, 62},  // red
    {33, 34, 35, 36, 37, 38, 39, 40},  // gold over the red overalls
    {55, 56, 57, 58, 59, 60, 61, 62},
    {55, 56, 57, 58, 59, 60, 61, 62},
};

// Light images (images 80 to 87): 0x80 pixels on 0.
constexpr int16_t lightimageindices[] = {80, 81, 82, 83, 86, 87};

// Cloud shapes of the thunderstorm in TILES2, OR-drawn into the view: 0x80
// pixels on 0. Clouds 0 and 1 share shape 0, cloud 2 uses shape 1.
constexpr int NROFCLOUDSHAPES = 2;
constexpr RECT cloudshapes[NROFCLOUDSHAPES] = {
    {SHEET_TILES2, 0, 134, 161, 66},
    {SHEET_TILES2, 43, 42, 235, 81},
};
constexpr int cloudshapeofcloud[3] = {0, 0, 1};

}  // namespace sheetlayout
