/*
 * Copies each character's glyph from its sheet to the target, leaving the target pixel as it is
 * wherever the glyph's byte is 0.
 */
#include "game/render/smallfont.h"

#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/render/sheetlayout.h"
#include "game/render/sheets.h"

void drawText(uint8_t* target, const char* text, int n) {
  using namespace sheetlayout;
  // A larger n would read the sheet rows below the glyph.
  if (n > SMALLFONT_H) n = SMALLFONT_H;
  for (; *text; ++text, target += SMALLFONT_ADVANCE) {
    int g = glyphOf(smallfontchars, *text);
    if (g < 0) g = glyphOf(smallfontchars, ' ');  // never passed; shown as a space
    const RECT r = smallFontGlyph(g);
    const uint8_t* src = sheetOf(r.sheet) + r.y * SHEET_WIDTH + r.x;
    uint8_t* dst = target;
    for (int row = 0; row < n; ++row, src += SHEET_WIDTH, dst += osbwidth)
      for (int i = 0; i < SMALLFONT_W; ++i)
        if (src[i]) dst[i] = src[i];
  }
}
