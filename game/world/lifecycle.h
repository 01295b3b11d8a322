// Object lifecycle: numbers handed out and taken back, the per-tick
// processing by type, and animation stepping.
#pragma once

#include <cstdint>

#include "game/world/object.h"

struct ANIM;

// Objects removed during a tick wait here until the next tick frees them.
extern OBJECT* removelist[MAXOBJECTS];
extern int16_t removenr;

int16_t allocNewObject();
void removeObjectFromList(OBJECT* obj);
void handleObjectRemoveList();
void processObjectList(OBJECT* const* list);
void handleObjectAnimations(OBJECT* const* list);
void handleObjectAnimation(OBJECT* obj);
void setAnimation(OBJECT* obj, const ANIM* anim, int force);
void freeAllObjects();
void flashColour();
