// The fast paths of the picture against their plain versions (tests/reference):
// the zoom at every width and centre, the wobble at every phase, the
// blitters, the restore pass and the walls on random scenes, and the palette
// upload that is skipped when the DAC already holds the range.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "game/match/match.h"
#include "game/match/options.h"
#include "game/match/screens.h"
#include "game/render/figures.h"
#include "game/render/lighting.h"
#include "game/render/palette.h"
#include "game/render/pixelrows.h"
#include "game/render/smallfont.h"
#include "game/render/sprites.h"
#include "game/render/statuspanel.h"
#include "game/render/storm.h"
#include "game/render/view.h"
#include "game/settings.h"
#include "game/world/player.h"
#include "game/world/setup.h"
#include "pc/pc.h"
#include "tests/reference/plain.h"
#include "tests/render/render_test.h"

using namespace rendertest;

namespace {

// 1.0 in 16.16, held in 64 signed bits so that a window's start can go below 0 before it is
// clamped.
constexpr int64_t ONE = 65536;

// A scene of random pixels, so that a wrong column or row shows.
std::vector<uint8_t> randomPlane(uint32_t seed) {
  // The fixed seed gives the same picture in each run, so a failing pixel can be found again.
  std::mt19937 random(seed);
  std::vector<uint8_t> plane(OSB_PLANE);
  for (uint8_t& p : plane) p = uint8_t(random());
  return plane;
}

// The window composeView uses for `width` with the view centred on (cx, cy).
struct WINDOW {
  uint32_t xstep, ystep, x0, y0;
};
// Width 640 gives height 400 and both steps 32768, half a scene pixel for each view pixel. Centred
// on (160, 100), x0 is 160 - 160 / 2 = 80 in 16.16 and the window covers columns 80 to 239. Widths
// below 320 do not fit here: their steps pass 1.0 and the right clamp would give a negative start.
WINDOW windowFor(int width, int cx, int cy) {
  // The division drops the fraction, so the two steps can differ: width 321 still has height 200,
  // which makes ystep 65536 but xstep 65331.
  const int height = width * 200 / 320;
  WINDOW w;
  w.xstep = uint32_t(320 * ONE) / uint32_t(width);
  w.ystep = uint32_t(200 * ONE) / uint32_t(height);
  int64_t x = cx * ONE - 160 * int64_t(w.xstep), y = cy * ONE - 100 * int64_t(w.ystep);
  // A centre near an edge moves the window back into the scene. At width 640, cx 0 gives -80 and
  // becomes 0, while cx 319 gives 239, which would end at 399, and becomes 160.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x + 320 * int64_t(w.xstep) > 320 * ONE) x = 320 * ONE - 320 * int64_t(w.xstep);
  if (y + 200 * int64_t(w.ystep) > 200 * ONE) y = 200 * ONE - 200 * int64_t(w.ystep);
  w.x0 = uint32_t(x);
  w.y0 = uint32_t(y);
  return w;
}

class FastZoom : public testing::Test {
 protected:
  void SetUp() override { source = randomPlane(7); }
  // Both fast versions against the plain one; false (with a message) at the
  // first difference.
  testing::AssertionResult same(const WINDOW& w) {
    plain::zoomBlit(source.data(), want.data(), w.xstep, w.ystep, w.x0, w.y0);
    for (int table = 0; table < 2; ++table) {
      // The buffer is refilled before each version, or pixels the second one failed to write would
      // still hold the right values from the first.
      std::fill(got.begin(), got.end(), uint8_t(0xEE));
      if (table)
        zoomBlitByTable(source.data(), got.data(), w.xstep, w.ystep, w.x0, w.y0);
      else
        zoomBlit(source.data(), got.data(), w.xstep, w.ystep, w.x0, w.y0);
      for (int i = 0; i < OSB_PLANE; ++i)
        if (got[i] != want[i])
          return testing::AssertionFailure()
                 << (table ? "by table" : "zoomBlit") << ": pixel (" << i % 320 << ", " << i / 320 << ") is "
                 << int(got[i]) << ", not " << int(want[i]) << "; xstep " << w.xstep << " ystep " << w.ystep
                 << " x0 " << w.x0 << " y0 " << w.y0;
    }
    return testing::AssertionSuccess();
  }
  std::vector<uint8_t> source, want = std::vector<uint8_t>(OSB_PLANE), got = std::vector<uint8_t>(OSB_PLANE);
};

TEST_F(FastZoom, EveryWidthAtCornersEdgesAndMiddle) {
  // Beyond the close-up's 1280 as well: the keys take the zoom further.
  const int centres[][2] = {{0, 0}, {319, 199}, {0, 199}, {319, 0}, {160, 100}, {37, 151}, {250, 20}, {161, 99}};
  for (int width = 320; width <= 2600; ++width)
    for (const auto& c : centres) ASSERT_TRUE(same(windowFor(width, c[0], c[1]))) << "width " << width;
}

TEST_F(FastZoom, EveryCentreAtChosenWidths) {
  std::mt19937 random(3);
  // The neighbours of 320, 640 and 1280 matter because the step is a round fraction only at the
  // width itself: 640 gives 32768, 639 gives 32819 and 641 gives 32716.
  for (int width : {320, 321, 322, 336, 400, 480, 512, 639, 640, 641, 700, 960, 1000, 1279, 1280, 1296, 2047}) {
    // One coordinate runs through all its values while the other is drawn at random, which covers
    // each column and row without trying all 64000 centres.
    for (int cx = 0; cx < 320; ++cx) ASSERT_TRUE(same(windowFor(width, cx, int(random() % 200)))) << width;
    for (int cy = 0; cy < 200; ++cy) ASSERT_TRUE(same(windowFor(width, int(random() % 320), cy))) << width;
  }
}

TEST_F(FastZoom, AnyStepsAndStartsInsideTheScene) {
  // Windows composeView never makes: shrinking steps (above 1.0), steps
  // that differ across and down, starts with any fraction.
  std::mt19937 random(11);
  for (int trial = 0; trial < 3000; ++trial) {
    WINDOW w;
    w.xstep = 1 + random() % uint32_t(trial % 3 == 0 ? ONE : 2 * ONE);
    w.ystep = 1 + random() % uint32_t(trial % 5 == 0 ? ONE : ONE + ONE / 2);
    // A step of exactly 1.0 would hardly come up by chance, so it is set on some trials, at times
    // across only or down only.
    if (trial % 7 == 0) w.xstep = uint32_t(ONE);
    if (trial % 11 == 0) w.ystep = uint32_t(ONE);
    // The distance from the first sampled pixel to the last is 319 steps across and 199 down, one
    // less than the number of pixels.
    const uint64_t spanx = uint64_t(w.xstep) * 319, spany = uint64_t(w.ystep) * 199;
    // A span as large as the scene leaves no valid start. Without this skip the remainders below
    // would divide by 0 or work on a wrapped difference.
    if (spanx >= uint64_t(320 * ONE) || spany >= uint64_t(200 * ONE)) continue;
    // x0 + spanx stays below 320 in 16.16, so the last pixel of a row reads column 319 at most.
    w.x0 = uint32_t(random() % (uint64_t(320 * ONE) - spanx));
    w.y0 = uint32_t(random() % (uint64_t(200 * ONE) - spany));
    ASSERT_TRUE(same(w)) << "trial " << trial;
  }
}

TEST_F(FastZoom, WindowsInTurnKeepTheirColumnsRight) {
  // The columns of a window are kept from one frame to the next: windows
  // that come back, and others in between, each get their own.
  std::mt19937 random(8);
  const int widths[] = {320, 640, 1280, 333};
  for (int k = 0; k < 400; ++k) {
    const WINDOW w = windowFor(widths[random() % 4], int(random() % 320), int(random() % 200));
    ASSERT_TRUE(same(w)) << k;
    // The second call repeats the window at once, so it runs on columns already kept, where the
    // first mostly had to change them.
    ASSERT_TRUE(same(w)) << k;
  }
  // composeView's own window (no player: the scene's middle).
  zoomwidth = 700;
  zoomheight = int16_t(700 * 200 / 320);
  uint32_t xstep, ystep, x0, y0;
  viewWindow(xstep, ystep, x0, y0);
  // EXPECT and not ASSERT, so that the zoom size is set back below even when this comparison
  // fails.
  EXPECT_TRUE(same(WINDOW{xstep, ystep, x0, y0}));
  zoomwidth = 320;
  zoomheight = 200;
}

TEST(FastBooze, EveryPhaseOfEachTable) {
  const std::vector<uint8_t> source = randomPlane(5);
  std::vector<uint8_t> want(OSB_PLANE), got(OSB_PLANE);
  const uint16_t saved[3] = {boozephase[0], boozephase[1], boozephase[2]};
  // Every value of each phase, each against others that run at other rates,
  // then the phases as frames move them on from 0.
  std::vector<std::array<uint16_t, 3>> phases;
  // Phases are even because the plain version halves them to index its tables. The factors 7 and
  // 13 are odd, so k * 7 % 1024 also meets each value once: k = 200 gives the phases 400, 752 and
  // 1104.
  for (int k = 0; k < 1024; ++k)
    phases.push_back({uint16_t(2 * k), uint16_t(2 * (k * 7 % 1024)), uint16_t(2 * (k * 13 % 1024))});
  for (int k = 0; k < 1024; ++k)
    phases.push_back({uint16_t(2 * (k * 29 % 1024)), uint16_t(2 * k), uint16_t(2 * (1023 - k))});
  for (const auto& p : phases) {
    plain::boozeBlit(source.data(), want.data(), p[0], p[1], p[2]);
    std::fill(got.begin(), got.end(), uint8_t(0xEE));
    // boozeBlit takes its phases from this shared array and moves them on, so they are set anew
    // for each case; the plain version gets them as arguments.
    boozephase[0] = p[0], boozephase[1] = p[1], boozephase[2] = p[2];
    boozeBlit(source.data(), got.data());
    ASSERT_EQ(0, std::memcmp(got.data(), want.data(), OSB_PLANE)) << p[0] << " " << p[1] << " " << p[2];
    // One frame moves the stored phases by 4, 32 and -2, wrapping within 0 to 2047: a third phase
    // of 0 goes on to 2046.
    EXPECT_EQ(boozephase[0], (p[0] + 4) & 2047);
    EXPECT_EQ(boozephase[1], (p[1] + 32) & 2047);
    EXPECT_EQ(boozephase[2], (p[2] - 2) & 2047);
  }
  boozephase[0] = boozephase[1] = boozephase[2] = 0;
  // From 0 the phases repeat after 512, 64 and 1024 frames, so 2048 frames go through the whole
  // common cycle twice.
  for (int frame = 0; frame < 2048; ++frame) {
    // The phases are copied before the fast call, which changes them; both versions must draw the
    // same frame.
    const uint16_t b = boozephase[0], c = boozephase[1], d = boozephase[2];
    plain::boozeBlit(source.data(), want.data(), b, c, d);
    boozeBlit(source.data(), got.data());
    ASSERT_EQ(0, std::memcmp(got.data(), want.data(), OSB_PLANE)) << "frame " << frame;
  }
  std::memcpy(boozephase, saved, sizeof saved);
}

// The blitters and the restore pass on random rectangles over a random scene.
class FastBlits : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    random.seed(21);
    sheet.resize(SHEET_SIZE);
  }
  // A sheet with runs of transparent pixels of every length.
  void randomSheet() {
    for (size_t i = 0; i < sheet.size(); ++i) {
      const uint32_t r = random();
      sheet[i] = r % 3 == 0 ? 0 : uint8_t(r >> 8);
    }
    // Zeros drawn singly rarely make long runs, so stretches of up to 39 are cleared as well. The
    // start stays 40 bytes short of the end to keep them inside the sheet.
    for (int k = 0; k < 200; ++k) {
      const size_t at = random() % (sheet.size() - 40);
      std::memset(&sheet[at], 0, random() % 40);
    }
  }
  std::vector<uint8_t> sheet;
  std::mt19937 random;
};

TEST_F(FastBlits, MaskedAndSolidCopiesSaveAndWriteAsThePlainOnes) {
  std::vector<uint8_t> scene0 = randomPlane(9);
  // The largest rectangle, 40 x 30, saves 1200 bytes. The rest keeps its fill value, and since the
  // whole buffers are compared, a write past the saved pixels shows.
  std::vector<uint8_t> wantscene(OSB_PLANE), wantsave(4096), gotsave(4096);
  for (int trial = 0; trial < 20000; ++trial) {
    if (trial % 500 == 0) randomSheet();
    const int w = 1 + int(random() % 40), h = 1 + int(random() % 30);
    const int x = int(random() % (320 - w + 1)), y = int(random() % (200 - h + 1));
    const int sx = int(random() % (320 - 40)), sy = int(random() % (200 - h));
    const uint8_t* src = &sheet[size_t(sy) * SHEET_WIDTH + sx];
    const int kind = int(random() % 3);  // solid, masked, masked with dark rows
    // n runs from -1 to h + 1, so it also takes values outside the rectangle's rows.
    const int n = int(random() % (h + 3)) - 1;

    std::memcpy(osb, scene0.data(), OSB_PLANE);
    wantscene = scene0;
    std::fill(wantsave.begin(), wantsave.end(), uint8_t(0xA5));
    std::fill(gotsave.begin(), gotsave.end(), uint8_t(0xA5));
    uint8_t* wantdst = &wantscene[size_t(y) * osbwidth + x];
    uint8_t* gotdst = osb + y * osbwidth + x;
    uint8_t *wantend, *gotend;
    if (kind == 0) {
      wantend = plain::blitSolid(src, wantdst, h, wantsave.data());
      gotend = blitSolid(src, gotdst, h, gotsave.data());
    } else if (kind == 1) {
      wantend = plain::blitMasked(src, wantdst, w, h, h, wantsave.data());
      gotend = blitMasked(src, gotdst, w, h, gotsave.data());
    } else {
      // The dark rows start at n: with h 10 and n 7, rows 7 to 9 get DARKBIT. An n of 0 or less
      // means no dark rows, which the plain version is told by starting them at h.
      wantend = plain::blitMasked(src, wantdst, w, h, n > 0 ? n : h, wantsave.data());
      gotend = blitMaskedDark(src, gotdst, w, h, n, gotsave.data());
    }
    // Each blitter returns the place after its last saved byte, where the next save would go, so
    // the lengths must agree too.
    ASSERT_EQ(gotend - gotsave.data(), wantend - wantsave.data()) << "trial " << trial;
    ASSERT_EQ(0, std::memcmp(osb, wantscene.data(), OSB_PLANE))
        << "trial " << trial << " kind " << kind << " w " << w << " h " << h;
    ASSERT_EQ(gotsave, wantsave) << "trial " << trial << " kind " << kind << " w " << w << " h " << h;
  }
}

TEST_F(FastBlits, BlocksGreyAndSaveAsThePlainOnes) {
  std::vector<uint8_t> scene0 = randomPlane(19);
  std::vector<uint8_t> wantscene(OSB_PLANE), wantsave(256);
  // A made-up table whose results differ from their input in most places, so a missed grey step
  // shows: 3 becomes 85 and 130 becomes 222, bit 7 being kept.
  for (int i = 0; i < 256; ++i) greytable[i] = uint8_t(80 + (i * 7) % 16 + (i & 128));
  static IMAGE block;
  OBJECT snap{};
  for (int trial = 0; trial < 3000; ++trial) {
    // Sources of grey (255), holes (0) and colours in every mix.
    const int sx = int(random() % (320 - 16)), sy = int(random() % (200 - 12));
    for (int k = 0; k < 12; ++k)
      for (int i = 0; i < 16; ++i) {
        // The mix changes with the trial: a remainder of 0 makes the block all grey, 1 makes grey
        // and holes, and 2 to 4 add a growing share of colours.
        const uint32_t r = random() % (1 + trial % 5);
        sheet[size_t(sy + k) * SHEET_WIDTH + sx + i] = r == 0 ? 255 : r == 1 ? 0 : uint8_t(1 + random() % 254);
      }
    block = IMAGE{&sheet[size_t(sy) * SHEET_WIDTH + sx], IMGTYPE_MASKED, 16, 16, 12, 0, 0, 15};
    darkmode = uint8_t(trial % 2);
    // With 6 dark rows the plain version sets the shade after drawing row 7, so rows 8 to 11 are
    // dark; with 1 or 2 no row is.
    darkrows = int16_t(trial % 3 == 0 ? 6 : 1 + trial % 11);
    const int x = int(random() % (320 - 16)), y = int(random() % (200 - 16));
    std::memcpy(osb, scene0.data(), OSB_PLANE);
    wantscene = scene0;
    plain::drawBlock(block.gfx, &wantscene[size_t(y) * osbwidth + x], wantsave.data());
    snap = OBJECT{};
    snap.type = OBJTYPE_BLOCK;
    snap.flags = OBJ_SNAPSHOT;
    snap.x = int16_t(x);
    snap.y = int16_t(y);
    snap.image = &block;
    // The save area and its counters start afresh, so the checks below see this one draw alone.
    bgptr = bgbuffer;
    restorenr = 0;
    drawcount = 0;
    drawObject(&snap);
    ASSERT_EQ(0, std::memcmp(osb, wantscene.data(), OSB_PLANE)) << "trial " << trial;
    // A saved block takes two bytes ahead of its pixels, then 16 x 16 = 256, although only 12 rows
    // are drawn.
    ASSERT_EQ(bgptr, bgbuffer + 2 + 256);
    ASSERT_EQ(0, std::memcmp(bgbuffer + 2, wantsave.data(), 256)) << "trial " << trial;
    ASSERT_EQ(restorenr, 1);
    ASSERT_EQ(drawcount, 1);
    handleRestoreInfoList();
    ASSERT_EQ(0, std::memcmp(osb, scene0.data(), OSB_PLANE)) << "trial " << trial;
  }
  // These globals and the grey table outlive the test, so they are set again for the tests that
  // follow.
  darkmode = 0;
  darkrows = 6;
  makeGreyTable();
}

TEST_F(FastBlits, LightsOrAndSaveAsThePlainOnes) {
  // Every width and height the art could have and more, anywhere in the
  // scene, over light pixels of every value (the art's are 0x80 and 0).
  std::vector<uint8_t> scene0 = randomPlane(23);
  std::vector<uint8_t> wantscene(OSB_PLANE), wantsave(4096);
  static IMAGE light;
  stormoverdarkrows = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    if (trial % 500 == 0) randomSheet();
    const int w = 1 + int(random() % 40), h = 1 + int(random() % 30);
    const int x = int(random() % (320 - w + 1)), y = int(random() % (200 - h + 1));
    const int sx = int(random() % (320 - 40)), sy = int(random() % (200 - h));
    light = IMAGE{&sheet[size_t(sy) * SHEET_WIDTH + sx], IMGTYPE_MASKED, int16_t(w), int16_t(w), int16_t(h), 0, 0, 0};
    std::memcpy(osb, scene0.data(), OSB_PLANE);
    wantscene = scene0;
    const uint8_t* end = plain::orLight(light.gfx, &wantscene[size_t(y) * osbwidth + x], w, h, wantsave.data());
    bgptr = bgbuffer;
    restorenr = 0;
    drawcount = 0;
    LIGHT_drawQuick(&light, int16_t(x), int16_t(y));
    ASSERT_EQ(0, std::memcmp(osb, wantscene.data(), OSB_PLANE)) << "trial " << trial << " w " << w << " h " << h;
    ASSERT_EQ(bgptr - bgbuffer, 2 + (end - wantsave.data())) << "trial " << trial;
    ASSERT_EQ(0, std::memcmp(bgbuffer + 2, wantsave.data(), size_t(w * h))) << "trial " << trial << " w " << w;
    ASSERT_EQ(drawcount, 1);
    handleRestoreInfoList();
    ASSERT_EQ(0, std::memcmp(osb, scene0.data(), OSB_PLANE)) << "trial " << trial;
  }
}

TEST_F(FastBlits, TheRestorePassPutsBackWhatThePlainOneDoes) {
  // Overlapping rectangles of every width saved in turn; both passes must
  // leave the scene as it was before the first.
  const std::vector<uint8_t> scene0 = randomPlane(13);
  for (int trial = 0; trial < 300; ++trial) {
    std::memcpy(osb, scene0.data(), OSB_PLANE);
    bgptr = bgbuffer;
    restorenr = 0;
    drawcount = 0;
    const int rects = 1 + int(random() % 60);
    for (int k = 0; k < rects; ++k) {
      const int w = 1 + int(random() % 40), h = 1 + int(random() % 30);
      uint8_t* dest = osb + int(random() % (200 - h + 1)) * osbwidth + int(random() % (320 - w + 1));
      // Raised by hand because nothing goes through drawObject here, and a restore pass takes one
      // off for each block it puts back.
      ++drawcount;
      // The save must come before the scribbling. Where rectangles overlap, a later save holds
      // pixels of an earlier one, so only newest first leads back to the scene.
      bgptr = saveBackground(dest, bgptr, w, h);
      for (int row = 0; row < h; ++row)
        for (int i = 0; i < w; ++i) dest[row * osbwidth + i] = uint8_t(random());
    }
    const std::vector<uint8_t> drawn(osb, osb + OSB_PLANE);
    const int saved = restorenr;
    plain::restoreAll();
    const std::vector<uint8_t> want(osb, osb + OSB_PLANE);
    // The reference pass is checked against the known scene first, or both passes could agree on a
    // wrong result.
    ASSERT_EQ(want, scene0) << "the plain pass, trial " << trial;
    std::memcpy(osb, drawn.data(), OSB_PLANE);
    // The plain pass used up both counters. The saved pixels are only read, so setting the
    // counters again lets the second pass work from the same list.
    restorenr = int16_t(saved);
    drawcount = int16_t(saved);
    handleRestoreInfoList();
    ASSERT_EQ(0, std::memcmp(osb, want.data(), OSB_PLANE)) << "trial " << trial;
    EXPECT_EQ(restorenr, 0);
    EXPECT_EQ(drawcount, 0);
  }
}

TEST_F(FastBlits, WallsInFrontAsThePlainOnes) {
  const std::vector<uint8_t> scene0 = randomPlane(17);
  std::vector<uint8_t> want(OSB_PLANE);
  for (int t = 0; t < MAXTILES; ++t) {
    if (!tiles[t].gfx) continue;
    // One row more than the raised part has is asked for too; the plain version cuts n to
    // upperrows.
    for (int n = 0; n <= tiles[t].upperrows + 1; ++n) {
      std::memcpy(osb, scene0.data(), OSB_PLANE);
      // A cell well inside the scene, since the raised part is drawn upwards from pos.
      uint8_t* pos = osb + 5 * CELL_ROWS * osbwidth + 7 * CELL_WIDTH;
      plain::drawTileUpper(pos, t, n);
      std::memcpy(want.data(), osb, OSB_PLANE);
      std::memcpy(osb, scene0.data(), OSB_PLANE);
      drawTileUpper(pos, t, n);
      ASSERT_EQ(0, std::memcmp(osb, want.data(), OSB_PLANE)) << "tile " << t << " rows " << n;
    }
  }
}

// The small font's lines and the status panels against their plain
// versions, over a view of random pixels.
class FastText : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    view0 = randomPlane(29);
    want.resize(OSB_PLANE);
  }
  testing::AssertionResult sameView(const char* what, int trial) {
    for (int i = 0; i < OSB_PLANE; ++i)
      if (osbview[i] != want[i])
        return testing::AssertionFailure() << what << ", trial " << trial << ": pixel (" << i % 320 << ", "
                                           << i / 320 << ") is " << int(osbview[i]) << ", not " << int(want[i]);
    return testing::AssertionSuccess();
  }
  std::vector<uint8_t> view0, want;
  std::mt19937 random{31};
};

TEST_F(FastText, LinesAsThePlainOnes) {
  // The font's characters, characters it lacks, every row count.
  const std::string chars = std::string(sheetlayout::smallfontchars) + "ABZ.,-?~\x7f\x80\xff";
  for (int trial = 0; trial < 4000; ++trial) {
    std::string text;
    const int length = int(random() % 12);
    for (int k = 0; k < length; ++k) text += chars[random() % chars.size()];
    const int n = int(random() % 12) - 2;
    const int x = int(random() % (320 - 7 * 12)), y = int(random() % (200 - 8));
    std::memcpy(osbview, view0.data(), OSB_PLANE);
    std::memcpy(want.data(), view0.data(), OSB_PLANE);
    plain::drawText(&want[size_t(y) * osbwidth + x], text.c_str(), n);
    drawText(osbview + y * osbwidth + x, text.c_str(), n);
    ASSERT_TRUE(sameView(("\"" + text + "\" rows " + std::to_string(n)).c_str(), trial));
  }
}

TEST_F(FastText, StatusPanelsAsThePlainOnesFrameAfterFrame) {
  // Frames of play: the numbers change now and then, the panels scroll and
  // swap, the players and their count change; every frame's panels must be
  // those drawn afresh.
  const int16_t savedplayers = numplayers, savedlocal = numlocal, savedfirst = firstlocal;
  resetStatusPanel();
  for (int frame = 0; frame < 6000; ++frame) {
    if (frame % 700 == 0) {
      const int kind = frame / 700 % 4;
      panelcount = kind < 2 ? 0 : int16_t(1 + random() % 4);
      for (int16_t& p : panelplayer) p = int16_t(random() % MAXPLAYERS);
      numplayers = kind == 0 ? 1 : 2;
      numlocal = int16_t(1 + random() % 2);
      firstlocal = int16_t(random() % 3);
      if (kind == 3) resetStatusPanel();
    }
    for (int p = 0; p < MAXPLAYERS; ++p) {
      if (random() % 40 == 0) playerstate[p].score = int32_t(random() % 3 == 0 ? random() : random() % 20000);
      if (random() % 60 == 0) playerstate[p].counter = int16_t(random() % 3 == 0 ? random() : random() % 300);
    }
    const int16_t scroll = panelscroll, swap = panelswap;
    std::memcpy(osbview, view0.data(), OSB_PLANE);
    std::memcpy(want.data(), view0.data(), OSB_PLANE);
    plain::drawStatusPanels(want.data(), scroll, swap);
    drawStatusPanel();
    ASSERT_TRUE(sameView("panels", frame)) << "scroll " << scroll << " swap " << swap << " count " << panelcount;
  }
  numplayers = savedplayers, numlocal = savedlocal, firstlocal = savedfirst;
  panelcount = 0;
  resetStatusPanel();
}

TEST(PixelRows, EveryWidthAndOffsetTouchesOnlyItsRow) {
  std::mt19937 random(2);
  std::vector<uint8_t> src(128), dst(128), save(128), want(128), wantsave(128);
  for (int w = 1; w <= 70; ++w) {
    for (int trial = 0; trial < 40; ++trial) {
      for (size_t i = 0; i < src.size(); ++i) {
        src[i] = random() % 2 ? 0 : uint8_t(random());
        dst[i] = uint8_t(random());
      }
      const int at = int(random() % 40);
      const uint8_t shade = random() % 2 ? DARKBIT : 0;
      want = dst;
      wantsave.assign(128, 0x5A);
      save.assign(128, 0x5A);
      for (int i = 0; i < w; ++i) {
        wantsave[size_t(at + i)] = want[size_t(at + i)];
        if (src[size_t(at + i)]) want[size_t(at + i)] = uint8_t(src[size_t(at + i)] | shade);
      }
      pixelrows::maskRowSaving(&dst[size_t(at)], &src[size_t(at)], w, shade, &save[size_t(at)]);
      ASSERT_EQ(dst, want) << "w " << w;
      ASSERT_EQ(save, wantsave) << "w " << w;
      // The OR of the lights, saving.
      std::vector<uint8_t> ored = dst, wantor = dst, orsave(128, 0x5A), wantorsave(128, 0x5A);
      for (int i = 0; i < w; ++i) {
        wantorsave[size_t(at + i)] = wantor[size_t(at + i)];
        wantor[size_t(at + i)] = uint8_t(wantor[size_t(at + i)] | src[size_t(at + i)]);
      }
      pixelrows::orRowSaving(&ored[size_t(at)], &src[size_t(at)], w, &orsave[size_t(at)]);
      ASSERT_EQ(ored, wantor) << "w " << w;
      ASSERT_EQ(orsave, wantorsave) << "w " << w;
      std::vector<uint8_t> copy(128, 0x77), wantcopy(128, 0x77);
      for (int i = 0; i < w; ++i) wantcopy[size_t(at + i)] = src[size_t(at + i)];
      pixelrows::copyRow(&copy[size_t(at)], &src[size_t(at)], w);
      ASSERT_EQ(copy, wantcopy) << "w " << w;
    }
  }
}

// The palette upload skipped when the DAC already holds the range.
class ChangedPalette : public testing::Test {
 protected:
  void SetUp() override { setVideoMode(0x13); }
  static void readDac(uint8_t* out) {
    // The VGA takes the first entry to read at 0x3C7; each read of 0x3C9 then gives one colour
    // component and moves on by itself, 3 x 256 = 768 in all.
    pc::outp(0x3C7, 0);
    for (int i = 0; i < 768; ++i) out[i] = pc::inp(0x3C9);
  }
  static void writeDac(const uint8_t* in) {
    pc::outp(0x3C8, 0);
    for (int i = 0; i < 768; ++i) pc::outp(0x3C9, in[i]);
  }
};

TEST_F(ChangedPalette, LeavesTheDacAsAFullUploadWouldForAnyRange) {
  std::mt19937 random(4);
  uint8_t entries[3 * 512], before[768], want[768], got[768];
  for (int trial = 0; trial < 400; ++trial) {
    for (uint8_t& b : before) b = uint8_t(random() % 64);
    // Each fourth trial uses full bytes. The DAC keeps six bits of a component, so values that
    // differ only above them must count as equal.
    for (uint8_t& e : entries) e = uint8_t(random() % (trial % 4 == 0 ? 256 : 64));
    // Ranges may start below 0 or run past 255, and wrap: entry -20 is DAC entry 236.
    const int first = int(random() % 300) - 20;
    const int count = trial % 9 == 0 ? 0 : int(random() % 300);
    // Some ranges already on the DAC, some with a single entry off.
    if (trial % 3 != 2) {
      for (int i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) before[3 * ((first + i) & 255) + c] = uint8_t(entries[3 * i + c] & 63);
      // Flipping one bit in the green of the middle entry is the smallest difference, which a
      // check that looks only at the ends would miss.
      if (trial % 3 == 1 && count > 0) before[3 * ((first + count / 2) & 255) + 1] ^= 1;
    }
    writeDac(before);
    sendPalette(entries, first, count);
    readDac(want);
    writeDac(before);
    // Asked before the upload, because afterwards the DAC holds the range and nothing would
    // differ.
    const bool differs = paletteDiffers(entries, first, count);
    sendChangedPalette(entries, first, count);
    readDac(got);
    ASSERT_EQ(0, std::memcmp(got, want, 768)) << "trial " << trial << " first " << first << " count " << count;
    // The full upload decides the right answer: if it left the DAC as it was, paletteDiffers must
    // say false.
    EXPECT_EQ(differs, std::memcmp(before, want, 768) != 0) << "trial " << trial;
  }
}

TEST_F(ChangedPalette, AnUnchangedRangeWritesNothing) {
  uint8_t pal[768];
  for (int i = 0; i < 768; ++i) pal[i] = uint8_t(i * 7 % 64);
  sendPalette(pal, 0, 256);
  pc::outp(0x3C8, 17);  // the write index, which an upload would move on
  sendChangedPalette(pal, 0, 256);
  sendChangedPalette(pal + 384, 128, 128);
  EXPECT_EQ(pc::inp(0x3C8), 17) << "nothing was sent";
  uint8_t changed[768];
  std::memcpy(changed, pal, 768);
  // Entry 200 lies within the 128 entries sent next. Its blue goes from 54 to 51, still below 64,
  // so the DAC can hold it unchanged.
  changed[3 * 200 + 2] ^= 5;
  sendChangedPalette(changed + 384, 128, 128);
  EXPECT_EQ(pc::inp(0x3C8), 0) << "128 entries from 128 leave the index at 256, which wraps to 0";
  EXPECT_EQ(pc::dacEntries()[3 * 200 + 2], changed[3 * 200 + 2]);
}

}  // namespace

// A figure's colours for players 2 to 4, sixteen pixels at a time, against a
// lookup a pixel at a time: the pixels handed to the blitters, and nothing
// more of the buffer written, for every size of figure and every set.
TEST_F(FastBlits, FiguresRecolouredAsThePlainOnes) {
  constexpr int ROWS = 32;
  std::vector<uint8_t> want(size_t(ROWS) * SHEET_WIDTH), got(want.size());
  for (int trial = 0; trial < 3000; ++trial) {
    if (trial % 300 == 0) randomSheet();
    // Colours near the suit's and cap's ramps, and any.
    for (int k = 0; k < 400; ++k) {
      const size_t at = random() % sheet.size();
      sheet[at] = uint8_t(40 + random() % 30);
    }
    IMAGE img{};
    img.width = int16_t(1 + random() % (trial % 7 == 0 ? 40 : 32));
    img.height = int16_t(1 + random() % (trial % 11 == 0 ? 40 : 32));
    img.gfx = &sheet[size_t(random() % (SHEET_HEIGHT - 40)) * SHEET_WIDTH + random() % (SHEET_WIDTH - 40)];
    const int16_t set = int16_t(int(random() % 6) - 1);
    FIGURE_setPlain(true);
    const uint8_t* a = FIGURE_pixels(&img, set);
    if (a != img.gfx) std::memcpy(want.data(), a, want.size());
    FIGURE_setPlain(false);
    const uint8_t* b = FIGURE_pixels(&img, set);
    ASSERT_EQ(a, b) << "trial " << trial;
    if (a == img.gfx) continue;
    std::memcpy(got.data(), b, got.size());
    ASSERT_EQ(got, want) << "trial " << trial << " set " << set << " " << img.width << " x " << img.height;
  }
}

// The screens over the arena after a round and at the end grey the view
// behind them; frame after frame of a standing world (rows the same as
// before, a few changed, the grey table changed once) the picture is the
// plain one, the whole view greyed a pixel at a time.
TEST_F(FastBlits, ScreensGreyTheViewAsThePlainOnes) {
  const MATCHOPTIONS savedoptions = matchoptions;
  matchoptions = MATCH_defaultOptions();
  matchoptions.nrofslots = 4;
  for (int i = 0; i < 4; ++i) matchoptions.slots[i].kind = i == 2 ? SLOT_OFF : SLOT_BOT;
  for (int i = 0; i < 256; ++i) greytable[i] = uint8_t(80 + (i * 5) % 16);
  roundwinner = 1;
  matchwinner = 3;
  matchround = 2;
  std::vector<uint8_t> scene = randomPlane(31), want(OSB_PLANE);
  uint8_t* const savedshow = showbuffer;
  for (int frame = 0; frame < 120; ++frame) {
    matchphase = frame < 70 ? PHASE_WINS : PHASE_OVER;
    if (frame % 3 == 1)  // something moves in a few rows
      for (int k = 0; k < 5; ++k) scene[random() % OSB_PLANE] = uint8_t(random());
    if (frame == 40)
      for (int i = 0; i < 256; ++i) greytable[i] = uint8_t(96 + (i * 3) % 16);
    std::memcpy(osbview, scene.data(), OSB_PLANE);
    showbuffer = osbview;
    plainscreens = true;
    MATCH_drawScreens();
    std::memcpy(want.data(), osbview, OSB_PLANE);
    std::memcpy(osbview, scene.data(), OSB_PLANE);
    plainscreens = false;
    MATCH_drawScreens();
    for (int i = 0; i < OSB_PLANE; ++i)
      ASSERT_EQ(osbview[i], want[i]) << "frame " << frame << ": pixel (" << i % 320 << ", " << i / 320 << ")";
  }
  matchphase = PHASE_PLAYING;
  showbuffer = savedshow;
  matchoptions = savedoptions;
}
