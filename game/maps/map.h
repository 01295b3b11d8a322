// A map: the arena's cells and everything the level set-up places on them,
// in one plain record (no pointers, no padding) that can be copied, compared
// and checksummed as bytes. The map file is its text form (docs/maps.md).
// This module needs nothing but the C++ library and the sheet layout's
// numbers, so the editor checks and writes maps with the game's own rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "game/render/sheetlayout.h"

constexpr int MAP_COLUMNS = sheetlayout::LEVELMAP_W;  // 20
constexpr int MAP_ROWS = sheetlayout::LEVELMAP_H;     // 18
constexpr int MAP_NROFCELLS = MAP_COLUMNS * MAP_ROWS;
constexpr int MAP_NROFTILES = sheetlayout::NROFTILELAYOUTS;  // 0 to 14
constexpr int MAP_NROFPLAYERS = 4;
constexpr int MAP_MAXITEMS = 32;
constexpr int MAP_NROFCHANCES = 10;
constexpr int MAP_NROFITEMTYPES = 6;  // types 7 to 10 exist only as (zero) chances
constexpr int MAP_MAXCHANCE = 1000;
constexpr int MAP_NAMESIZE = 64;      // bytes with the closing 0
constexpr int MAP_VERSION = 1;
constexpr size_t MAP_MAXFILESIZE = 65536;
constexpr int MAP_MAXLINES = 400;
constexpr int MAP_MAXLINELENGTH = 1024;

// Scene size a placed image must stay inside (the map's pixels).
constexpr int MAP_PIXELWIDTH = MAP_COLUMNS * sheetlayout::CELL_W;   // 320
constexpr int MAP_PIXELHEIGHT = MAP_ROWS * sheetlayout::CELL_H;     // 198

struct MAPPOS {
  int16_t x, y;  // top left pixel of the image, as the level set-up places it
};

struct MAPITEM {
  int16_t x, y;
  int16_t itemtype;  // 1 to MAP_NROFITEMTYPES
  int16_t imagenr;   // the image of the item animation it starts at
};

struct MAPDATA {
  char name[MAP_NAMESIZE];  // UTF-8, 0-terminated, the rest 0
  uint8_t tiles[MAP_NROFCELLS];
  MAPPOS players[MAP_NROFPLAYERS];
  MAPPOS oneplayer;
  MAPPOS walker;
  int16_t nrofitems;
  int16_t chances[MAP_NROFCHANCES];
  MAPITEM items[MAP_MAXITEMS];  // entries from nrofitems on are all 0
};

// Copied, compared and checksummed as bytes: no padding, no pointers.
static_assert(std::is_trivially_copyable_v<MAPDATA> && std::has_unique_object_representations_v<MAPDATA>);

// What a placed thing is: its image height decides which cell it stands on.
enum MAPTHING : int16_t { MAPTHING_PLAYER, MAPTHING_WALKER, MAPTHING_ITEM };

// The cell a thing at (x, y) stands on: under the foot of its image.
struct MAPCELL {
  int16_t column, row;
};
MAPCELL MAP_cellOf(MAPTHING thing, int16_t x, int16_t y);
// The position that puts a thing on cell (column, row) as the built-in
// arena places its own: inverse of MAP_cellOf.
MAPPOS MAP_placeOn(MAPTHING thing, int column, int row);

// Is tile t raised (it stops movement and flames)? Destructible (a wall
// flames clear or a block they break)?
bool MAP_tileRaised(int t);
bool MAP_tileDestructible(int t);

// One fault of a map, with where it lies so that the reader can name the
// line and the editor the cell.
enum MAPPART : int16_t {
  MAPPART_NAME,
  MAPPART_TILES,     // index: the row
  MAPPART_PLAYERS,   // index: the player
  MAPPART_ONEPLAYER,
  MAPPART_ITEMS,     // index: the item
  MAPPART_WALKER,
  MAPPART_CHANCES,   // index: the chance
};
struct MAPPROBLEM {
  MAPPART part;
  int16_t index;
  std::string text;
};

// Every way the map breaks the rules the game relies on, in the order of
// the file; empty for a map the game can play.
std::vector<MAPPROBLEM> MAP_check(const MAPDATA& map);

// The map the game was built with (data/maps/classic.map is its file).
const MAPDATA& MAP_builtin();

// A blank map: floor inside an unbreakable wall, the builtin's starts,
// walker and chances, no items; the editor's new map.
MAPDATA MAP_blank();

// Text form. MAP_parse reads `size` bytes as the file `filename`; false and
// "FILENAME, line N: why" in `error` for the first fault, `map` untouched.
bool MAP_parse(const char* bytes, size_t size, const char* filename, MAPDATA& map, std::string& error);
// Reads the file at `path` (a plain file of at most MAP_MAXFILESIZE bytes).
bool MAP_read(const char* path, MAPDATA& map, std::string& error);
// The file's text for `map`; MAP_parse of it gives `map` back.
std::string MAP_write(const MAPDATA& map);
// Writes the file for `map` at `path` through a new file renamed over the
// old one, so that a failure leaves the old file whole. false and why in
// `error`. Refuses a map that MAP_check faults.
bool MAP_save(const char* path, const MAPDATA& map, std::string& error);

// The map files (*.map) in `folder`, sorted by name; none for a missing folder.
std::vector<std::string> MAP_listFolder(const char* folder);

// Where maps are found: the player's own ($XDG_DATA_HOME/fusebrat/maps, or
// ~/.local/share/fusebrat/maps) and the installed ones (maps/ in the data
// folder: FUSEBRAT_DATA, else beside the program, else ../share/fusebrat
// from the program's folder). Folders that are not there are left out.
std::string MAP_userFolder();
std::vector<std::string> MAP_folders();
// Every map of those folders, the player's first; a file name found in an
// earlier folder hides the same name in a later one.
std::vector<std::string> MAP_listAll();
// The file a name on the command line means: as given when it is there or
// holds a '/', else the first of MAP_folders that has it (a name without an
// extension also as NAME.map); empty for none.
std::string MAP_resolve(const char* name);

// The level set-up builds the arena from this record: the built-in map
// unless another was applied. Rounds and restarts read it again.
const MAPDATA& MAP_current();
void MAP_apply(const MAPDATA& map);
void MAP_reset();  // back to the built-in map
