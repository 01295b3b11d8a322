#include "game/world/setup.h"

#include <cstdlib>

#include "game/fatal.h"
#include "game/maps/map.h"
#include "game/render/images.h"
#include "game/world/explosion.h"
#include "game/world/lifecycle.h"
#include "game/world/player.h"

int16_t itemchances[NROFITEMCHANCES];
int16_t firstlocal = 0;
uint8_t walkerinput = 0;

namespace {
constexpr int EXPLOSIONMAP_COLUMNS = 20;

// The shared fields of a plain animated object: it shows the frame it starts at.
NEWOBJECT animObject(int16_t x, int16_t y, const ANIM* anim, int16_t type, uint16_t flags) {
  return {.type = type, .flags = flags,
          .x = x, .y = y, .image = anim ? anim->image : nullptr, .anim = anim,
          .footdepth = 8, .blockdepth = 6};
}

// Is the explosion map clear at the cell of pixel (px, py)? The divisions
// truncate toward zero, so the first pixels left of or above the map still
// fall in its first column or row. A cell outside the map counts as
// threatened, so the walker never looks beyond it.
bool cellClear(int px, int py) {
  const int row = py / 11;
  const int column = px / 16;
  if (row < 0 || column < 0 || column >= EXPLOSIONMAP_COLUMNS) return false;
  const int index = row * EXPLOSIONMAP_COLUMNS + column;
  if (index >= EXPLOSIONMAP_SIZE) return false;
  return explosion_map[index] == 0;
}
}  // namespace

int16_t addBlock(int16_t x, int16_t y) {
  OBJECT* obj = fillNewObject(allocNewObject(), {.type = OBJTYPE_BLOCK, .flags = 0,
                                                 .x = x, .y = int16_t(y - 7),
                                                 .image = &images[IMAGE_BLOCK], .anim = nullptr,
                                                 .footdepth = 4, .blockdepth = 3});
  obj->depth = uint16_t(y + 4);
  auto* b = static_cast<BLOCKDATA*>(std::malloc(sizeof(BLOCKDATA)));
  // A block without its record could never be damaged; better to stop here.
  if (!b) fatalError("addBlock(): Out of memory\n");
  b->state = BLOCK_WHOLE;
  b->spare = 0;
  obj->data = b;
  return obj->nr;
}

void processBlock(OBJECT* obj) {
  const BLOCKDATA* b = blockData(obj);
  if (!b) return;
  if (b->state == BLOCK_CRACKED) {
    obj->image = &images[IMAGE_BLOCK_CRACKED];
  } else if (b->state == BLOCK_BROKEN) {
    obj->flags |= OBJF_PASSABLE;
    obj->image = &images[IMAGE_BLOCK_BROKEN];
  }
}

int16_t addWalker(int16_t x, int16_t y, const ANIM* /*anim*/) {
  // The walking-right cycle, entered at its frame showing image 96.
  const ANIM* start = walkeranims[3];
  for (int i = 0; i < 2 && start->image != &images[IMAGE_WALKER_START]; ++i) start = start->next;
  const int16_t n = allocNewObject();
  fillNewObject(n, {.type = OBJTYPE_WALKER, .flags = OBJF_PASSABLE | OBJF_FIREPROOF,
                    .x = x, .y = y, .image = &images[IMAGE_WALKER], .anim = start,
                    .footdepth = 10, .blockdepth = 10});
  return n;
}

void processWalker(OBJECT* obj) {
  if ((walkerinput & DIR_RIGHT) && isSafeRight(obj, obj->image)) moveRight(obj, 1, walkerrefimages);
  if ((walkerinput & DIR_LEFT) && isSafeLeft(obj, obj->image)) moveLeft(obj, 1, walkerrefimages);
}

int16_t isSafeRight(OBJECT* obj, IMAGE* image) {
  if (!image) image = obj->image;
  const int px = obj->x + image->footright;
  return cellClear(px, obj->y + image->height) ? 1 : 0;
}

int16_t isSafeLeft(OBJECT* obj, IMAGE* image) {
  if (!image) image = obj->image;
  const int px = obj->x + image->footleft - 1;
  if (cellClear(px, obj->y + image->height)) return 1;
  // Threatened, but the foot still stands at the edge of that cell.
  return (px + 1) % 16 == 0 ? 0 : 1;
}

int16_t addAnimObject(int16_t x, int16_t y, const ANIM* anim, int16_t type, uint16_t flags) {
  return fillNewObject(allocNewObject(), animObject(x, y, anim, type, flags))->nr;
}

int16_t tryAddAnimObject(int16_t x, int16_t y, const ANIM* anim, int16_t type, uint16_t flags) {
  const int16_t n = tryAllocNewObject();
  if (n < 0) return -1;
  fillNewObject(n, animObject(x, y, anim, type, flags));
  return n;
}

int16_t addDecor(int16_t x, int16_t y, const ANIM* anim) {
  return tryAddAnimObject(x, y, anim, OBJTYPE_DECOR, OBJF_PASSABLE | OBJF_FIREPROOF | OBJF_NODARK);
}

void initItemChances() {
  // The built-in arena's: 130, 100, 5, 80, 5, 30, 0, 0, 0, 0.
  static_assert(NROFITEMCHANCES == MAP_NROFCHANCES);
  for (int t = 0; t < NROFITEMCHANCES; ++t) itemchances[t] = MAP_current().chances[t];
}
