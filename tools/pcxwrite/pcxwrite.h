// 8-bit, single-plane, run-length encoded PCX pictures with the 256-colour
// palette trailer, as the game reads its graphics sheets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int PCX_HEADERSIZE = 128;
constexpr int PCX_TRAILERSIZE = 769;  // 0x0C, then 256 x red, green, blue
constexpr uint8_t PCX_PALETTEMARKER = 0x0C;
// The game reads a file's encoded pixel data in one go into a buffer this big.
constexpr size_t PCX_MAXDATA = 60000;

// Encodes a width x height picture (rows `width` bytes apart, width even) with
// its 768-byte palette (8-bit components). Returns the whole file.
std::vector<uint8_t> PCX_encode(const uint8_t* pixels, int width, int height, const uint8_t* palette);

// Size of the encoded pixel data of a whole file made by PCX_encode.
inline size_t PCX_dataSize(const std::vector<uint8_t>& file) {
  return file.size() - PCX_HEADERSIZE - PCX_TRAILERSIZE;
}

bool PCX_writeFile(const std::string& path, const std::vector<uint8_t>& file);

// Reads back a file made by PCX_encode: fills `pixels` (width x height) and
// the palette. Returns false with a message in `error` when the file is not one.
bool PCX_read(const std::string& path, std::vector<uint8_t>& pixels, int& width, int& height,
              uint8_t palette[768], std::string& error);
