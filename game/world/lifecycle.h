// Object lifecycle: numbers handed out and taken back, the per-tick
// processing by type, and animation stepping.
#pragma once

#include <cstdint>

#include "game/world/object.h"

struct ANIM;
struct IMAGE;

// Objects removed during a tick wait here until the next tick frees them.
// An object is queued at most once until it is freed, so the list can never
// hold more entries than there are objects.
extern OBJECT* removelist[MAXOBJECTS];
extern int16_t removenr;

// A free object number for the start-up's creators; a full table ends the
// program ("allocNewObject(): Out of free objects.").
int16_t allocNewObject();
// The same for creators in play: -1 when every number is in use, and then
// the caller creates nothing.
int16_t tryAllocNewObject();

// What every creator sets in a new object's record.
struct NEWOBJECT {
  int16_t type;
  uint16_t flags;
  int16_t x, y;
  IMAGE* image;
  const ANIM* anim;
  int16_t footdepth;
  int16_t blockdepth;
};
// Takes number n, just handed out by allocNewObject or tryAllocNewObject,
// into objlist and fills the shared fields. The record came out all zero,
// so the creator sets only what differs from zero beyond these.
OBJECT* fillNewObject(int16_t n, const NEWOBJECT& fill);

// Marks the object removed and queues it for the next tick's freeing. Safe
// at any time during a tick, also for the object being processed, and for an
// object already queued (it is not queued again).
void removeObjectFromList(OBJECT* obj);
// Is the object waiting in removelist? (OBJF_REMOVED alone does not say:
// a bomb going off is flagged before it is queued.)
bool isQueuedForRemoval(const OBJECT* obj);
void handleObjectRemoveList();

void processObjectList(OBJECT* const* list);
void handleObjectAnimations(OBJECT* const* list);
void handleObjectAnimation(OBJECT* obj);
void setAnimation(OBJECT* obj, const ANIM* anim, int force);
void freeAllObjects();
void flashColour();
