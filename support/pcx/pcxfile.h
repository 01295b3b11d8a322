// 8-bit, single-plane, run-length encoded PCX pictures with the 256-colour
// palette trailer, as the game reads its graphics sheets and the editor its
// palette: written by the tools that make the data files and by the tests'
// fixtures, read back by the contact sheets, the icon and the tests. (The
// game and the toolkit have readers of their own.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pcxfile {

constexpr int HEADERSIZE = 128;
constexpr int TRAILERSIZE = 769;  // 0x0C, then 256 x red, green, blue
constexpr uint8_t PALETTEMARKER = 0x0C;
// The game reads a file's encoded pixel data in one go into a buffer this big.
constexpr size_t MAXDATA = 60000;

// The run-length encoding of `lines` lines of `width` pixels each (rows
// `width` bytes apart): a byte with both top bits set repeats the next byte
// (low six bits) times; runs never cross a line.
std::vector<uint8_t> encodeLines(const uint8_t* pixels, int width, int lines);
inline std::vector<uint8_t> encodeLines(const std::vector<uint8_t>& pixels, int width, int lines) {
  return encodeLines(pixels.data(), width, lines);
}

// A 128-byte header: ZSoft, version 3.0 with a 256-colour palette, run-length
// encoded, 8 bits, one plane, Xmin, Ymin, Xmax, Ymax, the resolution fields
// and the bytes per line (the picture's width).
std::vector<uint8_t> header(int xmin, int ymin, int xmax, int ymax, int hres = 0, int vres = 0);

// Header, encoded data, then `marker` and the palette (768 bytes; a shorter
// one is filled up with zeros).
std::vector<uint8_t> file(const std::vector<uint8_t>& header, const std::vector<uint8_t>& data,
                          const std::vector<uint8_t>& palette, uint8_t marker = PALETTEMARKER);

// A whole file of a width x height picture (width even) with its 768-byte
// palette (8-bit components); the resolution fields are the picture's size
// unless given.
std::vector<uint8_t> encode(const uint8_t* pixels, int width, int height, const uint8_t* palette, int hres = 0,
                            int vres = 0);

// Size of the encoded pixel data of a whole file.
inline size_t dataSize(const std::vector<uint8_t>& file) { return file.size() - HEADERSIZE - TRAILERSIZE; }

bool writeFile(const std::string& path, const std::vector<uint8_t>& file);
bool readFile(const std::string& path, std::vector<uint8_t>& out);

// A file as the game's loading rules see it, and what is off in it.
struct DECODED {
  std::vector<uint8_t> file;    // the whole file
  int xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  int width = 0, height = 0;
  size_t datasize = 0;          // encoded pixel data: file length - 897
  bool marker = false;          // the byte 769 before the end is 0x0C
  uint8_t palette[768] = {};
  std::vector<uint8_t> pixels;  // width x height
  bool linesexact = true;       // no run crosses the end of a line
  bool dataexact = true;        // the data end exactly after the last line
};

// Decodes by the header's four fields, whatever the others say; false with
// a message when the file is too short, the picture empty or the data end
// before the last line.
bool decode(const std::vector<uint8_t>& file, DECODED& pcx, std::string& error);

// Reads a file of the kind `encode` makes: fills `pixels` (width x height)
// and the palette. Returns false with a message in `error` when the file is
// not one.
bool read(const std::string& path, std::vector<uint8_t>& pixels, int& width, int& height, uint8_t palette[768],
          std::string& error);

}  // namespace pcxfile
