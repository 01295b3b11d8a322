// The map being edited: the record, the pieces one paints with, and the
// session's undo and redo. No drawing here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/maps/map.h"

enum PIECEKIND : int16_t {
  PIECE_TILE,       // value: the tile number
  PIECE_START,      // value: the player, 0 to 3
  PIECE_ONEPLAYER,  // the one-player start
  PIECE_ITEM,       // value: the item type, 1 to 6
  PIECE_WALKER,
  PIECE_ERASER,     // floor, and no item
};

struct PIECE {
  PIECEKIND kind;
  int16_t value;
  bool operator==(const PIECE&) const = default;
};

// The palette strip's pieces, in its order.
constexpr int NROFPIECES = MAP_NROFTILES + MAP_NROFPLAYERS + 1 + MAP_NROFITEMTYPES + 1 + 1;
extern const std::array<PIECE, NROFPIECES> pieces;
// Its place in `pieces`, or -1.
int pieceIndex(PIECE p);
// What the piece is, for the status line: "tile 2", "player 3's start", ...
std::string pieceName(PIECE p);

struct MAPDOC {
  MAPDATA map{};
  MAPDATA saved{};  // as the file on disk holds it (or would, for a new one)
  std::vector<MAPDATA> undo, redo;
  bool instroke = false;  // a drag paints: its changes undo as one
  bool strokechanged = false;
};

void DOC_start(MAPDOC& doc, const MAPDATA& map);
bool DOC_modified(const MAPDOC& doc);

// A stroke groups the paints of one press of the button.
void DOC_beginStroke(MAPDOC& doc);
void DOC_endStroke(MAPDOC& doc);
// Paints the piece on cell (column, row); false when nothing changed (an
// item list already full leaves the map as it is).
bool DOC_paint(MAPDOC& doc, PIECE piece, int column, int row);
// The piece on the cell: a start, the walker, an item, or else its tile.
PIECE DOC_pick(const MAPDOC& doc, int column, int row);
// The item on the cell, or -1.
int DOC_itemAt(const MAPDATA& map, int column, int row);

bool DOC_undo(MAPDOC& doc);
bool DOC_redo(MAPDOC& doc);
// The file was written: the map as it stands is the saved one.
void DOC_markSaved(MAPDOC& doc);
