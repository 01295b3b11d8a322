#include "game/match/match.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/maps/map.h"
#include "game/bots/bots.h"
#include "game/match/input.h"
#include "game/match/record.h"
#include "game/net/connect.h"
#include "game/net/lockstep.h"
#include "game/platform/keyboard.h"
#include "game/render/effects.h"
#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/render/statuspanel.h"
#include "game/render/tiles.h"
#include "game/render/view.h"
#include "game/settings.h"
#include "game/tick.h"
#include "game/world/bomb.h"
#include "game/world/happen.h"
#include "game/world/item.h"
#include "game/world/lifecycle.h"
#include "game/world/player.h"
#include "game/world/setup.h"
#include "pc/pc.h"

OBJECT* matchplayer[MATCH_MAXSLOTS];
volatile uint8_t matchphase = PHASE_PLAYING;
int16_t matchround = 1;
int32_t roundtick = 0;
int16_t roundwinner = -1;
int16_t matchwinner = -1;
uint8_t suddendeath = 0;
uint8_t matchstopped = 0;
uint8_t replaying = 0;
volatile uint8_t matchstarted = 0;

namespace {

// How each slot's player is made, kept for the rounds after the first.
struct SLOTPLAYER {
  uint8_t present;
  int16_t playernr, control, keyset;
  uint8_t left;  // its station left the network game: out for the rest of the match
};
SLOTPLAYER slotplayer[MATCH_MAXSLOTS];

// The arena as the match began (block cells still blocks), for every round.
uint8_t savedmap[MAP_CELLS];
int16_t savedmapwidth = MAP_WIDTH;

// Sudden death: the cells in the order the walls fall, outer ring first.
int16_t spiral[MAP_CELLS];
int16_t nrofspiral = 0;
int16_t nextspiral = 0;
int32_t nextfall = 0;

struct FALLINGWALL {
  OBJECT* obj;  // null: a free entry
  int16_t cell;
  int16_t resty;  // the object's y when it has landed
};
constexpr int MAXFALLING = 16;
FALLINGWALL falling[MAXFALLING];

int32_t frozenticks = 0;  // of the wins or the results
uint8_t resultsseen = 0;  // Enter or Escape on the results

constexpr uint8_t KEY_ENTER = 0x1C;

// ---- Cells ----------------------------------------------------------------------

// The cell an object stands on: the middle of its footprint, the column of
// its middle (a player's 16 pixels, as its bomb snaps) and the row of the
// middle of its foot band (the band flames and items test against). A flame
// segment's is the cell its image ends in.
int16_t cellOf(const OBJECT* o) {
  if (!o->image) return -1;
  int column, row;
  if (o->type == OBJTYPE_FLAME) {
    column = o->x / CELL_WIDTH;
    row = (o->y + o->image->height) / CELL_ROWS;
  } else {
    const int w = o->type == OBJTYPE_PLAYER ? 16 : o->image->width;
    column = (o->x + w / 2) / CELL_WIDTH;
    row = (o->y + o->image->height - o->footdepth / 2) / CELL_ROWS;
  }
  if (o->x < -8 || o->y < 0 || column < 0 || column >= mapwidth || row < 0 || row >= MAP_HEIGHT) return -1;
  return int16_t(row * mapwidth + column);
}

bool inPlay(const OBJECT* p) { return p && !playerData(p)->caught; }

// ---- Players ---------------------------------------------------------------------

void giveStartValues(OBJECT* obj) {
  PLAYERDATA* p = playerData(obj);
  if (matchoptions.start == START_BOOSTED) {
    p->maxbombs = 30;
    p->flamerange = 15;
    p->canpush = 1;
  } else {
    p->maxbombs = 1;
    p->flamerange = 1;
    p->canpush = 0;
  }
  p->caught = 0;
}

// The slots' players as at the start of a round; player1 and player2 the
// first two of this machine.
void makePlayers() {
  player1 = player2 = nullptr;
  panelcount = 0;
  for (int16_t i = 0; i < MATCH_MAXSLOTS; ++i) {
    matchplayer[i] = nullptr;
    const SLOTPLAYER& s = slotplayer[i];
    if (!s.present || s.left) continue;
    const MAPPOS start = MAP_current().players[s.playernr];
    const int16_t n = addPlayer(start.x, start.y, &images[0], s.playernr, s.control, s.keyset);
    OBJECT* obj = &objects[n];
    obj->colourset = s.playernr;
    giveStartValues(obj);
    matchplayer[i] = obj;
    playerstate[s.playernr].object = obj;
    panelplayer[panelcount++] = s.playernr;
    if (s.control == PLAYER_LOCAL) {
      if (!player1)
        player1 = obj;
      else if (!player2)
        player2 = obj;
    }
  }
}

// ---- Sudden death ----------------------------------------------------------------

bool raised(uint8_t tile) { return tiles[tile].upperrows > 0; }

// The cells a wall may fall into: every cell a player can reach from its
// start, or reach by breaking walls and blocks; then ordered ring by ring
// from the outside of their box inwards, each ring clockwise from its top
// left corner.
void makeSpiral() {
  nrofspiral = 0;
  uint8_t open[MAP_CELLS] = {};
  int16_t queue[MAP_CELLS];
  int head = 0, tail = 0;
  const int w = mapwidth;
  auto passable = [&](int cell) {
    const uint8_t t = savedmap[cell];
    return t == TILE_WALL || t == TILE_BLOCK || !raised(t);
  };
  for (int16_t i = 0; i < MATCH_MAXSLOTS; ++i) {
    if (!matchplayer[i]) continue;
    const int16_t c = cellOf(matchplayer[i]);
    if (c >= 0 && !open[c] && passable(c)) {
      open[c] = 1;
      queue[tail++] = c;
    }
  }
  while (head < tail) {
    const int c = queue[head++];
    const int r = c / w, q = c % w;
    const int next[4][2] = {{r - 1, q}, {r + 1, q}, {r, q - 1}, {r, q + 1}};
    for (const auto& n : next) {
      if (n[0] < 0 || n[0] >= MAP_HEIGHT || n[1] < 0 || n[1] >= w) continue;
      const int d = n[0] * w + n[1];
      if (!open[d] && passable(d)) {
        open[d] = 1;
        queue[tail++] = int16_t(d);
      }
    }
  }
  int top = MAP_HEIGHT, bottom = -1, left = w, right = -1;
  for (int c = 0; c < MAP_HEIGHT * w; ++c)
    if (open[c]) {
      top = std::min(top, c / w), bottom = std::max(bottom, c / w);
      left = std::min(left, c % w), right = std::max(right, c % w);
    }
  // Walk the box's rings, each clockwise: top row, right column, bottom row
  // backwards, left column upwards.
  for (int ring = 0; top + ring <= bottom - ring && left + ring <= right - ring; ++ring) {
    const int t = top + ring, b = bottom - ring, l = left + ring, r = right - ring;
    auto take = [&](int row, int col) {
      const int c = row * w + col;
      if (open[c]) {
        spiral[nrofspiral++] = int16_t(c);
        open[c] = 0;  // each cell once, also where the rings meet
      }
    };
    for (int q = l; q <= r; ++q) take(t, q);
    for (int row = t + 1; row <= b; ++row) take(row, r);
    for (int q = r - 1; q >= l && b > t; --q) take(b, q);
    for (int row = b - 1; row > t && l < r; --row) take(row, l);
  }
}

void printLine(const char* text) {
  pc::printf("round %d, tick %d: %s\n", matchround, int(roundtick), text);
  pc::flush();
}

void catchPlayer(OBJECT* p, const char* by) {
  PLAYERDATA* d = playerData(p);
  char line[96];
  std::snprintf(line, sizeof line, "player %d caught by %s", d->playernr + 1, by);
  losePlayer(p);
  printLine(line);
  HAPPEN_tell(HAPPEN_CAUGHT);
}

void startFalling() {
  while (nextspiral < nrofspiral) {
    const int16_t cell = spiral[nextspiral++];
    if (raised(levelmap[cell]) && levelmap[cell] != TILE_WALL) continue;  // a wall stands there already
    const int q = cell % mapwidth, r = cell / mapwidth;
    const int16_t resty = int16_t(r * CELL_ROWS - (tiles[TILE_SOLIDWALL].upperrows - tiles[TILE_SOLIDWALL].upperbottom - 1) - 1);
    const int16_t starty = int16_t(resty - FALL_HEIGHT < 0 ? 0 : resty - FALL_HEIGHT);
    for (FALLINGWALL& f : falling) {
      if (f.obj) continue;
      const int16_t n = tryAllocNewObject();
      if (n < 0) return;  // a full table: this wall falls next time
      OBJECT* o = &objects[n];
      objlist[n] = o;
      o->nr = n;
      o->flags = OBJF_PASSABLE | OBJF_FIREPROOF;
      o->x = int16_t(q * CELL_WIDTH - 1);
      o->y = starty;
      o->image = &images[IMAGE_FALLINGWALL];
      o->type = OBJTYPE_DECOR;
      o->footdepth = 8;
      o->blockdepth = 6;
      o->data = nullptr;
      o->anim = nullptr;
      o->animstart = nullptr;
      o->lightanim = nullptr;
      o->animcount = 0;
      o->lightcount = 0;
      o->colourset = 0;
      f = FALLINGWALL{o, cell, resty};
      return;
    }
    --nextspiral;  // every entry busy: try again next time
    return;
  }
}

// The wall is down: the cell is a wall from now on; whatever was on it is
// caught, set off or lost.
void land(FALLINGWALL& f) {
  const int16_t cell = f.cell;
  levelmap[cell] = TILE_SOLIDWALL;
  const int q = cell % mapwidth, r = cell / mapwidth;
  addCellUpdate(CELLUPDATE_WALL, &levelmap[cell], osb + r * CELL_ROWS * osbwidth + q * CELL_WIDTH);
  removeObjectFromList(f.obj);
  f.obj = nullptr;
  for (int n = 0; n <= highestobjnr; ++n) {
    OBJECT* o = objlist[n];
    if (!o || (o->flags & OBJF_REMOVED) || cellOf(o) != cell) continue;
    switch (o->type) {
      case OBJTYPE_PLAYER:
        if (inPlay(o)) catchPlayer(o, "a falling wall");
        break;
      case OBJTYPE_BOMB: {
        BOMBDATA* b = bombData(o);
        b->slidedir = 0;
        b->fuse = 1;  // it goes off in the next tick, whatever its kind
        break;
      }
      case OBJTYPE_ITEM:
      case OBJTYPE_BLOCK:
      case OBJTYPE_CRUMBLE: removeObjectFromList(o); break;
      default: break;
    }
  }
}

void stepSuddenDeath() {
  if (!suddendeath) {
    if (roundtick < int32_t(matchoptions.time) * MATCH_TICKSPERSECOND) return;
    suddendeath = 1;
    nextfall = roundtick;
    printLine("sudden death");
    HAPPEN_tell(HAPPEN_SUDDENDEATH);
    }
  for (FALLINGWALL& f : falling) {
    if (!f.obj) continue;
    f.obj->y = int16_t(f.obj->y + FALL_SPEED > f.resty ? f.resty : f.obj->y + FALL_SPEED);
    if (f.obj->y == f.resty) land(f);
  }
  if (roundtick >= nextfall) {
    startFalling();
    nextfall = roundtick + SUDDENDEATH_INTERVAL;
  }
}

// ---- Flames ----------------------------------------------------------------------

void catchInFlames() {
  // Who the flame on each cell credits: the flame with the lowest number.
  OBJECT* credit[MAP_CELLS] = {};
  uint8_t burning[MAP_CELLS] = {};
  for (int n = 0; n <= highestobjnr; ++n) {
    OBJECT* o = objlist[n];
    if (!o || o->type != OBJTYPE_FLAME || (o->flags & OBJF_REMOVED)) continue;
    const int16_t c = cellOf(o);
    if (c < 0 || burning[c]) continue;
    burning[c] = 1;
    credit[c] = o->owner;
  }
  OBJECT* caughtnow[MATCH_MAXSLOTS] = {};
  for (int16_t i = 0; i < MATCH_MAXSLOTS; ++i) {
    OBJECT* p = matchplayer[i];
    if (!inPlay(p)) continue;
    const int16_t c = cellOf(p);
    if (c < 0 || !burning[c]) continue;
    char by[40];
    const OBJECT* owner = credit[c];
    if (owner && owner->type == OBJTYPE_PLAYER && owner->data)
      std::snprintf(by, sizeof by, "player %d's flame", playerData(owner)->playernr + 1);
    else
      std::snprintf(by, sizeof by, "a flame");
    catchPlayer(p, by);
    caughtnow[i] = p;
  }
  // A caught player's remote-control bombs go off at once, oldest first.
  for (OBJECT* p : caughtnow) {
    if (!p) continue;
    PLAYERDATA* d = playerData(p);
    for (int guard = 0; d->remotefirst && guard < MAXOBJECTS; ++guard) explodeBomb(d->remotefirst, p);
  }
}

void endOfRound() {
  int16_t left = 0, last = -1;
  for (int16_t i = 0; i < MATCH_MAXSLOTS; ++i) {
    OBJECT* p = matchplayer[i];
    if (!p) continue;
    if (inPlay(p)) {
      ++left;
      last = i;
    } else if (p->anim) {
      return;  // a caught animation still runs
    }
  }
  if (left > 1) return;
  roundwinner = left == 1 ? last : -1;
  char wins[64];
  char line[96];
  if (roundwinner >= 0) {
    const int16_t nr = playerData(matchplayer[roundwinner])->playernr;
    ++playerstate[nr].counter;
    MATCH_winsText(wins, sizeof wins);
    std::snprintf(line, sizeof line, "player %d wins %s", nr + 1, wins);
    HAPPEN_tell(HAPPEN_ROUNDWON);
  } else {
    MATCH_winsText(wins, sizeof wins);
    std::snprintf(line, sizeof line, "draw %s", wins);
  }
  printLine(line);
  frozenticks = 0;
  matchphase = PHASE_WINS;
  if (roundwinner >= 0 && playerstate[playerData(matchplayer[roundwinner])->playernr].counter >= matchoptions.wins)
    matchwinner = roundwinner;
}

void printMatchLine() {
  char wins[64];
  MATCH_winsText(wins, sizeof wins);
  if (matchwinner >= 0)
    pc::printf("match: player %d wins %s\n", matchwinner + 1, wins);
  else
    pc::printf("match: stopped in round %d %s\n", matchround, wins);
  pc::flush();
}

void enterResults() {
  frozenticks = 0;
  resultsseen = 0;
  KEY_clearPresses();
  if (matchoptions.rules == RULES_MATCH) printMatchLine();
  matchphase = PHASE_OVER;
}

// A new round's arena, as the first round's began: the objects made in the
// same order (the starting items, the players, the blocks while the arena is
// drawn, the walker), the map as it was, the view and the counters as at the
// start. Wins and scores stay.
void setUpRound() {
  handleObjectRemoveList();
  removenr = 0;
  freeAllObjects();
  std::memset(static_cast<void*>(objects), 0, sizeof objects);
  resetObjectTable();
  for (int i = 0; i < 2; ++i) {
    drawlistvalid[i] = 0;
    drawlist[i][0] = nullptr;
  }
  sortedcount = 0;
  showcount = 0;
  std::memcpy(levelmap, savedmap, size_t(savedmapwidth) * MAP_HEIGHT);
  mapwidth = savedmapwidth;
  nrofcellupdates = 0;

  addStartingItems();
  makePlayers();
  drawArena();
  addWalker(MAP_current().walker.x, MAP_current().walker.y, nullptr);
  LOCKSTEP_findPlayers();

  EFFECT_freeAll();
  EFFECT_init();
  closeuptimer = 0;
  zoomwidth = 320;
  zoomheight = 200;
  zoomspeed = 0;
  resetStatusPanel();
  for (FALLINGWALL& f : falling) f = FALLINGWALL{nullptr, 0, 0};
  suddendeath = 0;
  nextspiral = 0;
  makeSpiral();
  BOT_reset();
  ++matchround;
  roundtick = 0;
  roundwinner = -1;
  KEY_clearPresses();
}

}  // namespace

int16_t MATCH_closingCells(int16_t* cells, int16_t* ticks, int16_t room, int32_t horizon) {
  if (matchoptions.rules != RULES_MATCH || matchphase != PHASE_PLAYING) return 0;
  const int32_t next = roundtick + 1;
  const int32_t start0 = suddendeath ? std::max(nextfall, next)
                                     : std::max(int32_t(matchoptions.time) * MATCH_TICKSPERSECOND, next);
  if (start0 - next > horizon) return 0;
  int16_t n = 0;
  // Walls falling now land after the moves they still need.
  for (const FALLINGWALL& f : falling) {
    if (!f.obj || n >= room) continue;
    const int moves = (f.resty - f.obj->y + FALL_SPEED - 1) / FALL_SPEED;
    cells[n] = f.cell;
    ticks[n] = int16_t(std::max(0, moves - 1));
    ++n;
  }
  // Then one starts every interval along the spiral, skipping cells that
  // are walls already, and lands after its fall.
  int32_t start = start0;
  for (int16_t k = nextspiral; k < nrofspiral && n < room; ++k) {
    const int16_t cell = spiral[k];
    if (raised(levelmap[cell]) && levelmap[cell] != TILE_WALL) continue;
    const int r = cell / mapwidth;
    const int resty = r * CELL_ROWS - (tiles[TILE_SOLIDWALL].upperrows - tiles[TILE_SOLIDWALL].upperbottom - 1) - 1;
    const int starty = resty - FALL_HEIGHT < 0 ? 0 : resty - FALL_HEIGHT;
    const int32_t landing = start + (resty - starty + FALL_SPEED - 1) / FALL_SPEED;
    if (landing - next > 30000) break;
    cells[n] = cell;
    ticks[n] = int16_t(landing - next);
    ++n;
    start += SUDDENDEATH_INTERVAL;
  }
  return n;
}

void MATCH_winsText(char* text, int size) {
  // Slot i plays as player number i, at one machine and in a network game.
  int n = std::snprintf(text, size_t(size), "(wins:");
  for (int16_t i = 0; i < matchoptions.nrofslots && n < size; ++i)
    n += std::snprintf(text + n, size_t(size - n), " %d", slotplayer[i].present ? playerstate[i].counter : 0);
  if (n < size) std::snprintf(text + n, size_t(size - n), ")");
}

void MATCH_createPlayers(bool announce) {
  if (announce) {
    pc::printf("MATCH_createPlayers()");
    pc::flush();
  }
  firstlocal = 0;
  int16_t count = 0;
  for (int16_t i = 0; i < MATCH_MAXSLOTS; ++i) {
    const uint8_t kind = i < matchoptions.nrofslots ? matchoptions.slots[i].kind : uint8_t(SLOT_OFF);
    slotplayer[i] = SLOTPLAYER{0, i, PLAYER_LOCAL, -1, 0};
    if (kind == SLOT_OFF) continue;
    slotplayer[i] = SLOTPLAYER{1, i, PLAYER_LOCAL, MATCH_controlSetOf(kind), 0};
    ++count;
  }
  numplayers = count;
  numlocal = count;
  makePlayers();
  if (announce) pc::printf(": %d player%s at this machine\n", count, count == 1 ? "" : "s");
}

namespace {
// The station that plays player `nr`, and the player's place among that
// station's (the connection numbers them station by station).
bool stationOf(int16_t nr, int16_t& station, int16_t& place) {
  int16_t p = 0;
  for (int16_t k = 0; k < nodecount; ++k) {
    const int16_t count = nodeinfo[k].localplayers == 2 ? 2 : 1;
    for (int16_t n = 0; n < count; ++n, ++p)
      if (p == nr) {
        station = k;
        place = n;
        return true;
      }
  }
  return false;
}
}  // namespace

void MATCH_takeNetworkPlayers(const MATCHOPTIONS& local) {
  // This station's players take its slots' kinds in order; the others are
  // remote, but for the computer players their stations' records name: those
  // every station computes.
  MATCHSLOT localslots[MATCH_MAXSLOTS];
  int16_t nlocal = 0;
  for (int16_t i = 0; i < local.nrofslots; ++i)
    if (MATCH_isStationKind(local.slots[i].kind)) localslots[nlocal++] = local.slots[i];
  int16_t k = 0;
  matchoptions.nrofslots = 0;
  for (int16_t i = 0; i < MATCH_MAXSLOTS; ++i) {
    slotplayer[i] = SLOTPLAYER{0, i, PLAYER_REMOTE, -1, 0};
    matchoptions.slots[i] = MATCHSLOT{SLOT_OFF, BOT_NORMAL};
    matchplayer[i] = nullptr;  // an earlier game of the run (the menu's) may have left its players here
  }
  for (int n = 0; n < MAXOBJECTS; ++n) {
    OBJECT& o = objects[n];
    if ((o.flags & OBJF_REMOVED) || o.type != OBJTYPE_PLAYER || !o.data) continue;
    const PLAYERDATA* p = playerData(&o);
    if (p->playernr < 0 || p->playernr >= MATCH_MAXSLOTS) continue;
    const int16_t i = p->playernr;
    slotplayer[i] = SLOTPLAYER{1, i, p->control, p->keyset, 0};
    if (p->control == PLAYER_LOCAL) {
      matchoptions.slots[i] = k < nlocal ? localslots[k] : MATCHSLOT{SLOT_KEYS1, BOT_NORMAL};
      slotplayer[i].keyset = MATCH_controlSetOf(matchoptions.slots[i].kind);
      ++k;
    } else {
      int16_t station = 0, place = 0;
      matchoptions.slots[i] = stationOf(i, station, place) ? MATCH_stationPlayer(multiagreement[station], place)
                                                           : MATCHSLOT{SLOT_REMOTE, BOT_NORMAL};
    }
    if (i + 1 > matchoptions.nrofslots) matchoptions.nrofslots = int16_t(i + 1);
  }
  // The same objects again, in the match's colours and start values.
  for (int n = 0; n < MAXOBJECTS; ++n) {
    OBJECT& o = objects[n];
    if ((o.flags & OBJF_REMOVED) || o.type != OBJTYPE_PLAYER || !o.data) continue;
    PLAYERDATA* p = playerData(&o);
    if (p->playernr < 0 || p->playernr >= MATCH_MAXSLOTS) continue;
    p->keyset = slotplayer[p->playernr].keyset;
    o.colourset = p->playernr;
    giveStartValues(&o);
    matchplayer[p->playernr] = &o;
  }
  panelcount = 0;
  for (int16_t i = 0; i < MATCH_MAXSLOTS; ++i)
    if (matchplayer[i]) panelplayer[panelcount++] = i;
}

void MATCH_playerLeft(int16_t playernr) {
  if (playernr >= 0 && playernr < MATCH_MAXSLOTS) slotplayer[playernr].left = 1;  // not made again next round
  OBJECT* p = LOCKSTEP_playerObject(playernr);
  if (matchphase != PHASE_PLAYING || !inPlay(p)) return;
  catchPlayer(p, "leaving the game");
  setOffRemoteBombs(p);
}

void MATCH_begin() {
  MATCH_initControlSets();
  BOT_reset();
  BOT_setSeed(matchoptions.seed);
  savedmapwidth = mapwidth;
  std::memcpy(savedmap, levelmap, size_t(mapwidth) * MAP_HEIGHT);
  for (FALLINGWALL& f : falling) f = FALLINGWALL{nullptr, 0, 0};
  makeSpiral();
  nextspiral = 0;
  suddendeath = 0;
  matchround = 1;
  roundtick = 0;
  roundwinner = -1;
  matchwinner = -1;
  matchstopped = 0;
  matchphase = PHASE_PLAYING;
  matchstarted = 0;
  KEY_clearPresses();
}

bool MATCH_held() { return !matchstarted || matchphase == PHASE_SETUP; }

void MATCH_go() { matchstarted = 1; }

bool MATCH_worldRuns() { return matchphase == PHASE_PLAYING; }

void MATCH_beginTick() { ++roundtick; }

void MATCH_endTick() {
  if (matchoptions.rules != RULES_MATCH || matchphase != PHASE_PLAYING) return;
  stepSuddenDeath();
  catchInFlames();
  endOfRound();
}

void MATCH_frozenTick() {
  ++frozenticks;
  if (matchphase != PHASE_WINS) return;
  // A player's bomb key (not a computer's) skips the wins.
  bool skip = false;
  for (int16_t i = 0; i < MATCH_MAXSLOTS; ++i) {
    const OBJECT* p = matchplayer[i];
    if (p && matchoptions.slots[i].kind != SLOT_BOT &&
        (playerstate[playerData(p)->playernr].playerinput & INPUT_BOMB))
      skip = true;
  }
  if (!skip && frozenticks < MATCH_WINSTICKS) return;
  if (matchwinner >= 0) {
    enterResults();
    if (netplay) netquit = 1;  // every station stops at this tick; each shows its results
  } else {
    matchphase = PHASE_SETUP;
  }
}

void MATCH_frame() {
  if (matchphase == PHASE_SETUP) {
    setUpRound();
    matchphase = PHASE_PLAYING;
  }
}

void MATCH_escape() {
  if (matchphase == PHASE_OVER) {
    resultsseen = 1;
    return;
  }
  matchstopped = 1;
  enterResults();
}

bool MATCH_resultsDone() {
  if (matchphase != PHASE_OVER) return false;
  if (KEY_takePress(KEY_ENTER) || KEY_takePress(KEY_ESCAPE)) resultsseen = 1;
  return resultsseen != 0;
}

bool MATCH_viewBox(int& left, int& top, int& right, int& bottom) {
  OBJECT* in[MATCH_MAXSLOTS];
  const int16_t n = MATCH_playersInRound(in);
  if (n == 0) return false;
  left = top = 1 << 30;
  right = bottom = -(1 << 30);
  for (int16_t i = 0; i < n; ++i) {
    const OBJECT* p = in[i];
    left = std::min(left, int(p->x));
    top = std::min(top, int(p->y));
    right = std::max(right, p->x + p->image->width);
    bottom = std::max(bottom, p->y + p->image->height);
  }
  return true;
}

int16_t MATCH_playersInRound(OBJECT* out[MATCH_MAXSLOTS]) {
  int16_t n = 0;
  for (OBJECT* p : matchplayer)
    if (inPlay(p) && p->image) out[n++] = p;
  return n;
}

int16_t MATCH_slotOf(const OBJECT* player) {
  for (int16_t i = 0; i < MATCH_MAXSLOTS; ++i)
    if (player && matchplayer[i] == player) return i;
  return -1;
}
