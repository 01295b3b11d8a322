// The start values in which the three builds of the game differ: the main
// build, the build with dark mode off, and the build with dark mode off and
// the standard player start. Each executable links its own buildoptions.cpp
// variant (see game/CMakeLists.txt).
#pragma once

#include <cstdint>

struct BUILDOPTIONS {
  uint8_t darkmode;     // darkmode as main sets it
  int16_t startbombs;   // a new player's maxbombs
  int16_t startflamerange;
  uint8_t startcanpush;
};

extern const BUILDOPTIONS buildoptions;
