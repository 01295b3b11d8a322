// The bombo-counter: while a player's chain runs and for 100 ticks after it,
// how many bombs went off, the points they earn and a praise word. The tick
// keeps the books and adds the points; main draws the three lines.
#pragma once

#include <cstdint>

struct OBJECT;

// Chains are shown and scored up to this length; a longer one counts as this.
constexpr int16_t MAXCHAINSHOWN = 35;
constexpr int16_t SHOWTICKS = 100;  // showtimer of a chain that has just ended

// The score field of the status panel has seven digits, so a score stops
// growing at 9999999 instead of running into an eighth digit nobody sees.
constexpr int32_t MAXSCORE = 9999999;

// By chain length, 0 to MAXCHAINSHOWN; lengths 0 and 1 (never shown once a
// chain has ended) earn nothing and have no word.
extern const int32_t chainpoints[MAXCHAINSHOWN + 1];
extern const char* const praisewords[MAXCHAINSHOWN + 1];

// Once a tick for player1 and, if there is one, player2: follows the running
// chain, adds a finished chain's points once, counts showtimer down.
void updateBomboCounter(OBJECT* player);
// Once a frame, into osbview.
void drawBomboCounter(OBJECT* player);

// x of the counter's lines of `length` characters: right-aligned to x 77
// for player1, from x 243 for player2.
int bomboLineX(const OBJECT* player, int length);
