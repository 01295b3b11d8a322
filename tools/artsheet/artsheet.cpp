// Contact sheets of the game's graphics, for review by eye.
//
//   artsheet SHEET_FOLDER OUTPUT_FOLDER GLYPHS_FILE
//
// Reads the four PCX sheets and writes PNG pictures: each sheet enlarged with
// every rectangle outlined and named, the animations frame by frame in playing
// order, and the built-in arena composed from its tiles as the game draws it
// (with and without the dark rows, with objects and overlays, three flame
// crosses, and the thunderstorm's clouds, lights and lightning).
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/render/sheetlayout.h"
#include "glyphs.h"
#include "support/pcx/pcxfile.h"
#include "rects.h"

using namespace sheetlayout;

namespace {

// A picture in memory, one 0xRRGGBB value per pixel, row by row. set() drops points outside, and
// fill() and frame() go through it, so shapes may hang over the edges.
struct PICTURE {
  int w = 0, h = 0;
  std::vector<uint32_t> rgb;
  PICTURE(int width, int height, uint32_t fill = 0) : w(width), h(height), rgb(size_t(width) * height, fill) {}
  void set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) rgb[size_t(y) * w + x] = c;
  }
  void fill(int x, int y, int fw, int fh, uint32_t c) {
    for (int j = y; j < y + fh; j++)
      for (int i = x; i < x + fw; i++) set(i, j, c);
  }
  void frame(int x, int y, int fw, int fh, uint32_t c) {
    fill(x, y, fw, 1, c);
    fill(x, y + fh - 1, fw, 1, c);
    fill(x, y, 1, fh, c);
    fill(x + fw - 1, y, 1, fh, c);
  }
};

bool writePNG(const std::string& path, const PICTURE& pic) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this one branch frees its structures and closes
  // the file for a failure in any of the calls below.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, pic.w, pic.h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(pic.w) * 3);
  for (int y = 0; y < pic.h; y++) {
    for (int x = 0; x < pic.w; x++) {
      uint32_t c = pic.rgb[size_t(y) * pic.w + x];
      row[3 * x] = uint8_t(c >> 16);
      row[3 * x + 1] = uint8_t(c >> 8);
      row[3 * x + 2] = uint8_t(c);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the last buffered bytes and can fail on a full disk, so its result decides
  // whether the picture counts as written.
  return std::fclose(f) == 0;
}

// Filled once by main and then read by nearly every drawing function; nothing may be drawn before
// the sheets are loaded. Pixels are palette indices, with 0 as transparent wherever a function
// draws masked.
uint8_t sheets[NROFSHEETS][SHEET_H][SHEET_W];
uint8_t filepalette[768];
PIXELFONT labelfont;

// --- Palettes as the game programs the DAC (6-bit components) ---------------
struct DAC {
  uint8_t c[256][3];
  uint32_t rgb(uint8_t i) const {
    // Spreads 0..63 over 0..255 so that full intensity is really full: 63 gives 255 and 32 gives
    // 129. A plain shift by two would stop at 252.
    auto e = [](uint8_t v) { return uint32_t(v * 255 / 63); };
    return e(c[i][0]) << 16 | e(c[i][1]) << 8 | e(c[i][2]);
  }
};

DAC normalDAC() {
  DAC d;
  // The file holds 8-bit components; dropping two bits gives the DAC's range, 255 becoming 63.
  for (int i = 0; i < 256; i++)
    for (int k = 0; k < 3; k++) d.c[i][k] = filepalette[3 * i + k] >> 2;
  return d;
}

// Tells which of the lower 128 colours get a darkened twin 128 places up. Colours 112 to 125 do
// not.
bool darkmask(int i) { return i < 112 || i > 125; }
// Tells which colours the weather changes; 88 to 95 and 112 to 125 keep their brightness in a
// storm.
bool weathermask(int i) { return !((i >= 88 && i <= 95) || (i >= 112 && i <= 125)); }

// The dark half of the main build: reds and greens at 90 %, blue 53 (63 for none).
DAC darkDAC() {
  // Starts from the normal palette, so the entries darkmask leaves out, 240 to 253, keep the
  // file's colours. Setting bit 0x80 in a pixel is then enough to put it in shadow. A red of 40
  // becomes 36.
  DAC d = normalDAC();
  for (int i = 0; i < 128; i++)
    if (darkmask(i)) {
      d.c[128 + i][0] = uint8_t(d.c[i][0] * 90 / 100);
      d.c[128 + i][1] = uint8_t(d.c[i][1] * 90 / 100);
      d.c[128 + i][2] = d.c[i][2] >= 1 ? 53 : 63;
    }
  return d;
}

// Colours the storm darkens, at `level` / 500 of the way to black.
void fade(DAC& d, int first, const DAC& from, int level) {
  for (int i = 0; i < 128; i++)
    if (weathermask(i))
      for (int k = 0; k < 3; k++) d.c[first + i][k] = uint8_t(from.c[i][k] - from.c[i][k] * level / 500);
}

uint8_t greytable[256];
void makeGreyTable(const DAC& d) {
  for (int i = 0; i < 128; i++) {
    // The strongest component sets the grey: 0 to 63 divided by 8 picks one of the entries 80 to
    // 87. Both halves of the table are alike, so a pixel in shadow and its lit twin give the same
    // grey.
    int m = std::max({d.c[i][0], d.c[i][1], d.c[i][2]});
    greytable[i] = greytable[i + 128] = uint8_t(80 + m / 8);
  }
}

// --- Labels -------------------------------------------------------------------
void label(PICTURE& pic, int x, int y, const std::string& text, uint32_t ink, uint32_t back) {
  // A first pass measures the text so that the background can be laid before any ink. Both passes
  // must advance alike: glyph width plus one, or four for a character the font lacks, which stays
  // blank.
  int w = 0;
  for (char c : text) {
    const GLYPHBITMAP* g = labelfont.find(std::string(1, char(std::tolower(c))));
    w += (g ? g->width : 3) + 1;
  }
  pic.fill(x, y, w + 1, 9, back);
  int cx = x + 1;
  for (char c : text) {
    const GLYPHBITMAP* g = labelfont.find(std::string(1, char(std::tolower(c))));
    if (g)
      for (int j = 0; j < g->height; j++)
        for (int i = 0; i < g->width; i++)
          if (g->at(i, j)) pic.set(cx + i, y + 1 + j, ink);
    cx += (g ? g->width : 3) + 1;
  }
}

// --- Enlarged sheets ------------------------------------------------------------
constexpr int SCALE = 4;

uint32_t kindColour(RECTKIND k) {
  switch (k) {
    case RK_IMAGE_SOLID: return 0xFF8020;
    case RK_IMAGE_MASKED: return 0x20D0FF;
    case RK_BLOCK: return 0x80FFFF;
    case RK_LIGHT: return 0xFFFF40;
    case RK_TILE: return 0x40FF40;
    case RK_BIGGLYPH:
    case RK_SMALLGLYPH: return 0xD080FF;
    case RK_PANEL: return 0xFF60C0;
    case RK_CLOUD: return 0xFFFF40;
  }
  return 0xFFFFFF;
}

void writeSheet(int s, const std::string& path, const DAC& dac, const std::vector<NAMEDRECT>& rects) {
  PICTURE pic(SHEET_W * SCALE, SHEET_H * SCALE);
  // which pixels are lights or clouds (0x80 is shown in yellow there)
  std::vector<uint8_t> glow(SHEET_W * SHEET_H, 0);
  // Marks the areas whose pixel values are not colours, so that the loop below can tell them from
  // ordinary art.
  for (const NAMEDRECT& r : rects)
    if (r.rect.sheet == s && (r.kind == RK_LIGHT || r.kind == RK_CLOUD))
      for (int y = r.rect.y; y < r.rect.y + r.rect.height; y++)
        for (int x = r.rect.x; x < r.rect.x + r.rect.width; x++) glow[y * SHEET_W + x] = 1;
  for (int y = 0; y < SHEET_H; y++)
    for (int x = 0; x < SHEET_W; x++) {
      uint8_t v = sheets[s][y][x];
      for (int j = 0; j < SCALE; j++)
        for (int i = 0; i < SCALE; i++) {
          uint32_t c;
          // The order of the tests matters: 0 is transparent even inside a light, and the light
          // test comes before the palette is consulted. The checkerboard is in sheet pixels, so it
          // also shows the pixel grid.
          if (v == 0) c = ((x + y) & 1) ? 0x303038 : 0x202028;  // transparent
          else if (glow[y * SHEET_W + x]) c = 0xF0E060;
          else if (v == BLOCK_SEETHROUGH) c = 0xB0B0B0;
          else c = dac.rgb(v);
          pic.set(x * SCALE + i, y * SCALE + j, c);
        }
    }
  for (const NAMEDRECT& r : rects) {
    if (r.rect.sheet != s) continue;
    pic.frame(r.rect.x * SCALE, r.rect.y * SCALE, r.rect.width * SCALE, r.rect.height * SCALE, kindColour(r.kind));
    if (r.kind == RK_TILE) {  // where the raised part ends
      // One dot for each sheet pixel, on the first row below the raised part.
      int u = tilelayouts[r.index].upperrows;
      for (int x = 0; x < r.rect.width * SCALE; x += 4) pic.set(r.rect.x * SCALE + x, (r.rect.y + u) * SCALE, 0x40FF40);
    }
    if (r.kind == RK_SMALLGLYPH && r.name != "sp") continue;  // too small for a label: their order is fixed
    // panel pieces are only six rows high: their names go below them
    int ly = r.kind == RK_PANEL ? (r.rect.y + r.rect.height) * SCALE + 2 : r.rect.y * SCALE + 1;
    label(pic, r.rect.x * SCALE + 1, ly, r.name, 0xFFFFFF, 0x000000);
  }
  // A failed write is reported and the run goes on with the next picture.
  if (!writePNG(path, pic)) std::fprintf(stderr, "artsheet: cannot write %s\n", path.c_str());
}

// --- The scene, composed as the game composes it --------------------------------
struct SCENE {
  // Palette indices, where bit 0x80 selects the upper half of the palette. Darkness, lights and
  // clouds work through that bit, and the colours appear only in writeView.
  uint8_t osb[SHEET_H][SHEET_W];
  uint8_t levelmap[LEVELMAP_W * LEVELMAP_H];
  bool darkmode;
};

// Image numbers are not positions in the layout table, so the lookup has to go through
// findImageLayout.
const IMAGELAYOUT& image(int index) { return imagelayouts[findImageLayout(index)]; }
uint8_t imagePixel(const IMAGELAYOUT& l, int x, int y) { return sheets[l.sheet][l.y + y][l.x + x]; }
uint8_t tilePixel(int t, int x, int y) { return sheets[SHEET_TILES1][tilelayouts[t].y + y][tilelayouts[t].x + x]; }

// Clips at the edges. Tiles in the top row need this, because their raised part may start above
// row 0.
void put(SCENE& s, int x, int y, uint8_t v) {
  if (x >= 0 && y >= 0 && x < SHEET_W && y < SHEET_H) s.osb[y][x] = v;
}

void drawTile(SCENE& s, int q, int r, int t, bool dark) {
  const TILELAYOUT& l = tilelayouts[t];
  // Cells are 11 rows apart, and a raised tile starts higher so that it overlaps the cell behind.
  // With 11 raised rows and upperbottom 4, cell row 3 would start at 33 - 6 = 27. drawTileUpper
  // and drawSprite repeat this formula and must stay in step with it.
  int y0 = 11 * r - (l.upperrows ? l.upperrows - l.upperbottom - 1 : 0);
  bool shade = s.darkmode && dark;
  for (int k = 0; k < l.upperrows; k++) {
    // In the dark only the last six raised rows are shaded, so the top of a wall stays bright.
    uint8_t bit = shade && l.upperrows - k <= 6 ? 0x80 : 0;
    for (int x = 0; x < 16; x++) {
      uint8_t v = tilePixel(t, x, k);
      if (v) put(s, 16 * q + x, y0 + k, v | bit);
    }
  }
  // The lower part is opaque, zeros included, while the raised part above skips zeros and lets the
  // cell behind show.
  for (int k = 0; k < l.lowerrows; k++)
    for (int x = 0; x < 16; x++)
      put(s, 16 * q + x, y0 + l.upperrows + k, tilePixel(t, x, l.upperrows + k) | (shade ? 0x80 : 0));
}

// Draws the first n raised rows again, over a sprite that stands behind the wall. n is cut to the
// height of the raised part. Solid tiles write their zeros as well.
void drawTileUpper(SCENE& s, int q, int r, int t, int n) {
  const TILELAYOUT& l = tilelayouts[t];
  if (!l.upperrows) return;
  int y0 = 11 * r - (l.upperrows - l.upperbottom - 1);
  n = std::min(n, int(l.upperrows));
  for (int k = 0; k < n; k++)
    for (int x = 0; x < 16; x++) {
      uint8_t v = tilePixel(t, x, k);
      if (l.type == SOLID || v) put(s, 16 * q + x, y0 + k, v);
    }
}

void drawArena(SCENE& s) {
  std::memset(s.osb, 0, sizeof s.osb);
  // Rows go from top to bottom, because a raised tile covers part of the cell above it, which must
  // be there already.
  for (int r = 0; r < LEVELMAP_H; r++)
    for (int q = 0; q < LEVELMAP_W; q++) {
      // The outermost cells stay lit even in the dark build.
      bool dark = r >= 1 && r <= 16 && q >= 1 && q <= 18;
      int t = s.levelmap[r * LEVELMAP_W + q];
      // A block cell gets plain floor, since the block is an object drawn later by drawBlock and
      // can disappear without leaving a tile behind.
      drawTile(s, q, r, t == TILENR_BLOCK ? 0 : t, dark);
    }
}

void drawBlock(SCENE& s, int x, int y, int index) {
  const IMAGELAYOUT& l = image(index);
  for (int j = 0; j < 12; j++)
    for (int i = 0; i < 16; i++) {
      uint8_t v = imagePixel(l, i, j);
      if (!v) continue;
      uint8_t& p = s.osb[y + j][x + i];
      // A see-through pixel turns what lies beneath it into grey, so the floor and anything deeper
      // must be drawn first, and makeGreyTable must have run. Pixels are written without clipping,
      // so a block has to lie wholly inside the scene.
      uint8_t out = v == BLOCK_SEETHROUGH ? greytable[p] : v;
      p = uint8_t(out | (s.darkmode && j >= 8 ? 0x80 : 0));
    }
}

void drawSprite(SCENE& s, int x, int y, int index, bool nodark = false) {
  const IMAGELAYOUT& l = image(index);
  int w = l.width, h = l.height;
  for (int j = 0; j < h; j++)
    for (int i = 0; i < (l.type == SOLID ? 16 : w); i++) {
      uint8_t v = imagePixel(l, i, j);
      if (l.type != SOLID && !v) continue;
      // The lowest six rows of a masked sprite fall in shadow; nodark exempts glowing or special
      // images, and solid images are left alone.
      bool dark = l.type != SOLID && s.darkmode && !nodark && j >= h - 6;
      put(s, x + i, y + j, uint8_t(v | (dark ? 0x80 : 0)));
    }
  // walls in front
  int yb = y + h - 1, r0 = yb / 11, q0 = x / 16, q1 = (x + w - 1) / 16;
  for (int r = r0; r <= r0 + 1; r++)
    for (int q = q0; q <= q1; q++) {
      // The row below the foot may lie past the end of the map; tile 0 stands in for it.
      int t = r < LEVELMAP_H ? s.levelmap[r * LEVELMAP_W + q] : 0;
      int top = 11 * r - (tilelayouts[t].upperrows - tilelayouts[t].upperbottom - 1);
      // The wall is in front if the foot falls within its raised part, short of the last raised
      // row. Just the rows down to the foot are redrawn. With top at 27 and yb at 30, that is four
      // rows.
      if (tilelayouts[t].upperrows && yb >= top && yb <= 11 * r + tilelayouts[t].upperbottom - 1)
        drawTileUpper(s, q, r, t, yb - top + 1);
    }
}

// A light adds its bits instead of replacing pixels, moving them to the other half of the palette.
// Overlapping lights do not add up, since setting a bit twice changes nothing.
void orLight(uint8_t (*view)[SHEET_W], int x, int y, int index) {
  const IMAGELAYOUT& l = image(index);
  for (int j = 0; j < l.height; j++)
    for (int i = 0; i < l.width; i++)
      if (x + i >= 0 && x + i < SHEET_W && y + j >= 0 && y + j < SHEET_H) view[y + j][x + i] |= imagePixel(l, i, j);
}

// Something to draw on the arena. image is an image number, block picks drawBlock over drawSprite,
// and depth is the sorting key, roughly the row where the object touches the ground.
struct OBJ {
  int x, y, image;
  bool block, nodark;
  int depth;
};

// Flame segments of an explosion of range n at the bomb cell whose by is
// given; an arm ends at a raised cell or a block cell, as in the game.
void addCross(std::vector<OBJ>& list, const uint8_t* levelmap, int bx, int by, int n, int frame) {
  auto seg = [&](int x, int y, int kind) {
    list.push_back({x, y, flamesegmentimages[kind][frame], false, false, y + 15});
  };
  seg(bx, by - 3, FLAME_CENTRE);
  // From bomb position to map cell: by = 126 and bx = 160 give row 140 / 11 = 12 and column 10.
  int row = (by + 14) / 11, column = bx / 16;
  const int step[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  const int kinds[4][3] = {{FLAME_UP_A, FLAME_UP_B, FLAME_UP_END},
                           {FLAME_DOWN_A, FLAME_DOWN_B, FLAME_DOWN_END},
                           {FLAME_LEFT_A, FLAME_LEFT_B, FLAME_LEFT_END},
                           {FLAME_RIGHT_A, FLAME_RIGHT_B, FLAME_RIGHT_END}};
  for (int arm = 0; arm < 4; arm++)
    for (int i = 0; i < n; i++) {
      int r = row + step[arm][0] * (i + 1), q = column + step[arm][1] * (i + 1);
      // There is no range check, so either raised cells must stop the arms or n must be small
      // enough. On the cleared map of the flames picture, column 17 with n = 2 reaches column 19.
      int t = levelmap[r * LEVELMAP_W + q];
      if (tilelayouts[t].upperrows > 0 || t == TILENR_BLOCK) break;
      const int pos[4][2] = {{bx, by - 14 - 11 * i}, {bx, by + 11 + 11 * i}, {bx - 16 - 16 * i, by - 3},
                             {bx + 16 + 16 * i, by - 3}};
      // Middle pieces alternate between A and B, and the end piece is used at full range alone.
      // For n = 3 an arm is A, B, END; one stopped early by a wall has no end piece.
      seg(pos[arm][0], pos[arm][1], kinds[arm][i == n - 1 ? 2 : i % 2]);
    }
}

void drawObjects(SCENE& s, std::vector<OBJ> list) {
  // Far objects first, so that nearer ones cover them. The sort is stable: objects of equal depth
  // keep the order in which they were listed, and the pictures do not change between runs.
  std::stable_sort(list.begin(), list.end(), [](const OBJ& a, const OBJ& b) { return a.depth < b.depth; });
  for (const OBJ& o : list) {
    if (o.block) drawBlock(s, o.x, o.y, o.image);
    else drawSprite(s, o.x, o.y, o.image, o.nodark);
  }
}

std::vector<OBJ> startingObjects(const SCENE& s) {
  std::vector<OBJ> list;
  const int items[9][3] = {{192, 68, 55}, {224, 68, 50}, {256, 68, 57}, {64, 156, 51}, {96, 156, 54},
                           {128, 156, 50}, {256, 145, 56}, {96, 35, 54}, {128, 35, 57}};
  for (auto& it : items) list.push_back({it[0], it[1], it[2], false, false, it[1] + 16});
  for (int r = 0; r < LEVELMAP_H; r++)
    for (int q = 0; q < LEVELMAP_W; q++)
      if (builtinlevelmap[r * LEVELMAP_W + q] == TILENR_BLOCK)
        list.push_back({16 * q, 11 * r - 7, 66, true, false, 11 * r + 4});
  (void)s;
  list.push_back({32, 26, 135, false, false, 51});   // player 1
  list.push_back({96, 110, 96, false, false, 135});  // the walker
  return list;
}

// Text of the small font into the view, masked, n rows.
void drawText(uint8_t (*view)[SHEET_W], int x, int y, const std::string& text) {
  for (char c : text) {
    int g = glyphOf(smallfontchars, c);
    RECT r = smallFontGlyph(g);
    for (int j = 0; j < SMALLFONT_H; j++)
      for (int i = 0; i < SMALLFONT_W; i++) {
        uint8_t v = sheets[r.sheet][r.y + j][r.x + i];
        if (v) view[y + j][x + i] = v;
      }
    x += SMALLFONT_ADVANCE;
  }
}

void drawBigText(uint8_t (*view)[SHEET_W], int y, const std::string& text) {
  // Letters are 16 wide and 17 apart. Sixteen letters take 272 pixels and start at (319 - 272) / 2
  // = 23. Nothing is clipped, so a text may have 18 letters at most before x0 turns negative.
  int n = int(text.size()), x0 = (319 - 17 * n) / 2;
  for (int i = 0; i < n; i++) {
    RECT r = bigFontGlyph(glyphOf(bigfontchars, text[i]));
    for (int j = 0; j < 16; j++)
      for (int k = 0; k < 16; k++) {
        uint8_t v = sheets[r.sheet][r.y + j][r.x + k];
        if (v) view[y + j][x0 + 17 * i + k] = v;
      }
  }
}

void blitPiece(uint8_t (*view)[SHEET_W], RECT r, int x, int y) {
  for (int j = 0; j < r.height; j++)
    for (int i = 0; i < r.width; i++) {
      uint8_t v = sheets[r.sheet][r.y + j][r.x + i];
      if (v) view[y + j][x + i] = v;
    }
}

void drawPanel(uint8_t (*view)[SHEET_W], int px, int player, const char* digits) {
  blitPiece(view, panelIcon(player), px, 3);
  // Accepts the characters 0 to 9 and stops at the terminating zero. Digits are 7 pixels apart,
  // beginning 23 to the right of the icon.
  for (int i = 0; digits[i]; i++) blitPiece(view, panelDigit(digits[i] - '0'), px + 23 + 7 * i, 3);
}

void writeView(const std::string& path, uint8_t (*view)[SHEET_W], const DAC& dac, int scale = 3) {
  PICTURE pic(SHEET_W * scale, SHEET_H * scale);
  // The palette is applied here, so one view can be written under different palettes, as the storm
  // pictures do.
  for (int y = 0; y < SHEET_H; y++)
    for (int x = 0; x < SHEET_W; x++) pic.fill(x * scale, y * scale, scale, scale, dac.rgb(view[y][x]));
  if (!writePNG(path, pic)) std::fprintf(stderr, "artsheet: cannot write %s\n", path.c_str());
}

// --- Animations frame by frame ---------------------------------------------------
struct STRIP {
  const char* name;
  std::vector<int> frames;
};

void writeAnims(const std::string& path, const DAC& dac) {
  // Frames are listed in playing order, with those that play backwards written out again. The
  // numbers are image numbers for image().
  std::vector<STRIP> strips = {
      {"bombanim", {1, 5, 6, 7, 6, 5}},
      {"remotebombanim", {60, 61, 62, 63, 64, 63, 62, 61, 65}},
      {"watch bomb looks, watchbombanim", {69, 70, 71, 72, 73, 74, 75}},
      {"itemanim", {50, 51, 52, 53, 54, 55, 56, 57, 150, 151, 152, 153, 154, 155, 156, 155, 154, 153, 152, 151, 150, 56, 55, 54, 53, 52, 51}},
      {"blocks, crumbleanim, splashanim", {66, 67, 68, 165, 166, 167, 160, 161, 162, 163, 162, 164}},
      {"walk right", {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}},
      {"walk left", {120, 131, 130, 129, 128, 127, 126, 125, 124, 123, 122, 121}},
      {"walk down, up; new player poses", {135, 136, 137, 138, 139, 140, 141, 142, 143, 116, 0, 2, 3, 4, 8}},
      {"walkeranims", {91, 90, 93, 92, 95, 94, 97, 96}},
      {"lights", {80, 81, 82, 83, 86, 87}},
  };
  for (int k = 0; k < NROFFLAMEKINDS; k++) {
    // The order must match the flame kinds that index flamesegmentimages, or the strips would
    // carry wrong names.
    static const char* names[] = {"centre", "up a", "up b", "up end", "down a", "down b", "down end",
                                  "left a", "left b", "left end", "right a", "right b", "right end"};
    strips.push_back({names[k], {flamesegmentimages[k][0], flamesegmentimages[k][1], flamesegmentimages[k][2]}});
  }
  // A cell holds an image of up to 22 x 26 pixels, enlarged four times, plus room for the number:
  // 94 x 120. A row is 28 cells wide, enough for the longest strip, 27 frames and a half-cell gap.
  const int S = 4, cellw = 22 * S + 6, rowh = 26 * S + 16, maxw = 28 * cellw;
  // strips flow left to right, a new row when the next does not fit
  std::vector<std::pair<int, int>> at;
  int x = 4, y = 4;
  for (auto& s : strips) {
    int w = int(s.frames.size()) * cellw + cellw / 2;
    // The test for x > 4 keeps a strip that is wider than the row from being pushed down when the
    // row is still empty.
    if (x > 4 && x + w > maxw) {
      x = 4;
      y += rowh;
    }
    at.push_back({x, y});
    x += w;
  }
  // The height is known only after the layout pass, when y is the top of the last row.
  PICTURE pic(maxw + 8, y + rowh + 4, 0x181820);
  // One pixel of the floor tile serves as the backdrop, so that outlines and transparent parts
  // look as they do in play.
  uint32_t floor = dac.rgb(sheets[SHEET_TILES1][tilelayouts[0].y + 3][tilelayouts[0].x + 5]);
  for (size_t r = 0; r < strips.size(); r++) {
    int y0 = at[r].second;
    label(pic, at[r].first, y0, strips[r].name, 0xFFFFFF, 0x181820);
    for (size_t f = 0; f < strips[r].frames.size(); f++) {
      const IMAGELAYOUT& l = image(strips[r].frames[f]);
      // Images 80 to 87 are masks for orLight, so they are shown in flat yellow instead of palette
      // colours.
      bool light = l.index >= 80 && l.index <= 87;
      int x0 = at[r].first + int(f) * cellw, yy = y0 + 10;
      pic.fill(x0, yy, l.width * S, l.height * S, floor);
      for (int j = 0; j < l.height; j++)
        for (int i = 0; i < l.width; i++) {
          uint8_t v = imagePixel(l, i, j);
          if (!v) continue;
          uint32_t c = light ? 0xF0E060 : v == BLOCK_SEETHROUGH ? 0xA0A0A0 : dac.rgb(v);
          pic.fill(x0 + i * S, yy + j * S, S, S, c);
        }
      label(pic, x0, yy + l.height * S + 1, std::to_string(l.index), 0xC0C0C0, 0x181820);
    }
  }
  if (!writePNG(path, pic)) std::fprintf(stderr, "artsheet: cannot write %s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: artsheet SHEET_FOLDER OUTPUT_FOLDER GLYPHS_FILE\n");
    return 2;
  }
  std::string in = argv[1], out = argv[2], error;
  if (!loadPixelFont(argv[3], labelfont, error)) {
    std::fprintf(stderr, "artsheet: %s\n", error.c_str());
    return 1;
  }
  for (int s = 0; s < NROFSHEETS; s++) {
    std::vector<uint8_t> pixels;
    int w, h;
    uint8_t pal[768];
    if (!pcxfile::read(in + "/" + sheetfilenames[s], pixels, w, h, pal, error)) {
      std::fprintf(stderr, "artsheet: %s\n", error.c_str());
      return 1;
    }
    // The copy below takes a full sheet's worth of bytes from pixels, so a picture of another size
    // must be refused first.
    if (w != SHEET_W || h != SHEET_H) {
      std::fprintf(stderr, "artsheet: %s is %d x %d, not 320 x 200\n", sheetfilenames[s], w, h);
      return 1;
    }
    std::memcpy(sheets[s], pixels.data(), sizeof sheets[s]);
    // The first tile sheet supplies the palette for the whole program; those of the other sheets
    // are ignored.
    if (s == SHEET_TILES1) std::memcpy(filepalette, pal, 768);
  }
  std::filesystem::create_directories(out);
  std::vector<NAMEDRECT> rects = allRects();
  // Needs the palette loaded above. The grey table must in turn be ready before the first
  // drawBlock.
  DAC normal = normalDAC(), dark = darkDAC();
  makeGreyTable(normal);
  for (int s = 0; s < NROFSHEETS; s++) {
    std::string name = sheetfilenames[s];
    // Takes the four characters of the extension off the sheet's file name.
    writeSheet(s, out + "/sheet-" + name.substr(0, name.size() - 4) + ".png", normal, rects);
  }
  writeAnims(out + "/anims.png", normal);

  static SCENE scene;
  // the bare arena, as drawn once at start
  std::memcpy(scene.levelmap, builtinlevelmap, sizeof scene.levelmap);
  for (bool darkmode : {false, true}) {
    scene.darkmode = darkmode;
    drawArena(scene);
    std::vector<OBJ> list = startingObjects(scene);
    // Only the blocks belong to the bare arena; the items, the player and the walker in the list
    // are passed over.
    for (auto& o : list)
      if (o.block) drawBlock(scene, o.x, o.y, o.image);
    writeView(out + (darkmode ? "/arena-dark.png" : "/arena.png"), scene.osb, darkmode ? dark : normal);
  }

  // a game in progress: bombs, a flame cross, a crumbling wall, a splash,
  // players walking, and the overlays
  auto busy = [&](bool darkmode, int frame) {
    std::memcpy(scene.levelmap, builtinlevelmap, sizeof scene.levelmap);
    // Row 13, column 6 is where image 166 is placed below, at x = 96 = 6 * 16. Were the wall left
    // in the map, it would be drawn under the rubble and might cover it again in drawSprite.
    scene.levelmap[13 * LEVELMAP_W + 6] = 0;  // the wall that is crumbling
    scene.darkmode = darkmode;
    drawArena(scene);
    std::vector<OBJ> list = startingObjects(scene);
    list.push_back({128, 60, 6, false, false, 74});
    list.push_back({160, 60, 62, false, false, 74});
    list.push_back({288, 115, 70, false, false, 129});
    list.push_back({96, 133, 166, false, false, 149});
    list.push_back({80, 154, 162, false, true, 163});
    list.push_back({240, 136, 105, false, false, 161});
    list.push_back({256, 48, 125, false, false, 73});
    list.push_back({48, 92, 116, false, false, 117});
    list.push_back({64, 114, 139, false, false, 139});
    addCross(list, scene.levelmap, 160, 126, 3, frame);
    drawObjects(scene, list);
  };
  static uint8_t view[SHEET_H][SHEET_W];
  for (bool darkmode : {false, true}) {
    busy(darkmode, 1);
    // Overlays go on a copy, so the text and the panel stay out of the scene and carry no shadow
    // bit.
    std::memcpy(view, scene.osb, sizeof view);
    drawPanel(view, 122, 0, "0001234");
    drawText(view, 28, 80, "3 bombs");
    drawText(view, 49, 90, "1000");
    drawText(view, 49, 100, "nice");
    drawBigText(view, 170, "extreme closeup!");
    drawText(view, 180, 150, "abcdefghijklm");
    drawText(view, 180, 160, "nopqrstuvwxyz");
    drawText(view, 180, 170, "0123456789!");
    writeView(out + (darkmode ? "/scene-dark.png" : "/scene.png"), view, darkmode ? dark : normal);
  }
  // the three frames of the flames side by side, and the big font
  {
    // Map full of tile 0: the crosses can spread to their whole range.
    std::memset(scene.levelmap, 0, sizeof scene.levelmap);
    scene.darkmode = false;
    drawArena(scene);
    std::vector<OBJ> list;
    // The crosses stand at x = 48, 160 and 272, each showing its own frame, and the middle one has
    // range 3 instead of 2.
    for (int f = 0; f < 3; f++) addCross(list, scene.levelmap, 48 + 112 * f, 71, 2 + (f == 1), f);
    drawObjects(scene, list);
    std::memcpy(view, scene.osb, sizeof view);
    drawBigText(view, 130, "abcdefghijklm");
    drawBigText(view, 150, "nopqrstuvwxyz");
    drawBigText(view, 170, "back to normal!");
    writeView(out + "/flames.png", view, normal);
  }
  // the thunderstorm: the clouds drift while the palette sinks (at ticks 90
  // and 140 of a storm, in both builds), then lights, rain and a flash
  for (bool darkmode : {true, false}) {
    for (int tick : {90, 140}) {
      busy(darkmode, 1);
      std::memcpy(view, scene.osb, sizeof view);
      drawPanel(view, 122, 0, "0001234");
      // Start position, row and shape of each cloud; the second drifts twice as fast and the third
      // comes from the right. At tick 90 they stand at x = -70, -80 and 230, at tick 140 at 20, 20
      // and 180.
      const int cloudat[3][3] = {{-160 + tick, 10, 0}, {-260 + 2 * tick, 130, 0}, {320 - tick, 60, 1}};
      for (auto& c : cloudat) {
        RECT r = cloudshapes[c[2]];
        for (int j = 0; j < r.height; j++)
          for (int i = 0; i < r.width; i++) {
            int x = c[0] + i, y = c[1] + j;
            // Clouds set bits as lights do, so their shade comes from the dark half of the
            // palette. They may be partly off the screen, hence the test.
            if (x >= 0 && x < SHEET_W && y >= 0 && y < SHEET_H) view[y][x] |= sheets[r.sheet][r.y + j][r.x + i];
          }
      }
      // the dark half holds the colours at 30 %, the rest sinks towards it
      DAC storm = darkmode ? dark : normal;
      fade(storm, 128, normal, 350);
      // Nothing happens until tick 31, then the level rises by 3 a tick: 177 at tick 90, about 35
      // % darker, and 327 at tick 140, about 65 %.
      fade(storm, 0, normal, std::max(0, tick - 31) * 3);
      writeView(out + "/storm-clouds-" + std::to_string(tick) + (darkmode ? "-dark" : "") + ".png", view, storm);
    }
  }
  {
    busy(true, 2);
    std::memcpy(view, scene.osb, sizeof view);
    orLight(view, 128, 60, 81);
    std::vector<OBJ> cross;
    // Repeats the cross made inside busy() to learn where its pieces lie, so position, range and
    // map must be the same as there.
    addCross(cross, scene.levelmap, 160, 126, 3, 2);
    for (const OBJ& o : cross) {
      // Pieces of the side arms share the centre's y, 126 - 3 = 123, but not its x. They get the
      // light for horizontal pieces; the centre and the vertical arms get the other.
      bool horizontal = o.y == 123 && o.x != 160;
      if (horizontal) orLight(view, o.x, o.y - 3, 86);
      else orLight(view, o.x - 3, o.y, 82);
    }
    for (int i = 0; i < 200; i++) {  // rain
      // Fixed multipliers scatter the drops evenly and give the same picture on each run. x lies
      // in 2 to 319 and y in 1 to 196, so a streak of three pixels going down and left stays on
      // the screen.
      int x = (i * 97 + 13) % 318 + 2, y = (i * 57 + 31) % 196 + 1;
      for (int k = 0; k < 3; k++)
        if (x - k >= 0 && y + k < SHEET_H) view[y + k][x - k] = 111;
    }
    drawPanel(view, 122, 0, "0001234");
    // Pixels with bit 0x80 keep their brightness while most of the others sink to 30 %, which
    // makes the lit places stand out.
    DAC lit = normal;  // lightning stage: the dark half holds the normal colours
    fade(lit, 0, normal, 350);
    writeView(out + "/storm-lights.png", view, lit);
    DAC flash = normal;
    // Level 70 takes off 14 %, so a full component of 63 becomes 55: the whole scene is nearly at
    // its normal brightness for a moment.
    fade(flash, 0, normal, 70);
    writeView(out + "/storm-flash.png", view, flash);
  }
  std::printf("artsheet: contact sheets in %s\n", out.c_str());
  return 0;
}
