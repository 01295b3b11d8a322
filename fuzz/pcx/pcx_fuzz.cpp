// Any file at all is read with the game's header, palette and image routines,
// and its encoded part decoded into a sheet of exactly the size given, so
// the sanitizers see any access outside the buffers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "game/render/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file as the game reads it: 320 x 200 sheet, palette, header.
  if (size > 0) {
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file) {
      uint8_t header[PCX_HEADERSIZE];
      uint8_t palette[768];
      std::vector<uint8_t> sheet(64000);
      readPCXHeader(file, header);
      readPCXPalette(file, palette);
      long encoded = 0;
      readPCXImage(file, header, sheet.data(), 320, 200, &encoded);
      std::fclose(file);
    }
  }

  // The decoder alone, into a sheet whose size the first two bytes choose,
  // with the header taken from the input too.
  if (size >= 2 + PCX_HEADERSIZE) {
    const int width = 1 + data[0] % 400;
    const int height = 1 + data[1] % 250;
    std::vector<uint8_t> sheet(size_t(width) * size_t(height));
    const uint8_t* header = data + 2;
    const uint8_t* body = header + PCX_HEADERSIZE;
    size_t bodysize = size - 2 - PCX_HEADERSIZE;
    int rows = decodePCX(header, body, bodysize, sheet.data(), width, height);
    if (rows < 0 || rows > height) __builtin_trap();
  }
  return 0;
}
