// Level set-up: blocks, the walker, plain animated objects and decorations,
// the item chances. (Declarations the players, bombs, explosions and items
// build against until the level set-up lands.)
#pragma once

#include <cstdint>

#include "game/world/object.h"

struct ANIM;

struct BLOCKDATA {
  int16_t state;  // 0 whole, 1 cracked, 2 broken
  int16_t spare;
};

constexpr int NROFITEMCHANCES = 10;
extern int16_t itemchances[NROFITEMCHANCES];
extern int16_t firstlocal;

// An object number, or -1 when every number is in use (play goes on
// without the object).
int16_t tryAllocNewObject();
int16_t addAnimObject(int16_t x, int16_t y, const ANIM* anim, int16_t type, uint16_t flags);
// As addAnimObject, -1 when every number is in use.
int16_t tryAddAnimObject(int16_t x, int16_t y, const ANIM* anim, int16_t type, uint16_t flags);
void initItemChances();
int16_t addBlock(int16_t x, int16_t y);
void processBlock(OBJECT* obj);
int16_t addWalker(int16_t x, int16_t y, const ANIM* anim);
void processWalker(OBJECT* obj);
