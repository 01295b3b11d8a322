// Computer players: each forms, once a tick, the input bits a local
// player's keys would (directions held, bomb, ignite), from the shared world
// state alone: the object table and the level map, never another player's
// input. Everything a bot does follows from that state and its own earlier
// ticks, so every station of a network game and every replay computes the
// same bits.
#pragma once

#include <cstdint>

#include "game/world/object.h"

// Levels: they differ in how they think, never in what they see.
constexpr int16_t BOT_EASY = 0;    // reacts late, errs now and then
constexpr int16_t BOT_NORMAL = 1;
constexpr int16_t BOT_HARD = 2;    // plans further ahead: traps, chains, pushes

// "bot", "bot:easy", "bot:normal", "bot:hard": the level, or -1.
int16_t BOT_levelOf(const char* name);
// The level's name as a slot names it ("bot:easy", "bot", "bot:hard").
const char* BOT_levelName(int16_t level);

// A new round (or match): every bot forgets what it planned.
void BOT_reset();

// The input bits of `player` for this tick, at `level`. Call it once a tick
// for each bot, where the tick forms the players' input, before the objects
// are processed.
uint8_t BOT_think(OBJECT* player, int16_t level);

// The players still in the round, one bit per player number (bit n for
// player n); the others' figures are not there for the bots. All by default.
extern uint8_t BOT_inround;

// Cells a falling wall will land on and when (sudden death): the tick of the
// landing counted from now, for the bots to keep off. `cells` and `ticks`
// hold `count` entries; a count of 0 says none are coming.
void BOT_setClosing(const int16_t* cells, const int16_t* ticks, int count);

// What bot `nr` (a player number) is up to, as a line of text: a debugging
// aid the game does not call.
const char* BOT_describe(int nr);

// Time spent in BOT_think, for the benchmarks and the tournament (measured
// only while `BOT_timing` is set; it never changes what a bot does).
extern uint8_t BOT_timing;
extern uint64_t BOT_thinkns;     // nanoseconds in BOT_think
extern uint64_t BOT_thinkcalls;  // calls of BOT_think
// What the thinking was, counted always: plans made, timed searches (and
// the states they took), danger maps built.
extern uint64_t BOT_decisions, BOT_searches, BOT_searchstates, BOT_dangerbuilds;
