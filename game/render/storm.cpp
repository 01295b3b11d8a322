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
uint8_t stormoverdarkrows = 0;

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

// ---- fusebrat: the storm over the dark rows ----------------------------------------
//
// The dark half is faded as the first half is (from its normal look towards
// black, and between its darkest and its normal look while it flashes), so
// that the dark rows go the way the rest of the arena goes. Two colours a
// pixel can take besides its own, found once from the palette: a darker one
// (a cloud's shadow where the pixel is dark already) and a lighter one (a
// light falling on it).
uint8_t darknormal[3 * 128];  // the dark half in normal weather
uint8_t darkstorm[3 * 128];   // at the storm's darkest
uint8_t shadowof[128], litof[128];
bool shadesmade = false;

bool followDark() { return stormoverdarkrows && darkmode; }

// The art colour nearest to colour c scaled by num / 10, among those the
// storm fades (c itself when none is nearer).
uint8_t nearestScaled(int c, int num) {
  int want[3];
  for (int k = 0; k < 3; ++k) want[k] = std::min(63, palette[3 * c + k] * num / 10);
  int best = c, bestd = 1 << 30;
  for (int i = 1; i < 128; ++i) {
    if (!weathermask[i]) continue;
    int d = 0;
    for (int k = 0; k < 3; ++k) d += (palette[3 * i + k] - want[k]) * (palette[3 * i + k] - want[k]);
    if (d < bestd) bestd = d, best = i;
  }
  return uint8_t(best);
}

void makeShades() {
  if (shadesmade) return;
  for (int c = 0; c < 128; ++c) {
    shadowof[c] = weathermask[c] && c ? nearestScaled(c, 6) : uint8_t(c);
    litof[c] = weathermask[c] && c ? nearestScaled(c, 15) : uint8_t(c);
  }
  shadesmade = true;
}

// The dark half at `num` / FLASH_FULL of the way from `from` to `to`.
void fadeDarkHalf(const uint8_t* from, const uint8_t* to, int num) {
  fadePalette(from, to, curpalette + 3 * 128, weathermask, 128, num, FLASH_FULL);
  palstart = 0;
  palcount = 256;
}

void darken() {
  ++stormcounter;
  if (stormcounter <= STORM_CALM) return;
  if (flashlevel <= STORM_DARKLEVEL) {
    std::memcpy(curpalette, palette, sizeof curpalette);
    fadePalette(palette, blackpalette, curpalette, weathermask, 128, flashlevel, FLASH_FULL);
    palstart = 0;
    palcount = 128;
    if (followDark()) fadeDarkHalf(darknormal, blackpalette, flashlevel);
    flashlevel = int16_t(flashlevel + STORM_DARKSTEP);
  } else {
    stormstate = STORM_TURNING;
  }
}

// The dark half takes the normal colours, so that what the lights OR with
// DARKBIT shines out of the dark.
void turn() {
  fadePalette(palette, blackpalette, curpalette, weathermask, 128, STORM_DARKLEVEL, FLASH_FULL);
  if (followDark()) {
    // The dark rows stay as dark as the storm made them; the lights take
    // lighter colours instead (STORM_lit).
    fadePalette(darknormal, blackpalette, darkstorm, weathermask, 128, STORM_DARKLEVEL, FLASH_FULL);
    std::memcpy(curpalette + DARKHALF, darkstorm, sizeof darkstorm);
  } else {
    copyPaletteMasked(palette, curpalette + DARKHALF, weathermask, 128);
  }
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
    if (followDark()) fadeDarkHalf(darkstorm, darknormal, flashlevel);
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
  if (followDark()) {
    // The dark rows keep their look and darken with the rest from here.
    makeShades();
    makeDarkHalf(palette, darknormal, darkmask, 128);
    std::memcpy(curpalette + DARKHALF, darknormal, sizeof darknormal);
    palstart = 0;
    palcount = 256;
    return;
  }
  // The cloud shadows (DARKBIT) show the masked colours at 30 %: the upload
  // now sends the first 128 entries of curpalette to the dark half.
  std::memcpy(curpalette, palette + DARKHALF, DARKHALF);
  fadePalette(palette, blackpalette, curpalette, weathermask, 128, STORM_DARKLEVEL, FLASH_FULL);
  palstart = 128;
  palcount = 128;
}

void STORM_restoreColours() {
  std::memcpy(curpalette, palette, DARKHALF);
  if (darkmode)
    makeDarkHalf(palette, curpalette + DARKHALF, darkmask, 128);
  else
    std::memcpy(curpalette + DARKHALF, palette, DARKHALF);
  palstart = 0;
  palcount = 256;
  lightsenabled = 0;
}

uint8_t STORM_lit(uint8_t pixel) {
  makeShades();
  return uint8_t(litof[pixel & 0x7F] | (pixel & DARKBIT));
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
    const uint8_t* src = c.gfx + (top - c.y) * SHEET_WIDTH + (left - c.x);
    uint8_t* dst = osbview + top * osbwidth + left;
    if (!followDark()) {
      blitOr(src, dst, right - left, bottom - top);
      continue;
    }
    // A shadow on a dark pixel takes a darker colour of the dark half.
    for (int row = 0; row < bottom - top; ++row, src += SHEET_WIDTH, dst += osbwidth)
      for (int i = 0; i < right - left; ++i)
        if (src[i]) dst[i] = (dst[i] & DARKBIT) ? uint8_t(shadowof[dst[i] & 0x7F] | DARKBIT) : uint8_t(dst[i] | DARKBIT);
  }
}
