#include "game/render/sheets.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "game/game.h"
#include "game/render/palette.h"
#include "game/render/images.h"
#include "game/render/pcx.h"
#include "pc/pc.h"

uint8_t* TILES1 = nullptr;
uint8_t* TILES2 = nullptr;
uint8_t* ANIMS = nullptr;
uint8_t* TOONS = nullptr;

namespace {

struct SHEETFILE {
  uint8_t** sheet;
  const char* name;     // as the file is called on disk
  const char* display;  // as the messages call it
  const char* label;    // the sheet's name in the allocation message
};

constexpr SHEETFILE sheetfiles[4] = {
    {&TILES1, "tiles1.pcx", "TILES1.PCX", "TILES1"},
    {&TILES2, "tiles2.pcx", "TILES2.PCX", "TILES2"},
    {&ANIMS, "anims.pcx", "ANIMS.PCX", "ANIMS"},
    {&TOONS, "toons.pcx", "TOONS.PCX", "TOONS"},
};

[[noreturn, gnu::format(printf, 1, 2)]] void failLoading(const char* format, ...) {
  va_list args;
  va_start(args, format);
  pc::vprintf(format, args);
  va_end(args);
  pc::flush();
  shutDown();
  pc::exit(1);
}

std::FILE* openDataFile(const char* name) { return std::fopen(name, "rb"); }

}  // namespace

bool readTilesGraphics() {
  pc::puts("readTilesGraphics()");
  pc::flush();

  for (const SHEETFILE& f : sheetfiles) {
    *f.sheet = static_cast<uint8_t*>(std::calloc(SHEET_SIZE, 1));
    if (!*f.sheet) failLoading(": Not enough memory for %s\n", f.label);
  }

  for (const SHEETFILE& f : sheetfiles) {
    std::FILE* file = openDataFile(f.name);
    if (!file) failLoading(": Unable to open file %s\n", f.display);
    uint8_t header[PCX_HEADERSIZE];
    readPCXHeader(file, header);
    if (f.sheet == &TILES1) readPCXPalette(file, palette);
    long encoded = 0;
    int result = readPCXImage(file, header, *f.sheet, SHEET_WIDTH, SHEET_HEIGHT, &encoded);
    std::fclose(file);
    // The pixels are read in one go into a fixed work buffer; a file that
    // does not fit is refused rather than decoded in part.
    if (result == PCX_TOOLARGE)
      failLoading(": File %s too large: %ld bytes of image data, at most 60000\n", f.display, encoded);
  }

  pc::puts(": OK\n");
  pc::flush();
  return true;
}

void freeTilesGraphics() {
  for (const SHEETFILE& f : sheetfiles) {
    std::free(*f.sheet);
    *f.sheet = nullptr;
  }
}

void setVideoMode(int mode) {
  pc::REGS regs;
  regs.eax = uint32_t(mode & 0xFF);  // AH = 0: set mode
  pc::int386(0x10, regs);
}
