// View composition: the zoomed copy, the wobbling copy, the view modes and
// the zoom's steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/platform/keyboard.h"
#include "game/render/osb.h"
#include "game/render/view.h"
#include "tests/render/render_test.h"

using namespace rendertest;

class View : public testing::Test {
 protected:
  void SetUp() override {
    makeBuffers();
    for (int y = 0; y < osbheight; ++y)
      for (int x = 0; x < osbwidth; ++x) osb[y * osbwidth + x] = uint8_t(1 + (x * 3 + y * 7) % 251);
    std::memset(osbview, 0xEE, OSB_PLANE);
    viewmode = VIEW_ZOOM;
    zoomwidth = 320;
    zoomheight = 200;
    zoomspeed = 0;
    zoomtarget = 0;
    for (uint8_t key : {0x0C, 0x0D, 0x2A, 0x36}) keytable[key] = 0;
  }
  void TearDown() override {
    for (uint8_t key : {0x0C, 0x0D, 0x2A, 0x36}) keytable[key] = 0;
  }
  uint8_t src(int x, int y) const { return osb[y * osbwidth + x]; }
  uint8_t view(int x, int y) const { return osbview[y * osbwidth + x]; }
};

TEST_F(View, ZoomBlitAt320IsAnExactCopy) {
  zoomBlit(osb, osbview, 65536, 65536, 0, 0);
  EXPECT_EQ(0, std::memcmp(osb, osbview, OSB_PLANE));
}

TEST_F(View, ZoomBlitAt640ShowsTwoByTwoBlocks) {
  const uint32_t x0 = 80u << 16, y0 = 50u << 16;
  zoomBlit(osb, osbview, 32768, 32768, x0, y0);
  for (int j = 0; j < 200; ++j)
    for (int i = 0; i < 320; ++i) ASSERT_EQ(view(i, j), src(80 + i / 2, 50 + j / 2)) << i << "," << j;
}

TEST_F(View, ZoomBlitAccumulatesFractionsExactly) {
  // A step of 0.75 from 10.5: column i shows source (10.5 + 0.75 i) truncated.
  const uint32_t xstep = 49152, ystep = 40000, x0 = (10u << 16) + 32768, y0 = 3u << 16;
  zoomBlit(osb, osbview, xstep, ystep, x0, y0);
  for (int j = 0; j < 200; j += 7)
    for (int i = 0; i < 320; ++i)
      ASSERT_EQ(view(i, j), src(int((x0 + uint64_t(i) * xstep) >> 16), int((y0 + uint64_t(j) * ystep) >> 16)));
}

TEST_F(View, ComposeViewModes) {
  composeView();
  EXPECT_EQ(showbuffer, osbview);
  EXPECT_EQ(0, std::memcmp(osb, osbview, OSB_PLANE)) << "zoom 320: the whole scene";

  viewmode = VIEW_DIRECT;
  std::memset(osbview, 0xEE, OSB_PLANE);
  composeView();
  EXPECT_EQ(showbuffer, osb);
  EXPECT_EQ(view(0, 0), 0xEE) << "the view plane is left alone";

  viewmode = VIEW_BOOZE;
  composeView();
  EXPECT_EQ(showbuffer, osbview);
  EXPECT_NE(view(0, 0), 0xEE);

  viewmode = 7;
  showbuffer = osb;
  composeView();
  EXPECT_EQ(showbuffer, osb) << "an unknown mode leaves showbuffer";
}

TEST_F(View, WindowAt640AroundTheCentreStaysInsideTheScene) {
  zoomwidth = 640;
  zoomheight = 400;
  uint32_t xstep, ystep, x0, y0;
  viewWindow(xstep, ystep, x0, y0);
  EXPECT_EQ(xstep, 32768u);
  EXPECT_EQ(ystep, 32768u);
  int cx, cy;
  viewCentre(cx, cy);
  // Centred where that fits, else against the scene's edge.
  uint32_t wantx = uint32_t(std::clamp(cx * 65536 - 160 * 32768, 0, 320 * 65536 - 320 * 32768));
  uint32_t wanty = uint32_t(std::clamp(cy * 65536 - 100 * 32768, 0, 200 * 65536 - 200 * 32768));
  EXPECT_EQ(x0, wantx);
  EXPECT_EQ(y0, wanty);
  // At any zoom the last pixel read lies inside the scene.
  for (int w : {321, 333, 640, 999, 1280, 4000, 32000}) {
    zoomwidth = int16_t(w);
    zoomheight = int16_t(w * 200 / 320);
    viewWindow(xstep, ystep, x0, y0);
    EXPECT_LE((uint64_t(x0) + 319 * uint64_t(xstep)) >> 16, 319u) << w;
    EXPECT_LE((uint64_t(y0) + 199 * uint64_t(ystep)) >> 16, 199u) << w;
  }
}

TEST_F(View, AutomaticZoomTakes60FramesAndStopsAtTheTarget) {
  zoomtarget = 1280;
  zoomspeed = 16;
  int frames = 0;
  while (zoomspeed != 0 && frames < 1000) {
    composeView();
    ++frames;
  }
  EXPECT_EQ(frames, 60);
  EXPECT_EQ(zoomwidth, 1280);
  EXPECT_EQ(zoomheight, 800);
  // Back down: it stops where the last step took it, never below 320.
  zoomtarget = 320;
  zoomspeed = -16;
  for (int i = 0; i < 100 && zoomspeed != 0; ++i) composeView();
  EXPECT_EQ(zoomwidth, 320);
}

TEST_F(View, ZoomKeys) {
  keytable[0x0D] = 1;  // equals
  composeView();
  EXPECT_EQ(zoomwidth, 322);
  keytable[0x36] = 1;  // right Shift: steps of 10
  composeView();
  EXPECT_EQ(zoomwidth, 332);
  EXPECT_EQ(zoomheight, 332 * 200 / 320);
  keytable[0x0D] = 0;
  keytable[0x36] = 0;
  keytable[0x2A] = 1;  // left Shift
  keytable[0x0C] = 1;  // minus
  composeView();
  EXPECT_EQ(zoomwidth, 322);
  composeView();
  EXPECT_EQ(zoomwidth, 320) << "never below 320";
  keytable[0x0D] = 1;  // both keys: they cancel
  composeView();
  EXPECT_EQ(zoomwidth, 320);
  // Keys during an automatic zoom make it pass the target.
  keytable[0x0C] = 0;
  keytable[0x2A] = 0;
  zoomtarget = 1280;
  zoomspeed = 16;
  for (int i = 0; i < 200 && zoomspeed != 0; ++i) composeView();
  EXPECT_GT(zoomwidth, 1280);
}

TEST_F(View, ZoomGrowthStopsAtTheLargestWidth) {
  // Shift+Equals held: steps of 10 up to the largest width, and no further.
  zoomwidth = 32700;
  keytable[0x0D] = 1;
  keytable[0x2A] = 1;
  for (int i = 0; i < 10; ++i) composeView();
  EXPECT_EQ(zoomwidth, MAXZOOMWIDTH);
  EXPECT_EQ(zoomheight, MAXZOOMWIDTH * 200 / 320);
  uint32_t xstep, ystep, x0, y0;
  viewWindow(xstep, ystep, x0, y0);
  EXPECT_EQ(xstep, 320u * 65536 / 32767) << "still the closest view, not the whole scene";
  EXPECT_GT(xstep, 0u);
  // Both keys at the top: the width stays where the sum of the steps leaves it.
  keytable[0x0C] = 1;
  composeView();
  EXPECT_EQ(zoomwidth, MAXZOOMWIDTH);
  keytable[0x0D] = 0;
  composeView();
  EXPECT_EQ(zoomwidth, MAXZOOMWIDTH - 10) << "minus brings it down again";
  keytable[0x0C] = 0;
  keytable[0x2A] = 0;
  // An automatic zoom from near the top stops there too.
  zoomwidth = 32760;
  zoomtarget = 1280;
  zoomspeed = 16;
  composeView();
  EXPECT_EQ(zoomwidth, MAXZOOMWIDTH);
  EXPECT_EQ(zoomspeed, 0);
}

TEST_F(View, BoozeTables) {
  for (int i = 0; i < BOOZETABLE_SIZE; ++i) {
    ASSERT_GE(boozetable1[i], 0);
    ASSERT_LE(boozetable1[i], 5);
    ASSERT_GE(boozetable2[i], 0);
    ASSERT_LE(boozetable2[i], 9);
    ASSERT_GE(boozetable3[i], -6);
    ASSERT_LE(boozetable3[i], 6);
  }
  EXPECT_EQ(boozetable1[0], 3);    // 2.5 rounded
  EXPECT_EQ(boozetable1[26], 5);   // the crest of the first period, limited
  EXPECT_EQ(boozetable2[51], 9);   // 4.5 + 5, limited
  EXPECT_EQ(boozetable3[0], 0);
  EXPECT_EQ(boozetable3[256], 6);  // 7, limited
  EXPECT_EQ(boozetable3[768], -6);
  EXPECT_EQ(boozetable3[20], 0);   // 7 sin(0.1227) = 0.86, truncated
}

TEST_F(View, BoozeBlitWithFlatTablesIsAPlainCopy) {
  std::vector<int16_t> keep1(boozetable1, boozetable1 + BOOZETABLE_SIZE),
      keep2(boozetable2, boozetable2 + BOOZETABLE_SIZE), keep3(boozetable3, boozetable3 + BOOZETABLE_SIZE);
  std::fill_n(boozetable1, BOOZETABLE_SIZE, 0);
  std::fill_n(boozetable2, BOOZETABLE_SIZE, 0);
  std::fill_n(boozetable3, BOOZETABLE_SIZE, 0);
  boozeBlit(osb, osbview);
  EXPECT_EQ(0, std::memcmp(osb, osbview, OSB_PLANE));
  std::copy(keep1.begin(), keep1.end(), boozetable1);
  std::copy(keep2.begin(), keep2.end(), boozetable2);
  std::copy(keep3.begin(), keep3.end(), boozetable3);
}

TEST_F(View, BoozeBlitLinesAndBlackBottom) {
  boozephase[0] = boozephase[1] = boozephase[2] = 0;
  // Follow the rule for each line of this frame and compare.
  boozeBlit(osb, osbview);
  EXPECT_EQ(boozephase[0], 4);
  EXPECT_EQ(boozephase[1], 32);
  EXPECT_EQ(boozephase[2], 2046);
  int b = 0, c = 0, d = 0, blackfrom = 200;
  for (int j = 0; j < 200; ++j) {
    int row = j + boozetable1[b / 2] + boozetable2[d / 2];
    b = (b + 2) & 2047;
    d = (d - 6) & 2047;
    if (row >= 200) {
      blackfrom = j;
      break;
    }
    int shift = boozetable3[c / 2];
    c = (c + 24) & 2047;
    for (int i = 0; i < 320; ++i) {
      int sx = i + shift;
      uint8_t want = (sx < 0 || sx >= 320) ? 0 : src(sx, row);
      ASSERT_EQ(view(i, j), want) << "line " << j << " pixel " << i;
    }
  }
  ASSERT_LT(blackfrom, 200);
  EXPECT_GE(blackfrom, 200 - 14);
  for (int j = blackfrom; j < 200; ++j)
    for (int i = 0; i < 320; ++i) ASSERT_EQ(view(i, j), 0) << "line " << j;
  // The phases drift: the next frame differs.
  std::vector<uint8_t> first(osbview, osbview + OSB_PLANE);
  boozeBlit(osb, osbview);
  EXPECT_FALSE(std::equal(first.begin(), first.end(), osbview));
}
