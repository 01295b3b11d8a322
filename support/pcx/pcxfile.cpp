/*
 * Writes and reads 256-colour PCX pictures, one byte a pixel. encode joins the header, the runs
 * from encodeLines and a marker with the palette. read goes the other way: it loads the bytes,
 * checks format and size, has decode unpack them and then refuses a missing marker or a run across
 * a line's end. decode itself is lenient: it records such things in DECODED and carries on.
 */
#include "support/pcx/pcxfile.h"

#include <cstdio>
#include <cstring>

namespace pcxfile {

namespace {

// Low byte first: 320, or 0x0140, is stored as 40 01. It overwrites in place, so at + 1 must lie
// within out; bits above the 16th are dropped.
void put16(std::vector<uint8_t>& out, size_t at, int value) {
  out[at] = uint8_t(value & 0xFF);
  out[at + 1] = uint8_t((value >> 8) & 0xFF);
}

int get16(const std::vector<uint8_t>& in, size_t at) { return in[at] | (in[at + 1] << 8); }

}  // namespace

std::vector<uint8_t> encodeLines(const uint8_t* pixels, int width, int lines) {
  std::vector<uint8_t> out;
  for (int l = 0; l < lines; ++l) {
    const uint8_t* line = pixels + size_t(l) * size_t(width);
    // Runs stop at the line's end and at 63, the most that six count bits hold: 320 equal pixels
    // become five runs of 63 and one of 5, 12 bytes.
    for (int x = 0; x < width;) {
      const uint8_t value = line[x];
      int run = 1;
      while (x + run < width && run < 63 && line[x + run] == value) ++run;
      // A byte with both top bits set reads as a count, so a lone pixel of 0xC5 must go out as the
      // run C1 C5.
      if (run == 1 && value < 0xC0) {
        out.push_back(value);
      } else {
        out.push_back(uint8_t(0xC0 | run));
        out.push_back(value);
      }
      x += run;
    }
  }
  return out;
}

std::vector<uint8_t> header(int xmin, int ymin, int xmax, int ymax, int hres, int vres) {
  std::vector<uint8_t> h(HEADERSIZE, 0);
  h[0] = 0x0A;  // manufacturer
  h[1] = 5;     // version 3.0 with a 256-colour palette
  h[2] = 1;     // run-length encoding
  h[3] = 8;     // bits per pixel and plane
  put16(h, 4, xmin);
  put16(h, 6, ymin);
  put16(h, 8, xmax);
  put16(h, 10, ymax);
  put16(h, 12, hres);
  put16(h, 14, vres);
  h[65] = 1;                       // one plane
  put16(h, 66, xmax - xmin + 1);   // bytes per line
  put16(h, 68, 1);                 // colour palette
  return h;
}

std::vector<uint8_t> file(const std::vector<uint8_t>& header, const std::vector<uint8_t>& data,
                          const std::vector<uint8_t>& palette, uint8_t marker) {
  std::vector<uint8_t> f = header;
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(marker);
  // A longer palette is cut and a shorter one filled with zeros: decode finds the trailer by its
  // fixed length from the end.
  const size_t given = palette.size() < 768 ? palette.size() : 768;
  f.insert(f.end(), palette.begin(), palette.begin() + long(given));
  f.resize(f.size() + (768 - given), 0);
  return f;
}

std::vector<uint8_t> encode(const uint8_t* pixels, int width, int height, const uint8_t* palette, int hres,
                            int vres) {
  return file(header(0, 0, width - 1, height - 1, hres ? hres : width, vres ? vres : height),
              encodeLines(pixels, width, height), std::vector<uint8_t>(palette, palette + 768));
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& file) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose comes first so that the file is closed even after a failed write; its own result counts
  // because it may still have buffered bytes to write.
  return std::fclose(f) == 0 && ok;
}

bool readFile(const std::string& path, std::vector<uint8_t>& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + got);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool decode(const std::vector<uint8_t>& file, DECODED& pcx, std::string& error) {
  // Keeps the header reads in range and the size subtractions below from wrapping.
  if (file.size() < size_t(HEADERSIZE + TRAILERSIZE)) {
    error = "shorter than a header and a palette trailer";
    return false;
  }
  pcx.file = file;
  pcx.xmin = get16(file, 4);
  pcx.ymin = get16(file, 6);
  pcx.xmax = get16(file, 8);
  pcx.ymax = get16(file, 10);
  pcx.width = pcx.xmax - pcx.xmin + 1;
  pcx.height = pcx.ymax - pcx.ymin + 1;
  if (pcx.width <= 0 || pcx.height <= 0) {
    error = "empty picture";
    return false;
  }
  pcx.datasize = file.size() - HEADERSIZE - TRAILERSIZE;
  const size_t trailer = file.size() - TRAILERSIZE;
  pcx.marker = file[trailer] == PALETTEMARKER;
  std::memcpy(pcx.palette, &file[trailer + 1], 768);
  pcx.pixels.assign(size_t(pcx.width) * size_t(pcx.height), 0);
  pcx.linesexact = true;
  size_t p = HEADERSIZE;
  const size_t end = trailer;
  for (int y = 0; y < pcx.height; y++) {
    int x = 0;
    while (x < pcx.width) {
      if (p >= end) {
        error = "the pixel data end in line " + std::to_string(y);
        return false;
      }
      const uint8_t b = file[p++];
      int count = 1;
      uint8_t value = b;
      // C3 07 gives three pixels of 7. A count of 0 takes its two bytes and sets no pixel.
      if ((b & 0xC0) == 0xC0) {
        count = b & 0x3F;
        if (p >= end) {
          error = "the pixel data end inside a run";
          return false;
        }
        value = file[p++];
      }
      for (int i = 0; i < count; i++, x++) {
        // The rest of the run is dropped, and the next line starts with the next byte, not with
        // the remainder.
        if (x >= pcx.width) {
          pcx.linesexact = false;
          break;
        }
        pcx.pixels[size_t(y) * size_t(pcx.width) + size_t(x)] = value;
      }
    }
  }
  pcx.dataexact = p == end;
  return true;
}

// The outputs are written after the last check, so a failed read leaves them as they were and
// error names the path.
bool read(const std::string& path, std::vector<uint8_t>& pixels, int& width, int& height, uint8_t palette[768],
          std::string& error) {
  std::vector<uint8_t> in;
  if (!readFile(path, in)) {
    error = path + ": cannot open";
    return false;
  }
  if (in.size() < size_t(HEADERSIZE + TRAILERSIZE)) {
    error = path + ": too short for a PCX file";
    return false;
  }
  if (in[0] != 0x0A || in[2] != 1 || in[3] != 8 || in[65] != 1) {
    error = path + ": not an 8-bit single-plane run-length encoded PCX file";
    return false;
  }
  const int w = get16(in, 8) - get16(in, 4) + 1, h = get16(in, 10) - get16(in, 6) + 1;
  // Checked before decode, which allocates width times height bytes: at most 16 MiB here.
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) {
    error = path + ": bad picture size";
    return false;
  }
  DECODED pcx;
  std::string why;
  if (!decode(in, pcx, why)) {
    error = path + ": " + why;
    return false;
  }
  if (!pcx.marker) {
    error = path + ": no palette marker";
    return false;
  }
  if (!pcx.linesexact) {
    error = path + ": a run crosses the end of a line";
    return false;
  }
  width = pcx.width;
  height = pcx.height;
  std::memcpy(palette, pcx.palette, 768);
  pixels = std::move(pcx.pixels);
  return true;
}

}  // namespace pcxfile
