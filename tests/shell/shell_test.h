// Helpers of the shell unit tests: a fresh headless machine per case, the
// game's shell state back at its start values, bounded waits on the clock.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/pc.h"
#include "support/testmain/freshmachine.h"

// The object table was free before any test touched it (set in main).
extern bool tablefreeatstart;

namespace shelltest {

// A clean headless machine whose input script is `script` (frames count from
// this start). Fails the test when the script does not parse.
using testenv::freshMachine;

// The tick's, the keyboard handler's and the object table's variables back at
// the values the program starts with. Handlers must be removed first.
void resetShellState();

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
