// Draws the game's four graphics sheets and writes them as PCX files.
//
//   artgen OUTPUT_FOLDER GLYPHS_FILE
//
// Every image, tile, glyph, panel piece, light and cloud is drawn into its
// rectangle of the sheet layout. The sheets are checked (rectangles apart,
// solid pictures without holes, masked ones on a transparent ground, the
// colour ranges the game's palette tricks rely on) and each file's encoded
// data must fit the game's 60000-byte read buffer; any failure is reported
// and no file is written.
#include <cstdio>
#include <cstring>

#include "art.h"
#include "support/pcx/pcxfile.h"

using namespace sheetlayout;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: artgen OUTPUT_FOLDER GLYPHS_FILE\n");
    return 2;
  }
  std::string out = argv[1], error;
  PIXELFONT font;
  if (!loadPixelFont(argv[2], font, error)) {
    std::fprintf(stderr, "artgen: %s\n", error.c_str());
    return 1;
  }
  for (const char* set : {smallfontchars, bigfontchars})
    for (const char* c = set; *c; c++)
      if (*c != ' ' && !font.find(std::string(1, *c))) {
        std::fprintf(stderr, "artgen: %s has no glyph for '%c'\n", argv[2], *c);
        return 1;
      }

  std::memset(sheets, 0, sizeof sheets);
  drawTiles1(font);
  drawTiles2(font);
  drawAnims();
  drawToons();

  int failures = checkSheets();
  uint8_t palette[768];
  makePalette(palette);
  std::vector<uint8_t> files[NROFSHEETS];
  for (int s = 0; s < NROFSHEETS; s++) {
    files[s] = pcxfile::encode(&sheets[s][0][0], SHEET_W, SHEET_H, palette);
    size_t data = pcxfile::dataSize(files[s]);
    if (data > pcxfile::MAXDATA) {
      std::fprintf(stderr,
                   "artgen: %s: its encoded pixel data are %zu bytes, more than the %zu bytes the "
                   "game reads them into; simplify the art of this sheet\n",
                   sheetfilenames[s], data, pcxfile::MAXDATA);
      failures++;
    }
  }
  if (failures) {
    std::fprintf(stderr, "artgen: %d problem%s, no sheet written\n", failures, failures == 1 ? "" : "s");
    return 1;
  }
  for (int s = 0; s < NROFSHEETS; s++) {
    std::string path = out + "/" + sheetfilenames[s];
    if (!pcxfile::writeFile(path, files[s])) {
      std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("artgen: %s, %zu bytes of pixel data\n", sheetfilenames[s], pcxfile::dataSize(files[s]));
  }
  return 0;
}
