// The art generator's shared pieces: the four sheets being drawn, the palette
// layout, and a pen that draws into one rectangle of a sheet and nowhere else.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/render/sheetlayout.h"
#include "glyphs.h"

using sheetlayout::RECT;

// Palette layout. Colours 1 to 127 are the art's; the ranges the game treats
// specially are fixed: 80..87 the grey ramp, 88..95 texts and the status
// panel (never darkened by the storm), 111 snow and rain, 112..125 flames
// (never darkened at all).
namespace col {
constexpr uint8_t FLOOR = 1;   // 8, dark to light: flagstones
constexpr uint8_t STONE = 9;   // 8: the indestructible walls
constexpr uint8_t BRICK = 17;  // 8: the destructible walls
constexpr uint8_t STEEL = 25;  // 8: the barrier runs
constexpr uint8_t GOLD = 33;   // 8: hazard stripes, the item gem
constexpr uint8_t SKIN = 41;   // 6
constexpr uint8_t SUIT = 47;   // 8: the player's overalls
constexpr uint8_t RED = 55;    // 8: the player's cap, the remote bomb
constexpr uint8_t BOMB = 63;   // 6: bomb bodies
constexpr uint8_t ICE = 69;    // 6: the blocks
constexpr uint8_t ROBOT = 75;  // 5: the walker
constexpr uint8_t GREY = 80;   // 8: the see-through ramp
constexpr uint8_t TEXTINK = 88;     // outline of texts and panel pieces
constexpr uint8_t TEXTWHITE = 89;
constexpr uint8_t TEXTPALE = 90;
constexpr uint8_t TEXTYELLOW = 91;
constexpr uint8_t TEXTORANGE = 92;
constexpr uint8_t TEXTBLUE = 93;
constexpr uint8_t TEXTRED = 94;
constexpr uint8_t TEXTGREEN = 95;
constexpr uint8_t BROWN = 96;  // 5: boots, wood
constexpr uint8_t WATER = 101; // 4: the rain splash
constexpr uint8_t LEAF = 105;  // 4: the spare bush tile
constexpr uint8_t PALEGREY = 109;
constexpr uint8_t INK = 110;   // sprite outlines
constexpr uint8_t RAIN = 111;  // snow and rain particles
constexpr uint8_t FLAME = 112; // 14: 112 white-hot down to 125 deep red
constexpr int NROFFLAMECOLOURS = 14;
constexpr uint8_t BLACK = 126; // an opaque black
constexpr uint8_t WHITE = 127;
}  // namespace col

void makePalette(uint8_t palette[768]);

// The four sheets, rows SHEET_W bytes apart, and a scratch sheet of the same
// size for pictures that are drawn first and then copied or cut.
constexpr int8_t SCRATCH = sheetlayout::NROFSHEETS;
extern uint8_t sheets[sheetlayout::NROFSHEETS + 1][sheetlayout::SHEET_H][sheetlayout::SHEET_W];
inline RECT scratchRect(int w, int h) { return RECT{SCRATCH, 0, 0, int16_t(w), int16_t(h)}; }

// Draws into one rectangle; coordinates are relative to its top left corner
// and anything outside it is dropped, so no drawing can spill into a
// neighbouring image.
class Pen {
 public:
  explicit Pen(RECT r) : rect(r), w(r.width), h(r.height) {}
  RECT rect;
  int w, h;

  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  uint8_t get(int x, int y) const {
    return inside(x, y) ? sheets[rect.sheet][rect.y + y][rect.x + x] : 0;
  }
  void set(int x, int y, uint8_t c) const {
    if (inside(x, y)) sheets[rect.sheet][rect.y + y][rect.x + x] = c;
  }
  void fill(int x, int y, int fw, int fh, uint8_t c) const {
    for (int j = y; j < y + fh; j++)
      for (int i = x; i < x + fw; i++) set(i, j, c);
  }
  void clear() const { fill(0, 0, w, h, 0); }
  // Only where nothing is drawn yet.
  void under(int x, int y, uint8_t c) const {
    if (get(x, y) == 0) set(x, y, c);
  }
};

Pen imagePen(int index);
Pen tilePen(int tile);

// Drawing helpers (draw.cpp).
float bayer(int x, int y);  // ordered-dither threshold in [0, 1)
// Colour `base + k` of an n-colour ramp for t in [0, 1], dithered between
// neighbours by position.
uint8_t rampAt(uint8_t base, int n, float t, int x, int y);
uint8_t rampAt(uint8_t base, int n, float t);
// Smooth noise in [-1, 1], periodic with periods px and py pixels.
float noise(float x, float y, int px, int py, uint32_t seed);
float hashUnit(uint32_t a, uint32_t b = 0, uint32_t c = 0);  // [0, 1)
void discAt(const Pen& p, float cx, float cy, float rx, float ry, uint8_t c);
void lineAt(const Pen& p, float x0, float y0, float x1, float y1, uint8_t c);
// A ring of colour c on every transparent pixel beside a drawn one.
void outline(const Pen& p, uint8_t c, bool diagonal = false);
void mirrorInto(const Pen& to, const Pen& from);
void copyInto(const Pen& to, const Pen& from);



// The player figure (toons.cpp), also drawn into TILES1's spare poses.
enum FACING { FACE_LEFT, FACE_RIGHT, FACE_UP, FACE_DOWN };
// phase: 0 to 1 through a walk cycle; walking false draws the standing pose.
// cheer raises the arms.
void drawPlayer(const Pen& p, FACING facing, float phase, bool walking, bool cheer = false);
// The destructible wall's raised part, 16 rows (tiles1.cpp); the crumbling
// wall starts from it.
void drawBrickWallRaised(const Pen& p, int yoffset);
// A figure of h rows made from a 25-row one by dropping one torso row.
void shrinkFigure(const Pen& to, const Pen& from, int droprow);

// The sheets' contents.
void drawTiles1(const PIXELFONT& font);
void drawTiles2(const PIXELFONT& font);
void drawAnims();
void drawToons();

// Checks of the finished sheets; each failure is printed. Returns the count.
int checkSheets();
