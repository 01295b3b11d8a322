#include "game/render/view.h"

#include <cmath>
#include <cstring>

#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/world/object.h"

int16_t viewmode = VIEW_ZOOM;
int16_t zoomwidth = 320;
int16_t zoomheight = 200;
int16_t zoomspeed = 0;
int16_t zoomtarget = 0;

int16_t boozetable1[BOOZETABLE_SIZE];
int16_t boozetable2[BOOZETABLE_SIZE];
int16_t boozetable3[BOOZETABLE_SIZE];
uint16_t boozephase[3] = {0, 0, 0};

namespace {

constexpr double PI = 3.14159265358979323846;

int16_t limit(long v, int lo, int hi) { return int16_t(v < lo ? lo : v > hi ? hi : v); }

struct BoozeTables {
  BoozeTables() {
    for (int i = 0; i < BOOZETABLE_SIZE; ++i) {
      boozetable1[i] = limit(std::lround(2.5 + 3 * std::sin(2 * PI * 10 * i / 1024)), 0, 5);
      boozetable2[i] = limit(std::lround(4.5 + 5 * std::sin(2 * PI * 5 * i / 1024)), 0, 9);
      boozetable3[i] = limit(long(std::trunc(7 * std::sin(2 * PI * i / 1024))), -6, 6);
    }
  }
} boozetables;

constexpr uint16_t phase(int v) { return uint16_t(v & 2047); }

}  // namespace

void zoomBlit(const uint8_t* source, uint8_t* target, uint32_t xstep, uint32_t ystep, uint32_t x0,
              uint32_t y0) {
  uint32_t ypos = y0;
  for (int j = 0; j < osbheight; ++j, ypos += ystep) {
    const uint8_t* row = source + size_t(ypos >> 16) * osbwidth;
    uint32_t xpos = x0;
    uint8_t* out = target + j * osbwidth;
    for (int i = 0; i < osbwidth; i += 4, out += 4) {
      uint8_t p[4];
      for (int k = 0; k < 4; ++k, xpos += xstep) p[k] = row[xpos >> 16];
      std::memcpy(out, p, 4);
    }
  }
}

void boozeBlit(const uint8_t* source, uint8_t* target) {
  uint16_t b = boozephase[0], c = boozephase[1], d = boozephase[2];
  boozephase[0] = phase(b + 4);
  boozephase[1] = phase(c + 32);
  boozephase[2] = phase(d - 2);
  for (int j = 0; j < osbheight; ++j) {
    uint8_t* out = target + j * osbwidth;
    const int row = j + boozetable1[b / 2] + boozetable2[d / 2];
    b = phase(b + 2);
    d = phase(d - 6);
    if (row >= osbheight) {
      // The pull reaches below the scene: this line and the rest are black.
      std::memset(out, 0, size_t(osbheight - j) * osbwidth);
      return;
    }
    const int shift = boozetable3[c / 2];
    c = phase(c + 24);
    const uint8_t* in = source + row * osbwidth;
    if (shift < 0) {
      std::memset(out, 0, size_t(-shift));
      std::memcpy(out - shift, in, size_t(osbwidth + shift));
    } else {
      std::memcpy(out, in + shift, size_t(osbwidth - shift));
      std::memset(out + osbwidth - shift, 0, size_t(shift));
    }
  }
}

void viewCentre(int& cx, int& cy) {
  cx = osbwidth / 2;
  cy = osbheight / 2;
}

void composeView() {
  const uint32_t xstep = uint32_t(320u * 65536u) / uint32_t(zoomwidth);
  const uint32_t ystep = uint32_t(200u * 65536u) / uint32_t(zoomheight);
  int cx, cy;
  viewCentre(cx, cy);
  int64_t x0 = int64_t(cx) * 65536 - 160 * int64_t(xstep);
  int64_t y0 = int64_t(cy) * 65536 - 100 * int64_t(ystep);
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x0 + 320 * int64_t(xstep) > 320 * 65536) x0 = 320 * 65536 - 320 * int64_t(xstep);
  if (y0 + 200 * int64_t(ystep) > 200 * 65536) y0 = 200 * 65536 - 200 * int64_t(ystep);

  switch (viewmode) {
    case VIEW_ZOOM:
      zoomBlit(osb, osbview, xstep, ystep, uint32_t(x0), uint32_t(y0));
      showbuffer = osbview;
      break;
    case VIEW_BOOZE:
      boozeBlit(osb, osbview);
      showbuffer = osbview;
      break;
    case VIEW_DIRECT:
      showbuffer = osb;
      break;
    default:
      break;
  }

  if (zoomspeed != 0) {
    zoomwidth = int16_t(zoomwidth + zoomspeed);
    if ((zoomspeed > 0 && zoomwidth >= zoomtarget) || (zoomspeed < 0 && zoomwidth <= zoomtarget))
      zoomspeed = 0;
  }
  // The zoom keys are read here once the keyboard is in.
  if (zoomwidth < 320) zoomwidth = 320;
  zoomheight = int16_t(zoomwidth * 200 / 320);
}
