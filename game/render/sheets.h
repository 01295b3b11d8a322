// The four graphics sheets, loaded once from their PCX files at start-up.
#pragma once

#include <cstdint>

constexpr int SHEET_HEIGHT = 200;
constexpr int SHEET_SIZE = 64000;  // 320 x 200 one-byte pixels

extern uint8_t* TILES1;  // "tiles1.pcx": tiles, bombs, flames, items, blocks, big glyphs; the palette
extern uint8_t* TILES2;  // "tiles2.pcx": small font, panel glyphs and icons, clouds, lights
extern uint8_t* ANIMS;   // "anims.pcx": further animations, weather decorations
extern uint8_t* TOONS;   // "toons.pcx": the player figures

// Start-up step: allocates and loads the sheets, the palette from the first.
// Any failure ends the program through shutDown with exit code 1.
bool readTilesGraphics();
// The sheet of a sheetlayout sheet number (SHEET_TILES1 ...), null if none.
uint8_t* sheetOf(int sheet);
// Frees the sheets that are allocated (shutDown).
void freeTilesGraphics();

// BIOS video mode set: 0x13 graphics, 3 text.
void setVideoMode(int mode);
