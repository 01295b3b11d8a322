// Each frame style against its pixels, worked out by hand from the line
// tables, on an empty screen.
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/toolkit_test.h"
#include "toolkit/frames.h"

using tktest::TestScreen;

namespace {

// One frame style with the picture it must leave. The rows in pixels are joined by newlines with
// none after the last, because the whole string is compared with roleMap's result; width and
// height must agree with them.
struct FrameCase {
  const char* name;
  void (*draw)(int16_t, int16_t, int16_t, int16_t);
  int width, height;
  const char* pixels;
};

// D dark, S shade, L light, W shadow, F face, '.' untouched
const FrameCase cases[] = {
    {"raised", drawRaisedFrame, 6, 5,
     "SSSSSS\n"
     "SLLLLD\n"
     "SLFFSD\n"
     "SLSSSD\n"
     "SDDDDD"},
    {"raised 7x6", drawRaisedFrame, 7, 6,
     "SSSSSSS\n"
     "SLLLLLD\n"
     "SL..FSD\n"
     "SLFFFSD\n"
     "SLSSSSD\n"
     "SDDDDDD"},
    {"sunken", drawSunkenFrame, 6, 5,
     "DDDDDD\n"
     "DWWWW.\n"
     "DW..F.\n"
     "DWFFF.\n"
     "D....."},
    {"flat", drawFlatFrame, 6, 5,
     "LLLLLS\n"
     "LFFFFD\n"
     "LF..SD\n"
     "LFSSSD\n"
     "SDDDDD"},
    {"default", drawDefaultFrame, 6, 5,
     "DDDDDD\n"
     "DLLLDD\n"
     "DLWWDD\n"
     "DDDDDD\n"
     "DDDDDD"},
    {"default sunken", drawDefaultSunkenFrame, 6, 5,
     "DDDDDD\n"
     "DWWWWD\n"
     "DWFFWD\n"
     "DWWWWD\n"
     "DDDDDD"},
    {"panel", drawPanel, 7, 6,
     "SSSSSSS\n"
     "SLLLLLD\n"
     "SLFFFSD\n"
     "SLFFFSD\n"
     "SLSSSSD\n"
     "SDDDDDD"},
    {"field", drawFieldFrame, 6, 5,
     "SSSSSS\n"
     "SDDDDL\n"
     "SDLLSL\n"
     "SDSSSL\n"
     "SLLLLL"},
    {"bevel out", drawBevelOut, 6, 5,
     "LLLLLL\n"
     "L....W\n"
     "L....W\n"
     "L....W\n"
     "LWWWWW"},
    {"bevel in", drawBevelIn, 6, 5,
     "WWWWWW\n"
     "W....L\n"
     "W....L\n"
     "W....L\n"
     "WLLLLL"},
};

TEST(Frames, EachStylePixelForPixel) {
  for (const FrameCase& c : cases) {
    // A new screen for each case, so no style sees pixels left by the one before.
    TestScreen s(16, 12);
    // Both corners are inclusive, hence the - 1: a 6 x 5 case runs from (3, 4) to (8, 8), which
    // leaves a margin on every side of the 16 x 12 screen.
    c.draw(3, 4, int16_t(3 + c.width - 1), int16_t(4 + c.height - 1));
    EXPECT_EQ(tktest::roleMap(s, 3, 4, 3 + c.width - 1, 4 + c.height - 1), c.pixels) << c.name;
    // nothing outside the rectangle
    int inside = 0;
    for (int y = 4; y < 4 + c.height; ++y)
      for (int x = 3; x < 3 + c.width; ++x) inside += s.at(x, y) != 0;
    // A stray coloured pixel outside lowers the count of zeros. The sunken case leaves 10 of its
    // 30 pixels untouched, so inside is 20 and 192 - 20 = 172 zeros are expected.
    EXPECT_EQ(s.count(0), 16 * 12 - inside) << c.name;
  }
}

// The raised frame must cover every pixel the sunken one sets, or traces of the sunken frame would
// remain after the last call.
TEST(Frames, RaisedOverSunkenGivesRaised) {
  TestScreen a(16, 12);  // tr draws into the last screen made
  drawRaisedFrame(2, 2, 12, 9);
  drawSunkenFrame(2, 2, 12, 9);
  drawRaisedFrame(2, 2, 12, 9);
  const std::string twice = tktest::roleMap(a, 0, 0, 15, 11);
  // Drawing now goes to this blank screen, so a single raised frame serves as the reference.
  TestScreen c(16, 12);
  drawRaisedFrame(2, 2, 12, 9);
  EXPECT_EQ(twice, tktest::roleMap(c, 0, 0, 15, 11));
}

}  // namespace
