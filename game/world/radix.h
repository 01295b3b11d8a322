// Draw ordering: a stable radix sort of the objects by depth, back to front.
#pragma once

#include <cstdint>

#include "game/world/object.h"

extern uint8_t radixready;

int16_t RADIX_init();
void RADIX_shutDown();

// Writes the non-null entries of source[0..n-1] into target in ascending
// depth (unsigned), equal depths in source order, then a null entry. target
// needs room for n + 1 entries; null writes the result back into source,
// which then needs that room. With drawlastfirst set, within every run of
// equal depth the OBJF_DRAWLAST objects come after the others. n is at most
// MAXOBJECTS, each entry a different object; the depths are left as they are.
// The order is that of the four-bit, four-pass sort the game was laid out
// with; one pass of eight bits serves while every depth is below 256.
void RADIX_sort(OBJECT** source, OBJECT** target, int n, int drawlastfirst);

// The non-null entries of source[0..n-1], in order, into `into` (room for n);
// their number. Runs of eight free entries are passed over with one test.
int RADIX_gather(OBJECT* const* source, int n, OBJECT** into);
