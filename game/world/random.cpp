/*
 * Holds the one state that seeding and drawing share.
 */
#include "game/world/random.h"

// Unseeded, the first draw is 12345 >> 16 = 0.
uint32_t randomstate = 0;
