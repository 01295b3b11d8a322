// PCX files: the header, the palette at the end, the run-length coded pixels,
// and the palette's way into the display's colour table.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int PCX_HEADERSIZE = 128;
constexpr int PCX_PALETTESIZE = 768;

// Seeks to 0 and reads the 128-byte header; true when it was read whole.
bool pcxReadHeader(std::FILE* file, uint8_t* header);
// Reads the 768-byte palette after the marker byte 12 that sits 769 bytes
// before the end: 0 success, 1 seek or read error, 2 marker missing.
int16_t pcxReadPalette(std::FILE* file, uint8_t* palette);
// Decodes the pixel data after the header row by row into `buffer`
// (`width` x `height` bytes, rows `width` apart). Returns the number of rows
// decoded whole; rows the file does not reach stay as they were.
int pcxReadImage(std::FILE* file, const uint8_t* header, uint8_t* buffer, int width, int height);

// Index 0 to port 0x3C8, then the 768 bytes in file order, each shifted
// right by 2, to port 0x3C9.
void loadPalette(const uint8_t* palette);
