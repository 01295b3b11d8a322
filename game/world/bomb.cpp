/*
 * Bombs are laid on the player's cell, then driven one step per tick until they go off. Laying
 * picks one of three kinds, which share the same object and data record and differ in image,
 * animation and fuse. Each tick runs the watch bomb's trigger, then sliding or pushing, then the
 * fuse. Remote-control bombs also hang in a doubly linked list whose ends sit in the owner's
 * player data, so they must leave it before their object is removed.
 */
#include "game/world/bomb.h"

#include <cstdlib>

#include "game/fatal.h"
#include "game/settings.h"
#include "game/render/images.h"
#include "game/world/explosion.h"
#include "game/world/happen.h"
#include "game/world/lifecycle.h"
#include "game/world/player.h"
#include "game/world/random.h"
#include "game/world/setup.h"

IMAGE* const bombrefimages[4] = {&images[1], &images[1], &images[1], &images[1]};
OBJECT* watchtrigger = nullptr;

namespace {

// The object part shared by the three kinds; -1 when no number is free.
int16_t newBombObject(OBJECT* player, int16_t x, int16_t y, IMAGE* image, int16_t bombtype,
                      const ANIM* anim, const char* routine) {
  const int16_t n = tryAllocNewObject();
  if (n < 0) return -1;
  OBJECT* obj = fillNewObject(n, {.type = OBJTYPE_BOMB, .flags = 0,
                                  .x = x, .y = y, .image = image, .anim = anim,
                                  .footdepth = 10, .blockdepth = 7});
  // Zeroed memory is the resting state: no slide, no pusher, no igniter and no list neighbours.
  auto* b = static_cast<BOMBDATA*>(std::calloc(1, sizeof(BOMBDATA)));
  if (!b) fatalError("%s(): Out of memory\n", routine);
  obj->data = b;
  b->owner = player;
  b->bombtype = bombtype;
  b->fuse = BOMB_FUSE;
  return n;
}

// A bomb snaps to the cell under the player's feet.
int16_t snapToColumn(int16_t bx) {
  // Cells are 16 wide and a tie goes right: 23 becomes 16, 24 becomes 32.
  if ((bx & 15) == 0) return bx;
  return (bx & 15) < 8 ? int16_t(bx & ~15) : int16_t((bx & ~15) + 16);
}
int16_t snapToRow(int16_t by) {
  // Rows are 11 high, so there is no tie: 27 (remainder 5) becomes 22, 28 (remainder 6) becomes
  // 33.
  const int r = by % 11;
  if (r == 0) return by;
  return r <= 5 ? int16_t((by / 11) * 11) : int16_t((by / 11 + 1) * 11);
}

int16_t slideOnePixel(OBJECT* obj, int16_t dir) {
  switch (dir) {
    case DIR_UP: return moveUp(obj, 0, bombrefimages);
    case DIR_DOWN: return moveDown(obj, 0, bombrefimages);
    case DIR_LEFT: return moveLeft(obj, 0, bombrefimages);
    case DIR_RIGHT: return moveRight(obj, 0, bombrefimages);
    // An unknown direction counts as blocked, so processBomb ends the slide.
    default: return 0;
  }
}

}  // namespace

int16_t layBomb(OBJECT* player) {
  const PLAYERDATA* p = playerData(player);
  const int16_t height = player->image ? player->image->height : 0;
  const int16_t bx = snapToColumn(player->x);
  // Works from the lower edge of the image: y 20 and height 24 give 28, which snaps to 33, and the
  // bomb is placed at 38.
  const int16_t by = snapToRow(int16_t(player->y + height - 16));
  int16_t n = -1;
  switch (p->bombtype) {
    case BOMB_NORMAL:
      n = addBomb(player, bx, int16_t(by + 5), &images[1]);
      if (n >= 0 && objects[n].type != OBJTYPE_BOMB) fatalError("layBomb(): obj->type != OBJTYPE_BOMB\n");
      break;
    case BOMB_REMOTE: n = addRemoteBomb(player, bx, int16_t(by + 5), &images[60]); break;
    case BOMB_WATCH: n = addWatchBomb(player, bx, int16_t(by + 5), &images[69]); break;
    default:
      fatalError("layBomb(): Unknown bomb-type: %d (0x%.4x)\n", p->bombtype, unsigned(int(p->bombtype)));
  }
  if (n >= 0) HAPPEN_tell(HAPPEN_BOMBLAID);
  return n;
}

int16_t addBomb(OBJECT* player, int16_t x, int16_t y, IMAGE* image) {
  const int16_t n = newBombObject(player, x, y, image, BOMB_NORMAL, bombanim, "addBomb");
  if (n < 0) return -1;
  OBJECT* obj = &objects[n];
  obj->lightanim = bomblightanim;
  obj->lightcount = 32000;
  if (obj->type != OBJTYPE_BOMB) fatalError("addBomb(): obj->type != OBJTYPE_BOMB\n");
  return n;
}

int16_t addRemoteBomb(OBJECT* player, int16_t x, int16_t y, IMAGE* image) {
  const int16_t n =
      newBombObject(player, x, y, image, BOMB_REMOTE, remotebombanim, "addRemoteBomb");
  if (n < 0) return -1;
  OBJECT* obj = &objects[n];
  BOMBDATA* b = bombData(obj);
  b->fuse = REMOTEBOMB_FUSE;

  // Appended to the owner's list: the ignite key takes the oldest first.
  PLAYERDATA* p = playerData(player);
  // Both ends are null together or set together, so testing the first is enough.
  if (!p->remotefirst) {
    p->remotefirst = p->remotelast = obj;
  } else {
    bombData(p->remotelast)->next = obj;
    b->prev = p->remotelast;
    p->remotelast = obj;
  }
  return n;
}

int16_t addWatchBomb(OBJECT* player, int16_t x, int16_t y, IMAGE* image) {
  const int16_t n = newBombObject(player, x, y, image, BOMB_WATCH, nullptr, "addWatchBomb");
  if (n < 0) return -1;
  // Replaces the normal fuse: -1 keeps processBomb from counting until handleWatchBomb arms the
  // bomb.
  bombData(&objects[n])->fuse = -1;
  return n;
}

void processBomb(OBJECT* obj) {
  BOMBDATA* b = bombData(obj);
  if (b->bombtype == BOMB_WATCH) handleWatchBomb(obj);

  // A sliding bomb ignores pushes; a slide begun below moves its first pixel in the next tick.
  if (b->slidedir != 0) {
    if (slideOnePixel(obj, b->slidedir) == 0) {
      b->slidedir = 0;
      HAPPEN_tell(HAPPEN_BOMBSTOPPED);
    }
  } else {
    if (b->pusher && pushenabled) {
      if (b->pusher->pushing == obj) {
        // Another player starts from zero and does not inherit the ticks already pushed.
        if (b->pusher != b->lastpusher) {
          b->pushcount = 0;
          b->lastpusher = b->pusher;
        }
        // With PUSH_TICKS at 10, the slide starts on the eleventh tick of pushing.
        if (++b->pushcount > PUSH_TICKS) {
          b->pushcount = 0;
          b->slidedir = b->pushdir;
          HAPPEN_tell(HAPPEN_BOMBPUSHED);
        }
      } else {
        b->pusher = nullptr;  // the pusher has let go
      }
    }
    if (!b->pusher || !pushenabled) b->pushcount = 0;
  }

  // A watch bomb armed earlier in this call already counts here: 20 becomes 19, so it goes off in
  // the twentieth tick, the arming one included.
  if (b->fuse != -1 && --b->fuse == 0) {
    if (b->bombtype == BOMB_REMOTE) {
      explodeBomb(obj, b->igniter ? b->igniter : b->owner);
    } else {
      explode(obj, b->owner);
      // The chain is credited to whoever set the bomb off, but the count of bombs out goes back to
      // the owner.
      creditChain(b->igniter ? b->igniter : b->owner);
      --playerData(b->owner)->bombsout;
      removeObjectFromList(obj);
    }
  }
}

void explodeBomb(OBJECT* bomb, OBJECT* igniter) {
  if (!bomb) return;
  BOMBDATA* b = bombData(bomb);
  bomb->flags |= OBJF_REMOVED;
  explode(bomb, igniter);

  PLAYERDATA* p = playerData(b->owner);
  // Joins the neighbours and moves the list ends while the bomb's data is still there; for a lone
  // bomb both ends become null.
  if (b->next) bombData(b->next)->prev = b->prev;
  if (b->prev) bombData(b->prev)->next = b->next;
  if (p->remotefirst == bomb) p->remotefirst = b->next;
  if (p->remotelast == bomb) p->remotelast = b->prev;
  b->prev = b->next = nullptr;

  --p->bombsout;
  creditChain(igniter);
  removeObjectFromList(bomb);
}

void handleWatchBomb(OBJECT* obj) {
  BOMBDATA* b = bombData(obj);
  if (b->blinktimer == 0) {
    // The timer starts at zero, so a new bomb picks a look in its first tick.
    b->blinktimer = int16_t(RANDOM_next() % 50 + 10);
    obj->image = &images[69 + RANDOM_next() % 4];
  } else {
    --b->blinktimer;
  }
  // The trigger is player 1's place, read as it stands now in the tick.
  if (watchtrigger && watchtrigger->x < 100 && b->fuse == -1) {
    setAnimation(obj, watchbombanim, 1);
    // Longer than the fuse of 20, so no random look replaces the animation before the bomb goes
    // off.
    b->blinktimer = 100;
    b->fuse = 20;
  }
}
