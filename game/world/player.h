// Players: input bits from the control sets, one-pixel moves with sliding
// around corners, contact tests between moving objects, bomb pushing, and the
// set-up of the players at start-up.
#pragma once

#include <cstdint>

#include "game/world/object.h"

struct IMAGE;
struct ANIM;

constexpr int16_t MAXPLAYERS = 4;

// `control` of a player.
constexpr int16_t PLAYER_LOCAL = 1;
constexpr int16_t PLAYER_REMOTE = 2;

// Input bits beside the four direction bits (held keys).
constexpr uint8_t INPUT_BOMB = 0x10;    // lay a bomb
constexpr uint8_t INPUT_IGNITE = 0x20;  // set off the oldest remote-control bomb

struct PLAYERDATA {
  int16_t playernr;  // 0 to 3; indexes playerstate
  int16_t keyset;    // control set of a local player: 0 or 1
  int16_t control;   // PLAYER_LOCAL or PLAYER_REMOTE
  int16_t spare;
  int16_t direction;  // direction bits moved this tick
  int16_t maxbombs;   // bombs ticking at once
  int16_t bombsout;   // bombs laid that have not gone off
  int16_t bombtype;   // BOMB_NORMAL, BOMB_REMOTE or BOMB_WATCH
  int16_t flamerange; // 1 to 15 cells
  uint8_t canpush;
  OBJECT* remotefirst;  // oldest remote-control bomb, or null
  OBJECT* remotelast;   // newest remote-control bomb, or null
  int16_t chain;        // bombs set off in the running chain
  int16_t chainshown;   // chain length the bombo-counter shows
  int16_t chaintimer;   // ticks before the running chain ends
  int16_t showtimer;    // ticks left to show a finished chain
  int16_t caught;       // a match's rules: 1 once a flame or a wall caught it; 0 in play
};

struct PLAYERSTATE {
  OBJECT* object;
  int32_t score;
  int16_t reserved;  // 3
  int16_t counter;   // shown beside the score
  int32_t spare;
  uint8_t playerinput;  // input bits of this tick
};

extern PLAYERSTATE playerstate[MAXPLAYERS];
extern OBJECT* player1;  // the first local player
extern OBJECT* player2;  // the second local player, or null

// Input bits of the object being moved; the moves consult it for sliding.
extern uint8_t curinput;

// Reference images of a move, in the order left, right, up, down.
constexpr int REF_LEFT = 0;
constexpr int REF_RIGHT = 1;
constexpr int REF_UP = 2;
constexpr int REF_DOWN = 3;
extern IMAGE* const playerrefimages[4];  // the standing images 120, 100, 116, 135
extern IMAGE* const walkerrefimages[4];  // 94, 96, 92, 90

inline PLAYERDATA* playerData(const OBJECT* obj) { return static_cast<PLAYERDATA*>(obj->data); }

PLAYERSTATE* initPlayerState(int16_t n);
void readPlayerInput(OBJECT* obj);
void processPlayer(OBJECT* obj);
int16_t movePlayer(OBJECT* obj, uint8_t input, IMAGE* const* refs);

// One pixel in a direction: the direction bit if the object moved, else 0.
// slide non-zero lets the move slide around the corner of a raised cell.
int16_t moveLeft(OBJECT* obj, int slide, IMAGE* const* refs);
int16_t moveRight(OBJECT* obj, int slide, IMAGE* const* refs);
int16_t moveUp(OBJECT* obj, int slide, IMAGE* const* refs);
int16_t moveDown(OBJECT* obj, int slide, IMAGE* const* refs);

// The first object of `list` (null-terminated) in contact with the mover on
// that side, or null. ref null: the mover's own image.
OBJECT* findObstacleLeft(OBJECT* mover, OBJECT* const* list, IMAGE* ref);
OBJECT* findObstacleRight(OBJECT* mover, OBJECT* const* list, IMAGE* ref);
OBJECT* findObstacleAbove(OBJECT* mover, OBJECT* const* list, IMAGE* ref);
OBJECT* findObstacleBelow(OBJECT* mover, OBJECT* const* list, IMAGE* ref);

void bumpObject(OBJECT* mover, OBJECT* hit, int16_t dir);
void pushBomb(OBJECT* player, OBJECT* bomb, int16_t dir);

// The value for a single direction bit; null for anything else.
template <class T>
T* pickByDirection(int dir, T* left, T* right, T* up, T* down) {
  switch (dir) {
    case DIR_LEFT: return left;
    case DIR_RIGHT: return right;
    case DIR_UP: return up;
    case DIR_DOWN: return down;
    default: return nullptr;
  }
}

// The player is out of the game (caught in a match, or its station left a
// network game): it plays its caught animation and is then no longer drawn;
// from now on it moves, lays, pushes and picks up nothing. The object stays,
// so that its bombs, which still point at it, go off and count as before.
void losePlayer(OBJECT* obj);
// Its remote-control bombs go off when the tick next processes them, as a
// bomb under a falling wall does: nobody is left to set them off.
void setOffRemoteBombs(OBJECT* obj);

// Start-up step: creates the players (and player1, player2).
void initAllPlayers();
// A player object with its data record; ends the program when either cannot
// be had (start-up only).
int16_t addPlayer(int16_t x, int16_t y, IMAGE* image, int16_t playernr, int16_t control,
                  int16_t keyset);
