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

// Ticks until a flame's animation removes it, from its frame and count.
int16_t flameLeft(const OBJECT* f) {
  const ANIM* a = f->anim;
  if (!a) return 0;
  int left = (a->delay ? a->delay : f->animdelay) - f->animcount;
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
        int16_t& first = w.stopper[dir][botCell(r, c)];
        if (first < 0 || stopgeom[first].order > g.order) first = int16_t(k);
      }
  }
}

}  // namespace

void BOT_readWorld(BOTWORLD& w) {
  for (int i = 0; i < MAP_CELLS; ++i) {
    const int row = botRow(i), column = botColumn(i);
    uint8_t f = 0;
    if (cellRaised(row, column)) f |= BCELL_RAISED;
    if (levelmap && levelmap[row * mapwidth + column] == TILE_WALL) f |= BCELL_WALL;
    w.cell[i] = f;
    w.itemtype[i] = 0;
    w.bombat[i] = -1;
    w.closingat[i] = BOT_NEVER;
  }
  for (auto& dir : w.stopper) std::fill(std::begin(dir), std::end(dir), int16_t(-1));
  w.nrofbombs = 0;
  w.nrofstoppers = 0;
  w.nrofplayers = 0;

  // Bombs first (their cells are solid for the sliding ones), then the rest.
  for (int pass = 0; pass < 2; ++pass) {
    for (int n = 0; n <= highestobjnr; ++n) {
      const OBJECT* o = objlist[n];
      if (!o || (o->flags & OBJF_REMOVED)) continue;
      if ((o->type == OBJTYPE_BOMB) != (pass == 0)) continue;
      switch (o->type) {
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
          bb.stopper = -1;
          if (o->image) {
            bb.stopper = w.nrofstoppers;
            addStopper(w, o, w.nrofbombs);
            if (bb.stopper >= w.nrofstoppers) bb.stopper = -1;
          }
          ++w.nrofbombs;
          break;
        }
        case OBJTYPE_ITEM: {
          const int cell = footCell(o);
          if (cell >= 0) {
            w.cell[cell] |= BCELL_ITEM;
            w.itemtype[cell] = o->data ? itemData(o)->itemtype : 0;
          }
          if (o->image) addStopper(w, o, -1);
          break;
        }
        case OBJTYPE_PLAYER: {
          if (w.nrofplayers >= BOT_MAXPLAYERS || !o->data) break;
          const PLAYERDATA* p = playerData(o);
          if (p->playernr < 0 || p->playernr >= MAXPLAYERS || !(BOT_inround & (1 << p->playernr))) break;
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
          addStopper(w, o, -1);
          break;
      }
    }
  }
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

// The state of one play-through of the explosions.
struct SIM {
  int16_t early[BOT_MAXBOMBS + 8], late[BOT_MAXBOMBS + 8];
  uint8_t done[BOT_MAXBOMBS + 8], soft[BOT_MAXBOMBS + 8];
  int16_t cell[BOT_MAXBOMBS + 8], range[BOT_MAXBOMBS + 8];
  int16_t gone[BOT_MAXSTOPPERS + 8];     // tick the stopper stops stopping, BOT_NEVER never
  int16_t hitsleft[BOT_MAXSTOPPERS + 8]; // blocks: hits until passable
  int nrofbombs;
};
SIM sim;

// Extra stoppers for the virtual bombs, after the world's.
int16_t virtualstopper[8];
BAND virtualband[8];

// The first stopper of arm `dir` on `cell` still there at tick t, skipping
// `self` (the exploding bomb).
int stopperAt(const BOTWORLD& w, int dir, int cell, int t, int self, int nrofextra) {
  int first = w.stopper[dir][cell];
  const auto live = [&](int k) {
    return sim.gone[k] > t && !(k < w.nrofstoppers && w.stoppers[k].bomb >= 0 && w.stoppers[k].bomb == self);
  };
  if (first >= 0 && !live(first)) {
    // Rare: the first one is gone; look for the next in the flames' order.
    first = -1;
    uint32_t best = UINT32_MAX;
    const int row = botRow(cell), column = botColumn(cell);
    for (int k = 0; k < w.nrofstoppers; ++k)
      if (live(k) && stopgeom[k].order < best && segmentHits(stopgeom[k].band, dir, row, column)) {
        best = stopgeom[k].order;
        first = k;
      }
  }
  if (first >= 0) return first;
  // Virtual bombs come after every object in the list (their numbers are new).
  const int row = botRow(cell), column = botColumn(cell);
  for (int e = 0; e < nrofextra; ++e) {
    const int k = w.nrofstoppers + e;
    if (sim.gone[k] > t && w.nrofbombs + e != self && segmentHits(virtualband[e], dir, row, column))
      return k;
  }
  return -1;
}

constexpr int drow[4] = {-1, 1, 0, 0};
constexpr int dcol[4] = {0, 0, -1, 1};

}  // namespace

void BOT_buildDanger(const BOTWORLD& w, DANGERMAP& d, int viewer, const BOTVIRTUALBOMB* extra,
                     int nrofextra, int ignite) {
  nrofextra = std::min(nrofextra, 8);
  for (int i = 0; i < MAP_CELLS; ++i) {
    d.from[i] = BOT_NEVER;
    d.to[i] = -1;
    d.soft[i] = 0;
    d.opens[i] = BOT_NEVER;
  }
  // Flames burning now.
  for (int n = 0; n <= highestobjnr; ++n) {
    const OBJECT* o = objlist[n];
    if (!o || o->type != OBJTYPE_FLAME || (o->flags & OBJF_REMOVED)) continue;
    const int row = (o->y + 9) / CELL_ROWS, column = o->x / CELL_WIDTH;
    if (row < 0 || row >= MAP_HEIGHT || column < 0 || column >= MAP_WIDTH) continue;
    const int c = botCell(row, column);
    d.from[c] = 0;
    d.to[c] = std::max(d.to[c], flameLeft(o));
  }

  const int nb = w.nrofbombs;
  sim.nrofbombs = nb + nrofextra;
  for (int i = 0; i < nb; ++i) {
    const BOTBOMB& b = w.bombs[i];
    sim.cell[i] = b.cell;
    sim.range[i] = b.range;
    sim.done[i] = 0;
    sim.late[i] = b.fuseat;
    // Somebody else's remote-control bomb (or an unarmed watch bomb) may go
    // off in any tick from now.
    const bool anytime = (b.remote && b.ownernr != viewer) || b.watch;
    sim.soft[i] = anytime;
    sim.early[i] = anytime || i == ignite ? 0 : b.fuseat;
    if (i == ignite) sim.late[i] = 0;
  }
  for (int e = 0; e < nrofextra; ++e) {
    const int i = nb + e;
    const BOTVIRTUALBOMB& v = extra[e];
    sim.cell[i] = v.cell;
    sim.range[i] = v.range;
    sim.done[i] = 0;
    const bool anytime = v.remote && v.ownernr != viewer;
    sim.soft[i] = anytime;
    sim.late[i] = v.fuseat;
    sim.early[i] = anytime ? 0 : v.fuseat;
    // It lies as a laid bomb lies: x 16c, y 11r - 6, 16 by 14, band 10.
    virtualband[e] = bandOf(botColumn(v.cell) * CELL_WIDTH, botRow(v.cell) * CELL_ROWS - 6, 16, 14, 10);
    virtualstopper[e] = int16_t(i);
  }
  for (int k = 0; k < w.nrofstoppers + nrofextra; ++k) {
    sim.gone[k] = BOT_NEVER;
    sim.hitsleft[k] = 1;
    if (k < w.nrofstoppers && w.stoppers[k].type == OBJTYPE_BLOCK && w.stoppers[k].obj->data)
      sim.hitsleft[k] = int16_t(BLOCK_BROKEN - blockData(w.stoppers[k].obj)->state);
  }

  for (;;) {
    int b = -1;
    for (int i = 0; i < sim.nrofbombs; ++i)
      if (!sim.done[i] && sim.early[i] < BOT_NEVER && (b < 0 || sim.early[i] < sim.early[b])) b = i;
    if (b < 0) break;
    sim.done[b] = 1;
    const int e = sim.early[b];
    const int l = std::max<int>(e, sim.late[b]);
    const int16_t until = int16_t(std::min(int(BOT_NEVER) - 1, l + BOT_FLAMETICKS));
    const uint8_t soft = sim.soft[b];
    // The bomb is gone from the list from the tick after it went off.
    if (b < nb) {
      if (w.bombs[b].stopper >= 0) sim.gone[w.bombs[b].stopper] = int16_t(e + 1);
    } else {
      sim.gone[w.nrofstoppers + (b - nb)] = int16_t(e + 1);
    }
    auto burn = [&](int c) {
      d.from[c] = std::min<int16_t>(d.from[c], int16_t(e));
      d.to[c] = std::max<int16_t>(d.to[c], until);
      d.soft[c] |= soft;
    };
    const int centre = sim.cell[b];
    burn(centre);
    const int row0 = botRow(centre), column0 = botColumn(centre);
    for (int dir = 0; dir < 4; ++dir) {
      for (int i = 1; i <= sim.range[b]; ++i) {
        const int row = row0 + drow[dir] * i, column = column0 + dcol[dir] * i;
        if (row < 0 || row >= MAP_HEIGHT || column < 0 || column >= MAP_WIDTH) break;
        const int c = botCell(row, column);
        if ((w.cell[c] & BCELL_WALL) && d.opens[c] > e) {
          // It crumbles; later flames find it open (the conservative guess:
          // the item it leaves might be gone by then).
          d.opens[c] = std::min<int16_t>(d.opens[c], int16_t(e + 1));
          break;
        }
        if ((w.cell[c] & BCELL_RAISED) && !(w.cell[c] & BCELL_WALL)) break;
        const int s = stopperAt(w, dir, c, e, b, nrofextra);
        if (s >= 0) {
          const int hitbomb = s < w.nrofstoppers ? w.stoppers[s].bomb : nb + (s - w.nrofstoppers);
          const int16_t type = s < w.nrofstoppers ? w.stoppers[s].type : OBJTYPE_BOMB;
          if (type == OBJTYPE_BOMB && hitbomb >= 0 && !sim.done[hitbomb]) {
            // A bomb with more than 8 ticks to go goes off 7 or 8 ticks later.
            if (sim.early[hitbomb] > e + BOT_CHAINLATE) {
              sim.early[hitbomb] = int16_t(e + BOT_CHAINEARLY);
              sim.late[hitbomb] = int16_t(std::min<int>(sim.late[hitbomb], l + BOT_CHAINLATE));
              sim.soft[hitbomb] |= soft;
            }
          } else if (type == OBJTYPE_ITEM) {
            sim.gone[s] = std::min<int16_t>(sim.gone[s], int16_t(e + 1));
          } else if (type == OBJTYPE_BLOCK) {
            if (--sim.hitsleft[s] <= 0) sim.gone[s] = std::min<int16_t>(sim.gone[s], int16_t(e + 1));
          }
          break;
        }
        burn(c);
      }
    }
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
