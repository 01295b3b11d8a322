// The sound effects, synthesised from parameters and code: each effect is a
// small recipe over a few generators (swept tones, filtered noise, grains,
// envelopes), rendered at the DSP's rate into signed 8-bit samples.
#pragma once

#include <cstdint>
#include <vector>

#include "game/sound/soundlist.h"

std::vector<int8_t> synthesise(SOUNDEFFECT effect);
