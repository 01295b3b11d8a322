#include "game/world/lifecycle.h"

#include <cstdlib>

#include "game/fatal.h"
#include "game/render/images.h"
#include "game/tick.h"
#include "game/world/bomb.h"
#include "game/world/events.h"
#include "game/world/item.h"
#include "game/world/player.h"
#include "game/world/setup.h"
#include "pc/pc.h"

// The palette on the screen (its header comes with the sheets and palette).
extern uint8_t curpalette[768];

OBJECT* removelist[MAXOBJECTS];
int16_t removenr = 0;

namespace {
// Where object n was queued in removelist. The mark holds only while that
// entry is still the object, so it needs no clearing: a handled or reset
// list (removenr back to 0) leaves every mark stale by itself.
int16_t queuedat[MAXOBJECTS];

bool queued(const OBJECT* obj) {
  const int16_t i = queuedat[obj->nr];
  return i >= 0 && i < removenr && removelist[i] == obj;
}

// The byte flashColour writes to the DAC, stepped every call.
uint8_t flashvalue = 0;

int16_t findFreeObjectNr() {
  const int16_t start = nextobjnr;
  while (objlist[nextobjnr]) {
    nextobjnr = nextobjnr == MAXOBJECTS - 1 ? 0 : int16_t(nextobjnr + 1);
    if (nextobjnr == start) return -1;
  }
  const int16_t n = nextobjnr;
  ++nrofobjects;
  lastobjnr = n;
  if (n > highestobjnr) highestobjnr = n;
  // Nothing of the slot's previous object carries over to the new one.
  objects[n] = OBJECT{};
  objects[n].nr = n;
  return n;
}

[[noreturn]] void snapshotInList(const char* routine) {
  // A snapshot is only ever in a list handed to main; finding one here means
  // the draw lists got mixed up, and going on would process copies.
  flashColour();
  fatalError("%s(): Draw snapshot in object list\n", routine);
}
}  // namespace

int16_t tryAllocNewObject() { return findFreeObjectNr(); }

int16_t allocNewObject() {
  const int16_t n = findFreeObjectNr();
  if (n < 0)
    fatalError("allocNewObject(): Out of free objects.\nnrofobjects: %d\nhighestobjnr: %d\n",
               nrofobjects, highestobjnr);
  return n;
}

OBJECT* fillNewObject(int16_t n, const NEWOBJECT& fill) {
  OBJECT* obj = &objects[n];
  objlist[n] = obj;
  obj->nr = n;
  obj->type = fill.type;
  obj->flags = fill.flags;
  obj->x = fill.x;
  obj->y = fill.y;
  obj->image = fill.image;
  obj->anim = fill.anim;
  obj->footdepth = fill.footdepth;
  obj->blockdepth = fill.blockdepth;
  return obj;
}

void removeObjectFromList(OBJECT* obj) {
  if (!obj) fatalError("removeObjectFromList(): NULL pointer\n");
  const int16_t n = obj->nr;
  if (n < 0 || n >= MAXOBJECTS || !objlist[n])
    fatalError("removeObjectFromList(): Object is NULL in object-list\nobj: 0x%p\nobj->nr: %d\n",
               static_cast<void*>(obj), n);
  if (objlist[n] != obj)
    fatalError(
        "removeObjectFromList(): Pointer in object-list doesn't match object-pointer\n"
        "obj: 0x%p\nobj->nr: %d\nobjlist[%d]: 0x%p\n",
        static_cast<void*>(obj), n, n, static_cast<void*>(objlist[n]));
  obj->flags |= OBJF_REMOVED;
  if (queued(obj)) return;
  // Only objects in use are queued, each once, so removenr stays within the list.
  queuedat[n] = removenr;
  removelist[removenr++] = obj;
}

bool isQueuedForRemoval(const OBJECT* obj) {
  return obj && obj->nr >= 0 && obj->nr < MAXOBJECTS && objlist[obj->nr] == obj && queued(obj);
}

void handleObjectRemoveList() {
  for (int tel = 0; tel < removenr; ++tel) {
    OBJECT* obj = removelist[tel];
    if (!obj)
      fatalError("handleObjectRemoveList(): Object is NULL in remove-list\ntel: %d\nobj: 0x%p\n", tel,
                 static_cast<void*>(obj));
    const int16_t n = obj->nr;
    if (objlist[n] != obj && objlist[n])
      fatalError(
          "handleObjectRemoveList(): Pointer in object-list doesn't match object-pointer\n"
          "obj: 0x%p\nobj->nr: %d\nobjlist[%d]: 0x%p\n",
          static_cast<void*>(obj), n, n, static_cast<void*>(objlist[n]));
    if (!objlist[n]) continue;
    std::free(obj->data);
    obj->data = nullptr;
    objlist[n] = nullptr;
    if (n == highestobjnr) {
      int16_t h = int16_t(n - 1);
      while (h >= 0 && !objlist[h]) --h;
      highestobjnr = h;
    }
    --nrofobjects;
  }
  // Empty once handled, even where the caller does not reset it: the list
  // must never carry entries over into the next tick's count.
  removenr = 0;
}

void processObjectList(OBJECT* const* list) {
  // Only for the building list itself: that is the list the items search.
  const bool building = list == drawlist[buildlist];
  if (building) ITEM_beginList();
  for (; *list; ++list) {
    OBJECT* e = *list;
    if (e->flags == OBJ_SNAPSHOT) snapshotInList("processObjectList");
    if (e->flags & OBJF_REMOVED) continue;
    switch (e->type) {
      case OBJTYPE_DECOR: break;
      case OBJTYPE_PLAYER: processPlayer(e); break;
      case OBJTYPE_BOMB:
        if (!(e->flags & OBJF_REMOVED)) processBomb(e);
        break;
      case OBJTYPE_FLAME: break;
      case OBJTYPE_ITEM: processItem(e); break;
      case OBJTYPE_BLOCK: processBlock(e); break;
      case OBJTYPE_WALKER: processWalker(e); break;
      case OBJTYPE_CRUMBLE: processCrumble(e); break;
      default:
        // The type goes out as an int both times: a negative one shows all 32 bits.
        fatalError("processObjectList(): Unknown object-type %d (0x%.4x)\n", e->type,
                   unsigned(int(e->type)));
    }
  }
  if (building) ITEM_endList();
}

void handleObjectAnimations(OBJECT* const* list) {
  for (; *list; ++list) {
    if ((*list)->flags == OBJ_SNAPSHOT) snapshotInList("handleObjectAnimations");
    handleObjectAnimation(*list);
  }
}

void handleObjectAnimation(OBJECT* obj) {
  const ANIM* f = obj->anim;
  if (!f) return;
  const int16_t delay = f->delay ? f->delay : obj->animdelay;
  if (++obj->animcount < delay) return;
  obj->animcount = 0;
  if (f->flags & ANIMF_LAST) {
    if (f->flags & ANIMF_DELETEAFTEREND) {
      removeObjectFromList(obj);
      return;
    }
    if (!(f->flags & ANIMF_LOOP)) {
      // The animation has ended: the object stays, but is no longer drawn.
      obj->image = nullptr;
      obj->anim = nullptr;
      return;
    }
  }
  const ANIM* g = f->next;
  obj->anim = g;
  obj->image = g->image;
  if (g->flags & ANIMF_EVENT) EVENT_handle(g->event, obj);
}

void setAnimation(OBJECT* obj, const ANIM* anim, int force) {
  if (obj->animstart == anim && !force) return;
  obj->anim = anim;
  obj->animstart = anim;
  obj->animcount = 0;
  obj->image = anim ? anim->image : nullptr;
}

void freeAllObjects() {
  for (int n = 0; n < MAXOBJECTS && nrofobjects != 0; ++n) {
    if (!objlist[n]) continue;
    std::free(objects[n].data);
    objects[n].data = nullptr;
    --nrofobjects;
  }
}

void flashColour() {
  curpalette[0] = uint8_t(curpalette[0] + 5);
  curpalette[1] = uint8_t(curpalette[1] + 50);
  curpalette[2] = uint8_t(curpalette[2] + 150);
  pc::outp(0x3C8, 0);
  flashvalue = uint8_t(flashvalue + 5);
  pc::outp(0x3C9, flashvalue);
  flashvalue = uint8_t(flashvalue + 39);
  pc::outp(0x3C9, flashvalue);
  flashvalue = uint8_t(flashvalue + 112);
  pc::outp(0x3C9, flashvalue);
}
