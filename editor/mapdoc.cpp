/*
 * Holds the editing session behind the map editor: a working map, the map as last saved, and undo
 * and redo stacks of whole-map copies. A paint builds a changed copy, drops it when it equals the
 * current map, and otherwise puts the old map on the undo stack before the copy takes its place.
 * Undo and redo move maps between the two stacks through the working map. The palette is one flat
 * table of pieces, so an index into it is enough to name what is painted.
 */
#include "editor/mapdoc.h"

#include <array>
#include <cstring>

namespace {

// Walks the groups in palette order, taking each group's size off n until the rest falls inside
// one. With 15 tiles, 4 players and 6 item types, 22 becomes 7, then 3, then 2, which gives item
// type 3, as item types count from 1.
constexpr PIECE makePiece(int n) {
  if (n < MAP_NROFTILES) return {PIECE_TILE, int16_t(n)};
  n -= MAP_NROFTILES;
  if (n < MAP_NROFPLAYERS) return {PIECE_START, int16_t(n)};
  n -= MAP_NROFPLAYERS;
  if (n == 0) return {PIECE_ONEPLAYER, 0};
  n -= 1;
  if (n < MAP_NROFITEMTYPES) return {PIECE_ITEM, int16_t(n + 1)};
  n -= MAP_NROFITEMTYPES;
  return n == 0 ? PIECE{PIECE_WALKER, 0} : PIECE{PIECE_ERASER, 0};
}

bool on(MAPTHING thing, int16_t x, int16_t y, int column, int row) {
  const MAPCELL c = MAP_cellOf(thing, x, y);
  return c.column == column && c.row == row;
}

// Compares every byte, unused item slots and the name included.
bool same(const MAPDATA& a, const MAPDATA& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void removeItem(MAPDATA& m, int k) {
  for (int i = k; i + 1 < m.nrofitems; ++i) m.items[i] = m.items[i + 1];
  --m.nrofitems;
  // The freed slot is cleared because same() looks at it too; a leftover item there would make
  // equal maps differ.
  m.items[m.nrofitems] = MAPITEM{};
}

}  // namespace

constexpr std::array<PIECE, NROFPIECES> makePieces() {
  std::array<PIECE, NROFPIECES> a{};
  for (int n = 0; n < NROFPIECES; ++n) a[size_t(n)] = makePiece(n);
  return a;
}
constinit const std::array<PIECE, NROFPIECES> pieces = makePieces();
static_assert(NROFPIECES == 28);

int pieceIndex(PIECE p) {
  for (int k = 0; k < NROFPIECES; ++k)
    if (pieces[k] == p) return k;
  return -1;
}

std::string pieceName(PIECE p) {
  static const char* const itemnames[MAP_NROFITEMTYPES] = {"extra bomb", "flame",          "mega flame",
                                                           "push",       "remote control", "closeup"};
  static const char* const tilenames[MAP_NROFTILES] = {
      "floor",  "wall",   "crumbling wall", "bush",   "barrel",      "boulder", "pillar", "ivy wall",
      "crate",  "corner", "border",         "run start", "block",    "run end", "run"};
  switch (p.kind) {
    case PIECE_TILE: return "tile " + std::to_string(p.value) + ": " + tilenames[p.value % MAP_NROFTILES];
    case PIECE_START: return "player " + std::to_string(p.value + 1) + "'s start";
    case PIECE_ONEPLAYER: return "one-player start";
    case PIECE_ITEM: return std::string("item: ") + itemnames[(p.value - 1) % MAP_NROFITEMTYPES];
    case PIECE_WALKER: return "walker";
    case PIECE_ERASER: return "eraser";
  }
  return "";
}

void DOC_start(MAPDOC& doc, const MAPDATA& map) {
  doc.map = map;
  doc.saved = map;
  doc.undo.clear();
  doc.redo.clear();
  doc.instroke = doc.strokechanged = false;
}

bool DOC_modified(const MAPDOC& doc) { return !same(doc.map, doc.saved); }

// Only the flags are set here: the undo step waits for the first paint that changes something, so
// a stroke without effect leaves none.
void DOC_beginStroke(MAPDOC& doc) {
  doc.instroke = true;
  doc.strokechanged = false;
}

void DOC_endStroke(MAPDOC& doc) { doc.instroke = false; }

int DOC_itemAt(const MAPDATA& map, int column, int row) {
  for (int k = 0; k < map.nrofitems; ++k)
    if (on(MAPTHING_ITEM, map.items[k].x, map.items[k].y, column, row)) return k;
  return -1;
}

bool DOC_paint(MAPDOC& doc, PIECE piece, int column, int row) {
  if (column < 0 || column >= MAP_COLUMNS || row < 0 || row >= MAP_ROWS) return false;
  MAPDATA m = doc.map;
  const int cell = row * MAP_COLUMNS + column;
  switch (piece.kind) {
    case PIECE_TILE: m.tiles[cell] = uint8_t(piece.value); break;
    case PIECE_START: m.players[piece.value] = MAP_placeOn(MAPTHING_PLAYER, column, row); break;
    case PIECE_ONEPLAYER: m.oneplayer = MAP_placeOn(MAPTHING_PLAYER, column, row); break;
    case PIECE_WALKER: m.walker = MAP_placeOn(MAPTHING_WALKER, column, row); break;
    case PIECE_ITEM: {
      const int k = DOC_itemAt(m, column, row);
      if (k >= 0) {
        // A cell holds one item here: painting over it changes the type and keeps its place in the
        // list.
        m.items[k].itemtype = piece.value;
      } else if (m.nrofitems < MAP_MAXITEMS) {
        // Neighbours start at different frames, so they do not sparkle in step.
        const MAPPOS p = MAP_placeOn(MAPTHING_ITEM, column, row);
        // The last value runs from 50 to 57; column 5, row 2 gives 50 + 11 % 8 = 53.
        m.items[m.nrofitems++] = {p.x, p.y, piece.value, int16_t(50 + (column + 3 * row) % 8)};
      }
      break;
    }
    case PIECE_ERASER: {
      // Starts and the walker stay where they are, since the eraser touches only the tile and the
      // item.
      m.tiles[cell] = sheetlayout::TILENR_FLOOR;
      if (const int k = DOC_itemAt(m, column, row); k >= 0) removeItem(m, k);
      break;
    }
  }
  // Leaving here keeps the redo stack, so a paint without effect costs no history.
  if (same(m, doc.map)) return false;
  // A stroke keeps one undo step, taken before its first change.
  if (!doc.instroke || !doc.strokechanged) doc.undo.push_back(doc.map);
  doc.strokechanged = true;
  doc.redo.clear();
  doc.map = m;
  return true;
}

// The cell must lie on the map. Where several starts share it, the lowest player number wins, and
// the one-player start comes after them.
PIECE DOC_pick(const MAPDOC& doc, int column, int row) {
  const MAPDATA& m = doc.map;
  for (int k = 0; k < MAP_NROFPLAYERS; ++k)
    if (on(MAPTHING_PLAYER, m.players[k].x, m.players[k].y, column, row)) return {PIECE_START, int16_t(k)};
  if (on(MAPTHING_PLAYER, m.oneplayer.x, m.oneplayer.y, column, row)) return {PIECE_ONEPLAYER, 0};
  if (on(MAPTHING_WALKER, m.walker.x, m.walker.y, column, row)) return {PIECE_WALKER, 0};
  if (const int k = DOC_itemAt(m, column, row); k >= 0) return {PIECE_ITEM, m.items[k].itemtype};
  return {PIECE_TILE, int16_t(m.tiles[row * MAP_COLUMNS + column] % MAP_NROFTILES)};
}

// The saved map is untouched, so undoing back to it makes DOC_modified false again.
bool DOC_undo(MAPDOC& doc) {
  if (doc.undo.empty()) return false;
  doc.redo.push_back(doc.map);
  doc.map = doc.undo.back();
  doc.undo.pop_back();
  return true;
}

bool DOC_redo(MAPDOC& doc) {
  if (doc.redo.empty()) return false;
  doc.undo.push_back(doc.map);
  doc.map = doc.redo.back();
  doc.redo.pop_back();
  return true;
}

void DOC_markSaved(MAPDOC& doc) { doc.saved = doc.map; }
