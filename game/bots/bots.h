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
enum BOTLEVEL : uint8_t {
  BOT_EASY = 0,    // reacts late, errs now and then
  BOT_NORMAL = 1,
  BOT_HARD = 2,    // plans further ahead: traps (with bombs and pushes)
};

// A new round (or match): every bot forgets what it planned. A player whose
// PLAYERDATA says it is caught is out of the round for the bots.
void BOT_reset();

// The match's seed: bots take other ways in matches of other seeds (as
// everything else, the same on every station and in a replay), and the
// same in every match of one seed, whatever was played before.
void BOT_setSeed(uint32_t seed);

// The input bits of `player` for this tick, at `level`. Call it once a tick
// for each bot, where the tick forms the players' input, before the objects
// are processed.
uint8_t BOT_think(OBJECT* player, int16_t level);

// Cells a falling wall will land on and when (sudden death): the tick of the
// landing counted from the tick about to be thought (0), for the bots to
// keep off. `cells` and `ticks` hold `count` entries; a count of 0 says none
// are coming. Called before the tick's BOT_think calls.
void BOT_setClosing(const int16_t* cells, const int16_t* ticks, int count);

// What bot `nr` (a player number) is up to, as a line of text: a debugging
// aid the game does not call.
const char* BOT_describe(int nr);

// Time spent in BOT_think, for the benchmarks and the tournament (measured
// only while `BOT_timing` is set; it never changes what a bot does).
extern uint8_t BOT_timing;
extern uint64_t BOT_thinkns;     // nanoseconds in BOT_think
extern uint64_t BOT_thinkcalls;  // calls of BOT_think
// Calls that took longer than this are the host's doing (the process was
// put aside): not in the two above, counted here.
constexpr uint64_t BOT_PREEMPTEDNS = 1000000;
extern uint64_t BOT_thinkpreempted;
// What the thinking was, counted always: plans made, timed searches (and
// the states they took), danger maps built.
extern uint64_t BOT_decisions, BOT_searches, BOT_searchstates, BOT_dangerbuilds;
// Bombs the bots set sliding, bombs they laid, remote-control bombs they set
// off (of every level, counted always).
extern uint64_t BOT_pushes, BOT_bombs, BOT_ignites;
