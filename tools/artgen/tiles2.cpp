// TILES2: the light images, the status-panel pieces, the small font and the
// two cloud shapes of the thunderstorm.
#include <algorithm>

#include "art.h"

using namespace sheetlayout;

namespace {

// A light: 0x80 pixels, solid in the middle, thinning out by ordered dither
// towards the edge of an ellipse.
void drawGlow(int index, float cx, float cy, float rx, float ry, float core) {
  Pen p = imagePen(index);
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
      float r = std::sqrt(dx * dx + dy * dy);
      float density = r <= core ? 1.0f : std::max(0.0f, (1.0f - r) / (1.0f - core));
      if (density > bayer(x, y)) p.set(x, y, LIGHT_PIXEL);
    }
}

void drawLights() {
  // the bomb's glow pulses between two sizes
  drawGlow(80, 8.0f, 8.5f, 6.5f, 6.0f, 0.35f);
  drawGlow(81, 8.0f, 8.5f, 8.0f, 7.5f, 0.45f);
  // flames: wide for the centre and the vertical arms, tall for the others
  drawGlow(82, 11.0f, 5.5f, 10.5f, 5.5f, 0.45f);
  drawGlow(83, 11.0f, 5.5f, 11.0f, 5.5f, 0.6f);
  drawGlow(86, 8.0f, 11.0f, 8.0f, 10.5f, 0.45f);
  drawGlow(87, 8.0f, 11.0f, 8.0f, 11.0f, 0.6f);
}

void glyph(const Pen& p, const GLYPHBITMAP& g, int ox, int oy, uint8_t top, uint8_t bottom, int split) {
  for (int y = 0; y < g.height; y++)
    for (int x = 0; x < g.width; x++)
      if (g.at(x, y)) p.set(ox + x, oy + y, y < split ? top : bottom);
}

// A shadow one pixel right and down, where nothing is drawn.
void shadow(const Pen& p) {
  for (int y = p.h - 1; y >= 0; y--)
    for (int x = p.w - 1; x >= 0; x--)
      if (p.get(x, y) == 0 && p.get(x - 1, y - 1) != 0 && p.get(x - 1, y - 1) != col::TEXTINK)
        p.set(x, y, col::TEXTINK);
}

void drawSmallFont(const PIXELFONT& font) {
  for (int g = 0; g < SMALLFONT_NROFGLYPHS; g++) {
    char c = smallfontchars[g];
    if (c == ' ') continue;
    const GLYPHBITMAP* b = font.find(std::string(1, c));
    Pen p(smallFontGlyph(g));
    glyph(p, *b, (5 - b->width) / 2, 0, col::TEXTWHITE, col::TEXTPALE, 4);
    shadow(p);
  }
}

void drawPanel(const PIXELFONT& font) {
  for (int d = 0; d < 10; d++) {
    Pen p(panelDigit(d));
    glyph(p, *font.find("panel" + std::to_string(d)), 0, 0, col::TEXTWHITE, col::TEXTPALE, 3);
    shadow(p);
  }
  // the counter symbol: "wins" and a cup, in its 23 columns. Every letter is
  // at least two columns wide with a free column after it (which takes its
  // shadow): a one-column letter blurs away in the window's scaling.
  {
    Pen p(panelCounterSymbol());
    int x = 0;
    for (const char* l : {"tiny-w", "tiny-i", "tiny-n", "tiny-s"}) {
      const GLYPHBITMAP* g = font.find(l);
      glyph(p, *g, x, 0, col::TEXTWHITE, col::TEXTPALE, 3);
      x += g->width + 1;
    }
    const int c = x;  // after the gap that holds the s's shadow
    p.fill(c, 0, 5, 1, col::TEXTYELLOW);
    p.fill(c + 1, 1, 3, 2, col::TEXTYELLOW);
    p.set(c + 1, 1, col::TEXTWHITE);
    p.set(c + 2, 3, col::TEXTORANGE);
    p.fill(c + 1, 4, 3, 1, col::TEXTORANGE);
    shadow(p);
  }
  // player icons: a badge in the player's colour with "p", the number and a
  // little bomb
  const uint8_t colours[NROFPANELICONS] = {col::TEXTBLUE, col::TEXTRED, col::TEXTGREEN, col::TEXTYELLOW};
  for (int n = 0; n < NROFPANELICONS; n++) {
    Pen p(panelIcon(n));
    uint8_t ink = n == 3 ? col::TEXTINK : col::TEXTWHITE;
    p.fill(0, 0, 22, 6, colours[n]);
    for (int y : {0, 5})
      for (int x : {0, 21}) p.set(x, y, 0);
    p.fill(1, 5, 20, 1, col::TEXTINK);  // the badge's lower edge
    glyph(p, *font.find("tiny-p"), 3, 0, ink, ink, 5);
    glyph(p, *font.find("panel" + std::to_string(n + 1)), 7, 0, ink, ink, 5);
    discAt(p, 16.5f, 3.0f, 2.4f, 2.1f, col::TEXTINK);
    p.set(18, 1, col::TEXTINK);
    p.set(19, 0, col::TEXTORANGE);
    p.set(15, 2, n == 3 ? col::TEXTWHITE : colours[n]);
  }
}

// Cloud shadows: 0x80 pixels OR-ed into the view send what lies under them to
// the dark half of the palette, which the storm fills with its darkest
// colours. A dense core and a dithered rim give soft edges.
struct LOBE {
  float x, y, rx, ry;
};

void drawCloud(int shape, const LOBE* lobes, int n, uint32_t seed) {
  Pen p(cloudshapes[shape]);
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      float field = -1;
      for (int i = 0; i < n; i++) {
        float dx = (float(x) + 0.5f - lobes[i].x) / lobes[i].rx, dy = (float(y) + 0.5f - lobes[i].y) / lobes[i].ry;
        field = std::max(field, 1.0f - (dx * dx + dy * dy));
      }
      field += 0.12f * noise(float(x), float(y), p.w, p.h, seed) + 0.05f * noise(float(x) * 3, float(y) * 3, p.w * 3, p.h * 3, seed + 1);
      float density = std::clamp(field / 0.3f, 0.0f, 1.0f);
      if (density > bayer(x, y)) p.set(x, y, LIGHT_PIXEL);
    }
}

void drawClouds() {
  // shape 0, 161 x 66: a round heap of three billows
  const LOBE heap[] = {{52, 38, 40, 22}, {95, 28, 38, 24}, {128, 40, 28, 18}, {78, 46, 50, 16}, {30, 44, 22, 14}};
  drawCloud(0, heap, 5, 301);
  // shape 1, 235 x 81: a long ragged bank with a gap
  const LOBE bank[] = {{34, 48, 28, 20}, {72, 36, 34, 26}, {112, 46, 30, 22}, {150, 34, 32, 24},
                       {190, 44, 36, 22}, {214, 56, 18, 14}, {96, 62, 40, 12}, {170, 60, 36, 12}};
  drawCloud(1, bank, 8, 302);
}

}  // namespace

void drawTiles2(const PIXELFONT& font) {
  drawLights();
  drawPanel(font);
  drawSmallFont(font);
  drawClouds();
}
