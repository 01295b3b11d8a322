// The weather over the arena: normal, snow, rain and the thunderstorm. Snow
// and rain are particles plotted into the composed view (so they lie over the
// zoomed picture and are not zoomed); the storm drifts cloud shadows over the
// view while it darkens the palette, switches the lights on and flashes.
// Every palette change works on curpalette and goes out with the tick's
// per-frame upload of palstart / palcount.
#pragma once

#include <cstdint>

constexpr int16_t WEATHER_NORMAL = 0;
constexpr int16_t WEATHER_SNOW = 1;
constexpr int16_t WEATHER_RAIN = 2;
constexpr int16_t WEATHER_STORM = 4;

constexpr int NROFSNOWFLAKES = 200;
constexpr int NROFRAINDROPS = 200;
constexpr uint8_t PARTICLE_COLOUR = 111;

// Positions in 16.16 pixels.
struct SNOWFLAKE {
  int32_t x, y;
  int16_t dx;     // added to x, in 1/65536 pixels
  int16_t phase;  // 0 to 15, into snowwobble
  int32_t dy;
};

struct RAINDROP {
  int32_t x, y, dx, dy;
};

extern int16_t weathermode;
extern SNOWFLAKE snowflakes[NROFSNOWFLAKES];
extern RAINDROP raindrops[NROFRAINDROPS];
extern const int32_t snowwobble[16];  // 16.16 horizontal offsets by phase
extern int16_t splashcountdown;        // rain: ticks to the next splash (dark mode only)

// Main (key commands). The mode's state is complete before the next tick's
// step sees the mode; choosing the current mode again does nothing.
void setWeather(int16_t mode);
int16_t getWeather();
// Once a tick.
void WEATHER_step();
// Once a frame, into osbview, after the text effect.
void WEATHER_draw();
// Normal weather and every weather's state as the program starts with them,
// the palette's upload range the whole palette again.
void WEATHER_reset();

void SNOW_init();
void SNOW_step();
void SNOW_draw();
void RAIN_init();
void RAIN_step();
void RAIN_draw();

// For each of `count` entries whose mask byte is set, every component of
// target = a + (b - a) * num / den, the division truncating toward zero.
void fadePalette(const uint8_t* a, const uint8_t* b, uint8_t* target, const uint8_t* mask, int count,
                 int num, int den);
// Copies the entries whose mask byte is set.
void copyPaletteMasked(const uint8_t* source, uint8_t* target, const uint8_t* mask, int count);
// target pixel |= source pixel; rows of both 320 bytes apart.
void blitOr(const uint8_t* source, uint8_t* target, int width, int height);
