/*
 * Follows a player's running chain, pays for it once when it ends and draws it as three lines of
 * text. The tick copies chain to chainshown while showtimer is 0; once showtimer stands at
 * SHOWTICKS it adds the points and starts counting down. Drawing only reads these fields, and both
 * sides use the same clamped index into the tables.
 */
#include "game/render/bombocounter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/render/osb.h"
#include "game/render/smallfont.h"
#include "game/world/happen.h"
#include "game/world/player.h"

// Rises up to length 16 and stays at 500000 from there on; a chain of 4 earns 2000.
const int32_t chainpoints[MAXCHAINSHOWN + 1] = {
    0,      0,      500,    1000,   2000,   4000,   6000,   10000,  15000,  25000,  35000,  50000,
    75000,  100000, 150000, 250000, 500000, 500000, 500000, 500000, 500000, 500000, 500000, 500000,
    500000, 500000, 500000, 500000, 500000, 500000, 500000, 500000, 500000, 500000, 500000, 500000,
};

// The longest word, "magnificent", has 11 characters, just what fits left of x 77 for player1.
const char* const praisewords[MAXCHAINSHOWN + 1] = {
    "",           "",          "ok!",        "nice",       "good",       "great!",
    "cool!",      "superb!",   "excellent",  "fantastic!", "magnificent", "awesome!",
    "ultimate!",  "ultimate!", "ultimate!",  "ultimate!",  "ultimate!",  "ultimate!",
    "ultimate!",  "ultimate!", "ultimate!",  "ultimate!",  "ultimate!",  "ultimate!",
    "ultimate!",  "ultimate!", "ultimate!",  "ultimate!",  "ultimate!",  "ultimate!",
    "ultimate!",  "ultimate!", "ultimate!",  "ultimate!",  "ultimate!",  "ultimate!",
};

namespace {

constexpr int LINE1_Y = 80, LINE2_Y = 90, LINE3_Y = 100;
constexpr int FULLROWS = 8;  // rows of a line while it stands; fewer while it sinks

// Main may draw between the tick that raised chain to 2 and the tick that
// copies it to chainshown, so the value is kept inside the tables.
int16_t shownIndex(int16_t chainshown) { return std::clamp<int16_t>(chainshown, 0, MAXCHAINSHOWN); }

// A running chain counts from 2 bombs; a finished one shows until showtimer reaches 0.
bool counterShows(const PLAYERDATA* p) { return p->chain >= 2 || p->showtimer != 0; }

void drawLine(const OBJECT* player, const char* text, int y, int rows) {
  drawText(osbview + y * osbwidth + bomboLineX(player, int(std::strlen(text))), text, rows);
}

}  // namespace

// Characters are 7 pixels wide: "12 bombs" has 8, so it starts at 7 * 3 = 21 and ends at 77.
int bomboLineX(const OBJECT* player, int length) {
  return player == player1 ? 7 * (11 - length) : 243;
}

void updateBomboCounter(OBJECT* player) {
  if (!player || !player->data) return;
  PLAYERDATA* p = playerData(player);
  if (!counterShows(p)) return;
  // Only while no finished chain is showing, so a new chain can't change the length being paid for
  // and displayed.
  if (p->showtimer == 0) p->chainshown = std::min(p->chain, MAXCHAINSHOWN);
  // True for one tick per chain, since the countdown below leaves SHOWTICKS at once.
  if (p->showtimer == SHOWTICKS) {
    int32_t& score = playerstate[p->playernr].score;
    score = std::min(MAXSCORE, score + chainpoints[shownIndex(p->chainshown)]);
    HAPPEN_tell(HAPPEN_PRAISE, p->chainshown);
  }
  if (p->showtimer > 0) --p->showtimer;
}

void drawBomboCounter(OBJECT* player) {
  if (!player || !player->data) return;
  const PLAYERDATA* p = playerData(player);
  if (!counterShows(p)) return;
  int rows = FULLROWS, down = 0;
  if (p->showtimer > 0 && p->showtimer < FULLROWS) {
    // The last ticks: the lines sink below a fixed edge.
    rows = p->showtimer;
    // With showtimer 3, 3 rows are drawn 5 lower, so the bottom edge stays at 8.
    down = FULLROWS - p->showtimer;
  }
  const int16_t shown = shownIndex(p->chainshown);
  char line[16];
  std::snprintf(line, sizeof line, "%d bombs", int(shown));
  drawLine(player, line, LINE1_Y + down, rows);
  std::snprintf(line, sizeof line, "%d", int(chainpoints[shown]));
  drawLine(player, line, LINE2_Y + down, rows);
  if (p->showtimer != 0) drawLine(player, praisewords[shown], LINE3_Y + down, rows);
}
