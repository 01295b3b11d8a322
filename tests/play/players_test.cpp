// The players at start-up: positions, control sets, and the start values of
// the build (these tests link the main build's: 30 bombs, range 15, pushing).
#include "tests/play/arena.h"

namespace playtest {
namespace {

using Players = Arena;

TEST_F(Players, OnePlayerStandsAt32And26WithControlSet0) {
  numplayers = 1;
  numlocal = 1;
  initAllPlayers();
  ASSERT_NE(player1, nullptr);
  // With one player the second pointer must stay null, so code that asks for player 2 can test the
  // pointer.
  EXPECT_EQ(player2, nullptr);
  EXPECT_EQ(playerstate[0].object, player1);
  EXPECT_EQ(firstlocal, 0);
  EXPECT_EQ(player1->x, 32);
  EXPECT_EQ(player1->y, 26);
  EXPECT_EQ(player1->image, &images[0]);
  EXPECT_EQ(player1->flags, OBJF_PASSABLE | OBJF_DRAWLAST | OBJF_FIREPROOF);
  EXPECT_EQ(player1->facing, DIR_DOWN);
  EXPECT_EQ(player1->footdepth, 10);
  EXPECT_EQ(player1->blockdepth, 6);
  const PLAYERDATA* d = playerData(player1);
  EXPECT_EQ(d->playernr, 0);
  EXPECT_EQ(d->keyset, 0);
  EXPECT_EQ(d->control, PLAYER_LOCAL);
  EXPECT_EQ(d->bombtype, BOMB_NORMAL);
  EXPECT_EQ(d->bombsout, 0);
  EXPECT_EQ(d->remotefirst, nullptr);
  EXPECT_EQ(d->chain, 0);
}

TEST_F(Players, TwoAtOneMachineTakeControlSets0And1InPlayerOrder) {
  numplayers = 2;
  numlocal = 2;
  initAllPlayers();
  // Both counts go back to 1 before the checks, because a failing ASSERT leaves the test at once
  // and would skip a reset placed after it.
  numplayers = numlocal = 1;
  ASSERT_NE(player1, nullptr);
  ASSERT_NE(player2, nullptr);
  EXPECT_EQ(firstlocal, 0);
  EXPECT_EQ(player1->x, 32);
  // Two players start at y 28, where a lone player stands at 26, so the start place depends on the
  // number of players.
  EXPECT_EQ(player1->y, 28);
  EXPECT_EQ(player2->x, 272);
  EXPECT_EQ(player2->y, 28);
  EXPECT_EQ(playerData(player1)->playernr, 0);
  EXPECT_EQ(playerData(player1)->keyset, 0);
  EXPECT_EQ(playerData(player2)->playernr, 1);
  EXPECT_EQ(playerData(player2)->keyset, 1);
  // The two players are the only objects that initAllPlayers leaves in the table.
  EXPECT_EQ(nrofobjects, 2);
}

TEST_F(Players, ANewPlayerStartsWithTheBuildsValues) {
  OBJECT* p = addTestPlayer(32, 26);
  EXPECT_EQ(playerData(p)->maxbombs, 30);
  EXPECT_EQ(playerData(p)->flamerange, 15);
  EXPECT_EQ(playerData(p)->canpush, 1);
}

TEST_F(Players, InitPlayerStateResetsTheScore) {
  // Values other than 0 go in first, since a score that was 0 already could not show a reset.
  playerstate[0].score = 1234;
  playerstate[0].counter = 7;
  PLAYERSTATE* s = initPlayerState(0);
  EXPECT_EQ(s, &playerstate[0]);
  EXPECT_EQ(s->score, 0);
  // The state is not simply cleared: reserved must be 3 while the score and the counter are 0.
  EXPECT_EQ(s->reserved, 3);
  EXPECT_EQ(s->counter, 0);
}

}  // namespace
}  // namespace playtest
