// The drawing primitives' edges: one-pixel and empty lines, the dotted
// outline's walk, save/restore round trips, padded rows and clipping.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "tests/toolkit/toolkit_test.h"
#include "toolkit/primitives.h"

using tktest::TestScreen;

namespace {

TEST(Primitives, LinesOfOnePixelAndEmptyLines) {
  TestScreen s(20, 10);
  drawHLine(10, 5, 10, 7);
  EXPECT_EQ(s.count(7), 1);
  EXPECT_EQ(s.at(10, 5), 7);
  drawHLine(11, 5, 10, 8);
  EXPECT_EQ(s.count(8), 0);
  drawVLine(3, 4, 4, 9);
  EXPECT_EQ(s.count(9), 1);
  EXPECT_EQ(s.at(3, 4), 9);
  drawVLine(3, 5, 4, 10);
  EXPECT_EQ(s.count(10), 0);
  fillRect(5, 5, 4, 6, 11);  // x2 < x1
  fillRect(5, 6, 6, 5, 11);  // y2 < y1
  EXPECT_EQ(s.count(11), 0);
  drawHLine(2, 1, 6, 12);  // both ends included
  EXPECT_EQ(s.count(12), 5);
  EXPECT_EQ(s.at(2, 1), 12);
  EXPECT_EQ(s.at(6, 1), 12);
}

TEST(Primitives, RectanglesCoverBothCorners) {
  TestScreen s(20, 10);
  fillRect(2, 3, 5, 4, 1);
  EXPECT_EQ(s.count(1), 8);
  EXPECT_EQ(s.at(5, 4), 1);
  drawRect(8, 1, 12, 5, 2);
  EXPECT_EQ(s.count(2), 16);  // 5 x 5 outline
  EXPECT_EQ(s.at(10, 3), 0);  // inside untouched
}

TEST(Primitives, DottedRectangleWalk) {
  TestScreen s(20, 10);
  drawDottedRect(3, 2, 7, 4, 6);  // 5 x 3
  EXPECT_EQ(roleMap(s, 3, 2, 7, 4), "?.?.?\n.....\n?.?.?");
  EXPECT_EQ(s.count(6), 6);

  // The parity carries over the corners: a 4 x 3 outline has 10 pixels, every
  // second one set starting with the first of the walk.
  TestScreen t(20, 10);
  drawDottedRect(0, 0, 3, 2, 6);
  // walk: (0,0)+ (1,0) (2,0)+ (3,0) | (3,1)+ (3,2) | (2,2)+ (1,2) (0,2)+ | (0,1)
  EXPECT_EQ(roleMap(t, 0, 0, 3, 2), "?.?.\n...?\n?.?.");
}

TEST(Primitives, SaveAndRestoreRectRoundTrip) {
  TestScreen s(32, 16, 40);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) s.at(x, y) = uint8_t(x * 3 + y * 7);
  const std::vector<uint8_t> before = s.pixels();
  std::vector<uint8_t> buffer(size_t(9 * 5));
  saveRect(buffer.data(), 4, 6, 12, 10);
  EXPECT_EQ(buffer[0], s.at(4, 6));
  EXPECT_EQ(buffer[9], s.at(4, 7));  // row after row, 9 bytes a row
  EXPECT_EQ(buffer[44], s.at(12, 10));
  fillRect(0, 0, 31, 15, 250);
  restoreRect(buffer.data(), 4, 6, 12, 10);
  EXPECT_EQ(s.at(4, 6), before[6 * 32 + 4]);
  EXPECT_EQ(s.at(3, 6), 250);  // only the rectangle comes back
  EXPECT_EQ(s.count(250), 32 * 16 - 45);
  EXPECT_TRUE(s.outsideUntouched());
}

TEST(Primitives, SaveAndRestoreFrameLeaveTheInside) {
  TestScreen s(16, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) s.at(x, y) = uint8_t(1 + x + y * 16);
  const std::vector<uint8_t> before = s.pixels();
  const int bytes = frameBytes(2, 3, 9, 8);
  EXPECT_EQ(bytes, 2 * 8 + 2 * 4);
  std::vector<uint8_t> buffer(size_t(bytes) + 1, 0xAB);
  saveFrame(buffer.data(), 2, 3, 9, 8);
  EXPECT_EQ(buffer[size_t(bytes)], 0xAB);  // exactly that many bytes
  // order: the top row, then the left and right pixel of each middle row, then the bottom row
  EXPECT_EQ(buffer[7], s.at(9, 3));
  EXPECT_EQ(buffer[8], s.at(2, 4));
  EXPECT_EQ(buffer[9], s.at(9, 4));
  EXPECT_EQ(buffer[16], s.at(2, 8));
  fillRect(4, 5, 7, 6, 0);  // the inside is the caller's: mark it
  std::vector<uint8_t> marked = s.pixels();
  drawRect(2, 3, 9, 8, 200);
  restoreFrame(buffer.data(), 2, 3, 9, 8);
  EXPECT_EQ(s.pixels(), marked);
  fillRect(4, 5, 7, 6, 1);
  for (int y = 5; y <= 6; ++y)
    for (int x = 4; x <= 7; ++x) s.at(x, y) = before[size_t(y * 16 + x)];
  EXPECT_EQ(s.pixels(), before);
}

TEST(Primitives, PaddedRowsUseThePitch) {
  // 10 visible pixels in rows 16 bytes apart: the padding is never written
  TestScreen s(10, 6, 16);
  fillRect(0, 0, 9, 5, 4);
  drawVLine(9, 0, 5, 5);
  drawHLine(0, 5, 9, 6);
  drawRect(0, 0, 9, 5, 7);
  EXPECT_EQ(s.count(0), 0);
  EXPECT_EQ(s.at(9, 3), 7);
  EXPECT_EQ(s.at(5, 2), 4);
  EXPECT_TRUE(s.outsideUntouched());
  std::vector<uint8_t> buffer(60);
  saveRect(buffer.data(), 0, 0, 9, 5);
  EXPECT_EQ(buffer[10], s.at(0, 1));
  restoreRect(buffer.data(), 0, 0, 9, 5);
  EXPECT_TRUE(s.outsideUntouched());
}

TEST(Primitives, EverythingOutsideTheScreenIsClipped) {
  TestScreen s(20, 10, 24);
  drawHLine(-30, 3, 50, 1);
  EXPECT_EQ(s.count(1), 20);
  drawVLine(4, -100, 100, 2);
  EXPECT_EQ(s.count(2), 10);
  drawHLine(-30, -1, 50, 3);
  drawHLine(-30, 10, 50, 3);
  drawVLine(-1, -5, 5, 3);
  drawVLine(20, -5, 5, 3);
  EXPECT_EQ(s.count(3), 0);
  fillRect(-5, -5, 100, 100, 9);
  EXPECT_EQ(s.count(9), 200);
  drawRect(-3, -3, 22, 12, 8);  // wholly outside
  EXPECT_EQ(s.count(8), 0);
  drawDottedRect(-3, -3, 22, 12, 8);
  drawDottedRect(15, 5, 30, 20, 8);
  EXPECT_GT(s.count(8), 0);
  EXPECT_TRUE(s.outsideUntouched());

  // a rectangle half off the screen saves its visible part at its place in
  // the buffer and restores only that
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) s.at(x, y) = uint8_t(x + y * 20);
  std::vector<uint8_t> buffer(size_t(6 * 4), 0xCC);
  saveRect(buffer.data(), 17, 8, 22, 11);
  EXPECT_EQ(buffer[0], s.at(17, 8));
  EXPECT_EQ(buffer[6 + 2], s.at(19, 9));
  EXPECT_EQ(buffer[3], 0);  // off the screen
  std::vector<uint8_t> frame(size_t(frameBytes(-2, -2, 3, 3)));
  saveFrame(frame.data(), -2, -2, 3, 3);
  restoreFrame(frame.data(), -2, -2, 3, 3);
  fillRect(-5, -5, 100, 100, 0);
  restoreRect(buffer.data(), 17, 8, 22, 11);
  EXPECT_EQ(s.at(19, 9), uint8_t(19 + 9 * 20));
  EXPECT_EQ(s.count(0), 200 - 6);
  EXPECT_TRUE(s.outsideUntouched());
}

TEST(Primitives, Bitmaps) {
  TestScreen s(16, 8);
  const uint8_t data[] = {1, 2, 0, 4,  //
                          0, 6, 7, 8,  //
                          9, 0, 11, 12};
  const BITMAP bitmap{4, 3, data, 8};
  blitBitmap(&bitmap, 2, 1, 0, 0);  // whole bitmap
  EXPECT_EQ(s.at(2, 1), 1);
  EXPECT_EQ(s.at(4, 1), 0);
  EXPECT_EQ(s.at(5, 3), 12);
  EXPECT_EQ(s.count(0), 16 * 8 - 9);  // nine bytes of the bitmap are not 0

  TestScreen t(16, 8, 0, 50);
  blitBitmap(&bitmap, 0, 0, 2, 2);  // top-left part only
  EXPECT_EQ(roleMap(t, 0, 0, 2, 2).size(), 11u);
  EXPECT_EQ(t.at(0, 0), 1);
  EXPECT_EQ(t.at(1, 1), 6);
  EXPECT_EQ(t.at(2, 0), 50);
  EXPECT_EQ(t.at(0, 2), 50);

  TestScreen u(16, 8, 0, 50);
  blitBitmapMasked(&bitmap, 0, 0, 0, 0);
  EXPECT_EQ(u.at(2, 0), 50);  // 0 leaves the screen
  EXPECT_EQ(u.at(0, 1), 50);
  EXPECT_EQ(u.at(3, 2), 12);

  // asking for more than the bitmap has reads nothing past it; off-screen parts are cut
  TestScreen v(16, 8, 20);
  blitBitmap(&bitmap, 14, 6, 40, 40);
  EXPECT_EQ(v.at(14, 6), 1);
  EXPECT_EQ(v.at(15, 7), 6);
  blitBitmap(&bitmap, -2, -1, 0, 0);
  EXPECT_EQ(v.at(0, 0), 7);
  EXPECT_TRUE(v.outsideUntouched());
}

}  // namespace
