// What the computer players see of the arena: one picture of the shared
// world state per tick (cells, bombs, items, players), and the danger map
// built from it: for every cell, when flames will be on it. Built from the
// object table and the level map alone, so that every station sees the same.
#pragma once

#include <cstdint>

#include "game/render/images.h"
#include "game/render/tiles.h"
#include "game/world/item.h"
#include "game/world/object.h"
#include "game/world/player.h"

// Times are ticks counted from the tick whose input is being formed (0).
constexpr int16_t BOT_NEVER = 32767;
// The flame of an explosion stands this many ticks (its animation's length).
constexpr int16_t BOT_FLAMETICKS = 66;
// A bomb a flame reaches goes off 7 or 8 ticks later (as it comes in the list).
constexpr int16_t BOT_CHAINEARLY = 7;
constexpr int16_t BOT_CHAINLATE = 8;

constexpr int BOT_MAXBOMBS = 128;
constexpr int BOT_MAXSTOPPERS = 400;  // objects that can stop a flame arm
constexpr int BOT_MAXSTOPNODES = 2000;  // (stopper, cell, direction) meetings
constexpr int BOT_MAXPLAYERS = MAXPLAYERS;

// Cell flags of the picture.
constexpr uint8_t BCELL_RAISED = 0x01;   // a raised map cell
constexpr uint8_t BCELL_WALL = 0x02;     // a destructible wall (TILE_WALL)
constexpr uint8_t BCELL_BLOCK = 0x04;    // a block that still stops walkers
constexpr uint8_t BCELL_BOMB = 0x08;     // a bomb lies here
constexpr uint8_t BCELL_ITEM = 0x10;     // an item lies here
constexpr uint8_t BCELL_CRUMBLE = 0x20;  // a wall crumbling away
constexpr uint8_t BCELL_CLOSING = 0x40;  // a falling wall is coming (sudden death)

constexpr uint8_t BCELL_SOLID = BCELL_RAISED | BCELL_BLOCK | BCELL_BOMB | BCELL_CRUMBLE;

inline constexpr int botCell(int row, int column) { return row * MAP_WIDTH + column; }
inline constexpr int botRow(int cell) { return cell / MAP_WIDTH; }
inline constexpr int botColumn(int cell) { return cell % MAP_WIDTH; }

// A player's place on the grid: the cell the middle of its foot band is in
// (where the match catches it).
// Standing centred on cell (r, c) is x = 16c, y = 11r - 17 (the moves' own
// alignment in a corridor).
inline int botPlayerRow(const OBJECT* p) {
  return (p->y + (p->image ? p->image->height : 25) - p->footdepth / 2) / CELL_ROWS;
}
inline int botPlayerColumn(const OBJECT* p) { return (p->x + 8) / CELL_WIDTH; }
inline int botPlayerCell(const OBJECT* p) { return botCell(botPlayerRow(p), botPlayerColumn(p)); }
inline constexpr int16_t botCentreX(int cell) { return int16_t(botColumn(cell) * CELL_WIDTH); }
inline constexpr int16_t botCentreY(int cell) { return int16_t(botRow(cell) * CELL_ROWS - 17); }

// An item that makes its taker's bombs reach further, the ones lying too.
inline constexpr bool botLengthensArms(int16_t itemtype) {
  return itemtype == ITEM_FLAME || itemtype == ITEM_MEGAFLAME;
}

// One bomb as the danger map needs it.
struct BOTBOMB {
  const OBJECT* obj;
  int16_t cell;      // the cell its explosion centres on
  int16_t range;     // its owner's flame range now
  int16_t fuseat;    // the tick it goes off by its own fuse (BOT_NEVER: none)
  int16_t ownernr;   // player number of its owner, -1 none
  int16_t stopper;   // its entry among the stoppers, -1 none
  uint8_t remote;    // a remote-control bomb: its owner may set it off at any time
  uint8_t watch;     // a watch bomb without a fuse yet
};

// One object that stops flame arms (bomb, item, unbroken block, crumbling wall).
struct BOTSTOPPER {
  const OBJECT* obj;
  int16_t type;
  int16_t bomb;    // index into the bombs, -1 when not a bomb
  int16_t itemat;  // a crumbling wall: the tick its item takes its place
};

// The first stopper each arm direction meets on a cell, in the list order
// the flames search (depth, then number); -1 none.
constexpr int BOT_UP = 0, BOT_DOWN = 1, BOT_LEFT = 2, BOT_RIGHT = 3;

struct BOTPLAYER {
  const OBJECT* obj;
  int16_t nr;     // player number
  int16_t cell;
  int16_t range, maxbombs, bombsout, bombtype;
  uint8_t canpush;
};

struct BOTWORLD {
  uint8_t cell[MAP_CELLS];
  int16_t itemtype[MAP_CELLS];  // 0 none
  BOTBOMB bombs[BOT_MAXBOMBS];
  int16_t nrofbombs;
  int16_t bombat[MAP_CELLS];  // a bomb lying on the cell, -1 none
  BOTSTOPPER stoppers[BOT_MAXSTOPPERS];
  int16_t nrofstoppers;
  int16_t stopper[4][MAP_CELLS];  // the first one
  // Every stopper a direction's segment on a cell meets, in the flames'
  // order: a list from stopnode[dir][cell] through the nodes.
  int16_t stopnode[4][MAP_CELLS];
  struct {
    int16_t stopper, next;
  } stopnodes[BOT_MAXSTOPNODES];
  int16_t nrofstopnodes;
  // Flames burning now: the most ticks one on the cell still burns, -1 none.
  int16_t flameleft[MAP_CELLS];
  // What the stopper table was made from (0: not made); it is kept while
  // the same objects stand in the same places.
  uint64_t stoppersig = 0;
  BOTPLAYER players[BOT_MAXPLAYERS];
  int16_t nrofplayers;
  int16_t closingat[MAP_CELLS];  // the tick a falling wall lands on the cell, BOT_NEVER none
};

// When flames are on each cell: from the first tick to the last, both
// counted from now; `from` BOT_NEVER when none is coming. Soft danger comes
// from bombs that may go off at any moment (remote-control bombs of others):
// such a cell counts as burning from now on.
struct DANGERMAP {
  int16_t from[MAP_CELLS];
  int16_t to[MAP_CELLS];
  uint8_t soft[MAP_CELLS];
  int16_t opens[MAP_CELLS];  // destructible walls: the tick a flame crumbles it, BOT_NEVER none
};

// Optional extra bomb for "what if": laid on `cell` now by player `ownernr`.
struct BOTVIRTUALBOMB {
  int16_t cell;
  int16_t range;
  int16_t fuseat;
  int16_t ownernr;
  uint8_t remote;
};

// The level map is read again in full by the next BOT_readWorld (a new arena).
void BOT_forgetMap();

// The picture of the world now, from the object table (every object in use
// and not removed) and the level map.
void BOT_readWorld(BOTWORLD& w);

// Danger maps by the fuses alone: no bomb goes off before its fuse says.
constexpr int BOT_FUSESONLY = -2;

// The danger map of `w` as seen by player `viewer` (its own remote-control
// bombs go off only when it says so; -1: nobody's; BOT_FUSESONLY: nobody's
// bomb goes off before its time). `extra`, when given,
// are bombs added as if laid now; `ignite`, when not -1, is a bomb index that
// goes off in this tick (the viewer's ignite key). A viewer `late` ticks
// late does not see another player's bomb yet that was laid less than that
// long ago. The viewer may pick an item up before its own bomb's flame
// comes to it, so to that bomb's arms it may or may not be there;
// `itemsstay`: nobody takes one (the world alone).
void BOT_buildDanger(const BOTWORLD& w, DANGERMAP& d, int viewer, const BOTVIRTUALBOMB* extra,
                     int nrofextra, int ignite = -1, int late = 0, bool itemsstay = false);

// How long ago a bomb was laid, by its fuse (a remote-control bomb's long one).
inline int botBombAge(const BOTBOMB& b) {
  if (b.fuseat >= BOT_NEVER) return BOT_NEVER;
  return (b.remote ? 3000 : 100) - 1 - b.fuseat;
}

// Cells a bomb on `cell` with `range` would put flames on at once (its own
// cell included, chains not followed), as the arms run now. Returns how many
// were written to `out` (room for 61).
int BOT_flameCells(const BOTWORLD& w, int cell, int range, int16_t* out);
