/*
 * Moves the players, lets them push, lay and ignite bombs, and creates them at the start.
 * readPlayerInput stores a player's input bits in playerstate; processPlayer hands them to
 * movePlayer, which leaves them in curinput for the corner tests and calls the four moves. Each
 * move first looks for a touching object in the draw list being built, then tests the map cells
 * ahead, and either steps one pixel or slides sideways round a corner by calling a move of the
 * other axis. obj->moved keeps an axis from stepping twice, so it has to be cleared between ticks.
 */
#include "game/world/player.h"

#include <cstdlib>

#include "game/buildoptions.h"
#include "game/fatal.h"
#include "game/maps/map.h"
#include "game/net/connect.h"
#include "game/settings.h"
#include "game/platform/keyboard.h"
#include "game/render/images.h"
#include "game/tick.h"
#include "game/world/bomb.h"
#include "game/world/lifecycle.h"
#include "game/world/maptest.h"
#include "game/world/setup.h"
#include "pc/pc.h"

PLAYERSTATE playerstate[MAXPLAYERS];
OBJECT* player1 = nullptr;
OBJECT* player2 = nullptr;
// Set by movePlayer with opposite directions already cancelled; the step helpers read it to see
// whether the player is steering against a slide.
uint8_t curinput = 0;

// Indexed by the REF_ constants. The moves measure the footprint on these images, so its size does
// not change with the animation frame on show.
IMAGE* const playerrefimages[4] = {&images[120], &images[100], &images[116], &images[135]};
IMAGE* const walkerrefimages[4] = {&images[94], &images[96], &images[92], &images[90]};

namespace {

// The moves look for obstacles in the list being built in this tick.
OBJECT* const* buildingList() { return drawlist[buildlist]; }


// The obstacle tests skip the mover, flames, items and whatever is passable;
// an object without an image has no footprint to meet.
bool skipsObstacle(const OBJECT* mover, const OBJECT* o) {
  return o == mover || o->type == OBJTYPE_FLAME || o->type == OBJTYPE_ITEM ||
         (o->flags & OBJF_PASSABLE) || !o->image;
}

// Without a reference image the mover's current one is measured; with neither, the searches find
// nothing.
IMAGE* refOrOwn(OBJECT* mover, IMAGE* ref) { return ref ? ref : mover->image; }

// The rows of o's band between moving objects.
int bandTop(const OBJECT* o) { return o->y + o->image->height - o->blockdepth; }

// Looks for an object whose edge exactly touches the mover's side and whose band shares a row with
// the mover's. With x 32 and footwidth 16, an object at x 48 blocks a move right, but one at 47
// does not: whatever already overlaps the mover lets it walk out. This relies on steps of a single
// pixel, which cannot jump over the touching position.
OBJECT* findSideways(OBJECT* mover, OBJECT* const* list, IMAGE* ref, bool right) {
  ref = refOrOwn(mover, ref);
  if (!ref || !list) return nullptr;
  const int bottom = mover->y + ref->height - 1;
  const int top = bottom - mover->blockdepth;
  for (; *list; ++list) {
    OBJECT* o = *list;
    if (skipsObstacle(mover, o)) continue;
    if (!(bottom >= bandTop(o) && top < o->y + o->image->height)) continue;
    if (right ? o->x == mover->x + ref->footwidth : o->x + o->image->width == mover->x) return o;
  }
  return nullptr;
}

// The same exact-touch rule for vertical moves. With y 20, height 24 and blockdepth 6, bottom is
// 45: below, an object blocks when its band starts at row 45; above, when its last row is 45 - 6 -
// 3 = 36. The columns compared are the object's footleft to footright against the mover's
// footwidth.
OBJECT* findUpDown(OBJECT* mover, OBJECT* const* list, IMAGE* ref, bool below) {
  ref = refOrOwn(mover, ref);
  if (!ref || !list) return nullptr;
  const int bottom = mover->y + ref->height + 1;
  for (; *list; ++list) {
    OBJECT* o = *list;
    if (skipsObstacle(mover, o)) continue;
    const bool vertical = below ? bottom == bandTop(o)
                                : bottom - mover->blockdepth - 3 == o->y + o->image->height - 1;
    if (!vertical) continue;
    if (o->x + o->image->footleft <= mover->x + ref->footwidth - 1 &&
        mover->x < o->x + o->image->footright)
      return o;
  }
  return nullptr;
}

// Steps 3 to 5 of a vertical move once the obstacle test has passed: the
// footprint's columns against `row`, sliding sideways around a corner.
int16_t verticalStep(OBJECT* obj, int slide, IMAGE* const* refs, IMAGE* ref, int row, uint8_t dir) {
  const int cl = obj->x / 16;
  const int cr = (obj->x + ref->footwidth - 1) / 16;
  // Marked before the cells are tested, so that a blocked try counts too. This ends the recursion
  // of slides: a move down that slides left cannot slide on into a move up, because that axis is
  // already marked.
  obj->moved |= dir;
  for (int k = cl; k <= cr; ++k) {
    if (!cellRaised(row, k)) continue;
    if (!cellRaised(row, cl)) {
      // The wall is under the right part of the footprint: go round it on the left.
      if ((obj->x & 15) > 12 || (curinput & DIR_RIGHT) || !slide) return 0;
      return moveLeft(obj, slide, refs);
    }
    // The cell to the right must be open as well, or there is no corner to go round. Past the
    // map's edge cellRaised is true, so nothing slides that way.
    if (cellRaised(row, k + 1)) return 0;
    // The mirror of the limit above: offsets 0 to 3 are too far over the wall, and 4 or more slide
    // right.
    if ((obj->x & 15) < 4 || (curinput & DIR_LEFT) || !slide) return 0;
    return moveRight(obj, slide, refs);
  }
  obj->y += (dir == DIR_DOWN) ? 1 : -1;
  // After a slide the direction returned is that of the slide, so facing and animation follow the
  // real movement.
  return dir;
}

// The same for a horizontal move against `column`. Going left slides up
// whatever the footprint's offset in its row.
int16_t horizontalStep(OBJECT* obj, int slide, IMAGE* const* refs, IMAGE* ref, int column, uint8_t dir) {
  const int h = ref->height;
  // The footprint against cells reaches from row t to y + h + 2. With y 20, h 24 and footdepth 10
  // that is 36 to 46, map rows 3 to 4. moveUp tests the row just above this band and moveDown the
  // one just below, so the three formulas must change together.
  const int t = obj->y + h + 3 - obj->footdepth - 1;
  const int rt = t / 11;
  const int rb = (obj->y + h + 3 - 1) / 11;
  obj->moved |= dir;
  for (int r = rt; r <= rb; ++r) {
    if (!cellRaised(r, column)) continue;
    if (!cellRaised(rt, column)) {
      // The wall is at the lower part of the footprint: go round it above.
      if ((dir == DIR_RIGHT && t % 11 > 9) || (curinput & DIR_DOWN) || !slide) return 0;
      return moveUp(obj, slide, refs);
    }
    if (cellRaised(r + 1, column)) return 0;
    // A footprint whose top is exactly at the start of a map row, such as t 33, does not slide
    // down; t 34 does.
    if (t % 11 < 1 || (curinput & DIR_UP) || !slide) return 0;
    return moveDown(obj, slide, refs);
  }
  obj->x += (dir == DIR_RIGHT) ? 1 : -1;
  return dir;
}

}  // namespace

// Leaves playerinput and the object pointer as they are. n is not checked and must be below
// MAXPLAYERS.
PLAYERSTATE* initPlayerState(int16_t n) {
  PLAYERSTATE* s = &playerstate[n];
  s->score = 0;
  s->reserved = 3;
  s->counter = 0;
  s->spare = 0;
  return s;
}

// For local players only: control is not looked at, and a remote player can carry a local one's
// keyset number. Where it returns early, the stored input stays unchanged.
void readPlayerInput(OBJECT* obj) {
  const PLAYERDATA* p = playerData(obj);
  if (p->keyset < 0 || p->keyset > 1 || p->playernr < 0 || p->playernr >= MAXPLAYERS) return;
  const KEYSET& ks = keysets[p->keyset];
  if (ks.type != KEYSET_KEYBOARD) return;
  uint8_t bits = 0;
  if (KEY_isDown(uint8_t(ks.downkey))) bits |= DIR_DOWN;
  if (KEY_isDown(uint8_t(ks.upkey))) bits |= DIR_UP;
  if (KEY_isDown(uint8_t(ks.leftkey))) bits |= DIR_LEFT;
  if (KEY_isDown(uint8_t(ks.rightkey))) bits |= DIR_RIGHT;
  // Directions count for as long as the key is down, but these two compare with the single key in
  // ticknewkey, so with different keys at most one of them is raised per call.
  if (uint8_t(ks.bombkey) == ticknewkey) bits |= INPUT_BOMB;
  if (uint8_t(ks.ignitekey) == ticknewkey) bits |= INPUT_IGNITE;
  playerstate[p->playernr].playerinput = bits;
}

void processPlayer(OBJECT* obj) {
  PLAYERDATA* p = playerData(obj);
  // Cleared before the moves, since pushBomb sets it again whenever the player still presses
  // against a bomb.
  obj->pushing = nullptr;
  // A caught player (a match's rules) only plays its caught animation; its
  // chain still ends in time.
  if (!p->caught) {
    const int16_t dir = movePlayer(obj, playerstate[p->playernr].playerinput, playerrefimages);
    p->direction = dir;
    if (dir != 0) obj->facing = dir;

    // A diagonal move, or standing after one, keeps the animation it has.
    const ANIM* a = dir == 0 ? pickByDirection(obj->facing, playerstandanims[0], playerstandanims[1],
                                               playerstandanims[2], playerstandanims[3])
                             : pickByDirection(dir, playerwalkanims[0], playerwalkanims[1],
                                               playerwalkanims[2], playerwalkanims[3]);
    // Not forced, so a player who keeps walking the same way continues the animation instead of
    // restarting it each tick.
    if (a) setAnimation(obj, a, 0);
  }

  // creditChain sets the timer to CHAIN_TICKS for each bomb; when it runs out the chain is over. A
  // chain of 2 or more starts showtimer, unless that is still running; a single bomb ends without
  // it.
  if (p->chaintimer > 0 && --p->chaintimer == 0) {
    if (p->chain >= 2 && p->showtimer == 0) p->showtimer = 100;
    p->chain = 0;
  }
}

int16_t movePlayer(OBJECT* obj, uint8_t input, IMAGE* const* refs) {
  PLAYERDATA* p = playerData(obj);
  curinput = input;
  // Opposite directions cancel out: left, right and up together move the player just up.
  if ((curinput & (DIR_LEFT | DIR_RIGHT)) == (DIR_LEFT | DIR_RIGHT)) curinput &= ~(DIR_LEFT | DIR_RIGHT);
  if ((curinput & (DIR_UP | DIR_DOWN)) == (DIR_UP | DIR_DOWN)) curinput &= ~(DIR_UP | DIR_DOWN);

  int16_t result = 0;
  // The order matters when a slide uses up the other axis: if moveLeft slides up, the moveUp below
  // returns 0, so the player still gains one pixel at most per axis.
  if (curinput & DIR_LEFT) result |= moveLeft(obj, 1, refs);
  if (curinput & DIR_RIGHT) result |= moveRight(obj, 1, refs);
  if (curinput & DIR_UP) result |= moveUp(obj, 1, refs);
  if (curinput & DIR_DOWN) result |= moveDown(obj, 1, refs);

  // A bomb that finds no free object number is not laid and not counted.
  if ((curinput & INPUT_BOMB) && p->bombsout < p->maxbombs && layBomb(obj) >= 0) ++p->bombsout;
  if (curinput & INPUT_IGNITE) explodeBomb(p->remotefirst, obj);
  return result;
}

int16_t moveDown(OBJECT* obj, int slide, IMAGE* const* refs) {
  IMAGE* ref = refs[REF_DOWN];
  if (obj->moved & (DIR_UP | DIR_DOWN)) return 0;
  // A touching object stops the move before the axis is marked in obj->moved, and there is no
  // slide round objects, only round raised cells.
  if (OBJECT* hit = findObstacleBelow(obj, buildingList(), ref)) {
    bumpObject(obj, hit, DIR_DOWN);
    return 0;
  }
  return verticalStep(obj, slide, refs, ref, (obj->y + ref->height + 3) / 11, DIR_DOWN);
}

int16_t moveUp(OBJECT* obj, int slide, IMAGE* const* refs) {
  IMAGE* ref = refs[REF_UP];
  if (obj->moved & (DIR_UP | DIR_DOWN)) return 0;
  if (OBJECT* hit = findObstacleAbove(obj, buildingList(), ref)) {
    bumpObject(obj, hit, DIR_UP);
    return 0;
  }
  return verticalStep(obj, slide, refs, ref, (obj->y + ref->height + 3 - obj->footdepth - 2) / 11,
                      DIR_UP);
}

int16_t moveRight(OBJECT* obj, int slide, IMAGE* const* refs) {
  IMAGE* ref = refs[REF_RIGHT];
  if (obj->moved & (DIR_LEFT | DIR_RIGHT)) return 0;
  if (OBJECT* hit = findObstacleRight(obj, buildingList(), ref)) {
    bumpObject(obj, hit, DIR_RIGHT);
    return 0;
  }
  // The column just right of the footprint: x 32 with footwidth 16 tests column 3.
  return horizontalStep(obj, slide, refs, ref, (obj->x + ref->footwidth) / 16, DIR_RIGHT);
}

int16_t moveLeft(OBJECT* obj, int slide, IMAGE* const* refs) {
  IMAGE* ref = refs[REF_LEFT];
  if (obj->moved & (DIR_LEFT | DIR_RIGHT)) return 0;
  if (OBJECT* hit = findObstacleLeft(obj, buildingList(), ref)) {
    bumpObject(obj, hit, DIR_LEFT);
    return 0;
  }
  return horizontalStep(obj, slide, refs, ref, (obj->x - 1) / 16, DIR_LEFT);
}

OBJECT* findObstacleLeft(OBJECT* mover, OBJECT* const* list, IMAGE* ref) {
  return findSideways(mover, list, ref, false);
}
OBJECT* findObstacleRight(OBJECT* mover, OBJECT* const* list, IMAGE* ref) {
  return findSideways(mover, list, ref, true);
}
OBJECT* findObstacleAbove(OBJECT* mover, OBJECT* const* list, IMAGE* ref) {
  return findUpDown(mover, list, ref, false);
}
OBJECT* findObstacleBelow(OBJECT* mover, OBJECT* const* list, IMAGE* ref) {
  return findUpDown(mover, list, ref, true);
}

void bumpObject(OBJECT* mover, OBJECT* hit, int16_t dir) {
  if (mover->type == OBJTYPE_PLAYER && hit->type == OBJTYPE_BOMB) pushBomb(mover, hit, dir);
}

void pushBomb(OBJECT* player, OBJECT* bomb, int16_t dir) {
  // Without canpush the bomb is simply an obstacle.
  if (!playerData(player)->canpush) return;
  player->pushing = bomb;
  BOMBDATA* b = bombData(bomb);
  // The first player to push a resting bomb holds it: a second one gets its own pushing pointer
  // set, but changes neither pusher nor pushdir.
  if (b->slidedir == 0 && (!b->pusher || b->pusher == player)) {
    b->pusher = player;
    b->pushdir = dir;
  }
}

// From here on processPlayer skips input and movement, and findPlayerOnItem passes the player
// over. The animation is forced so that it starts at its first frame.
void losePlayer(OBJECT* obj) {
  playerData(obj)->caught = 1;
  setAnimation(obj, caughtanim, 1);
}

void setOffRemoteBombs(OBJECT* obj) {
  // No list can hold more bombs than there are objects, so the guard ends the walk even if the
  // links form a circle.
  int guard = 0;
  for (OBJECT* b = playerData(obj)->remotefirst; b && guard < MAXOBJECTS; b = bombData(b)->next, ++guard) {
    BOMBDATA* d = bombData(b);
    // Shortens fuses and never lengthens them: -1 and 8 become 1, while 0 and 1 stay.
    if (d->fuse == -1 || d->fuse > 1) d->fuse = 1;
  }
}

int16_t addPlayer(int16_t x, int16_t y, IMAGE* image, int16_t playernr, int16_t control,
                  int16_t keyset) {
  // Passable keeps players from blocking movers, and fireproof lets flame arms run on through
  // them.
  constexpr uint16_t flags = OBJF_PASSABLE | OBJF_DRAWLAST | OBJF_FIREPROOF;
  OBJECT* obj = fillNewObject(allocNewObject(), {.type = OBJTYPE_PLAYER, .flags = flags,
                                                 .x = x, .y = y, .image = image, .anim = nullptr,
                                                 .footdepth = 10, .blockdepth = 6});
  obj->facing = DIR_DOWN;
  obj->colourset = 0;

  // The record starts all zero, so just the fields that differ are set below. It must come from
  // calloc or malloc, because the object's removal releases it with std::free.
  auto* p = static_cast<PLAYERDATA*>(std::calloc(1, sizeof(PLAYERDATA)));
  if (!p) fatalError("addPlayer(): Out of memory\n");
  obj->data = p;
  p->playernr = playernr;
  p->keyset = keyset;
  p->control = control;
  p->bombtype = BOMB_NORMAL;
  p->maxbombs = buildoptions.startbombs;
  p->flamerange = buildoptions.startflamerange;
  p->canpush = buildoptions.startcanpush;
  return obj->nr;
}

void initAllPlayers() {
  pc::printf("initAllPlayers()");
  pc::flush();
  firstlocal = 0;
  player1 = player2 = nullptr;

  if (numplayers == 1) {
    const MAPPOS start = MAP_current().oneplayer;
    const int16_t n = addPlayer(start.x, start.y, &images[0], 0, PLAYER_LOCAL, 0);
    player1 = &objects[n];
    playerstate[0].object = player1;
    pc::printf(": 1 player initialized\n");
    return;
  }

  pc::printf(": %d players (%d local)\n", numplayers, numlocal);
  // A connection made before (fusebrat's title menu) is taken as it stands.
  int16_t r = multiconnected ? 0 : MULTI_init(numplayers, numlocal);
  // Connecting is tried only after a successful MULTI_init; a failure of either ends in the
  // shutdown below.
  if (r == 0 && !multiconnected) r = MULTI_connect(numplayers, numlocal);
  if (r != 0) {
    shutDown();
    endProgram(1);
  }

  // The local players take the control sets in the order of their player
  // numbers; a remote player carries the set number of the last local one
  // before it, never used since remote players read no keys.
  firstlocal = -1;
  // With players 0 and 2 local and 1 remote, the set numbers come out as 0, 0, 1, and player1 and
  // player2 are the objects of players 0 and 2. A remote player ahead of every local one gets -1.
  int16_t k = -1;
  for (int16_t i = 0; i < numplayers && i < MAXPLAYERS; ++i) {
    int16_t control = PLAYER_REMOTE;
    if (!MULTI_isRemote(i)) {
      control = PLAYER_LOCAL;
      ++k;
      if (firstlocal == -1) firstlocal = i;
    }
    const MAPPOS start = MAP_current().players[i];
    addPlayer(start.x, start.y, &images[0], i, control, k);
    // lastobjnr is the number addPlayer has just taken, so it has to be read before another object
    // is created.
    if (control == PLAYER_LOCAL) {
      if (!player1)
        player1 = &objects[lastobjnr];
      else
        player2 = &objects[lastobjnr];
    }
  }
}
