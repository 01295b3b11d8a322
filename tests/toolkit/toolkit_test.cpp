/*
 * Gives the toolkit tests a screen in plain memory and fonts drawn as text. Constructing a
 * TestScreen points the global tr at its buffer, so later drawing lands there, and the buffer must
 * outlive that drawing. The tests then read the result back as counts, raw pixels or a character
 * map. Fonts take the other direction: glyph drawings are packed into a font file image, which
 * goes to the toolkit's own loader.
 */
#include "tests/toolkit/toolkit_test.h"

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/script.h"
#include "toolkit/fonts.h"
#include "toolkit/screen.h"

namespace tktest {

// The initialisers run in the order the members are declared, so pitch is set before memory is
// sized by it. A 10 x 6 screen with pitch 16 takes 2 * 4096 + 96 bytes.
TestScreen::TestScreen(int w, int h, int p, uint8_t fill)
    : width(w), height(h), pitch(p ? p : w), memory(size_t(GUARD) * 2 + size_t(pitch) * h, GUARDBYTE) {
  // Only visible pixels get the fill; the padding keeps GUARDBYTE, which outsideUntouched relies
  // on.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) at(x, y) = fill;
  tr = TR_INTERNALINFO{};
  tr.screen = memory.data() + GUARD;
  tr.Xres = int16_t(width);
  tr.Yres = int16_t(height);
  tr.BitsPerPixel = 8;
  tr.BytesPerPixel = 1;
  tr.BytesPerScanLine = int16_t(pitch);
  tr.dragrect[0] = -1;
}

int TestScreen::count(uint8_t colour) const {
  int n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) n += at(x, y) == colour;
  return n;
}

bool TestScreen::outsideUntouched() const {
  for (int i = 0; i < GUARD; ++i)
    if (memory[size_t(i)] != GUARDBYTE || memory[memory.size() - 1 - size_t(i)] != GUARDBYTE) return false;
  for (int y = 0; y < height; ++y)
    for (int x = width; x < pitch; ++x)
      if (at(x, y) != GUARDBYTE) return false;
  return true;
}

std::vector<uint8_t> TestScreen::pixels() const {
  std::vector<uint8_t> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(at(x, y));
  return out;
}

char roleChar(uint8_t colour) {
  switch (colour) {
    case 0: return '.';
    case COL_DARK: return 'D';
    case COL_SHADE: return 'S';
    case COL_LIGHT: return 'L';
    case COL_SHADOW: return 'W';
    case COL_TITLE: return 'T';
    case COL_FACE: return 'F';
    case COL_BODY: return 'B';
    case 2: return '2';
    case 3: return '3';
    default: return '?';
  }
}

std::string roleMap(const TestScreen& screen, int x1, int y1, int x2, int y2) {
  std::string out;
  for (int y = y1; y <= y2; ++y) {
    if (y > y1) out += '\n';
    for (int x = x1; x <= x2; ++x) out += roleChar(screen.at(x, y));
  }
  return out;
}

std::vector<uint8_t> FontBuilder::bytes() const {
  // glyphs side by side, each starting at a byte boundary
  std::vector<std::pair<int, int>> places;  // offset, width
  int modulo = 0;
  for (const Glyph& g : glyphs) {
    // The first row sets the glyph's width, rounded up to whole bytes below: 5 pixels take one
    // byte, 9 take two.
    const int w = g.rows.empty() ? 0 : int(g.rows[0].size());
    places.push_back({modulo, w});
    modulo += (w + 7) / 8;
  }
  std::vector<uint8_t> out(size_t(FONT_HEADERSIZE) + size_t(modulo) * size_t(height), 0);
  auto put16 = [&](size_t at, int v) {
    out[at] = uint8_t(v & 0xFF);
    out[at + 1] = uint8_t((v >> 8) & 0xFF);
  };
  put16(0, height);
  put16(2, spacing);
  put16(4, interval);
  put16(6, modulo);
  // The tables fix this place: 256 two-byte offsets from 8 end at 520, and 256 one-byte widths
  // from there end at 776.
  put16(776, kind);
  for (auto [code, width] : blankwidths) out[520 + code] = width;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Glyph& g = glyphs[i];
    put16(8 + size_t(g.code) * 2, places[i].first);
    out[520 + g.code] = uint8_t(places[i].second);
    // Missing rows stay blank and rows beyond the height are cut. The leftmost pixel is the high
    // bit: k = 9 sets 0x40 in the glyph's second byte.
    for (int r = 0; r < height && r < int(g.rows.size()); ++r)
      for (int k = 0; k < places[i].second; ++k)
        if (g.rows[size_t(r)][size_t(k)] == '#')
          out[size_t(FONT_HEADERSIZE) + size_t(r) * modulo + places[i].first + k / 8] |= uint8_t(0x80 >> (k % 8));
  }
  return out;
}

FONT* loadTestFont(const FontBuilder& builder) {
  freeFonts();
  const std::vector<uint8_t> data = builder.bytes();
  return loadFontFromMemory(data.data(), long(data.size()));
}

}  // namespace tktest
