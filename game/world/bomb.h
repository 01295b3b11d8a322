// Bombs: laying with snapping to the cell, the three kinds, the remote-control
// list, fuses, pushing and sliding.
#pragma once

#include <cstdint>

#include "game/world/object.h"

struct IMAGE;

constexpr int16_t BOMB_NORMAL = 0;
constexpr int16_t BOMB_REMOTE = 1;
constexpr int16_t BOMB_WATCH = 2;

constexpr int16_t BOMB_FUSE = 100;         // normal bombs
constexpr int16_t REMOTEBOMB_FUSE = 3000;  // remote-control bombs nobody sets off
constexpr int16_t PUSH_TICKS = 10;         // pushing this long does nothing yet

struct BOMBDATA {
  OBJECT* owner;       // the player who laid it
  int16_t bombtype;
  int16_t pushcount;   // ticks lastpusher has pushed without pause
  OBJECT* pusher;      // the player pushing now, or null
  OBJECT* lastpusher;  // whose pushing pushcount counts
  int16_t pushdir;     // direction bit of the push
  int16_t slidedir;    // direction bit of the slide; 0 at rest
  int16_t spare1;
  int16_t fuse;        // ticks until it goes off; -1 none
  OBJECT* prev;        // remote-control bombs: next older of the owner's
  OBJECT* next;        // remote-control bombs: next newer of the owner's
  OBJECT* igniter;     // credited player when a flame set it off
  int16_t spare2;
  int16_t blinktimer;  // watch bombs: ticks to the next change of look
};

inline BOMBDATA* bombData(const OBJECT* obj) { return static_cast<BOMBDATA*>(obj->data); }

// The image of a normal bomb (image 1) for all four directions.
extern IMAGE* const bombrefimages[4];

// The player whose place arms the watch bombs (player 1's, x below 100), or
// null: handed down by the tick before the objects are processed, as the
// players' input bits are.
extern OBJECT* watchtrigger;

// Lays a bomb of the player's bombtype on the cell it stands on. Returns the
// bomb's object number, or -1 when the object table is full (then nothing is
// laid and the caller must not count it).
int16_t layBomb(OBJECT* player);

// Object number, or -1 when the object table is full. A data record that
// cannot be allocated ends the game.
int16_t addBomb(OBJECT* player, int16_t x, int16_t y, IMAGE* image);
int16_t addRemoteBomb(OBJECT* player, int16_t x, int16_t y, IMAGE* image);
int16_t addWatchBomb(OBJECT* player, int16_t x, int16_t y, IMAGE* image);

void processBomb(OBJECT* obj);
void handleWatchBomb(OBJECT* obj);
// Sets off a remote-control bomb now, credited to igniter; null does nothing.
void explodeBomb(OBJECT* bomb, OBJECT* igniter);
