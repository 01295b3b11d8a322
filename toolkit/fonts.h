// Proportional one-bit bitmap fonts from .fnt files, in ten slots, and text
// with hot-key underscores ("_OK": O is underlined, the underscore not drawn).
#pragma once

#include <cstdint>

#include "toolkit/trellis.h"

// Loads the file (through the program's data folder) into the lowest empty
// slot. A file that is short, not of kind 0, or whose glyphs reach past its
// bitmap is refused. None on any failure; the slot stays empty.
FONT* loadFont(const char* filename);
// The same from bytes in memory (tests and the fuzz target).
FONT* loadFontFromMemory(const uint8_t* data, long size);
void freeFonts();

int textWidth(int16_t font, const char* text);
int hotkeyTextWidth(int16_t font, const char* text);
void drawText(int16_t font, const char* text, int16_t x, int16_t y, uint8_t colour);
void drawHotkeyText(int16_t font, const char* text, int16_t x, int16_t y, uint8_t colour);
// Height of a font; 0 for an empty slot.
int16_t fontHeight(int16_t font);
