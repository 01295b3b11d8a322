// How a computer player decides. In this order: never stand where a flame
// will come before it can leave; lay a bomb only when a safe cell can be
// reached in time; clear walls towards items and pick up the useful ones;
// hunt the others. A plan is a timed path of cell centres; it is kept while
// the danger map it was made on still allows it, and made anew at cell
// centres every few cells, when it no longer holds, or when it is done.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "game/bots/bots.h"
#include "game/bots/botworld.h"
#include "game/bots/reach.h"
#include "game/tick.h"
#include "game/world/bomb.h"
#include "game/world/item.h"
#include "game/world/player.h"
#include "game/world/setup.h"

uint8_t BOT_timing = 0;
uint64_t BOT_decisions = 0;
uint64_t BOT_thinkns = 0;
uint64_t BOT_thinkcalls = 0;
uint64_t BOT_thinkpreempted = 0;
uint64_t BOT_pushes = 0, BOT_bombs = 0, BOT_ignites = 0;

namespace {

constexpr int PLANROOM = 64;
constexpr int BOMBSPOTS = 64;  // nearest places looked at for laying a bomb
constexpr int REMOTE_PATIENCE = 150;  // ticks a remote-control bomb may lie for nothing

constexpr int16_t GOAL_NONE = 0;
constexpr int16_t GOAL_ESCAPE = 1;
constexpr int16_t GOAL_ITEM = 2;
constexpr int16_t GOAL_BOMB = 3;  // lay a bomb on arrival
constexpr int16_t GOAL_HUNT = 4;  // walk towards the others
constexpr int16_t GOAL_WAIT = 5;
constexpr int16_t GOAL_PUSH = 6;  // push the bomb next to the goal on arrival

// A bomb starts to slide after 11 ticks of pushing; a few more for the
// steps into contact (3 pixels up or down).
constexpr int16_t PUSH_TICKS = 15;
constexpr int16_t PUSH_GIVEUP = 24;

struct LEVEL {
  int16_t margin;       // ticks kept clear of flames
  int16_t lookahead;    // states looked at for goals
  int16_t replancells;  // cells walked before a plan is made anew
  int16_t reactmin, reactspread;  // ticks before a new danger is noticed
  int16_t errorchance;  // in 256: a goal chosen at random
  // 1: lays a bomb at once at somebody in its reach; 2: also where it leaves
  // somebody no way out; 3: also looks a move ahead (a bomb of somebody near
  // shutting it in where it goes) and hunts the worst placed.
  uint8_t traps;
  uint8_t aggression;   // weight of hunting, in 16ths
  int16_t misjudge;     // in 256: a plan made with the fuses taken as longer than they are
  int16_t reckless;     // in 256: a bomb laid with no way out found
  int16_t late;         // ticks before another player's new bomb is seen
};
constexpr int16_t MISJUDGED_TICKS = 16;
constexpr LEVEL levels[3] = {
    {1, 40, 3, 24, 40, 64, 0, 8, 64, 40, 90},
    {4, 160, 3, 0, 0, 0, 1, 16, 0, 0, 0},
    {4, 320, 2, 0, 0, 0, 3, 24, 0, 0, 0},
};

struct BOTSTATE {
  uint8_t active;
  int16_t level;
  int16_t nr;
  int16_t cells[PLANROOM];
  int32_t departs[PLANROOM];  // bot ticks
  int16_t plann, plani;
  int16_t goalkind, goal;
  int16_t cellsdone;          // cells reached since the plan was made
  uint32_t dangerhash;        // the danger the plan was made on
  uint32_t noticeat;          // easy bots: when a changed danger is noticed
  int16_t lastx, lasty, stuck;
  uint32_t idleuntil;         // no new plan before this bot tick
  uint8_t cornered;           // no way out was found: the plan only puts it off
  // A push under way: the direction held against the bomb until it slides.
  uint8_t pushdir;
  const OBJECT* pushbomb;
  uint32_t pushuntil;         // given up at this bot tick
  uint8_t goaldir;            // GOAL_PUSH: the direction of the push
};

BOTSTATE bots[MAXPLAYERS];

// The shared picture of this tick.
uint32_t bottick = 0;
uint32_t seenframes = 0xFFFFFFFF;
BOTWORLD world;
uint64_t sharedkey = 0;
uint64_t solidkey = 0;  // of this tick's solid cells  // of the map where every remote-control bomb may go off any moment

int16_t closingcells[MAP_CELLS], closingticks[MAP_CELLS];
int nrofclosing = 0;
uint32_t closingtick = 0;
// Sudden death: a cell no flame will reach again counts as a place to stay
// while its falling wall is at least this far off (REACHRULES::closingok).
// Near the end, when every cell has its wall coming, the last ones to fall.
constexpr int16_t CLOSING_FAR = 300;
constexpr int16_t CLOSING_LAST = 40;
int16_t closingok = BOT_NEVER;  // of the bot thinking now
// The end of sudden death is near for the bot thinking now: the last cell it
// can walk to falls within this many ticks. Bombs are kept for the others
// then, and laid at them more boldly: a round that comes to its last cell
// with two players in is a draw.
constexpr int CLOSING_ENDGAME = 800;
bool endgame = false;
bool closingsoon = false;        // some falling wall is planned

// Scratch for the searches.
REACH reach, escape, other;
DANGERMAP trial;

// A number from the game's state, for an easy bot's mistakes.
uint32_t mix(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}
uint32_t botseed = 0;  // the match's seed

uint32_t stateRandom(const BOTSTATE& b, const OBJECT* me, uint32_t salt) {
  return mix(mix(bottick ^ botseed, uint32_t(b.nr) * 977u + salt),
             uint32_t(me->x) << 16 ^ uint32_t(me->y) ^ uint32_t(nrofobjects) << 8);
}

// A bot's taste for a cell, 112 to 143 (in 128ths): matches of other seeds
// go other ways. It holds for a few seconds, so that plans do not waver.
int taste(const BOTSTATE& b, int cell) {
  return 112 + int(mix(botseed ^ (bottick >> 8), uint32_t(b.nr) << 16 | uint32_t(cell)) & 31);
}

// What the danger map is made of, with every time counted from the bot
// ticks' start: while it stays the same, so does the map (only `now` moves).
uint64_t dangerKey(int viewer) {
  uint64_t h = 1469598103934665603ull ^ uint64_t(viewer + 7);
  auto mixin = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (int i = 0; i < world.nrofbombs; ++i) {
    const BOTBOMB& b = world.bombs[i];
    mixin(uint64_t(uint16_t(b.cell)) | uint64_t(uint16_t(b.range)) << 16 | uint64_t(b.remote) << 32 |
          uint64_t(b.watch) << 33 | uint64_t(uint8_t(b.ownernr)) << 40);
    mixin(b.fuseat >= BOT_NEVER ? ~0ull : uint64_t(b.fuseat) + bottick);
    mixin(uint64_t(uint16_t(b.obj->x)) | uint64_t(uint16_t(b.obj->y)) << 16);
  }
  for (int k = 0; k < world.nrofstoppers; ++k) {
    const BOTSTOPPER& s = world.stoppers[k];
    const int16_t state = s.type == OBJTYPE_BLOCK && s.obj->data ? blockData(s.obj)->state : 0;
    mixin(uint64_t(uint16_t(s.obj->x)) | uint64_t(uint16_t(s.obj->y)) << 16 | uint64_t(uint16_t(s.type)) << 32 |
          uint64_t(uint16_t(state)) << 48);
    if (s.itemat < BOT_NEVER) mixin(uint64_t(s.itemat) + bottick);
  }
  const uint64_t* cells = reinterpret_cast<const uint64_t*>(world.cell);
  for (size_t i = 0; i < sizeof world.cell / 8; ++i) mixin(cells[i]);
  // Falling walls by the bot tick they land in.
  for (int i = 0; i < nrofclosing; ++i)
    mixin(uint64_t(uint16_t(closingcells[i])) << 32 | uint32_t(closingticks[i] + int32_t(closingtick)));
  return h;
}

// A danger map kept from one tick to the next.
struct KEPTDANGER {
  DANGERMAP map;
  uint64_t key = 0;
  uint32_t at = 0;  // the bot tick it holds
  bool valid = false;
};
KEPTDANGER kept[MAXPLAYERS + 1];  // one for each player's own remote bombs, and the shared one

// The map as `now` sees it: made anew when what it is made of changed, else
// moved on by the ticks gone by.
const DANGERMAP& keptDanger(KEPTDANGER& k, int viewer, uint64_t key, int late = 0) {
  if (!k.valid || k.key != key) {
    BOT_buildDanger(world, k.map, viewer, nullptr, 0, -1, late);
    k.key = key;
    k.at = bottick;
    k.valid = true;
    return k.map;
  }
  const int gone = int(bottick - k.at);
  if (gone > 0) {
    for (int i = 0; i < MAP_CELLS; ++i) {
      const int16_t from = k.map.from[i], opens = k.map.opens[i];
      const int to = k.map.to[i] - gone;
      // A flame that has gone out is no danger any more.
      k.map.from[i] = from >= BOT_NEVER || to < 0 ? BOT_NEVER : int16_t(std::max(0, from - gone));
      k.map.to[i] = int16_t(std::max(-1, to));
      k.map.opens[i] = opens >= BOT_NEVER ? opens : int16_t(std::max(0, opens - gone));
    }
    k.at = bottick;
  }
  return k.map;
}

void newTick() {
  ++bottick;
  BOT_readWorld(world);
  for (int i = 0; i < nrofclosing; ++i) {
    const int16_t left = int16_t(closingticks[i] - int32_t(bottick - closingtick));
    if (closingcells[i] >= 0 && closingcells[i] < MAP_CELLS) world.closingat[closingcells[i]] = std::max<int16_t>(0, left);
  }
  closingsoon = nrofclosing > 0;
  sharedkey = dangerKey(-1);
  // The solid cells' bits, eight cells a word.
  uint64_t h = 1469598103934665603ull;
  constexpr uint64_t solid = 0x0101010101010101ull * BCELL_SOLID;
  for (size_t i = 0; i + 8 <= sizeof world.cell; i += 8) {
    uint64_t word;
    std::memcpy(&word, world.cell + i, 8);
    h = (h ^ (word & solid)) * 1099511628211ull;
    h ^= h >> 29;
  }
  solidkey = h | 1;
}

// Whose danger map player `nr` plays by: its own when it has remote-control
// bombs out (they go off when it says so), else the shared one.
int viewerOf(int nr) {
  for (int i = 0; i < world.nrofbombs; ++i)
    if (world.bombs[i].remote && world.bombs[i].ownernr == nr) return nr;
  return -1;
}

// How late player `nr` sees other players' new bombs (its level's).
int lateOf(int nr) {
  const BOTSTATE& b = bots[nr & (MAXPLAYERS - 1)];
  return b.active ? levels[b.level].late : 0;
}

// Bombs of others a late viewer does not see yet.
uint64_t unseenKey(int nr, int late) {
  uint64_t h = 0x51ED270B27A5C3D1ull;
  for (int i = 0; i < world.nrofbombs; ++i) {
    const BOTBOMB& b = world.bombs[i];
    if (b.ownernr != nr && botBombAge(b) < late) h = (h ^ uint64_t(uint16_t(b.obj->nr))) * 1099511628211ull;
  }
  return h;
}

// What tells player `nr`'s danger map from another.
uint32_t dangerKeyFor(int nr) {
  const int viewer = viewerOf(nr);
  const int late = lateOf(nr);
  uint64_t k = viewer < 0 ? sharedkey : dangerKey(viewer);
  if (late > 0) k ^= unseenKey(nr, late);
  return uint32_t(k ^ k >> 32);
}

// The danger map as player `nr` sees it now.
const DANGERMAP& dangerFor(int nr) {
  const int viewer = viewerOf(nr);
  const int late = lateOf(nr);
  if (viewer < 0 && late == 0) return keptDanger(kept[MAXPLAYERS], -1, sharedkey);
  uint64_t key = viewer < 0 ? sharedkey : dangerKey(viewer);
  if (late > 0) key ^= unseenKey(nr, late);
  return keptDanger(kept[nr & (MAXPLAYERS - 1)], nr, key, late);
}

// How soon each player could stand on each cell, walking (ticks; BOT_NEVER
// not at all), worked out once a tick for each player that asks.
int16_t walkdist[MAXPLAYERS][MAP_CELLS];
uint64_t walkdistkey[MAXPLAYERS];  // the player's cell and the solid cells they were made for

const int16_t* walkDistance(const BOTPLAYER& p) {
  const int k = p.nr & (MAXPLAYERS - 1);
  int16_t* dist = walkdist[k];
  const uint64_t key = solidkey ^ (uint64_t(uint16_t(p.cell)) + 1) * 0x9E3779B97F4A7C15ull;
  if (walkdistkey[k] == key) return dist;
  walkdistkey[k] = key;
  std::fill(dist, dist + MAP_CELLS, BOT_NEVER);
  int16_t queue[MAP_CELLS];
  int head = 0, tail = 0;
  dist[p.cell] = 0;
  queue[tail++] = p.cell;
  // Steps cost 16 or 11 ticks: two queues would be exact; one in order of
  // reaching is close enough for "who gets there first".
  while (head < tail) {
    const int c = queue[head++];
    const int row = botRow(c), column = botColumn(c);
    constexpr int dr[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
    for (int dir = 0; dir < 4; ++dir) {
      const int nr = row + dr[dir], nc = column + dc[dir];
      if (nr < 0 || nr >= MAP_HEIGHT || nc < 0 || nc >= MAP_WIDTH) continue;
      const int n = botCell(nr, nc);
      if (world.cell[n] & BCELL_SOLID) continue;
      const int t = dist[c] + (dir < 2 ? BOT_VSTEP : BOT_HSTEP);
      if (t < dist[n]) {
        if (dist[n] == BOT_NEVER) queue[tail++] = int16_t(n);
        dist[n] = int16_t(t);
      }
    }
  }
  return dist;
}

// The places to stay of a player in sudden death (REACHRULES::closingok):
// cells whose wall falls late, of those it can walk to.
int16_t closingFor(const BOTPLAYER& p, bool* nearend = nullptr) {
  if (nearend) *nearend = false;
  if (!closingsoon) return BOT_NEVER;
  const int16_t* dist = walkDistance(p);
  int last = 0;
  for (int c = 0; c < MAP_CELLS && last < BOT_NEVER; ++c)
    if (dist[c] < BOT_NEVER) last = std::max<int>(last, world.closingat[c]);
  if (nearend) *nearend = last < CLOSING_ENDGAME;
  return int16_t(std::clamp(last - CLOSING_LAST, 0, int(CLOSING_FAR)));
}

// When another player has a bomb in hand again: now, or when the first of
// its bombs goes off (a remote-control one when it likes).
int bombInHand(const BOTPLAYER& o) {
  if (o.bombsout < o.maxbombs) return 0;
  int first = BOT_NEVER;
  for (int i = 0; i < world.nrofbombs; ++i) {
    const BOTBOMB& b = world.bombs[i];
    if (b.ownernr != o.nr) continue;
    first = std::min<int>(first, b.remote ? 0 : b.fuseat + 1);
  }
  return first;
}

// The earliest another player could stand on `cell` with a bomb in hand.
int contestOf(int me, int cell) {
  int best = BOT_NEVER;
  for (int i = 0; i < world.nrofplayers; ++i) {
    const BOTPLAYER& o = world.players[i];
    if (o.nr == me) continue;
    const int inhand = bombInHand(o);
    if (inhand >= best) continue;
    best = std::min<int>(best, std::max<int>(inhand, walkDistance(o)[cell]));
  }
  return best;
}

// Could another player lay a bomb on the way to `state` before I am past it?
// How many of a cell's neighbours are open (not solid); `way` the last one.
int waysIn(int cell, int* way = nullptr) {
  int ways = 0;
  const int row = botRow(cell), column = botColumn(cell);
  constexpr int dr[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
  for (int dir = 0; dir < 4; ++dir) {
    const int nr = row + dr[dir], nc = column + dc[dir];
    if (nr < 0 || nr >= MAP_HEIGHT || nc < 0 || nc >= MAP_WIDTH) continue;
    const int n = botCell(nr, nc);
    if (!(world.cell[n] & BCELL_SOLID)) {
      ++ways;
      if (way) *way = n;
    }
  }
  return ways;
}

// Or shut me in where I end up: a cell with one way in, whose way in
// somebody with a bomb can reach soon.
bool pathContested(const REACH& r, int state, int me) {
  for (int s = state; s >= 0 && r.parent[s] >= 0; s = r.parent[s])
    if (contestOf(me, s / BOT_WINDOWS) + 2 < r.arrive[s]) return true;
  int way = -1;
  const int ways = waysIn(state / BOT_WINDOWS, &way);
  return ways == 1 && contestOf(me, way) < r.arrive[state] + 100;
}

const BOTPLAYER* playerOf(int nr) {
  for (int i = 0; i < world.nrofplayers; ++i)
    if (world.players[i].nr == nr) return &world.players[i];
  return nullptr;
}

// Two bots on one cell see the same and would plan the same, and stay
// together for good (neither's bomb ever catches the other): the one with the
// higher number, sharing its cell with a lower one, takes another first step
// where it has the choice.
bool sharesCell(int nr, int cell) {
  for (int i = 0; i < world.nrofplayers; ++i)
    if (world.players[i].nr < nr && world.players[i].cell == cell) return true;
  return false;
}

// The first cell the way to `state` steps on (the start's own when none).
int firstStep(const REACH& r, int state) {
  int s = state;
  for (int guard = 0; guard < BOT_STATES && r.parent[s] >= 0 && r.parent[r.parent[s]] >= 0; ++guard) s = r.parent[s];
  return s / BOT_WINDOWS;
}

// The search rules every bot plays by this tick.
REACHRULES baseRules() {
  REACHRULES r;
  r.closingok = closingok;
  return r;
}

REACHRULES rulesFor(const BOTSTATE& b) {
  REACHRULES r = baseRules();
  r.margin = levels[b.level].margin;
  return r;
}

// ---- Plans -----------------------------------------------------------------------------

void clearPlan(BOTSTATE& b) {
  b.plann = b.plani = 0;
  b.goalkind = GOAL_NONE;
  b.goal = -1;
  b.cellsdone = 0;
}

void setPlan(BOTSTATE& b, const REACH& r, int state, int16_t kind, uint32_t hash) {
  b.cornered = 0;
  int16_t cells[PLANROOM], departs[PLANROOM];
  const int n = BOT_path(r, state, cells, departs, PLANROOM);
  for (int i = 0; i < n; ++i) {
    b.cells[i] = cells[i];
    b.departs[i] = departs[i] >= BOT_NEVER ? INT32_MAX : int32_t(bottick + uint32_t(departs[i]));
  }
  b.plann = int16_t(n);
  b.plani = 0;
  b.goalkind = kind;
  b.goal = int16_t(state / BOT_WINDOWS);
  b.cellsdone = 0;
  b.dangerhash = hash;
}

// Safe on `cell` from t0 to t1 (BOT_NEVER: to stay there, which in sudden
// death is a stay till a late enough falling wall).
bool safeOver(const DANGERMAP& d, int cell, int t0, int t1, int margin) {
  if (const int closing = world.closingat[cell]; closing < BOT_NEVER) {
    if (t1 >= BOT_NEVER ? closing - margin - 1 < closingok : t1 >= closing - margin) return false;
  }
  if (d.from[cell] >= BOT_NEVER) return true;
  if (d.soft[cell]) return false;
  return t1 < d.from[cell] - margin || t0 > d.to[cell] + margin;
}

// Does the rest of the plan still hold on this danger map?
bool planHolds(const BOTSTATE& b, const DANGERMAP& d, int margin) {
  if (b.plann == 0) return false;
  int32_t now = int32_t(bottick);
  for (int i = b.plani; i < b.plann; ++i) {
    const int c = b.cells[i];
    if (i > b.plani && (world.cell[c] & BCELL_SOLID)) return false;
    const int32_t enter = i > b.plani ? std::max(now, b.departs[i - 1]) : now;
    int32_t leave = b.departs[i] == INT32_MAX ? INT32_MAX : b.departs[i] + BOT_HSTEP;
    const int t0 = std::max(0, enter - now);
    const int t1 = leave == INT32_MAX ? BOT_NEVER : std::max(0, leave - now);
    if (!safeOver(d, c, t0, t1, margin)) return false;
  }
  return true;
}

// ---- Looking at bombs -------------------------------------------------------------------

constexpr int drow[4] = {-1, 1, 0, 0};
constexpr int dcol[4] = {0, 0, -1, 1};

struct BOMBVALUE {
  int walls, blocks, items, threats;
};

// What a bomb on `cell` with `range` would do now, the way its arms run.
BOMBVALUE valueOfBomb(const DANGERMAP& d, int cell, int range, int me) {
  BOMBVALUE v{0, 0, 0, 0};
  int16_t others[BOT_MAXPLAYERS];
  int nrofothers = 0;
  for (int i = 0; i < world.nrofplayers; ++i)
    if (world.players[i].nr != me) others[nrofothers++] = world.players[i].cell;
  auto opponentOn = [&](int c) {
    for (int i = 0; i < nrofothers; ++i)
      if (others[i] == c) return true;
    return false;
  };
  if (opponentOn(cell)) ++v.threats;
  const int row0 = botRow(cell), column0 = botColumn(cell);
  for (int dir = 0; dir < 4; ++dir)
    for (int i = 1; i <= range; ++i) {
      const int row = row0 + drow[dir] * i, column = column0 + dcol[dir] * i;
      if (row < 0 || row >= MAP_HEIGHT || column < 0 || column >= MAP_WIDTH) break;
      const int c = botCell(row, column);
      if (world.cell[c] & BCELL_WALL) {
        if (d.opens[c] >= BOT_NEVER) ++v.walls;
        break;
      }
      if (world.cell[c] & BCELL_RAISED) break;
      const int s = world.stopper[dir][c];
      if (s >= 0) {
        const int16_t type = world.stoppers[s].type;
        if (type == OBJTYPE_ITEM) ++v.items;
        if (type == OBJTYPE_BLOCK && d.from[c] >= BOT_NEVER) ++v.blocks;
        break;
      }
      if (opponentOn(c)) ++v.threats;
    }
  return v;
}

// Could the player at `p` get out of the way of the danger `d`, playing
// perfectly? Counts the cells it could stay on for good (up to `enough`).
int waysOut(const DANGERMAP& d, const OBJECT* p, int enough) {
  REACHRULES rules = baseRules();
  rules.margin = 0;
  rules.horizon = 400;
  rules.maxsafe = int16_t(enough);
  BOT_reach(world, d, p, rules, other);
  int n = 0;
  for (int i = 0; i < other.nroforder && n < enough; ++i)
    if (BOT_staysSafe(d, world, other.order[i], rules)) ++n;
  return n;
}

// The danger with one more bomb of mine on `cell` at tick `at`.
void dangerWithBomb(const BOTSTATE& b, const BOTPLAYER& me, int cell, int at, DANGERMAP& out) {
  BOTVIRTUALBOMB v;
  v.cell = int16_t(cell);
  v.range = me.range;
  // A remote-control bomb is judged as a bomb with a fuse: it may be set off
  // by another flame, and then it must find its owner gone.
  v.fuseat = int16_t(std::min<int>(BOT_NEVER - 1, at + BOMB_FUSE));
  v.ownernr = b.nr;
  v.remote = 0;
  BOT_buildDanger(world, out, b.nr, &v, 1);
}

// A way out after laying on `cell` at tick `at`: a cell that stays safe,
// reached in time. Leaves the escape search in `escape`; returns its state.
int escapeAfterBomb(const BOTSTATE& b, const BOTPLAYER& me, int cell, int at, DANGERMAP& out) {
  dangerWithBomb(b, me, cell, at, out);
  REACHRULES rules = baseRules();
  rules.margin = levels[b.level].margin;
  rules.maxsafe = 12;
  BOT_reachFrom(world, out, cell, int16_t(at), rules, escape);
  // A way out somebody could cut off with a bomb of theirs is no way out,
  // except to an easy bot.
  const bool sharer = sharesCell(b.nr, cell);
  int looked = 0, chosen = -1;
  for (int i = 0; i < escape.nroforder && looked < 12; ++i) {
    const int s = escape.order[i];
    if (s / BOT_WINDOWS == cell || !BOT_staysSafe(out, world, s, rules)) continue;
    ++looked;
    if (b.level != BOT_EASY && !endgame && pathContested(escape, s, b.nr)) continue;
    if (!sharer) return s;
    if (chosen < 0)
      chosen = s;
    else if (firstStep(escape, s) != firstStep(escape, chosen))
      return s;
  }
  return chosen;
}

// ---- Deciding ---------------------------------------------------------------------------

int itemValue(const BOTPLAYER& me, int16_t type) {
  switch (type) {
    case ITEM_EXTRABOMB: return me.maxbombs < 6 ? 70 : 25;
    case ITEM_FLAME: return me.range < 6 ? 60 : me.range < 15 ? 20 : 0;
    case ITEM_MEGAFLAME: return me.range < 15 ? 65 : 0;
    case ITEM_PUSH: return me.canpush ? 0 : 35;
    case ITEM_REMOTE: return me.bombtype == BOMB_REMOTE ? 0 : 30;
    case ITEM_CLOSEUP: return 2;
    default: return 0;
  }
}

// Plan to the nearest cell that stays safe. False when there is none.
// Of the first cells that stay safe, the nearest whose way there nobody
// can cut with a bomb first; else the nearest.
bool planEscape(BOTSTATE& b, const DANGERMAP& d, uint32_t hash, const REACHRULES& rules) {
  const bool sharer = sharesCell(b.nr, reach.startcell);
  int first = -1, chosen = -1, apart = -1, looked = 0;
  for (int i = 0; i < reach.nroforder && looked < 24 && apart < 0; ++i) {
    const int s = reach.order[i];
    if (!BOT_staysSafe(d, world, s, rules)) continue;
    ++looked;
    if (first < 0) first = s;
    if (pathContested(reach, s, b.nr)) continue;
    if (chosen < 0) {
      chosen = s;
      if (!sharer) break;
    } else if (firstStep(reach, s) != firstStep(reach, chosen)) {
      apart = s;
    }
  }
  const int s = apart >= 0 ? apart : chosen >= 0 ? chosen : first;
  if (s < 0) return false;
  setPlan(b, reach, s, GOAL_ESCAPE, hash);
  return true;
}

// With soft danger taken as coming only by the fuses (`hard`): the nearest
// cell that stays safe and is out of the soft danger's reach (`d`), else the
// nearest that stays safe.
bool planEscapeFrom(BOTSTATE& b, const DANGERMAP& hard, const DANGERMAP& d, uint32_t hash, const REACHRULES& rules) {
  int first = -1;
  for (int i = 0; i < reach.nroforder; ++i) {
    const int s = reach.order[i];
    if (!BOT_staysSafe(hard, world, s, rules)) continue;
    if (first < 0) first = s;
    if (!d.soft[s / BOT_WINDOWS]) {
      setPlan(b, reach, s, GOAL_ESCAPE, hash);
      return true;
    }
  }
  if (first < 0) return false;
  setPlan(b, reach, first, GOAL_ESCAPE, hash);
  return true;
}

// No cell stays safe by the rules: go where the flames come latest.
void planLeastBad(BOTSTATE& b, const DANGERMAP& d, uint32_t hash) {
  // The longest it can stay, counting flames and falling walls; a cell
  // another player holds counts for less: two caught together are a draw,
  // and the last cell of sudden death holds one winner. A player holds the
  // cell it stands on; of two on one cell, the lower number.
  const BOTPLAYER* me = playerOf(b.nr);
  int best = -1, bestscore = -(1 << 30);
  for (int i = 0; i < reach.nroforder; ++i) {
    const int s = reach.order[i];
    const int c = s / BOT_WINDOWS;
    int deadline = BOT_NEVER - 1;
    if (d.from[c] < BOT_NEVER && !d.soft[c] && s % BOT_WINDOWS == 0) deadline = d.from[c];
    deadline = std::min<int>(deadline, world.closingat[c]);
    int score = deadline - reach.arrive[s];
    for (int k = 0; k < world.nrofplayers; ++k) {
      const BOTPLAYER& o = world.players[k];
      if (o.nr != b.nr && o.cell == c && (o.nr < b.nr || !me || me->cell != c)) score -= 24;
    }
    if (score > bestscore) {
      bestscore = score;
      best = s;
    }
  }
  if (best >= 0) {
    setPlan(b, reach, best, GOAL_ESCAPE, hash);
    b.cornered = 1;
  } else {
    clearPlan(b);
  }
}

// Lay a bomb here and now? Returns the escape state (in `escape`) or -1.
int layHere(const BOTSTATE& b, const OBJECT* obj, const BOTPLAYER& me) {
  const int cell = me.cell;
  if (obj->x != botCentreX(cell) || obj->y != botCentreY(cell)) return -1;
  if (world.cell[cell] & BCELL_BOMB) return -1;
  if (me.bombsout >= me.maxbombs) return -1;
  const int esc = escapeAfterBomb(b, me, cell, 0, trial);
  // An easy bot now and then lays it all the same, with the nearest cell
  // out of its arms as the way out it hopes for.
  if (esc < 0 && levels[b.level].reckless && (stateRandom(b, obj, 5) & 255) < uint32_t(levels[b.level].reckless)) {
    for (int i = 0; i < escape.nroforder; ++i)
      if (escape.order[i] / BOT_WINDOWS != cell) return escape.order[i];
  }
  return esc;
}

// Could somebody with a bomb in hand shut me in on `cell`, where I stand
// from tick `at`: a bomb of theirs laid where they stand now, and no way out?
DANGERMAP shutdanger;
bool exposed(const BOTSTATE& b, int cell, int at) {
  for (int i = 0; i < world.nrofplayers; ++i) {
    const BOTPLAYER& o = world.players[i];
    if (o.nr == b.nr || o.bombsout >= o.maxbombs) continue;
    const int dist = std::abs(botRow(o.cell) - botRow(cell)) + std::abs(botColumn(o.cell) - botColumn(cell));
    if (dist > o.range + 2) continue;
    BOTVIRTUALBOMB v;
    v.cell = o.cell;
    v.range = o.range;
    v.fuseat = BOMB_FUSE;
    v.ownernr = o.nr;
    v.remote = o.bombtype == BOMB_REMOTE;
    BOT_buildDanger(world, shutdanger, b.nr, &v, 1);
    REACHRULES rules = baseRules();
    rules.margin = levels[b.level].margin;
    rules.maxsafe = 1;
    BOT_reachFrom(world, shutdanger, cell, int16_t(at), rules, other);
    bool wayout = false;
    for (int k = 0; k < other.nroforder && !wayout; ++k) wayout = BOT_staysSafe(shutdanger, world, other.order[k], rules);
    if (!wayout) return true;
  }
  return false;
}

// Would a bomb laid here now leave another player without a way out?
bool trapsSomebody(const BOTSTATE& b, const BOTPLAYER& me) {
  for (int i = 0; i < world.nrofplayers; ++i) {
    const BOTPLAYER& o = world.players[i];
    if (o.nr == b.nr) continue;
    const int dr = std::abs(botRow(o.cell) - botRow(me.cell)), dc = std::abs(botColumn(o.cell) - botColumn(me.cell));
    if (dr + dc > me.range + 4) continue;
    if (waysOut(trial, o.obj, 1) == 0) return true;
  }
  return false;
}

// How long the player of a search can stay in the round at best: the latest
// end of a window it reaches (BOT_NEVER: for good).
int survival(const REACH& r, const DANGERMAP& d, const REACHRULES& rules, int* state = nullptr) {
  int best = -1;
  for (int i = 0; i < r.nroforder; ++i) {
    const int end = BOT_windowEnd(d, world, r.order[i], rules);
    if (end > best) {
      best = end;
      if (state) *state = r.order[i];
    }
    if (best >= BOT_NEVER) break;
  }
  return best;
}

// Somebody caught this soon after another is caught makes the round a draw
// (the first one's caught animation still runs).
constexpr int DRAW_TICKS = 80;

// The end of sudden death: everybody left is caught by the walls in the end,
// the last few within a draw's time. A bomb here and now wins the round when
// it leaves somebody less time than me by more than that, and shortens
// theirs. Returns the state to flee to (in `escape`), or -1.
int endgameBombAt(const BOTSTATE& b, const BOTPLAYER& me, int cell, int at, const DANGERMAP& d) {
  dangerWithBomb(b, me, cell, at, trial);
  const REACHRULES mine = rulesFor(b);
  BOT_reachFrom(world, trial, cell, int16_t(at), mine, escape);
  int flee = -1;
  const int mytime = survival(escape, trial, mine, &flee);
  if (flee < 0 || flee / BOT_WINDOWS == cell) return -1;
  REACHRULES theirs = baseRules();
  theirs.margin = 0;
  for (int i = 0; i < world.nrofplayers; ++i) {
    const BOTPLAYER& o = world.players[i];
    if (o.nr == b.nr) continue;
    BOT_reach(world, trial, o.obj, theirs, other);
    const int with = survival(other, trial, theirs);
    if (with + DRAW_TICKS >= mytime) continue;
    BOT_reach(world, d, o.obj, theirs, other);
    if (with < survival(other, d, theirs)) return flee;
  }
  return -1;
}

bool nearSomebody(const BOTSTATE& b, int cell, int within) {
  for (int i = 0; i < world.nrofplayers; ++i) {
    const BOTPLAYER& o = world.players[i];
    const int dr = std::abs(botRow(o.cell) - botRow(cell)), dc = std::abs(botColumn(o.cell) - botColumn(cell));
    if (o.nr != b.nr && dr + dc <= within) return true;
  }
  return false;
}

int endgameBomb(const BOTSTATE& b, const OBJECT* obj, const BOTPLAYER& me, const DANGERMAP& d) {
  if (!endgame || !levels[b.level].traps || me.bombsout >= me.maxbombs) return -1;
  if (obj->x != botCentreX(me.cell) || obj->y != botCentreY(me.cell) || (world.cell[me.cell] & BCELL_BOMB)) return -1;
  if (!nearSomebody(b, me.cell, me.range + 3)) return -1;
  return endgameBombAt(b, me, me.cell, 0, d);
}

// Near the end: the first few cells it can walk to from where a bomb would
// reach somebody, looked at as above; the state of the first that wins, or -1.
int endgameBombSpot(const BOTSTATE& b, const BOTPLAYER& me, const DANGERMAP& d, int limit) {
  if (!endgame || !levels[b.level].traps || me.bombsout >= me.maxbombs) return -1;
  int looked = 0;
  for (int i = 0; i < limit && looked < 3; ++i) {
    const int s = reach.order[i];
    const int c = s / BOT_WINDOWS;
    if (c == me.cell || (world.cell[c] & BCELL_BOMB)) continue;
    if (valueOfBomb(d, c, me.range, b.nr).threats == 0) continue;
    ++looked;
    if (endgameBombAt(b, me, c, reach.arrive[s], d) >= 0) return s;
  }
  return -1;
}

// ---- Pushing ----------------------------------------------------------------------------

constexpr uint8_t dirbit[4] = {DIR_UP, DIR_DOWN, DIR_LEFT, DIR_RIGHT};

// The neighbour of `cell` in direction `dir` (BOT_UP ...), -1 off the map.
int neighbour(int cell, int dir) {
  const int r = botRow(cell) + drow[dir], c = botColumn(cell) + dcol[dir];
  if (r < 0 || r >= MAP_HEIGHT || c < 0 || c >= MAP_WIDTH) return -1;
  return botCell(r, c);
}

// The bomb a push from `cell` in direction `dir` would set sliding: at rest
// on the neighbour, where a bomb is laid (so that the pusher meets it), with
// time left on its fuse. Its index, or -1.
int pushableBomb(int cell, int dir) {
  const int n = neighbour(cell, dir);
  if (n < 0 || world.bombat[n] < 0) return -1;
  const BOTBOMB& bb = world.bombs[world.bombat[n]];
  const BOMBDATA* data = bombData(bb.obj);
  if (!data || data->slidedir || (bb.obj->flags & OBJF_REMOVED)) return -1;
  if (bb.obj->x != botCentreX(n) || bb.obj->y != botRow(n) * CELL_ROWS - 6) return -1;
  if (bb.fuseat < PUSH_TICKS + 8) return -1;
  return world.bombat[n];
}

// Where the bomb pushed that way goes off: it slides a pixel a tick from
// when the push ends until something solid is ahead (players and items do
// not stop it), or goes off on its way when its fuse runs out.
int pushEnd(int bomb, int dir) {
  const BOTBOMB& bb = world.bombs[bomb];
  const int step = dir < 2 ? BOT_VSTEP : BOT_HSTEP;
  const int moves = bb.fuseat >= BOT_NEVER ? 1000 : std::max(0, bb.fuseat - PUSH_TICKS);
  int cell = bb.cell;
  for (int k = 1; (k - 1) * step + step / 2 <= moves; ++k) {
    const int n = neighbour(cell, dir);
    if (n < 0 || (world.cell[n] & (BCELL_RAISED | BCELL_BLOCK | BCELL_BOMB | BCELL_CRUMBLE))) break;
    cell = n;
  }
  return cell;
}

// The danger once the bomb has slid to `end`.
void dangerWithPush(int viewer, int bomb, int end, DANGERMAP& out) {
  BOTBOMB& bb = world.bombs[bomb];
  const int16_t was = bb.cell;
  const uint8_t flags = world.cell[was];
  world.cell[was] &= uint8_t(~BCELL_BOMB);
  world.bombat[was] = -1;
  bb.cell = int16_t(end);
  BOT_buildDanger(world, out, viewer, nullptr, 0);
  bb.cell = was;
  world.cell[was] = flags;
  world.bombat[was] = int16_t(bomb);
}

// Would a push from `cell` in direction `dir` pay: somebody in the slid
// bomb's reach who is not now, or (`trapping`) left with no way out, or
// (`cornered`) a way out for me where I have none? And can I get away after?
// Returns the state to flee to (in `escape`), or -1.
DANGERMAP pushdanger;
int pushPays(const BOTSTATE& b, int cell, int dir, const DANGERMAP& d, bool cornered) {
  const int bomb = pushableBomb(cell, dir);
  if (bomb < 0) return -1;
  const BOTBOMB& bb = world.bombs[bomb];
  // Somebody else's remote-control bomb may go off while I push it.
  if (bb.remote && bb.ownernr != b.nr) return -1;
  const int end = pushEnd(bomb, dir);
  if (end == bb.cell) return -1;
  const int margin = levels[b.level].margin;
  bool pays = cornered;
  if (!pays) {
    const BOMBVALUE before = valueOfBomb(d, bb.cell, bb.range, b.nr);
    const BOMBVALUE after = valueOfBomb(d, end, bb.range, b.nr);
    pays = after.threats > before.threats;
  }
  // While I push I stand here.
  if (!cornered && !safeOver(d, cell, 0, PUSH_TICKS + margin, margin)) return -1;
  dangerWithPush(b.nr, bomb, end, pushdanger);
  if (!pays && levels[b.level].traps > 2) {
    for (int i = 0; i < world.nrofplayers && !pays; ++i) {
      const BOTPLAYER& o = world.players[i];
      if (o.nr == b.nr) continue;
      const int dr = std::abs(botRow(o.cell) - botRow(end)), dc = std::abs(botColumn(o.cell) - botColumn(end));
      if (dr + dc > bb.range + 3) continue;
      pays = waysOut(pushdanger, o.obj, 1) == 0;
    }
  }
  if (!pays) return -1;
  REACHRULES rules = rulesFor(b);
  rules.maxsafe = 12;
  BOT_reachFrom(world, pushdanger, cell, PUSH_TICKS, rules, escape);
  int looked = 0;
  for (int i = 0; i < escape.nroforder && looked < 12; ++i) {
    const int s = escape.order[i];
    if (!BOT_staysSafe(pushdanger, world, s, rules)) continue;
    ++looked;
    if (endgame || cornered || !pathContested(escape, s, b.nr)) return s;
  }
  return -1;
}

// Start pushing the bomb next to `cell`: hold the direction until it slides,
// then flee along the plan.
void startPush(BOTSTATE& b, int cell, int dir, int flee, uint32_t hash) {
  setPlan(b, escape, flee, GOAL_ESCAPE, hash);
  b.pushdir = dirbit[dir];
  b.pushbomb = world.bombs[pushableBomb(cell, dir)].obj;
  b.pushuntil = bottick + PUSH_GIVEUP;
}

// A push from where I stand that pays, in any direction: its direction
// (BOT_UP ...) and the state to flee to, or -1.
int pushHere(const BOTSTATE& b, const OBJECT* obj, const BOTPLAYER& me, const DANGERMAP& d, bool cornered, int& flee) {
  if (!me.canpush || !levels[b.level].traps) return -1;
  if (obj->x != botCentreX(me.cell) || obj->y != botCentreY(me.cell)) return -1;
  for (int dir = 0; dir < 4; ++dir) {
    if (pushableBomb(me.cell, dir) < 0) continue;
    flee = pushPays(b, me.cell, dir, d, cornered);
    if (flee >= 0) return dir;
  }
  return -1;
}

// An easy bot now and then misjudges the fuses: it thinks the flames come
// later than they will.
DANGERMAP misjudged;

void decide(BOTSTATE& b, const OBJECT* obj, const DANGERMAP& truth, uint32_t hash, uint8_t& action) {
  ++BOT_decisions;
  const LEVEL& lvl = levels[b.level];
  const bool misjudges = lvl.misjudge && (stateRandom(b, obj, 4) & 255) < uint32_t(lvl.misjudge);
  if (misjudges) {
    misjudged = truth;
    for (int c = 0; c < MAP_CELLS; ++c)
      if (misjudged.from[c] > 0 && misjudged.from[c] < BOT_NEVER)
        misjudged.from[c] = int16_t(std::min<int>(BOT_NEVER - 1, misjudged.from[c] + MISJUDGED_TICKS));
  }
  const DANGERMAP& d = misjudges ? misjudged : truth;
  const BOTPLAYER* mep = playerOf(b.nr);
  if (!mep) {
    clearPlan(b);
    return;
  }
  const BOTPLAYER& me = *mep;
  const LEVEL& lv = levels[b.level];
  REACHRULES rules = rulesFor(b);
  rules.maxstates = int16_t(std::min<int>(BOT_STATES, lv.lookahead + 40));
  BOT_reach(world, d, obj, rules, reach);

  if (const int flee = endgameBomb(b, obj, me, d); flee >= 0) {
    setPlan(b, escape, flee, GOAL_ESCAPE, hash);
    action |= INPUT_BOMB;
    return;
  }
  int flee = -1;
  if (const int dir = pushHere(b, obj, me, d, false, flee); dir >= 0) {
    startPush(b, me.cell, dir, flee, hash);
    return;
  }

  // Is where I stand safe for good?
  bool safehere = false;
  for (int win = 0; win < BOT_WINDOWS; ++win) {
    const int s = me.cell * BOT_WINDOWS + win;
    if (reach.parent[s] == -1 && reach.arrive[s] < BOT_NEVER && BOT_staysSafe(d, world, s, rules)) safehere = true;
  }
  if (!safehere) {
    if (planEscape(b, d, hash, rules)) return;
    // Nothing by the full rules: the bombs that may go off at any moment
    // taken as going off by their fuses (the nearest cell out of their reach
    // first), then without margins.
    BOT_buildDanger(world, trial, BOT_FUSESONLY, nullptr, 0);
    REACHRULES loose = rules;
    loose.avoidsoft = 0;
    BOT_reach(world, trial, obj, loose, reach);
    if (planEscapeFrom(b, trial, d, hash, loose)) return;
    loose.margin = 0;
    BOT_reach(world, trial, obj, loose, reach);
    if (planEscapeFrom(b, trial, d, hash, loose)) return;
    // Shut in: a bomb pushed out of the way may open one.
    if (const int dir = pushHere(b, obj, me, d, true, flee); dir >= 0) {
      startPush(b, me.cell, dir, flee, hash);
      return;
    }
    planLeastBad(b, d, hash);
    return;
  }

  const bool canlay = me.bombsout < me.maxbombs;
  // Hunting first: a bomb here and now that catches somebody in its reach.
  const int traps = endgame && lv.traps ? std::max<int>(2, lv.traps) : lv.traps;
  if (canlay && traps) {
    const BOMBVALUE here = valueOfBomb(d, me.cell, me.range, b.nr);
    if (here.threats > 0 || traps > 1) {
      // Somebody in its reach: lay it, if I get away (they may not); with
      // nobody in reach, a hard bot lays it when it leaves somebody no way out.
      const int esc = layHere(b, obj, me);
      if (esc >= 0 && (here.threats > 0 || trapsSomebody(b, me))) {
        setPlan(b, escape, esc, GOAL_ESCAPE, hash);
        action |= INPUT_BOMB;
        return;
      }
    }
  }

  if (const int spot = endgameBombSpot(b, me, d, std::min<int>(reach.nroforder, lv.lookahead)); spot >= 0) {
    setPlan(b, reach, spot, GOAL_BOMB, hash);
    return;
  }

  // Goals: the cells that stay safe, earliest first.
  struct CAND {
    int state, score, kind, dir;
  };
  CAND cands[8];
  int ncands = 0;
  auto offer = [&](int state, int score, int kind, int dir = 0) {
    if (score <= 0 || (ncands == 8 && cands[7].score >= score)) return;
    const int at = ncands < 8 ? ncands++ : 7;
    cands[at] = {state, score, kind, dir};
    for (int k = at; k > 0 && cands[k].score > cands[k - 1].score; --k) std::swap(cands[k], cands[k - 1]);
  };

  // The one to hunt: the nearest other player; a hard bot weighs in how
  // badly placed each is (on a cell a flame is coming to, in a cell with one
  // way in): those are the ones a bomb catches.
  int huntcell = -1, huntscore = 1 << 30;
  for (int i = 0; i < world.nrofplayers; ++i) {
    const BOTPLAYER& o = world.players[i];
    if (o.nr == b.nr) continue;
    int score = std::abs(botRow(o.cell) - botRow(me.cell)) + std::abs(botColumn(o.cell) - botColumn(me.cell));
    if (lv.traps > 2) {
      if (d.from[o.cell] < BOT_NEVER) score -= 6;
      if (waysIn(o.cell) <= 1) score -= 4;
    }
    if (score < huntscore) {
      huntscore = score;
      huntcell = o.cell;
    }
  }

  const int limit = std::min<int>(reach.nroforder, lv.lookahead);
  int wanderstate = -1, wanderscore = -(1 << 30);
  for (int i = 0; i < limit; ++i) {
    const int s = reach.order[i];
    const int c = s / BOT_WINDOWS;
    const int a = reach.arrive[s];
    // Pushing spots: next to a bomb that, pushed, would slide to where
    // somebody is in its reach (time enough there to push, the full look
    // on arrival).
    if (me.canpush && lv.traps && i < BOMBSPOTS && s % BOT_WINDOWS == 0 &&
        (d.from[c] >= BOT_NEVER || (!d.soft[c] && d.from[c] - a > PUSH_TICKS + 40)))
      for (int dir = 0; dir < 4; ++dir) {
        const int bomb = pushableBomb(c, dir);
        if (bomb < 0 || world.bombs[bomb].fuseat < a + PUSH_TICKS + 16) continue;
        if (world.bombs[bomb].remote && world.bombs[bomb].ownernr != b.nr) continue;
        const int end = pushEnd(bomb, dir);
        const int range = world.bombs[bomb].range;
        const int gain = valueOfBomb(d, end, range, b.nr).threats - valueOfBomb(d, world.bombs[bomb].cell, range, b.nr).threats;
        if (gain > 0) offer(s, gain * (2 * lv.aggression) * 128 / 2 / (a + 40), GOAL_PUSH, dir);
      }
    if (!BOT_staysSafe(d, world, s, rules)) continue;
    // The goal it had keeps a little more weight, so that two near-equal
    // ones do not take turns.
    const int liking = taste(b, c) + (c == b.goal ? 24 : 0);
    if (world.itemtype[c] && s % BOT_WINDOWS == 0)
      offer(s, itemValue(me, world.itemtype[c]) * liking / 2 / (a + 32), GOAL_ITEM);
    // Bomb spots among the nearest (the further ones are worth little).
    if (canlay && i < BOMBSPOTS && !(world.cell[c] & BCELL_BOMB)) {
      const BOMBVALUE v = valueOfBomb(d, c, me.range, b.nr);
      const int value = endgame ? v.threats * (4 * lv.aggression)
                                : v.walls * 24 + v.blocks * 6 + v.threats * (2 * lv.aggression) - v.items * 30;
      offer(s, value * liking / 2 / (a + 40), GOAL_BOMB);
    }
    if (huntcell >= 0) {
      // Close to the one hunted, best where a bomb would reach it (in its
      // row or column, within range), not on its very cell.
      const int dr = std::abs(botRow(huntcell) - botRow(c)), dc = std::abs(botColumn(huntcell) - botColumn(c));
      const int dist = dr + dc;
      int score = -dist * 16 - a / 4 + liking / 8;
      if (dist == 0)
        score -= 48;
      else if ((dr == 0 || dc == 0) && dist <= me.range)
        score += 48;
      if (score > wanderscore) {
        wanderscore = score;
        wanderstate = s;
      }
    }
  }

  // An easy bot now and then goes somewhere for no good reason.
  if (lv.errorchance && (stateRandom(b, obj, 1) & 255) < uint32_t(lv.errorchance) && limit > 0) {
    const int s = reach.order[stateRandom(b, obj, 2) % uint32_t(limit)];
    if (BOT_staysSafe(d, world, s, rules)) {
      setPlan(b, reach, s, GOAL_WAIT, hash);
      return;
    }
  }

  int checks = 0;  // ways out looked for, each a danger map and a search
  int exposures = 0;
  // A hard bot looks a move ahead: would a bomb of somebody near, laid where
  // they stand now, shut it in where it goes?
  auto shutIn = [&](int state) {
    if (lv.traps < 3 || exposures >= 2) return false;
    ++exposures;
    return exposed(b, state / BOT_WINDOWS, reach.arrive[state]);
  };
  const bool sharer = sharesCell(b.nr, me.cell);
  int picked = -1;
  for (int k = 0; k < ncands; ++k) {
    const CAND& cd = cands[k];
    if (cd.kind != GOAL_BOMB && shutIn(cd.state)) continue;
    if (cd.kind == GOAL_BOMB) {
      const int c = cd.state / BOT_WINDOWS;
      if (++checks > 3) continue;
      if (escapeAfterBomb(b, me, c, reach.arrive[cd.state], trial) < 0) continue;
      if (c == me.cell && reach.parent[cd.state] == -1) {
        const int esc = layHere(b, obj, me);
        if (esc >= 0) {
          setPlan(b, escape, esc, GOAL_ESCAPE, hash);
          action |= INPUT_BOMB;
          return;
        }
        continue;
      }
    }
    if (sharer && picked < 0) {
      picked = k;  // what the one it shares the cell with picks too
      continue;
    }
    if (sharer && firstStep(reach, cd.state) == firstStep(reach, cands[picked].state)) continue;
    setPlan(b, reach, cd.state, int16_t(cd.kind), hash);
    b.goaldir = uint8_t(cd.dir);
    return;
  }
  if (picked >= 0 && (wanderstate < 0 || firstStep(reach, wanderstate) == firstStep(reach, cands[picked].state))) {
    setPlan(b, reach, cands[picked].state, int16_t(cands[picked].kind), hash);
    b.goaldir = uint8_t(cands[picked].dir);
    return;
  }
  if (wanderstate >= 0 && !shutIn(wanderstate)) {
    setPlan(b, reach, wanderstate, GOAL_HUNT, hash);
    return;
  }
  clearPlan(b);
}

// The input bits that walk the plan.
uint8_t steer(BOTSTATE& b, const OBJECT* obj) {
  while (b.plani < b.plann) {
    const int c = b.cells[b.plani];
    const int tx = botCentreX(c), ty = botCentreY(c);
    if (obj->x == tx && obj->y == ty) {
      if (b.plani == b.plann - 1 || int32_t(bottick) < b.departs[b.plani]) return 0;
      ++b.plani;
      ++b.cellsdone;
      continue;
    }
    uint8_t bits = 0;
    if (obj->x < tx) bits |= DIR_RIGHT;
    if (obj->x > tx) bits |= DIR_LEFT;
    if (obj->y < ty) bits |= DIR_DOWN;
    if (obj->y > ty) bits |= DIR_UP;
    return bits;
  }
  return 0;
}

bool atCentre(const OBJECT* obj) {
  const int c = botPlayerCell(obj);
  return obj->x == botCentreX(c) && obj->y == botCentreY(c);
}

// Set off the oldest remote-control bomb when it does some good and I am
// out of its way.
bool shouldIgnite(const BOTSTATE& b, const OBJECT* obj, const BOTPLAYER& me) {
  const PLAYERDATA* p = playerData(obj);
  if (!p->remotefirst) return false;
  int idx = -1;
  for (int i = 0; i < world.nrofbombs; ++i)
    if (world.bombs[i].obj == p->remotefirst) idx = i;
  if (idx < 0) return false;
  // A sliding one goes off where it is, not where its slide ends: not yet.
  for (int i = 0; i < world.nrofbombs; ++i)
    if (world.bombs[i].remote && world.bombs[i].ownernr == b.nr && bombData(world.bombs[i].obj)->slidedir) return false;
  // Something to gain: somebody, a wall or a block in its reach, or (all my
  // bombs out, or it has lain long) the bomb itself back.
  const BOTBOMB& bb = world.bombs[idx];
  const BOMBVALUE v = valueOfBomb(kept[MAXPLAYERS].map, bb.cell, bb.range, b.nr);
  // (A remote-control bomb left lying shuts the others out of its reach, and
  // the bot out of its bombs: after a while it goes off for nothing.)
  const bool old = bb.fuseat < REMOTEBOMB_FUSE - REMOTE_PATIENCE;
  if (v.threats == 0 && v.walls == 0 && v.blocks == 0 && me.bombsout < me.maxbombs && !old) return false;
  // Out of the arms of all my remote-control bombs at once, where I stand
  // and where I go? (The full look, chains and all, costs a map.)
  int16_t cells[64];
  for (int k = 0; k < world.nrofbombs; ++k) {
    const BOTBOMB& mine = world.bombs[k];
    if (!mine.remote || mine.ownernr != b.nr) continue;
    const int n = BOT_flameCells(world, mine.cell, mine.range, cells);
    for (int i = 0; i < n; ++i) {
      if (cells[i] == me.cell) return false;
      for (int j = b.plani; j < b.plann; ++j)
        if (cells[i] == b.cells[j]) return false;
    }
  }
  BOT_buildDanger(world, trial, b.nr, nullptr, 0, idx);
  // I must be out of its reach where I stand and where the plan takes me.
  const int margin = levels[b.level].margin;
  if (!safeOver(trial, me.cell, 0, BOT_FLAMETICKS + 10, margin)) return false;
  for (int i = b.plani; i < b.plann; ++i)
    if (!safeOver(trial, b.cells[i], 0, BOT_FLAMETICKS + 10, margin)) return false;
  return true;
}

}  // namespace

const char* BOT_describe(int nr) {
  static char text[1024];
  const BOTSTATE& b = bots[nr & (MAXPLAYERS - 1)];
  const DANGERMAP& d = dangerFor(nr);
  const OBJECT* o = playerstate[nr & (MAXPLAYERS - 1)].object;
  const int c = o ? botPlayerCell(o) : 0;
  int n = std::snprintf(text, sizeof text, "bot %d tick %u at %d,%d (%d,%d) danger %d-%d%s goal %d kind %d%s plan",
                        nr + 1, bottick, botRow(c), botColumn(c), o ? o->x : 0, o ? o->y : 0, d.from[c], d.to[c],
                        d.soft[c] ? " soft" : "", b.goal, b.goalkind, b.cornered ? " cornered" : "");
  for (int i = 0; i < b.plann && n < int(sizeof text) - 40; ++i)
    n += std::snprintf(text + n, sizeof text - size_t(n), "%s%d,%d@%d", i == b.plani ? " [" : " ", botRow(b.cells[i]),
                       botColumn(b.cells[i]), b.departs[i] == INT32_MAX ? -1 : int(b.departs[i] - int32_t(bottick)));
  return text;
}

void BOT_reset() {
  for (BOTSTATE& b : bots) b = BOTSTATE{};
  for (KEPTDANGER& k : kept) k.valid = false;
  BOT_forgetMap();
  world.stoppersig = 0;
  for (uint64_t& k : walkdistkey) k = 0;
  seenframes = 0xFFFFFFFF;
  nrofclosing = 0;
}

void BOT_setSeed(uint32_t seed) {
  botseed = seed;
  // The ticks count from the match's start: a match after another of the
  // same run (fusebrat's menu, its live match behind it) takes the same ways.
  bottick = 0;
}

void BOT_setClosing(const int16_t* cells, const int16_t* ticks, int count) {
  nrofclosing = std::clamp(count, 0, MAP_CELLS);
  for (int i = 0; i < nrofclosing; ++i) {
    closingcells[i] = cells[i];
    closingticks[i] = ticks[i];
  }
  closingtick = bottick + 1;  // counted from the tick about to be thought
}

uint8_t BOT_think(OBJECT* player, int16_t level) {
  if (!player || player->type != OBJTYPE_PLAYER || !player->data) return 0;
  std::chrono::steady_clock::time_point start;
  if (BOT_timing) start = std::chrono::steady_clock::now();

  if (nrofframes != seenframes) {
    seenframes = nrofframes;
    newTick();
  }
  const int nr = playerData(player)->playernr;
  BOTSTATE& b = bots[nr & (MAXPLAYERS - 1)];
  level = std::clamp<int16_t>(level, BOT_EASY, BOT_HARD);
  if (playerData(player)->caught) return 0;
  if (!b.active || b.level != level || b.nr != nr) {
    b = BOTSTATE{};
    b.active = 1;
    b.level = level;
    b.nr = int16_t(nr);
    b.lastx = player->x;
    b.lasty = player->y;
  }
  const LEVEL& lv = levels[level];
  const BOTPLAYER* self = playerOf(nr);
  closingok = self ? closingFor(*self, &endgame) : BOT_NEVER;
  const uint32_t hash = dangerKeyFor(nr);
  // The map is brought up to date only when something reads it.
  const DANGERMAP* map = nullptr;
  auto danger = [&]() -> const DANGERMAP& {
    if (!map) map = &dangerFor(nr);
    return *map;
  };

  uint8_t action = 0;
  const bool atgoal = b.plann > 0 && b.plani == b.plann - 1 && player->x == botCentreX(b.cells[b.plani]) &&
                      player->y == botCentreY(b.cells[b.plani]);
  if (atgoal && b.goalkind == GOAL_BOMB) {
    // Arrived where a bomb was meant to go: lay it if the way out still holds.
    const BOTPLAYER* me = playerOf(nr);
    int esc = me ? endgameBomb(b, player, *me, danger()) : -1;
    if (esc < 0 && me) esc = layHere(b, player, *me);
    if (esc >= 0) {
      setPlan(b, escape, esc, GOAL_ESCAPE, hash);
      action |= INPUT_BOMB;
    } else {
      clearPlan(b);
    }
  }
  if (atgoal && b.goalkind == GOAL_PUSH) {
    const BOTPLAYER* me = playerOf(nr);
    int flee = me ? pushPays(b, me->cell, b.goaldir, danger(), false) : -1;
    if (flee >= 0)
      startPush(b, me->cell, b.goaldir, flee, hash);
    else
      clearPlan(b);
  }
  if (b.pushdir) {
    // Pushing: on until the bomb slides, or the push is given up (it takes
    // too long, or the danger changed under it).
    const BOMBDATA* pushed = nullptr;
    for (int i = 0; i < world.nrofbombs; ++i)
      if (world.bombs[i].obj == b.pushbomb) pushed = bombData(b.pushbomb);
    if (pushed && pushed->slidedir) {
      ++BOT_pushes;
      b.pushdir = 0;
    } else if (!pushed || bottick >= b.pushuntil || (hash != b.dangerhash && !planHolds(b, danger(), lv.margin))) {
      b.pushdir = 0;
      clearPlan(b);
    } else {
      b.dangerhash = hash;
    }
  }
  bool replan = !b.pushdir && !action && (b.plann == 0 || atgoal) && bottick >= b.idleuntil;
  if (!action && !b.pushdir && b.plann > 0 && hash != b.dangerhash) {
    if (lv.reactmin > 0) {
      // An easy bot notices a change some ticks late.
      if (b.noticeat == 0)
        b.noticeat = bottick + uint32_t(lv.reactmin) + stateRandom(b, player, 3) % uint32_t(lv.reactspread);
      if (bottick >= b.noticeat) {
        b.noticeat = 0;
        if (!planHolds(b, danger(), lv.margin)) replan = true;
        b.dangerhash = hash;
      }
    } else if (!planHolds(b, danger(), lv.margin)) {
      replan = true;
    } else {
      b.dangerhash = hash;
    }
  }
  if (!action && !replan && !b.pushdir && b.plann > 0 && b.cellsdone >= lv.replancells && atCentre(player)) replan = true;
  if (b.stuck > 4) replan = true;

  if (replan) {
    b.stuck = 0;
    decide(b, player, danger(), hash, action);
    // Nothing worth doing but stay: look again a little later.
    // (How much later is drawn from the game's state: bots that wait for the
    // same thing do not all move again in one tick.)
    if (b.plann <= 1 && !action) b.idleuntil = bottick + 10 + stateRandom(b, player, 6) % 24;
  }
  if (!(action & INPUT_BOMB) && playerData(player)->remotefirst && (bottick & 7) == uint32_t(nr & 7)) {
    if (const BOTPLAYER* me = playerOf(nr))
      if (shouldIgnite(b, player, *me)) action |= INPUT_IGNITE;
  }

  // What it does, counted: a bomb laid only when one is in hand, as the
  // world lays it.
  if ((action & INPUT_BOMB) && self && self->bombsout < self->maxbombs) ++BOT_bombs;
  if ((action & INPUT_IGNITE) && playerData(player)->remotefirst) ++BOT_ignites;
  uint8_t bits = b.pushdir ? b.pushdir : steer(b, player);
  if (bits && player->x == b.lastx && player->y == b.lasty && !b.pushdir)
    ++b.stuck;
  else
    b.stuck = 0;
  b.lastx = player->x;
  b.lasty = player->y;
  bits |= action;

  if (BOT_timing) {
    // A call the host took the processor away from in the middle (far longer
    // than any thinking) says nothing of the thinking: left out, counted.
    const uint64_t ns = uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    if (ns < BOT_PREEMPTEDNS) {
      BOT_thinkns += ns;
      ++BOT_thinkcalls;
    } else {
      ++BOT_thinkpreempted;
    }
  }
  return bits;
}
