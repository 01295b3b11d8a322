// Where a match's tick forms each player's input bits: the same bits for
// every kind of player (DIR_ bits held, INPUT_BOMB, INPUT_IGNITE), so that the
// world cannot tell a keyboard from a pad, a bot or a replay.
//
// Local players read one of four control sets. Sets 1 and 2 are the game's
// own two (keysets[0], keysets[1]); sets 3 and 4 are fusebrat's, on keys the
// game does not use: Y G H J with U and I, and the block above the cursor
// keys (Home up, End down, Delete left, Page Down right, Insert, Page Up).
// Pad N sends the keys of control set N (pc/); the settings file's `key` and
// `padN` lines move them like any other key.
#pragma once

#include <cstdint>

#include "game/platform/keyboard.h"

constexpr int16_t MATCH_CONTROLSETS = 4;
extern KEYSET controlsets[MATCH_CONTROLSETS];

// The four control sets: 1 and 2 copied from keysets (initKeyboard fills
// those), 3 and 4 fusebrat's own.
void MATCH_initControlSets();

// The input bits of control set `set` this tick: the direction keys held,
// and the bomb and ignite keys if they went down anew since the last tick.
// Every press counts, also when several players press in the same tick.
uint8_t MATCH_keyInput(int16_t set);

// The tick: every player's input bits of this tick into
// playerstate[n].playerinput, by the kind of its slot. Local players read
// their control set; a replay gives what was recorded. `shared` is the
// part every station computes alike from the shared state (computer
// players); the local part goes to the other stations first.
void MATCH_formLocalInput();
void MATCH_formSharedInput();

// The tick's commands from this machine's keys, as a record's command byte
// (record.h): weather N S R T, the bomb kind 1 2 3 (not in a match: they
// would decide it), pause (Space held) and the walker's M and K.
uint8_t MATCH_keyCommand();
// A command's effect at its tick: the weather, player 1's bomb kind and the
// walker's input (pause is the tick's own).
void MATCH_applyCommand(uint8_t command);
