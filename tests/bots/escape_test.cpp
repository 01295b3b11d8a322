// The two first rules of a bot on small arenas: it never walks into, or
// waits on, a cell a flame will be on before it can leave; and it lays a
// bomb only with a way out it can reach in time.
#include <string>

#include "tests/bots/botarena.h"

namespace bottest {
namespace {

struct CASE {
  const char* what;
  PICTURE arena;
  int row, column;   // where the bot starts
  int range, bombs;  // its flame range and bombs
  bool lays;         // it should lay a bomb within the ticks
};

class Escape : public BotArena, public testing::WithParamInterface<CASE> {};

// A bot with walls to clear around it: it clears them when it can get
// away, never when it cannot, and is never caught.
TEST_P(Escape, LaysOnlyWithAWayOutAndGetsAway) {
  const CASE& c = GetParam();
  draw(c.arena);
  OBJECT* bot = addSlot(c.row, c.column, BOT_NORMAL, c.range, c.bombs);
  int laid = 0;
  for (int t = 0; t < 400 && catches.empty(); ++t) {
    const int16_t before = playerData(bot)->bombsout;
    matchTick();
    if (playerData(bot)->bombsout > before) ++laid;
  }
  EXPECT_TRUE(catches.empty()) << "caught at tick " << catches[0].tick << "\n" << picture();
  if (c.lays)
    EXPECT_GT(laid, 0) << picture();
  else
    EXPECT_EQ(laid, 0) << picture();
}

const CASE cases[] = {
    // A wall next to it and a corner to hide behind.
    {"corner", {"####################",
                "#...%..............#",
                "#.##################",
                "#.##################"},
     1, 3, 1, 1, true},
    // A long corridor with a wall at its end: a range-3 bomb reaches
    // three cells, so it must walk four away or turn.
    {"corridor", {"####################",
                  "#%........#########",
                  "##########.#########",
                  "####################"},
     1, 2, 3, 1, true},
    // Shut in a pocket of one cell beside the wall: no way out, no bomb.
    {"pocket", {"####################",
                "#.%################",
                "####################"},
     1, 1, 1, 1, false},
    // Two cells of corridor and a range that covers both: no bomb.
    {"short corridor", {"####################",
                        "#..%###############",
                        "####################"},
     1, 1, 2, 1, false},
    // A way out, but only around a corner two cells off with range 2.
    {"around the corner", {"####################",
                           "#%...###############",
                           "####.###############",
                           "####.###############",
                           "####################"},
     1, 2, 2, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Arenas, Escape, testing::ValuesIn(cases), [](const auto& info) {
  std::string name = info.param.what;
  for (char& ch : name)
    if (ch == ' ') ch = '_';
  return name;
});

// Danger it did not make: a bomb about to go off beside it, flames across
// its way to an item, somebody's remote-control bomb.
TEST_F(BotArena, LeavesTheReachOfABombAboutToGoOff) {
  draw({"####################",
        "#..................#",
        "#.################.#",
        "#..................#"});
  OBJECT* bot = addSlot(1, 5, BOT_NORMAL, 1, 0);
  OBJECT* other = addSlot(3, 10, -1, 3, 1);
  bombData(addTestBomb(other, 1, 7))->fuse = 60;  // its flames reach (1, 4) to (1, 10)
  matchTicks(200);
  EXPECT_TRUE(catches.empty()) << picture();
  const int column = botPlayerColumn(bot);
  EXPECT_TRUE(botPlayerRow(bot) != 1 || column < 4 || column > 10) << picture();
}

TEST_F(BotArena, WaitsForFlamesToGoOutBeforeCrossingTheirCells) {
  draw({"####################",
        "#..................#",
        "####################"});
  OBJECT* bot = addSlot(1, 2, BOT_NORMAL, 1, 0);
  OBJECT* other = addSlot(1, 18, -1, 2, 1);
  addItem(int16_t(12 * CELL_WIDTH), int16_t(1 * CELL_ROWS - 9), itemanim, ITEM_EXTRABOMB);
  bombData(addTestBomb(other, 1, 7))->fuse = 40;  // (1, 5) to (1, 9) burn from tick 39 to 105
  int passed = -1;
  for (int t = 0; t < 400 && catches.empty(); ++t) {
    matchTick();
    if (passed < 0 && botPlayerColumn(bot) > 9) passed = t;
  }
  EXPECT_TRUE(catches.empty()) << picture();
  EXPECT_EQ(playerData(bot)->maxbombs, 1) << "the item, picked up";
  EXPECT_GT(passed, 105) << "it crossed the flames' cells while they burnt";
}

TEST_F(BotArena, KeepsOutOfTheReachOfSomebodyElsesRemoteControlBomb) {
  draw({"####################",
        "#..................#",
        "####################"});
  OBJECT* other = addSlot(1, 9, -1, 3, 1);
  playerData(other)->bombtype = BOMB_REMOTE;
  press(other, INPUT_BOMB);  // on (1, 9): its flames would reach (1, 6) to (1, 12)
  other->x = botCentreX(botCell(1, 18));
  OBJECT* bot = addSlot(1, 2, BOT_NORMAL, 1, 0);
  addItem(int16_t(14 * CELL_WIDTH), int16_t(1 * CELL_ROWS - 9), itemanim, ITEM_EXTRABOMB);
  for (int t = 0; t < 300; ++t) {
    matchTick();
    const int column = botPlayerColumn(bot);
    ASSERT_TRUE(column < 6 || column > 12) << "tick " << t << "\n" << picture();
  }
  // Set off: it was out of the way.
  press(other, INPUT_IGNITE);
  matchTicks(80);
  EXPECT_TRUE(catches.empty());
}

}  // namespace
}  // namespace bottest

namespace bottest {
namespace {
TEST_F(BotArena, SetsOffARemoteBombOnlyOutOfTheWayOfItAndTheBombsItSetsOff) {
  draw({"####################",
        "#.....%.%.%...%....#",
        "#.#.#.#.#.#.#.#.#.##",
        "#...%....%.....%...#",
        "#.#.#.#.#.#.#.#.#.##",
        "#....%...%...%.....#",
        "####################"});
  for (int range = 1; range <= 3; ++range) {
    SCOPED_TRACE(range);
    TearDown();
    SetUp();
    draw({"####################",
          "#.....%.%.%...%....#",
          "#.#.#.#.#.#.#.#.#.##",
          "#...%....%.....%...#",
          "#.#.#.#.#.#.#.#.#.##",
          "#....%...%...%.....#",
          "####################"});
    OBJECT* bot = addSlot(3, 2, BOT_NORMAL, range, 3);
    playerData(bot)->bombtype = BOMB_REMOTE;
    int ignited = 0;
    for (int t = 0; t < 1500 && catches.empty(); ++t) {
      matchTick();
      ignited += (playerstate[0].playerinput & INPUT_IGNITE) != 0;
    }
    EXPECT_TRUE(catches.empty()) << picture();
    EXPECT_GT(ignited, 0);
  }
}
}  // namespace
}  // namespace bottest

namespace bottest {
namespace {

// A way out that an item shields: the bot picks the item up on the way,
// and then the arm runs on (it ended at the item), or reaches further (a
// bomb reads its owner's flame range when it goes off, and the item makes
// it longer). Here the nearest way out is a pocket down from (1, 1) that the
// bomb there leaves alone only with the item where it lies and the range
// the bot has now: the bot must flee right along row 1 instead, and pick a
// range item up once its bomb has gone off.
struct ITEMCASE {
  const char* what;
  int16_t item;
  int itemrow;        // on (itemrow, 1)
  int16_t range;      // the bot's flame range
  int16_t rangeafter;  // its range at the end (the item taken, or burnt)
};

class ItemOnTheWayOut : public BotArena, public testing::WithParamInterface<ITEMCASE> {};

TEST_P(ItemOnTheWayOut, FleesTheOtherWayAndTakesTheItemAfterTheBomb) {
  const ITEMCASE& c = GetParam();
  draw({"####################",
        "#......#############",
        "#.##################",
        "#.##################",
        "#.##################",
        "####################"});
  addItem(int16_t(1 * CELL_WIDTH), int16_t(c.itemrow * CELL_ROWS - 9), itemanim, c.item);
  OBJECT* bot = addSlot(1, 1, BOT_NORMAL, c.range, 1);
  addSlot(1, 3, -1, 1, 0);  // stands in its bomb's reach: a bomb at once
  int laid = 0;
  for (int t = 0; t < 400 && inRound(0); ++t) {
    const int16_t before = playerData(bot)->bombsout;
    matchTick();
    if (playerData(bot)->bombsout > before) ++laid;
  }
  EXPECT_GT(laid, 0) << picture();
  EXPECT_TRUE(inRound(0)) << "caught by its own flame at tick " << catches[0].tick << "\n" << picture();
  EXPECT_FALSE(inRound(1)) << "the other player, in its bomb's reach";
  EXPECT_EQ(playerData(bot)->flamerange, c.rangeafter) << picture();
}

const ITEMCASE itemcases[] = {
    // The range 2 bomb spares (4, 1), the range it has with the item not.
    {"flame", ITEM_FLAME, 4, 2, 3},
    {"mega_flame", ITEM_MEGAFLAME, 4, 2, 15},
    // The item on (3, 1) ends the range 4 arm down; taken, it does not.
    {"shielding_item", ITEM_EXTRABOMB, 3, 4, 4},
};

INSTANTIATE_TEST_SUITE_P(Items, ItemOnTheWayOut, testing::ValuesIn(itemcases),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace bottest
