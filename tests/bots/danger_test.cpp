// The danger map against the world itself: arenas with bombs, chains, items,
// blocks and walls are played tick by tick by the game's own code, and every
// cell's flames are watched. The map must foresee every flame (no later
// than it comes, no earlier than it goes) and foresee little that never
// comes.
#include <random>
#include <string>

#include "tests/bots/botarena.h"

namespace bottest {
namespace {

struct WATCHED {
  int first[MAP_CELLS], last[MAP_CELLS];
};

class Danger : public BotArena {
 protected:
  BOTWORLD world;
  DANGERMAP danger;

  void predict(int viewer) {
    BOT_readWorld(world);
    // Nobody walks here: the items stay where they lie.
    BOT_buildDanger(world, danger, viewer, nullptr, 0, -1, 0, true);
  }

  // Plays `n` ticks and notes the first and last tick of a flame on each cell.
  void watch(int n, WATCHED& w) {
    for (int i = 0; i < MAP_CELLS; ++i) w.first[i] = w.last[i] = -1;
    for (int k = 0; k < n; ++k) {
      tick();
      settleClearedCells();
      nrofcellupdates = 0;
      for (int j = 0; j <= highestobjnr; ++j) {
        const OBJECT* f = objlist[j];
        if (!f || f->type != OBJTYPE_FLAME || (f->flags & OBJF_REMOVED)) continue;
        const int c = botCell((f->y + 9) / CELL_ROWS, f->x / CELL_WIDTH);
        if (w.first[c] < 0) w.first[c] = k;
        w.last[c] = k;
      }
    }
  }

  // Every flame foreseen in time (never later than it comes, never ending
  // before it goes); returns the cells foreseen within `n` ticks that were
  // foreseen too early, too long or burnt not at all (the map guesses on the
  // safe side where it cannot know).
  int compare(const WATCHED& w, int n, const std::string& what) {
    int loose = 0;
    for (int c = 0; c < MAP_CELLS; ++c) {
      SCOPED_TRACE(what + " cell " + std::to_string(botRow(c)) + "," + std::to_string(botColumn(c)));
      if (w.first[c] >= 0) {
        EXPECT_LE(danger.from[c], w.first[c]);
        EXPECT_GE(danger.to[c], w.last[c]);
        if (danger.from[c] < w.first[c] - 2 || danger.to[c] > w.last[c] + 3) ++loose;
      } else if (danger.from[c] < n - BOT_FLAMETICKS) {
        ++loose;
      }
    }
    return loose;
  }
};

TEST_F(Danger, OneBombBurnsItsArmsFromItsFuseForTheFlamesLife) {
  draw({"####################",
        "#..................#",
        "#.#.#.#.#.#.#.#.#.##",
        "#..................#"});
  OBJECT* p = addSlot(1, 1, -1, 3);
  OBJECT* b = addTestBomb(p, 1, 6);
  bombData(b)->fuse = 20;
  predict(-1);
  // Its own cell and three each way along row 1; up and down are walls.
  for (int c : {3, 4, 5, 6, 7, 8, 9}) EXPECT_EQ(danger.from[botCell(1, c)], 19) << c;
  EXPECT_EQ(danger.from[botCell(2, 6)], BOT_NEVER);
  EXPECT_EQ(danger.from[botCell(1, 2)], BOT_NEVER);
  EXPECT_EQ(danger.from[botCell(1, 10)], BOT_NEVER);
  EXPECT_EQ(danger.from[botCell(2, 5)], BOT_NEVER);
  EXPECT_EQ(danger.to[botCell(1, 6)], 19 + BOT_FLAMETICKS);
  WATCHED w;
  watch(120, w);
  EXPECT_EQ(compare(w, 120, "one bomb"), 0);
}

TEST_F(Danger, AChainSetsOffTheNextBomb7Or8TicksAfterTheFlameReachesIt) {
  draw({"####################",
        "#..................#",
        "####################"});
  OBJECT* p = addSlot(1, 1, -1, 2);
  OBJECT* first = addTestBomb(p, 1, 4);
  OBJECT* second = addTestBomb(p, 1, 6);
  OBJECT* third = addTestBomb(p, 1, 8);
  bombData(first)->fuse = 30;
  bombData(second)->fuse = 100;
  bombData(third)->fuse = 34;  // goes off by its own fuse, before the second
  predict(-1);
  EXPECT_EQ(danger.from[botCell(1, 4)], 29);
  EXPECT_EQ(danger.from[botCell(1, 5)], 29);
  // The first's arm ends at the second bomb, which goes off 7 or 8 ticks later.
  EXPECT_EQ(danger.from[botCell(1, 6)], 29 + BOT_CHAINEARLY);
  EXPECT_EQ(danger.from[botCell(1, 7)], 33);  // the third's left arm
  EXPECT_EQ(danger.from[botCell(1, 8)], 33);
  WATCHED w;
  watch(200, w);
  EXPECT_EQ(compare(w, 200, "chain"), 0);
}

TEST_F(Danger, AnItemOrABlockStopsTheFirstArmAndNotTheOnesAfterIt) {
  draw({"####################",
        "#..................#",
        "####################"});
  OBJECT* p = addSlot(1, 1, -1, 4);
  addItem(int16_t(9 * CELL_WIDTH), int16_t(1 * CELL_ROWS - 9), itemanim, ITEM_FLAME);  // on (1, 9)
  addBlock(int16_t(3 * CELL_WIDTH), int16_t(1 * CELL_ROWS));                         // on (1, 3), twice to break
  OBJECT* a = addTestBomb(p, 1, 7);
  OBJECT* b = addTestBomb(p, 1, 6);
  bombData(a)->fuse = 10;
  bombData(b)->fuse = 5;  // goes first: cracks the block; `a`, due within 8 ticks, keeps its time
  predict(-1);
  EXPECT_EQ(danger.from[botCell(1, 8)], 9);  // a's arm, the item on (1, 9) ends it
  EXPECT_EQ(danger.from[botCell(1, 3)], BOT_NEVER);
  WATCHED w;
  watch(220, w);
  EXPECT_EQ(compare(w, 220, "item and block"), 0);
  EXPECT_EQ(w.first[botCell(1, 9)], -1);  // the item's cell: its arm stopped there
}

TEST_F(Danger, FlamesBurningNowLastAsTheirAnimationsSay) {
  draw({"####################",
        "#..................#",
        "####################"});
  OBJECT* p = addSlot(1, 1, -1, 3);
  OBJECT* b = addTestBomb(p, 1, 10);
  bombData(b)->fuse = 1;
  ticks(25);  // the flames are 24 ticks old
  predict(-1);
  EXPECT_EQ(danger.from[botCell(1, 10)], 0);
  WATCHED w;
  watch(80, w);
  EXPECT_EQ(compare(w, 80, "burning"), 0);
  EXPECT_GT(w.last[botCell(1, 10)], 30);
}

TEST_F(Danger, ARemoteControlBombIsDangerousAtOnceExceptToItsOwner) {
  draw({"####################",
        "#..................#",
        "####################"});
  OBJECT* p = addSlot(1, 1, -1, 2);
  playerData(p)->bombtype = BOMB_REMOTE;
  press(p, INPUT_BOMB);  // on (1, 1)
  predict(-1);
  EXPECT_EQ(danger.from[botCell(1, 3)], 0);
  EXPECT_TRUE(danger.soft[botCell(1, 3)]);
  EXPECT_GT(danger.to[botCell(1, 3)], 2000);
  predict(0);  // its owner sets it off when it wants
  EXPECT_GT(danger.from[botCell(1, 3)], 2000);
  EXPECT_FALSE(danger.soft[botCell(1, 3)]);
}

TEST_F(Danger, ASlidingBombGoesOffWhereItsSlideEnds) {
  draw({"####################",
        "#..................#",
        "####################"});
  OBJECT* p = addSlot(1, 1, -1, 1);
  OBJECT* b = addTestBomb(p, 1, 4);
  bombData(b)->slidedir = DIR_RIGHT;
  bombData(b)->fuse = 100;
  bombData(addTestBomb(p, 1, 12))->fuse = 250;  // the slide would stop against it, on (1, 11)
  predict(-1);
  // 100 pixels on from x 64 by the tick it goes off: x 164, on cell (1, 10).
  EXPECT_EQ(danger.from[botCell(1, 10)], 99);
  EXPECT_EQ(danger.from[botCell(1, 12)], 249);
  EXPECT_EQ(danger.from[botCell(1, 8)], BOT_NEVER);
  WATCHED w;
  watch(330, w);
  EXPECT_EQ(compare(w, 330, "slide"), 0);
}

// Random arenas: pillars, blocks, items and bombs of two players, with and
// without destructible walls (whose crumbling the map guesses on the safe side).
struct RandomCase {
  uint32_t seed;
  bool walls;
};

void PrintTo(const RandomCase& c, std::ostream* os) { *os << "seed " << c.seed << (c.walls ? " with walls" : ""); }

class DangerRandom : public Danger, public testing::WithParamInterface<RandomCase> {};

TEST_P(DangerRandom, EveryFlameIsForeseenAndFewFalseOnes) {
  const RandomCase rc = GetParam();
  std::mt19937 rng(rc.seed);
  auto chance = [&](int percent) { return int(rng() % 100) < percent; };
  for (int r = 0; r < MAP_HEIGHT; ++r)
    for (int c = 0; c < MAP_WIDTH; ++c) {
      uint8_t t = TILE_FLOOR;
      if (r == 0 || c == 0 || r == MAP_HEIGHT - 1 || c == MAP_WIDTH - 1 || (r % 2 == 0 && c % 2 == 0 && chance(70)))
        t = PLAINWALL;
      else if (rc.walls && chance(12))
        t = CRUMBLY;
      map[r * MAP_WIDTH + c] = t;
    }
  OBJECT* owners[2] = {addSlot(1, 1, -1, 1 + int(rng() % 5)), addSlot(1, 2, -1, 1 + int(rng() % 5))};
  map[botCell(1, 1)] = map[botCell(1, 2)] = TILE_FLOOR;
  for (int r = 1; r < MAP_HEIGHT - 1; ++r)
    for (int c = 1; c < MAP_WIDTH - 1; ++c) {
      if (map[r * MAP_WIDTH + c] != TILE_FLOOR || (r == 1 && c < 3)) continue;
      const int roll = int(rng() % 100);
      if (roll < 5)
        addBlock(int16_t(c * CELL_WIDTH), int16_t(r * CELL_ROWS));
      else if (roll < 11)
        addItem(int16_t(c * CELL_WIDTH), int16_t(r * CELL_ROWS - 9), itemanim, int16_t(1 + rng() % 5));
      else if (roll < 17) {
        OBJECT* b = addTestBomb(owners[rng() % 2], r, c);
        bombData(b)->fuse = int16_t(1 + rng() % 150);
      }
    }
  predict(-1);
  WATCHED w;
  watch(260, w);
  int foreseen = 0;
  for (int c = 0; c < MAP_CELLS; ++c)
    if (danger.from[c] < 260 - BOT_FLAMETICKS) ++foreseen;
  const int loose = compare(w, 260, "seed " + std::to_string(rc.seed));
  // Without walls only items and blocks met by two flames in one tick are
  // guesses; crumbled walls leave items the map cannot know the fate of.
  if (rc.walls)
    EXPECT_LE(loose * 4, foreseen) << "seed " << rc.seed;
  else
    EXPECT_LE(loose * 20, foreseen) << "seed " << rc.seed;
}

std::vector<RandomCase> randomCases() {
  std::vector<RandomCase> v;
  for (uint32_t s = 1; s <= 40; ++s) v.push_back({s, s % 2 == 0});
  return v;
}
INSTANTIATE_TEST_SUITE_P(Arenas, DangerRandom, testing::ValuesIn(randomCases()));

}  // namespace
}  // namespace bottest
