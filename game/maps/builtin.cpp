// The built-in arena as a map record, and the map the level set-up builds.
#include <cstring>
#include <iterator>

#include "game/maps/map.h"

namespace {

// Built at compile time, so that the map is there before any other start-up code.
constexpr MAPDATA makeBuiltin() {
  MAPDATA m{};
  constexpr char name[] = "The Classic";
  for (size_t k = 0; k < sizeof name; ++k) m.name[k] = name[k];
  for (int k = 0; k < MAP_NROFCELLS; ++k) m.tiles[k] = sheetlayout::builtinlevelmap[k];
  m.players[0] = {32, 28};
  m.players[1] = {272, 28};
  m.players[2] = {32, 160};
  m.players[3] = {272, 160};
  m.oneplayer = {32, 26};
  m.walker = {96, 110};
  // x, y, item type, the image of the item animation it starts at.
  constexpr MAPITEM items[] = {
      {192, 68, 2, 55}, {224, 68, 1, 50}, {256, 68, 1, 57},  {64, 156, 2, 51}, {96, 156, 1, 54},
      {128, 156, 5, 50}, {256, 145, 3, 56}, {96, 35, 4, 54}, {128, 35, 6, 57},
  };
  m.nrofitems = int16_t(std::size(items));
  for (int k = 0; k < m.nrofitems; ++k) m.items[k] = items[k];
  // Extra bomb, flame, mega flame, push, remote control, closeup; 7 to 10 never come up.
  constexpr int16_t chances[MAP_NROFCHANCES] = {130, 100, 5, 80, 5, 30, 0, 0, 0, 0};
  for (int k = 0; k < MAP_NROFCHANCES; ++k) m.chances[k] = chances[k];
  return m;
}

constexpr MAPDATA builtin = makeBuiltin();
constinit MAPDATA current = makeBuiltin();

}  // namespace

const MAPDATA& MAP_builtin() { return builtin; }

MAPDATA MAP_blank() {
  MAPDATA m = builtin;
  std::memset(m.name, 0, sizeof m.name);
  std::strcpy(m.name, "New map");
  std::memset(m.tiles, sheetlayout::TILENR_FLOOR, sizeof m.tiles);
  // The built-in arena's outer wall: its side borders, top row and bottom corners.
  for (int r = 1; r < MAP_ROWS; ++r)
    for (int q = 0; q < MAP_COLUMNS; ++q)
      if (r == 1 || r == MAP_ROWS - 1 || q == 0 || q == MAP_COLUMNS - 1)
        m.tiles[r * MAP_COLUMNS + q] = builtin.tiles[r * MAP_COLUMNS + q];
  m.nrofitems = 0;
  std::memset(m.items, 0, sizeof m.items);
  return m;
}

const MAPDATA& MAP_current() { return current; }
void MAP_apply(const MAPDATA& map) { current = map; }
void MAP_reset() { current = builtin; }
