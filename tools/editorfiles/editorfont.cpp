// Renders a TrueType font through FreeType into the toolkit's one-bit bitmap
// font format (".fnt"), for the printable ASCII characters 0x20 to 0x7E.
//
//   editorfont OUTPUT.fnt FONT.ttf PIXELS
//
// The glyphs are rendered with FreeType's monochrome hinting, which keeps
// stems one or two whole pixels wide at these small sizes. Other codes get
// width 0: the toolkit's texts are ASCII.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int FIRSTCHAR = 0x20;
constexpr int LASTCHAR = 0x7E;
constexpr int HEADERSIZE = 782;  // the FONT record as stored: fields, then the bitmap pointer slot
constexpr int SPACING = 1;       // pixels after every character

struct Glyph {
  int width = 0;     // pixels the pen moves before the spacing
  int inkleft = 0;   // first ink column within the glyph's cell
  int top = 0;       // ink rows above the baseline
  int rows = 0, cols = 0;
  std::vector<uint8_t> ink;  // rows x cols, 1 = set
};

void put16(std::vector<uint8_t>& out, size_t at, int v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(unsigned(v) >> 8);
}

bool renderGlyph(FT_Face face, int code, Glyph& g, std::string& error) {
  FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
  if (index == 0) {
    error = "the font has no glyph for character 0x" + std::to_string(code);
    return false;
  }
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0 ||
      face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
    error = "FreeType could not render character " + std::to_string(code) + " in one bit";
    return false;
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  int advance = int((slot->advance.x + 32) >> 6);
  g.rows = int(bm.rows);
  g.cols = int(bm.width);
  g.top = slot->bitmap_top;
  g.ink.assign(size_t(g.rows) * size_t(g.cols), 0);
  for (int r = 0; r < g.rows; r++)
    for (int c = 0; c < g.cols; c++)
      g.ink[size_t(r * g.cols + c)] = (bm.buffer[r * bm.pitch + c / 8] >> (7 - c % 8)) & 1;
  // Ink left of the pen (a negative bearing) shifts into the cell, which then
  // grows; the spacing stands in for one column of the advance.
  int shift = slot->bitmap_left < 0 ? -slot->bitmap_left : 0;
  g.inkleft = slot->bitmap_left + shift;
  g.width = advance - SPACING + shift;
  if (g.cols > 0 && g.inkleft + g.cols > g.width) g.width = g.inkleft + g.cols;
  if (g.width < 1) g.width = 1;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: editorfont OUTPUT.fnt FONT.ttf PIXELS\n");
    return 2;
  }
  const char* output = argv[1];
  const char* fontfile = argv[2];
  int pixels = std::atoi(argv[3]);
  if (pixels < 6 || pixels > 48) {
    std::fprintf(stderr, "editorfont: pixel size %s is outside 6 to 48\n", argv[3]);
    return 2;
  }
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "editorfont: FreeType does not start\n");
    return 1;
  }
  if (FT_New_Face(library, fontfile, 0, &face) != 0) {
    std::fprintf(stderr, "editorfont: cannot open the font %s\n", fontfile);
    return 1;
  }
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0) {
    std::fprintf(stderr, "editorfont: %s cannot be set to %d pixels\n", fontfile, pixels);
    return 1;
  }

  std::vector<Glyph> glyphs(256);
  int ascent = 0, descent = 0;
  for (int c = FIRSTCHAR; c <= LASTCHAR; c++) {
    std::string error;
    if (!renderGlyph(face, c, glyphs[size_t(c)], error)) {
      std::fprintf(stderr, "editorfont: %s: %s\n", fontfile, error.c_str());
      return 1;
    }
    const Glyph& g = glyphs[size_t(c)];
    if (g.rows == 0) continue;
    if (g.top > ascent) ascent = g.top;
    if (g.rows - g.top > descent) descent = g.rows - g.top;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  // The glyph cells are exactly as high as the ink of the whole set.
  int height = ascent + descent;

  std::vector<int> offsets(256, 0);
  int modulo = 0;
  for (int c = 0; c < 256; c++) {
    offsets[size_t(c)] = modulo;
    modulo += (glyphs[size_t(c)].width + 7) / 8;
  }
  if (modulo % 2) modulo++;  // even rows, as is usual for bitmaps
  if (modulo > 0xFFFF) {
    std::fprintf(stderr, "editorfont: glyph rows of %d bytes do not fit the format\n", modulo);
    return 1;
  }

  std::vector<uint8_t> file(size_t(HEADERSIZE) + size_t(height) * size_t(modulo), 0);
  put16(file, 0, height);
  put16(file, 2, SPACING);
  put16(file, 4, height + 2);  // a comfortable line distance; the toolkit only shows it
  put16(file, 6, modulo);
  for (int c = 0; c < 256; c++) {
    put16(file, 8 + 2 * size_t(c), offsets[size_t(c)]);
    file[520 + size_t(c)] = uint8_t(glyphs[size_t(c)].width);
  }
  put16(file, 776, 0);  // kind 0: one-bit bitmap
  uint8_t* bitmap = file.data() + HEADERSIZE;
  for (int c = 0; c < 256; c++) {
    const Glyph& g = glyphs[size_t(c)];
    for (int r = 0; r < g.rows; r++) {
      int row = ascent - g.top + r;
      for (int k = 0; k < g.cols; k++) {
        if (!g.ink[size_t(r * g.cols + k)]) continue;
        int col = g.inkleft + k;
        bitmap[size_t(row) * size_t(modulo) + size_t(offsets[size_t(c)] + col / 8)] |= uint8_t(0x80 >> (col % 8));
      }
    }
  }

  std::string temp = std::string(output) + ".part";
  FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "editorfont: cannot write %s\n", output);
    return 1;
  }
  bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  ok = std::fclose(out) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), output) != 0) {
    std::remove(temp.c_str());
    std::fprintf(stderr, "editorfont: cannot write %s\n", output);
    return 1;
  }
  return 0;
}
