// Rules the soak checks inside the game, tick by tick, through the tick's
// observer: a bomb moves only while its slidedir was set by a push.
//
//   - A bomb starts sliding only after a player who can push has pushed
//     against it (its `pushing` was the bomb) in each of the 10 ticks before,
//     with pushing enabled.
//   - A bomb moves only while it slides: by one pixel a tick, in the slidedir
//     it had at the start of the tick, and only on a slide started so.
//   - A sliding bomb does not turn: its slidedir only goes back to 0.
//
// The game's own push counter is not trusted: the rules keep a count of
// their own from the players' `pushing`.
#pragma once

#include <cstdio>
#include <string>

#include "game/settings.h"
#include "game/world/bomb.h"
#include "game/world/object.h"
#include "game/world/player.h"

namespace soakrules {

class BombRules {
 public:
  // Before the tick's objects are processed.
  void before(OBJECT* const* /*list*/) {
    for (int n = 0; n < MAXOBJECTS; ++n) {
      WATCH& w = watch[n];
      const OBJECT* o = liveBomb(n);
      if (!o) {
        w = WATCH{};
        continue;
      }
      if (o->data != w.data) w = WATCH{o->data};  // a new bomb in this slot
      const BOMBDATA* b = bombData(o);
      w.x = o->x;
      w.y = o->y;
      w.slidedir = b->slidedir;
      w.watched = true;
    }
  }

  // After the tick's objects; false with `error` at the first broken rule.
  bool after(OBJECT* const* /*list*/, std::string& error) {
    bool pushed[MAXOBJECTS] = {};
    for (int n = 0; n <= highestobjnr && n < MAXOBJECTS; ++n) {
      const OBJECT* p = objlist[n];
      if (!p || p->type != OBJTYPE_PLAYER || !p->data || !playerData(p)->canpush) continue;
      if (p->pushing && p->pushing->type == OBJTYPE_BOMB) pushed[p->pushing->nr] = true;
    }
    for (int n = 0; n < MAXOBJECTS; ++n) {
      WATCH& w = watch[n];
      const OBJECT* o = objlist[n];
      if (!w.watched || !o || o->data != w.data || o->type != OBJTYPE_BOMB) {
        w.watched = false;
        continue;
      }
      const BOMBDATA* b = bombData(o);
      char what[200];
      if (w.slidedir == 0 && b->slidedir != 0) {
        if (!pushenabled || w.pushticks < PUSH_TICKS) {
          std::snprintf(what, sizeof what,
                        "bomb %d at (%d, %d) started sliding in direction %d after %d ticks of pushing%s", n,
                        o->x, o->y, b->slidedir, w.pushticks, pushenabled ? "" : " with pushing disabled");
          error = what;
          return false;
        }
        w.granted = true;
      } else if (w.slidedir != 0 && b->slidedir != 0 && b->slidedir != w.slidedir) {
        std::snprintf(what, sizeof what, "bomb %d at (%d, %d) turned from sliding %d to %d", n, o->x, o->y,
                      w.slidedir, b->slidedir);
        error = what;
        return false;
      }
      if (o->x != w.x || o->y != w.y) {
        const int dx = o->x - w.x, dy = o->y - w.y;
        const bool onepixel = (w.slidedir == DIR_LEFT && dx == -1 && dy == 0) ||
                              (w.slidedir == DIR_RIGHT && dx == 1 && dy == 0) ||
                              (w.slidedir == DIR_UP && dx == 0 && dy == -1) ||
                              (w.slidedir == DIR_DOWN && dx == 0 && dy == 1);
        if (!onepixel || !w.granted) {
          std::snprintf(what, sizeof what, "bomb %d moved from (%d, %d) to (%d, %d) with slidedir %d%s", n, w.x, w.y,
                        o->x, o->y, w.slidedir, w.granted ? "" : ", on no slide started by a push");
          error = what;
          return false;
        }
      }
      if (b->slidedir == 0) w.granted = false;
      w.pushticks = pushed[n] ? w.pushticks + 1 : 0;
    }
    return true;
  }

 private:
  struct WATCH {
    const void* data = nullptr;  // the bomb's record: tells a new bomb in the slot
    bool watched = false;        // seen before this tick's work
    int16_t x = 0, y = 0, slidedir = 0;
    int pushticks = 0;     // ticks in a row that a player pushed against it
    bool granted = false;  // its slide was started by such pushing
  };

  static const OBJECT* liveBomb(int n) {
    const OBJECT* o = objlist[n];
    if (!o || o->type != OBJTYPE_BOMB || !o->data || (o->flags & OBJF_REMOVED)) return nullptr;
    return o;
  }

  WATCH watch[MAXOBJECTS];
};

}  // namespace soakrules
