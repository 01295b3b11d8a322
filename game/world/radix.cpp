#include "game/world/radix.h"

#include <cstring>

#include "game/fatal.h"
#include "pc/pc.h"

uint8_t radixready = 0;

namespace {
// The gathered objects and the result of each pass; a bank holds every
// object, so no input of at most MAXOBJECTS entries overflows it.
OBJECT* banks[2][MAXOBJECTS];

constexpr int DIGITS = 256;  // eight bits a pass

// One stable pass: the n objects of `from` into `to` by the digit
// (depth >> shift) & 255, with `counts` the histogram of that digit.
void scatter(OBJECT* const* from, OBJECT** to, int n, int shift, const uint16_t* counts, int lo, int hi) {
  uint16_t start[DIGITS];
  uint16_t at = 0;
  for (int d = lo; d <= hi; ++d) {
    start[d] = at;
    at = uint16_t(at + counts[d]);
  }
  for (int i = 0; i < n; ++i) {
    OBJECT* obj = from[i];
    to[start[(obj->depth >> shift) & 255]++] = obj;
  }
}
}  // namespace

int16_t RADIX_init() {
  radixready = 1;
  return 0;
}

void RADIX_shutDown() {
  if (!radixready) {
    pc::printf("RADIX_shutDown(): Radix not initialized.\n");
    return;
  }
  radixready = 0;
}

void RADIX_sort(OBJECT** source, OBJECT** target, int n, int drawlastfirst) {
  if (n > MAXOBJECTS) fatalError("RADIX_sort(): %d entries, at most %d fit\n", n, MAXOBJECTS);

  // Gather, and count both bytes of every depth on the way.
  uint16_t low[DIGITS], high[DIGITS];
  std::memset(low, 0, sizeof low);
  std::memset(high, 0, sizeof high);
  OBJECT** gathered = banks[0];
  int count = 0;
  unsigned lo = 255, hi = 0, any = 0;
  for (int i = 0; i < n; ++i) {
    OBJECT* obj = source[i];
    if (!obj) continue;
    gathered[count++] = obj;
    const unsigned k = obj->depth;
    ++low[k & 255];
    ++high[k >> 8];
    any |= k;
    if ((k & 255) < lo) lo = k & 255;
    if ((k & 255) > hi) hi = k & 255;
  }

  // A stable least-significant-digit sort. Depths in the arena stay below
  // 256, so one counting pass over the low byte (and only over the range of
  // values met) is the usual case; a high byte anywhere takes a second pass.
  // The order is the one four passes of four bits give: ascending unsigned
  // depth, equal depths in source order.
  OBJECT** sorted = gathered;
  if (count > 1) {
    if (any < 256) {
      scatter(gathered, banks[1], count, 0, low, int(lo), int(hi));
      sorted = banks[1];
    } else {
      scatter(gathered, banks[1], count, 0, low, 0, DIGITS - 1);
      scatter(banks[1], banks[0], count, 8, high, 0, DIGITS - 1);
      sorted = banks[0];
    }
  }

  if (!target) target = source;
  int out = 0;
  for (int i = 0; i < count;) {
    OBJECT* obj = sorted[i];
    if (!drawlastfirst || !(obj->flags & OBJF_DRAWLAST)) {
      target[out++] = obj;
      ++i;
      continue;
    }
    // A run of equal depth with a draw-last object: the others first, then
    // the draw-last ones, each in sorted order.
    int end = i + 1;
    while (end < count && sorted[end]->depth == obj->depth) ++end;
    for (int j = i; j < end; ++j)
      if (!(sorted[j]->flags & OBJF_DRAWLAST)) target[out++] = sorted[j];
    for (int j = i; j < end; ++j)
      if (sorted[j]->flags & OBJF_DRAWLAST) target[out++] = sorted[j];
    i = end;
  }
  target[out] = nullptr;
}
