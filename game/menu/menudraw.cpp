/*
 * Paints the menu's parts straight into osbview, so each call covers what earlier ones left there.
 * A panel's box is filled solid, so it has to be drawn before its rows, which take their places
 * from the same LAYOUT. Text is copied glyph by glyph from the font sheets. No state is kept
 * between calls: even the running foot line is worked out from the frame count passed in.
 */
#include "game/menu/menudraw.h"

#include <algorithm>
#include <cstring>

#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/render/palette.h"
#include "game/render/sheetlayout.h"
#include "game/render/sheets.h"

namespace menudraw {

namespace {

using namespace sheetlayout;

// Colours of the palette's text ramp (tools/artgen draws the fonts in them).
constexpr uint8_t INK = 88, WHITE = 89, PALE = 90, YELLOW = 91, BLUE = 93, RED = 94;

void put(int x, int y, uint8_t c) {
  // Clipping happens here, so callers may pass shapes that hang over an edge of the view.
  if (x >= 0 && x < osbwidth && y >= 0 && y < osbheight) osbview[y * osbwidth + x] = c;
}

void fill(int x0, int y0, int x1, int y1, uint8_t c) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) put(x, y, c);
}

// The picture behind turns grey, so that what stands over it reads well.
void dim(int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (x >= 0 && x < osbwidth && y >= 0 && y < osbheight) {
        // The pixel is read as well as written, so put() cannot do the clipping here.
        uint8_t& p = osbview[y * osbwidth + x];
        p = greytable[p];
      }
}

void box(int x0, int y0, int x1, int y1) {
  // The fill goes first, or it would wipe out the frame; x1 and y1 lie just outside the box.
  fill(x0, y0, x1, y1, INK);
  for (int x = x0; x < x1; ++x) put(x, y0, PALE), put(x, y1 - 1, PALE);
  for (int y = y0; y < y1; ++y) put(x0, y, PALE), put(x1 - 1, y, PALE);
}

// Small-font text; `colour` (0: the font's own) takes the place of the
// letters' white and pale, their shadow stays.
void text(int x, int y, const std::string& s, uint8_t colour = 0) {
  for (char c : s) {
    int g = glyphOf(smallfontchars, c);
    // A character the font lacks becomes a space, so the text keeps the length width() counts on.
    if (g < 0) g = glyphOf(smallfontchars, ' ');
    const RECT r = smallFontGlyph(g);
    const uint8_t* src = sheetOf(r.sheet) + r.y * SHEET_WIDTH + r.x;
    for (int row = 0; row < SMALLFONT_H; ++row)
      for (int i = 0; i < SMALLFONT_W; ++i) {
        uint8_t v = src[row * SHEET_WIDTH + i];
        if (!v) continue;
        // In the top four rows white and pale both take the colour; below them only white does,
        // and pale stays as shading.
        if (colour && (v == WHITE || v == PALE)) v = row < 4 ? colour : v == WHITE ? colour : PALE;
        put(x + i, y + row, v);
      }
    x += SMALLFONT_ADVANCE;
  }
}

int width(const std::string& s) { return int(s.size()) * SMALLFONT_ADVANCE; }

void bigText(int x, int y, const char* s) {
  for (; *s; ++s, x += BIGFONT_SIZE) {
    const int g = glyphOf(bigfontchars, *s);
    // The loop header still advances x, so a missing glyph leaves a gap.
    if (g < 0) continue;
    const RECT r = bigFontGlyph(g);
    const uint8_t* src = sheetOf(r.sheet) + r.y * SHEET_WIDTH + r.x;
    for (int row = 0; row < BIGFONT_SIZE; ++row)
      for (int i = 0; i < BIGFONT_SIZE; ++i)
        if (const uint8_t v = src[row * SHEET_WIDTH + i]) put(x + i, y + row, v);
  }
}

}  // namespace

bool smallFontHas(char c) { return glyphOf(smallfontchars, c) >= 0; }

LAYOUT layoutOf(int rows, bool title) {
  LAYOUT l;
  l.left = title ? 96 : 36;
  l.right = title ? 224 : 284;
  l.top = title ? 88 : 44;
  l.bottom = l.top + rows * ROW_HEIGHT;
  // On the title screen the values begin at the right edge, which leaves drawRow no room to
  // measure a cut by.
  l.valuex = title ? l.right : 160;
  return l;
}

void drawTitle(bool title) {
  constexpr const char* name = "fuse brat";
  const int w = int(std::strlen(name)) * BIGFONT_SIZE;
  const int y = title ? 36 : 8;
  dim(160 - w / 2 - 8, y - 6, 160 + w / 2 + 8, y + BIGFONT_SIZE + 6);
  bigText(160 - w / 2, y, name);
  if (title) {
    const std::string tag = "flames - rounds - up to four players";
    text(160 - width(tag) / 2, y + BIGFONT_SIZE + 10, tag, YELLOW);
  }
}

void drawPanel(const LAYOUT& l, const char* heading) {
  // An empty heading shrinks the margin above the rows from 14 to 6 pixels; a null one is not
  // allowed.
  const int top = l.top - (heading[0] ? 14 : 6);
  box(l.left - 6, top, l.right + 6, l.bottom + 5);
  if (heading[0]) text(l.left, top + 4, heading, YELLOW);
}

void drawRow(const LAYOUT& l, int i, const std::string& label, const std::string& value, bool chosen, bool choice,
             bool bad) {
  const int y = l.top + i * ROW_HEIGHT;
  // The bar is exactly ROW_HEIGHT high and goes under the text, so it never reaches into the next
  // row's bar.
  if (chosen) fill(l.left - 3, y - 1, l.right + 3, y + ROW_HEIGHT - 1, BLUE);
  text(l.left, y + 1, label, chosen ? 0 : PALE);
  if (value.empty()) return;
  const uint8_t colour = bad ? RED : chosen ? YELLOW : 0;
  if (choice && chosen) {
    text(l.valuex - 9, y + 1, "<", YELLOW);
    text(l.right - 7, y + 1, ">", YELLOW);
  }
  // A value longer than its room (a map's name) is cut before the arrow.
  const size_t room = size_t(std::max(0, (l.right - 9 - l.valuex) / SMALLFONT_ADVANCE));
  // Without the test for more than 2, room - 2 could wrap round, being unsigned.
  if (value.size() > room && room > 2) {
    text(l.valuex, y + 1, value.substr(0, room - 2) + "..", colour);
    return;
  }
  text(l.valuex, y + 1, value, colour);
}

std::string footWindow(const std::string& text, uint64_t frames) {
  if (text.size() <= FOOT_COLUMNS) return text;
  const uint64_t moves = text.size() - FOOT_COLUMNS;
  // With 54 characters there are 10 moves and a cycle of 70 + 80 + 70 = 220 frames: the second
  // character leads from frame 78, the last window stands from 150 to 219, then it starts over.
  const uint64_t t = frames % (FOOT_HOLD + moves * FOOT_STEP + FOOT_HOLD);
  const uint64_t at = t < FOOT_HOLD ? 0 : std::min(moves, (t - FOOT_HOLD) / FOOT_STEP);
  return text.substr(size_t(at), FOOT_COLUMNS);
}

void drawFoot(const std::string& s, bool bad, uint64_t frames) {
  const std::string shown = footWindow(s, frames);
  const int w = width(shown);
  box(160 - w / 2 - 5, 186, 160 + w / 2 + 5, 199);
  text(160 - w / 2, 189, shown, bad ? RED : 0);
}

void drawPointer(int x, int y) {
  // An arrow 7 wide and 10 high: white inside an ink edge.
  static constexpr const char* arrow[] = {
      "X.......", "XX......", "XWX.....", "XWWX....", "XWWWX...", "XWWWWX..",
      "XWWWWWX.", "XWWXXXX.", "XWX.....", "XX......",
  };
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 8; ++c) {
      const char a = arrow[r][c];
      if (a == 'X') put(x + c, y + r, INK);
      else if (a == 'W') put(x + c, y + r, WHITE);
    }
}

}  // namespace menudraw
