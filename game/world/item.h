// Items: the power-ups lying in the arena, picking them up, the item a
// crumbling wall leaves, and the extreme closeup.
#pragma once

#include <cstdint>

#include "game/world/object.h"

struct ANIM;

constexpr int16_t ITEM_EXTRABOMB = 1;
constexpr int16_t ITEM_FLAME = 2;
constexpr int16_t ITEM_MEGAFLAME = 3;
constexpr int16_t ITEM_PUSH = 4;
constexpr int16_t ITEM_REMOTE = 5;
constexpr int16_t ITEM_CLOSEUP = 6;

constexpr int16_t CLOSEUP_FRAMES = 900;

struct ITEMDATA {
  int16_t itemtype;
};

inline ITEMDATA* itemData(const OBJECT* obj) { return static_cast<ITEMDATA*>(obj->data); }

// Frames left of the extreme closeup; 0 when none runs.
extern int16_t closeuptimer;

// Object number, or -1 when the object table is full. A data record that
// cannot be allocated ends the game.
int16_t addItem(int16_t x, int16_t y, const ANIM* anim, int16_t itemtype);
// The items lying in the arena at the start (the level set-up's map's; nine
// in the built-in arena); called at the end of initObjects.
void addStartingItems();

void processItem(OBJECT* item);
// Around processObjectList: between the two, the items look for players
// among the building list's players alone, found at the first item.
void ITEM_beginList();
void ITEM_endList();
OBJECT* findPlayerOnItem(OBJECT* item, OBJECT* const* list);
void processCrumble(OBJECT* obj);
// The item type a draw r (0 to the sum of itemchances) stands for.
int16_t pickItemType(int r);
void startCloseup(OBJECT* player);
// Once per frame of main.
void handleCloseup();
