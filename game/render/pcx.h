// The PCX reader: the 128-byte header, the 768-byte palette trailer and the
// run-length encoded 8-bit pixels. Every routine stays inside its buffers
// whatever the file holds: a short or damaged file decodes what it can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int PCX_HEADERSIZE = 128;
constexpr int PCX_TRAILERSIZE = 769;  // the marker byte 0x0C and 256 x (red, green, blue)
constexpr uint8_t PCX_PALETTEMARKER = 0x0C;
// The encoded pixels are read in one go into a work buffer of this size;
// more data than it holds are refused (PCX_TOOLARGE).
constexpr long PCX_WORKBUFFERSIZE = 60000;

// readPCXPalette and readPCXImage results.
constexpr int PCX_OK = 0;
constexpr int PCX_FAILED = 1;          // read or seek failure, or nothing to decode
constexpr int PCX_BADMARKER = 2;       // readPCXPalette: the trailer's marker byte is not 0x0C
constexpr int PCX_TOOLARGE = 3;        // readPCXImage: more than PCX_WORKBUFFERSIZE bytes of encoded pixels

// The header fields the game uses (16-bit little-endian at offsets 4, 6, 8, 10).
inline uint16_t pcxWord(const uint8_t* header, int offset) {
  return uint16_t(header[offset] | header[offset + 1] << 8);
}
inline int pcxWidth(const uint8_t* header) { return int(pcxWord(header, 8)) - int(pcxWord(header, 4)) + 1; }
inline int pcxLines(const uint8_t* header) { return int(pcxWord(header, 10)) - int(pcxWord(header, 6)) + 1; }

// Reads the first 128 bytes into `header`; what a short file lacks reads as 0.
// Returns false when fewer than 128 bytes were there.
bool readPCXHeader(std::FILE* file, uint8_t* header);

// Reads the 768-byte palette behind the marker 769 bytes before the end.
int readPCXPalette(std::FILE* file, uint8_t* palette);

// Decodes the pixels into `sheet` (rows `width` bytes apart, at most `height`
// rows). `encodedsize`, when not null, receives the size of the encoded data
// found (file length minus header and trailer), also when it is too large;
// nothing is decoded then.
int readPCXImage(std::FILE* file, const uint8_t* header, uint8_t* sheet, int width, int height,
                 long* encodedsize = nullptr);

// The decoder behind readPCXImage, on encoded bytes in memory: lines of
// pcxWidth(header) pixels, each written from the start of a sheet row.
// Pixels to the right of the sheet's row are decoded and dropped. Decoding
// stops at the end of the data, after `height` rows, or after the image's
// last line. Returns the number of sheet rows written to.
int decodePCX(const uint8_t* header, const uint8_t* data, size_t size, uint8_t* sheet, int width,
              int height);
