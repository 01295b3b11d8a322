// A small PCX reader written to the game's loading rules, kept apart from the
// writer under test: Xmin, Ymin, Xmax, Ymax at offsets 4 to 10; the encoded
// data run from offset 128 up to the 769-byte palette trailer; a byte with
// both top bits set repeats the next byte (low six bits) times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DECODEDPCX {
  std::vector<uint8_t> file;   // the whole file
  int xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  int width = 0, height = 0;
  size_t datasize = 0;         // encoded pixel data: file length - 897
  bool marker = false;         // the byte 769 before the end is 0x0C
  uint8_t palette[768] = {};
  std::vector<uint8_t> pixels; // width x height
  bool linesexact = true;      // no run crosses the end of a line
  bool dataexact = true;       // the data end exactly after the last line
};

bool readFile(const std::string& path, std::vector<uint8_t>& out);
bool decodePCX(const std::vector<uint8_t>& file, DECODEDPCX& pcx, std::string& error);
