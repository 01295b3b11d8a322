// The sound effects and tunes of the sound file "fusebrat.snd", in its order.
// The tool that makes the file (tools/soundgen) and the game share this table,
// so that the two cannot drift apart.
#pragma once

#include <cstdint>

enum SOUNDEFFECT : int16_t {
  SFX_BOMBLAID,
  SFX_EXPLOSION,
  SFX_BIGEXPLOSION,  // a chain: louder and longer
  SFX_CRUMBLE,       // a wall crumbling
  SFX_BLOCKCRACK,
  SFX_BLOCKBREAK,
  SFX_ITEMAPPEAR,
  SFX_PICKBOMB,      // an item picked up, by kind
  SFX_PICKFLAME,
  SFX_PICKMEGAFLAME,
  SFX_PICKPUSH,
  SFX_PICKREMOTE,
  SFX_PICKCLOSEUP,
  SFX_BOMBPUSHED,
  SFX_BOMBSTOPPED,
  SFX_TEXT,          // the text effect's line appearing
  SFX_PRAISE,        // the bombo-counter's praise word
  SFX_RAIN,          // loops while it rains
  SFX_THUNDER,
  SFX_CAUGHT,        // fusebrat: a player caught in a flame
  SFX_SUDDENDEATH,
  SFX_ROUNDWON,
  SFX_MENUMOVE,
  SFX_MENUCHOICE,
  NROFSOUNDEFFECTS
};

constexpr const char* soundeffectnames[NROFSOUNDEFFECTS] = {
    "bomblaid",  "explosion", "bigexplosion", "crumble",   "blockcrack",  "blockbreak",
    "itemappear", "pickbomb", "pickflame",    "pickmega",  "pickpush",    "pickremote",
    "pickcloseup", "bombpush", "bombstop",    "text",      "praise",      "rain",
    "thunder",   "caught",    "suddendeath",  "roundwon",  "menumove",    "menuchoice",
};

enum SOUNDTUNE : int16_t { TUNE_TITLE, TUNE_MATCH, NROFSOUNDTUNES };
constexpr const char* soundtunenames[NROFSOUNDTUNES] = {"title", "match"};

// The DSP's time constant of the effects: 1000000 / (256 - 211) = 22222 Hz.
constexpr uint8_t SOUND_TIMECONSTANT = 211;
constexpr int SOUND_RATE = 1000000 / (256 - SOUND_TIMECONSTANT);

// The file: "FBSOUND1", then little-endian uint16 rate, effects, tunes, 0;
// then for each effect and then each tune {char name[16]; uint32 offset,
// length} (from the start of the file), then the data. An effect is signed
// 8-bit samples at SOUND_RATE; a tune is (wait, register, value) byte
// triples: wait ticks of the game's timer (70 a second) before the register
// write; the tune plays again from its start at its end.
constexpr char SOUNDFILE_MAGIC[8] = {'F', 'B', 'S', 'O', 'U', 'N', 'D', '1'};
constexpr int SOUNDFILE_HEADER = 16;
constexpr int SOUNDFILE_ENTRY = 24;
constexpr int SOUNDFILE_NAME = 16;
