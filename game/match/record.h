// Recording a match and playing it again: the options, the seed and, tick
// by tick, every player's input bits and the tick's commands (weather,
// bomb kind, pause, the walker's keys), of every station in a network game.
// The world only ever sees those, so a replay plays the same match tick for
// tick, with the same lines and the same pictures, in a window or headless.
//
// The file is text, one record a line (docs/match.md):
//   fusebrat record 1
//   options players=keys1,keys2 rules=match wins=3 time=150 start=standard dark=on seed=42
//   map LINE                           (the arena's map file, a line each; none: the built-in arena)
//   TICK COMMAND INPUT1 ... INPUTn     (hex; a line only when something changed)
//   end TICK [escape]
#pragma once

#include <cstdint>
#include <string>

#include "game/maps/map.h"
#include "game/match/options.h"

// The command byte of a tick.
constexpr uint8_t MCMD_WEATHER = 0x07;    // 0 none, 1 normal, 2 snow, 3 rain, 4 storm
constexpr uint8_t MCMD_BOMBKIND = 0x18;   // 0 none, 1 normal, 2 remote, 3 watch (player 1's)
constexpr int MCMD_BOMBKINDSHIFT = 3;
constexpr uint8_t MCMD_PAUSE = 0x20;      // a paused tick: nothing is played
constexpr uint8_t MCMD_WALKERRIGHT = 0x40;
constexpr uint8_t MCMD_WALKERLEFT = 0x80;

constexpr const char* RECORD_MAGIC = "fusebrat record";
constexpr int RECORD_VERSION = 1;

// --record: opens (creates) the file at start, so that a file that cannot be
// written is refused before the match. False with the reason.
bool RECORD_open(const std::string& path, std::string& error);
bool RECORD_active();
// The header, once the options and the seed are settled.
void RECORD_begin(const MATCHOPTIONS& o);
// Every tick that is played or paused: its command and the slots' input bits.
void RECORD_tick(uint8_t command, const uint8_t* inputs, int16_t count);
// The end: the last tick and whether Escape ended the match. Returns false,
// with a message on standard error, when the file could not be written.
bool RECORD_finish(bool escaped);

// --replay: reads the whole file. False with "replay file PATH, line N: why"
// for a damaged or foreign one. `o` gets its options.
bool REPLAY_load(const std::string& path, MATCHOPTIONS& o, std::string& error);
// The same for a file's text (tests); `name` stands in for the path.
bool REPLAY_parse(const std::string& text, const std::string& name, MATCHOPTIONS& o, std::string& error);
// The arena the loaded recording was played on, when it is not the built-in one.
bool REPLAY_hasMap();
const MAPDATA& REPLAY_map();
// The tick: moves to the next recorded tick. False once the recording has
// ended (then REPLAY_escaped says whether Escape ended it).
bool REPLAY_nextTick();
uint8_t REPLAY_command();
uint8_t REPLAY_input(int16_t slot);
bool REPLAY_escaped();
// Ticks of the recording (its end line).
uint32_t REPLAY_length();
