#include "game/render/storm.h"

#include <algorithm>
#include <cstring>

#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/render/palette.h"
#include "game/render/sheetlayout.h"
#include "game/render/sheets.h"
#include "game/render/weather.h"
#include "game/settings.h"
#include "game/world/happen.h"
#include "game/world/random.h"

CLOUD clouds[NROFCLOUDS];
int16_t stormstate = STORM_DARKENING;
int16_t stormcounter = 0;
int16_t flashlevel = 0;
int16_t flashdecay = 0;
int16_t flashstate = 0;
int16_t flashesleft = 0;
int16_t raindelay = 0;
uint8_t rainon = 0;
uint8_t stormpalette[768];

// The flames (112 to 125) and the texts and panel (88 to 95) keep their
// colours in the storm.
const uint8_t weathermask[128] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1,
};

namespace {

constexpr int DARKHALF = 3 * 128;  // byte offset of colour 128

struct CLOUDSTART {
  int16_t x, y, dx;
};
constexpr CLOUDSTART cloudstarts[NROFCLOUDS] = {{-160, 10, 1}, {-260, 130, 2}, {320, 60, -1}};

int r(int n) { return RANDOM_next() % n; }

void darken() {
  ++stormcounter;
  if (stormcounter <= STORM_CALM) return;
  if (flashlevel <= STORM_DARKLEVEL) {
    std::memcpy(curpalette, palette, sizeof curpalette);
    fadePalette(palette, blackpalette, curpalette, weathermask, 128, flashlevel, FLASH_FULL);
    palstart = 0;
    palcount = 128;
    flashlevel = int16_t(flashlevel + STORM_DARKSTEP);
  } else {
    stormstate = STORM_TURNING;
  }
}

// The dark half takes the normal colours, so that what the lights OR with
// DARKBIT shines out of the dark.
void turn() {
  fadePalette(palette, blackpalette, curpalette, weathermask, 128, STORM_DARKLEVEL, FLASH_FULL);
  copyPaletteMasked(palette, curpalette + DARKHALF, weathermask, 128);
  palstart = 0;
  palcount = 256;
  fadePalette(palette, blackpalette, stormpalette, weathermask, 128, STORM_DARKLEVEL, FLASH_FULL);
  flashlevel = 0;
  flashstate = 0;
  stormcounter = FLASH_FIRSTWAIT;
  stormstate = STORM_LIGHTNING;
}

void lightning() {
  if (flashlevel > 0) {
    flashlevel = int16_t(std::max(0, flashlevel - flashdecay));
    // Between the storm colour (0) and the normal colour (500).
    fadePalette(stormpalette, palette, curpalette, weathermask, 128, flashlevel, FLASH_FULL);
  }
  if (flashstate == 0) {
    // Waiting for the next burst.
    if (stormcounter >= 0) --stormcounter;
    if (stormcounter == 0) {
      flashstate = 1;
      stormcounter = 0;
      flashesleft = int16_t(r(4) + 1);
    }
  } else {
    // A burst: a flash every 5 ticks; the last one fades slowly.
    --stormcounter;
    if (stormcounter <= 0) {
      stormcounter = 5;
      // As loud as the flash is bright: how far it lights the dark.
      HAPPEN_tell(HAPPEN_THUNDER, int16_t((FLASH_FULL - flashlevel) * 64 / FLASH_FULL));
      flashlevel = FLASH_FULL;
      flashdecay = 100;
      if (--flashesleft <= 0) {
        flashstate = 0;
        flashdecay = int16_t(r(20) + 10);
        stormcounter = int16_t(r(400) + 100);
      }
    }
  }
}

}  // namespace

// A variable added above gets its start value here too.
void STORM_reset() {
  stormstate = STORM_DARKENING;
  stormcounter = 0;
  flashlevel = 0;
  flashdecay = 0;
  flashstate = 0;
  flashesleft = 0;
  raindelay = 0;
  rainon = 0;
}

void STORM_init(int16_t delay) {
  raindelay = delay;
  stormstate = STORM_DARKENING;
  stormcounter = 0;
  flashlevel = 0;
  rainon = 0;
  for (int i = 0; i < NROFCLOUDS; ++i) {
    const sheetlayout::RECT shape = sheetlayout::cloudshapes[sheetlayout::cloudshapeofcloud[i]];
    CLOUD& c = clouds[i];
    c.gfx = sheetOf(shape.sheet) + shape.y * SHEET_WIDTH + shape.x;
    c.x = cloudstarts[i].x;
    c.y = cloudstarts[i].y;
    c.width = shape.width;
    c.height = shape.height;
    c.dx = cloudstarts[i].dx;
  }
  // The cloud shadows (DARKBIT) show the masked colours at 30 %: the upload
  // now sends the first 128 entries of curpalette to the dark half.
  std::memcpy(curpalette, palette + DARKHALF, DARKHALF);
  fadePalette(palette, blackpalette, curpalette, weathermask, 128, STORM_DARKLEVEL, FLASH_FULL);
  palstart = 128;
  palcount = 128;
}

void STORM_step() {
  if (raindelay > 0 && --raindelay == 0) rainon = 1;
  switch (stormstate) {
    case STORM_DARKENING:
      for (CLOUD& c : clouds) c.x = int16_t(c.x + c.dx);
      darken();
      break;
    case STORM_TURNING: turn(); break;
    case STORM_LIGHTNING: lightning(); break;
    default: break;
  }
}

bool STORM_isLightning() { return stormstate == STORM_LIGHTNING; }

void STORM_draw() {
  if (stormstate == STORM_LIGHTNING) {
    lightsenabled = 1;
    return;
  }
  if (stormstate != STORM_DARKENING) return;
  for (const CLOUD& c : clouds) {
    // Clipped at the view's edges.
    const int left = std::max<int>(c.x, 0), right = std::min<int>(c.x + c.width, osbwidth);
    const int top = std::max<int>(c.y, 0), bottom = std::min<int>(c.y + c.height, osbheight);
    if (left >= right || top >= bottom) continue;
    blitOr(c.gfx + (top - c.y) * SHEET_WIDTH + (left - c.x), osbview + top * osbwidth + left, right - left,
           bottom - top);
  }
}
