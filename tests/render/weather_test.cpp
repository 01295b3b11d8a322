// Weather: the particles' wrap rules, the storm's stage timing, the palette
// fades and the cloud shadows.
#include <gtest/gtest.h>

#include <cstring>

#include "game/render/palette.h"
#include "game/render/storm.h"
#include "game/render/weather.h"
#include "game/settings.h"
#include "game/world/lifecycle.h"
#include "game/world/object.h"
#include "game/world/random.h"
#include "pc/pc.h"
#include "tests/render/render_test.h"

using namespace rendertest;

namespace {

// One pixel in 16.16 fixed point, the unit of the particles' positions and speeds: 0x4000 is a
// quarter pixel and -12288 is -0.1875.
constexpr int32_t ONE = 0x10000;
// The fill of the view plane. Bit 0x80 is clear in it, so a cloud pixel of 0x80 or-ed onto it
// shows up as a changed byte.
constexpr uint8_t VIEW = 0x21;

class Weather : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    // A game palette of 6-bit values, and the black one.
    for (int i = 0; i < PALETTE_BYTES; ++i) palette[i] = uint8_t((i * 7 + i / 3) % 64);
    // The shown palette starts equal to the game's, so a later difference in curpalette comes from
    // the weather code.
    std::memcpy(curpalette, palette, PALETTE_BYTES);
    std::memset(blackpalette, 0, PALETTE_BYTES);
    palstart = 0;
    palcount = 256;
    // Set directly, not through setWeather, which ignores a request for the weather already
    // current. From WEATHER_NORMAL the first setWeather of a test is a real change.
    weathermode = WEATHER_NORMAL;
    lightsenabled = 0;
    // A fixed seed places the particles and times the bursts alike on each run.
    RANDOM_seed(1234);
    std::memset(osbview, VIEW, OSB_PLANE);
  }
  // The weather state is global, so it is put back for the tests that follow; darkmode, for one,
  // is left at 1 by the splash test.
  void TearDown() override {
    weathermode = WEATHER_NORMAL;
    lightsenabled = 0;
    palstart = 0;
    palcount = 256;
    darkmode = 0;
    PictureTest::TearDown();
  }
  // The masked colours of `pal` as `a` faded toward `b` by num / 500.
  static bool fadedAt(const uint8_t* pal, const uint8_t* a, const uint8_t* b, int num) {
    // Only the first 128 colours are compared. The division truncates toward zero, as the fade
    // must: 63 toward 0 by 350 gives 63 - 22050 / 500 = 63 - 44 = 19. An unmasked entry is
    // compared with itself and so passes whatever it holds.
    for (int i = 0; i < 128; ++i)
      for (int c = 0; c < 3; ++c) {
        const int k = 3 * i + c;
        const int want = weathermask[i] ? a[k] + (b[k] - a[k]) * num / 500 : pal[k];
        if (pal[k] != want) return false;
      }
    return true;
  }
};

TEST_F(Weather, FadeRoundsTowardZeroAndLeavesUnmaskedEntries) {
  const uint8_t a[9] = {10, 0, 63, 10, 0, 63, 5, 5, 5};
  const uint8_t b[9] = {0, 10, 0, 0, 10, 0, 60, 60, 60};
  const uint8_t mask[3] = {1, 0, 1};
  uint8_t t[9] = {99, 99, 99, 99, 99, 99, 99, 99, 99};
  fadePalette(a, b, t, mask, 3, 1, 3);
  // 10 - 10/3 is 7 (not 6); 0 + 10/3 is 3; 63 - 63/3 is 42.
  EXPECT_EQ(t[0], 7);
  EXPECT_EQ(t[1], 3);
  EXPECT_EQ(t[2], 42);
  for (int k = 3; k < 6; ++k) EXPECT_EQ(t[k], 99);
  EXPECT_EQ(t[6], 5 + 55 / 3);
  // 350 / 500 toward black keeps 30 %, rounded up toward the colour.
  uint8_t one[3] = {63, 1, 2};
  const uint8_t black[3] = {0, 0, 0};
  const uint8_t on[1] = {1};
  // Source and target are the same array here: a fade in place must read each value before
  // overwriting it.
  fadePalette(one, black, one, on, 1, 350, 500);
  EXPECT_EQ(one[0], 63 - 63 * 350 / 500);  // 19: 63 - 44.1 toward zero
  EXPECT_EQ(one[1], 1);
  EXPECT_EQ(one[2], 1);  // 2 - 1.4
  uint8_t copy[9] = {};
  copyPaletteMasked(a, copy, mask, 3);
  EXPECT_EQ(copy[0], 10);
  // a[3] is 10, so the 0 left from the initialiser shows that the mask kept entry 1 from being
  // copied.
  EXPECT_EQ(copy[3], 0);
  EXPECT_EQ(copy[8], 5);
}

TEST_F(Weather, SnowflakeWrapsToTheMirroredSideAtTheTop) {
  setWeather(WEATHER_SNOW);
  ASSERT_EQ(getWeather(), WEATHER_SNOW);
  for (const SNOWFLAKE& f : snowflakes) {
    ASSERT_GE(f.x, 0);
    ASSERT_LT(f.x, 320 * ONE);
    ASSERT_LE(f.y, 0);  // above the view
    ASSERT_GT(f.y, -200 * ONE);
    ASSERT_EQ(f.dx, -12288);  // -0.1875
    ASSERT_GE(f.dy, ONE / 2);
    ASSERT_LE(f.phase, 15);
  }
  SNOWFLAKE& f = snowflakes[0];
  f.x = 100 * ONE + 0x4000;
  f.y = 199 * ONE + 0xC000;
  f.dy = ONE / 2;
  f.phase = 15;
  SNOW_step();
  // y 200.25 becomes 1.25; x (100.25 - 0.1875) becomes 319 - x.
  EXPECT_EQ(f.y, ONE + 0x4000);
  // The mirroring uses the x already moved: 100.25 - 0.1875 = 100.0625, so the flake reappears at
  // 218.9375.
  EXPECT_EQ(f.x, 319 * ONE - (100 * ONE + 0x4000 - 12288));
  EXPECT_EQ(f.phase, 0);
  // Off the left edge: the integer part grows by 319.
  f.x = 0x1000;
  f.y = 50 * ONE;
  SNOW_step();
  // 0.0625 - 0.1875 is -0.125, and adding 319 gives 318.875: the fraction survives the wrap.
  EXPECT_EQ(f.x, 0x1000 - 12288 + 319 * ONE);
  EXPECT_EQ(f.y, 50 * ONE + ONE / 2);
}

TEST_F(Weather, SnowIsPlottedWithItsWobbleOnlyInsideTheView) {
  setWeather(WEATHER_SNOW);
  for (SNOWFLAKE& f : snowflakes) f.y = -5 * ONE;  // none shows
  // x 100 plus the wobble of 1.5 is 101.5, truncated to column 101.
  snowflakes[0].x = 100 * ONE;
  snowflakes[0].y = 40 * ONE;
  snowflakes[0].phase = 0;  // +1.5
  snowflakes[1].x = 319 * ONE;
  snowflakes[1].y = 41 * ONE;
  snowflakes[1].phase = 0;  // 320.5: outside
  snowflakes[2].x = 10 * ONE;
  snowflakes[2].y = 42 * ONE;
  snowflakes[2].phase = 7;  // -1.125: 8.875 shows at 8
  WEATHER_draw();
  EXPECT_EQ(osbview[40 * osbwidth + 101], PARTICLE_COLOUR);
  EXPECT_EQ(osbview[42 * osbwidth + 8], PARTICLE_COLOUR);
  int plotted = 0;
  // Counting over the whole plane also catches a pixel plotted in a wrong place, such as the flake
  // at 320.5 spilling over.
  for (int p = 0; p < OSB_PLANE; ++p) plotted += osbview[p] == PARTICLE_COLOUR;
  EXPECT_EQ(plotted, 2);
}

TEST_F(Weather, RaindropWrapsAndFallsAsAStreakToTheLeft) {
  setWeather(WEATHER_RAIN);
  for (const RAINDROP& d : raindrops) {
    // A drop is drawn at x, x - 1 and x - 2, so an x of at least 2 keeps the streak from crossing
    // the left edge.
    ASSERT_GE(d.x, 2 * ONE);
    ASSERT_LT(d.x, 320 * ONE);
    ASSERT_LE(d.y, 0);
    ASSERT_GE(d.dy, 2 * ONE);
    ASSERT_LE(d.dx, -2 * ONE);
  }
  EXPECT_EQ(splashcountdown, 50);
  RAINDROP& d = raindrops[0];
  d = RAINDROP{3 * ONE, 10 * ONE, -2 * ONE, 2 * ONE};
  RAIN_step();
  // 3 - 2 = 1 lies below 2, so the drop goes to 316; y moves on as usual.
  EXPECT_EQ(d.x, ONE + 315 * ONE);  // below 2: +315
  EXPECT_EQ(d.y, 12 * ONE);
  d = RAINDROP{100 * ONE, 196 * ONE + 0x8000, -2 * ONE, ONE};
  RAIN_step();
  // Rain wraps sooner than snow: 197.5 is already past the limit, and a streak also covers the two
  // rows below its y. As with snow, x is moved first (100 - 2 = 98) and then mirrored to 221.
  EXPECT_EQ(d.y, ONE + 0x8000);  // 197.5 - 196
  EXPECT_EQ(d.x, 319 * ONE - 98 * ONE);
  for (RAINDROP& r : raindrops) r.y = 0;  // not shown
  d = RAINDROP{50 * ONE, 60 * ONE, 0, 0};
  WEATHER_draw();
  EXPECT_EQ(osbview[60 * osbwidth + 50], PARTICLE_COLOUR);
  EXPECT_EQ(osbview[61 * osbwidth + 49], PARTICLE_COLOUR);
  EXPECT_EQ(osbview[62 * osbwidth + 48], PARTICLE_COLOUR);
  int plotted = 0;
  for (int p = 0; p < OSB_PLANE; ++p) plotted += osbview[p] == PARTICLE_COLOUR;
  EXPECT_EQ(plotted, 3);
}

TEST_F(Weather, SplashesOnlyInDarkMode) {
  for (uint8_t dark : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(int(dark));
    // Both passes share one test, so the second must start afresh: an empty object table, and
    // WEATHER_NORMAL so that setWeather places the rain and restarts the countdown.
    freeAllObjects();
    resetObjectTable();
    darkmode = dark;
    weathermode = WEATHER_NORMAL;
    setWeather(WEATHER_RAIN);
    // The countdown starts at 50, so 49 steps make no object and the 50th makes the first splash,
    // if darkmode is set.
    for (int t = 0; t < 49; ++t) WEATHER_step();
    EXPECT_EQ(nrofobjects, 0);
    WEATHER_step();
    EXPECT_EQ(nrofobjects, dark ? 1 : 0);
    if (dark) {
      const OBJECT& s = objects[0];
      EXPECT_EQ(s.type, OBJTYPE_DECOR);
      // Splashes sit on a grid of 16 by 11 pixels, in columns 1 to 18 and rows 1 to 16.
      EXPECT_EQ(s.x % 16, 0);
      EXPECT_EQ(s.y % 11, 0);
      EXPECT_GE(s.x, 16);
      EXPECT_LE(s.x, 16 * 18);
      EXPECT_GE(s.y, 11);
      EXPECT_LE(s.y, 11 * 16);
      EXPECT_GE(splashcountdown, 1);
      EXPECT_LE(splashcountdown, 20);
    }
  }
  resetObjectTable();
}

TEST_F(Weather, ChoosingTheCurrentWeatherAgainDoesNothing) {
  // Taken before the first change of weather and compared at the end: setWeather must leave the
  // interrupt flag as it found it.
  const bool interrupts = pc::interruptsEnabled();
  setWeather(WEATHER_SNOW);
  // A marker: placing the flakes anew would overwrite it.
  snowflakes[5].x = 77 * ONE;
  setWeather(WEATHER_SNOW);
  EXPECT_EQ(snowflakes[5].x, 77 * ONE);
  setWeather(WEATHER_STORM);
  for (int t = 0; t < 40; ++t) WEATHER_step();
  const int16_t counter = stormcounter;
  setWeather(WEATHER_STORM);
  EXPECT_EQ(stormcounter, counter);
  EXPECT_EQ(pc::interruptsEnabled(), interrupts);
}

TEST_F(Weather, StormStagesComeOnTheirTicks) {
  uint8_t darkhalf[384];
  setWeather(WEATHER_STORM);
  // At once: the cloud shadows' colours (30 %) go to the dark half.
  EXPECT_EQ(palstart, 128);
  EXPECT_EQ(palcount, 128);
  EXPECT_TRUE(fadedAt(curpalette, palette, blackpalette, 350));
  // 384 bytes are 128 colours of three bytes. The copy is compared at tick 30 to show that the
  // cloud stage leaves these colours alone.
  std::memcpy(darkhalf, curpalette, 384);
  EXPECT_EQ(clouds[0].x, -160);
  EXPECT_EQ(clouds[1].y, 130);
  EXPECT_EQ(clouds[2].width, 235);
  int tick = 0;
  auto step = [&] {
    WEATHER_step();
    ++tick;
  };
  while (tick < 30) step();
  EXPECT_EQ(std::memcmp(curpalette, darkhalf, 384), 0);  // 30 ticks of clouds alone
  // Cloud 0 has moved one pixel right per tick, from -160 to -130.
  EXPECT_EQ(clouds[0].x, -130);
  EXPECT_EQ(clouds[1].x, -200);
  EXPECT_EQ(clouds[2].x, 290);
  step();  // 31: the darkening begins at level 0
  EXPECT_EQ(std::memcmp(curpalette, palette, PALETTE_BYTES), 0);
  EXPECT_EQ(palstart, 0);
  EXPECT_EQ(palcount, 128);
  step();  // 32: the first visible step
  EXPECT_TRUE(fadedAt(curpalette, palette, blackpalette, 3));
  while (tick < 147) step();
  // The level grows by 3 a tick from 0 at tick 31, so tick 147 shows (147 - 31) * 3 = 348. The
  // next would be 351, past the limit of 350.
  EXPECT_TRUE(fadedAt(curpalette, palette, blackpalette, 348));
  EXPECT_EQ(stormstate, STORM_DARKENING);
  step();  // 148: past 350, only the stage changes
  EXPECT_EQ(stormstate, STORM_TURNING);
  EXPECT_TRUE(fadedAt(curpalette, palette, blackpalette, 348));
  step();  // 149: the storm palette
  EXPECT_EQ(stormstate, STORM_LIGHTNING);
  EXPECT_EQ(palstart, 0);
  EXPECT_EQ(palcount, 256);
  EXPECT_TRUE(fadedAt(curpalette, palette, blackpalette, 350));
  EXPECT_TRUE(fadedAt(stormpalette, palette, blackpalette, 350));
  // The upper half now holds the undarkened colours of the lower half for the masked entries,
  // while the lower half is dark.
  for (int i = 0; i < 128; ++i) {
    if (!weathermask[i]) continue;
    for (int c = 0; c < 3; ++c) ASSERT_EQ(curpalette[384 + 3 * i + c], palette[3 * i + c]);
  }
  EXPECT_EQ(lightsenabled, 0);
  // The lights are switched on by the drawing, not by the step, so the check needs a STORM_draw
  // first.
  STORM_draw();
  EXPECT_EQ(lightsenabled, 1);  // the lights come on with the lightning

  // Lightning: the first burst on its 50th tick, the first flash on its 51st,
  // first seen on its 52nd at 400 / 500.
  for (int t = 1; t <= 49; ++t) step();
  EXPECT_EQ(flashstate, 0);
  step();
  EXPECT_EQ(flashstate, 1);
  EXPECT_EQ(flashlevel, 0);
  EXPECT_GE(flashesleft, 1);
  EXPECT_LE(flashesleft, 4);
  step();
  EXPECT_EQ(flashlevel, 500);
  // The level is set, but the palette still shows the plain storm colours: a flash becomes visible
  // one tick later.
  EXPECT_TRUE(fadedAt(curpalette, palette, blackpalette, 350));
  step();
  EXPECT_EQ(flashlevel, 400);
  EXPECT_TRUE(fadedAt(curpalette, stormpalette, palette, 400));
  EXPECT_EQ(tick, 149 + 52);
}

TEST_F(Weather, StormRainBeginsExactly250TicksIn) {
  setWeather(WEATHER_STORM);
  // A copy, not a reference, since the drop itself moves once the rain is on.
  const RAINDROP placed = raindrops[0];
  for (int t = 0; t < 249; ++t) WEATHER_step();
  EXPECT_EQ(rainon, 0);
  EXPECT_EQ(raindrops[0].y, placed.y);  // placed when the storm started, not moved
  WEATHER_step();
  // Tick 250 only switches the rain on; the drops first move on tick 251.
  EXPECT_EQ(rainon, 1);
  WEATHER_step();
  EXPECT_EQ(raindrops[0].y, placed.y + placed.dy);
}

TEST_F(Weather, BurstsFlashFiveTicksApartAndWaitAgain) {
  setWeather(WEATHER_STORM);
  while (stormstate != STORM_LIGHTNING) WEATHER_step();
  while (flashstate == 0) WEATHER_step();
  // Read as the burst begins, before its flashes count it down.
  const int16_t flashes = flashesleft;
  int seen = 0, tick = 0, last = -100;
  while (flashstate == 1 || seen == 0) {
    WEATHER_step();
    ++tick;
    if (flashlevel == 500) {
      if (seen) {
        // This also proves that the level stays at 500 for a single tick, since a second one would
        // give a gap of 1.
        EXPECT_EQ(tick - last, 5);
      }
      last = tick;
      ++seen;
    }
    ASSERT_LT(tick, 100);
  }
  EXPECT_EQ(seen, flashes);
  // When the burst is over, a new decay and a new wait have been drawn for the next one.
  EXPECT_GE(flashdecay, 10);
  EXPECT_LE(flashdecay, 29);
  EXPECT_GE(stormcounter, 100);
  EXPECT_LE(stormcounter, 499);
}

TEST_F(Weather, CloudsAreOrDrawnAndClippedAtTheSides) {
  setWeather(WEATHER_STORM);
  std::memset(osbview, VIEW, OSB_PLANE);
  // TILES2 under the clouds: a few pixels of 0x80 on 0.
  for (const CLOUD& c : clouds) {
    // The drawing code sees the tile sheet as const; the test writes its own pixels into it. A
    // cloud's rows lie SHEET_WIDTH bytes apart.
    uint8_t* g = const_cast<uint8_t*>(c.gfx);
    for (int k = 0; k < c.height; ++k) std::memset(g + k * SHEET_WIDTH, 0, size_t(c.width));
  }
  uint8_t* g0 = const_cast<uint8_t*>(clouds[0].gfx);
  g0[5 * SHEET_WIDTH + 159] = 0x80;  // column 159: at view x 0 once x is -159
  g0[5 * SHEET_WIDTH + 10] = 0x80;   // left of the view then
  uint8_t* g2 = const_cast<uint8_t*>(clouds[2].gfx);
  g2[0] = 0x80;
  g2[2 * SHEET_WIDTH + 5] = 0x80;
  clouds[0].x = -159;
  clouds[1].x = -161;  // wholly left of the view
  // Column 0 lands on 315, while column 5 would land on 320 and must be clipped.
  clouds[2].x = 315;
  STORM_draw();
  EXPECT_EQ(osbview[(10 + 5) * osbwidth + 0], VIEW | 0x80);
  EXPECT_EQ(osbview[60 * osbwidth + 315], VIEW | 0x80);
  int changed = 0;
  for (int p = 0; p < OSB_PLANE; ++p) changed += osbview[p] != VIEW;
  EXPECT_EQ(changed, 2);  // column 5 of cloud 2 lies past 319
  // Once the lightning has begun, no clouds.
  stormstate = STORM_LIGHTNING;
  std::memset(osbview, VIEW, OSB_PLANE);
  STORM_draw();
  for (int p = 0; p < OSB_PLANE; ++p) ASSERT_EQ(osbview[p], VIEW);
}

TEST_F(Weather, BlitOrSetsBitsAndKeepsThem) {
  uint8_t src[2 * SHEET_WIDTH] = {};
  src[0] = 0x80;
  src[1] = 0x03;
  src[SHEET_WIDTH] = 0x80;
  uint8_t* t = osbview + 10 * osbwidth + 10;
  t[0] = 0x81;
  t[1] = 0x10;
  // The source advances by SHEET_WIDTH per row and the target by osbwidth. 0x81 | 0x80 stays 0x81,
  // 0x10 | 0x03 gives 0x13, and a source byte of 0 changes nothing.
  blitOr(src, t, 2, 2);
  EXPECT_EQ(t[0], 0x81);
  EXPECT_EQ(t[1], 0x13);
  EXPECT_EQ(t[osbwidth], VIEW | 0x80);
  EXPECT_EQ(t[osbwidth + 1], VIEW);
  // The byte just right of the two copied columns is untouched, so the width is respected.
  EXPECT_EQ(t[2], VIEW);
}

}  // namespace
