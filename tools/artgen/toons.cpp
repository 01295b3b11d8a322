// TOONS: the player figure standing and walking in four directions, and the
// crumbling wall.
#include <algorithm>

#include "art.h"

using namespace sheetlayout;

namespace {

constexpr float PI = 3.14159265f;

// Stamps discs of radius r along the line, about two to a pixel, so that no gaps show. The added 1
// keeps steps above zero: a line of no length still divides safely and leaves one round dot. A
// length of 4.2 gives ceil(8.4) + 1 = 10 steps, hence 11 discs.
void stroke(const Pen& p, float x0, float y0, float x1, float y1, float r, uint8_t c) {
  int steps = int(std::ceil(std::hypot(x1 - x0, y1 - y0) * 2)) + 1;
  for (int i = 0; i <= steps; i++) {
    float t = float(i) / float(steps);
    discAt(p, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, r, r, c);
  }
}

// Shaded ellipse, lit from the upper left.
void blob(const Pen& p, float cx, float cy, float rx, float ry, uint8_t base, int n, float bias = 0,
          int maxrow = 99) {
  // The bounds are a pixel generous because int() cuts towards zero; the ellipse test below
  // decides what is really drawn. maxrow is inclusive and cuts the shape off flat, which is how
  // the caps get a straight lower edge.
  for (int y = int(cy - ry - 1); y <= int(cy + ry + 1) && y <= maxrow; y++)
    for (int x = int(cx - rx - 1); x <= int(cx + rx + 1); x++) {
      float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
      if (dx * dx + dy * dy > 1.0f) continue;
      // Brightness along the ramp: 0.62 in the middle, 0.97 at the left edge and 0.27 at the
      // right, 0.92 at the top and 0.32 at the bottom. bias shifts the whole ellipse.
      float t = 0.62f - 0.35f * dx - 0.3f * dy + bias;
      p.set(x, y, rampAt(base, n, t, x, y));
    }
}

// --- Front and back ---------------------------------------------------------
void drawFrontBack(const Pen& p, bool back, float phase, bool walking, bool cheer) {
  // Walking towards or away from the viewer: the swinging foot lifts, the
  // foot in front sits a row lower than the one behind, the arms swing
  // against the legs.
  float s = walking ? std::sin(2 * PI * phase) : 0.0f, co = walking ? std::cos(2 * PI * phase) : 0.0f;
  // Side 0 lifts in the first half of the cycle and side 1 in the second, by two rows at most. At
  // phase 0.25, s is 1 and lift is {2, 0}. A standing figure has s = co = 0, so lift, fwd and
  // swing are all zero.
  int lift[2] = {int(std::lround(1.8f * std::max(0.0f, s))), int(std::lround(1.8f * std::max(0.0f, -s)))};
  int fwd[2] = {int(std::lround(0.8f * co)), int(std::lround(-0.8f * co))};
  // The body rises a row while a foot is well off the ground. With eight frames the sine is 0 or
  // at least 0.707 in size, so the 0.7 limit lifts six frames and leaves phases 0 and 0.5 low.
  int bob = walking && std::fabs(s) > 0.7f ? -1 : 0;
  float c = float(p.w) / 2.0f;  // centre line
  // legs and boots
  for (int side = 0; side < 2; side++) {
    int x0 = side ? int(c) + 1 : int(c) - 4;
    // The boot's top row. The trouser leg is then filled from the hip down to it, so it stretches
    // or shrinks with the step. At phase 0 side 0 has by = 22, which puts its sole on row 24, and
    // side 1 has by = 20.
    int by = 21 - lift[side] + fwd[side];
    p.fill(x0, 18 + bob, 3, by - 18 - bob, col::SUIT + 1);
    // The boot is one pixel wider than the leg, and the extra pixel goes to the outer side:
    // columns 3 to 6 and 9 to 12 on a pen 16 wide.
    int bx = x0 - (side ? 0 : 1);
    p.fill(bx, by, 4, 3, col::BROWN + 2);
    p.fill(bx, by, 4, 1, col::BROWN + 3);
    p.fill(bx, by + 2, 4, 1, col::BROWN + 1);
  }
  // torso: overalls
  for (int y = 12; y <= 18; y++)
    for (int x = int(c) - 5; x < int(c) + 5; x++) {
      // Falls from 0.7 at the top left to about 0 at the bottom right. It is taken from x and y
      // without bob, so the shading moves with the body instead of sliding over it.
      float t = 0.7f - 0.06f * (float(x) - c + 5) - 0.03f * float(y - 12);
      p.set(x, y + bob, rampAt(col::SUIT + 1, 6, t, x, y));
    }
  if (!back) {
    p.fill(int(c) - 3, 13 + bob, 6, 4, col::SUIT + 5);
    p.set(int(c) - 3, 13 + bob, col::GOLD + 6);
    p.set(int(c) + 2, 13 + bob, col::GOLD + 6);
  } else {
    p.fill(int(c) - 3, 12 + bob, 1, 4, col::SUIT + 4);  // braces
    p.fill(int(c) + 2, 12 + bob, 1, 4, col::SUIT + 4);
  }
  p.fill(int(c) - 5, 17 + bob, 10, 1, col::SUIT);  // belt line
  // arms
  for (int side = 0; side < 2; side++) {
    int x0 = side ? int(c) + 5 : int(c) - 7;
    // Raised arms replace the swinging ones: sleeves on rows 6 to 12, hands on rows 4 and 5. Head
    // and cap are drawn afterwards, so the cap's sides lie over the inner column of the hands.
    if (cheer) {
      p.fill(x0, 6 + bob, 2, 7, col::SUIT + 3);
      p.fill(x0, 4 + bob, 2, 2, col::SKIN + 3);
      continue;
    }
    // Side 0 has the shorter arm while its foot is the lower one, and side 1 the reverse. The
    // sleeve is 3 to 5 rows long and the hand hangs from its end, so both lines below must use the
    // same swing.
    int swing = walking ? int(std::lround((side ? 1.0f : -1.0f) * co)) : 0;
    p.fill(x0, 12 + bob, 2, 4 + swing, col::SUIT + (side ? 2 : 3));
    p.fill(x0, 16 + swing + bob, 2, 2, col::SKIN + 3);
  }
  // head
  blob(p, c, 7.2f + float(bob), 5.4f, 4.9f, col::SKIN, 6, 0.1f);
  if (back) {
    // Painted over the skin of the head laid just before; the neck then has to be put back on top
    // of the hair.
    blob(p, c, 7.0f + float(bob), 5.4f, 4.7f, col::BROWN, 4, 0.0f);  // hair
    p.fill(int(c) - 2, 11 + bob, 4, 1, col::SKIN + 2);             // neck
  }
  // cap
  blob(p, c, 5.2f + float(bob), 5.9f, 4.4f, col::RED + 1, 6, 0.1f, 5 + bob);
  if (!back) {
    for (int x = int(c) - 6; x < int(c) + 6; x++) p.set(x, 6 + bob, x < int(c) ? col::RED + 2 : col::RED + 1);
  } else {
    for (int x = int(c) - 5; x < int(c) + 5; x++) p.set(x, 6 + bob, col::RED + 1);
  }
  p.set(int(c) - 1, 1 + bob, col::WHITE);
  p.set(int(c), 1 + bob, col::GOLD + 7);
  p.set(int(c) - 1, 3 + bob, col::RED + 5);
  if (!back) {
    // face
    for (int e : {-3, 2}) {
      p.set(int(c) + e, 8 + bob, col::INK);
      p.set(int(c) + e, 9 + bob, col::INK);
      p.set(int(c) + e + 1, 8 + bob, col::WHITE);
    }
    p.set(int(c) - 1, 10 + bob, col::RED + 3);
    p.set(int(c), 10 + bob, col::RED + 3);
    p.set(int(c) - 4, 10 + bob, col::SKIN + 5);
    p.set(int(c) + 3, 10 + bob, col::SKIN + 5);
  }
  // Comes last, when the silhouette is complete; a part added later would lie over the ink.
  outline(p, col::INK);
}

// --- Side, facing right -------------------------------------------------------
void drawSide(const Pen& p, float phase, bool walking) {
  // Greatest swing of a leg from the vertical in radians, about 35 degrees. The arms take nine
  // tenths of it.
  const float A = 0.62f;
  float ph = 2 * PI * phase;
  float s = walking ? std::sin(ph) : 0.0f, co = walking ? std::cos(ph) : 0.0f;
  // Here the body is high while the legs pass each other and low while they are spread. Of the
  // eleven walking frames, numbers 0, 5 and 6 are raised.
  int bob = walking && std::fabs(s) < 0.4f ? -1 : 0;
  float hipx = 8.0f, hipy = 18.0f + float(bob);
  // one leg: angle from the vertical, lifted while it swings forward
  auto leg = [&](float angle, float lift, bool far) {
    // The leg is 4.2 long, but the ankle is held at 21.5 or above so that a straight leg does not
    // sink into the ground: standing, 18 + 4.2 = 22.2 becomes 21.5. The lift comes off after that
    // limit, or it would be partly swallowed.
    float ax = hipx + 4.2f * std::sin(angle), ay = std::min(21.5f, hipy + 4.2f * std::cos(angle)) - lift;
    stroke(p, hipx, hipy, ax, ay, 1.2f, far ? col::SUIT : col::SUIT + 2);
    // The boot starts a pixel behind the ankle and points right, with a sole one pixel longer than
    // the upper. Holding its top to row 22 keeps the sole on row 24 or higher.
    int bx = int(std::lround(ax)) - 1, by = int(std::lround(ay));
    by = std::min(by, 22);
    p.fill(bx, by, 4, 2, far ? col::BROWN + 1 : col::BROWN + 2);
    p.fill(bx, by + 2, 5, 1, far ? col::BROWN : col::BROWN + 1);
    p.set(bx + 3, by, far ? col::BROWN + 2 : col::BROWN + 3);
  };
  // A leg is lifted while its angle grows, that is while it moves forward. The near leg's angle
  // follows s, so its speed follows co; the far leg is the exact opposite. At phase 0 the near
  // foot is 1.6 up and the far one is down.
  float liftA = walking ? 1.6f * std::max(0.0f, co) : 0.0f;
  float liftB = walking ? 1.6f * std::max(0.0f, -co) : 0.0f;
  // far arm, far leg
  float armA = -A * 0.9f * s;
  // From here the parts go from far to near: far arm and leg, torso, near leg, head, near arm. The
  // order alone decides what hides what. The minus before the sine sends this hand forward while
  // the far leg goes back.
  stroke(p, 8.0f, 13.0f + float(bob), 8.0f - 4.0f * std::sin(armA), 13.0f + float(bob) + 4.0f * std::cos(armA), 0.9f, col::SUIT);
  leg(-A * s, liftB, true);
  // torso
  for (int y = 12; y <= 18; y++)
    for (int x = 5; x <= 11; x++) {
      float t = 0.72f - 0.05f * float(x - 5) - 0.03f * float(y - 12);
      p.set(x, y + bob, rampAt(col::SUIT + 1, 6, t, x, y));
    }
  p.fill(9, 13 + bob, 3, 4, col::SUIT + 5);  // bib
  p.set(10, 13 + bob, col::GOLD + 6);
  p.fill(5, 17 + bob, 7, 1, col::SUIT);
  // near leg
  leg(A * s, liftA, false);
  // head: the face looks right
  blob(p, 9.0f, 7.6f + float(bob), 4.9f, 4.7f, col::SKIN, 6, 0.15f);
  for (int y = 6; y <= 9; y++) p.set(4, y + bob, col::BROWN + 1);  // hair below the cap
  p.set(5, 6 + bob, col::BROWN + 2);
  p.set(5, 7 + bob, col::BROWN + 1);
  p.set(8, 8 + bob, col::SKIN + 1);  // ear
  p.set(8, 9 + bob, col::SKIN + 2);
  // The head's right edge is at 13.9, so column 14 lies just outside it and the nose stands out
  // from the face.
  p.set(14, 9 + bob, col::SKIN + 3);  // nose
  p.set(14, 10 + bob, col::SKIN + 2);
  // cap with its brim forward
  blob(p, 8.2f, 5.2f + float(bob), 5.4f, 4.2f, col::RED + 1, 6, 0.1f, 5 + bob);
  for (int x = 10; x <= 16; x++) p.set(x, 6 + bob, col::RED + 2);
  for (int x = 12; x <= 17; x++) p.set(x, 5 + bob, col::RED + 3);
  p.set(7, 1 + bob, col::WHITE);
  p.set(6, 3 + bob, col::RED + 5);
  // eye and mouth
  p.set(11, 8 + bob, col::WHITE);
  p.set(12, 8 + bob, col::INK);
  p.set(12, 9 + bob, col::INK);
  p.set(13, 11 + bob, col::RED + 3);
  // near arm, swinging against the near leg
  float armB = A * 0.9f * s;
  // At s = 1 the angle is 0.558 and the hand lands near (5.9, 16.4), behind the body, while the
  // near leg is at its furthest forward.
  float hx = 8.0f - 4.0f * std::sin(armB), hy = 13.0f + float(bob) + 4.0f * std::cos(armB);
  stroke(p, 8.0f, 13.0f + float(bob), hx, hy, 0.9f, col::SUIT + 3);
  p.fill(int(std::lround(hx)) - 1, int(std::lround(hy)), 2, 2, col::SKIN + 3);
  outline(p, col::INK);
}

}  // namespace

// phase counts only when walking is set, and cheer only in the front and back views; drawSide has
// no raised arms. Phase 0 to 1 is one full cycle of two steps.
void drawPlayer(const Pen& p, FACING facing, float phase, bool walking, bool cheer) {
  switch (facing) {
    case FACE_DOWN: drawFrontBack(p, false, phase, walking, cheer); break;
    case FACE_UP: drawFrontBack(p, true, phase, walking, cheer); break;
    case FACE_RIGHT: drawSide(p, phase, walking); break;
    case FACE_LEFT: {
      // The left view is the right view mirrored, so there is one side figure to maintain. The
      // scratch area is used again by later calls and must be cleared first, or the previous
      // frame's limbs would show through.
      Pen scratch(RECT{SCRATCH, 100, 100, p.rect.width, p.rect.height});
      scratch.clear();
      drawSide(scratch, phase, walking);
      mirrorInto(p, scratch);
      break;
    }
  }
}

namespace {

// The destructible wall breaking up: cracked, falling apart, a heap of rubble.
void drawCrumble() {
  Pen a = imagePen(165), b = imagePen(166), c = imagePen(167);
  drawBrickWallRaised(a, 1);
  const int cracks[][2] = {{3, 2}, {4, 3}, {4, 4}, {5, 5}, {6, 6}, {6, 7}, {7, 8}, {7, 9}, {8, 10}, {8, 11},
                           {9, 12}, {9, 13}, {11, 3}, {11, 4}, {12, 5}, {12, 6}, {13, 7}, {7, 4}, {8, 4},
                           {9, 5}, {3, 10}, {4, 11}, {5, 12}, {12, 11}, {13, 12}};
  // Cracks are drawn in the darkest end of the brick ramp on the finished wall; the holes that
  // follow are set to 0, transparent, and sit along the left and right edges.
  for (auto& k : cracks) a.set(k[0], k[1], col::BRICK);
  for (auto& hole : std::initializer_list<std::pair<int, int>>{{0, 1}, {1, 1}, {0, 2}, {15, 1}, {14, 1}, {15, 2},
                                                               {15, 3}, {0, 8}, {0, 9}, {15, 12}, {15, 13},
                                                               {0, 14}, {0, 15}, {1, 15}, {15, 15}})
    a.set(hole.first, hole.second, 0);
  // falling chunks
  struct CHUNK {
    float x, y;
    int w, h;
  };
  for (CHUNK k : {CHUNK{1, 6, 5, 3}, CHUNK{7, 4, 4, 3}, CHUNK{11, 7, 4, 3}, CHUNK{3, 10, 4, 3},
                  CHUNK{8, 9, 5, 3}, CHUNK{1, 13, 4, 2}, CHUNK{6, 13, 6, 3}, CHUNK{12, 12, 3, 3}}) {
    for (int y = 0; y < k.h; y++)
      for (int x = 0; x < k.w; x++) {
        // A bright top row gives each chunk its upper edge; the rows below alternate between 0.45
        // and 0.55 as a checkerboard.
        float t = y == 0 ? 0.8f : 0.45f + 0.1f * float((x + y) % 2);
        b.set(int(k.x) + x, int(k.y) + y, rampAt(col::BRICK, 8, t, x, y));
      }
  }
  for (auto& d : std::initializer_list<std::pair<int, int>>{{2, 3}, {13, 2}, {6, 1}, {10, 2}, {14, 5}, {1, 10}})
    b.set(d.first, d.second, col::PALEGREY);
  outline(b, col::INK);
  // the heap
  for (int y = 9; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      // The upper half of an ellipse centred on the bottom edge, 7.5 to either side and 6.5 high.
      // On row 9 dy is exactly -1, so a pixel there appears only where the noise is negative,
      // which makes the crest ragged.
      float dx = (float(x) + 0.5f - 8.0f) / 7.5f, dy = (float(y) + 0.5f - 16.0f) / 6.5f;
      float r = dx * dx + dy * dy + 0.25f * noise(float(x), float(y), 16, 16, 171);
      if (r > 1.0f) continue;
      // A finer second noise splits the heap into pieces and gaps. Gaps get a flat 0.3; pieces
      // start from 0.65 and darken with r.
      bool chunk = noise(float(x) * 2, float(y) * 2, 32, 32, 172) > 0.0f;
      float t = chunk ? 0.65f - 0.4f * dy * 0.0f - 0.3f * r : 0.3f;
      c.set(x, y, rampAt(col::BRICK, 8, t + 0.1f * float(y == 9), x, y));
    }
  for (auto& d : std::initializer_list<std::pair<int, int>>{{2, 7}, {5, 5}, {11, 6}, {13, 8}, {8, 4}})
    c.set(d.first, d.second, col::PALEGREY);
  outline(c, col::INK);
}

// A player caught by a flame, six frames on an 18 x 25 pen: the figure
// struck with its arms up and its eyes crossed, scorched from the feet up,
// squashed, an ash heap with the cap lying on it, smoke, a last wisp. The
// overalls and the cap keep the figure's colours, so that every player's
// caught animation is its own (the game redraws those two ramps).
void drawCaught() {
  // Stops the build if the ramps used for the overalls and cap no longer match the ones the game
  // recolours for each player.
  static_assert(col::SUIT == FIGURE_SUIT && col::RED == FIGURE_CAP);
  Pen front(scratchRect(16, 25));
  // Copies the 16-wide figure one column to the right, leaving a free column on both sides for
  // outlines. This moves the centre line from 8 to 9, hence 9 + e for the eyes. The copy includes
  // empty pixels.
  auto strike = [&](const Pen& p) {
    front.clear();
    drawPlayer(front, FACE_DOWN, 0, false, true);
    for (int y = 0; y < 25; y++)
      for (int x = 0; x < 16; x++) p.set(x + 1, y, front.get(x, y));
    // crossed eyes
    for (int e : {-3, 2}) {
      p.set(9 + e, 8, col::INK);
      p.set(9 + e + 1, 9, col::INK);
      p.set(9 + e + 1, 8, col::SKIN + 4);
      p.set(9 + e, 9, col::SKIN + 4);
    }
  };
  auto sparks = [&](const Pen& p, uint32_t seed, int n) {
    for (int i = 0; i < n; i++) {
      int x = int(hashUnit(seed, uint32_t(i), 1) * 18.0f), y = int(hashUnit(seed, uint32_t(i), 2) * 25.0f);
      // A spark that falls on something drawn is dropped, so n is an upper limit and the sparks
      // have to come after the figure and its outlines.
      if (p.get(x, y) == 0) p.set(x, y, uint8_t(col::FLAME + 1 + i % 4));
    }
  };
  auto char_ = [&](const Pen& p, int fromrow, uint32_t seed) {
    for (int y = fromrow; y < 25; y++)
      for (int x = 0; x < 18; x++) {
        uint8_t v = p.get(x, y);
        if (!v || v == col::INK) continue;
        float t = float(y - fromrow) / float(25 - fromrow);
        // The chance of scorching grows downwards. With fromrow 14 it is 0.35 on row 14 and 0.35 +
        // 0.6 * 10 / 11, about 0.9, on row 24. Ink is spared so that the outline survives.
        if (hashUnit(seed, uint32_t(x), uint32_t(y)) < 0.35f + 0.6f * t) p.set(x, y, uint8_t(col::GREY + (x + y) % 2));
      }
  };
  auto flamesAt = [&](const Pen& p, int bottom, int height, uint32_t seed) {
    for (int x = 2; x < 16; x++) {
      int h = int(float(height) * (0.5f + 0.5f * hashUnit(seed, uint32_t(x))));
      for (int k = 0; k < h; k++) {
        int y = bottom - k;
        // Colour steps fall from foot to tip, with k % 2 adding a flicker. In a column of 6, the
        // foot gets 2 + 3 = 5 and the tip 2 + 0 + 1 = 3. The limit keeps the result inside the
        // flame ramp.
        uint8_t c = uint8_t(col::FLAME + std::min(col::NROFFLAMECOLOURS - 1, 2 + (h - k) * 3 / std::max(1, h) + k % 2));
        if (hashUnit(seed, uint32_t(x), uint32_t(k)) < 0.8f) p.set(x, y, c);
      }
    }
  };
  auto smoke = [&](const Pen& p, float cx, float cy, float rx, float ry, float density, uint32_t seed) {
    for (int y = 0; y < 25; y++)
      for (int x = 0; x < 18; x++) {
        float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
        float d = dx * dx + dy * dy + 0.35f * noise(float(x), float(y), 18, 25, seed);
        // Smoke fills only empty pixels, so whatever should stand in front of it must be drawn
        // first.
        if (d > 1.0f || p.get(x, y)) continue;
        // Ordered dither: pixels thin out towards the rim as 1.1 - d shrinks, and density scales
        // the whole cloud.
        if (density * (1.1f - d) > bayer(x, y)) p.set(x, y, uint8_t(col::GREY + 4 + int(3.0f * (1.0f - d))));
      }
  };
  // The cap as it lies on the heap: a dome with its brim.
  auto cap = [&](const Pen& p, int x0, int y0) {
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 7 - (y == 0 ? 2 : 0); x++) p.set(x0 + x + (y == 0 ? 1 : 0), y0 + y, uint8_t(col::RED + 3 - y));
    for (int x = -1; x < 8; x++) p.set(x0 + x, y0 + 3, col::RED + 1);
    p.set(x0 + 2, y0, col::RED + 5);
  };
  auto heap = [&](const Pen& p, int top) {
    for (int y = top; y < 25; y++)
      for (int x = 1; x < 17; x++) {
        float dx = (float(x) + 0.5f - 9.0f) / 7.5f, dy = (float(y) + 0.5f - 25.0f) / float(25 - top);
        if (dx * dx + dy * dy > 1.0f) continue;
        // The seed is fixed and the hash depends on the position alone, so an ash pixel present in
        // both heap frames keeps its grey and the heap does not shimmer as it sinks.
        p.set(x, y, uint8_t(col::GREY + 1 + int(2.5f * hashUnit(173, uint32_t(x), uint32_t(y)))));
      }
  };

  Pen f0 = imagePen(170), f1 = imagePen(171), f2 = imagePen(172), f3 = imagePen(173), f4 = imagePen(174),
      f5 = imagePen(175);
  strike(f0);
  outline(f0, col::INK);
  // This second ring has to follow the ink one to lie outside it.
  outline(f0, uint8_t(col::FLAME + 2));  // the flash of the flame that caught it
  sparks(f0, 170, 14);

  strike(f1);
  char_(f1, 14, 171);
  flamesAt(f1, 24, 7, 171);
  sparks(f1, 171, 8);

  // squashed: the struck figure with rows dropped, sitting on the ground
  {
    Pen tall(RECT{SCRATCH, 40, 0, 18, 25});
    tall.clear();
    strike(tall);
    char_(tall, 8, 172);
    // Source rows that survive the squashing, 17 of 25, so the figure lands on rows 8 to 24. Rows
    // 19 to 24 are kept whole and the boots hold their shape. The list must ascend or the body
    // would be scrambled.
    const int keep[] = {0, 2, 4, 6, 7, 9, 11, 12, 13, 15, 17, 19, 20, 21, 22, 23, 24};
    const int n = int(sizeof keep / sizeof keep[0]);
    for (int i = 0; i < n; i++)
      for (int x = 0; x < 18; x++) f2.set(x, 25 - n + i, tall.get(x, keep[i]));
    flamesAt(f2, 24, 4, 172);
  }
  outline(f2, col::INK);

  heap(f3, 19);
  // The brim is three rows below y0, so 15 puts it on row 18, right above a heap starting at 19.
  // The next frame lowers both by two.
  cap(f3, 6, 15);
  outline(f3, col::INK);
  // Added after the outline, so that the smoke gets no ink edge.
  smoke(f3, 9.0f, 10.0f, 5.0f, 5.0f, 0.7f, 173);

  heap(f4, 21);
  cap(f4, 5, 17);
  outline(f4, col::INK);
  smoke(f4, 9.5f, 8.0f, 7.0f, 6.5f, 0.55f, 174);
  smoke(f4, 7.0f, 15.0f, 4.0f, 3.0f, 0.6f, 175);

  smoke(f5, 10.0f, 5.0f, 4.5f, 4.0f, 0.35f, 176);
  smoke(f5, 8.0f, 12.0f, 2.5f, 3.5f, 0.3f, 177);
}

// The wall that falls into a cell in sudden death looks as the wall tile's
// raised part does, one pixel in from the top and the sides.
void drawFallingWall() {
  // Reads the finished pixels of tile 1, so the tiles have to be drawn before drawToons runs.
  Pen to = imagePen(176), from = tilePen(1);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) to.set(x + 1, y + 1, from.get(x, y));
}

}  // namespace

void drawToons() {
  drawPlayer(imagePen(100), FACE_RIGHT, 0, false);
  drawPlayer(imagePen(120), FACE_LEFT, 0, false);
  drawPlayer(imagePen(116), FACE_UP, 0, false);
  drawPlayer(imagePen(135), FACE_DOWN, 0, false);
  // Walking right plays 101..111; walking left plays 131 down to 121.
  for (int k = 0; k < 11; k++) {
    // k / 11 stops short of 1, because phase 1 would repeat phase 0 and make the loop stutter. The
    // same phase goes to image 101 + k and image 131 - k, so both directions step alike.
    drawPlayer(imagePen(101 + k), FACE_RIGHT, float(k) / 11.0f, true);
    drawPlayer(imagePen(131 - k), FACE_LEFT, float(k) / 11.0f, true);
  }
  for (int k = 0; k < 8; k++) drawPlayer(imagePen(136 + k), FACE_DOWN, float(k) / 8.0f, true);
  drawCrumble();
  drawCaught();
  drawFallingWall();
}
