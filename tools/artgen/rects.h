// Every rectangle of the four sheets with a name and a kind, listed from the
// sheet layout: what the checks test and the contact sheets label.
#pragma once

#include <string>
#include <vector>

#include "game/render/sheetlayout.h"

enum RECTKIND {
  RK_IMAGE_SOLID,   // IMGTYPE_SOLID image: every pixel shows
  RK_IMAGE_MASKED,  // masked image: 0 is transparent
  RK_BLOCK,         // block image: 0 transparent, 255 see-through grey
  RK_LIGHT,         // light image: 0x80 on 0
  RK_TILE,          // arena tile: raised part, then ground part
  RK_BIGGLYPH,
  RK_SMALLGLYPH,
  RK_PANEL,         // status-panel digit, counter symbol or player icon
  RK_CLOUD,         // cloud shape: 0x80 on 0
};

struct NAMEDRECT {
  std::string name;   // short label: "12", "t3", "a", "d7", "p1", "c0"
  RECTKIND kind;
  sheetlayout::RECT rect;
  int index;          // image, tile, glyph, digit, player or cloud number
};

inline std::vector<NAMEDRECT> allRects() {
  using namespace sheetlayout;
  std::vector<NAMEDRECT> list;
  for (const IMAGELAYOUT& l : imagelayouts) {
    RECTKIND kind = l.type == SOLID ? RK_IMAGE_SOLID : RK_IMAGE_MASKED;
    if (l.index >= 66 && l.index <= 68) kind = RK_BLOCK;
    for (int16_t li : lightimageindices)
      if (li == l.index) kind = RK_LIGHT;
    list.push_back({std::to_string(l.index), kind, imageRect(l), l.index});
  }
  for (int t = 0; t < NROFTILELAYOUTS; t++)
    list.push_back({"t" + std::to_string(t), RK_TILE, tileRect(tilelayouts[t]), t});
  for (int g = 0; g < BIGFONT_NROFGLYPHS; g++) {
    char c = bigfontchars[g];
    list.push_back({c == ' ' ? std::string("sp") : std::string(1, c), RK_BIGGLYPH, bigFontGlyph(g), g});
  }
  for (int g = 0; g < SMALLFONT_NROFGLYPHS; g++) {
    char c = smallfontchars[g];
    list.push_back({c == ' ' ? std::string("sp") : std::string(1, c), RK_SMALLGLYPH, smallFontGlyph(g), g});
  }
  for (int d = 0; d < 10; d++) list.push_back({"d" + std::to_string(d), RK_PANEL, panelDigit(d), d});
  list.push_back({"sym", RK_PANEL, panelCounterSymbol(), 0});
  for (int p = 0; p < NROFPANELICONS; p++)
    list.push_back({"p" + std::to_string(p + 1), RK_PANEL, panelIcon(p), p});
  for (int c = 0; c < NROFCLOUDSHAPES; c++)
    list.push_back({"c" + std::to_string(c), RK_CLOUD, cloudshapes[c], c});
  return list;
}

inline bool rectsOverlap(const sheetlayout::RECT& a, const sheetlayout::RECT& b) {
  return a.sheet == b.sheet && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
         b.y < a.y + a.height;
}
