/*
 * Reads a file whole and unpacks a PCX picture from the bytes. Broken structure, such as an empty
 * picture or data that run out, gives false and a message; departures a reader can survive are
 * only recorded in the flags of the result, for the tests to judge.
 */
#include "pcxdecode.h"

#include <cstdio>

bool readFile(const std::string& path, std::vector<uint8_t>& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  uint8_t buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + got);
  std::fclose(f);
  return true;
}

bool decodePCX(const std::vector<uint8_t>& file, DECODEDPCX& pcx, std::string& error) {
  if (file.size() < 128 + 769) {
    error = "shorter than a header and a palette trailer";
    return false;
  }
  pcx.file = file;
  auto word = [&](size_t at) { return int(file[at] | file[at + 1] << 8); };
  pcx.xmin = word(4);
  pcx.ymin = word(6);
  pcx.xmax = word(8);
  pcx.ymax = word(10);
  pcx.width = pcx.xmax - pcx.xmin + 1;
  pcx.height = pcx.ymax - pcx.ymin + 1;
  if (pcx.width <= 0 || pcx.height <= 0) {
    error = "empty picture";
    return false;
  }
  pcx.datasize = file.size() - 897;
  size_t trailer = file.size() - 769;
  pcx.marker = file[trailer] == 0x0C;
  for (int i = 0; i < 768; i++) pcx.palette[i] = file[trailer + 1 + i];
  pcx.pixels.assign(size_t(pcx.width) * pcx.height, 0);
  size_t p = 128, end = 128 + pcx.datasize;
  for (int y = 0; y < pcx.height; y++) {
    int x = 0;
    while (x < pcx.width) {
      if (p >= end) {
        error = "data end in line " + std::to_string(y);
        return false;
      }
      uint8_t b = file[p++];
      int count = 1;
      uint8_t value = b;
      if ((b & 0xC0) == 0xC0) {
        count = b & 0x3F;
        if (p >= end) {
          error = "data end inside a run";
          return false;
        }
        value = file[p++];
      }
      // A run is cut at the line end, not carried over: at x = 14 of 16, a run of 5 stores two
      // pixels and clears linesexact.
      for (int i = 0; i < count; i++, x++) {
        if (x >= pcx.width) {
          pcx.linesexact = false;
          break;
        }
        pcx.pixels[size_t(y) * pcx.width + x] = value;
      }
    }
  }
  pcx.dataexact = p == end;
  return true;
}
