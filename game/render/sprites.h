// Objects into the scene: save the covered rectangle, blit the image, then
// put back the walls that stand in front of it.
#pragma once

#include <cstdint>

struct OBJECT;

// Draws one draw snapshot into osb.
void drawObject(OBJECT* snapshot);
// Draws a block snapshot: its 255 pixels grey out the background.
void drawBlock(OBJECT* snapshot, uint8_t*& bgptr);
// Redraws the raised rows of the walls in the map rows that an image at
// (x, y), w x h pixels, stands behind, down to its lowest row. Not saved.
void drawWallsInFront(int x, int y, int w, int h);

// The blitters: source and target rows 320 bytes apart; each target pixel is
// copied to `save` (advancing it) before it may change. They return the new
// save position.
uint8_t* blitSolid(const uint8_t* src, uint8_t* dst, int h, uint8_t* save);
uint8_t* blitMasked(const uint8_t* src, uint8_t* dst, int w, int h, uint8_t* save);
// As blitMasked, but after the first n rows every written pixel has DARKBIT.
uint8_t* blitMaskedDark(const uint8_t* src, uint8_t* dst, int w, int h, int n, uint8_t* save);
