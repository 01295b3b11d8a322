/*
 * Paints one object snapshot into osb so that the scene beneath can be put back later. drawObject
 * checks the room in the background buffer, records the rectangle, then blits while copying the
 * covered pixels to bgptr, which moves past them for the next object. Blocks take a path of their
 * own through drawBlock. For other objects the raised wall parts standing in front are then
 * redrawn over the image.
 */
#include "game/render/sprites.h"

#include <cstring>

#include "game/fatal.h"
#include "game/settings.h"
#include "game/render/figures.h"
#include "game/render/images.h"
#include "game/render/lighting.h"
#include "game/render/osb.h"
#include "game/render/palette.h"
#include "game/render/pixelrows.h"
#include "game/render/sheets.h"
#include "game/render/tiles.h"
#include "game/world/object.h"
#include "pc/pc.h"

namespace {

[[noreturn]] void backgroundBufferFull(const char* routine, const OBJECT* snapshot, int w, int h) {
  setVideoMode(3);
  pc::printf("%s(): Not enough space left in background-buffer.\n", routine);
  pc::printf("Need: %d, got: %ld\n", w * h, bgbufferLeft());
  pc::printf("Object: 0x%p\n", static_cast<const void*>(snapshot));
  pc::printf("Image: width: %d, height: %d\n", w, h);
  shutDown();
  endProgram(1);
}

// Masked rows; `shadefrom` is the first row written with DARKBIT.
uint8_t* blitMaskedRows(const uint8_t* src, uint8_t* dst, int w, int h, int shadefrom, uint8_t* save) {
  for (int row = 0; row < h; ++row, src += SHEET_WIDTH, dst += osbwidth, save += w)
    pixelrows::maskRowSaving(dst, src, w, row >= shadefrom ? DARKBIT : 0, save);
  return save;
}

}  // namespace

uint8_t* blitSolid(const uint8_t* src, uint8_t* dst, int h, uint8_t* save) {
  for (int row = 0; row < h; ++row, src += SHEET_WIDTH, dst += osbwidth, save += 16) {
    // Save first: the store below overwrites these pixels.
    pixelrows::store<16>(save, pixelrows::load<16>(dst));
    pixelrows::store<16>(dst, pixelrows::load<16>(src));
  }
  return save;
}

uint8_t* blitMasked(const uint8_t* src, uint8_t* dst, int w, int h, uint8_t* save) {
  return blitMaskedRows(src, dst, w, h, h, save);
}

uint8_t* blitMaskedDark(const uint8_t* src, uint8_t* dst, int w, int h, int n, uint8_t* save) {
  // n <= 0 (an image no higher than darkrows) gets no dark row at all.
  return blitMaskedRows(src, dst, w, h, n > 0 ? n : h, save);
}

void drawWallsInFront(int x, int y, int w, int h) {
  const int yb = y + h - 1;  // the lowest row
  const int r0 = yb / CELL_ROWS;
  const int q0 = x / CELL_WIDTH;
  const int q1 = (x + w - 1) / CELL_WIDTH;
  // The next map row counts too, since its raised tiles reach up into this one.
  for (int r = r0; r <= r0 + 1; ++r) {
    for (int q = q0; q <= q1; ++q) {
      const int t = mapTile(q, r);
      const int U = tiles[t].upperrows;
      if (U <= 0) continue;  // flat: nothing stands in front
      const int V = tiles[t].upperbottom;
      // First screen row of the raised part. With 11-row cells, U 16, V 6 and r 5 it spans rows 46
      // to 60; an image whose lowest row is 54 gets the top 9 rows redrawn over it.
      const int top = CELL_ROWS * r - (U - V - 1);
      if (yb >= top && yb <= CELL_ROWS * r + V - 1)
        drawTileUpper(osb + CELL_ROWS * r * osbwidth + CELL_WIDTH * q, t, yb - top + 1);
    }
  }
}

void drawBlock(OBJECT* snapshot, uint8_t*& ptr) {
  const IMAGE* img = snapshot->image;
  uint8_t* target = osb + snapshot->y * osbwidth + snapshot->x;
  const uint8_t* src = img->gfx;
  constexpr int SAVED = 16, ROWS = 12;
  if (2 + SAVED * SAVED > long(bgbuffer + bgbuffersize - ptr))
    backgroundBufferFull("drawBlock", snapshot, SAVED, SAVED);
  // As saveBackground, with the drawn rows saved as they are drawn.
  uint8_t* const saved = bgptr;
  // bgptr stands at ptr only for the addRestoreInfo call. From drawObject, ptr is bgptr itself, so
  // the final assignment to ptr is what moves it past the saved pixels.
  bgptr = ptr;
  addRestoreInfo(target, SAVED, SAVED, "saveBackground");
  uint8_t* save = bgptr;
  bgptr = saved;
  snapshot->restore = &restoreinfo[restorenr - 1];
  uint8_t shade = 0;
  for (int row = 0; row < ROWS; ++row, src += SHEET_WIDTH, target += osbwidth, save += SAVED) {
    pixelrows::blockRow<true>(target, src, greytable, shade, save);
    // Set after the row is drawn, so it shades from the next one: with darkrows 4, row 9 sets it
    // and rows 10 and 11 are dark.
    if (darkmode && row > 12 - darkrows) shade = DARKBIT;
  }
  // The recorded rectangle is 16 rows high, so the 4 undrawn rows are saved too.
  for (int row = ROWS; row < SAVED; ++row, target += osbwidth, save += SAVED)
    pixelrows::store<16>(save, pixelrows::load<16>(target));
  ptr = save;
  ++drawcount;
}

void drawObject(OBJECT* snapshot) {
  if (snapshot->type == OBJTYPE_BLOCK) {
    drawBlock(snapshot, bgptr);
    return;
  }
  const IMAGE* img = snapshot->image;
  const int w = img->width, h = img->height;
  // Must precede the blit, which writes w * h bytes without checking.
  if (2L + long(w) * h > bgbufferLeft()) backgroundBufferFull("drawObject", snapshot, w, h);
  ++drawcount;
  uint8_t* target = osb + snapshot->y * osbwidth + snapshot->x + img->xoffset;
  snapshot->restore = addRestoreInfo(target, w, h);

  // Players of other colours than player 1's are drawn in theirs.
  const uint8_t* gfx = img->gfx;
  // The blitters step by SHEET_WIDTH, so these pixels need the sheet's row spacing.
  if (snapshot->type == OBJTYPE_PLAYER && snapshot->colourset) gfx = FIGURE_pixels(img, snapshot->colourset);

  if (img->type == IMGTYPE_SOLID)
    bgptr = blitSolid(gfx, target, h, bgptr);
  else if (darkmode && !(snapshot->source && (snapshot->source->flags & OBJF_NODARK)))
    bgptr = blitMaskedDark(gfx, target, w, h, h - darkrows, bgptr);
  else
    bgptr = blitMasked(gfx, target, w, h, bgptr);

  // Before the walls, so that they cover the glow where they stand in front.
  if (lightsenabled && snapshot->type == OBJTYPE_BOMB) drawBombLight(snapshot);
  drawWallsInFront(snapshot->x, snapshot->y, w, h);
  if (lightsenabled && snapshot->type == OBJTYPE_FLAME) queueFlameLight(snapshot);
}
