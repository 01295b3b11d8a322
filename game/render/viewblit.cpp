// The view's blitters: the zoomed copy in 16.16 fixed point and the wobbling
// copy with its three tables.
#include <cmath>
#include <cstring>

#include "game/render/osb.h"
#include "game/render/view.h"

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
