// The nine 3-D frame styles of windows and gadgets, made of lines.
#pragma once

#include <cstdint>

// Paints borders at most three pixels deep inside two corner pixels that belong to the frame; only
// drawPanel and drawFieldFrame also fill the interior, so with the others the caller paints what
// lies within.
void drawRaisedFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void drawSunkenFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void drawFlatFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void drawDefaultFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void drawDefaultSunkenFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void drawPanel(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void drawFieldFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void drawBevelOut(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void drawBevelIn(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
