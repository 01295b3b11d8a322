#include "pc/picture.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/vgafont.h"

namespace {

constexpr uint32_t BLACK = 0xFF000000, BLUE = 0xFF0000AA, YELLOW = 0xFFFFFF55, LIGHTBLUE = 0xFF5555FF;

TEST(Picture, DacAndTextColours) {
  EXPECT_EQ(pc::dacColour(0, 0, 0), BLACK);
  EXPECT_EQ(pc::dacColour(63, 42, 21), 0xFFFFAA55u);
  EXPECT_EQ(pc::dacColour(1, 32, 62), 0xFF0482FBu);
  const uint32_t text[16] = {BLACK,      BLUE,       0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA,
                             0xFFAA5500, 0xFFAAAAAA, 0xFF555555, LIGHTBLUE,  0xFF55FF55, 0xFF55FFFF,
                             0xFFFF5555, 0xFFFF55FF, YELLOW,     0xFFFFFFFF};
  for (int i = 0; i < 16; i++) EXPECT_EQ(pc::textColour(i), text[i]) << i;
}

TEST(Picture, AttributeBit7BlinksOrBrightensTheBackground) {
  struct Case {
    uint8_t attribute;
    bool bright;
    uint64_t frame;
    uint8_t fg, bg;
    bool glyph;
  };
  const Case cases[] = {
      {0x1E, false, 0, 14, 1, true},
      {0x1E, false, 16, 14, 1, true},   // no blink bit: always shown
      {0x9E, false, 0, 14, 1, true},    // blinking: shown in the first half...
      {0x9E, false, 15, 14, 1, true},
      {0x9E, false, 16, 14, 1, false},  // ...hidden in the second
      {0x9E, false, 31, 14, 1, false},
      {0x9E, false, 32, 14, 1, true},
      {0x9E, true, 16, 14, 9, true},    // bright backgrounds: no blink
      {0xF0, true, 0, 0, 15, true},
  };
  for (const Case& c : cases) {
    const pc::CellLook look = pc::cellLook(c.attribute, c.bright, c.frame);
    EXPECT_EQ(look.foreground, c.fg) << int(c.attribute) << " frame " << c.frame;
    EXPECT_EQ(look.background, c.bg) << int(c.attribute) << " frame " << c.frame;
    EXPECT_EQ(look.glyph, c.glyph) << int(c.attribute) << " frame " << c.frame;
  }
}

// A text screen of one letter in a made-up font, black on black but for one
// cell; the glyph's top row lights its leftmost and rightmost pixels.
struct TextScreen : ::testing::Test {
  pc::Font8x16 font{};
  uint8_t cells[pc::TEXT_COLUMNS * pc::TEXT_ROWS * 2];
  std::vector<uint32_t> out = std::vector<uint32_t>(640 * 400);
  pc::Monitor m;

  void SetUp() override {
    font[uint8_t('A')][0] = 0x81;
    for (int i = 0; i < pc::TEXT_COLUMNS * pc::TEXT_ROWS; i++) cells[i * 2] = 'A', cells[i * 2 + 1] = 0x00;
    cells[(1 * 80 + 2) * 2 + 1] = 0x1E;  // column 2, row 1: yellow on blue
    m.kind = pc::Monitor::Kind::text;
    m.cells = cells;
    m.cursorvisible = false;
  }
  uint32_t at(int x, int y) {
    pc::drawPicture(m, font, out.data(), 640);
    return out[y * 640 + x];
  }
};

TEST_F(TextScreen, GlyphBitsInTheCellsColours) {
  int w, h;
  pc::pictureSize(m, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
  EXPECT_EQ(at(16, 16), YELLOW);  // bit 7 is the leftmost pixel
  EXPECT_EQ(at(17, 16), BLUE);
  EXPECT_EQ(at(23, 16), YELLOW);
  EXPECT_EQ(at(16, 17), BLUE);
  EXPECT_EQ(at(24, 16), BLACK);   // the next cell: black on black
  EXPECT_EQ(at(639, 399), BLACK);
}

TEST_F(TextScreen, BlinkingCharacterAndBrightBackground) {
  cells[(1 * 80 + 2) * 2 + 1] = 0x9E;
  m.frame = 3;
  EXPECT_EQ(at(16, 16), YELLOW);
  m.frame = 20;
  EXPECT_EQ(at(16, 16), BLUE);
  m.brightbackgrounds = true;
  EXPECT_EQ(at(16, 16), YELLOW);
  EXPECT_EQ(at(17, 16), LIGHTBLUE);
}

TEST_F(TextScreen, CursorLinesBlinkInTheForegroundColour) {
  m.cursorvisible = true;
  m.cursorcolumn = 2, m.cursorrow = 1;
  m.cursorstart = 14, m.cursorend = 15;
  m.frame = 0;
  EXPECT_EQ(at(20, 16 + 13), BLUE);
  EXPECT_EQ(at(20, 16 + 14), YELLOW);
  EXPECT_EQ(at(17, 16 + 15), YELLOW);
  m.frame = 8;  // the cursor's dark half
  EXPECT_EQ(at(20, 16 + 14), BLUE);
  m.frame = 16;
  m.cursorstart = 0, m.cursorend = 0;
  EXPECT_EQ(at(20, 16), YELLOW);
  m.cursorstart = 5, m.cursorend = 4;  // start after end: no cursor
  EXPECT_EQ(at(20, 16 + 4), BLUE);
  EXPECT_EQ(at(20, 16 + 5), BLUE);
  m.cursorstart = 14, m.cursorend = 15;
  m.cursorvisible = false;
  EXPECT_EQ(at(20, 16 + 14), BLUE);
}

TEST(Picture, GraphicsThroughTheDac) {
  // 4 x 2 pixels in rows of 6 bytes; the bytes past each row must not show.
  const uint8_t pixels[12] = {0, 1, 2, 255, 9, 9, 2, 2, 1, 0, 9, 9};
  uint8_t dac[768] = {};
  dac[1 * 3 + 0] = 63;                      // 1: red
  dac[2 * 3 + 1] = 42, dac[2 * 3 + 2] = 21; // 2: a green-blue
  dac[255 * 3 + 0] = dac[255 * 3 + 1] = dac[255 * 3 + 2] = 63;
  dac[9 * 3 + 2] = 63;
  pc::Monitor m;
  m.kind = pc::Monitor::Kind::graphics;
  m.width = 4, m.height = 2, m.pitch = 6;
  m.pixels = pixels, m.dac = dac;
  int w, h;
  pc::pictureSize(m, &w, &h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  std::vector<uint32_t> out(5 * 2, 0x12345678);  // rows of 5
  pc::drawPicture(m, pc::Font8x16{}, out.data(), 5);
  const std::vector<uint32_t> expected = {BLACK,      0xFFFF0000, 0xFF00AA55, 0xFFFFFFFF, 0x12345678,
                                          0xFF00AA55, 0xFF00AA55, 0xFFFF0000, BLACK,      0x12345678};
  EXPECT_EQ(out, expected);
}

// Characters of the built-in font, drawn: the full block fills its cell,
// space leaves it background, the half blocks light their own edge only.
TEST_F(TextScreen, BuiltInFontBlocks) {
  auto lit = [&](uint8_t c, int x, int y) {
    cells[(1 * 80 + 2) * 2] = c;
    pc::drawPicture(m, pc::vgafont, out.data(), 640);
    const uint32_t p = out[(16 + y) * 640 + 16 + x];
    EXPECT_TRUE(p == YELLOW || p == BLUE) << "char " << int(c) << " at " << x << "," << y;
    return p == YELLOW;
  };
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 8; x++) {
      ASSERT_TRUE(lit(0xDB, x, y)) << x << "," << y;
      ASSERT_FALSE(lit(' ', x, y)) << x << "," << y;
    }
  EXPECT_TRUE(lit(0xDF, 0, 0));
  EXPECT_FALSE(lit(0xDF, 7, 15));
  EXPECT_FALSE(lit(0xDC, 0, 0));
  EXPECT_TRUE(lit(0xDC, 7, 15));
  // Box drawing joins its neighbours: the double line reaches both cell edges.
  int rows = 0;
  for (int y = 0; y < 16; y++) rows += lit(0xCD, 0, y) && lit(0xCD, 7, y);
  EXPECT_EQ(rows, 2);
}

}  // namespace
