#include "game/match/screens.h"

#include <cstdio>
#include <cstring>

#include "game/match/match.h"
#include "game/match/options.h"
#include "game/render/figures.h"
#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/render/palette.h"
#include "game/render/sheetlayout.h"
#include "game/render/sheets.h"
#include "game/render/smallfont.h"
#include "game/render/view.h"
#include "game/world/player.h"

namespace {

using namespace sheetlayout;

constexpr int BOX_X = 16, BOX_W = 288;
constexpr int IMAGE_STANDING = 135;  // facing the viewer
constexpr int IMAGE_CHEERING = 8;    // arms up: the winner

void greyRow(uint8_t* row, int x0, int x1) {
  for (int x = x0; x < x1; ++x) row[x] = greytable[row[x]];
}

// Rows greyed before, by their pixels: the world stands still behind a
// screen, so a frame's row is mostly the one greyed the frame before.
struct GREYROWS {
  uint8_t table[256];
  bool valid[osbheight];
  uint8_t before[osbheight][osbwidth];
  uint8_t after[osbheight][osbwidth];
};
GREYROWS greyrows;

// The picture behind a screen turns grey, so that the screen stands out;
// the box from row y0 to y1 (the screen's frame covers it) is left as it is.
void dim(int y0, int y1) {
  if (plainscreens) {
    for (int y = 0; y < osbheight; ++y) greyRow(osbview + y * osbwidth, 0, osbwidth);
    return;
  }
  if (std::memcmp(greyrows.table, greytable, sizeof greyrows.table) != 0) {
    std::memcpy(greyrows.table, greytable, sizeof greyrows.table);
    for (bool& v : greyrows.valid) v = false;
  }
  for (int y = 0; y < osbheight; ++y) {
    uint8_t* row = osbview + y * osbwidth;
    if (y >= y0 && y < y1) {
      greyRow(row, 0, BOX_X);
      greyRow(row, BOX_X + BOX_W, osbwidth);
      continue;
    }
    if (greyrows.valid[y] && std::memcmp(row, greyrows.before[y], osbwidth) == 0) {
      std::memcpy(row, greyrows.after[y], osbwidth);
      continue;
    }
    std::memcpy(greyrows.before[y], row, osbwidth);
    greyRow(row, 0, osbwidth);
    std::memcpy(greyrows.after[y], row, osbwidth);
    greyrows.valid[y] = true;
  }
}

// The box the screen is written in: the texts' dark ink (a colour the storm
// leaves alone) inside a pale edge.
void frame(int y0, int y1) {
  const uint8_t ink = 88, edge = 90;
  for (int y = y0; y < y1; ++y)
    for (int x = BOX_X; x < BOX_X + BOX_W; ++x) {
      const bool border = y == y0 || y == y1 - 1 || x == BOX_X || x == BOX_X + BOX_W - 1;
      osbview[y * osbwidth + x] = border ? edge : ink;
    }
}

int textWidth(const char* text, int advance) { return int(std::strlen(text)) * advance; }

void smallCentred(const char* text, int cx, int y) {
  drawText(osbview + y * osbwidth + cx - textWidth(text, SMALLFONT_ADVANCE) / 2, text, SMALLFONT_H);
}

void bigCentred(const char* text, int cx, int y) {
  int x = cx - textWidth(text, BIGFONT_SIZE) / 2;
  for (const char* t = text; *t; ++t, x += BIGFONT_SIZE) {
    const int g = glyphOf(bigfontchars, *t);
    if (g < 0) continue;
    const RECT r = bigFontGlyph(g);
    const uint8_t* src = sheetOf(r.sheet) + r.y * SHEET_WIDTH + r.x;
    for (int row = 0; row < BIGFONT_SIZE; ++row)
      for (int i = 0; i < BIGFONT_SIZE; ++i) {
        const uint8_t v = src[row * SHEET_WIDTH + i];
        if (v && x + i >= 0 && x + i < osbwidth) osbview[(y + row) * osbwidth + x + i] = v;
      }
  }
}

void icon(int player, int cx, int y) {
  const RECT r = panelIcon(player % NROFPANELICONS);
  const uint8_t* src = sheetOf(r.sheet) + r.y * SHEET_WIDTH + r.x;
  const int x0 = cx - r.width / 2;
  for (int row = 0; row < r.height; ++row)
    for (int i = 0; i < r.width; ++i)
      if (const uint8_t v = src[row * SHEET_WIDTH + i]) osbview[(y + row) * osbwidth + x0 + i] = v;
}

void figure(int player, bool cheering, int cx, int y) {
  const IMAGE* img = &images[cheering ? IMAGE_CHEERING : IMAGE_STANDING];
  FIGURE_draw(osbview, osbwidth, osbwidth, osbheight, cx - img->width / 2, y + 25 - img->height, img,
              int16_t(player));
}

// One column a slot: the figure (cheering for `cheer`), its badge, and the
// lines under it.
void columns(int y, int16_t cheer, bool results) {
  const int n = matchoptions.nrofslots;
  for (int16_t i = 0; i < n; ++i) {
    const int cx = BOX_X + BOX_W * (2 * i + 1) / (2 * n);
    if (matchoptions.slots[i].kind == SLOT_OFF) {
      smallCentred("off", cx, y + 14);
      continue;
    }
    figure(i, i == cheer, cx, y);
    icon(i, cx, y + 29);
    char line[24];
    const PLAYERSTATE& s = playerstate[i];
    std::snprintf(line, sizeof line, "%d win%s", s.counter, s.counter == 1 ? "" : "s");
    smallCentred(line, cx, y + 39);
    if (results) {
      std::snprintf(line, sizeof line, "%d", int(s.score));
      smallCentred(line, cx, y + 49);
    }
  }
}

void winsScreen() {
  const int y0 = 44, y1 = 156;
  dim(y0, y1);
  frame(y0, y1);
  char line[48];
  if (roundwinner >= 0) {
    bigCentred("winner!", 160, y0 + 8);
    std::snprintf(line, sizeof line, "player %d wins round %d", roundwinner + 1, matchround);
  } else {
    bigCentred("draw!", 160, y0 + 8);
    std::snprintf(line, sizeof line, "nobody wins round %d", matchround);
  }
  smallCentred(line, 160, y0 + 28);
  columns(y0 + 40, roundwinner, false);
  std::snprintf(line, sizeof line, "%d wins take the match", matchoptions.wins);
  smallCentred(line, 160, y1 - 12);
}

void resultsScreen() {
  const int y0 = 30, y1 = 170;
  dim(y0, y1);
  frame(y0, y1);
  char line[48];
  bigCentred("match over", 160, y0 + 8);
  if (matchoptions.rules != RULES_MATCH)
    std::snprintf(line, sizeof line, "no winner in classic rules");
  else if (matchwinner >= 0)
    std::snprintf(line, sizeof line, "player %d takes the match", matchwinner + 1);
  else
    std::snprintf(line, sizeof line, "stopped in round %d", matchround);
  smallCentred(line, 160, y0 + 28);
  columns(y0 + 42, matchwinner, true);
  smallCentred("wins and score", 160, y0 + 106);
  smallCentred(resultsfoot, 160, y1 - 12);
}

}  // namespace

const char* resultsfoot = "enter or escape ends";
bool plainscreens = false;

void MATCH_drawScreens() {
  if (matchphase != PHASE_WINS && matchphase != PHASE_OVER) return;
  // The plain scene has no view of its own to draw over: take a copy.
  if (showbuffer != osbview) {
    std::memcpy(osbview, showbuffer, size_t(osbwidth) * osbheight);
    showbuffer = osbview;
  }
  if (matchphase == PHASE_WINS)
    winsScreen();
  else
    resultsScreen();
}
