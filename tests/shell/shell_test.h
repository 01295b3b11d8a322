// Helpers of the shell unit tests: bounded waits on the machine's clock.
#pragma once

#include <cstdint>

#include "pc/pc.h"

extern bool tablefreeatstart;

namespace shelltest {

// Lets `n` displayed frames pass.
inline void waitFrames(uint64_t n) {
  uint64_t end = pc::frames() + n;
  for (int guard = 0; pc::frames() < end && guard < 10000000; ++guard) pc::idle();
}

// Waits until `done` holds, at most `maxframes` frames; returns whether it held.
template <typename Done>
bool waitUntil(Done done, uint64_t maxframes = 200) {
  uint64_t end = pc::frames() + maxframes;
  for (int guard = 0; !done() && pc::frames() < end && guard < 10000000; ++guard) pc::idle();
  return done();
}

inline bool inRetrace() { return pc::inp(0x3DA) & 0x08; }

// DAC colour `index` as the DAC holds it.
struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
inline Rgb readDac(uint8_t index) {
  pc::outp(0x3C7, index);
  Rgb c;
  c.r = pc::inp(0x3C9);
  c.g = pc::inp(0x3C9);
  c.b = pc::inp(0x3C9);
  return c;
}

}  // namespace shelltest
