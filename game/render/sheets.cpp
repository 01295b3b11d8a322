#include "game/render/sheets.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "game/fatal.h"
#include "game/render/images.h"
#include "game/render/palette.h"
#include "game/render/pcx.h"
#include "game/render/sheetlayout.h"
#include "pc/pc.h"

uint8_t* TILES1 = nullptr;
uint8_t* TILES2 = nullptr;
uint8_t* ANIMS = nullptr;
uint8_t* TOONS = nullptr;

namespace {

struct SHEETFILE {
  uint8_t** sheet;
  const char* display;  // as the messages call the file
  const char* label;    // the sheet's name in the allocation message
};

// In loading order, the order of sheetlayout's sheet numbers.
constexpr SHEETFILE sheetfiles[sheetlayout::NROFSHEETS] = {
    {&TILES1, "TILES1.PCX", "TILES1"},
    {&TILES2, "TILES2.PCX", "TILES2"},
    {&ANIMS, "ANIMS.PCX", "ANIMS"},
    {&TOONS, "TOONS.PCX", "TOONS"},
};

[[noreturn, gnu::format(printf, 1, 2)]] void failLoading(const char* format, ...) {
  va_list args;
  va_start(args, format);
  pc::vprintf(format, args);
  va_end(args);
  shutDown();
  endProgram(1);
}

}  // namespace

uint8_t* sheetOf(int sheet) {
  return sheet >= 0 && sheet < sheetlayout::NROFSHEETS ? *sheetfiles[sheet].sheet : nullptr;
}

bool readTilesGraphics() {
  pc::puts("readTilesGraphics()");
  pc::flush();

  for (const SHEETFILE& f : sheetfiles) {
    *f.sheet = static_cast<uint8_t*>(pc::flatAlloc(SHEET_SIZE));
    if (!*f.sheet) failLoading(": Not enough memory for %s\n", f.label);
  }

  for (int s = 0; s < sheetlayout::NROFSHEETS; ++s) {
    const SHEETFILE& f = sheetfiles[s];
    std::FILE* file = pc::openData(sheetlayout::sheetfilenames[s], "rb");
    if (!file) failLoading(": Unable to open file %s\n", f.display);
    uint8_t header[PCX_HEADERSIZE];
    readPCXHeader(file, header);
    // A missing palette marker leaves the palette black; the game still runs.
    if (f.sheet == &TILES1) readPCXPalette(file, palette);
    long encoded = 0;
    int result = readPCXImage(file, header, *f.sheet, SHEET_WIDTH, SHEET_HEIGHT, &encoded);
    std::fclose(file);
    // The encoded pixels go in one read into a work buffer of fixed size; a
    // file that does not fit is refused rather than shown in part.
    if (result == PCX_TOOLARGE)
      failLoading(": File %s is too large (%ld bytes of image data, at most %ld)\n", f.display,
                  encoded, PCX_WORKBUFFERSIZE);
  }

  pc::puts(": OK\n");
  pc::flush();
  return true;
}

void freeTilesGraphics() {
  for (const SHEETFILE& f : sheetfiles) {
    pc::flatFree(*f.sheet);
    *f.sheet = nullptr;
  }
}

void setVideoMode(int mode) {
  pc::REGS regs;
  regs.eax = uint32_t(mode & 0xFF);  // AH = 0: set mode
  pc::int386(0x10, regs);
}
