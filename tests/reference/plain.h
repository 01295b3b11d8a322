// The plain versions of the engine's fast paths, as first written: a pixel
// at a time, four radix passes of four bits. The
// equality tests compare the game's routines against these on many scenes,
// and the benchmarks show what the fast paths gained over them. Header only:
// tests and benchmarks include it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "game/render/bombocounter.h"
#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/render/palette.h"
#include "game/render/sheetlayout.h"
#include "game/render/sheets.h"
#include "game/render/statuspanel.h"
#include "game/render/tiles.h"
#include "game/render/view.h"
#include "game/settings.h"
#include "game/world/object.h"
#include "game/world/player.h"
#include "game/world/setup.h"

namespace plain {

// Nearest neighbour in 16.16, each pixel from the accumulated position.
inline void zoomBlit(const uint8_t* source, uint8_t* target, uint32_t xstep, uint32_t ystep, uint32_t x0,
                     uint32_t y0) {
  uint32_t ypos = y0;
  for (int j = 0; j < osbheight; ++j, ypos += ystep) {
    const uint8_t* row = source + size_t(ypos >> 16) * osbwidth;
    uint32_t xpos = x0;
    uint8_t* out = target + j * osbwidth;
    for (int i = 0; i < osbwidth; ++i, xpos += xstep) out[i] = row[xpos >> 16];
  }
}

// The wobble with the phases given (b, c, d as in boozephase); the stored
// phases are not touched.
inline void boozeBlit(const uint8_t* source, uint8_t* target, uint16_t b, uint16_t c, uint16_t d) {
  for (int j = 0; j < osbheight; ++j) {
    uint8_t* out = target + j * osbwidth;
    const int row = j + boozetable1[b / 2] + boozetable2[d / 2];
    b = uint16_t((b + 2) & 2047);
    d = uint16_t((d - 6) & 2047);
    if (row >= osbheight) {
      for (int k = j * osbwidth; k < OSB_PLANE; ++k) target[k] = 0;
      return;
    }
    const int shift = boozetable3[c / 2];
    c = uint16_t((c + 24) & 2047);
    const uint8_t* in = source + row * osbwidth;
    for (int i = 0; i < osbwidth; ++i) {
      const int from = i + shift;
      out[i] = from >= 0 && from < osbwidth ? in[from] : 0;
    }
  }
}

// Four passes of sixteen buckets, the depth rotated by four bits a pass.
inline void radixSort(OBJECT** source, OBJECT** target, int n, int drawlastfirst) {
  static OBJECT* buckets[2][16][MAXOBJECTS];
  uint16_t counts[2][16] = {};
  for (int i = 0; i < n; ++i)
    if (source[i]) buckets[0][0][counts[0][0]++] = source[i];
  int cur = 0;
  for (int pass = 0; pass < 4; ++pass) {
    const int other = 1 - cur;
    for (uint16_t& c : counts[other]) c = 0;
    for (int b = 0; b < 16; ++b) {
      for (int i = 0; i < counts[cur][b]; ++i) {
        OBJECT* obj = buckets[cur][b][i];
        const uint16_t k = obj->depth;
        const int d = k & 15;
        obj->depth = uint16_t((k >> 4) | (d << 12));
        buckets[other][d][counts[other][d]++] = obj;
      }
    }
    cur = other;
  }
  if (!target) target = source;
  int out = 0;
  for (int b = 0; b < 16; ++b) {
    OBJECT* const* bucket = buckets[cur][b];
    const int count = counts[cur][b];
    for (int i = 0; i < count;) {
      OBJECT* obj = bucket[i];
      if (!drawlastfirst || !(obj->flags & OBJF_DRAWLAST)) {
        target[out++] = obj;
        ++i;
        continue;
      }
      int end = i + 1;
      while (end < count && bucket[end]->depth == obj->depth) ++end;
      for (int j = i; j < end; ++j)
        if (!(bucket[j]->flags & OBJF_DRAWLAST)) target[out++] = bucket[j];
      for (int j = i; j < end; ++j)
        if (bucket[j]->flags & OBJF_DRAWLAST) target[out++] = bucket[j];
      i = end;
    }
  }
  target[out] = nullptr;
}

// The blitters: every target pixel saved, then the source written where it
// is not 0 (masked), with DARKBIT from row `shadefrom` on.
inline uint8_t* blitMasked(const uint8_t* src, uint8_t* dst, int w, int h, int shadefrom, uint8_t* save) {
  for (int row = 0; row < h; ++row, src += SHEET_WIDTH, dst += osbwidth) {
    const uint8_t shade = row >= shadefrom ? DARKBIT : 0;
    for (int i = 0; i < w; ++i) {
      *save++ = dst[i];
      if (src[i]) dst[i] = uint8_t(src[i] | shade);
    }
  }
  return save;
}

inline uint8_t* blitSolid(const uint8_t* src, uint8_t* dst, int h, uint8_t* save) {
  for (int row = 0; row < h; ++row, src += SHEET_WIDTH, dst += osbwidth) {
    for (int i = 0; i < 16; ++i) {
      *save++ = dst[i];
      dst[i] = src[i];
    }
  }
  return save;
}

// A block at `target`: the 16 x 16 pixels saved at `save`, then 12 rows
// drawn: source 255 greys the pixel, 0 leaves it, others are copied, with
// DARKBIT from the row after 12 - darkrows on in darkmode.
inline uint8_t* drawBlock(const uint8_t* src, uint8_t* target, uint8_t* save) {
  for (int row = 0; row < 16; ++row)
    for (int i = 0; i < 16; ++i) *save++ = target[row * osbwidth + i];
  uint8_t shade = 0;
  for (int row = 0; row < 12; ++row, src += SHEET_WIDTH, target += osbwidth) {
    for (int i = 0; i < 16; ++i) {
      if (src[i] == 255)
        target[i] = uint8_t(greytable[target[i]] | shade);
      else if (src[i] != 0)
        target[i] = uint8_t(src[i] | shade);
    }
    if (darkmode && row > 12 - darkrows) shade = DARKBIT;
  }
  return save;
}

// The raised part of a wall, its first n rows, masked unless solid.
inline void drawTileUpper(uint8_t* pos, int t, int n) {
  const TILE& tile = tiles[t];
  const int U = tile.upperrows;
  if (U <= 0) return;
  if (n > U) n = U;
  const uint8_t* src = tile.gfx;
  uint8_t* dst = pos - (U - tile.upperbottom - 1) * osbwidth;
  for (int k = 0; k < n; ++k, src += tile.stride, dst += osbwidth)
    for (int i = 0; i < CELL_WIDTH; ++i)
      if (tile.type == IMGTYPE_SOLID || src[i]) dst[i] = src[i];
}

// The restore pass without the magic check: every saved block back, newest
// first.
inline void restoreAll() {
  for (int n = restorenr - 1; n >= 0; --n) {
    const RESTOREINFO& info = restoreinfo[n];
    const uint8_t* p = info.gfx + 2;
    for (int row = 0; row < info.height; ++row)
      for (int i = 0; i < info.width; ++i) info.dest[row * osbwidth + i] = *p++;
    --drawcount;
  }
  restorenr = 0;
}

// A light's rows at `target`: each row's w pixels saved, then OR-ed with
// the image's.
inline uint8_t* orLight(const uint8_t* src, uint8_t* target, int w, int h, uint8_t* save) {
  for (int row = 0; row < h; ++row, src += SHEET_WIDTH, target += osbwidth)
    for (int i = 0; i < w; ++i) {
      *save++ = target[i];
      target[i] = uint8_t(target[i] | src[i]);
    }
  return save;
}

// The small font: each character's glyph searched in the font's set
// (unknown ones a space), its first n rows (at most 8) masked.
inline void drawText(uint8_t* target, const char* text, int n) {
  using namespace sheetlayout;
  if (n > SMALLFONT_H) n = SMALLFONT_H;
  for (; *text; ++text, target += SMALLFONT_ADVANCE) {
    int g = glyphOf(smallfontchars, *text);
    if (g < 0) g = glyphOf(smallfontchars, ' ');
    const RECT r = smallFontGlyph(g);
    const uint8_t* src = sheetOf(r.sheet) + r.y * SHEET_WIDTH + r.x;
    for (int row = 0; row < n; ++row, src += SHEET_WIDTH)
      for (int i = 0; i < SMALLFONT_W; ++i)
        if (src[i]) target[row * osbwidth + i] = src[i];
  }
}

// The status panels as drawStatusPanel draws them with the scroll and swap
// given, each assembled afresh in a strip of its own; the panel state is
// not moved on.
inline void drawStatusPanels(uint8_t* view, int16_t scroll, int16_t swap) {
  using sheetlayout::RECT;
  static uint8_t strip[PANELSTRIP_W * PANELSTRIP_H];
  auto masked = [](const uint8_t* src, int srcstride, uint8_t* dst, int dststride, int w, int h) {
    for (int row = 0; row < h; ++row, src += srcstride, dst += dststride)
      for (int i = 0; i < w; ++i)
        if (src[i]) dst[i] = src[i];
  };
  auto piece = [&](const RECT& r, int x) {
    masked(sheetOf(r.sheet) + r.y * SHEET_WIDTH + r.x, SHEET_WIDTH, strip + x, PANELSTRIP_W, r.width, r.height);
  };
  auto digits = [&](const char* text, int x) {
    for (; *text; ++text, x += 7) piece(sheetlayout::panelDigit(*text - '0'), x);
    return x;
  };
  auto score = [&](int32_t value, int x) {
    char text[8];
    std::snprintf(text, sizeof text, "%07d", int(std::clamp(value, int32_t(0), MAXSCORE)));
    digits(text, x);
  };
  auto counter = [&](int16_t value, int x) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", std::max<int>(value, 0));
    piece(sheetlayout::panelCounterSymbol(), digits(text, x) + 7);
  };
  auto panel = [&](int16_t player, int16_t px) {
    std::memset(strip, 0, sizeof strip);
    piece(sheetlayout::panelIcon(player % sheetlayout::NROFPANELICONS), 0);
    const PLAYERSTATE& st = playerstate[player];
    if (swap == 0) {
      score(st.score, PANEL_NUMBERX);
      counter(st.counter, PANEL_SECONDX);
    } else {
      counter(st.counter, PANEL_NUMBERX);
      score(st.score, PANEL_SECONDX);
    }
    uint8_t* row = view + PANEL_ROW * osbwidth;
    masked(strip, PANELSTRIP_W, row + px, osbwidth, 22, sheetlayout::PANEL_H);
    masked(strip + PANEL_NUMBERX + scroll, PANELSTRIP_W, row + px + PANEL_NUMBERX, osbwidth, PANEL_WINDOW,
           sheetlayout::PANEL_H);
  };
  for (int16_t i = 0; i < panelcount && i < 4; ++i) {
    const int16_t px = playerPanelX(panelcount, i);
    if (px >= 0 && panelplayer[i] >= 0 && panelplayer[i] < MAXPLAYERS) panel(panelplayer[i], px);
  }
  const int16_t locals = numplayers == 1 ? 1 : numlocal;
  if (panelcount == 0 && firstlocal >= 0)
    for (int16_t i = 0; i < locals; ++i) {
      const int16_t px = panelX(locals, i);
      const int player = firstlocal + i;
      if (px >= 0 && player < MAXPLAYERS) panel(int16_t(player), px);
    }
}

}  // namespace plain
