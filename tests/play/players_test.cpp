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

// A player the game loses (its station left a network game): caught, then
// gone from the arena; its remote-control bombs go off in the next tick, its
// other bombs in their time, still counted against it; it moves and picks up
// nothing more, and the other player plays on.
TEST_F(Players, ALostPlayerIsCaughtThenGoneAndItsBombsGoOffAsTheirs) {
  OBJECT* stays = addTestPlayer(32, 26, 0);
  OBJECT* lost = addTestPlayer(160, 92, 1);
  PLAYERDATA* d = playerData(lost);
  d->flamerange = 1;  // the bombs lie three cells apart: no flame reaches another
  d->bombtype = BOMB_REMOTE;
  press(lost, INPUT_BOMB);
  hold(lost, DIR_LEFT);
  ticks(48);
  hold(lost, 0);
  press(lost, INPUT_BOMB);
  d->bombtype = BOMB_NORMAL;
  hold(lost, DIR_LEFT);
  ticks(48);
  hold(lost, 0);
  press(lost, INPUT_BOMB);
  hold(lost, DIR_LEFT);
  ticks(48);
  ASSERT_EQ(live(OBJTYPE_BOMB), 3);
  ASSERT_EQ(d->bombsout, 3);
  OBJECT* normal = nullptr;
  for (int n = 0; n <= highestobjnr; ++n)
    if (objlist[n] && objlist[n]->type == OBJTYPE_BOMB && bombData(objlist[n])->bombtype == BOMB_NORMAL)
      normal = objlist[n];
  ASSERT_NE(normal, nullptr);
  const int16_t fuse = bombData(normal)->fuse;

  losePlayer(lost);
  setOffRemoteBombs(lost);
  EXPECT_EQ(d->caught, 1);
  EXPECT_EQ(lost->animstart, caughtanim);
  hold(lost, DIR_RIGHT | INPUT_BOMB);
  hold(stays, DIR_DOWN);
  const int16_t x = lost->x, y = lost->y, stayy = stays->y;
  tick();
  EXPECT_EQ(d->remotefirst, nullptr) << "both remote-control bombs went off at once";
  EXPECT_EQ(live(OBJTYPE_BOMB), 1);
  EXPECT_GT(live(OBJTYPE_FLAME), 0);
  EXPECT_EQ(d->bombsout, 1);
  EXPECT_EQ(bombData(normal)->fuse, fuse - 1) << "the normal bomb keeps its time";
  EXPECT_EQ(stays->y, stayy + 1);

  // An item under it stays where it is.
  OBJECT* item = &objects[addItem(lost->x, int16_t(lost->y + 9), itemanim, ITEM_EXTRABOMB)];
  ticks(fuse);
  EXPECT_EQ(lost->x, x);
  EXPECT_EQ(lost->y, y);
  EXPECT_EQ(d->bombsout, 0) << "its last bomb went off as its own";
  EXPECT_EQ(live(OBJTYPE_BOMB), 0);
  EXPECT_FALSE(item->flags & OBJF_REMOVED);
  EXPECT_EQ(d->maxbombs, 30);
  // About a second of the caught animation, then it is no longer drawn.
  ticks(80 - fuse);
  EXPECT_EQ(lost->image, nullptr);
  EXPECT_EQ(lost->anim, nullptr);
  EXPECT_FALSE(lost->flags & OBJF_REMOVED) << "the object stays for what points at it";
}

}  // namespace
}  // namespace playtest
