// Sharp scaling gives every picture row and column the same share of the
// window; the integer mode and the opening size keep to their bounds.
#include "pc/sdl/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "pc/sdl/letterbox.h"
#include "tests/reference/plainscaler.h"

namespace {

// The share of the window each picture row gets: the picture is white rows
// on black, every third row at a time (so that no two white rows meet in a
// window pixel), and the scaled brightness is summed down the window's middle
// column over the span of each white row (in window pixels, 1.0 for a white
// pixel).
std::vector<double> rowShares(int sw, int sh, int dw, int dh) {
  pc::SharpScaler scaler;
  std::vector<uint32_t> in(size_t(sw) * sh), out(size_t(dw) * dh);
  std::vector<double> shares(sh);
  for (int phase = 0; phase < 3; phase++) {
    for (int y = 0; y < sh; y++)
      std::fill(in.begin() + size_t(y) * sw, in.begin() + size_t(y + 1) * sw,
                y % 3 == phase ? 0xFFFFFFFFu : 0xFF000000u);
    scaler.scale(in.data(), sw, sh, sw, out.data(), dw, dh, dw);
    for (int row = phase; row < sh; row += 3) {
      const int from = int(int64_t(row) * dh / sh), to = int((int64_t(row + 1) * dh + sh - 1) / sh);
      double sum = 0;
      for (int y = from; y < to; y++) sum += (out[size_t(y) * dw + dw / 2] & 0xFF) / 255.0;
      shares[row] = sum;
    }
  }
  return shares;
}

TEST(SharpScaling, EveryRowGetsTheSameShare) {
  struct Case {
    int sw, sh, dw, dh;
  };
  const Case cases[] = {
      {320, 200, 960, 720},    // mode 13h in the default window: 3.6 window rows a row
      {640, 400, 960, 720},    // the text screen
      {640, 480, 1024, 768},   // the 640 x 480 mode
      {320, 200, 1440, 1080},  // full screen on 1920 x 1080
      {640, 400, 640, 480},    // the smallest window
      {320, 200, 200, 150},    // smaller than the picture: averaged down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.dw) + "x" +
                 std::to_string(c.dh));
    const double want = double(c.dh) / c.sh;
    // Rounding: 1/256 of a pixel per window row the picture row touches.
    const double slack = (std::ceil(want) + 1) / 128.0;
    for (const double share : rowShares(c.sw, c.sh, c.dw, c.dh)) EXPECT_NEAR(share, want, slack);
    // Columns: the same, the picture turned on its side.
    for (const double share : rowShares(c.sh, c.sw, c.dh, c.dw)) EXPECT_NEAR(share, double(c.dw) / c.sw, slack);
  }
}

TEST(SharpScaling, WholeMultiplesAreExactCopies) {
  pc::SharpScaler scaler;
  const int sw = 4, sh = 3;
  std::vector<uint32_t> in(sw * sh), out(12 * 6);
  for (int i = 0; i < sw * sh; i++) in[i] = 0xFF000000u | uint32_t(i * 0x123457);
  scaler.scale(in.data(), sw, sh, sw, out.data(), 12, 6, 12);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 12; x++) EXPECT_EQ(out[y * 12 + x], in[(y / 2) * sw + x / 3]) << x << "," << y;
  // Where two picture pixels share a window pixel, it is their average.
  std::vector<uint32_t> two{0xFF000000u, 0xFFFFFFFFu}, three(3);
  scaler.scale(two.data(), 2, 1, 2, three.data(), 3, 1, 3);
  EXPECT_EQ(three[0], 0xFF000000u);
  EXPECT_EQ(three[1], 0xFF808080u);
  EXPECT_EQ(three[2], 0xFFFFFFFFu);
}

TEST(Scaling, IntegerBoxAndOpeningSize) {
  struct Box {
    int ww, wh, pw, ph;
    pc::LetterBox box;
  };
  const Box boxes[] = {
      {960, 720, 320, 200, {0, 60, 960, 600}},    // 3 x 3
      {1024, 768, 640, 400, {192, 184, 640, 400}},
      {1920, 1080, 320, 200, {160, 40, 1600, 1000}},
      {600, 300, 640, 400, {-20, -50, 640, 400}},  // never below 1: cut at the edges
  };
  for (const Box& b : boxes) {
    const pc::LetterBox box = pc::pictureBox(pc::Scaling::integer, b.ww, b.wh, b.pw, b.ph);
    EXPECT_EQ(box.x, b.box.x) << b.ww << "x" << b.wh;
    EXPECT_EQ(box.y, b.box.y) << b.ww << "x" << b.wh;
    EXPECT_EQ(box.w, b.box.w) << b.ww << "x" << b.wh;
    EXPECT_EQ(box.h, b.box.h) << b.ww << "x" << b.wh;
  }
  const pc::LetterBox sharp = pc::pictureBox(pc::Scaling::sharp, 1280, 720, 320, 200);
  EXPECT_EQ(sharp.w, 960);
  EXPECT_EQ(sharp.x, 160);

  struct Size {
    int scale, deskw, deskh;
    int w, h;
  };
  const Size sizes[] = {
      {3, 1920, 1080, 960, 720},
      {1, 1920, 1080, 640, 480},     // the text screen's need
      {16, 1280, 1024, 1280, 960},   // within the desktop
      {16, 1920, 1050, 1400, 1050},  // a desktop with a panel
      {4, 0, 0, 1280, 960},          // the desktop's size unknown
      {3, 600, 400, 532, 399},       // a desktop smaller than the text screen
  };
  for (const Size& s : sizes) {
    int w, h;
    pc::openingSize(s.scale, s.deskw, s.deskh, &w, &h);
    EXPECT_EQ(w, s.w) << s.scale << " on " << s.deskw << "x" << s.deskh;
    EXPECT_EQ(h, s.h) << s.scale << " on " << s.deskw << "x" << s.deskh;
  }
}

}  // namespace

namespace {

// The scaler's fast paths against the plain one: whole multiples across,
// the blends of two rows sixteen bytes at a time, the colours looked up from
// an 8-bit picture, and only the rows that changed made again.
struct Size {
  int sw, sh, dw, dh;
};
const Size sizes[] = {
    {320, 200, 960, 600},   {320, 200, 960, 720},  {320, 200, 1440, 1080}, {640, 400, 960, 720},
    {640, 480, 1024, 768},  {320, 200, 640, 480},  {320, 200, 200, 150},   {320, 200, 1280, 1000},
    {320, 200, 321, 203},   {320, 200, 2560, 1600}, {7, 5, 23, 19},         {320, 200, 963, 722},
};

std::vector<uint32_t> randomColours(std::mt19937& random) {
  std::vector<uint32_t> colours(256);
  for (uint32_t& c : colours) c = 0xFF000000u | (random() & 0xFFFFFF);
  return colours;
}

TEST(SharpScaling, AsThePlainScalerFromPixelsAndFromColourNumbers) {
  std::mt19937 random(5);
  for (const Size& z : sizes) {
    SCOPED_TRACE(std::to_string(z.sw) + "x" + std::to_string(z.sh) + " to " + std::to_string(z.dw) + "x" +
                 std::to_string(z.dh));
    const std::vector<uint32_t> colours = randomColours(random);
    std::vector<uint8_t> indexed(size_t(z.sw) * z.sh);
    std::vector<uint32_t> picture(indexed.size());
    for (size_t i = 0; i < indexed.size(); i++) {
      indexed[i] = uint8_t(random() % 4 == 0 ? random() : i % 7);  // runs and noise
      picture[i] = colours[indexed[i]];
    }
    const int pitch = z.dw + 3;  // a window wider than the box
    std::vector<uint32_t> want(size_t(pitch) * z.dh, 0x12345678u), got = want, fromindexed = want;
    plain::sharpScale(picture.data(), z.sw, z.sh, z.sw, want.data(), z.dw, z.dh, pitch);
    pc::SharpScaler scaler;
    scaler.scale(picture.data(), z.sw, z.sh, z.sw, got.data(), z.dw, z.dh, pitch);
    ASSERT_EQ(got, want);
    std::vector<std::pair<int, int>> made;
    scaler.scaleIndexed(indexed.data(), colours.data(), z.sw, z.sh, z.sw, fromindexed.data(), z.dw, z.dh, pitch,
                        nullptr, &made);
    ASSERT_EQ(fromindexed, want);
    ASSERT_EQ(made, (std::vector<std::pair<int, int>>{{0, z.dh}}));
  }
}

TEST(SharpScaling, OnlyTheChangedRowsAreMadeAndTheWindowIsAsFromAFreshPicture) {
  std::mt19937 random(6);
  for (const Size& z : sizes) {
    SCOPED_TRACE(std::to_string(z.sw) + "x" + std::to_string(z.sh) + " to " + std::to_string(z.dw) + "x" +
                 std::to_string(z.dh));
    const std::vector<uint32_t> colours = randomColours(random);
    std::vector<uint8_t> indexed(size_t(z.sw) * z.sh);
    for (uint8_t& p : indexed) p = uint8_t(random());
    std::vector<uint32_t> window(size_t(z.dw) * z.dh), fresh(window.size()), picture(indexed.size());
    pc::SharpScaler scaler;
    scaler.scaleIndexed(indexed.data(), colours.data(), z.sw, z.sh, z.sw, window.data(), z.dw, z.dh, z.dw, nullptr,
                        nullptr);
    for (int frame = 0; frame < 12; frame++) {
      // Some rows change: none, one, a run, the first and last, many.
      std::vector<uint8_t> changed(size_t(z.sh), 0);
      const int kind = frame % 6;
      for (int y = 0; y < z.sh; y++) {
        const bool change = kind == 1   ? y == int(random() % z.sh)
                            : kind == 2 ? y >= z.sh / 3 && y < z.sh / 2
                            : kind == 3 ? y == 0 || y == z.sh - 1
                            : kind == 4 ? random() % 3 == 0
                            : kind == 5 ? random() % 40 == 0
                                        : false;
        if (!change) continue;
        // A changed flag on a row whose pixels stay is allowed too.
        for (int x = 0; x < z.sw; x++)
          if (random() % 2) indexed[size_t(y) * z.sw + x] = uint8_t(random());
        changed[size_t(y)] = 1;
      }
      std::vector<uint32_t> before = window;
      std::vector<std::pair<int, int>> made;
      scaler.scaleIndexed(indexed.data(), colours.data(), z.sw, z.sh, z.sw, window.data(), z.dw, z.dh, z.dw,
                          changed.data(), &made);
      for (size_t i = 0; i < indexed.size(); i++) picture[i] = colours[indexed[i]];
      plain::sharpScale(picture.data(), z.sw, z.sh, z.sw, fresh.data(), z.dw, z.dh, z.dw);
      ASSERT_EQ(window, fresh) << "frame " << frame;
      // Every window row that differs from before lies in a span made, and
      // the spans are in order, apart.
      std::vector<uint8_t> inspan(size_t(z.dh), 0);
      for (size_t k = 0; k < made.size(); k++) {
        ASSERT_LT(made[k].first, made[k].second);
        if (k) {
          ASSERT_GT(made[k].first, made[k - 1].second);
        }
        for (int y = made[k].first; y < made[k].second; y++) inspan[size_t(y)] = 1;
      }
      for (int y = 0; y < z.dh; y++)
        if (!inspan[size_t(y)]) {
          ASSERT_TRUE(std::equal(window.begin() + int64_t(y) * z.dw, window.begin() + int64_t(y + 1) * z.dw,
                                 before.begin() + int64_t(y) * z.dw))
              << "window row " << y << " changed outside the spans, frame " << frame;
        }
      if (kind == 0) {
        ASSERT_TRUE(made.empty());
      }
    }
  }
}

}  // namespace
