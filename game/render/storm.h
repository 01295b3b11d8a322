// The thunderstorm: cloud shadows drift over the view while the palette sinks
// to 30 %, then the lights come on and lightning flashes the palette in
// bursts; 250 ticks after it began the rain starts.
#pragma once

#include <cstdint>

constexpr int NROFCLOUDS = 3;

struct CLOUD {
  const uint8_t* gfx;  // in TILES2, rows 320 bytes apart
  int16_t x, y, width, height, dx;
};

// Stages.
constexpr int16_t STORM_DARKENING = 0;
constexpr int16_t STORM_TURNING = 1;  // one tick: the storm palette is made
constexpr int16_t STORM_LIGHTNING = 2;

constexpr int16_t STORM_RAINDELAY = 250;  // ticks before a storm's rain begins
constexpr int16_t STORM_CALM = 30;        // ticks of clouds alone before the darkening
constexpr int16_t STORM_DARKLEVEL = 350;  // of 500: the masked colours keep 30 %
constexpr int16_t STORM_DARKSTEP = 3;
constexpr int16_t FLASH_FULL = 500;
constexpr int16_t FLASH_FIRSTWAIT = 50;   // lightning ticks before the first burst

extern CLOUD clouds[NROFCLOUDS];
extern int16_t stormstate, stormcounter, flashlevel, flashdecay, flashstate, flashesleft, raindelay;
extern uint8_t rainon;
// 1: the storm darkens and flashes this colour (0 to 127).
extern const uint8_t weathermask[128];
extern uint8_t stormpalette[768];

// fusebrat: the storm goes over the dark rows as over the rest of the arena
// (they darken with it, show the clouds' shadows and flash), the lights
// brighten what they fall on in either half, and normal weather after a
// storm brings the arena's colours back. 0 in the described programs, whose
// storm keeps its own rules.
extern uint8_t stormoverdarkrows;
// The arena's colours as in normal weather, the dark half too, and the
// lights off: normal weather after a storm (fusebrat).
void STORM_restoreColours();
// A lit pixel's colour (stormoverdarkrows): a lighter colour of its half.
uint8_t STORM_lit(uint8_t pixel);

void STORM_init(int16_t delay);
// The storm's state as the program starts with it (a new match in one run).
void STORM_reset();
void STORM_step();
void STORM_draw();
// The storm has reached its lightning (from then on the lights are on).
bool STORM_isLightning();
