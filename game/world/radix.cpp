#include "game/world/radix.h"

#include "game/fatal.h"
#include "pc/pc.h"

uint8_t radixready = 0;

namespace {
// Two banks used in turns as source and target of a pass. A bucket can hold
// every object, so no input of at most MAXOBJECTS entries overflows it.
OBJECT* buckets[2][RADIX_BUCKETS][MAXOBJECTS];
uint16_t bucketcount[2][RADIX_BUCKETS];

inline void append(int bank, int b, OBJECT* obj) { buckets[bank][b][bucketcount[bank][b]++] = obj; }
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
  for (auto& bank : bucketcount)
    for (uint16_t& count : bank) count = 0;

  for (int i = 0; i < n; ++i)
    if (source[i]) append(0, 0, source[i]);

  // Each pass files the objects by the low four bits of their depth and
  // rotates the depth right by four, so the next pass sees the next digit;
  // after four passes every depth is back to what it was.
  int cur = 0;
  for (int pass = 0; pass < RADIX_PASSES; ++pass) {
    const int other = 1 - cur;
    for (uint16_t& count : bucketcount[other]) count = 0;
    for (int b = 0; b < RADIX_BUCKETS; ++b) {
      for (int i = 0; i < bucketcount[cur][b]; ++i) {
        OBJECT* obj = buckets[cur][b][i];
        const uint16_t k = obj->depth;
        const int d = k & 15;
        obj->depth = uint16_t((k >> 4) | (d << 12));
        append(other, d, obj);
      }
    }
    cur = other;
  }

  if (!target) target = source;
  int out = 0;
  for (int b = 0; b < RADIX_BUCKETS; ++b) {
    OBJECT* const* bucket = buckets[cur][b];
    const int count = bucketcount[cur][b];
    for (int i = 0; i < count;) {
      OBJECT* obj = bucket[i];
      if (!drawlastfirst || !(obj->flags & OBJF_DRAWLAST)) {
        target[out++] = obj;
        ++i;
        continue;
      }
      // A run of equal depth with a draw-last object: the others first, then
      // the draw-last ones, each in bucket order.
      int end = i + 1;
      while (end < count && bucket[end]->depth == obj->depth) ++end;
      for (int j = i; j < end; ++j)
        if (!(bucket[j]->flags & OBJF_DRAWLAST)) target[out++] = bucket[j];
      for (int j = i; j < end; ++j)
        if (bucket[j]->flags & OBJF_DRAWLAST) target[out++] = bucket[j];
      i = end;
    }
  }
  target[out] = nullptr;
}
