// The desktop icon from the game's own art: a new player's first image with a
// bomb at its feet, taken from the TILES1 sheet, enlarged without smoothing.
//
//   icon SHEET_FOLDER OUTPUT.png SIZE
//
// SIZE is a multiple of 32: the picture is composed on 32 x 32 pixels and
// each becomes SIZE/32 x SIZE/32; what no image covers is transparent.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/render/sheetlayout.h"
#include "support/pcx/pcxfile.h"

namespace {

constexpr int CANVAS = 32;

const sheetlayout::IMAGELAYOUT* layoutOf(int index) {
  for (const sheetlayout::IMAGELAYOUT& l : sheetlayout::imagelayouts)
    if (l.index == index) return &l;
  return nullptr;
}

struct Sheet {
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
  uint8_t palette[768] = {};
};

// Copies image `index` from its sheet in `folder` to the canvas at (x, y);
// colour 0 of a masked image is see-through.
bool place(const std::string& folder, int index, int x, int y, std::vector<uint32_t>& canvas) {
  const sheetlayout::IMAGELAYOUT* l = layoutOf(index);
  if (!l || l->sheet < 0 || l->sheet >= sheetlayout::NROFSHEETS) {
    std::fprintf(stderr, "icon: no image %d in the sheet layout\n", index);
    return false;
  }
  Sheet sheet;
  std::string error;
  const std::string path = folder + "/" + sheetlayout::sheetfilenames[l->sheet];
  if (!pcxfile::read(path, sheet.pixels, sheet.width, sheet.height, sheet.palette, error)) {
    std::fprintf(stderr, "icon: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  if (l->x + l->width > sheet.width || l->y + l->height > sheet.height) {
    std::fprintf(stderr, "icon: image %d lies outside %s\n", index, path.c_str());
    return false;
  }
  for (int j = 0; j < l->height; j++)
    for (int i = 0; i < l->width; i++) {
      const uint8_t c = sheet.pixels[size_t(l->y + j) * sheet.width + l->x + i];
      if (c == 0 && l->type == sheetlayout::MASKED) continue;
      if (x + i < 0 || y + j < 0 || x + i >= CANVAS || y + j >= CANVAS) continue;
      const uint8_t* rgb = sheet.palette + c * 3;
      canvas[size_t(y + j) * CANVAS + x + i] = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
  return true;
}

bool writePNG(const std::string& path, const std::vector<uint32_t>& canvas, int scale) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  const int size = CANVAS * scale;
  png_init_io(png, f);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(size) * 4);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      const uint32_t p = canvas[size_t(y / scale) * CANVAS + x / scale];
      row[size_t(x) * 4 + 0] = uint8_t(p >> 16);
      row[size_t(x) * 4 + 1] = uint8_t(p >> 8);
      row[size_t(x) * 4 + 2] = uint8_t(p);
      row[size_t(x) * 4 + 3] = uint8_t(p >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: icon SHEET_FOLDER OUTPUT.png SIZE\n");
    return 2;
  }
  const int size = std::atoi(argv[3]);
  if (size < CANVAS || size % CANVAS != 0) {
    std::fprintf(stderr, "icon: SIZE must be a multiple of %d, not %s\n", CANVAS, argv[3]);
    return 2;
  }
  std::vector<uint32_t> canvas(CANVAS * CANVAS, 0);
  // The player (16 x 24) a little left of the middle, the bomb (16 x 14) in front at the right.
  if (!place(argv[1], 0, 5, 3, canvas) || !place(argv[1], 1, 15, 17, canvas)) return 1;
  if (!writePNG(argv[2], canvas, size / CANVAS)) {
    std::fprintf(stderr, "icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
