/*
 * Writes and reads 8-bit PCX pictures with one plane and a palette at the end. Encoding builds the
 * whole file in memory, header first, then the lines run by run, then the palette, and saving it
 * is a separate step. Reading loads the whole file, checks the header and the palette marker, and
 * expands the runs into a plain width x height array. Both directions treat a line as exactly
 * width bytes and let no run pass its end.
 */
#include "pcxwrite.h"

#include <cstdio>

namespace {

// Low byte first, as PCX stores its words. The two bytes must already exist in out.
void put16(std::vector<uint8_t>& out, size_t at, int value) {
  out[at] = uint8_t(value & 0xFF);
  out[at + 1] = uint8_t((value >> 8) & 0xFF);
}

int get16(const std::vector<uint8_t>& in, size_t at) { return in[at] | (in[at + 1] << 8); }

// One line: runs never cross the line's end, so every encoded line decodes
// to exactly `width` pixels.
void encodeLine(const uint8_t* line, int width, std::vector<uint8_t>& out) {
  int x = 0;
  while (x < width) {
    uint8_t value = line[x];
    // A run is at most 63 because its length shares a byte with the two top bits that mark it.
    int run = 1;
    while (x + run < width && run < 63 && line[x + run] == value) run++;
    // A single pixel of 0xC0 or more would look like a run mark, so it is written as a run of one.
    // The pixels 7 7 7 200 9 become C3 07 C1 C8 09.
    if (run == 1 && value < 0xC0) {
      out.push_back(value);
    } else {
      out.push_back(uint8_t(0xC0 | run));
      out.push_back(value);
    }
    x += run;
  }
}

}  // namespace

std::vector<uint8_t> PCX_encode(const uint8_t* pixels, int width, int height, const uint8_t* palette) {
  std::vector<uint8_t> out(PCX_HEADERSIZE, 0);
  out[0] = 0x0A;  // manufacturer
  out[1] = 5;     // version 3.0 with a 256-colour palette
  out[2] = 1;     // run-length encoding
  out[3] = 8;     // bits per pixel and plane
  put16(out, 4, 0);
  put16(out, 6, 0);
  // The corners are inclusive, so a width of 320 is stored as 319; PCX_read() adds the 1 back.
  put16(out, 8, width - 1);
  put16(out, 10, height - 1);
  put16(out, 12, width);   // resolution fields: the picture's own size
  put16(out, 14, height);
  out[65] = 1;             // one plane
  put16(out, 66, width);   // bytes per line
  put16(out, 68, 1);       // colour palette
  for (int y = 0; y < height; y++) encodeLine(pixels + size_t(y) * width, width, out);
  out.push_back(PCX_PALETTEMARKER);
  out.insert(out.end(), palette, palette + 768);
  return out;
}

bool PCX_writeFile(const std::string& path, const std::vector<uint8_t>& file) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose() stands first so that the file is closed even after a short write. Its result counts
  // too, as buffered data may fail only then.
  return std::fclose(f) == 0 && ok;
}

// The size, palette and pixels are filled in along the way, so after a false return they may hold
// part of a picture.
bool PCX_read(const std::string& path, std::vector<uint8_t>& pixels, int& width, int& height,
              uint8_t palette[768], std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = path + ": cannot open";
    return false;
  }
  std::vector<uint8_t> in;
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) in.insert(in.end(), buffer, buffer + got);
  std::fclose(f);
  // This also makes the fixed header positions and the palette position below valid.
  if (in.size() < size_t(PCX_HEADERSIZE + PCX_TRAILERSIZE)) {
    error = path + ": too short for a PCX file";
    return false;
  }
  if (in[0] != 0x0A || in[2] != 1 || in[3] != 8 || in[65] != 1) {
    error = path + ": not an 8-bit single-plane run-length encoded PCX file";
    return false;
  }
  width = get16(in, 8) - get16(in, 4) + 1;
  height = get16(in, 10) - get16(in, 6) + 1;
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
    error = path + ": bad picture size";
    return false;
  }
  // The palette is located from the end of the file, and pixel data must stop before it.
  size_t end = in.size() - PCX_TRAILERSIZE;
  if (in[end] != PCX_PALETTEMARKER) {
    error = path + ": no palette marker";
    return false;
  }
  for (int i = 0; i < 768; i++) palette[i] = in[end + 1 + i];
  pixels.assign(size_t(width) * height, 0);
  size_t p = PCX_HEADERSIZE;
  for (int y = 0; y < height; y++) {
    int x = 0;
    while (x < width) {
      if (p >= end) {
        error = path + ": pixel data end early";
        return false;
      }
      uint8_t b = in[p++];
      int count = 1;
      uint8_t value = b;
      // Two set top bits mark a run: C3 07 gives three pixels of 7. A count of 0 draws nothing,
      // but p has moved on, so the loop still ends.
      if ((b & 0xC0) == 0xC0) {
        if (p >= end) {
          error = path + ": pixel data end inside a run";
          return false;
        }
        count = b & 0x3F;
        value = in[p++];
      }
      // Keeps the writes below inside this line, and on the last line inside the array.
      if (x + count > width) {
        error = path + ": a run crosses the end of line " + std::to_string(y);
        return false;
      }
      for (int i = 0; i < count; i++) pixels[size_t(y) * width + x + i] = value;
      x += count;
    }
  }
  return true;
}
