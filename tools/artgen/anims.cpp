// ANIMS: the watch bomb, the walker and the rain splash.
#include <algorithm>

#include "art.h"

using namespace sheetlayout;

namespace {

void ball(const Pen& p, float cx, float cy, float rx, float ry, uint8_t base, int n) {
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
      float r2 = dx * dx + dy * dy;
      if (r2 > 1.0f) continue;
      float dz = std::sqrt(1.0f - r2);
      float light = std::clamp(-0.45f * dx - 0.55f * dy + 0.7f * dz, 0.0f, 1.0f);
      p.set(x, y, rampAt(base, n, light, x, y));
    }
}

// The watch bomb: a bomb with one big eye. Images 69..72 are its looks
// (ahead, left, right, up); 73 and 74 it wakes, 75 it glares red, armed.
void drawWatchBombs() {
  const int idx[7] = {69, 70, 71, 72, 73, 74, 75};
  for (int k = 0; k < 7; k++) {
    Pen p = imagePen(idx[k]);
    bool armed = k == 6;
    ball(p, 7.8f, 8.1f, 6.6f, 5.8f, armed ? uint8_t(col::RED) : uint8_t(col::BOMB), 6);
    // a ring of rivets like a watch's bezel
    for (int a = 0; a < 8; a++) {
      float ang = float(a) * 0.785f;
      int x = int(std::lround(7.3f + 5.6f * std::cos(ang))), y = int(std::lround(7.6f + 4.8f * std::sin(ang)));
      if (y > 2) p.set(x, y, armed ? col::RED + 4 : col::BOMB + 5);
    }
    // the eye
    float ew = k >= 4 ? 3.4f : 3.0f, eh = k == 4 ? 2.2f : k >= 5 ? 3.0f : 2.6f;
    discAt(p, 8.0f, 8.0f, ew, eh, col::WHITE);
    const float look[4][2] = {{0, 0}, {-1.4f, 0}, {1.4f, 0}, {0, -1.2f}};
    float lx = k < 4 ? look[k][0] : 0, ly = k < 4 ? look[k][1] : 0;
    uint8_t iris = k >= 5 ? uint8_t(col::FLAME + 10) : k == 4 ? uint8_t(col::RED + 4) : uint8_t(col::SUIT + 4);
    discAt(p, 8.0f + lx, 8.0f + ly, 1.6f, 1.6f, iris);
    p.set(int(7.5f + lx), int(7.5f + ly), col::INK);
    p.set(int(8.5f + lx), int(8.5f + ly), k >= 5 ? col::FLAME + 4 : col::INK);
    if (k >= 5) {  // angry brows
      lineAt(p, 4, 4, 7, 5, col::INK);
      lineAt(p, 9, 5, 12, 4, col::INK);
    }
    // the fuse stub
    p.fill(7, 1, 3, 1, col::BOMB + 4);
    p.set(10, 0, k >= 4 ? col::FLAME + 3 + (k == 5) * 2 : col::BROWN + 3);
    outline(p, col::INK);
    if (k >= 5) p.set(10, 0, col::FLAME + 1);
  }
}

// The walker: a little violet robot on two legs. Images 90/91 walk down,
// 92/93 up, 94/95 left, 96/97 right.
void drawRobotFront(const Pen& p, bool back, int step) {
  float c = 8.0f;
  // legs, one lifted in the second step
  for (int side = 0; side < 2; side++) {
    int lift = (side == step) ? 1 : 0;
    int x0 = side ? 9 : 4;
    p.fill(x0, 19, 3, 4 - lift, col::STONE + 4);
    p.fill(x0 - 1, 22 - lift, 5, 2, col::STONE + 2);
    p.fill(x0 - 1, 24 - lift, 5, 1, col::STONE + 1);
  }
  // body
  for (int y = 11; y <= 19; y++)
    for (int x = 3; x <= 12; x++) {
      float t = 0.8f - 0.07f * float(x - 3) - 0.03f * float(y - 11);
      p.set(x, y, rampAt(col::ROBOT, 5, t, x, y));
    }
  if (!back) {
    p.fill(5, 13, 6, 4, col::ROBOT);
    p.set(6, 14, col::LEAF + 3);
    p.set(8, 14, col::GOLD + 6);
    p.set(9, 15, col::RED + 5);
  } else {
    for (int y = 13; y <= 17; y += 2) p.fill(5, y, 6, 1, col::ROBOT + 1);
  }
  // arms
  for (int side = 0; side < 2; side++) {
    int x0 = side ? 13 : 1;
    int swing = (side == step) ? 1 : 0;
    p.fill(x0, 12, 2, 5 + swing, col::STONE + 5);
    p.fill(x0, 17 + swing, 2, 1, col::STONE + 2);
  }
  // dome head with a visor
  for (int y = 2; y <= 10; y++)
    for (int x = 2; x <= 13; x++) {
      float dx = (float(x) + 0.5f - c) / 6.0f, dy = (float(y) + 0.5f - 7.5f) / 5.6f;
      if (dx * dx + dy * dy > 1.0f || y > 10) continue;
      p.set(x, y, rampAt(col::ROBOT + 1, 4, 0.7f - 0.4f * dx - 0.3f * dy, x, y));
    }
  p.fill(3, 10, 10, 1, col::ROBOT);
  if (!back) {
    p.fill(4, 6, 8, 2, col::ICE + 1);
    p.fill(4, 6, 8, 1, col::ICE + 3);
    p.set(7, 7, col::FLAME + 9);
    p.set(8, 7, col::FLAME + 6);
  } else {
    p.fill(6, 5, 4, 1, col::ROBOT);
  }
  // aerial
  p.set(8, 1, col::STONE + 5);
  p.set(8, 0, col::GOLD + 7);
  outline(p, col::INK);
}

void drawRobotSide(const Pen& p, int step) {  // facing right, 20 wide
  // legs
  const int legx[2][2] = {{6, 11}, {8, 9}};
  for (int side = 0; side < 2; side++) {
    int x0 = legx[step][side];
    int lift = step == 0 ? 0 : (side == 0 ? 1 : 0);
    uint8_t shade = side ? col::STONE + 4 : col::STONE + 3;
    p.fill(x0, 19, 3, 4 - lift, shade);
    p.fill(x0, 22 - lift, 5, 2, col::STONE + 2);
    p.fill(x0, 24 - lift, 5, 1, col::STONE + 1);
  }
  // body, longer from the side
  for (int y = 11; y <= 19; y++)
    for (int x = 4; x <= 15; x++) {
      float t = 0.8f - 0.05f * float(x - 4) - 0.03f * float(y - 11);
      p.set(x, y, rampAt(col::ROBOT, 5, t, x, y));
    }
  p.fill(13, 13, 2, 3, col::ROBOT);
  p.set(13, 14, col::GOLD + 6);
  // arm swinging
  int hx = step ? 12 : 8;
  lineAt(p, 9, 13, float(hx), 17, col::STONE + 5);
  lineAt(p, 10, 13, float(hx + 1), 17, col::STONE + 5);
  p.fill(hx, 18, 3, 1, col::STONE + 2);
  // head and visor facing right
  for (int y = 2; y <= 10; y++)
    for (int x = 3; x <= 16; x++) {
      float dx = (float(x) + 0.5f - 9.5f) / 6.2f, dy = (float(y) + 0.5f - 7.5f) / 5.6f;
      if (dx * dx + dy * dy > 1.0f) continue;
      p.set(x, y, rampAt(col::ROBOT + 1, 4, 0.7f - 0.4f * dx - 0.3f * dy, x, y));
    }
  p.fill(4, 10, 12, 1, col::ROBOT);
  p.fill(11, 6, 5, 2, col::ICE + 1);
  p.fill(11, 6, 5, 1, col::ICE + 3);
  p.set(14, 7, col::FLAME + 9);
  p.set(8, 1, col::STONE + 5);
  p.set(8, 0, col::GOLD + 7);
  outline(p, col::INK);
}

void drawWalker() {
  drawRobotFront(imagePen(90), false, 0);
  drawRobotFront(imagePen(91), false, 1);
  drawRobotFront(imagePen(92), true, 0);
  drawRobotFront(imagePen(93), true, 1);
  for (int step = 0; step < 2; step++) {
    Pen right = imagePen(96 + step);
    drawRobotSide(right, step);
    mirrorInto(imagePen(94 + step), right);
  }
}

// The rain splash: 160 the drop lands, 161..163 a crown and a widening ring,
// 164 the ring fading.
void drawSplash() {
  Pen f0 = imagePen(160), f1 = imagePen(161), f2 = imagePen(162), f3 = imagePen(163), f4 = imagePen(164);
  auto ring = [](const Pen& p, float rx, float ry, uint8_t c, int gap) {
    for (int a = 0; a < 48; a++) {
      if (gap && a % gap == 0) continue;
      float ang = float(a) * 6.2832f / 48.0f;
      p.set(int(std::lround(7.5f + rx * std::cos(ang))), int(std::lround(6.5f + ry * std::sin(ang))), c);
    }
  };
  // 160: the drop just before it lands
  lineAt(f0, 8, 0, 8, 3, col::RAIN);
  f0.set(8, 4, col::WATER + 3);
  f0.set(7, 6, col::WATER + 2);
  f0.set(8, 6, col::WATER + 3);
  f0.set(9, 6, col::WATER + 2);
  // 161: a small crown
  ring(f1, 2.0f, 1.0f, col::WATER + 2, 0);
  f1.set(6, 4, col::RAIN);
  f1.set(10, 4, col::RAIN);
  f1.set(8, 3, col::WATER + 3);
  // 162: wider, the droplets flying
  ring(f2, 4.0f, 1.6f, col::WATER + 2, 0);
  ring(f2, 2.5f, 0.8f, col::WATER + 1, 0);
  for (auto& d : std::initializer_list<std::pair<int, int>>{{3, 2}, {13, 2}, {6, 1}, {10, 1}}) f2.set(d.first, d.second, col::RAIN);
  // 163: the widest ring, the droplets falling back
  ring(f3, 6.3f, 2.0f, col::WATER + 2, 0);
  ring(f3, 4.5f, 1.2f, col::WATER + 1, 5);
  for (auto& d : std::initializer_list<std::pair<int, int>>{{1, 3}, {15, 3}, {4, 4}, {12, 4}}) f3.set(d.first, d.second, col::WATER + 3);
  // 164: what is left of the ring
  ring(f4, 6.8f, 2.1f, col::WATER + 1, 3);
  f4.set(8, 6, col::WATER + 1);
}

}  // namespace

void drawAnims() {
  drawWatchBombs();
  drawWalker();
  drawSplash();
}
