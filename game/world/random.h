// The game's random numbers: a 32-bit linear congruential generator.
#pragma once

#include <cstdint>

extern uint32_t randomstate;

inline void RANDOM_seed(uint32_t seed) { randomstate = seed; }
// 0 to 32767.
inline int16_t RANDOM_next() {
  randomstate = randomstate * 1103515245u + 12345u;
  return static_cast<int16_t>((randomstate >> 16) & 0x7FFF);
}
