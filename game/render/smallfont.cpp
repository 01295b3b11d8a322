/*
 * Draws strings in the counters' small font, one masked glyph per character every 7 pixels, with a
 * compile-time table turning any byte into a glyph number.
 */
#include "game/render/smallfont.h"

#include <array>

#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/render/pixelrows.h"
#include "game/render/sheetlayout.h"
#include "game/render/sheets.h"

namespace {

using namespace sheetlayout;

// The glyph of every character, looked up instead of searched; characters
// the font lacks (never passed) show as a space.
constexpr std::array<uint8_t, 256> glyphtable = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const int g = glyphOf(smallfontchars, char(c));
    table[size_t(c)] = uint8_t(g >= 0 && c != 0 ? g : glyphOf(smallfontchars, ' '));
  }
  return table;
}();

}  // namespace

void drawText(uint8_t* target, const char* text, int n) {
  // Glyphs fill sheet rows 125 to 132; more rows would read the art below them.
  if (n > SMALLFONT_H) n = SMALLFONT_H;
  const RECT first = smallFontGlyph(0);
  const uint8_t* font = sheetOf(first.sheet) + first.y * SHEET_WIDTH + first.x;
  for (; *text; ++text, target += SMALLFONT_ADVANCE) {
    // The cast keeps bytes above 127 from becoming negative indices where char is signed.
    const RECT r = smallFontGlyph(glyphtable[uint8_t(*text)]);
    const uint8_t* src = font + (r.x - first.x);
    uint8_t* dst = target;
    for (int row = 0; row < n; ++row, src += SHEET_WIDTH, dst += osbwidth) pixelrows::maskRow(dst, src, SMALLFONT_W, 0);
  }
}
