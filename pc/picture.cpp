/*
 * Renders a Monitor's state as ARGB pixels. drawPicture takes the size from pictureSize, then
 * fills that area with opaque black when a source pointer it needs is null, or hands over to
 * drawText or drawGraphics. Both first convert palette entries to finished ARGB values, so a pixel
 * costs one table lookup. Nothing is kept between calls: blinking follows from the frame number in
 * the Monitor.
 */
#include "pc/picture.h"

#include <algorithm>
#include <cstring>

namespace pc {
namespace {

// The VGA's text colours, as 6-bit DAC components.
constexpr uint8_t textpalette[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

void drawText(const Monitor& m, const Font8x16& font, uint32_t* out, int pitch) {
  uint32_t colours[16];
  for (int i = 0; i < 16; i++) colours[i] = textColour(i);
  // A start line beyond the end line means no cursor, as does a position outside the text screen.
  const bool cursor = m.cursorvisible && cursorPhase(m.frame) && m.cursorstart <= m.cursorend &&
                      m.cursorcolumn >= 0 && m.cursorcolumn < TEXT_COLUMNS &&
                      m.cursorrow >= 0 && m.cursorrow < TEXT_ROWS;
  for (int row = 0; row < TEXT_ROWS; row++) {
    for (int column = 0; column < TEXT_COLUMNS; column++) {
      const uint8_t* cell = m.cells + (row * TEXT_COLUMNS + column) * 2;
      const CellLook look = cellLook(cell[1], m.brightbackgrounds, m.frame);
      const uint32_t fg = colours[look.foreground], bg = colours[look.background];
      const bool here = cursor && row == m.cursorrow && column == m.cursorcolumn;
      uint32_t* at = out + row * TEXT_CELLHEIGHT * pitch + column * TEXT_CELLWIDTH;
      for (int line = 0; line < TEXT_CELLHEIGHT; line++, at += pitch) {
        // A character in its off half becomes blank rows, leaving just the background. The cursor
        // is laid over afterwards, so it still shows on such a cell.
        uint8_t bits = look.glyph ? font[cell[0]][line] : 0;
        // The cursor's scan lines are lit in the cell's foreground colour.
        if (here && line >= m.cursorstart && line <= m.cursorend) bits = 0xFF;
        for (int x = 0; x < TEXT_CELLWIDTH; x++) at[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  }
}

// Band by band: each run of rows through the DAC as it was while they were
// scanned; a frame without DAC changes is one band.
void drawGraphics(const Monitor& m, uint32_t* out, int pitch) {
  uint32_t colours[256];
  int y = 0;
  // One turn more than there are bands: the last one paints the remaining rows through the current
  // DAC.
  for (int b = 0; b <= m.nbands && y < m.height; b++) {
    const bool last = b == m.nbands;
    const int end = last ? m.height : std::min(m.bands[b].row, m.height);
    // Bands that end where the previous one did paint nothing. With height 200 and two bands at
    // row 50, the first paints rows 0 to 49, the second is skipped and the final turn paints 50 to
    // 199.
    if (end <= y) continue;
    const uint8_t* dac = last ? m.dac : m.bands[b].dac;
    for (int i = 0; i < 256; i++) {
      const uint8_t* c = dac + i * 3;
      colours[i] = dacColour(c[0], c[1], c[2]);
    }
    for (; y < end; y++) {
      const uint8_t* from = m.pixels + y * m.pitch;
      uint32_t* to = out + y * pitch;
      for (int x = 0; x < m.width; x++) to[x] = colours[from[x]];
    }
  }
}

}  // namespace

uint32_t textColour(int index) {
  const uint8_t* c = textpalette[index & 15];
  return dacColour(c[0], c[1], c[2]);
}

CellLook cellLook(uint8_t attribute, bool brightbackgrounds, uint64_t frame) {
  CellLook look;
  look.foreground = attribute & 0x0F;
  if (brightbackgrounds) {
    look.background = attribute >> 4;
  } else {
    // Without bright backgrounds bit 7 means blinking, so it must stay out of the colour: 0x9F is
    // white on blue, blinking, where the other branch gives background 9 and a steady glyph.
    look.background = (attribute >> 4) & 7;
    look.glyph = !(attribute & 0x80) || charPhase(frame);
  }
  return look;
}

void pictureSize(const Monitor& monitor, int* width, int* height) {
  if (monitor.kind == Monitor::Kind::text) {
    *width = TEXT_COLUMNS * TEXT_CELLWIDTH;
    *height = TEXT_ROWS * TEXT_CELLHEIGHT;
  } else {
    *width = std::max(monitor.width, 0);
    *height = std::max(monitor.height, 0);
  }
}

void drawPicture(const Monitor& monitor, const Font8x16& font, uint32_t* out, int pitch) {
  int width, height;
  pictureSize(monitor, &width, &height);
  const bool text = monitor.kind == Monitor::Kind::text;
  if ((text && !monitor.cells) || (!text && (!monitor.pixels || !monitor.dac))) {
    for (int y = 0; y < height; y++) std::fill_n(out + y * pitch, width, 0xFF000000u);
  } else if (text) {
    drawText(monitor, font, out, pitch);
  } else {
    drawGraphics(monitor, out, pitch);
  }
}

}  // namespace pc
