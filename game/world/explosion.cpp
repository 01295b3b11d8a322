/*
 * Turns a bomb into flames and works out what they hit. explode snaps the bomb to the cell grid,
 * puts a flame in the centre and walks four arms outward cell by cell, as far as the owner's
 * flamerange or until a map edge, wall, raised cell or object stops them. Objects are looked for
 * in the draw list being built, so only what is already in it can be hit. creditChain counts a
 * player's chain up, and processPlayer ends it. buildExplosionMap uses the same centre and range
 * but creates nothing.
 */
#include "game/world/explosion.h"

#include <cstring>

#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/render/tiles.h"
#include "game/tick.h"
#include "game/world/bomb.h"
#include "game/world/happen.h"
#include "game/world/lifecycle.h"
#include "game/world/maptest.h"
#include "game/world/player.h"
#include "game/world/setup.h"
#include "pc/pc.h"

uint8_t explosion_buffer[EXPLOSIONMAP_SIZE];
uint8_t* explosion_map = explosion_buffer;

namespace {

// Indices into flameanims.
constexpr int FLAME_CENTRE = 0;

// The offsets depend on where the arm's segments sit. The down arm starts at by + 11, 3 rows lower
// than one cell below the centre flame (by - 3 + 11), so its crumbley and redrawy are 3 less than
// the other arms': -4 and 6 against -1 and 9.
struct ARM {
  int drow, dcol;        // cell step
  int dx, dy;            // segment position: base + step * i
  int basex, basey;      // offset of segment 0 from (bx, by)
  int hittop, hitbottom; // rows of the hit test, from the segment's y
  int crumbley;          // crumble object's y, from the segment's y
  int redrawy;           // the cell's top pixel row, from the segment's y
  int anima, animb, animend;
  const ANIM* light;
  int16_t lighttype;
};

// up, down, left, right
const ARM arms[4] = {
    {-1, 0, 0, -11, 0, -14, 7, 15, -1, 9, 1, 2, 3, hflamelightanim, 1},
    {1, 0, 0, 11, 0, 11, 0, 7, -4, 6, 4, 5, 6, hflamelightanim, 1},
    {0, -1, -16, 0, -16, -3, 5, 15, -1, 9, 7, 8, 9, vflamelightanim, 2},
    {0, 1, 16, 0, 16, -3, 5, 15, -1, 9, 10, 11, 12, vflamelightanim, 2},
};

// Where a bomb's explosion centres: its position snapped to the cell grid.
struct CENTRE {
  int bx, by, row, column;
};

CENTRE bombCentre(const OBJECT* bomb) {
  CENTRE c;
  // Rounds to the nearer multiple of 16, a tie going right: x 39 gives 32, x 40 gives 48.
  c.bx = (bomb->x & 15) >= 8 ? (bomb->x & ~15) + 16 : (bomb->x & ~15);
  // Rounds to the nearer multiple of 11, then adds 5: y 27 (remainder 5) gives 27, y 28 (remainder
  // 6) gives 38.
  const int r = bomb->y % 11;
  c.by = (r > 5 ? (bomb->y / 11 + 1) * 11 : (bomb->y / 11) * 11) + 5;
  // The row is taken at the image's bottom, so a bomb without an image borrows the height of
  // images[1].
  const int height = bomb->image ? bomb->image->height : images[1].height;
  c.row = (c.by + height) / 11;
  c.column = c.bx / 16;
  return c;
}

// Range 0, for a bomb without data or owner, leaves just the centre flame.
int16_t ownerRange(const OBJECT* bomb) {
  const BOMBDATA* b = bombData(bomb);
  return (b && b->owner) ? playerData(b->owner)->flamerange : 0;
}

bool inMap(int row, int column) {
  return levelmap && row >= 0 && row < MAP_HEIGHT && column >= 0 && column < mapwidth;
}

// The scene pixel of a cell's top left corner, where the cell is redrawn.
uint8_t* osbPixel(int x, int y) { return osb + y * osbwidth + x; }

}  // namespace

void explode(OBJECT* bomb, OBJECT* credit) {
  const int range = ownerRange(bomb);
  const CENTRE c = bombCentre(bomb);
  OBJECT* const* list = drawlist[buildlist];

  addFlame(int16_t(c.bx), int16_t(c.by - 3), flameanims[FLAME_CENTRE], hflamelightanim, credit, 1);
  // The chain this bomb makes: the credited player's so far, and this one.
  HAPPEN_tell(HAPPEN_EXPLOSION, int16_t(credit && credit->data ? playerData(credit)->chain + 1 : 1));

  for (const ARM& arm : arms) {
    for (int i = 0; i < range; ++i) {
      const int row = c.row + arm.drow * (1 + i);
      const int column = c.column + arm.dcol * (1 + i);
      const int x = c.bx + arm.basex + arm.dx * i;
      const int y = c.by + arm.basey + arm.dy * i;
      // Must come before the map byte is addressed; it also ends the arm when there is no
      // levelmap.
      if (!inMap(row, column)) break;
      uint8_t* cell = &levelmap[row * mapwidth + column];
      if (*cell == TILE_WALL) {
        crumbleWall(cell, osbPixel(x, y + arm.redrawy), int16_t(x), int16_t(y + arm.crumbley));
        break;
      }
      if (cellRaised(row, column)) break;
      // Whatever is found ends the arm without a flame in this cell, so an arm affects at most one
      // object.
      if (OBJECT* hit = findObjectInFlame(list, int16_t(x), int16_t(y + arm.hittop),
                                          int16_t(y + arm.hitbottom), bomb)) {
        // The bomb is not exploded from here, only its fuse is cut: 50 or -1 becomes 8, while 5
        // stays 5.
        if (hit->type == OBJTYPE_BOMB && !(hit->flags & OBJF_REMOVED)) {
          BOMBDATA* b = bombData(hit);
          // A bomb about to go off anyway keeps its own time and credit.
          if (b->fuse > FLAME_FUSE || b->fuse == -1) {
            b->fuse = FLAME_FUSE;
            b->igniter = credit;
          }
        } else if (hit->type == OBJTYPE_ITEM) {
          removeObjectFromList(hit);
        } else if (hit->type == OBJTYPE_BLOCK) {
          damageBlock(hit);
        }
        break;
      }
      // Range 3 gives anima, animb, animend; range 1 gives animend alone.
      const int anim = i == range - 1 ? arm.animend : (i % 2 == 0 ? arm.anima : arm.animb);
      addFlame(int16_t(x), int16_t(y), flameanims[anim], arm.light, credit, arm.lighttype);
    }
  }
}

int16_t addFlame(int16_t x, int16_t y, const ANIM* anim, const ANIM* lightanim, OBJECT* owner,
                 int16_t lighttype) {
  const int16_t n = tryAllocNewObject();
  if (n < 0) return -1;
  // Fireproof makes findObjectInFlame pass over flames, so crossing arms do not stop each other.
  OBJECT* obj = fillNewObject(n, {.type = OBJTYPE_FLAME, .flags = OBJF_FIREPROOF,
                                  .x = x, .y = y,
                                  .image = anim ? anim->image : nullptr, .anim = anim,
                                  .footdepth = 10, .blockdepth = 7});
  obj->owner = owner;
  obj->depth = uint16_t(y + 15);
  obj->lighttype = lighttype;
  obj->lightanim = lightanim;
  obj->lightcount = 32000;
  return n;
}

OBJECT* findObjectInFlame(OBJECT* const* list, int16_t x, int16_t top, int16_t bottom,
                          OBJECT* exclude) {
  if (!list) return nullptr;
  for (; *list; ++list) {
    OBJECT* o = *list;
    if (o == exclude || (o->flags & (OBJF_FIREPROOF | OBJF_PASSABLE)) || !o->image) continue;
    // Only the lowest footdepth rows can be hit: with y 50, height 16 and footdepth 10 those are
    // rows 56 to 65.
    const int ob = o->y + o->image->height;
    const int ot = ob - o->footdepth;
    if (bottom >= ot && top < ob && x + 15 >= o->x && x < o->x + o->image->width) return o;
  }
  return nullptr;
}

void damageBlock(OBJECT* block) {
  auto* d = static_cast<BLOCKDATA*>(block->data);
  // The state stops at 2: the first hit tells a crack, the second a break, later ones nothing.
  if (d && d->state < 2) {
    ++d->state;
    HAPPEN_tell(d->state == 1 ? HAPPEN_BLOCKCRACK : HAPPEN_BLOCKBREAK);
  }
}

void crumbleWall(uint8_t* cell, uint8_t* pixel, int16_t x, int16_t y) {
  addCellUpdate(CELLUPDATE_CLEAR, cell, pixel);
  // processCrumble turns this object into an item once its animation has ended.
  tryAddAnimObject(x, y, crumbleanim, OBJTYPE_CRUMBLE, 0);
  HAPPEN_tell(HAPPEN_CRUMBLE);
}

void creditChain(OBJECT* player) {
  if (!player || !player->data) return;
  PLAYERDATA* p = playerData(player);
  ++p->chain;
  p->chaintimer = CHAIN_TICKS;
}

void buildExplosionMap(OBJECT* const* list) {
  std::memset(explosion_map, 0, EXPLOSIONMAP_SIZE);
  if (!list) return;
  static constexpr int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (; *list; ++list) {
    const OBJECT* o = *list;
    if (o->type != OBJTYPE_BOMB) continue;
    const int range = ownerRange(o);
    const CENTRE c = bombCentre(o);
    if (!inMap(c.row, c.column)) continue;
    ++explosion_map[c.row * MAP_WIDTH + c.column];
    for (const auto& s : steps) {
      for (int i = 1; i <= range; ++i) {
        const int row = c.row + s[0] * i;
        const int column = c.column + s[1] * i;
        // cellRaised is also true off the map, which ends the arm before a counter is indexed.
        // Objects are not tested, so cells behind a block are counted although explode would stop
        // at it.
        if (cellRaised(row, column)) break;
        ++explosion_map[row * MAP_WIDTH + column];
      }
    }
  }
}

void dumpExplosionMap() {
  pc::printf("explosion_map:\n");
  for (int row = 0; row < 19; ++row) {
    for (int column = 0; column < 20; ++column) pc::printf("%2d", explosion_map[row * 20 + column]);
    pc::printf("\n");
  }
}
