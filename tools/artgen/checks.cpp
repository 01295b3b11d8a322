/*
 * Tests the drawn sheets and reports each broken rule on stderr. checkSheets takes its list from
 * allRects, first tests where the rectangles lie, then picks the colour rules by kind: firstBad
 * looks for a forbidden pixel and checkSurroundings judges how much of a masked picture's edge is
 * clear. A failure goes through fail, which prints and counts it without stopping the run, so one
 * run shows the problems of all sheets together. The sheets are only read here.
 */
#include <cstdio>

#include "art.h"
#include "rects.h"

using namespace sheetlayout;

namespace {

int failures = 0;

void fail(const char* what, const NAMEDRECT& r, const std::string& detail) {
  std::fprintf(stderr, "artgen: %s \"%s\" in %s at (%d, %d), %d x %d: %s\n", what, r.name.c_str(),
               sheetfilenames[r.rect.sheet], r.rect.x, r.rect.y, r.rect.width, r.rect.height,
               detail.c_str());
  failures++;
}

// x and y are relative to r and, unlike in Pen::get, are not clipped, so the caller must keep them
// inside the rectangle.
uint8_t px(const RECT& r, int x, int y) { return sheets[r.sheet][r.y + y][r.x + x]; }

std::string at(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// The first pixel of rows y0..y1 that `bad` rejects, as text, or "".
template <typename F>
std::string firstBad(const RECT& r, int y0, int y1, F bad) {
  // y1 is exclusive, and with y0 equal to y1 nothing is scanned and the answer is "". Stopping at
  // the first hit gives one message per test, however many pixels are wrong.
  for (int y = y0; y < y1; y++)
    for (int x = 0; x < r.width; x++)
      if (bad(px(r, x, y))) return "pixel " + at(x, y) + " is " + std::to_string(px(r, x, y));
  return "";
}

// Masked pictures must not come with a background of their own: part of the
// rectangle's edge is transparent (a quarter for figures and objects, an
// eighth for glyphs, which run up to their cell's edges) and something is
// drawn.
void checkSurroundings(const NAMEDRECT& r, int y0, int y1, int part = 4) {
  int ring = 0, clear = 0, drawn = 0;
  for (int y = y0; y < y1; y++)
    for (int x = 0; x < r.rect.width; x++) {
      // The edge is that of rows y0 to y1 - 1, not of the whole rectangle, so a tile's lowest
      // raised row counts as edge.
      bool edge = x == 0 || y == y0 || x == r.rect.width - 1 || y == y1 - 1;
      uint8_t v = px(r.rect, x, y);
      if (v) drawn++;
      if (edge) {
        ring++;
        if (!v) clear++;
      }
    }
  if (drawn == 0) fail("masked picture", r, "is empty");
  // Multiplying avoids the rounding of a division. A 16 x 16 area has 60 edge pixels: with part 4,
  // 15 clear ones pass (60 < 60 is false) and 14 fail (56 < 60).
  if (clear * part < ring)
    fail("masked picture", r,
         "only " + std::to_string(clear) + " of its " + std::to_string(ring) + " edge pixels are transparent");
}

bool isFlameImage(int index) {
  for (const auto& kind : flamesegmentimages)
    for (int16_t i : kind)
      if (i == index) return true;
  return false;
}

}  // namespace

int checkSheets() {
  // The counter outlives a call, so it must restart here for the result to belong to this run
  // alone.
  failures = 0;
  std::vector<NAMEDRECT> rects = allRects();

  for (size_t i = 0; i < rects.size(); i++) {
    const RECT& r = rects[i].rect;
    if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || r.x + r.width > SHEET_W ||
        r.y + r.height > SHEET_H)
      fail("rectangle", rects[i], "does not lie inside its 320 x 200 sheet");
    // Starting at i + 1 tests each pair once and no rectangle against itself. Rectangles that
    // merely touch pass, since rectsOverlap compares strictly.
    for (size_t j = i + 1; j < rects.size(); j++)
      if (rectsOverlap(r, rects[j].rect))
        fail("rectangle", rects[i], "overlaps \"" + rects[j].name + "\"");
  }

  for (const NAMEDRECT& n : rects) {
    const RECT& r = n.rect;
    std::string bad;
    switch (n.kind) {
      case RK_IMAGE_SOLID:
        if (r.width != 16) fail("solid image", n, "is not 16 wide");
        bad = firstBad(r, 0, r.height, [](uint8_t v) { return v == 0 || v > 127; });
        if (!bad.empty()) fail("solid image", n, bad + " (solid pixels show as they are: 1 to 127)");
        break;
      case RK_IMAGE_MASKED:
        bad = firstBad(r, 0, r.height, [](uint8_t v) { return v > 127; });
        if (!bad.empty()) fail("masked image", n, bad + " (art colours are 0 to 127)");
        checkSurroundings(n, 0, r.height);
        break;
      case RK_BLOCK:
        bad = firstBad(r, 0, 12, [](uint8_t v) { return v > 127 && v != BLOCK_SEETHROUGH; });
        if (!bad.empty()) fail("block image", n, bad + " (0 to 127, or 255 for see-through)");
        checkSurroundings(n, 0, r.height);
        break;
      case RK_LIGHT:
      case RK_CLOUD:
        bad = firstBad(r, 0, r.height, [](uint8_t v) { return v != 0 && v != LIGHT_PIXEL; });
        if (!bad.empty()) fail(n.kind == RK_LIGHT ? "light" : "cloud", n, bad + " (only 0 and 0x80)");
        checkSurroundings(n, 0, r.height);
        break;
      case RK_TILE: {
        const TILELAYOUT& t = tilelayouts[n.index];
        // One scan serves both types: 0 is a hole in a solid tile but plain transparency in
        // others.
        bad = firstBad(r, 0, t.upperrows, [&](uint8_t v) { return v > 127 || (t.type == SOLID && v == 0); });
        if (!bad.empty()) fail("tile raised part", n, bad + (t.type == SOLID ? " (solid: 1 to 127)" : " (0 to 127)"));
        bad = firstBad(r, t.upperrows, r.height, [](uint8_t v) { return v == 0 || v > 127; });
        if (!bad.empty()) fail("tile ground part", n, bad + " (the ground is drawn opaque: 1 to 127)");
        // Only the raised rows are judged, because the opaque ground below would count as edge
        // that is not clear.
        if (t.type == MASKED) checkSurroundings(n, 0, t.upperrows);
        break;
      }
      case RK_BIGGLYPH:
      case RK_SMALLGLYPH:
      case RK_PANEL: {
        // Drawn over the view: only the colours the storm leaves bright.
        bad = firstBad(r, 0, r.height, [](uint8_t v) { return v != 0 && (v < col::TEXTINK || v > col::TEXTGREEN); });
        if (!bad.empty()) fail("text or panel piece", n, bad + " (0 or 88 to 95)");
        // the player icons are badges, plates by design
        bool plate = n.kind == RK_PANEL && n.name[0] == 'p';
        // The blank glyph has no drawn pixel, so checkSurroundings would call it empty. Both flags
        // test the kind as well as the name, as a glyph may be named "p" too.
        bool space = n.kind != RK_PANEL && n.name == "sp";
        if (!space && !plate) checkSurroundings(n, 0, r.height, 8);
        break;
      }
    }
    // This comes on top of the switch's tests. The kind must be tested first, because index is
    // also used for tile, glyph and digit numbers, which could equal a flame image's number.
    if ((n.kind == RK_IMAGE_SOLID || n.kind == RK_IMAGE_MASKED) && isFlameImage(n.index)) {
      bad = firstBad(r, 0, r.height, [](uint8_t v) { return v != 0 && (v < col::FLAME || v >= col::FLAME + col::NROFFLAMECOLOURS); });
      if (!bad.empty()) fail("flame image", n, bad + " (flames use 112 to 125, which never darken)");
    }
  }
  // Counts failures, not pictures: one rectangle can add several.
  return failures;
}
