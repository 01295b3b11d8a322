#include "game/world/item.h"

#include <cstdlib>

#include "game/fatal.h"
#include "game/maps/map.h"
#include "game/render/effects.h"
#include "game/render/images.h"
#include "game/render/view.h"
#include "game/tick.h"
#include "game/world/bomb.h"
#include "game/world/happen.h"
#include "game/world/lifecycle.h"
#include "game/world/player.h"
#include "game/world/random.h"
#include "game/world/setup.h"

int16_t closeuptimer = 0;

namespace {

constexpr int ITEMANIM_FRAMES = 27;

// The frame of itemanim that shows image `imagenr` (the first such frame);
// items enter the shared loop there so that they do not all sparkle in step.
const ANIM* itemFrameShowing(int imagenr) {
  for (int f = 0; f < ITEMANIM_FRAMES; ++f)
    if (itemanim[f].image == &images[imagenr]) return &itemanim[f];
  return itemanim;
}


// Only player1's items show their text.
void showForPlayer1(OBJECT* player, const char* text) {
  if (player == player1) EFFECT_addTextLine(text);
}

}  // namespace

int16_t addItem(int16_t x, int16_t y, const ANIM* anim, int16_t itemtype) {
  const int16_t n = tryAddAnimObject(x, y, anim, OBJTYPE_ITEM, 0);
  if (n < 0) return -1;
  auto* d = static_cast<ITEMDATA*>(std::calloc(1, sizeof(ITEMDATA)));
  if (!d) fatalError("addItem(): Out of memory\n");
  objects[n].data = d;
  d->itemtype = itemtype;
  return n;
}

void addStartingItems() {
  const MAPDATA& map = MAP_current();
  for (int k = 0; k < map.nrofitems; ++k) {
    const MAPITEM& s = map.items[k];
    addItem(s.x, s.y, itemFrameShowing(s.imagenr), s.itemtype);
  }
}

namespace {
// The players of the list being processed, in its order: what the search of
// the whole list for a player on an item would find, found once a tick
// rather than once an item. The list is not written while it is processed,
// and no player comes or goes from it meanwhile.
OBJECT* listplayers[MAXOBJECTS + 1];
bool playerswanted = false;  // processObjectList is running
bool playersfound = false;   // listplayers holds its players
}  // namespace

void ITEM_beginList() {
  playerswanted = true;
  playersfound = false;
}

void ITEM_endList() { playerswanted = playersfound = false; }

void processItem(OBJECT* item) {
  OBJECT* const* list = drawlist[buildlist];
  if (playerswanted) {
    if (!playersfound) {
      int n = 0;
      for (OBJECT* const* e = list; *e; ++e)
        if ((*e)->type == OBJTYPE_PLAYER) listplayers[n++] = *e;
      listplayers[n] = nullptr;
      playersfound = true;
    }
    list = listplayers;
  }
  OBJECT* p = findPlayerOnItem(item, list);
  if (!p) return;
  PLAYERDATA* d = playerData(p);
  const int16_t t = itemData(item)->itemtype;
  HAPPEN_tell(HAPPEN_ITEMPICKED, t);
  switch (t) {
    case ITEM_EXTRABOMB:
      ++d->maxbombs;
      showForPlayer1(p, "extra bomb");
      break;
    case ITEM_FLAME:
      if (d->flamerange < 15) ++d->flamerange;
      showForPlayer1(p, "flame powerup");
      break;
    case ITEM_MEGAFLAME:
      d->flamerange = 15;
      showForPlayer1(p, "mega flame!");
      break;
    case ITEM_PUSH:
      d->canpush = 1;
      showForPlayer1(p, "push bombs");
      break;
    case ITEM_REMOTE:
      d->bombtype = BOMB_REMOTE;
      showForPlayer1(p, "remote control");
      break;
    case ITEM_CLOSEUP: startCloseup(p); break;
    default: fatalError("processItem(): Bad item-type %d (0x%.4x)\n", t, unsigned(int(t)));
  }
  removeObjectFromList(item);
}

OBJECT* findPlayerOnItem(OBJECT* item, OBJECT* const* list) {
  if (!item->image || !list) return nullptr;
  const int left = item->x;
  const int right = item->x + item->image->width - 1;
  const int bottom = item->y + item->image->height;
  const int top = bottom - item->footdepth;
  for (; *list; ++list) {
    OBJECT* p = *list;
    // A player caught in a match picks nothing up.
    if (p->type != OBJTYPE_PLAYER || !p->image || playerData(p)->caught) continue;
    const int pb = p->y + p->image->height;
    const int pt = pb - p->footdepth;
    if (bottom >= pt && top < pb && right >= p->x && left < p->x + p->image->width) return p;
  }
  return nullptr;
}

int16_t pickItemType(int r) {
  int sum = 0;
  for (int t = 1; t <= 10; ++t) {
    sum += itemchances[t - 1];
    if (r <= sum) return int16_t(t);
  }
  return 10;
}

void processCrumble(OBJECT* obj) {
  if (obj->anim) return;
  int total = 0;
  for (int t = 0; t < 10; ++t) total += itemchances[t];
  RANDOM_seed(nrofframes);
  const int r = RANDOM_next() % (total + 1);
  // A full object table leaves no item here.
  if (addItem(obj->x, int16_t(obj->y + 1), itemFrameShowing(50), pickItemType(r)) >= 0) HAPPEN_tell(HAPPEN_ITEMAPPEAR);
  removeObjectFromList(obj);
}

void startCloseup(OBJECT* player) {
  if (player != player1) return;
  EFFECT_addTextLine("extreme closeup!");
  zoomtarget = 1280;
  zoomspeed = 16;
  closeuptimer = CLOSEUP_FRAMES;
}

void handleCloseup() {
  if (closeuptimer > 0 && --closeuptimer == 0) {
    zoomtarget = 320;
    zoomspeed = -16;
    EFFECT_addTextLine("back to normal!");
  }
}
