// What the world's moves and flames ask of the map: is a cell raised?
#pragma once

#include "game/render/tiles.h"

// A cell is raised when its tile has a raised part; raised cells stop
// movement and flame arms. Cells outside the map count as raised, so that
// nothing walks or burns off its edge.
inline bool cellRaised(int row, int column) {
  if (row < 0 || row >= MAP_HEIGHT || column < 0 || column >= mapwidth || !levelmap) return true;
  return tiles[levelmap[row * mapwidth + column]].upperrows > 0;
}
