// Drawing primitives: palette indices straight into tr.screen. Both corners
// of a rectangle are included. Whatever lies outside the screen is clipped,
// so no primitive writes outside the frame buffer.
#pragma once

#include <cstdint>

#include "toolkit/trellis.h"

void drawHLine(int16_t x1, int16_t y, int16_t x2, uint8_t colour);
void drawVLine(int16_t x, int16_t y1, int16_t y2, uint8_t colour);
void fillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void drawRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void drawDottedRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);

// (x2 - x1 + 1) x (y2 - y1 + 1) bytes, row after row. Pixels outside the
// screen keep their place in the buffer: saved as 0, never restored.
void saveRect(uint8_t* buffer, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void restoreRect(const uint8_t* buffer, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// The one-pixel outline: 2 x (x2 - x1 + 1) + 2 x (y2 - y1 - 1) bytes.
void saveFrame(uint8_t* buffer, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void restoreFrame(const uint8_t* buffer, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Bytes saveFrame needs for the rectangle.
int frameBytes(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// The top-left w x h pixels of the bitmap at (x, y); w <= 0 means the
// bitmap's width, h <= 0 its height.
void blitBitmap(const BITMAP* bitmap, int16_t x, int16_t y, int16_t w, int16_t h);
// The same, bytes of value 0 leave the screen unchanged.
void blitBitmapMasked(const BITMAP* bitmap, int16_t x, int16_t y, int16_t w, int16_t h);
