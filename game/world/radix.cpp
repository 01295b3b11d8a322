#include "game/world/radix.h"

#include <cstring>

#include "game/fatal.h"
#include "pc/pc.h"

uint8_t radixready = 0;

namespace {

constexpr int DIGITS = 256;  // eight bits a pass
constexpr int WAYS = 4;      // runs of the counting pass worked side by side

// The sorts' storage, each array room for every object, so no input of at
// most MAXOBJECTS entries overflows it.
OBJECT* gathered[MAXOBJECTS];
uint16_t gatheredkey[MAXOBJECTS];
OBJECT* passed[MAXOBJECTS];
OBJECT* live[MAXOBJECTS];
uint16_t passedkey[MAXOBJECTS];
// Counters of the counting pass, one set per run; all 0 between sorts.
uint16_t counters[WAYS][2 * DIGITS];

// The usual case, depths below 256 (the arena's rows): one stable counting
// pass over the keys met, from source straight into target. The key is the
// depth, and with drawlastfirst the depth and one bit below it for
// OBJF_DRAWLAST, so that in a run of equal depth the draw-last objects come
// after the others. The source is taken in `ways` runs side by side, each
// with its own counters, so that no run waits on a counter that another
// has just written; a key's objects of the first run come before those of
// the second, and so on, which keeps the sort stable. False, with target
// untouched, when a depth of 256 or more turns up.
template <int ways>
bool countingSort(OBJECT* const* source, int n, int drawlastfirst, OBJECT** target) {
  const int length = n / ways;  // the last run also takes the rest
  unsigned any = 0, lo = 2 * DIGITS, hi = 0;
  const unsigned drawlast = drawlastfirst ? 1 : 0;
  auto keyOf = [drawlast](const OBJECT* obj) {
    return (obj->depth & (DIGITS - 1)) << drawlast | (drawlast & ((obj->flags & OBJF_DRAWLAST) ? 1 : 0));
  };
  auto count = [&](int w, const OBJECT* obj) {
    any |= obj->depth;
    const unsigned key = keyOf(obj);
    lo = key < lo ? key : lo;
    hi = key > hi ? key : hi;
    ++counters[w][key];
  };
  for (int i = 0; i < length; ++i) {
#pragma GCC unroll 4
    for (int w = 0; w < ways; ++w)
      if (const OBJECT* obj = source[w * length + i]) count(w, obj);
  }
  for (int i = ways * length; i < n; ++i)
    if (const OBJECT* obj = source[i]) count(ways - 1, obj);
  if (lo > hi) {
    target[0] = nullptr;
    return true;
  }
  if (any >= DIGITS) {
    for (auto& run : counters) std::memset(run + lo, 0, (hi - lo + 1) * sizeof run[0]);
    return false;
  }

  // Each run's counters become the place of its first object of each key.
  uint16_t at = 0;
  for (unsigned k = lo; k <= hi; ++k) {
#pragma GCC unroll 4
    for (int w = 0; w < ways; ++w) {
      const uint16_t c = counters[w][k];
      counters[w][k] = at;
      at = uint16_t(at + c);
    }
  }
  // Written back into the source: from a copy of it.
  OBJECT* const* from = source;
  if (target == source) {
    std::memcpy(gathered, source, size_t(n) * sizeof source[0]);
    from = gathered;
  }
  for (int i = 0; i < length; ++i) {
#pragma GCC unroll 4
    for (int w = 0; w < ways; ++w)
      if (OBJECT* obj = from[w * length + i]) target[counters[w][keyOf(obj)]++] = obj;
  }
  for (int i = ways * length; i < n; ++i)
    if (OBJECT* obj = from[i]) target[counters[ways - 1][keyOf(obj)]++] = obj;
  target[at] = nullptr;
  for (auto& run : counters) std::memset(run + lo, 0, (hi - lo + 1) * sizeof run[0]);
  return true;
}

// Depths of the whole 16-bit range: two stable passes of eight bits, then
// the draw-last runs sorted out on the way to the target.
void fullSort(OBJECT* const* source, int n, int drawlastfirst, OBJECT** target) {
  uint16_t low[DIGITS] = {}, high[DIGITS] = {};
  int count = 0;
  for (int i = 0; i < n; ++i) {
    OBJECT* obj = source[i];
    if (!obj) continue;
    const uint16_t depth = obj->depth;
    ++low[depth & 255];
    ++high[depth >> 8];
    gathered[count] = obj;
    gatheredkey[count++] = depth;
  }
  uint16_t start[DIGITS];
  uint16_t at = 0;
  for (int d = 0; d < DIGITS; ++d) start[d] = at, at = uint16_t(at + low[d]);
  for (int i = 0; i < count; ++i) {
    const uint16_t to = start[gatheredkey[i] & 255]++;
    passed[to] = gathered[i];
    passedkey[to] = gatheredkey[i];
  }
  at = 0;
  for (int d = 0; d < DIGITS; ++d) start[d] = at, at = uint16_t(at + high[d]);
  for (int i = 0; i < count; ++i) gathered[start[passedkey[i] >> 8]++] = passed[i];

  OBJECT* const* sorted = gathered;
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

}  // namespace

int RADIX_gather(OBJECT* const* source, int n, OBJECT** into) {
  int count = 0, i = 0;
  for (; i + 8 <= n; i += 8) {
    uintptr_t any = 0;
    for (int k = 0; k < 8; ++k) any |= reinterpret_cast<uintptr_t>(source[i + k]);
    if (!any) continue;
    for (int k = 0; k < 8; ++k) {
      OBJECT* obj = source[i + k];
      into[count] = obj;
      count += obj != nullptr;
    }
  }
  for (; i < n; ++i)
    if (OBJECT* obj = source[i]) into[count++] = obj;
  return count;
}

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
  if (!target) target = source;
  // Play leaves the table mostly free (the allocator goes round it): the
  // objects are gathered first, in order, so that the passes see only them.
  // A table mostly in use (sixteen entries across it tell) is sorted as it
  // is; either way the order is the same.
  OBJECT* const* from = source;
  int count = n;
  if (n >= 64) {
    int used = 0;
    for (int k = 0; k < 16; ++k) used += source[k * (n / 16)] != nullptr;
    if (used < 8) {
      count = RADIX_gather(source, n, live);
      from = live;
    }
  }
  // Few objects: one run, so that there are few counters to add up.
  const bool sorted = count >= 128 ? countingSort<WAYS>(from, count, drawlastfirst, target)
                                   : countingSort<1>(from, count, drawlastfirst, target);
  if (!sorted) fullSort(from, count, drawlastfirst, target);
}
