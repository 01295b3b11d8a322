// What a VGA monitor shows, as 32-bit ARGB pixels: the text screen drawn with
// the 8 x 16 font in the 16 text colours, with blinking characters and the
// blinking cursor; the graphics modes through the DAC.
#pragma once

#include <cstdint>

#include "pc/backend.h"
#include "pc/pc.h"

namespace pc {

using Font8x16 = uint8_t[256][16];  // bit 7 of a row byte is the leftmost pixel

constexpr int TEXT_CELLWIDTH = 8, TEXT_CELLHEIGHT = 16;

// The VGA's blink counters run on displayed frames: the cursor changes every
// 8 frames, blinking characters every 16 (visible in the first half).
constexpr int CURSOR_BLINKFRAMES = 8, CHAR_BLINKFRAMES = 16;
constexpr bool cursorPhase(uint64_t frame) { return (frame / CURSOR_BLINKFRAMES) % 2 == 0; }
constexpr bool charPhase(uint64_t frame) { return (frame / CHAR_BLINKFRAMES) % 2 == 0; }

// A 6-bit DAC entry as an opaque ARGB pixel (each component's top bits are
// repeated below it, so 63 is 255 and 42 is 170).
constexpr uint32_t dacColour(uint8_t red, uint8_t green, uint8_t blue) {
  auto wide = [](uint8_t c) { return uint32_t((c & 63) << 2 | (c & 63) >> 4); };
  return 0xFF000000u | wide(red) << 16 | wide(green) << 8 | wide(blue);
}

// Text colour 0..15 (the default text palette) as an ARGB pixel.
uint32_t textColour(int index);

// How a cell with `attribute` looks at `frame`: its colours, and whether the
// glyph shows (a blinking character is hidden in the off half).
struct CellLook {
  uint8_t foreground = 7, background = 0;
  bool glyph = true;
};
CellLook cellLook(uint8_t attribute, bool brightbackgrounds, uint64_t frame);

// The picture's size in pixels: 640 x 400 in text mode, the mode's own size in
// the graphics modes.
void pictureSize(const Monitor& monitor, int* width, int* height);

// Draws what `monitor` shows into `out` (pictureSize pixels, `pitch` pixels
// from one row to the next).
void drawPicture(const Monitor& monitor, const Font8x16& font, uint32_t* out, int pitch);

}  // namespace pc
