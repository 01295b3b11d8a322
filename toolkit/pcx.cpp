// PCX files for the toolkit: the editor reads only the header and the
// palette; the image decoder is here for programs that want pictures.
#include "toolkit/pcx.h"

#include "pc/pc.h"

namespace {
constexpr uint8_t PALETTE_MARKER = 12;
constexpr uint16_t DAC_WRITEINDEX = 0x3C8, DAC_DATA = 0x3C9;
}  // namespace

bool pcxReadHeader(std::FILE* file, uint8_t* header) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  return std::fread(header, PCX_HEADERSIZE, 1, file) == 1;
}

int16_t pcxReadPalette(std::FILE* file, uint8_t* palette) {
  if (std::fseek(file, -(PCX_PALETTESIZE + 1), SEEK_END) != 0) return 1;
  uint8_t marker;
  if (std::fread(&marker, 1, 1, file) != 1) return 1;
  if (marker != PALETTE_MARKER) return 2;
  if (std::fread(palette, PCX_PALETTESIZE, 1, file) != 1) return 1;
  return 0;
}

int pcxReadImage(std::FILE* file, const uint8_t* header, uint8_t* buffer, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  // bytes per encoded line (offset 66); a line may be padded past the width
  const int linebytes = header[66] | header[67] << 8;
  if (linebytes <= 0) return 0;
  if (std::fseek(file, PCX_HEADERSIZE, SEEK_SET) != 0) return 0;
  int row = 0, column = 0;
  while (row < height) {
    int c = std::fgetc(file);
    if (c == EOF) break;
    int count = 1;
    if (c >= 0xC0) {
      count = c & 0x3F;
      c = std::fgetc(file);
      if (c == EOF) break;
    }
    while (count-- > 0 && row < height) {
      if (column < width) buffer[long(row) * width + column] = uint8_t(c);
      if (++column == linebytes) {
        column = 0;
        ++row;
      }
    }
  }
  return row;
}

void loadPalette(const uint8_t* palette) {
  pc::outp(DAC_WRITEINDEX, 0);
  for (int i = 0; i < PCX_PALETTESIZE; ++i) pc::outp(DAC_DATA, uint8_t(palette[i] >> 2));
}
