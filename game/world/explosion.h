// Explosions: the centre flame and four arms, what the arms hit, chains and
// their crediting, and the per-tick map of the cells ticking bombs reach.
#pragma once

#include <cstdint>

#include "game/world/object.h"

struct ANIM;

constexpr int EXPLOSIONMAP_SIZE = 400;  // 20 per map row
constexpr int16_t CHAIN_TICKS = 30;      // longest gap between two bombs of a chain
constexpr int16_t FLAME_FUSE = 8;        // a bomb a flame reaches goes off this much later

extern uint8_t explosion_buffer[EXPLOSIONMAP_SIZE];
// Points at explosion_buffer unless main sets it otherwise.
extern uint8_t* explosion_map;

// The flames of bomb, credited to `credit`; the bomb's own bookkeeping is the caller's.
void explode(OBJECT* bomb, OBJECT* credit);

// Object number, or -1 when the object table is full (the segment is left out).
int16_t addFlame(int16_t x, int16_t y, const ANIM* anim, const ANIM* lightanim, OBJECT* owner,
                 int16_t lighttype);

// The first object of list that a segment covering pixels x to x + 15 and rows
// top to bottom hits, or null.
OBJECT* findObjectInFlame(OBJECT* const* list, int16_t x, int16_t top, int16_t bottom,
                          OBJECT* exclude);

void damageBlock(OBJECT* block);
// cell: into levelmap; pixel: the cell's top left pixel in osb; (x, y): where
// the crumble object goes.
void crumbleWall(uint8_t* cell, uint8_t* pixel, int16_t x, int16_t y);

// A bomb went off credited to player: one more in its chain, timer restarted.
void creditChain(OBJECT* player);

void buildExplosionMap(OBJECT* const* list);
void dumpExplosionMap();
