#include "pc/sdl/letterbox.h"

#include <gtest/gtest.h>

namespace {

TEST(LetterBox, FitsTheLargest43RectangleCentred) {
  struct Case {
    int w, h;
    pc::LetterBox box;
  };
  const Case cases[] = {
      {960, 720, {0, 0, 960, 720}},     // the default window
      {1280, 720, {160, 0, 960, 720}},  // wide: bars left and right
      {800, 800, {0, 100, 800, 600}},   // tall: bars above and below
      {1001, 750, {0, 0, 1000, 750}},   // one column over
      {641, 481, {0, 0, 641, 480}},
      {0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const pc::LetterBox box = pc::letterbox(c.w, c.h);
    EXPECT_EQ(box.x, c.box.x) << c.w << "x" << c.h;
    EXPECT_EQ(box.y, c.box.y) << c.w << "x" << c.h;
    EXPECT_EQ(box.w, c.box.w) << c.w << "x" << c.h;
    EXPECT_EQ(box.h, c.box.h) << c.w << "x" << c.h;
  }
}

TEST(LetterBox, WindowPointsMapToPicturePixelsClamped) {
  const pc::LetterBox box = pc::letterbox(1280, 720);  // picture at 160..1119 x 0..719
  struct Case {
    int x, y, pw, ph;
    int px, py;
    bool inside;
  };
  const Case cases[] = {
      {160, 0, 320, 200, 0, 0, true},         // top left corner
      {1119, 719, 320, 200, 319, 199, true},  // bottom right corner
      {640, 360, 320, 200, 160, 100, true},   // centre
      {162, 3, 320, 200, 0, 0, true},         // a picture pixel is 3 x 3.6 window pixels
      {163, 4, 320, 200, 1, 1, true},
      {100, 300, 320, 200, 0, 83, false},     // left bar: clamped to column 0
      {1200, 800, 320, 200, 319, 199, false}, // beyond the corner
      {-50, -50, 640, 480, 0, 0, false},
      {1119, 719, 640, 480, 639, 479, true},
      {640, 360, 640, 400, 320, 200, true},   // text mode's 640 x 400
  };
  for (const Case& c : cases) {
    int px = -1, py = -1;
    EXPECT_EQ(pc::pictureAt(box, c.pw, c.ph, c.x, c.y, &px, &py), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(px, c.px) << c.x << "," << c.y;
    EXPECT_EQ(py, c.py) << c.x << "," << c.y;
  }
}

}  // namespace
