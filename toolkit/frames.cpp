// The 3-D frame styles. Lines are drawn in the order given; later lines
// overwrite earlier ones, which is what lets a sunken frame be drawn over a
// raised one and back.
#include "toolkit/frames.h"

#include "toolkit/primitives.h"

// a, b, c, d: x1, y1, x2, y2 throughout.

void drawRaisedFrame(int16_t a, int16_t b, int16_t c, int16_t d) {
  // wipes the inner lines a sunken frame leaves
  drawHLine(a + 1, d - 2, c - 2, COL_FACE);
  drawVLine(c - 2, b + 1, d - 2, COL_FACE);
  drawHLine(a, b, c, COL_SHADE);
  drawVLine(a, b, d, COL_SHADE);
  drawHLine(a + 1, d, c, COL_DARK);
  drawVLine(c, b + 1, d, COL_DARK);
  // Both wiping lines above reach into this row or the next line's column, at (c - 2, b + 1) and
  // (a + 1, d - 2), so the wipe must come first or it would leave a gap in each light line.
  drawHLine(a + 1, b + 1, c - 1, COL_LIGHT);
  drawVLine(a + 1, b + 1, d - 1, COL_LIGHT);
  drawHLine(a + 2, d - 1, c - 1, COL_SHADE);
  drawVLine(c - 1, b + 2, d - 1, COL_SHADE);
}

// Leaves out the outermost bottom and right lines: it relies on the dark ones of a raised frame
// drawn there before, which stay as they are.
void drawSunkenFrame(int16_t a, int16_t b, int16_t c, int16_t d) {
  drawHLine(a, b, c, COL_DARK);
  drawVLine(a, b, d, COL_DARK);
  drawHLine(a + 1, b + 1, c - 1, COL_SHADOW);
  drawVLine(a + 1, b + 1, d - 1, COL_SHADOW);
  drawHLine(a + 2, d - 1, c - 1, COL_FACE);
  drawVLine(c - 1, b + 2, d - 1, COL_FACE);
}

void drawFlatFrame(int16_t a, int16_t b, int16_t c, int16_t d) {
  drawHLine(a, b, c, COL_SHADE);
  drawVLine(a, b, d, COL_SHADE);
  drawHLine(a + 1, d, c, COL_DARK);
  drawVLine(c, b + 1, d, COL_DARK);
  // These two lines cover the shade lines drawn first except for their last pixels, (c, b) and (a,
  // d), which keep COL_SHADE.
  drawHLine(a, b, c - 1, COL_LIGHT);
  drawVLine(a, b, d - 1, COL_LIGHT);
  drawHLine(a + 2, d - 1, c - 1, COL_SHADE);
  drawVLine(c - 1, b + 2, d - 1, COL_SHADE);
  drawHLine(a + 1, b + 1, c - 1, COL_FACE);
  drawVLine(a + 1, b + 1, d - 1, COL_FACE);
}

void drawDefaultFrame(int16_t a, int16_t b, int16_t c, int16_t d) {
  drawRect(a, b, c, d, COL_DARK);
  drawVLine(c - 1, b + 1, d - 1, COL_DARK);
  drawHLine(a + 1, d - 1, c - 2, COL_DARK);
  drawVLine(a + 1, b + 1, d - 2, COL_LIGHT);
  drawHLine(a + 1, b + 1, c - 2, COL_LIGHT);
  drawHLine(a + 2, d - 2, c - 2, COL_SHADOW);
  drawVLine(c - 2, b + 2, d - 2, COL_SHADOW);
}

// Three nested one-pixel rectangles together cover every line of drawDefaultFrame, whose innermost
// ones lie at c - 2 and d - 2.
void drawDefaultSunkenFrame(int16_t a, int16_t b, int16_t c, int16_t d) {
  drawRect(a + 2, b + 2, c - 2, d - 2, COL_FACE);
  drawRect(a, b, c, d, COL_DARK);
  drawRect(a + 1, b + 1, c - 1, d - 1, COL_SHADOW);
}

void drawPanel(int16_t a, int16_t b, int16_t c, int16_t d) {
  // The fill comes first because it covers the border pixels too.
  fillRect(a, b, c, d, COL_FACE);
  drawRaisedFrame(a, b, c, d);
}

void drawFieldFrame(int16_t a, int16_t b, int16_t c, int16_t d) {
  drawHLine(a, b, c, COL_SHADE);
  drawVLine(a, b, d, COL_SHADE);
  drawHLine(a + 1, d, c, COL_LIGHT);
  drawVLine(c, b + 1, d, COL_LIGHT);
  drawHLine(a + 1, b + 1, c - 1, COL_DARK);
  drawVLine(a + 1, b + 1, d - 1, COL_DARK);
  drawHLine(a + 2, d - 1, c - 1, COL_SHADE);
  drawVLine(c - 1, b + 2, d - 1, COL_SHADE);
  // Wipes whatever the field showed. drawStringGadget uses the same inset of 2 for its text area.
  fillRect(a + 2, b + 2, c - 2, d - 2, COL_LIGHT);
}

void drawBevelOut(int16_t a, int16_t b, int16_t c, int16_t d) {
  drawHLine(a, b, c, COL_LIGHT);
  drawVLine(a, b, d, COL_LIGHT);
  // Starting one pixel in leaves the corners (a, d) and (c, b) in the colour of the top and left
  // lines.
  drawHLine(a + 1, d, c, COL_SHADOW);
  drawVLine(c, b + 1, d, COL_SHADOW);
}

void drawBevelIn(int16_t a, int16_t b, int16_t c, int16_t d) {
  drawHLine(a, b, c, COL_SHADOW);
  drawVLine(a, b, d, COL_SHADOW);
  drawHLine(a + 1, d, c, COL_LIGHT);
  drawVLine(c, b + 1, d, COL_LIGHT);
}
