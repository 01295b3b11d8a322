// The rules of a match: flames and falling walls catch players, the last
// one left wins the round, the arena is set up anew for the next round, and
// the first to win matchoptions.wins rounds takes the match. Everything that
// decides a round runs in the tick, from the shared state only, so that
// every station of a network game and a replay play the same match; main
// only shows the screens and sets the arena up between two rounds, while the
// tick waits for it.
#pragma once

#include <cstdint>

#include "game/match/options.h"

struct OBJECT;

enum MATCHPHASE : uint8_t {
  PHASE_PLAYING,  // a round is played
  PHASE_WINS,     // the round is over: every player's wins stand over the arena, nothing moves
  PHASE_SETUP,    // the tick waits while main sets the arena up for the next round
  PHASE_OVER,     // the match is over: the results, until Enter or Escape
};

constexpr int32_t MATCH_TICKSPERSECOND = 70;
// The wins stand this long after a round, unless a player presses a bomb key.
constexpr int32_t MATCH_WINSTICKS = 3 * MATCH_TICKSPERSECOND;
// Sudden death: a wall starts to fall into the next cell this often, and
// falls this many pixels a tick from this height above its cell.
constexpr int32_t SUDDENDEATH_INTERVAL = 4;
constexpr int16_t FALL_SPEED = 4;
constexpr int16_t FALL_HEIGHT = 36;

// The player object of every slot (null for an off slot).
extern OBJECT* matchplayer[MATCH_MAXSLOTS];
extern volatile uint8_t matchphase;
extern int16_t matchround;   // from 1
extern int32_t roundtick;    // ticks played in this round
extern int16_t roundwinner;  // the slot that won the last round, -1 for a draw
extern int16_t matchwinner;  // the slot that took the match, -1 while none has
extern uint8_t suddendeath;  // the arena closes in
extern uint8_t matchstopped;  // Escape ended the match before anybody won it
extern uint8_t replaying;     // the players' input comes from a replay file
extern volatile uint8_t matchstarted;  // MATCH_go: the tick plays

// ---- Start ------------------------------------------------------------------------

// A game at this machine: one player object for every slot that is not off,
// at the start places of a game of several players, with the slot's figure
// colours and the chosen start values. player1 and player2 are the first two.
// `announce`: the start-up line that says so (the menu's arena has none).
void MATCH_createPlayers(bool announce = true);
// A network game: the slots become this game's players (initAllPlayers made
// them): this station's in the order of its slots, the others remote.
void MATCH_takeNetworkPlayers(const MATCHOPTIONS& local);
// A network station left the game (its players have no input from this
// tick on): its player `playernr` is caught, as by a flame, on every station
// at the same tick, its remote-control bombs go off, and it is not made
// again in the rounds that follow.
void MATCH_playerLeft(int16_t playernr);
// Once the players exist, before the arena is drawn: the arena is kept as it
// is for the rounds to come; round 1 begins.
void MATCH_begin();
// Once the tick runs and the walker is there: ticks may be played.
void MATCH_go();

// ---- The tick ---------------------------------------------------------------------

// Nothing may be played: main is setting the next round's arena up.
bool MATCH_held();
// The world plays this tick (a round is on).
bool MATCH_worldRuns();
// The start of a tick the world plays: the round's tick count.
void MATCH_beginTick();
// After the objects' work of a played tick: falling walls, catches, the end
// of the round.
void MATCH_endTick();
// A tick in which nothing moves (the wins, the results): their time, and the
// bomb keys that skip the wins.
void MATCH_frozenTick();

// Sudden death to come, for the computer players: the cells walls will land
// on, each with the tick of its landing counted from the tick about to be
// played (0), earliest first; at most `room`. None while the first landing
// is further off than `horizon` ticks.
int16_t MATCH_closingCells(int16_t* cells, int16_t* ticks, int16_t room, int32_t horizon);

// ---- main -------------------------------------------------------------------------

// Top of every frame: when the tick waits for it, the next round's arena.
void MATCH_frame();
// Escape: a match ends at once with the results.
void MATCH_escape();
// Enter or Escape on the results: the program may end.
bool MATCH_resultsDone();
// The players still in the round (not caught), for the view; returns how many.
int16_t MATCH_playersInRound(OBJECT* out[MATCH_MAXSLOTS]);
// The box around the players still in the round, for the view (render/view's
// viewplayers); false when none is left.
bool MATCH_viewBox(int& left, int& top, int& right, int& bottom);
// The slot of a player object, or -1.
int16_t MATCH_slotOf(const OBJECT* player);
// "(wins: 0 1)" for the lines.
void MATCH_winsText(char* text, int size);
