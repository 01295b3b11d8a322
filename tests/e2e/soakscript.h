// Pseudo-random input scripts that hammer the game: long holds and fast taps
// of every control key of both players, bombs of all three kinds and their
// triggers, pushing, views, zoom, pause and the colour keys. A seed always
// gives the same script, so a run that goes wrong can be repeated.
#pragma once

#include <cstdint>
#include <string>

namespace e2e {

struct SoakOptions {
  uint32_t seed = 1;
  uint32_t frames = 3000;  // the script's last key event; Escape follows
  bool twoplayers = false; // also drive player 2's control set
};

// The frame of the first Escape; two more follow (for a help viewer).
uint32_t soakEscapeFrame(const SoakOptions& options);

// The script text (FUSEBRAT_KEYS): a start key at frame 10, the storm of
// events up to `frames`, every held key let go, then Escape.
std::string soakScript(const SoakOptions& options);

}  // namespace e2e
