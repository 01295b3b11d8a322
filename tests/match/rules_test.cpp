// A match's rules on the play tests' small arena: who a flame catches and
// whose flame it was, what a caught player still does, the end of a round,
// and sudden death's falling walls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/match/match.h"
#include "game/match/options.h"
#include "game/net/lockstep.h"
#include "tests/play/arena.h"

namespace {

using playtest::Arena;

class Rules : public Arena {
 protected:
  OBJECT* p1 = nullptr;
  OBJECT* p2 = nullptr;
  std::string lines;

  void SetUp() override {
    Arena::SetUp();
    // The arena's outer ring is wall, as every arena's is.
    for (int q = 0; q < MAP_WIDTH; ++q) wall(0, q), wall(1, q), wall(MAP_HEIGHT - 1, q);
    for (int r = 0; r < MAP_HEIGHT; ++r) wall(r, 0), wall(r, MAP_WIDTH - 1);
    matchoptions = MATCH_defaultOptions();
    matchoptions.active = 1;
    testing::internal::CaptureStdout();
    MATCH_createPlayers();
    MATCH_begin();
    MATCH_go();
    p1 = matchplayer[0];
    p2 = matchplayer[1];
  }
  void TearDown() override {
    // What the rules printed, and gtest's own messages, shown when it failed.
    const std::string out = output();
    testing::internal::GetCapturedStdout();
    if (HasFailure()) std::printf("%s", out.c_str());
    matchoptions = MATCH_defaultOptions();
    for (OBJECT*& p : matchplayer) p = nullptr;
    Arena::TearDown();
  }
  // The tick of a match: the objects' work, then the rules.
  void matchTick() {
    if (MATCH_worldRuns()) {
      MATCH_beginTick();
      tick();
      MATCH_endTick();
      settleClearedCells();
    } else {
      MATCH_frozenTick();
    }
  }
  void matchTicks(int n) {
    for (int i = 0; i < n; ++i) matchTick();
  }
  std::string output() {
    lines += testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    return lines;
  }
  static void place(OBJECT* p, int row, int column) {
    p->x = int16_t(column * 16);
    p->y = int16_t(row * 11 - 20 + 4);  // feet in the row
    p->image = &images[135];
  }
};

TEST_F(Rules, AFlameOnThePlayersCellCatchesItCreditedToItsPlayer) {
  place(p1, 4, 2);
  place(p2, 4, 3);  // beside p1's bomb: its flame reaches
  press(p1, INPUT_BOMB);  // a tick of its own, before the round's count
  EXPECT_EQ(live(OBJTYPE_BOMB), 1);
  hold(p2, DIR_RIGHT);  // p2 walks off; p1 stays on its bomb
  matchTicks(40);
  hold(p2, 0);
  matchTicks(59);
  EXPECT_EQ(playerData(p1)->caught, 0);
  matchTick();  // the fuse's 100th tick
  EXPECT_EQ(playerData(p1)->caught, 1);
  EXPECT_EQ(playerData(p2)->caught, 0);
  EXPECT_NE(output().find("round 1, tick 100: player 1 caught by player 1's flame\n"), std::string::npos);
  EXPECT_EQ(p1->animstart, caughtanim);

  // Caught: it goes nowhere, and the round waits for its animation.
  const int16_t x = p1->x;
  hold(p1, DIR_RIGHT);
  matchTicks(60);
  EXPECT_EQ(p1->x, x);
  EXPECT_EQ(matchphase, PHASE_PLAYING);
  matchTicks(15);
  EXPECT_EQ(p1->image, nullptr);
  EXPECT_EQ(matchphase, PHASE_WINS);
  EXPECT_EQ(roundwinner, 1);
  EXPECT_EQ(playerstate[1].counter, 1);
  EXPECT_NE(output().find(": player 2 wins (wins: 0 1)\n"), std::string::npos) << output();
}

TEST_F(Rules, AnothersFlameIsNamedAndTwoCaughtInOneTickIsADraw) {
  place(p1, 4, 2);
  place(p2, 4, 3);
  press(p1, INPUT_BOMB);
  matchTicks(100);
  EXPECT_EQ(playerData(p1)->caught, 1);
  EXPECT_EQ(playerData(p2)->caught, 1);
  const std::string out = output();
  EXPECT_NE(out.find("tick 100: player 1 caught by player 1's flame\n"), std::string::npos) << out;
  EXPECT_NE(out.find("tick 100: player 2 caught by player 1's flame\n"), std::string::npos) << out;
  matchTicks(80);
  EXPECT_EQ(matchphase, PHASE_WINS);
  EXPECT_EQ(roundwinner, -1);
  EXPECT_NE(output().find(": draw (wins: 0 0)\n"), std::string::npos) << output();
}

TEST_F(Rules, ACaughtPlayersRemoteBombsGoOffAtOnce) {
  place(p1, 4, 2);
  place(p2, 10, 10);
  playerData(p2)->bombtype = BOMB_REMOTE;
  playerData(p2)->maxbombs = 2;
  press(p2, INPUT_BOMB);
  hold(p2, DIR_LEFT);
  matchTicks(20);
  hold(p2, 0);
  press(p2, INPUT_BOMB);
  ASSERT_EQ(live(OBJTYPE_BOMB), 2);
  // p1's own bomb catches p1 ... and p2 walks into a flame of it.
  place(p2, 4, 3);
  press(p1, INPUT_BOMB);
  matchTicks(100);
  EXPECT_EQ(playerData(p2)->caught, 1);
  EXPECT_EQ(playerData(p2)->remotefirst, nullptr);
  EXPECT_EQ(playerData(p2)->bombsout, 0) << "p2's two remote bombs went off with it";
  EXPECT_EQ(live(OBJTYPE_BOMB), 0);
}

TEST_F(Rules, APlayerWhoseStationLeftIsCaughtAndStaysOutOfTheRoundsToCome) {
  place(p1, 4, 2);
  place(p2, 10, 10);
  playerData(p2)->bombtype = BOMB_REMOTE;
  press(p2, INPUT_BOMB);
  hold(p2, DIR_LEFT);
  matchTicks(48);
  hold(p2, 0);
  ASSERT_EQ(live(OBJTYPE_BOMB), 1);
  LOCKSTEP_findPlayers();
  MATCH_playerLeft(1);
  EXPECT_EQ(playerData(p2)->caught, 1);
  EXPECT_NE(output().find(": player 2 caught by leaving the game\n"), std::string::npos) << output();
  matchTick();
  EXPECT_EQ(live(OBJTYPE_BOMB), 0) << "its remote-control bomb went off at once";
  EXPECT_EQ(playerData(p2)->bombsout, 0);
  matchTicks(80);
  ASSERT_EQ(matchphase, PHASE_WINS);
  EXPECT_EQ(roundwinner, 0);
  matchTicks(MATCH_WINSTICKS + 1);
  ASSERT_EQ(matchphase, PHASE_SETUP);
  // The next round draws its arena: blank tiles, into a scene with room for
  // the raised parts of the top row.
  static uint8_t blank[64 * CELL_WIDTH];
  static uint8_t room[OSB_PLANE + 64 * osbwidth];
  for (TILE& t : tiles) {
    t.gfx = blank;
    t.stride = CELL_WIDTH;
  }
  osb = room + 32 * osbwidth;
  MATCH_frame();
  EXPECT_EQ(matchround, 2);
  EXPECT_NE(matchplayer[0], nullptr);
  EXPECT_EQ(matchplayer[1], nullptr) << "not made again";
  EXPECT_EQ(live(OBJTYPE_PLAYER), 1);
  char wins[64];
  MATCH_winsText(wins, sizeof wins);
  EXPECT_STREQ(wins, "(wins: 1 0)") << "its wins still count";
}

TEST_F(Rules, SuddenDeathsWallsFallRingByRing) {
  matchoptions.time = 30;
  place(p1, 2, 1);  // the first cell of the outer ring
  place(p2, 8, 9);
  roundtick = 30 * MATCH_TICKSPERSECOND - 1;
  // an item and a bomb in the second cell
  addItem(32, 12, itemanim, ITEM_EXTRABOMB);
  matchTick();
  EXPECT_NE(output().find(": sudden death\n"), std::string::npos) << output();
  EXPECT_EQ(suddendeath, 1);
  matchTicks(10);
  EXPECT_EQ(cell(2, 1), TILE_SOLIDWALL);
  EXPECT_EQ(playerData(p1)->caught, 1);
  EXPECT_NE(output().find(": player 1 caught by a falling wall\n"), std::string::npos) << output();
  matchTicks(10);
  EXPECT_EQ(cell(2, 2), TILE_SOLIDWALL);
  EXPECT_EQ(live(OBJTYPE_ITEM), 0) << "the item under the wall is lost";
  EXPECT_EQ(playerData(p2)->caught, 0);
}

}  // namespace
