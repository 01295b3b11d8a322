// TILES1: arena tiles, bombs, flames, items, blocks, the big font, and the
// player poses of a new player.
#include <algorithm>

#include "art.h"

using namespace sheetlayout;

namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// --- Floor -----------------------------------------------------------------
// One flagstone per cell. The joint runs along tile row 7, the line on which
// walls end and figures stand, so each stone is the ground of one cell.
uint8_t floorPixel(int x, int y, float shadow = 0) {
  int sy = (y + 3) % 11;  // 0: the stone's top row, 10: the joint
  if (x == 0 || sy == 10) return uint8_t(col::FLOOR + 1);
  float t = 0.55f + 0.16f * noise(float(x), float(y), 16, 11, 7);
  if (sy == 0) t += 0.25f;
  if (x == 1) t += 0.12f;
  if (sy == 9) t -= 0.22f;
  if (x == 15) t -= 0.14f;
  t -= shadow;
  return rampAt(col::FLOOR + 1, 7, t, x, y);
}

// Ground rows under a raised part: the floor, shadowed near the wall.
void groundRows(const Pen& p, int first, int count) {
  for (int k = 0; k < count; k++)
    for (int x = 0; x < 16; x++) {
      int fy = 11 - count + k;  // the floor row this ground row shows
      float shadow = k == 0 ? 0.35f : k == 1 ? 0.2f : 0.05f;
      p.set(x, first + k, floorPixel(x, fy, shadow));
    }
}

void drawFloor() {
  Pen p = tilePen(0);
  for (int y = 0; y < 11; y++)
    for (int x = 0; x < 16; x++) p.set(x, y, floorPixel(x, y));
}

// --- Walls -------------------------------------------------------------------
// A raised tile: rows 0..9 are the top face, rows 10..15 the front face (the
// six rows the dark mode shades), then the ground rows.
constexpr int TOPROWS = 10;

void drawStoneWall(const Pen& p, int top) {
  // top face: a slab with an inset panel
  for (int y = 0; y < top; y++)
    for (int x = 0; x < 16; x++) {
      float t = 0.72f + 0.06f * noise(float(x), float(y), 16, 12, 3);
      bool inner = x >= 3 && x <= 12 && y >= 2 && y <= top - 3;
      if (inner) t -= 0.08f;
      if (inner && (x == 3 || y == 2)) t -= 0.16f;
      if (inner && (x == 12 || y == top - 3)) t += 0.12f;
      if (y == 0) t = 1.0f;
      if (x == 0 && y > 0) t = 0.9f;
      if (x == 15 && y > 0) t = 0.5f;
      if (y == top - 1) t = 0.45f;
      p.set(x, y, rampAt(col::STONE, 8, t, x, y));
    }
  // front face
  for (int y = top; y < top + 6; y++)
    for (int x = 0; x < 16; x++) {
      int k = y - top;
      float t = 0.42f - 0.05f * float(k) + 0.05f * noise(float(x), float(y), 16, 8, 4);
      if (x == 0) t += 0.1f;
      if (x == 15) t -= 0.12f;
      if (k == 5) t = 0.08f;
      p.set(x, y, rampAt(col::STONE, 8, t, x, y));
    }
}

}  // namespace

void drawBrickWallRaised(const Pen& p, int yo) {
  // top face: bricks laid in courses of 3 rows, seen from above
  for (int y = 0; y < TOPROWS; y++)
    for (int x = 0; x < 16; x++) {
      int course = y / 3;
      int joint = (course % 2) ? 4 : 0;
      bool mortar = y % 3 == 2 || (x + 16 - joint) % 8 == 0;
      float t = mortar ? 0.95f : 0.62f + 0.1f * noise(float(x), float(y), 16, 12, 11);
      if (!mortar && y % 3 == 0) t += 0.12f;
      if (y == 0) t = 1.0f;
      if (y == TOPROWS - 1) t = 0.5f;
      if (x == 15 && !mortar) t -= 0.15f;
      p.set(x, y + yo, rampAt(col::BRICK, 8, t, x, y));
    }
  // front face: two courses
  for (int y = TOPROWS; y < TOPROWS + 6; y++)
    for (int x = 0; x < 16; x++) {
      int k = y - TOPROWS;
      int joint = k >= 3 ? 4 : 0;
      bool mortar = k == 0 || k == 3 || (x + 16 - joint) % 8 == 0;
      float t = mortar ? 0.62f : 0.38f + 0.08f * noise(float(x), float(y), 16, 8, 12);
      if (!mortar && (k == 1 || k == 4)) t += 0.08f;
      if (k == 5) t -= 0.12f;
      p.set(x, y + yo, rampAt(col::BRICK, 8, t, x, y));
    }
}

namespace {

// The arena border: the top of a wall running down the side, one slab per
// cell; the same tile stands left and right, so it is symmetric.
uint8_t borderPixel(int x, int y) {
  int sy = y % 11;
  float t = 0.72f + 0.06f * noise(float(x), float(y), 16, 11, 21);
  if (x >= 4 && x <= 11 && sy >= 3 && sy <= 8) t -= 0.08f;
  if (sy == 0) t = 0.55f;
  if (sy == 1) t = 0.95f;
  if (x == 0 || x == 15) t = 0.3f;
  if (x == 1 || x == 14) t = 0.88f;
  return rampAt(col::STONE, 8, t, x, y);
}

void drawBorder() {
  Pen p = tilePen(10);
  for (int y = 0; y < 12; y++)
    for (int x = 0; x < 16; x++) p.set(x, y, borderPixel(x, y));
}

// Bottom corners: the border's slab comes down one row above the bottom
// wall's top and ends in the same front face.
void drawCorner() {
  Pen p = tilePen(9);
  for (int y = 0; y < 11; y++)
    for (int x = 0; x < 16; x++) p.set(x, y, borderPixel(x, y + 1));
  for (int x = 0; x < 16; x++) p.set(x, 10, rampAt(col::STONE, 8, x == 0 || x == 15 ? 0.3f : 0.45f, x, 10));
  Pen front(RECT{p.rect.sheet, p.rect.x, int16_t(p.rect.y + 1), 16, 16});
  for (int y = TOPROWS; y < TOPROWS + 6; y++)
    for (int x = 0; x < 16; x++) {
      int k = y - TOPROWS;
      float t = 0.42f - 0.05f * float(k) + 0.05f * noise(float(x), float(y), 16, 8, 4);
      if (x == 0) t += 0.1f;
      if (x == 15) t -= 0.12f;
      if (k == 5) t = 0.08f;
      front.set(x, y, rampAt(col::STONE, 8, t, x, y));
    }
  groundRows(p, 17, 4);
}

// Barrier runs: steel panels; the first and last cells carry hazard stripes.
void drawSteel(const Pen& p, int cap) {  // cap: -1 left end, 1 right end, 0 inside
  for (int y = 0; y < TOPROWS; y++)
    for (int x = 0; x < 16; x++) {
      float t = 0.7f + 0.05f * noise(float(x), float(y), 16, 10, 31);
      if (y == 4 || y == 5) t -= 0.1f;  // a groove along the run
      if (y == 3) t += 0.12f;
      if (y == 0) t = 1.0f;
      if (y == TOPROWS - 1) t = 0.45f;
      if (cap < 0 && x == 0) t = 0.9f;
      if (cap > 0 && x == 15) t = 0.35f;
      p.set(x, y, rampAt(col::STEEL, 8, t, x, y));
    }
  for (int y = TOPROWS; y < TOPROWS + 6; y++)
    for (int x = 0; x < 16; x++) {
      int k = y - TOPROWS;
      bool stripe = cap != 0 && k >= 1 && k <= 4 && (cap < 0 ? x <= 7 : x >= 8);
      uint8_t c;
      if (stripe)
        c = ((x + k) / 2) % 2 ? uint8_t(col::GOLD + 5 - (k > 2)) : uint8_t(col::BOMB + 1);
      else {
        float t = 0.4f - 0.05f * float(k);
        if (k == 0) t = 0.55f;
        if (k == 5) t = 0.08f;
        c = rampAt(col::STEEL, 8, t, x, y);
      }
      p.set(x, y, c);
    }
  // rivets at the corners of the top face
  for (int rx : {2, 13})
    for (int ry : {1, 7}) {
      p.set(rx, ry, col::STEEL + 7);
      p.set(rx + 1, ry + 1, col::STEEL + 2);
    }
  if (cap == 0) {
    p.set(7, 12, col::STEEL + 6);
    p.set(8, 13, col::STEEL + 1);
  }
}

// Spare raised tiles for other maps: things standing on the floor.
void drawSpareTiles() {
  for (int t : {3, 4, 5, 6, 8}) {
    Pen p = tilePen(t);
    groundRows(p, 16, 4);
  }
  // 3: a bush
  {
    Pen p = tilePen(3);
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) {
        float dx = (float(x) - 7.5f) / 7.6f, dy = (float(y) - 8.5f) / 7.6f;
        float r = dx * dx + dy * dy + 0.25f * noise(float(x), float(y), 16, 16, 41);
        if (r > 1.0f) continue;
        float t = 0.75f - 0.5f * (dx + dy) * 0.5f - 0.35f * r + 0.25f * noise(float(x) * 2, float(y) * 2, 32, 32, 42);
        p.set(x, y, rampAt(col::LEAF, 4, t, x, y));
      }
    outline(p, col::INK);
  }
  // 4: a barrel
  {
    Pen p = tilePen(4);
    for (int y = 2; y < 16; y++)
      for (int x = 2; x < 14; x++) {
        float dx = (float(x) - 7.5f) / 6.0f;
        float t = 0.75f - 0.6f * dx * dx - 0.25f * dx;
        if (y == 5 || y == 12) t = 0.15f;  // hoops
        p.set(x, y, rampAt(col::BROWN, 5, t, x, y));
      }
    discAt(p, 8.0f, 3.0f, 6.0f, 2.2f, col::BROWN + 4);
    discAt(p, 8.0f, 3.0f, 4.5f, 1.4f, col::BROWN + 2);
    outline(p, col::INK);
  }
  // 5: a rock
  {
    Pen p = tilePen(5);
    for (int y = 3; y < 16; y++)
      for (int x = 0; x < 16; x++) {
        float dx = (float(x) - 7.5f) / 7.5f, dy = (float(y) - 10.5f) / 7.0f;
        float r = dx * dx + dy * dy + 0.2f * noise(float(x), float(y), 16, 16, 51);
        if (r > 1.0f || y > 15) continue;
        float t = 0.8f - 0.4f * (dx + dy) - 0.3f * r;
        p.set(x, y, rampAt(col::STONE + 1, 6, t, x, y));
      }
    outline(p, col::INK);
  }
  // 6: a column
  {
    Pen p = tilePen(6);
    for (int y = 0; y < 16; y++)
      for (int x = 3; x < 13; x++) {
        float dx = (float(x) - 7.5f) / 5.0f;
        float t = 0.8f - 0.5f * dx * dx - 0.3f * dx;
        if (y <= 2 || y >= 14) t += 0.1f;
        p.set(x, y, rampAt(col::STONE + 2, 6, t, x, y));
      }
    for (int x = 2; x < 14; x++) {
      p.set(x, 0, col::STONE + 7);
      p.set(x, 15, col::STONE + 2);
    }
    outline(p, col::INK);
  }
  // 7: a mossy stone wall (solid)
  {
    Pen p = tilePen(7);
    drawStoneWall(p, TOPROWS);
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++)
        if (noise(float(x) * 1.5f, float(y) * 1.5f, 24, 24, 71) > 0.25f)
          p.set(x, y, rampAt(col::LEAF, 3, 0.3f + 0.4f * noise(float(x), float(y), 16, 16, 72), x, y));
    groundRows(p, 16, 4);
  }
  // 8: a wooden crate
  {
    Pen p = tilePen(8);
    for (int y = 2; y < 16; y++)
      for (int x = 2; x < 14; x++) {
        bool topface = y < 7;
        float t = topface ? 0.8f : 0.45f;
        if (x == 2 || x == 13 || y == 2 || y == 6 || y == 15) t -= 0.3f;
        if (!topface && (x + 7 == y || x + y == 22)) t -= 0.2f;  // braces
        t += 0.08f * noise(float(x), float(y), 16, 16, 81);
        p.set(x, y, rampAt(col::BROWN, 5, t, x, y));
      }
    outline(p, col::INK);
  }
}

void drawWalls() {
  Pen wall = tilePen(1);
  drawStoneWall(wall, TOPROWS);
  groundRows(wall, 16, 4);
  Pen brick = tilePen(2);
  drawBrickWallRaised(brick, 0);
  groundRows(brick, 16, 4);
  for (auto [tile, cap] : {std::pair{11, -1}, std::pair{13, 1}, std::pair{14, 0}}) {
    Pen p = tilePen(tile);
    drawSteel(p, cap);
    groundRows(p, 16, 4);
  }
}

// --- Bombs -----------------------------------------------------------------
void shadeBall(const Pen& p, float cx, float cy, float rx, float ry, uint8_t base, int n) {
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
      float r2 = dx * dx + dy * dy;
      if (r2 > 1.0f) continue;
      float dz = std::sqrt(1.0f - r2);
      float light = clamp01(-0.45f * dx - 0.55f * dy + 0.7f * dz);
      p.set(x, y, rampAt(base, n, light * 1.05f - 0.05f, x, y));
      float hx = dx + 0.38f, hy = dy + 0.45f;
      if (hx * hx + hy * hy < 0.05f) p.set(x, y, col::WHITE);
    }
}

// The normal bomb swells through images 1, 5, 6, 7; its fuse spark flickers.
void drawBombs() {
  const int idx[4] = {1, 5, 6, 7};
  for (int k = 0; k < 4; k++) {
    Pen p = imagePen(idx[k]);
    float rx = 5.6f + 0.45f * float(k), ry = 5.0f + 0.22f * float(k);
    float cy = 13.6f - ry;
    shadeBall(p, 7.8f, cy, rx, ry, col::BOMB, 6);
    // the nozzle and the fuse
    int ny = int(cy - ry) - 1;
    p.fill(7, ny, 3, 2, col::BOMB + 4);
    p.set(7, ny, col::BOMB + 5);
    lineAt(p, 9.5f, float(ny) - 0.5f, 11.5f, float(ny) - 2.5f, col::BROWN + 3);
    outline(p, col::INK);
    // spark at the fuse's tip, in colours that stay bright
    int sx = 12, sy = std::max(0, ny - 3);
    p.set(sx, sy, col::FLAME + (k % 2 ? 0 : 2));
    const int rays[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int r = 0; r < 4; r++)
      if ((r + k) % 2 == 0 || k == 3) p.set(sx + rays[r][0], sy + rays[r][1], col::FLAME + 4 + (r % 2) * 3);
    if (k >= 2) {
      p.set(sx + 2, sy - 1, col::FLAME + 6);
      p.set(sx - 2, sy + 1, col::FLAME + 8);
    }
  }
}

// The remote-control bomb: red, with an aerial whose lamp pulses through
// images 60 to 64 (65 shows it dark).
void drawRemoteBombs() {
  for (int k = 0; k < 6; k++) {
    Pen p = imagePen(60 + k);
    shadeBall(p, 7.8f, 8.3f, 6.0f, 5.4f, col::RED, 6);
    // a band with a little dish
    for (int x = 0; x < 16; x++)
      for (int y = 7; y <= 8; y++)
        if (p.get(x, y)) p.set(x, y, rampAt(col::STONE + 3, 4, 0.8f - float(x) / 16.0f, x, y));
    p.fill(7, 2, 2, 1, col::STONE + 5);
    lineAt(p, 8, 1, 8, 0, col::STONE + 6);
    lineAt(p, 9, 1, 11, 0, col::STONE + 6);
    outline(p, col::INK);
    const uint8_t lamp[6] = {uint8_t(col::RED + 2), uint8_t(col::RED + 4), uint8_t(col::FLAME + 9),
                             uint8_t(col::FLAME + 5), uint8_t(col::FLAME + 1), uint8_t(col::RED + 1)};
    p.set(12, 0, lamp[k]);
    p.set(12, 1, k >= 3 && k <= 4 ? lamp[k] : col::INK);
    if (k == 4) {
      p.set(13, 0, col::FLAME + 6);
      p.set(11, 1, col::FLAME + 8);
    }
  }
}

// --- Blocks ----------------------------------------------------------------
// A block of ice: a lit top face and a front through which the floor shows in
// grey (pixel 255).
void drawBlockBase(const Pen& p) {
  for (int y = 1; y < 12; y++)
    for (int x = 1; x < 15; x++) {
      uint8_t c;
      if (y == 1 || x == 1 || x == 14 || y == 11) {
        c = y <= 5 ? col::ICE + 1 : col::ICE;  // edges
      } else if (y < 5) {
        float t = 0.8f - 0.04f * float(x) + 0.15f * float(y == 2);
        c = rampAt(col::ICE + 1, 5, t, x, y);
      } else if (y == 5) {
        c = col::ICE + 5;
      } else {
        c = BLOCK_SEETHROUGH;
        if ((x + y) % 9 == 0 || (x + y) % 9 == 1) c = col::ICE + 3;  // glints
      }
      p.set(x, y, c);
    }
  p.set(1, 1, 0);
  p.set(14, 1, 0);
}

void drawBlocks() {
  Pen whole = imagePen(66), cracked = imagePen(67), broken = imagePen(68);
  drawBlockBase(whole);
  drawBlockBase(cracked);
  const int crack[][2] = {{4, 0}, {5, 1}, {5, 2}, {6, 3}, {7, 4}, {7, 5}, {6, 6}, {6, 7}, {7, 8},
                          {8, 9}, {8, 10}, {9, 11}, {8, 6}, {9, 6}, {10, 7}, {11, 7}, {12, 8},
                          {4, 7}, {3, 8}, {10, 2}, {11, 3}, {12, 3}};
  for (auto& c : crack) cracked.set(c[0], c[1], col::ICE);
  // broken: shards on the floor
  const float shards[][4] = {{3.5f, 9.5f, 3.0f, 2.0f}, {9.5f, 10.0f, 3.5f, 1.8f}, {6.5f, 7.5f, 2.2f, 1.6f},
                             {13.0f, 8.5f, 1.6f, 1.4f}};
  for (auto& s : shards) discAt(broken, s[0], s[1], s[2], s[3], col::ICE + 2);
  for (int y = 0; y < 12; y++)
    for (int x = 0; x < 16; x++)
      if (broken.get(x, y)) {
        bool top = !broken.get(x, y - 1);
        broken.set(x, y, top ? col::ICE + 4 : ((x + y) % 3 ? BLOCK_SEETHROUGH : col::ICE + 1));
      }
  outline(broken, col::ICE);
}

// --- Flames ----------------------------------------------------------------
// The cross is one pattern in coordinates relative to the centre segment's
// top left: the arms repeat every two segments (32 columns, 22 rows), so
// neighbouring segments of the same frame always join.
float flameNoise(float a, float b, int period, int frame) {
  return noise(a, b, period, 16, 100 + uint32_t(frame)) * 0.7f +
         noise(a * 2, b * 2, period * 2, 32, 200 + uint32_t(frame)) * 0.3f;
}

float bandIntensity(float across, float along, int period, int frame) {
  float d = std::fabs(across + 0.5f - 8.0f) / 8.0f;
  float n = flameNoise(along, across, period, frame);
  float v = 1.08f - std::pow(d, 1.3f) * 1.05f + 0.42f * n * (0.3f + d);
  if (frame == 0) v = v * 0.78f - 0.04f;  // first and last frame: a lower flame
  return v;
}

uint8_t flameColour(float v, int x, int y) {
  float t = clamp01(v);
  return rampAt(col::FLAME, col::NROFFLAMECOLOURS, 1.0f - t, x, y);
}

// Images of the 13 flame kinds at one frame.
void drawFlameKind(int kind, int frame) {
  Pen p = imagePen(flamesegmentimages[kind][frame]);
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      float v = -1;
      // position relative to the centre's top left
      switch (kind) {
        case FLAME_CENTRE: {
          float h = bandIntensity(float(y), float(x), 32, frame);
          float vv = bandIntensity(float(x), float(y), 22, frame);
          float r = std::hypot(float(x) - 7.5f, float(y) - 7.5f);
          v = std::max(h, vv) + 0.3f * std::max(0.0f, 1.0f - r / 7.0f);
          break;
        }
        case FLAME_UP_A: v = bandIntensity(float(x), float(y - 11), 22, frame); break;
        case FLAME_UP_B: v = bandIntensity(float(x), float(y - 22), 22, frame); break;
        case FLAME_DOWN_A: v = bandIntensity(float(x), float(y + 14), 22, frame); break;
        case FLAME_DOWN_B: v = bandIntensity(float(x), float(y + 25), 22, frame); break;
        case FLAME_LEFT_A: v = bandIntensity(float(y), float(x - 16), 32, frame); break;
        case FLAME_LEFT_B: v = bandIntensity(float(y), float(x - 32), 32, frame); break;
        case FLAME_RIGHT_A: v = bandIntensity(float(y), float(x + 16), 32, frame); break;
        case FLAME_RIGHT_B: v = bandIntensity(float(y), float(x + 32), 32, frame); break;
        default: {
          // ends: full width at the joint, rounding off to a tip
          bool vertical = kind == FLAME_UP_END || kind == FLAME_DOWN_END;
          float u, across, along;
          int length;
          if (vertical) {
            length = 11;
            u = kind == FLAME_UP_END ? float(10 - y) : float(y);
            across = float(x);
            along = kind == FLAME_UP_END ? float(y - 11) : float(y + 14);
          } else {
            length = 16;
            u = kind == FLAME_LEFT_END ? float(15 - x) : float(x);
            across = float(y);
            along = kind == FLAME_LEFT_END ? float(x - 16) : float(x + 16);
          }
          float start = vertical ? 2.0f : 4.0f, reach = float(length) - start - 0.2f;
          float a = (across + 0.5f - 8.0f) / 8.0f;
          float b = std::max(0.0f, (u + 0.5f - start) / reach);
          float tongue = 0.18f * flameNoise(along, across, vertical ? 22 : 32, frame + 7);
          float shape = a * a + b * b * 1.15f + tongue;
          if (frame == 0) shape += 0.15f * b;
          if (shape > 1.0f) continue;
          v = bandIntensity(across, along, vertical ? 22 : 32, frame) - 0.45f * b - 0.25f * (shape > 0.8f);
          v = std::max(v, 0.02f);
        }
      }
      if (v < -0.5f) continue;
      p.set(x, y, flameColour(v, x + p.rect.x, y + p.rect.y));
    }
}

void drawFlames() {
  for (int kind = 0; kind < NROFFLAMEKINDS; kind++)
    for (int frame = 0; frame < 3; frame++) drawFlameKind(kind, frame);
}

// --- Items -----------------------------------------------------------------
// One gem for every item type; through the 15 images a glint sweeps across it
// and a star flares up, so the ping-pong of `itemanim` makes it twinkle.
void drawItems() {
  const int idx[15] = {50, 51, 52, 53, 54, 55, 56, 57, 150, 151, 152, 153, 154, 155, 156};
  for (int f = 0; f < 15; f++) {
    Pen p = imagePen(idx[f]);
    float t = float(f) / 14.0f;
    // shadow on the floor
    discAt(p, 8.0f, 14.6f, 5.0f, 1.3f, col::FLOOR);
    // the gem: a cut diamond, crown rows 4..7, pavilion down to row 14
    for (int y = 4; y < 15; y++)
      for (int x = 1; x < 15; x++) {
        float dx = float(x) + 0.5f - 8.0f;
        float half = y < 7 ? 3.0f + float(y - 4) * 1.5f : y == 7 ? 6.5f : 6.5f * float(14 - y) / 7.0f + 0.3f;
        if (std::fabs(dx) > half) continue;
        float facet;
        if (y == 4) facet = 0.95f;                                  // the table
        else if (y < 7) facet = std::fabs(dx) < 2.0f ? 0.85f : dx < 0 ? 0.7f : 0.5f;
        else if (y == 7) facet = 0.9f;                              // the girdle
        else facet = std::fabs(dx) < 1.0f ? 0.62f : dx < 0 ? (std::fabs(dx) > half * 0.5f ? 0.55f : 0.75f)
                                                              : (std::fabs(dx) > half * 0.5f ? 0.2f : 0.38f);
        float glint = 1.0f - std::fabs(dx - (-6.0f + 12.0f * t)) / 2.0f;
        if (glint > 0) facet += 0.5f * glint;
        p.set(x, y, rampAt(col::GOLD + 1, 7, facet, x, y));
      }
    outline(p, col::INK);
    // the star, bright in every light
    float s = 1.0f + 4.0f * std::sin(3.14159f * t);
    float cx = 11.5f, cy = 3.5f;
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) {
        float dx = std::fabs(float(x) + 0.5f - cx), dy = std::fabs(float(y) + 0.5f - cy);
        float ray = std::min(dx, dy);
        float len = std::max(dx, dy);
        if (ray < 0.6f && len < s) p.set(x, y, col::FLAME + (len < s * 0.4f ? 0 : len < s * 0.7f ? 2 : 4));
        else if (dx < 1.2f && dy < 1.2f && s > 2.5f) p.set(x, y, col::FLAME + 1);
      }
  }
}

// --- Big font ---------------------------------------------------------------
// The 5 x 7 letters doubled, the steps of diagonals and round shapes filled in
// by the Scale2x rule (its other half, which cuts convex corners, would turn
// the D into an O), filled with a yellow to orange fade and outlined.
void drawBigFont(const PIXELFONT& font) {
  for (int g = 0; g < BIGFONT_NROFGLYPHS; g++) {
    char c = bigfontchars[g];
    if (c == ' ') continue;
    const GLYPHBITMAP* b = font.find(std::string(1, c));
    Pen p(bigFontGlyph(g));
    int w2 = b->width * 2, ox = (16 - w2) / 2, oy = 1;
    for (int y = 0; y < b->height; y++)
      for (int x = 0; x < b->width; x++) {
        bool P = b->at(x, y), A = b->at(x, y - 1), B = b->at(x + 1, y), C = b->at(x - 1, y), D = b->at(x, y + 1);
        bool e[4] = {P || (C && A && !D && !B), P || (A && B && !C && !D), P || (D && C && !B && !A),
                     P || (B && D && !A && !C)};
        for (int k = 0; k < 4; k++)
          if (e[k]) {
            int px = ox + 2 * x + (k & 1), py = oy + 2 * y + (k >> 1);
            uint8_t fill = py <= 3 ? col::TEXTWHITE : py <= 6 ? col::TEXTPALE : py <= 10 ? col::TEXTYELLOW : col::TEXTORANGE;
            p.set(px, py, fill);
          }
      }
    outline(p, col::TEXTINK, true);
  }
}

// --- Tile 12 ----------------------------------------------------------------
// The block cell is floor with a block object on it in the game; its own
// picture shows just that, for anyone who draws the tile.
void drawBlockTile() {
  Pen t = tilePen(12), block = imagePen(66);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 16; x++) t.set(x, y, floorPixel(x, ((y - 9) % 11 + 11) % 11));
  for (int y = 0; y < 12; y++)
    for (int x = 0; x < 16; x++) {
      uint8_t v = block.get(x, y);
      if (v == BLOCK_SEETHROUGH) t.set(x, y + 2, col::GREY + 3 + (x + y) % 2);
      else if (v) t.set(x, y + 2, v);
    }
}

}  // namespace

void shrinkFigure(const Pen& to, const Pen& from, int droprow) {
  for (int y = 0; y < to.h; y++)
    for (int x = 0; x < to.w; x++) to.set(x, y, from.get(x, y < droprow ? y : y + 1));
}

void drawTiles1(const PIXELFONT& font) {
  drawFloor();
  drawWalls();
  drawBorder();
  drawCorner();
  drawSpareTiles();
  drawBombs();
  drawRemoteBombs();
  drawBlocks();
  drawBlockTile();
  drawFlames();
  drawItems();
  drawBigFont(font);
  // A new player's first image and the spare poses, 24 rows high.
  struct POSE {
    int index;
    FACING facing;
    bool cheer;
  };
  for (POSE pose : {POSE{0, FACE_DOWN, false}, POSE{2, FACE_UP, false}, POSE{3, FACE_RIGHT, false},
                    POSE{4, FACE_LEFT, false}, POSE{8, FACE_DOWN, true}}) {
    bool side = pose.facing == FACE_LEFT || pose.facing == FACE_RIGHT;
    Pen scratch(scratchRect(side ? 18 : 16, 25));
    scratch.clear();
    drawPlayer(scratch, pose.facing, 0, false, pose.cheer);
    Pen to = imagePen(pose.index);
    // the side views are 18 wide; keep the body, drop the cap's brim side
    Pen from(RECT{SCRATCH, int16_t(pose.facing == FACE_LEFT ? 2 : 0), 0, 16, 25});
    shrinkFigure(to, from, 14);
  }
}
