// Drawing primitives. Each rectangle is clipped to the screen once, then
// walked row by row with one address computation per row; the pixel
// writes themselves carry no checks.
#include "toolkit/primitives.h"

#include <algorithm>
#include <cstring>

#include "toolkit/screen.h"

namespace {

// Bounds come from tr, so they follow the mode initScreen set. The outermost valid pixel is (Xres
// - 1, Yres - 1).
bool onScreen(int x, int y) { return x >= 0 && y >= 0 && x < tr.Xres && y < tr.Yres; }

void putPixel(int x, int y, uint8_t colour) {
  if (onScreen(x, y)) *pixelAddress(x, y) = colour;
}

// Off-screen pixels read as 0, the same value saveRect leaves for them, and putPixel ignores them.
// saveFrame and restoreFrame therefore need no clipping of their own.
uint8_t getPixel(int x, int y) { return onScreen(x, y) ? *pixelAddress(x, y) : 0; }

// Clips (x1, y1)-(x2, y2) to the screen; false when nothing is left.
bool clip(int& x1, int& y1, int& x2, int& y2) {
  // The coordinates are narrowed in place even when the result is false, so a caller that still
  // needs the original rectangle must pass copies.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, tr.Xres - 1);
  y2 = std::min(y2, tr.Yres - 1);
  return x1 <= x2 && y1 <= y2;
}

// Copies between a buffer laid out as the whole rectangle, row after row, and
// the part of the rectangle that lies on the screen.
template <typename Copy>
void walkRect(int x1, int y1, int x2, int y2, Copy copy) {
  // The buffer stride is that of the unclipped rectangle. With x1 = -3 and x2 = 6 a row takes 10
  // bytes; clipping moves cx1 to 0, so the copy starts at offset 3 of the row and covers 7 pixels.
  const long rowbytes = long(x2) - x1 + 1;
  int cx1 = x1, cy1 = y1, cx2 = x2, cy2 = y2;
  if (x2 < x1 || y2 < y1 || !clip(cx1, cy1, cx2, cy2)) return;
  for (int y = cy1; y <= cy2; ++y)
    copy(pixelAddress(cx1, y), (long(y) - y1) * rowbytes + (cx1 - x1), size_t(cx2 - cx1 + 1));
}

// The outline in saveFrame order, each pixel with its buffer index.
template <typename Visit>
void walkFrame(int x1, int y1, int x2, int y2, Visit visit) {
  if (x2 < x1 || y2 < y1) return;
  // The index advances for off-screen pixels too, which keeps saving and restoring in step. A
  // one-column frame visits each middle pixel twice, giving it two buffer places, as frameBytes
  // counts.
  long i = 0;
  for (int x = x1; x <= x2; ++x) visit(x, y1, i++);
  for (int y = y1 + 1; y <= y2 - 1; ++y) {
    visit(x1, y, i++);
    visit(x2, y, i++);
  }
  // A frame one row high ends with its top edge; without this test that row would be visited twice
  // and overrun the size from frameBytes.
  if (y2 > y1)
    for (int x = x1; x <= x2; ++x) visit(x, y2, i++);
}

}  // namespace

void drawHLine(int16_t x1, int16_t y, int16_t x2, uint8_t colour) {
  int a = x1, b = y, c = x2, d = y;
  if (x2 < x1 || !clip(a, b, c, d)) return;
  std::memset(pixelAddress(a, b), colour, size_t(c - a + 1));
}

void drawVLine(int16_t x, int16_t y1, int16_t y2, uint8_t colour) {
  int a = x, b = y1, c = x, d = y2;
  if (y2 < y1 || !clip(a, b, c, d)) return;
  uint8_t* p = pixelAddress(a, b);
  // Rows are BytesPerScanLine apart, not Xres, because a scan line may be longer than its visible
  // part.
  for (int y = b; y <= d; ++y, p += tr.BytesPerScanLine) *p = colour;
}

void fillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  int a = x1, b = y1, c = x2, d = y2;
  if (x2 < x1 || y2 < y1 || !clip(a, b, c, d)) return;
  uint8_t* p = pixelAddress(a, b);
  for (int y = b; y <= d; ++y, p += tr.BytesPerScanLine) std::memset(p, colour, size_t(c - a + 1));
}

void drawRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  drawHLine(x1, y1, x2, colour);
  drawHLine(x1, y2, x2, colour);
  drawVLine(x1, y1, y2, colour);
  drawVLine(x2, y1, y2, colour);
}

void drawDottedRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  if (x2 < x1 || y2 < y1) return;
  bool on = true;
  // The on/off state flips even where putPixel clips, so the pattern doesn't shift when the
  // rectangle is partly off the screen.
  auto step = [&](int x, int y) {
    if (on) putPixel(x, y, colour);
    on = !on;
  };
  // The walk runs clockwise from the top-left, one pixel per step, so the dots stay evenly spaced
  // round the corners: a pixel is lit when (x - x1) + (y - y1) is even.
  for (int x = x1; x <= x2; ++x) step(x, y1);
  for (int y = y1 + 1; y <= y2; ++y) step(x2, y);
  for (int x = x2 - 1; x >= x1; --x) step(x, y2);
  for (int y = y2 - 1; y >= y1 + 1; --y) step(x1, y);
}

void saveRect(uint8_t* buffer, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  // This must come before the memset, where a negative size would turn into a huge size_t.
  if (x2 < x1 || y2 < y1) return;
  // pixels off the screen have a place in the buffer too; they read as 0
  const long rowbytes = long(x2) - x1 + 1;
  int cx1 = x1, cy1 = y1, cx2 = x2, cy2 = y2;
  // Clearing is needed only when some part is cut off; otherwise walkRect fills every byte itself.
  if (!clip(cx1, cy1, cx2, cy2) || cx1 != x1 || cy1 != y1 || cx2 != x2 || cy2 != y2)
    std::memset(buffer, 0, size_t(rowbytes * (long(y2) - y1 + 1)));
  walkRect(x1, y1, x2, y2, [&](uint8_t* screen, long at, size_t n) { std::memcpy(buffer + at, screen, n); });
}

void restoreRect(const uint8_t* buffer, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  walkRect(x1, y1, x2, y2, [&](uint8_t* screen, long at, size_t n) { std::memcpy(screen, buffer + at, n); });
}

int frameBytes(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (x2 < x1 || y2 < y1) return 0;
  // One row has no separate bottom edge. For a rectangle 4 wide and 3 high the general formula
  // gives 2 * 4 + 2 * 1 = 10.
  if (y2 == y1) return x2 - x1 + 1;
  return 2 * (x2 - x1 + 1) + 2 * (y2 - y1 - 1);
}

void saveFrame(uint8_t* buffer, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  walkFrame(x1, y1, x2, y2, [&](int x, int y, long i) { buffer[i] = getPixel(x, y); });
}

void restoreFrame(const uint8_t* buffer, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  walkFrame(x1, y1, x2, y2, [&](int x, int y, long i) { putPixel(x, y, buffer[i]); });
}

namespace {

template <bool masked>
void blit(const BITMAP* bitmap, int x, int y, int w, int h) {
  if (!bitmap || !bitmap->data) return;
  if (w <= 0) w = bitmap->width;
  if (h <= 0) h = bitmap->height;
  // A size larger than the bitmap is cut down, so no read goes past a row or the last row.
  w = std::min<int>(w, bitmap->width);
  h = std::min<int>(h, bitmap->height);
  int cx1 = x, cy1 = y, cx2 = x + w - 1, cy2 = y + h - 1;
  if (w <= 0 || h <= 0 || !clip(cx1, cy1, cx2, cy2)) return;
  for (int row = cy1; row <= cy2; ++row) {
    // Source rows are the bitmap's full width apart even when w is smaller. The offsets skip what
    // was clipped at the top and left: at x = -3, reading starts at column 3.
    const uint8_t* src = bitmap->data + long(row - y) * bitmap->width + (cx1 - x);
    uint8_t* dst = pixelAddress(cx1, row);
    for (int col = cx1; col <= cx2; ++col, ++src, ++dst)
      if (!masked || *src != 0) *dst = *src;
  }
}

}  // namespace

void blitBitmap(const BITMAP* bitmap, int16_t x, int16_t y, int16_t w, int16_t h) {
  blit<false>(bitmap, x, y, w, h);
}

void blitBitmapMasked(const BITMAP* bitmap, int16_t x, int16_t y, int16_t w, int16_t h) {
  blit<true>(bitmap, x, y, w, h);
}
