// The rules of a match as fusebrat is started with them: who plays where
// (the slot table), the rules, the wins that take the match, the time before
// sudden death, the start values and the seed. Only fusebrat fills the
// record and sets `active`; the described programs never do, and then no
// match rule runs anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/bots/bots.h"

constexpr int16_t MATCH_MAXSLOTS = 4;

// What plays in a slot (a player number, from 0).
enum SLOTKIND : uint8_t {
  SLOT_OFF = 0,    // nobody: the player number is left out
  SLOT_KEYS1 = 1,  // the first control set: cursor keys, Left Ctrl, Left Alt
  SLOT_KEYS2 = 2,  // the second: keypad 8 4 6 2, Right Ctrl, Right Alt
  SLOT_PAD1 = 3,   // a gamepad, pad1 to pad4 (SLOT_PAD1 + n)
  SLOT_PAD2 = 4,
  SLOT_PAD3 = 5,
  SLOT_PAD4 = 6,
  SLOT_BOT = 7,     // a computer player
  SLOT_REMOTE = 8,  // a player at another station of a network game
};

// A computer player's level is a BOTLEVEL (game/bots/bots.h).

struct MATCHSLOT {
  uint8_t kind;   // SLOTKIND
  uint8_t level;  // BOTLEVEL of a bot slot
};

constexpr uint8_t RULES_MATCH = 0;    // flames catch players; rounds, sudden death, a winner
constexpr uint8_t RULES_CLASSIC = 1;  // players are never hurt

constexpr uint8_t START_STANDARD = 0;  // one bomb, flame range 1, no pushing
constexpr uint8_t START_BOOSTED = 1;   // 30 bombs, range 15, pushing

struct MATCHOPTIONS {
  uint8_t active;  // fusebrat plays: the match's hooks in the world and the shell are on
  uint8_t rules;   // RULES_MATCH or RULES_CLASSIC
  int16_t nrofslots;  // 1 to MATCH_MAXSLOTS
  MATCHSLOT slots[MATCH_MAXSLOTS];
  int16_t wins;   // round wins that take the match, 1 to 9
  int16_t time;   // seconds of a round before sudden death, 30 to 600
  uint8_t start;  // START_STANDARD or START_BOOSTED
  uint8_t dark;   // the dark rows: 1 on, 0 off
  uint32_t seed;  // the random generator's start
};

extern MATCHOPTIONS matchoptions;

// The defaults: keys1,keys2, match rules, 3 wins, 150 seconds, the standard
// start, dark rows on, seed 0. `active` stays 0.
MATCHOPTIONS MATCH_defaultOptions();

// Is the slot someone at this machine's keyboard or pads?
constexpr bool MATCH_isLocalKind(uint8_t kind) { return kind >= SLOT_KEYS1 && kind <= SLOT_PAD4; }
// The control set (0 to 3) a local slot plays with: keys1 and pad1 the
// first, keys2 and pad2 the second, pad3 and pad4 the third and fourth
// (pad N sends the keys of control set N); -1 for any other kind.
constexpr int16_t MATCH_controlSetOf(uint8_t kind) {
  if (kind == SLOT_KEYS1) return 0;
  if (kind == SLOT_KEYS2) return 1;
  if (kind >= SLOT_PAD1 && kind <= SLOT_PAD4) return int16_t(kind - SLOT_PAD1);
  return -1;
}

// Slots that are not off.
int16_t MATCH_playerCount(const MATCHOPTIONS& o);

// The options as a small fixed record for another station (the rules, wins,
// time, start, dark rows, seed and the slot count; the slot kinds are each
// station's own, but for its computer players: bytes 12 and 13 say what the
// station's first and second players are, 0 somebody at its keys or pads,
// 1 + level a computer player, which every station then computes).
// Little-endian, versioned by its first byte.
constexpr int MATCH_RECORDSIZE = 16;
constexpr uint8_t MATCH_RECORDVERSION = 1;
void MATCH_encodeOptions(const MATCHOPTIONS& o, uint8_t record[MATCH_RECORDSIZE]);
// Takes what the record holds into `o` (its slots stay); false, with `o`
// unchanged, for a record of another version or with a value out of range.
bool MATCH_decodeOptions(const uint8_t record[MATCH_RECORDSIZE], MATCHOPTIONS& o);
// What a station's record says its player `place` (0 or 1) is: a computer
// player with its level, else SLOT_REMOTE (somebody at that station's keys).
MATCHSLOT MATCH_stationPlayer(const uint8_t record[MATCH_RECORDSIZE], int16_t place);
// Is the slot one of this station's players (at its keys, pads, or a bot)?
constexpr bool MATCH_isStationKind(uint8_t kind) { return MATCH_isLocalKind(kind) || kind == SLOT_BOT; }


// A slot's name as --players writes it: off, keys1, keys2, pad1 ... pad4,
// bot, bot:easy, bot:hard; net for a player at another station.
const char* MATCH_slotName(const MATCHSLOT& slot);
// A --players list: 1 to 4 names, somebody playing, no control set twice
// (keys1 and pad1 play with the same keys). `net` is taken only with
// `remote` (a recording of a network game). False with the reason.
bool MATCH_parseSlotList(std::string_view list, bool remote, MATCHOPTIONS& o, std::string& why);
// The list back as text ("keys1,off,pad3").
std::string MATCH_slotList(const MATCHOPTIONS& o);
