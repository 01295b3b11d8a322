/*
 * Storage for the object records and for objlist, where a null entry marks a free number, with the
 * counters kept beside them. All of it is reset once during static initialisation, before main
 * runs.
 */
#include "game/world/object.h"

#include "game/fatal.h"

OBJECT objects[MAXOBJECTS];
OBJECT* objlist[MAXOBJECTS];
int16_t nrofobjects = 0;
int16_t highestobjnr = -1;
int16_t nextobjnr = 0;
int16_t lastobjnr = -1;

void resetObjectTable() {
  for (int n = 0; n < MAXOBJECTS; ++n) {
    objlist[n] = nullptr;
    objects[n].flags = OBJF_REMOVED;
  }
  nrofobjects = 0;
  highestobjnr = -1;
  nextobjnr = 0;
  lastobjnr = -1;
}

namespace {
// Every slot starts free, before any start-up step runs.
[[maybe_unused]] const bool tableready = (resetObjectTable(), true);
}  // namespace

void determineHighestObjectNr(OBJECT* const* list) {
  int16_t old = highestobjnr;
  highestobjnr = -1;
  for (int n = MAXOBJECTS - 1; n >= 0; --n) {
    if (list[n]) {
      highestobjnr = int16_t(n);
      break;
    }
  }
  // The recount must agree with the value already held; an empty list gives -1.
  if (old != highestobjnr)
    fatalError("determineHighestObjectNr(): Values don't match.\nold: %d\nhighestobjnr: %d", old,
               highestobjnr);
}
