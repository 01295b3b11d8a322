/*
 * Runs one line of big letters from its start to its release. Adding a text allocates a header
 * with its letters in slot 0; each step counts down the waiting time, then moves the letters, and
 * frees the effect when its life is over. Drawing clips each letter to the screen and changes
 * nothing in the effect. EFFECT_init must come first, as it clears the slots without freeing what
 * they hold.
 */
#include "game/render/effects.h"

#include <cstdlib>
#include <cstring>

#include "game/fatal.h"
#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/render/sheetlayout.h"
#include "game/render/sheets.h"
#include "game/world/happen.h"

EFFECT* effects[MAXEFFECTS];

namespace {

constexpr int32_t ONE = 0x10000;  // 1.0 in 16.16
constexpr int GLYPH = sheetlayout::BIGFONT_SIZE;

// A character outside the big font (the callers never pass one) shows as a
// space rather than reading beside the font.
uint8_t bigGlyph(char c) {
  const int g = sheetlayout::glyphOf(sheetlayout::bigfontchars, c);
  return uint8_t(g >= 0 ? g : sheetlayout::glyphOf(sheetlayout::bigfontchars, ' '));
}

// The pixels lie within the sheet, so the next row of a glyph is SHEET_WIDTH further on, not
// GLYPH.
const uint8_t* glyphPixels(uint8_t glyph) {
  const sheetlayout::RECT r = sheetlayout::bigFontGlyph(glyph);
  return sheetOf(r.sheet) + r.y * SHEET_WIDTH + r.x;
}

// Clips left, right and bottom; a letter at x -5 skips its first 5 columns. The top needs no
// clipping, since letters start at row 170 and rise less than 38 rows.
void drawTextLine(EFFECT* effect) {
  CHARSPRITE* chars = effectChars(effect);
  for (int i = 0; i < effect->length; ++i) {
    const CHARSPRITE& c = chars[i];
    const int xi = c.x >> 16, yi = c.y >> 16;
    if (yi >= osbheight || xi <= -GLYPH || xi >= osbwidth) continue;
    const int rows = yi >= osbheight - GLYPH ? osbheight - yi : GLYPH;
    int first = 0, columns = GLYPH;
    if (xi < 0) {
      first = -xi;
      columns = GLYPH + xi;
    } else if (xi >= osbwidth - GLYPH) {
      columns = osbwidth - xi;
    }
    const uint8_t* src = glyphPixels(c.glyph) + first;
    uint8_t* dst = osbview + yi * osbwidth + xi + first;
    for (int row = 0; row < rows; ++row, src += SHEET_WIDTH, dst += osbwidth)
      for (int i2 = 0; i2 < columns; ++i2)
        if (src[i2]) dst[i2] = src[i2];
  }
}

}  // namespace

void EFFECT_init() {
  for (EFFECT*& e : effects) e = nullptr;
}

void EFFECT_addTextLine(const char* text) {
  // Told before the slot is tested, so a dropped text is reported too.
  HAPPEN_tell(HAPPEN_TEXT);
  if (effects[0]) return;
  const int n = int(std::strlen(text));
  auto* effect = static_cast<EFFECT*>(std::malloc(sizeof(EFFECT) + size_t(n) * sizeof(CHARSPRITE)));
  if (!effect) fatalError("EFFECT_addTextLine(): Not enough memory for %d characters.\n", n);
  effects[0] = effect;
  effect->type = EFFECT_TEXTLINE;
  effect->length = int16_t(n);
  effect->spare = 0;
  effect->wait = EFFECT_WAIT;
  effect->life = EFFECT_LIFE;
  // Letters are 17 pixels apart: for 10 letters the first is at (319 - 170) / 2 = 74.
  const int x0 = (319 - 17 * n) / 2;
  CHARSPRITE* chars = effectChars(effect);
  for (int i = 0; i < n; ++i) {
    CHARSPRITE& c = chars[i];
    c.glyph = bigGlyph(text[i]);
    c.delay = int16_t(EFFECT_LETTERGAP * i);
    c.x = (x0 + 17 * i) * ONE;
    c.y = EFFECT_Y * ONE;
    // With 10 letters the first gets -5 / 4 = -1.25 pixels a tick, the sixth 0.
    c.dx = (i - n / 2) * ONE / 4;  // letters left of the middle fly left
    c.dy = -3 * ONE;
    c.ddx = 0;
    c.ddy = ONE / 8;  // gravity
  }
}

void EFFECT_step() {
  EFFECT* effect = effects[0];
  if (!effect) return;
  if (effect->life == 0) {
    EFFECT_free(effect);
    return;
  }
  --effect->life;
  if (effect->wait > 0) --effect->wait;
  // The wait ends on the 100th step, which already moves the first letter; letter i follows 3 * i
  // steps later.
  if (effect->wait != 0) return;
  CHARSPRITE* chars = effectChars(effect);
  for (int i = 0; i < effect->length; ++i) {
    CHARSPRITE& c = chars[i];
    if (c.delay > 0) {
      --c.delay;
      continue;
    }
    c.x += c.dx;
    c.dx += c.ddx;
    c.y += c.dy;
    c.dy += c.ddy;
  }
}

// The tick steps (and may free) the effect only at a delivery point of the
// emulated PC; drawing has none, so the two never overlap.
void EFFECT_draw() {
  if (effects[0]) drawTextLine(effects[0]);
}

void EFFECT_free(EFFECT* effect) {
  for (EFFECT*& e : effects)
    if (e == effect) {
      // The slot is emptied before the memory goes, so it doesn't keep a dangling pointer.
      e = nullptr;
      std::free(effect);
      return;
    }
  std::free(effect);
  fatalError("EFFECT_free(): Effect not found in list.\n");
}

void EFFECT_freeAll() {
  for (EFFECT*& e : effects)
    if (e && e->type == EFFECT_TEXTLINE) EFFECT_free(e);
}
