#include "editor/mapicons.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "game/render/sheetlayout.h"
#include "pc/pc.h"
#include "toolkit/pcx.h"
#include "toolkit/screen.h"

namespace {

constexpr int SHEET_W = sheetlayout::SHEET_W, SHEET_H = sheetlayout::SHEET_H;

// Palette entries the toolkit draws with: the pointer's fill (2), the body
// (5) and the frame roles (250 to 255). The game's colours go everywhere else.
bool reserved(int index) { return index == 2 || index == COL_BODY || index >= COL_DARK; }

struct SHEET {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(SHEET_W) * SHEET_H);
  uint8_t palette[PCX_PALETTESIZE] = {};
};

bool readSheet(const char* name, SHEET& sheet, bool withpalette, std::string& error) {
  std::FILE* f = pc::openData(name, "rb");
  if (!f) {
    error = std::string("cannot open the game's sheet ") + name;
    return false;
  }
  uint8_t header[PCX_HEADERSIZE];
  bool ok = pcxReadHeader(f, header) && pcxReadImage(f, header, sheet.pixels.data(), SHEET_W, SHEET_H) == SHEET_H;
  if (ok && withpalette) ok = pcxReadPalette(f, sheet.palette) == 0;
  std::fclose(f);
  if (!ok) error = std::string("the game's sheet ") + name + " is damaged";
  return ok;
}

const sheetlayout::IMAGELAYOUT& layout(int index) {
  for (const sheetlayout::IMAGELAYOUT& l : sheetlayout::imagelayouts)
    if (l.index == index) return l;
  return sheetlayout::imagelayouts[0];
}

// A masked image scaled to fit 32 x 32 (nearest pixel), standing on the
// icon's bottom, centred.
void fitImage(const SHEET& sheet, const sheetlayout::IMAGELAYOUT& l, const uint8_t* remap, uint8_t* icon) {
  std::memset(icon, 0, ICON * ICON);
  const int w = l.width, h = l.height;
  const int dw = w >= h ? ICON : ICON * w / h, dh = w >= h ? ICON * h / w : ICON;
  const int ox = (ICON - dw) / 2, oy = ICON - dh;
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      const uint8_t p = sheet.pixels[size_t(l.y + y * h / dh) * SHEET_W + size_t(l.x + x * w / dw)];
      if (p) icon[(oy + y) * ICON + ox + x] = remap[p];
    }
}

}  // namespace

bool ICONS_load(ICONS& icons, const uint8_t* editorpalette, std::string& error) {
  SHEET tiles1, anims;
  if (!readSheet("tiles1.pcx", tiles1, true, error) || !readSheet("anims.pcx", anims, false, error)) return false;

  // The game's colours into the free entries; a game colour that lands on a
  // reserved entry takes the nearest free one.
  std::memcpy(icons.palette, editorpalette, sizeof icons.palette);
  for (int i = 0; i < 256; ++i)
    if (!reserved(i)) std::memcpy(&icons.palette[3 * i], &tiles1.palette[3 * i], 3);
  uint8_t remap[256];
  for (int i = 0; i < 256; ++i) {
    remap[i] = uint8_t(i);
    if (!reserved(i)) continue;
    long best = -1;
    for (int j = 0; j < 256; ++j) {
      if (reserved(j)) continue;
      long d = 0;
      for (int c = 0; c < 3; ++c) {
        const long e = long(tiles1.palette[3 * i + c]) - tiles1.palette[3 * j + c];
        d += e * e;
      }
      if (best < 0 || d < best) best = d, remap[i] = uint8_t(j);
    }
  }

  // A tile: the top 16 rows of its picture (a wall's front and top), rows
  // repeated when it has fewer, drawn at twice the size over the floor.
  auto tileRow = [&](int t, int row) {
    const sheetlayout::TILELAYOUT& d = sheetlayout::tilelayouts[t];
    const int rows = d.upperrows + d.lowerrows;
    return &tiles1.pixels[size_t(d.y + row % rows) * SHEET_W + size_t(d.x)];
  };
  for (int t = 0; t < MAP_NROFTILES; ++t) {
    uint8_t* icon = icons.tiles[t];
    const bool raised = sheetlayout::tilelayouts[t].upperrows > 0;
    for (int y = 0; y < ICON; ++y)
      for (int x = 0; x < ICON; ++x) {
        const uint8_t floor = tileRow(0, y / 2)[x / 2];
        uint8_t p = tileRow(t, y / 2)[x / 2];
        // Raised parts are masked in the game: the floor shows through
        // their pixels 0; a block's see-through pixels show it too.
        if ((raised && p == 0) || p == sheetlayout::BLOCK_SEETHROUGH) p = floor;
        icon[y * ICON + x] = remap[p];
      }
  }
  fitImage(tiles1, layout(0), remap, icons.player);
  fitImage(anims, layout(90), remap, icons.walker);
  fitImage(tiles1, layout(50), remap, icons.item);
  return true;
}

void ICONS_draw(const uint8_t* icon, int16_t x, int16_t y, bool masked, int16_t clipy1, int16_t clipy2) {
  for (int row = 0; row < ICON; ++row) {
    const int sy = y + row;
    if (sy < clipy1 || sy > clipy2 || sy < 0 || sy >= tr.Yres) continue;
    uint8_t* dst = pixelAddress(x, sy);
    const uint8_t* src = icon + row * ICON;
    for (int col = 0; col < ICON; ++col) {
      if (x + col < 0 || x + col >= tr.Xres) continue;
      if (!masked || src[col]) dst[col] = src[col];
    }
  }
}
