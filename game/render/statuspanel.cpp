#include "game/render/statuspanel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/render/bombocounter.h"
#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/render/pixelrows.h"
#include "game/render/sheetlayout.h"
#include "game/render/sheets.h"
#include "game/settings.h"
#include "game/world/player.h"
#include "game/world/setup.h"

uint8_t panelstrip[4][PANELSTRIP_W * PANELSTRIP_H];
int16_t panelcount = 0;
int16_t panelplayer[4] = {};
int16_t panelscroll = 0;
int16_t panelswap = 0;
int16_t paneltimer = PANEL_SHOWFRAMES;

namespace {

using sheetlayout::PANEL_H;
using sheetlayout::RECT;

constexpr int ICON_W = 22;
constexpr int DIGIT_ADVANCE = 7;
constexpr int SCROLLSTEP = 2;

constexpr int16_t paneltable[MAXLOCALPLAYERS][MAXLOCALPLAYERS] = {{122, 0}, {55, 201}};
// Every player's panel: 80 pixels each (icon, gap, number window).
constexpr int16_t playerpaneltable[4][4] = {{122, 0, 0, 0}, {55, 201, 0, 0}, {13, 122, 231, 0}, {0, 80, 160, 240}};

const uint8_t* sheetPixels(const RECT& r) { return sheetOf(r.sheet) + r.y * SHEET_WIDTH + r.x; }

// Masked copy of h rows of w pixels; source and target rows srcstride and
// dststride bytes apart.
void copyMasked(const uint8_t* src, int srcstride, uint8_t* dst, int dststride, int w, int h) {
  for (int row = 0; row < h; ++row, src += srcstride, dst += dststride)
    for (int i = 0; i < w; ++i)
      if (src[i]) dst[i] = src[i];
}

void stripPiece(uint8_t* strip, const RECT& r, int x) {
  copyMasked(sheetPixels(r), SHEET_WIDTH, strip + x, PANELSTRIP_W, r.width, r.height);
}

// The digits of `text` from strip x; returns the x after them.
int stripDigits(uint8_t* strip, const char* text, int x) {
  for (; *text; ++text, x += DIGIT_ADVANCE) stripPiece(strip, sheetlayout::panelDigit(*text - '0'), x);
  return x;
}

void stripScore(uint8_t* strip, int32_t score, int x) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%07d", int(std::clamp(score, int32_t(0), MAXSCORE)));
  stripDigits(strip, digits, x);
}

// The counter's digits, an empty cell, then the counter symbol. The panel has
// no minus sign: a negative counter (none is ever made) shows as 0.
void stripCounter(uint8_t* strip, int16_t counter, int x) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%d", std::max<int>(counter, 0));
  x = stripDigits(strip, digits, x) + DIGIT_ADVANCE;
  stripPiece(strip, sheetlayout::panelCounterSymbol(), x);
}

// What a strip was built from: it is built again only when one of these
// changes, not every frame.
struct STRIPKEY {
  int16_t player = -1, counter = 0, swap = 0;
  int32_t score = 0;
  bool operator==(const STRIPKEY&) const = default;
};
STRIPKEY stripkey[4];

// Panel `slot`'s strip for the player: the icon, then the two numbers, the
// one in front in the number window, the other waiting beside it.
const uint8_t* panelStrip(int slot, int16_t player) {
  const PLAYERSTATE& s = playerstate[player];
  const STRIPKEY key{player, s.counter, panelswap, s.score};
  uint8_t* strip = panelstrip[slot];
  if (key == stripkey[slot]) return strip;
  stripkey[slot] = key;
  std::memset(strip, 0, sizeof panelstrip[slot]);
  stripPiece(strip, sheetlayout::panelIcon(player % sheetlayout::NROFPANELICONS), 0);
  if (panelswap == 0) {
    stripScore(strip, s.score, PANEL_NUMBERX);
    stripCounter(strip, s.counter, PANEL_SECONDX);
  } else {
    stripCounter(strip, s.counter, PANEL_NUMBERX);
    stripScore(strip, s.score, PANEL_SECONDX);
  }
  return strip;
}

void drawPanel(int slot, int16_t player, int16_t px) {
  const uint8_t* strip = panelStrip(slot, player);
  uint8_t* row = osbview + PANEL_ROW * osbwidth + px;
  const uint8_t* window = strip + PANEL_NUMBERX + panelscroll;
  for (int k = 0; k < PANEL_H; ++k, strip += PANELSTRIP_W, window += PANELSTRIP_W, row += osbwidth) {
    pixelrows::maskRow(row, strip, ICON_W, 0);
    pixelrows::maskRow(row + PANEL_NUMBERX, window, PANEL_WINDOW, 0);
  }
}

}  // namespace

int16_t panelX(int16_t locals, int16_t localindex) {
  if (locals < 1 || locals > MAXLOCALPLAYERS || localindex < 0 || localindex >= locals) return -1;
  return paneltable[locals - 1][localindex];
}

int16_t playerPanelX(int16_t count, int16_t index) {
  if (count < 1 || count > 4 || index < 0 || index >= count) return -1;
  return playerpaneltable[count - 1][index];
}

void drawStatusPanel() {
  if (panelcount > 0) {
    for (int16_t i = 0; i < panelcount && i < 4; ++i) {
      const int16_t px = playerPanelX(panelcount, i);
      if (px >= 0 && panelplayer[i] >= 0 && panelplayer[i] < MAXPLAYERS) drawPanel(i, panelplayer[i], px);
    }
  }
  // A one-player game never reads the local count: its one player is the
  // one at this machine ("game 1 2" has no second panel, "game 1 3" its panel).
  const int16_t locals = numplayers == 1 ? 1 : numlocal;
  if (panelcount == 0 && firstlocal >= 0)
    for (int16_t i = 0; i < locals; ++i) {
      const int16_t px = panelX(locals, i);
      const int player = firstlocal + i;
      if (px >= 0 && player < MAXPLAYERS) drawPanel(i, int16_t(player), px);
    }
  if (panelcount == 0 ? numplayers <= 1 : panelcount <= 1) return;  // one player: always the score
  if (panelscroll > 0) {
    panelscroll = int16_t(panelscroll + SCROLLSTEP);
    if (panelscroll >= PANEL_WINDOW) {
      panelscroll = 0;
      panelswap = int16_t(1 - panelswap);
      paneltimer = PANEL_SHOWFRAMES;
    }
  } else if (--paneltimer == 0) {
    panelscroll = 1;
  }
}

void resetStatusPanel() {
  for (STRIPKEY& key : stripkey) key = STRIPKEY{};
  panelscroll = 0;
  panelswap = 0;
  paneltimer = PANEL_SHOWFRAMES;
}
