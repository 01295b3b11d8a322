/*
 * Moves and plots the falling snow and rain and switches between weathers. setWeather fills the
 * new mode's particles before it stores the mode; from then on WEATHER_step moves them and
 * WEATHER_draw plots them, both choosing by weathermode. The storm shares the rain's drops and
 * routines while rainon is set. The palette and pixel helpers at the end keep no state.
 */
#include "game/render/weather.h"

#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/render/palette.h"
#include "game/render/storm.h"
#include "game/settings.h"
#include "game/world/happen.h"
#include "game/world/random.h"
#include "game/world/setup.h"
#include "pc/pc.h"

int16_t weathermode = WEATHER_NORMAL;
SNOWFLAKE snowflakes[NROFSNOWFLAKES];
RAINDROP raindrops[NROFRAINDROPS];
int16_t splashcountdown = 0;

namespace {
constexpr int32_t ONE = 0x10000;                          // 1.0 in 16.16
constexpr int32_t fixed(double v) { return int32_t(v * ONE); }  // constants only

// A whole number from 0 to n - 1 from the game's generator.
int r(int n) { return RANDOM_next() % n; }

void plot(int x, int y) {
  if (x >= 0 && x < osbwidth && y >= 0 && y < osbheight) osbview[y * osbwidth + x] = PARTICLE_COLOUR;
}
}  // namespace

// Entry i + 8 is minus entry i, so a full turn sums to zero. The offset is applied when plotting
// and never stored in x.
const int32_t snowwobble[16] = {
    fixed(1.5),  fixed(1.125),  fixed(0.5),  fixed(0.1875),  0, fixed(-0.1875), fixed(-0.5), fixed(-1.125),
    fixed(-1.5), fixed(-1.125), fixed(-0.5), fixed(-0.1875), 0, fixed(0.1875),  fixed(0.5),  fixed(1.125),
};

// ---- Snow -------------------------------------------------------------------

void SNOW_init() {
  for (SNOWFLAKE& f : snowflakes) {
    f.x = r(320) * ONE;
    f.y = (r(199) + 1 - 200) * ONE;  // above the view
    f.dx = int16_t(fixed(-0.1875));
    f.dy = fixed(0.5) + r(8) * fixed(0.09375);
    f.phase = int16_t(r(16));
  }
}

void SNOW_step() {
  for (SNOWFLAKE& f : snowflakes) {
    f.x += f.dx;
    f.y += f.dy;
    if (f.x < 0) f.x += 319 * ONE;
    // Taking off 199 rather than 200 keeps the flake past the y > 0 test in SNOW_draw: 200.5
    // becomes 1.5.
    if (f.y >= 200 * ONE) {
      // Back at the top on the mirrored side, so the flakes do not come round in columns.
      f.y -= 199 * ONE;
      f.x = 319 * ONE - f.x;
    }
    f.phase = int16_t((f.phase + 1) % 16);
  }
}

void SNOW_draw() {
  // The shift rounds down, so a sway to -0.5 gives column -1, which plot drops; a division would
  // give 0 and draw it.
  for (const SNOWFLAKE& f : snowflakes)
    if (f.y > 0) plot((f.x + snowwobble[f.phase & 15]) >> 16, f.y >> 16);
}

// ---- Rain -------------------------------------------------------------------

void RAIN_init() {
  for (RAINDROP& d : raindrops) {
    // Starting at column 2 or more leaves room for the streak's two pixels to the left; RAIN_step
    // keeps the same limit.
    d.x = (r(318) + 2) * ONE;
    d.y = (r(197) + 1 - 200) * ONE;
    d.dy = 2 * ONE + r(8) * fixed(0.375);
    d.dx = -(2 * ONE + r(6) * fixed(0.1875));
  }
  splashcountdown = 50;
}

void RAIN_step() {
  for (RAINDROP& d : raindrops) {
    d.x += d.dx;
    if (d.x < 2 * ONE) d.x += 315 * ONE;
    d.y += d.dy;
    // Turning back at 197 keeps the streak's lowest pixel, y + 2, within row 198. A drop at 198.5
    // comes back at 2.5.
    if (d.y >= 197 * ONE) {
      d.y -= 196 * ONE;
      d.x = 319 * ONE - d.x;
    }
  }
  // Splashes only where the floor is dark enough to show them.
  if (!darkmode) return;
  // Must start above 0, as RAIN_init and the new count below see to; from 0 it would run into the
  // negatives and miss the test.
  if (--splashcountdown == 0) {
    const int row = r(16) + 1;
    const int column = r(18) + 1;
    addDecor(int16_t(16 * column), int16_t(11 * row), splashanim);
    splashcountdown = int16_t(r(20) + 1);
  }
}

void RAIN_draw() {
  for (const RAINDROP& d : raindrops) {
    if (d.y <= 0) continue;
    const int x = d.x >> 16, y = d.y >> 16;
    // A short streak falling to the left.
    plot(x, y);
    plot(x - 1, y + 1);
    plot(x - 2, y + 2);
  }
}

// ---- The mode ------------------------------------------------------------------

void WEATHER_reset() {
  weathermode = WEATHER_NORMAL;
  splashcountdown = 0;
  STORM_reset();
  palstart = 0;
  palcount = 256;
}

void setWeather(int16_t mode) {
  if (mode == weathermode) return;
  // The tick runs only at a delivery point; with interrupts off none comes
  // before the new mode's state is complete.
  const bool interrupts = pc::interruptsEnabled();
  pc::disable();
  // fusebrat: normal weather after a storm brings the colours back.
  if (stormoverdarkrows && mode == WEATHER_NORMAL && weathermode == WEATHER_STORM) STORM_restoreColours();
  switch (mode) {
    case WEATHER_SNOW: SNOW_init(); break;
    case WEATHER_RAIN: RAIN_init(); break;
    case WEATHER_STORM:
      // The drops are laid out at once, though they neither move nor show until rainon is set.
      RAIN_init();
      STORM_init(STORM_RAINDELAY);
      break;
    default: break;
  }
  weathermode = mode;
  // A caller that came with interrupts off keeps them off.
  if (interrupts) pc::enable();
}

int16_t getWeather() { return weathermode; }

void WEATHER_step() {
  // Told on each tick, not just on a change: SOUND_loop takes a repeated 1 as a volume setting,
  // and 0 ends the loop.
  HAPPEN_tell(HAPPEN_RAIN, int16_t(weathermode == WEATHER_RAIN || (weathermode == WEATHER_STORM && rainon)));
  switch (weathermode) {
    case WEATHER_SNOW: SNOW_step(); break;
    case WEATHER_RAIN: RAIN_step(); break;
    case WEATHER_STORM:
      if (rainon) RAIN_step();
      STORM_step();
      break;
    default: break;
  }
}

void WEATHER_draw() {
  switch (weathermode) {
    case WEATHER_SNOW: SNOW_draw(); break;
    case WEATHER_RAIN: RAIN_draw(); break;
    case WEATHER_STORM:
      if (rainon) RAIN_draw();
      STORM_draw();
      break;
    default: break;
  }
}

// ---- Palette and pixel helpers -------------------------------------------------------

void fadePalette(const uint8_t* a, const uint8_t* b, uint8_t* target, const uint8_t* mask, int count,
                 int num, int den) {
  for (int i = 0; i < count; ++i) {
    if (!mask[i]) continue;
    // With a = 40, b = 10 and num / den = 1 / 4 the step is -30 / 4 = -7, giving 33. den must not
    // be 0, and num from 0 to den keeps the result between a and b.
    for (int c = 3 * i; c < 3 * i + 3; ++c) target[c] = uint8_t(a[c] + (int(b[c]) - a[c]) * num / den);
  }
}

void copyPaletteMasked(const uint8_t* source, uint8_t* target, const uint8_t* mask, int count) {
  for (int i = 0; i < count; ++i)
    if (mask[i])
      for (int c = 3 * i; c < 3 * i + 3; ++c) target[c] = source[c];
}

void blitOr(const uint8_t* source, uint8_t* target, int width, int height) {
  // Nothing is clipped, so the rectangle must fit both. A source pixel of 0 leaves the target as
  // it was.
  for (int row = 0; row < height; ++row, source += SHEET_WIDTH, target += osbwidth)
    for (int i = 0; i < width; ++i) target[i] |= source[i];
}
