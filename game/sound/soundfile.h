// The sound file "fusebrat.snd" (its layout in soundlist.h): checked whole
// before anything of it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/sound/soundlist.h"

struct SOUNDCLIP {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};

struct SOUNDFILE {
  std::vector<uint8_t> bytes;
  SOUNDCLIP effects[NROFSOUNDEFFECTS];
  SOUNDCLIP tunes[NROFSOUNDTUNES];
};

// Takes `bytes` as the file's contents. False, with why in `error`, unless the
// magic, the rate, the counts and every entry's name and place are right.
bool SOUND_readFile(std::vector<uint8_t> bytes, SOUNDFILE& file, std::string& error);

// Reads the file from the data folder; false with why.
bool SOUND_loadFile(const char* name, SOUNDFILE& file, std::string& error);
