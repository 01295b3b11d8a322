// Where a computer player can be, and when: the earliest tick it can stand
// centred on each cell without ever being on a cell while a flame is there,
// walking a pixel a tick (16 ticks a cell across, 11 down) and waiting where
// it is safe to wait.
#pragma once

#include <cstdint>

#include "game/bots/botworld.h"

constexpr int16_t BOT_HSTEP = CELL_WIDTH;  // ticks to walk a cell left or right
constexpr int16_t BOT_VSTEP = CELL_ROWS;   // ticks to walk a cell up or down

// Each cell has up to two windows of safety: before its first flame (0) and
// after its last (1). A state is a cell in one of its windows.
constexpr int BOT_WINDOWS = 2;
constexpr int BOT_STATES = MAP_CELLS * BOT_WINDOWS;

struct REACHRULES {
  int16_t margin = 3;     // ticks kept clear of a flame on either side
  int16_t horizon = 700;  // nothing planned later than this
  uint8_t avoidsoft = 1;  // a cell a bomb may reach at any moment is never safe
  int16_t maxstates = BOT_STATES;  // the search stops once it has this many states
  int16_t maxsafe = BOT_STATES;    // or this many that stay safe for good
  // In sudden death no cell stays for good: one that no flame will reach
  // again and no falling wall before this tick counts as a place to stay.
  int16_t closingok = BOT_NEVER;
  // A bomb reads its owner's flame range when it goes off: a cell with an
  // item that lengthens the searcher's arms is stepped on only from this
  // tick, once the searcher's bombs with fuses have gone off.
  int16_t armitemsfrom = 0;
};

struct REACH {
  int16_t arrive[BOT_STATES];  // earliest tick centred on the cell, BOT_NEVER: not reachable
  int16_t depart[BOT_STATES];  // when it leaves the state it came from
  int16_t parent[BOT_STATES];  // the state it came from, -1: a start
  int16_t order[BOT_STATES];   // the states reached, earliest first (their arrival is final)
  int16_t nroforder;
  int16_t startcell;           // the player's own cell
};

// The search from the player's position at tick 0. The cell it stands on
// may be solid (its own new bomb) or burning; it is left as soon as it can be.
void BOT_reach(const BOTWORLD& w, const DANGERMAP& d, const OBJECT* player, const REACHRULES& rules,
               REACH& r);

// Is the state's window open to the end (safe to stay for good)?
bool BOT_staysSafe(const DANGERMAP& d, const BOTWORLD& w, int state, const REACHRULES& rules);

// The last tick of the state's window (BOT_NEVER: it lasts for good; -1: no
// window at all).
int16_t BOT_windowEnd(const DANGERMAP& d, const BOTWORLD& w, int state, const REACHRULES& rules);

// The earliest a player standing on `cell` can be: tick 0 there, as BOT_reach
// but from a cell centre (the planned tick of laying a bomb there, `t0`).
void BOT_reachFrom(const BOTWORLD& w, const DANGERMAP& d, int cell, int16_t t0, const REACHRULES& rules,
                   REACH& r);

// The path to a state: cells from the start, and the tick to leave each one.
// Returns the number of cells (at most `room`: a longer path keeps its first
// cells).
int BOT_path(const REACH& r, int state, int16_t* cells, int16_t* departs, int room);
