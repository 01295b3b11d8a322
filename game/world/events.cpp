#include "game/world/events.h"

#include "game/fatal.h"
#include "game/world/lifecycle.h"

EVENT event[MAXEVENTS];
int16_t nexteventnr = 0;

namespace {
constexpr uint16_t EVENT_BUILTIN = 0x4000;
constexpr uint16_t EVENT_FLASH = 0x40FF;

// Number 0 is EVENT_NONE, which EVENT_handle refuses, so the cursor never
// rests on entry 0 and the table has 199 usable entries.
int16_t nextEntry(int16_t nr) { return nr >= MAXEVENTS - 1 ? int16_t(1) : int16_t(nr + 1); }
}  // namespace

void EVENT_init() {
  for (EVENT& e : event) e.type = EVENT_NONE;
  nexteventnr = 0;
}

int16_t EVENT_add() {
  if (nexteventnr <= 0 || nexteventnr >= MAXEVENTS) nexteventnr = 1;
  const int16_t start = nexteventnr;
  while (event[nexteventnr].type != EVENT_NONE) {
    nexteventnr = nextEntry(nexteventnr);
    if (nexteventnr == start) fatalError("EVENT_add(): No free events available.\n");
  }
  return nexteventnr;
}

void EVENT_handle(int16_t eventnr, OBJECT* /*obj*/) {
  const uint16_t nr = uint16_t(eventnr);
  if (nr == EVENT_NONE) fatalError("EVENT_handle(): eventnr == EVENT_NONE\n");
  if (nr & EVENT_BUILTIN) {
    if (nr == EVENT_FLASH) flashColour();
    return;
  }
  // Numbers past the table have no entry to look at.
  if (nr >= MAXEVENTS) fatalError("EVENT_handle(): eventnr %d has no event entry\n", eventnr);
  if (event[nr].type == EVENT_NONE)
    fatalError("EVENT_handle(): event[%d].type == EVENT_NONE\n", eventnr);
  // A registered event: this version attaches no action to it.
}
