#include "game/render/pcx.h"

#include <cstring>

namespace {
// The encoded pixels of one file, read with a single read.
uint8_t workbuffer[PCX_WORKBUFFERSIZE];
}  // namespace

bool readPCXHeader(std::FILE* file, uint8_t* header) {
  std::memset(header, 0, PCX_HEADERSIZE);
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  return std::fread(header, 1, PCX_HEADERSIZE, file) == size_t(PCX_HEADERSIZE);
}

int readPCXPalette(std::FILE* file, uint8_t* palette) {
  if (std::fseek(file, -PCX_TRAILERSIZE, SEEK_END) != 0) return PCX_FAILED;
  int marker = std::fgetc(file);
  if (marker == EOF) return PCX_FAILED;
  if (marker != PCX_PALETTEMARKER) return PCX_BADMARKER;
  // Read into a copy first, so that a failed read leaves the palette as it was.
  uint8_t entries[768];
  if (std::fread(entries, 1, sizeof entries, file) != sizeof entries) return PCX_FAILED;
  std::memcpy(palette, entries, sizeof entries);
  return PCX_OK;
}

int decodePCX(const uint8_t* header, const uint8_t* data, size_t size, uint8_t* sheet, int width,
              int height) {
  const int imagewidth = pcxWidth(header);
  const int lines = pcxLines(header);
  if (imagewidth <= 0 || lines <= 0 || width <= 0 || height <= 0) return 0;

  size_t in = 0;
  int line = 0;
  for (; line < lines && line < height && in < size; ++line) {
    uint8_t* row = sheet + size_t(line) * size_t(width);
    int x = 0;
    while (x < imagewidth && in < size) {
      uint8_t byte = data[in++];
      int count = 1;
      uint8_t value = byte;
      if ((byte & 0xC0) == 0xC0) {
        if (in >= size) break;  // a run byte without its value: the data end here
        count = byte & 0x3F;
        value = data[in++];
      }
      // A run ends with its line: what would reach past the line's last pixel
      // is dropped, and so is what lies right of the sheet's row.
      if (count > imagewidth - x) count = imagewidth - x;
      int visible = count;
      if (x + visible > width) visible = x < width ? width - x : 0;
      if (visible > 0) std::memset(row + x, value, size_t(visible));
      x += count;
    }
  }
  return line;
}

int readPCXImage(std::FILE* file, const uint8_t* header, uint8_t* sheet, int width, int height,
                 long* encodedsize) {
  if (encodedsize) *encodedsize = 0;
  if (std::fseek(file, 0, SEEK_END) != 0) return PCX_FAILED;
  long length = std::ftell(file);
  if (length < 0) return PCX_FAILED;
  long size = length - PCX_HEADERSIZE - PCX_TRAILERSIZE;
  if (encodedsize) *encodedsize = size < 0 ? 0 : size;
  if (size <= 0) return PCX_FAILED;
  if (size > PCX_WORKBUFFERSIZE) return PCX_TOOLARGE;
  if (std::fseek(file, PCX_HEADERSIZE, SEEK_SET) != 0) return PCX_FAILED;
  size_t got = std::fread(workbuffer, 1, size_t(size), file);
  // A short read still decodes what arrived.
  decodePCX(header, workbuffer, got, sheet, width, height);
  return got == size_t(size) ? PCX_OK : PCX_FAILED;
}
