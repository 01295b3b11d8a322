// Level set-up: blocks, the walker, plain animated objects and decorations,
// the chances of the items crumbling walls leave, and the first local player.
#pragma once

#include <cstdint>

#include "game/world/object.h"

struct IMAGE;
struct ANIM;

// BLOCKDATA state.
constexpr int16_t BLOCK_WHOLE = 0;
constexpr int16_t BLOCK_CRACKED = 1;  // one flame hit
constexpr int16_t BLOCK_BROKEN = 2;   // two hits: passable rubble

struct BLOCKDATA {
  int16_t state;
  int16_t spare;
};

inline BLOCKDATA* blockData(const OBJECT* obj) { return static_cast<BLOCKDATA*>(obj->data); }

// Image numbers of a block and of the walker.
constexpr int IMAGE_BLOCK = 66;
constexpr int IMAGE_BLOCK_CRACKED = 67;
constexpr int IMAGE_BLOCK_BROKEN = 68;
constexpr int IMAGE_WALKER = 90;
constexpr int IMAGE_WALKER_START = 96;  // first frame of the walker's cycle

// Keys that walk the walker.
constexpr uint8_t KEY_WALKER_RIGHT = 50;  // M
constexpr uint8_t KEY_WALKER_LEFT = 37;   // K

// The walker's input this tick: DIR_RIGHT while its right key is held,
// DIR_LEFT for its left key. Handed down by the tick before the objects are
// processed, as the players' input bits are.
extern uint8_t walkerinput;

constexpr int NROFITEMCHANCES = 10;
// Weight of each item type 1 to 10 in a crumbling wall's draw.
extern int16_t itemchances[NROFITEMCHANCES];

// The first player who plays at this machine; -1 until found.
extern int16_t firstlocal;

// A block object at the cell whose top left pixel is (x, y). Start-up only:
// a full table or a missing data record ends the program.
int16_t addBlock(int16_t x, int16_t y);
void processBlock(OBJECT* obj);

// The walker; start-up only (a full table ends the program). anim is not used.
int16_t addWalker(int16_t x, int16_t y, const ANIM* anim);
void processWalker(OBJECT* obj);

// Is the cell the object's foot edge is heading into out of every bomb's
// reach? image null: the object's own image.
int16_t isSafeRight(OBJECT* obj, IMAGE* image);
int16_t isSafeLeft(OBJECT* obj, IMAGE* image);

// A plain animated object; a full table ends the program.
int16_t addAnimObject(int16_t x, int16_t y, const ANIM* anim, int16_t type, uint16_t flags);
// The same for creators in play: -1 when the table is full, nothing created.
int16_t tryAddAnimObject(int16_t x, int16_t y, const ANIM* anim, int16_t type, uint16_t flags);
// A weather decoration; -1 when the table is full (the decoration is left out).
int16_t addDecor(int16_t x, int16_t y, const ANIM* anim);

void initItemChances();
