// Bitmap fonts. A font file is outside input: loadFont checks that every
// glyph lies inside the bitmap the file brings, so drawing never reads past
// it, and refuses any font that does not.
#include "toolkit/fonts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "toolkit/primitives.h"

// Owns the loaded fonts. Loading takes the lowest empty slot, so the used slots stay together at
// the front, which freeFonts relies on.
FONT* fonts[MAXFONTS];

namespace {

constexpr uint8_t HOTKEY = '_';
constexpr uint8_t SPACE = ' ';

// Low byte first; the cast makes FF FF into -1, which parseHeader can then refuse as a height or
// modulo.
int16_t get16(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }

// Fills `font` from the 782 bytes of the file's record; false when the
// record describes a bitmap other than the `bitmapsize` bytes that follow.
bool parseHeader(FONT& font, const uint8_t* record, long bitmapsize) {
  font.height = get16(record + 0);
  font.spacing = get16(record + 2);
  font.interval = get16(record + 4);
  font.modulo = get16(record + 6);
  // 256 two-byte offsets fill bytes 8 to 519, and the widths follow at 520. Offsets are kept
  // unsigned, so they reach up to 65535.
  for (int c = 0; c < 256; ++c) font.offsets[c] = uint16_t(get16(record + 8 + c * 2));
  std::memcpy(font.widths, record + 520, 256);
  font.kind = uint16_t(get16(record + 776));
  if (font.kind != 0) return false;
  if (font.height < 0 || font.modulo < 0) return false;
  // The bitmap may be longer than height times modulo, but not shorter.
  if (long(font.height) * font.modulo > bitmapsize) return false;
  for (int c = 0; c < 256; ++c) {
    // A glyph of width 0 has no columns to read, so its offset doesn't matter.
    if (font.widths[c] == 0) continue;
    // A glyph 9 pixels wide at offset 10 ends in byte 10 + 8 / 8 = 11, so a row must have at least
    // 12 bytes.
    const long lastbyte = long(font.offsets[c]) + (font.widths[c] - 1) / 8;
    if (font.height > 0 && lastbyte >= font.modulo) return false;
  }
  return true;
}

int lowestEmptySlot() {
  for (int i = 0; i < MAXFONTS; ++i)
    if (!fonts[i]) return i;
  return -1;
}

const FONT* fontAt(int16_t font) {
  if (font < 0 || font >= MAXFONTS) return nullptr;
  return fonts[font];
}

bool glyphBit(const FONT& f, uint8_t c, int column, int row) {
  // All glyphs lie side by side in rows of modulo bytes, leftmost pixel in the highest bit. Column
  // 10 is in the glyph's second byte under mask 0x20.
  const uint8_t byte = f.gfx[long(row) * f.modulo + f.offsets[c] + column / 8];
  return byte & (0x80 >> (column % 8));
}

// Draws one glyph with its left column at x.
void drawGlyph(const FONT& f, uint8_t c, int x, int y, uint8_t colour) {
  for (int k = 0; k < f.widths[c]; ++k)
    for (int r = 0; r < f.height; ++r)
      if (glyphBit(f, c, k, r)) drawHLine(int16_t(x + k), int16_t(y + r), int16_t(x + k), colour);
}

template <bool hotkeys>
int measure(int16_t font, const char* text) {
  const FONT* f = fontAt(font);
  if (!f || !text || !*text) return 0;
  int width = 0;
  for (const char* p = text; *p; ++p) {
    const uint8_t c = uint8_t(*p);
    if (hotkeys && c == HOTKEY) continue;
    width += f->widths[c] + f->spacing;
  }
  // Spacing goes between characters only: widths 5 and 6 with spacing 1 give 6 + 7 - 1 = 12.
  return width - f->spacing;
}

template <bool hotkeys>
void draw(int16_t font, const char* text, int x, int y, uint8_t colour) {
  const FONT* f = fontAt(font);
  if (!f || !text) return;
  bool underline = false;
  int pen = x;
  for (const char* p = text; *p; ++p) {
    const uint8_t c = uint8_t(*p);
    if (hotkeys && c == HOTKEY) {
      underline = true;
      // The mark is neither drawn nor given any width, which matches what measure skips.
      continue;
    }
    // A space only moves the pen. An underline still due is kept for the next glyph drawn.
    if (c != SPACE) {
      drawGlyph(*f, c, pen, y, colour);
      if (hotkeys && underline) {
        drawHLine(int16_t(pen), int16_t(y + f->height - 1), int16_t(pen + f->widths[c] - 1), colour);
        underline = false;
      }
    }
    pen += f->widths[c] + f->spacing;
  }
}

}  // namespace

FONT* loadFontFromMemory(const uint8_t* data, long size) {
  const int slot = lowestEmptySlot();
  if (slot < 0 || !data || size < FONT_HEADERSIZE) return nullptr;
  FONT* font = new (std::nothrow) FONT{};
  if (!font) return nullptr;
  const long bitmapsize = size - FONT_HEADERSIZE;
  if (!parseHeader(*font, data, bitmapsize)) {
    delete font;
    return nullptr;
  }
  font->gfx = new (std::nothrow) uint8_t[size_t(bitmapsize) + 1];
  if (!font->gfx) {
    delete font;
    return nullptr;
  }
  std::memcpy(font->gfx, data + FONT_HEADERSIZE, size_t(bitmapsize));
  // Entered only when complete, so a failed load leaves the table as it was. The bitmap is a copy,
  // and the caller keeps its own buffer.
  fonts[slot] = font;
  return font;
}

FONT* loadFont(const char* filename) {
  // With a full table the file isn't even opened.
  if (lowestEmptySlot() < 0) return nullptr;
  std::FILE* file = pc::openData(filename, "rb");
  if (!file) return nullptr;
  FONT* font = nullptr;
  // Stays -1 when the seek fails, which the size test below then refuses.
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  if (size >= FONT_HEADERSIZE && std::fseek(file, 0, SEEK_SET) == 0) {
    uint8_t* bytes = new (std::nothrow) uint8_t[size_t(size)];
    // Read as one item of the full size, so a short read counts as a failure.
    if (bytes && std::fread(bytes, size_t(size), 1, file) == 1) font = loadFontFromMemory(bytes, size);
    delete[] bytes;
  }
  std::fclose(file);
  return font;
}

// Pointers returned by the loaders are dangling after this.
void freeFonts() {
  for (int i = 0; i < MAXFONTS && fonts[i]; ++i) {
    delete[] fonts[i]->gfx;
    delete fonts[i];
    fonts[i] = nullptr;
  }
}

int16_t fontHeight(int16_t font) {
  const FONT* f = fontAt(font);
  return f ? f->height : 0;
}

// Counts an underscore as an ordinary character, unlike hotkeyTextWidth.
int textWidth(int16_t font, const char* text) { return measure<false>(font, text); }

int hotkeyTextWidth(int16_t font, const char* text) { return measure<true>(font, text); }

void drawText(int16_t font, const char* text, int16_t x, int16_t y, uint8_t colour) {
  draw<false>(font, text, x, y, colour);
}

void drawHotkeyText(int16_t font, const char* text, int16_t x, int16_t y, uint8_t colour) {
  draw<true>(font, text, x, y, colour);
}
