// The computer players' picture of the arena and the danger map: when each
// cell will burn. The flame arms run as explode() runs them: a destructible
// wall crumbles and ends the arm, a raised cell ends it, and the first object
// the segment's hit test meets (in the list's order: depth, then number) ends
// it after acting on it (a bomb goes off 7 or 8 ticks later, an item burns,
// a block takes a hit). The explosions are played in the order of their
// ticks, so that chains, burnt items and broken blocks count for the
// explosions after them.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/bots/botworld.h"
#include "game/bots/bots.h"
#include "game/render/images.h"
#include "game/world/bomb.h"
#include "game/world/item.h"
#include "game/world/maptest.h"
#include "game/world/setup.h"

namespace {

// Rows of a flame segment's hit test on cell row r, as 11r + first to
// 11r + last, by arm direction (up, down, left, right).
constexpr int hitfirst[4] = {-2, -6, -4, -4};
constexpr int hitlast[4] = {6, 1, 6, 6};

// A wall crumbled in tick c: its crumbling (an object from the next tick's
// list on) ends arms up to tick c + 21; in tick c + 22 it has ended and its
// item is not yet in the list; from c + 23 the item is.
constexpr int CRUMBLE_TICKS = 22;

constexpr int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
constexpr int ceilDiv(int a, int b) { return -floorDiv(-a, b); }

// Geometry of a stopper: the footprint band and the columns it covers.
struct BAND {
  int x, w, bottom, top;  // top = bottom - footdepth; rows top..bottom-1
};

BAND bandOf(int x, int y, int w, int h, int footdepth) { return {x, w, y + h, y + h - footdepth}; }

// Does a segment of arm `dir` on (row, column) hit the band? As findObjectInFlame.
bool segmentHits(const BAND& b, int dir, int row, int column) {
  const int x = column * CELL_WIDTH;
  const int top = row * CELL_ROWS + hitfirst[dir];
  const int bottom = row * CELL_ROWS + hitlast[dir];
  return bottom >= b.top && top < b.bottom && x + 15 >= b.x && x < b.x + b.w;
}

// The cell an object's footprint band is centred in.
int footCell(const OBJECT* o) {
  const int h = o->image ? o->image->height : 0;
  const int row = (o->y + h - o->footdepth / 2) / CELL_ROWS;
  const int column = (o->x + 8) / CELL_WIDTH;
  if (row < 0 || row >= MAP_HEIGHT || column < 0 || column >= MAP_WIDTH) return -1;
  return botCell(row, column);
}

// Ticks the frames after `a` take, to the last one (-1 when one of them
// takes the object's own delay), kept for every frame asked about: flames
// and crumbling walls play a few animations of constant frames.
int16_t ticksAfter(const ANIM* a) {
  struct AFTER {
    const ANIM* anim;
    int16_t ticks;
  };
  static AFTER known[512];
  const size_t at = (reinterpret_cast<uintptr_t>(a) >> 3) % 512;
  for (size_t k = at, probes = 0; probes < 512; k = (k + 1) % 512, ++probes) {
    if (known[k].anim == a) return known[k].ticks;
    if (known[k].anim) continue;
    int ticks = 0;
    const ANIM* f = a;
    for (int guard = 0; guard < 64 && !(f->flags & ANIMF_LAST); ++guard) {
      f = f->next;
      if (!f) break;
      if (f->delay == 0) {
        ticks = -1;
        break;
      }
      ticks += f->delay;
    }
    known[k] = {a, int16_t(std::min(ticks, 30000))};
    return known[k].ticks;
  }
  return -1;
}

// Ticks until an animation ends (a flame's removes it), from its frame and count.
int16_t animLeft(const OBJECT* f) {
  const ANIM* a = f->anim;
  if (!a) return 0;
  int left = (a->delay ? a->delay : f->animdelay) - f->animcount;
  if (const int16_t after = ticksAfter(a); after >= 0) return int16_t(std::clamp(left + after, 0, 1000));
  for (int guard = 0; guard < 64 && !(a->flags & ANIMF_LAST); ++guard) {
    a = a->next;
    if (!a) break;
    left += a->delay ? a->delay : f->animdelay;
  }
  return int16_t(std::clamp(left, 0, 1000));
}

// The cell a bomb's explosion centres on, as explode() snaps it.
int bombCentreCell(int x, int y, int h) {
  const int bx = (x & 15) >= 8 ? (x & ~15) + 16 : (x & ~15);
  const int r = y % 11;
  const int by = (r > 5 ? (y / 11 + 1) * 11 : (y / 11) * 11) + 5;
  const int row = (by + h) / CELL_ROWS;
  const int column = bx / CELL_WIDTH;
  if (row < 0 || row >= MAP_HEIGHT || column < 0 || column >= MAP_WIDTH) return -1;
  return botCell(row, column);
}

// The cell a sliding bomb will explode on: it moves a pixel a tick (before
// its fuse counts) until the cell ahead is solid, and goes off where it is.
int slideCell(const BOTWORLD& w, const OBJECT* o, int cell, int16_t slidedir, int fuseat) {
  int dr = 0, dc = 0;
  switch (slidedir) {
    case DIR_UP: dr = -1; break;
    case DIR_DOWN: dr = 1; break;
    case DIR_LEFT: dc = -1; break;
    case DIR_RIGHT: dc = 1; break;
    default: return cell;
  }
  int row = botRow(cell), column = botColumn(cell);
  for (;;) {
    const int nr = row + dr, nc = column + dc;
    if (nr < 0 || nr >= MAP_HEIGHT || nc < 0 || nc >= MAP_WIDTH) break;
    if (w.cell[botCell(nr, nc)] & (BCELL_RAISED | BCELL_BLOCK | BCELL_BOMB | BCELL_CRUMBLE)) break;
    row = nr;
    column = nc;
  }
  const int moves = fuseat >= BOT_NEVER ? 1000 : fuseat + 1;
  int x = o->x, y = o->y;
  if (dc) {
    const int end = column * CELL_WIDTH;
    x = dc > 0 ? std::min(end, std::max(x, x + moves)) : std::max(end, std::min(x, x - moves));
  } else {
    const int end = row * CELL_ROWS - 6;
    y = dr > 0 ? std::min(end, std::max(y, y + moves)) : std::max(end, std::min(y, y - moves));
  }
  const int h = o->image ? o->image->height : images[1].height;
  const int c = bombCentreCell(x, y, h);
  return c < 0 ? cell : c;
}

struct STOPGEOM {
  BAND band;
  uint32_t order;  // depth, then number: the flames' search order
};
STOPGEOM stopgeom[BOT_MAXSTOPPERS];

void addStopper(BOTWORLD& w, const OBJECT* o, int16_t bomb) {
  if (w.nrofstoppers >= BOT_MAXSTOPPERS) return;
  const int k = w.nrofstoppers++;
  BOTSTOPPER& s = w.stoppers[k];
  s.obj = o;
  s.type = o->type;
  s.bomb = bomb;
  s.itemat = BOT_NEVER;
  const IMAGE* im = o->image;
  STOPGEOM& g = stopgeom[k];
  g.band = bandOf(o->x, o->y, im->width, im->height, o->footdepth);
  g.order = uint32_t(uint16_t(o->y + im->height - 1)) << 16 | uint16_t(o->nr);
  // The cells whose segments meet it, for each arm direction.
  for (int dir = 0; dir < 4; ++dir) {
    const int r0 = std::max(0, ceilDiv(g.band.top - hitlast[dir], CELL_ROWS));
    const int r1 = std::min(MAP_HEIGHT - 1, floorDiv(g.band.bottom - 1 - hitfirst[dir], CELL_ROWS));
    const int c0 = std::max(0, ceilDiv(g.band.x - 15, CELL_WIDTH));
    const int c1 = std::min(MAP_WIDTH - 1, floorDiv(g.band.x + g.band.w - 1, CELL_WIDTH));
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) {
        const int cell = botCell(r, c);
        if (w.nrofstopnodes >= BOT_MAXSTOPNODES) continue;
        const int16_t node = w.nrofstopnodes++;
        w.stopnodes[node].stopper = int16_t(k);
        // Into the cell's list by order.
        int16_t* link = &w.stopnode[dir][cell];
        while (*link >= 0 && stopgeom[w.stopnodes[*link].stopper].order < g.order) link = &w.stopnodes[*link].next;
        w.stopnodes[node].next = *link;
        *link = node;
        w.stopper[dir][cell] = w.stopnodes[w.stopnode[dir][cell]].stopper;
      }
  }
}

}  // namespace

namespace {
// The map's part of the cells, worked out again only when the map changed.
uint8_t seenmap[MAP_CELLS];
int16_t seenwidth = -1;
uint8_t mapcells[MAP_CELLS];

void readMap() {
  const int cells = levelmap ? mapwidth * MAP_HEIGHT : 0;
  if (levelmap && seenwidth == mapwidth && std::memcmp(seenmap, levelmap, size_t(cells)) == 0) return;
  for (int i = 0; i < MAP_CELLS; ++i) {
    const int row = botRow(i), column = botColumn(i);
    uint8_t f = 0;
    if (cellRaised(row, column)) f |= BCELL_RAISED;
    if (levelmap && column < mapwidth && levelmap[row * mapwidth + column] == TILE_WALL) f |= BCELL_WALL;
    mapcells[i] = f;
  }
  if (levelmap) std::memcpy(seenmap, levelmap, size_t(std::min(cells, MAP_CELLS)));
  seenwidth = levelmap ? mapwidth : -1;
}
}  // namespace

void BOT_forgetMap() { seenwidth = -1; }

namespace {
// The objects that stop flame arms, as this tick's pass finds them: the
// stopper table is made anew only when they are not the last tick's.
struct PENDING {
  const OBJECT* obj;
  int16_t bomb;
};
PENDING pending[BOT_MAXSTOPPERS];
int nrofpending = 0;

uint64_t mixSig(uint64_t h, uint64_t v) { return (h ^ v) * 1099511628211ull; }
}  // namespace

void BOT_readWorld(BOTWORLD& w) {
  readMap();
  std::memcpy(w.cell, mapcells, sizeof w.cell);
  std::fill(std::begin(w.itemtype), std::end(w.itemtype), int16_t(0));
  std::fill(std::begin(w.bombat), std::end(w.bombat), int16_t(-1));
  std::fill(std::begin(w.closingat), std::end(w.closingat), BOT_NEVER);
  std::memset(w.flameleft, 0xFF, sizeof w.flameleft);
  w.nrofbombs = 0;
  w.nrofplayers = 0;
  nrofpending = 0;
  uint64_t sig = 1469598103934665603ull;
  auto stopper = [&](const OBJECT* o, int16_t bomb) {
    if (nrofpending >= BOT_MAXSTOPPERS) return -1;
    pending[nrofpending] = {o, bomb};
    sig = mixSig(sig, uint64_t(uint16_t(o->nr)) | uint64_t(uint16_t(o->type)) << 16 | uint64_t(uint16_t(bomb)) << 32 |
                          uint64_t(o->flags) << 48);
    sig = mixSig(sig, uint64_t(uint16_t(o->x)) | uint64_t(uint16_t(o->y)) << 16 |
                          uint64_t(reinterpret_cast<uintptr_t>(o->image)) << 32);
    return nrofpending++;
  };

  // Everything in use but removed; the slides are worked out after, with
  // every solid cell known.
  for (int n = 0; n <= highestobjnr; ++n) {
    const OBJECT* o = objlist[n];
    if (!o || (o->flags & OBJF_REMOVED)) continue;
    switch (o->type) {
      case OBJTYPE_FLAME: {
        const int row = (o->y + 9) / CELL_ROWS, column = o->x / CELL_WIDTH;
        if (row < 0 || row >= MAP_HEIGHT || column < 0 || column >= MAP_WIDTH) break;
        int16_t& left = w.flameleft[botCell(row, column)];
        left = std::max(left, animLeft(o));
        break;
      }
      case OBJTYPE_DECOR:
        break;
      case OBJTYPE_BOMB: {
        const BOMBDATA* b = bombData(o);
        if (!b || w.nrofbombs >= BOT_MAXBOMBS) break;
        const int h = o->image ? o->image->height : images[1].height;
        const int cell = bombCentreCell(o->x, o->y, h);
        if (cell < 0) break;
        BOTBOMB& bb = w.bombs[w.nrofbombs];
        bb.obj = o;
        bb.cell = int16_t(cell);
        bb.range = (b->owner && b->owner->data) ? playerData(b->owner)->flamerange : 0;
        bb.ownernr = (b->owner && b->owner->data) ? playerData(b->owner)->playernr : -1;
        bb.remote = b->bombtype == BOMB_REMOTE;
        bb.watch = b->bombtype == BOMB_WATCH && b->fuse == -1;
        bb.fuseat = b->fuse > 0 ? int16_t(b->fuse - 1) : BOT_NEVER;
        w.bombat[cell] = int16_t(w.nrofbombs);
        w.cell[cell] |= BCELL_BOMB;
        bb.stopper = o->image ? int16_t(stopper(o, w.nrofbombs)) : int16_t(-1);
        ++w.nrofbombs;
        break;
      }
      case OBJTYPE_ITEM: {
        const int cell = footCell(o);
        if (cell >= 0) {
          w.cell[cell] |= BCELL_ITEM;
          w.itemtype[cell] = o->data ? itemData(o)->itemtype : 0;
        }
        if (o->image) stopper(o, -1);
        break;
      }
      case OBJTYPE_PLAYER: {
        if (w.nrofplayers >= BOT_MAXPLAYERS || !o->data) break;
        const PLAYERDATA* p = playerData(o);
        if (p->playernr < 0 || p->playernr >= MAXPLAYERS || p->caught) break;
        BOTPLAYER& bp = w.players[w.nrofplayers++];
        bp.obj = o;
        bp.nr = p->playernr;
        bp.cell = int16_t(botPlayerCell(o));
        bp.range = p->flamerange;
        bp.maxbombs = p->maxbombs;
        bp.bombsout = p->bombsout;
        bp.bombtype = p->bombtype;
        bp.canpush = p->canpush;
        break;
      }
      default:
        if (!o->image || (o->flags & (OBJF_FIREPROOF | OBJF_PASSABLE))) break;
        if (const int cell = footCell(o); cell >= 0)
          w.cell[cell] |= o->type == OBJTYPE_BLOCK ? BCELL_BLOCK : BCELL_CRUMBLE;
        stopper(o, -1);
        break;
    }
  }

  // The stoppers: the same objects as last tick's in the same places keep
  // the table (only a crumbling wall's time to its item moves on).
  sig |= 1;
  if (sig != w.stoppersig || w.nrofstoppers != nrofpending) {
    std::memset(w.stopper, 0xFF, sizeof w.stopper);  // every entry -1
    std::memset(w.stopnode, 0xFF, sizeof w.stopnode);
    w.nrofstopnodes = 0;
    w.nrofstoppers = 0;
    for (int k = 0; k < nrofpending; ++k) addStopper(w, pending[k].obj, pending[k].bomb);
    w.stoppersig = sig;
  }
  for (int k = 0; k < w.nrofstoppers; ++k)
    if (w.stoppers[k].type == OBJTYPE_CRUMBLE) w.stoppers[k].itemat = animLeft(w.stoppers[k].obj);

  // A sliding bomb goes off where its slide ends, if it gets there in time.
  for (int i = 0; i < w.nrofbombs; ++i) {
    BOTBOMB& bb = w.bombs[i];
    const BOMBDATA* b = bombData(bb.obj);
    if (b->slidedir) {
      w.cell[bb.cell] &= uint8_t(~BCELL_BOMB);
      w.bombat[bb.cell] = -1;
      bb.cell = int16_t(slideCell(w, bb.obj, bb.cell, b->slidedir, bb.fuseat));
    }
  }
}

namespace {

// The state of one play-through of the explosions. Times are ranges: a bomb
// a flame reaches goes off 7 or 8 ticks later, and two things due in one
// tick may come in either order, so what a flame meets may or may not still
// be there. What may be gone does not end an arm (the arm runs on, "maybe",
// and burns on), what may be set off goes off as early as it may, and only
// what surely happens makes anything later.
struct SIM {
  int16_t early[BOT_MAXBOMBS + 8], late[BOT_MAXBOMBS + 8];
  uint8_t done[BOT_MAXBOMBS + 8], soft[BOT_MAXBOMBS + 8];
  int16_t cell[BOT_MAXBOMBS + 8], range[BOT_MAXBOMBS + 8];
  int16_t stopper[BOT_MAXBOMBS + 8];       // the bomb's own stopper, -1 none
  // A stopper may be gone from this tick on, by what bomb's flame; and the
  // earliest by any other bomb's (a flame never lets itself through).
  int16_t gonemaybe[BOT_MAXSTOPPERS + 8], gonecause[BOT_MAXSTOPPERS + 8], gonemaybe2[BOT_MAXSTOPPERS + 8];
  int16_t gonesure[BOT_MAXSTOPPERS + 8];   // it is surely gone from this tick on
  int16_t hitsmaybe[BOT_MAXSTOPPERS + 8];  // blocks: hits it may have had
  int16_t hitssure[BOT_MAXSTOPPERS + 8];   // hits it surely had
  int16_t hitsneeded[BOT_MAXSTOPPERS + 8];
  int16_t crumbledat[MAP_CELLS];           // destructible walls: the tick a flame crumbled it
  int nrofbombs;
  bool uncertain;  // something may or may not have happened: another play-through may differ
  uint8_t mine[BOT_MAXBOMBS + 8];  // the viewer's bomb, whose arms it may take items out of
};
SIM sim;

BAND virtualband[8];

constexpr int drow[4] = {-1, 1, 0, 0};
constexpr int dcol[4] = {0, 0, -1, 1};

// Is stopper k there for an arm that comes between ticks e and l?
constexpr int THERE_NOT = 0, THERE_MAYBE = 1, THERE_SURELY = 2;
int thereFor(const BOTWORLD& w, int k, int e, int l, int self) {
  // A bomb is in the list up to the tick it goes off, whenever that is.
  const int bomb = k < w.nrofstoppers ? w.stoppers[k].bomb : w.nrofbombs + (k - w.nrofstoppers);
  if (bomb >= 0) {
    if (e >= int(sim.late[bomb]) + 1 && sim.late[bomb] < BOT_NEVER) return THERE_NOT;
    return l < int(sim.early[bomb]) + 1 || sim.early[bomb] >= BOT_NEVER ? THERE_SURELY : THERE_MAYBE;
  }
  if (e >= sim.gonesure[k]) return THERE_NOT;
  // The viewer may pick an item up, fleeing over it, before its own bomb
  // goes off: to its own bombs' arms the item may be there or gone.
  if (sim.mine[self] && k < w.nrofstoppers && w.stoppers[k].type == OBJTYPE_ITEM) return THERE_MAYBE;
  int from = sim.gonecause[k] == self ? sim.gonemaybe2[k] : sim.gonemaybe[k];
  // A crumbling wall's object ends, and its item comes a tick later.
  if (k < w.nrofstoppers && w.stoppers[k].itemat < BOT_NEVER) from = std::min<int>(from, w.stoppers[k].itemat);
  return l < from ? THERE_SURELY : THERE_MAYBE;
}

// Stopper k may be gone from tick t on, by bomb `cause`'s flame.
void mayGo(int k, int t, int cause) {
  sim.uncertain = true;
  if (cause == sim.gonecause[k]) {
    sim.gonemaybe[k] = int16_t(std::min<int>(sim.gonemaybe[k], t));
  } else if (t < sim.gonemaybe[k]) {
    sim.gonemaybe2[k] = sim.gonemaybe[k];
    sim.gonemaybe[k] = int16_t(t);
    sim.gonecause[k] = int16_t(cause);
  } else {
    sim.gonemaybe2[k] = int16_t(std::min<int>(sim.gonemaybe2[k], t));
  }
}

uint32_t orderOf(const BOTWORLD& w, int k) {
  if (k < w.nrofstoppers) return stopgeom[k].order;
  const BAND& b = virtualband[k - w.nrofstoppers];
  return uint32_t(uint16_t(b.bottom - 1)) << 16 | 0xFFFFu;
}

// The list order of bomb i (a virtual one comes after what lies at its depth).
uint32_t bombOrder(const BOTWORLD& w, int i) {
  return sim.stopper[i] >= 0 ? orderOf(w, sim.stopper[i]) : 0xFFFFFFFFu;
}

// The stoppers a segment of arm `dir` on `cell` meets, in the flames' order,
// skipping `self`. Returns how many (room for 16).
int stoppersOn(const BOTWORLD& w, int dir, int cell, int self, int nrofextra, int16_t* out) {
  int n = 0;
  for (int16_t node = w.stopnode[dir][cell]; node >= 0 && n < 16; node = w.stopnodes[node].next)
    if (w.stopnodes[node].stopper != self) out[n++] = w.stopnodes[node].stopper;
  if (nrofextra == 0) return n;
  // The virtual bombs, into the order.
  const int row = botRow(cell), column = botColumn(cell);
  for (int e = 0; e < nrofextra && n < 16; ++e) {
    const int k = w.nrofstoppers + e;
    if (k == self || !segmentHits(virtualband[e], dir, row, column)) continue;
    int at = n++;
    while (at > 0 && orderOf(w, out[at - 1]) > orderOf(w, k)) {
      out[at] = out[at - 1];
      --at;
    }
    out[at] = int16_t(k);
  }
  return n;
}

}  // namespace

uint64_t BOT_dangerbuilds = 0;
void BOT_buildDanger(const BOTWORLD& w, DANGERMAP& d, int viewer, const BOTVIRTUALBOMB* extra,
                     int nrofextra, int ignite, int late, bool itemsstay) {
  ++BOT_dangerbuilds;
  nrofextra = std::clamp(nrofextra, 0, 8);
  for (int i = 0; i < MAP_CELLS; ++i) {
    d.from[i] = BOT_NEVER;
    d.to[i] = -1;
    d.soft[i] = 0;
    d.opens[i] = BOT_NEVER;
    sim.crumbledat[i] = BOT_NEVER;
  }
  // Flames burning now.
  for (int c = 0; c < MAP_CELLS; ++c)
    if (w.flameleft[c] >= 0) {
      d.from[c] = 0;
      d.to[c] = w.flameleft[c];
    }

  const int nb = w.nrofbombs;
  sim.nrofbombs = nb + nrofextra;
  const int nstoppers = w.nrofstoppers + nrofextra;
  auto setUp = [&]() {
    for (int i = 0; i < nb; ++i) {
      const BOTBOMB& b = w.bombs[i];
      sim.cell[i] = b.cell;
      sim.range[i] = b.range;
      sim.done[i] = 0;
      sim.stopper[i] = b.stopper;
      sim.mine[i] = !itemsstay && viewer >= 0 && b.ownernr == viewer;
      sim.late[i] = b.fuseat;
      // Somebody else's remote-control bomb (or an unarmed watch bomb) may go
      // off in any tick from now.
      const bool anytime = viewer != BOT_FUSESONLY && ((b.remote && b.ownernr != viewer) || b.watch);
      sim.soft[i] = anytime;
      sim.early[i] = anytime || i == ignite ? 0 : b.fuseat;
      if (i == ignite) sim.late[i] = 0;
      // Not seen yet: it goes off only if a flame seen sets it off.
      if (late > 0 && b.ownernr != viewer && botBombAge(b) < late) {
        sim.early[i] = BOT_NEVER;
        sim.soft[i] = 0;
      }
    }
    for (int e = 0; e < nrofextra; ++e) {
      const int i = nb + e;
      const BOTVIRTUALBOMB& v = extra[e];
      sim.cell[i] = v.cell;
      sim.range[i] = v.range;
      sim.done[i] = 0;
      sim.stopper[i] = int16_t(w.nrofstoppers + e);
      sim.mine[i] = !itemsstay && viewer >= 0 && v.ownernr == viewer;
      const bool anytime = viewer != BOT_FUSESONLY && v.remote && v.ownernr != viewer;
      sim.soft[i] = anytime;
      sim.late[i] = v.fuseat;
      sim.early[i] = anytime ? 0 : v.fuseat;
      // It lies as a laid bomb lies: x 16c, y 11r - 6, 16 by 14, band 10.
      virtualband[e] = bandOf(botColumn(v.cell) * CELL_WIDTH, botRow(v.cell) * CELL_ROWS - 6, 16, 14, 10);
    }
    for (int k = 0; k < nstoppers; ++k) {
      sim.gonemaybe[k] = sim.gonemaybe2[k] = sim.gonesure[k] = BOT_NEVER;
      sim.gonecause[k] = -1;
      sim.hitsmaybe[k] = sim.hitssure[k] = 0;
      sim.hitsneeded[k] = 1;
      if (k < w.nrofstoppers && w.stoppers[k].type == OBJTYPE_BLOCK && w.stoppers[k].obj->data)
        sim.hitsneeded[k] = int16_t(BLOCK_BROKEN - blockData(w.stoppers[k].obj)->state);
    }
    for (int i = 0; i < MAP_CELLS; ++i) sim.crumbledat[i] = BOT_NEVER;
  };
  setUp();
  // Which bomb a stopper is, and what kind of thing.
  auto bombOf = [&](int k) { return k < w.nrofstoppers ? int(w.stoppers[k].bomb) : nb + (k - w.nrofstoppers); };
  auto typeOf = [&](int k) { return k < w.nrofstoppers ? w.stoppers[k].type : OBJTYPE_BOMB; };

  // What one play-through finds may be gone, or may go off, early, is what
  // the others may find too: played again with that until nothing changes.
  static int16_t seedmaybe[BOT_MAXSTOPPERS + 8], seedmaybe2[BOT_MAXSTOPPERS + 8], seedcause[BOT_MAXSTOPPERS + 8];
  static int16_t seedearly[BOT_MAXBOMBS + 8];
  static uint8_t seedsoft[BOT_MAXBOMBS + 8];
  for (int pass = 0; pass < 4; ++pass) {
    setUp();
    sim.uncertain = false;
    if (pass > 0) {
      for (int k = 0; k < nstoppers; ++k) {
        sim.gonemaybe[k] = seedmaybe[k];
        sim.gonemaybe2[k] = seedmaybe2[k];
        sim.gonecause[k] = seedcause[k];
      }
      for (int i = 0; i < sim.nrofbombs; ++i) {
        sim.early[i] = std::min(sim.early[i], seedearly[i]);
        sim.soft[i] |= seedsoft[i];
      }
    }
    for (;;) {
      int b = -1;
      for (int i = 0; i < sim.nrofbombs; ++i)
        if (!sim.done[i] && sim.early[i] < BOT_NEVER &&
            (b < 0 || sim.early[i] < sim.early[b] || (sim.early[i] == sim.early[b] && sim.late[i] < sim.late[b])))
          b = i;
      if (b < 0) break;
      sim.done[b] = 1;
      const int e = sim.early[b];
      const int l = std::max<int>(e, sim.late[b]);
      const int16_t until = int16_t(std::min(int(BOT_NEVER) - 1, l + BOT_FLAMETICKS));
      const uint8_t soft = sim.soft[b];
      auto burn = [&](int c) {
        d.from[c] = std::min<int16_t>(d.from[c], int16_t(e));
        d.to[c] = std::max<int16_t>(d.to[c], until);
        d.soft[c] |= soft;
      };
      const int centre = sim.cell[b];
      burn(centre);
      const int row0 = botRow(centre), column0 = botColumn(centre);
      for (int dir = 0; dir < 4; ++dir) {
        bool sure = true;  // the arm surely gets this far
        for (int i = 1; i <= sim.range[b]; ++i) {
          const int row = row0 + drow[dir] * i, column = column0 + dcol[dir] * i;
          if (row < 0 || row >= MAP_HEIGHT || column < 0 || column >= MAP_WIDTH) break;
          const int c = botCell(row, column);
          // A crumbled wall's crumbling (and then its item) is one more thing
          // on the cell, in the list after a bomb standing above it.
          int crumbling = THERE_NOT;
          if (w.cell[c] & BCELL_WALL) {
            // A wall crumbles and ends the arm; the crumbling ends later arms
            // for 21 ticks, then the item it leaves may; after that flames pass.
            if (sim.crumbledat[c] >= BOT_NEVER) {
              sim.crumbledat[c] = int16_t(e);
              d.opens[c] = int16_t(e + 1);
              break;
            }
            crumbling = e >= sim.crumbledat[c] && l <= sim.crumbledat[c] + CRUMBLE_TICKS - 1 ? THERE_SURELY : THERE_MAYBE;
          if (crumbling == THERE_MAYBE) sim.uncertain = true;
          } else if (w.cell[c] & BCELL_RAISED) {
            break;
          }
          const uint32_t crumbleorder = uint32_t(row * CELL_ROWS + 5) << 16 | 0xFFFFu;
          int16_t on[16];
          const int non = stoppersOn(w, dir, c, sim.stopper[b], nrofextra, on);
          bool stopped = false;
          for (int j = 0; j <= non && !stopped; ++j) {
            if (crumbling != THERE_NOT && (j == non || orderOf(w, on[j]) > crumbleorder)) {
              if (crumbling == THERE_SURELY) {
                stopped = true;
                break;
              }
              sure = false;
              crumbling = THERE_NOT;
            }
            if (j == non) break;
            const int k = on[j];
            const int there = thereFor(w, k, e, l, b);
            if (there == THERE_NOT) continue;
            const bool surely = sure && there == THERE_SURELY;
            const int16_t type = typeOf(k);
            const int hb = type == OBJTYPE_BOMB ? bombOf(k) : -1;
            if (hb >= 0 && !sim.done[hb]) {
              // A bomb with more than 8 ticks to go gets 8: it goes off 7
              // ticks later when it comes after this one in the list (it
              // counts one in this tick), else 8.
              const int delay = orderOf(w, k) > bombOrder(w, b) ? BOT_CHAINEARLY : BOT_CHAINLATE;
              if (sim.early[hb] > e + delay) {
                sim.early[hb] = int16_t(e + delay);
                sim.soft[hb] |= soft;
              }
              if (surely && sim.late[hb] > l + delay) sim.late[hb] = int16_t(l + delay);
            } else if (type == OBJTYPE_ITEM || (type == OBJTYPE_CRUMBLE && e > w.stoppers[k].itemat)) {
              mayGo(k, e + 1, b);
              if (surely) sim.gonesure[k] = std::min<int16_t>(sim.gonesure[k], int16_t(l + 1));
            } else if (type == OBJTYPE_BLOCK) {
              // Broken, it is passable from the same tick (when it comes later
              // in the list) or the next.
              if (++sim.hitsmaybe[k] >= sim.hitsneeded[k])
                mayGo(k, e, b);
              if (surely && ++sim.hitssure[k] >= sim.hitsneeded[k])
                sim.gonesure[k] = std::min<int16_t>(sim.gonesure[k], int16_t(l + 1));
            }
            if (there == THERE_SURELY) {
              stopped = true;
            } else {
              sure = false;
              sim.uncertain = true;
            }
          }
          if (stopped) break;
          burn(c);
        }
      }
    }
    bool changed = false;
    for (int k = 0; k < nstoppers; ++k) {
      if (pass == 0 || sim.gonemaybe[k] < seedmaybe[k] || sim.gonemaybe2[k] < seedmaybe2[k]) changed = true;
      seedmaybe[k] = sim.gonemaybe[k];
      seedmaybe2[k] = sim.gonemaybe2[k];
      seedcause[k] = sim.gonecause[k];
    }
    for (int i = 0; i < sim.nrofbombs; ++i) {
      if (pass == 0 || sim.early[i] < seedearly[i] || sim.soft[i] != seedsoft[i]) changed = true;
      seedearly[i] = sim.early[i];
      seedsoft[i] = sim.soft[i];
    }
    // Nothing that may or may not be: another play-through would be the same.
    if ((pass == 0 && !sim.uncertain) || (pass > 0 && !changed)) break;
  }
}

int BOT_flameCells(const BOTWORLD& w, int cell, int range, int16_t* out) {
  int n = 0;
  out[n++] = int16_t(cell);
  const int row0 = botRow(cell), column0 = botColumn(cell);
  for (int dir = 0; dir < 4; ++dir) {
    for (int i = 1; i <= range; ++i) {
      const int row = row0 + drow[dir] * i, column = column0 + dcol[dir] * i;
      if (row < 0 || row >= MAP_HEIGHT || column < 0 || column >= MAP_WIDTH) break;
      const int c = botCell(row, column);
      if (w.cell[c] & BCELL_RAISED) break;
      if (w.stopper[dir][c] >= 0) break;
      out[n++] = int16_t(c);
    }
  }
  return n;
}
