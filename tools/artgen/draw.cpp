/*
 * Holds the sheets in memory and the tools that paint them. Pens come from layout numbers, colours
 * from rampAt with bayer as its dither threshold, and texture from noise, which takes its lattice
 * values from hashUnit. Nothing here is random, so the same calls give the same pixels. Shapes are
 * drawn through Pen::set, which clips, so they need no bounds tests of their own.
 */
#include <algorithm>
#include <vector>

#include "art.h"

using namespace sheetlayout;

// The extra last sheet is SCRATCH; main encodes only those before it.
uint8_t sheets[NROFSHEETS + 1][SHEET_H][SHEET_W];

Pen imagePen(int index) {
  int i = findImageLayout(index);
  // An unknown number gives a pen of size 0 x 0, which silently drops all drawing.
  if (i < 0) return Pen(RECT{0, 0, 0, 0, 0});
  return Pen(imageRect(imagelayouts[i]));
}

Pen tilePen(int tile) { return Pen(tileRect(tilelayouts[tile])); }

float bayer(int x, int y) {
  static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return (m[y & 3][x & 3] + 0.5f) / 16.0f;
}

uint8_t rampAt(uint8_t base, int n, float t, int x, int y) {
  float v = std::clamp(t, 0.0f, 1.0f) * float(n - 1);
  int k = int(std::floor(v));
  // With n = 8 and t = 0.55, v is 3.85: k is 3 and moves up to 4 on the 14 of 16 positions whose
  // threshold is below 0.85.
  if (k < n - 1 && v - float(k) > bayer(x, y)) k++;
  return uint8_t(base + std::clamp(k, 0, n - 1));
}

uint8_t rampAt(uint8_t base, int n, float t) {
  return uint8_t(base + std::clamp(int(std::lround(std::clamp(t, 0.0f, 1.0f) * float(n - 1))), 0, n - 1));
}

float hashUnit(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  // 24 bits fit a float exactly, so the result cannot round up to 1.
  return float(h & 0xFFFFFF) / float(0x1000000);
}

// Value noise on a lattice of 4-pixel cells, wrapped at the periods.
float noise(float x, float y, int px, int py, uint32_t seed) {
  const float cell = 4.0f;
  // The cells are stretched until a whole number fits the period, or the wrap would show a seam:
  // 11 pixels become 3 cells of about 3.67.
  int cx = std::max(1, int(std::lround(px / cell)));
  int cy = std::max(1, int(std::lround(py / cell)));
  float fx = x / (float(px) / float(cx)), fy = y / (float(py) / float(cy));
  int ix = int(std::floor(fx)), iy = int(std::floor(fy));
  float tx = fx - float(ix), ty = fy - float(iy);
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  auto at = [&](int i, int j) {
    // % keeps the sign in C++, hence the second one: with cx = 4, i = -1 becomes 3. Flames do pass
    // negative coordinates.
    return hashUnit(uint32_t(((i % cx) + cx) % cx), uint32_t(((j % cy) + cy) % cy), seed) * 2 - 1;
  };
  float a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
  float b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
  return a + (b - a) * ty;
}

void discAt(const Pen& p, float cx, float cy, float rx, float ry, uint8_t c) {
  for (int y = int(std::floor(cy - ry)); y <= int(std::ceil(cy + ry)); y++)
    for (int x = int(std::floor(cx - rx)); x <= int(std::ceil(cx + rx)); x++) {
      // Pixels are tested at their centres, so cx = 8 lies between columns 7 and 8. Both radii
      // must be above 0.
      float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
      if (dx * dx + dy * dy <= 1.0f) p.set(x, y, c);
    }
}

void lineAt(const Pen& p, float x0, float y0, float x1, float y1, uint8_t c) {
  // The extra step keeps samples less than a pixel apart, so the line has no gaps, and steps is
  // never 0.
  int steps = int(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1;
  for (int i = 0; i <= steps; i++) {
    float t = steps ? float(i) / float(steps) : 0.0f;
    p.set(int(std::floor(x0 + (x1 - x0) * t)), int(std::floor(y0 + (y1 - y0) * t)), c);
  }
}

void outline(const Pen& p, uint8_t c, bool diagonal) {
  // Marks are collected first; set at once, they would count as drawn and the ring would spread.
  std::vector<std::pair<int, int>> marks;
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      if (p.get(x, y) != 0) continue;
      bool near = p.get(x - 1, y) || p.get(x + 1, y) || p.get(x, y - 1) || p.get(x, y + 1);
      if (diagonal)
        near = near || p.get(x - 1, y - 1) || p.get(x + 1, y - 1) || p.get(x - 1, y + 1) ||
               p.get(x + 1, y + 1);
      if (near) marks.push_back({x, y});
    }
  for (auto [x, y] : marks) p.set(x, y, c);
}

void mirrorInto(const Pen& to, const Pen& from) {
  for (int y = 0; y < to.h; y++)
    for (int x = 0; x < to.w; x++) to.set(x, y, from.get(from.w - 1 - x, y));
}

// Transparent pixels are copied too, so the old picture is fully replaced.
void copyInto(const Pen& to, const Pen& from) {
  for (int y = 0; y < to.h; y++)
    for (int x = 0; x < to.w; x++) to.set(x, y, from.get(x, y));
}

