// Any bytes as a .fnt file: loadFontFromMemory must refuse it or give a font
// whose every glyph can be drawn and measured without reading outside its
// bitmap; the sanitizers see any access past the buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/fonts.h"
#include "toolkit/trellis.h"

TR_INTERNALINFO tr;

namespace {

// A valid font to patch: height 6, 16 bytes a row, glyphs 'A'.. of widths
// 1 to 16 side by side.
std::vector<uint8_t> templateFont() {
  constexpr int height = 6, modulo = 16;
  std::vector<uint8_t> f(size_t(FONT_HEADERSIZE) + height * modulo);
  f[0] = height;
  f[2] = 1;
  f[6] = modulo;
  int offset = 0;
  for (int i = 0; i < 10; ++i) {
    const int code = 'A' + i, width = 1 + i;
    f[8 + code * 2] = uint8_t(offset);
    f[520 + code] = uint8_t(width);
    offset += (width + 7) / 8;
  }
  f[520 + ' '] = 3;
  for (size_t i = FONT_HEADERSIZE; i < f.size(); ++i) f[i] = uint8_t(i * 37);
  return f;
}

void tryFont(const std::vector<uint8_t>& file) {
  FONT* font = loadFontFromMemory(file.data(), long(file.size()));
  if (font) {
    char text[256];
    for (int c = 1; c < 256; ++c) text[c - 1] = char(c);
    text[255] = 0;
    textWidth(0, text);
    hotkeyTextWidth(0, text);
    drawText(0, text, -20, -3, 7);
    drawHotkeyText(0, text, 0, 10, 8);
    for (int c = 1; c < 256; ++c) {
      const char one[2] = {char(c), 0};
      drawText(0, one, 5, 5, 9);
    }
    if (fonts[0] != font) __builtin_trap();
  } else if (fonts[0]) {
    __builtin_trap();  // a refused font leaves its slot empty
  }
  freeFonts();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> screen(64 * 48);
  tr.screen = screen.data();
  tr.Xres = 64;
  tr.Yres = 48;
  tr.BytesPerPixel = 1;
  tr.BytesPerScanLine = 64;

  // The bytes as they are, as a copy of exactly `size` bytes so that
  // reading past the end is caught.
  tryFont(std::vector<uint8_t>(data, data + size));

  // The bytes as patches of a valid font, (position, value) in three bytes
  // each; a last odd byte cuts the file short by that much.
  static const std::vector<uint8_t> base = templateFont();
  std::vector<uint8_t> patched = base;
  size_t i = 0;
  for (; i + 3 <= size; i += 3) patched[(size_t(data[i]) | size_t(data[i + 1]) << 8) % patched.size()] = data[i + 2];
  if (i < size) patched.resize(patched.size() - data[i] % patched.size());
  tryFont(patched);
  return 0;
}
