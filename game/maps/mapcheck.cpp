// The rules a map must keep for the game to play it safely: every cell a
// tile, nothing above the scene, an unbreakable edge that keeps players,
// flames and bombs inside the scene, and every placed thing on a free cell.
#include <cstdio>
#include <cstring>

#include "game/maps/map.h"
#include "game/maps/utf8.h"

namespace {

constexpr int CELL_W = sheetlayout::CELL_W;
constexpr int CELL_H = sheetlayout::CELL_H;

// Image sizes of the placed things: a new player's image 0, the walker's
// image 90 and the first item image, 50.
struct THINGSIZE {
  int16_t width, height;
};
// Searches the layout table at compile time. An index it does not hold gives 0 by 0, which fails
// the static_assert below for the three images used here.
constexpr THINGSIZE imageSize(int index) {
  for (const sheetlayout::IMAGELAYOUT& l : sheetlayout::imagelayouts)
    if (l.index == index) return {l.width, l.height};
  return {0, 0};
}
// Indexed by MAPTHING, so the order must stay player, walker, item.
constexpr THINGSIZE thingsizes[3] = {imageSize(0), imageSize(90), imageSize(50)};
// Maps store the top of an image, so another height would shift the foot of things already placed;
// the build stops instead.
static_assert(thingsizes[MAPTHING_PLAYER].height == 24 && thingsizes[MAPTHING_WALKER].height == 25 &&
              thingsizes[MAPTHING_ITEM].height == 16);

// Not one run of numbers: a range test would let 58 to 149 through.
constexpr int16_t itemimages[] = {50, 51, 52, 53, 54, 55, 56, 57, 150, 151, 152, 153, 154, 155, 156};

// Rounds down below zero too, where / rounds towards zero: -1 by 11 gives -(11 / 11) = -1, not 0.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

char tileDigit(int t) { return t < 10 ? char('0' + t) : char('a' + t - 10); }

// The arguments reach snprintf as they are, so a std::string must be passed as its c_str(). Text
// beyond 159 characters is cut off.
std::string format(const char* fmt, auto... args) {
  char text[160];
  std::snprintf(text, sizeof text, fmt, args...);
  return text;
}

// The edge ring: rows 1 and 17 and columns 0 and 19 below row 0.
bool edgeCell(int column, int row) {
  // Row 0 is left out because MAP_check holds it to a rule of its own.
  return row >= 1 && (row == 1 || row == MAP_ROWS - 1 || column == 0 || column == MAP_COLUMNS - 1);
}

void checkPlace(const MAPDATA& map, MAPTHING thing, int16_t x, int16_t y, MAPPART part, int16_t index,
                const std::string& what, std::vector<MAPPROBLEM>& out) {
  const THINGSIZE s = thingsizes[thing];
  // The sums are taken in int, so an x of 32767 cannot wrap round. An image ending exactly at the
  // right side, x + width = 320, passes.
  if (x < 0 || y < 0 || x + s.width > MAP_PIXELWIDTH || y + s.height > MAP_PIXELHEIGHT) {
    out.push_back({part, index, format("%s (%d,%d) is off the arena", what.c_str(), x, y)});
    return;
  }
  const MAPCELL c = MAP_cellOf(thing, x, y);
  const int t = map.tiles[c.row * MAP_COLUMNS + c.column];
  if (MAP_tileRaised(t))
    out.push_back({part, index,
                   format("%s (%d,%d) stands on a raised cell (column %d, row %d)", what.c_str(), x, y,
                          c.column, c.row)});
}

}  // namespace

// The column comes from the middle of the image, the row from its foot. An item at y 68 gives 68 +
// 16 + 2 = 86, and 86 / 11 = 7 with 9 left over, its foot row within the cell.
MAPCELL MAP_cellOf(MAPTHING thing, int16_t x, int16_t y) {
  const THINGSIZE s = thingsizes[thing];
  return {int16_t(floorDiv(x + s.width / 2, CELL_W)), int16_t(floorDiv(y + s.height + 2, CELL_H))};
}

// Solves MAP_cellOf's row sum for y. A player on row 4 gets 4 * 11 + 10 - 24 - 2 = 28, the y of
// the built-in upper starts. A foot row must stay below CELL_H, or the thing would land one cell
// lower.
MAPPOS MAP_placeOn(MAPTHING thing, int column, int row) {
  // Foot rows as the built-in arena's: players 10, the walker 5, items 9
  // rows into their cell.
  static constexpr int16_t footrow[3] = {10, 5, 9};
  const THINGSIZE s = thingsizes[thing];
  return {int16_t(column * CELL_W), int16_t(row * CELL_H + footrow[thing] - s.height - 2)};
}

// A number outside the tile table counts as not raised, so any int may be passed.
bool MAP_tileRaised(int t) {
  return t >= 0 && t < MAP_NROFTILES && sheetlayout::tilelayouts[t].upperrows > 0;
}

bool MAP_tileDestructible(int t) { return t == sheetlayout::TILENR_WALL || t == sheetlayout::TILENR_BLOCK; }

// Collects faults instead of stopping at the first. Their order matters to MAP_save, which reports
// the front one, and their part and index let the file reader find the line.
std::vector<MAPPROBLEM> MAP_check(const MAPDATA& map) {
  std::vector<MAPPROBLEM> out;

  // The name: text, 0-terminated, 0 after it (the record is compared as bytes).
  const void* end = std::memchr(map.name, 0, MAP_NAMESIZE);
  if (!end) {
    out.push_back({MAPPART_NAME, 0, format("the name is longer than %d bytes", MAP_NAMESIZE - 1)});
  } else {
    const size_t n = static_cast<const char*>(end) - map.name;
    bool padded = true;
    // For a name of 4 bytes, bytes 4 to 63 must all be 0.
    for (size_t k = n; k < size_t(MAP_NAMESIZE); ++k) padded = padded && map.name[k] == 0;
    // The chain adds one fault at most. The empty name has to come first, since name[n - 1] needs
    // an n of at least 1.
    if (n == 0) out.push_back({MAPPART_NAME, 0, "the name is empty"});
    else if (!MAP_validUtf8(map.name, n)) out.push_back({MAPPART_NAME, 0, "the name is not valid UTF-8"});
    else if (MAP_findControl(map.name, n) >= 0)
      out.push_back({MAPPART_NAME, 0, "the name holds a control character"});
    else if (map.name[0] == ' ' || map.name[n - 1] == ' ' || map.name[0] == '\t' || map.name[n - 1] == '\t')
      out.push_back({MAPPART_NAME, 0, "the name starts or ends with a space"});
    if (!padded) out.push_back({MAPPART_NAME, 0, "the name's record is not cleared after its end"});
  }

  // A fault from these loops ends the check after them, so starts, items, walker and chances go
  // unreported until the tiles are right.
  for (int r = 0; r < MAP_ROWS; ++r) {
    for (int q = 0; q < MAP_COLUMNS; ++q) {
      const int t = map.tiles[r * MAP_COLUMNS + q];
      // Tiles are unsigned bytes, so only the upper end needs a test; it comes first because t
      // indexes tilelayouts below.
      if (t >= MAP_NROFTILES) {
        out.push_back({MAPPART_TILES, int16_t(r), format("row %d, column %d: %d is not a tile", r, q, t)});
      } else if (r == 0) {
        // Row 0 lies behind the top wall: a tile reaching above its own
        // cell would be drawn above the scene.
        const auto& l = sheetlayout::tilelayouts[t];
        // With upperrows 12 and upperbottom 10 this gives 1 and is refused; with 11 and 10 it
        // gives 0 and passes.
        if (l.upperrows - l.upperbottom - 1 > 0)
          out.push_back({MAPPART_TILES, 0,
                         format("row 0, column %d: tile %c reaches above the arena (row 0 takes 0 and a)", q,
                                tileDigit(t))});
      } else if (edgeCell(q, r) && (!MAP_tileRaised(t) || MAP_tileDestructible(t))) {
        out.push_back({MAPPART_TILES, int16_t(r),
                       format("row %d, column %d: the arena's edge needs an unbreakable wall, not tile %c", r, q,
                              tileDigit(t))});
      }
    }
  }
  // Positions need every tile known.
  for (const MAPPROBLEM& p : out)
    if (p.part == MAPPART_TILES) return out;

  for (int k = 0; k < MAP_NROFPLAYERS; ++k)
    checkPlace(map, MAPTHING_PLAYER, map.players[k].x, map.players[k].y, MAPPART_PLAYERS, int16_t(k),
               format("player %d's start", k + 1), out);
  checkPlace(map, MAPTHING_PLAYER, map.oneplayer.x, map.oneplayer.y, MAPPART_ONEPLAYER, 0,
             "the one-player start", out);

  // With a count out of range the list is not walked, as a large one would lead beyond its 32
  // entries.
  if (map.nrofitems < 0 || map.nrofitems > MAP_MAXITEMS) {
    out.push_back({MAPPART_ITEMS, 0, format("%d items: at most %d", map.nrofitems, MAP_MAXITEMS)});
  } else {
    // Type, image and place are judged apart, so one item can add three faults.
    for (int k = 0; k < map.nrofitems; ++k) {
      const MAPITEM& it = map.items[k];
      const std::string what = format("item %d", k + 1);
      if (it.itemtype < 1 || it.itemtype > MAP_NROFITEMTYPES)
        out.push_back({MAPPART_ITEMS, int16_t(k),
                       format("%s: type %d is not an item (1 to %d)", what.c_str(), it.itemtype, MAP_NROFITEMTYPES)});
      bool known = false;
      for (int16_t i : itemimages) known = known || i == it.imagenr;
      if (!known)
        out.push_back({MAPPART_ITEMS, int16_t(k),
                       format("%s: image %d is not in the item animation (50 to 57, 150 to 156)", what.c_str(),
                              it.imagenr)});
      checkPlace(map, MAPTHING_ITEM, it.x, it.y, MAPPART_ITEMS, int16_t(k), what, out);
    }
    // Comparing bytes with a zeroed item works because the record has no padding. One leftover
    // entry is enough to report.
    static constexpr MAPITEM none{};
    for (int k = map.nrofitems; k < MAP_MAXITEMS; ++k)
      if (std::memcmp(&map.items[k], &none, sizeof none) != 0) {
        out.push_back({MAPPART_ITEMS, int16_t(k), "the item list is not cleared after its end"});
        break;
      }
  }

  checkPlace(map, MAPTHING_WALKER, map.walker.x, map.walker.y, MAPPART_WALKER, 0, "the walker", out);

  // Index k holds the chance of type k + 1: indexes 0 to 5 take 0 to 1000, indexes 6 to 9 only 0.
  for (int k = 0; k < MAP_NROFCHANCES; ++k) {
    const int c = map.chances[k];
    if (c < 0 || c > MAP_MAXCHANCE)
      out.push_back({MAPPART_CHANCES, int16_t(k),
                     format("the chance of item type %d is %d: 0 to %d", k + 1, c, MAP_MAXCHANCE)});
    else if (k >= MAP_NROFITEMTYPES && c != 0)
      out.push_back({MAPPART_CHANCES, int16_t(k),
                     format("item type %d does not exist: its chance must be 0", k + 1)});
  }
  return out;
}
