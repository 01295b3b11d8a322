// A full object table in play: what cannot get a number is left out, and the
// game goes on.
#include "tests/play/arena.h"

namespace playtest {
namespace {

class FullTable : public Arena {
 protected:
  OBJECT* p = nullptr;
  void SetUp() override {
    Arena::SetUp();
    p = addTestPlayer(16, 16);
    playerData(p)->flamerange = 3;
  }
  // Flames in the top left corner take every free number.
  void fill() {
    while (addFlame(0, 0, flameanims[0], hflamelightanim, p, 1) >= 0) {
    }
    ASSERT_EQ(nrofobjects, MAXOBJECTS);
  }
};

TEST_F(FullTable, ABombThatFindsNoNumberIsNotLaidNorCounted) {
  fill();
  PLAYERDATA* d = playerData(p);
  for (int16_t type : {BOMB_NORMAL, BOMB_REMOTE, BOMB_WATCH}) {
    d->bombtype = type;
    press(p, INPUT_BOMB);
    EXPECT_EQ(d->bombsout, 0);
    EXPECT_EQ(d->remotefirst, nullptr);
    EXPECT_EQ(live(OBJTYPE_BOMB), 0);
  }
}

TEST_F(FullTable, AnExplosionLeavesOutWhatFindsNoNumberButStillActs) {
  OBJECT* b = addTestBomb(p, 8, 10);
  OBJECT* other = addTestBomb(p, 8, 12);  // the right arm's second cell
  OBJECT* item = &objects[addItem(144, 72, itemanim, ITEM_FLAME)];  // the left arm's first
  wall(6, 10, CRUMBLY);  // up, second cell
  fill();
  sortList();
  explode(b, p);
  EXPECT_EQ(nrofobjects, MAXOBJECTS);
  EXPECT_EQ(bombData(other)->fuse, 8);
  EXPECT_TRUE(item->flags & OBJF_REMOVED);
  // The wall still turns to floor, only without a crumble object (nor an item).
  EXPECT_EQ(nrofcellupdates, 1);
  EXPECT_EQ(live(OBJTYPE_CRUMBLE), 0);
}

TEST_F(FullTable, ACrumbleObjectThatFindsNoNumberForItsItemGoesAnyway) {
  OBJECT* crumble = &objects[addAnimObject(96, 56, nullptr, OBJTYPE_CRUMBLE, 0)];
  fill();
  processCrumble(crumble);
  EXPECT_TRUE(crumble->flags & OBJF_REMOVED);
  EXPECT_EQ(live(OBJTYPE_ITEM), 0);
}

TEST_F(FullTable, TheGameGoesOnAndTheFlamesMakeRoomAgain) {
  // Bombs laid on every free cell of a row go off together in a chain
  // while the table is full of flames.
  for (int c = 2; c < 18; c += 2) addTestBomb(p, 10, c);
  fill();
  bombData(&objects[1])->fuse = 1;
  int16_t longest = 0;
  for (int i = 0; i < 200; ++i) {
    tick();
    ASSERT_LE(nrofobjects, MAXOBJECTS);
    longest = std::max(longest, playerData(p)->chain);
  }
  EXPECT_EQ(live(OBJTYPE_BOMB), 0);
  EXPECT_EQ(playerData(p)->bombsout, 0);
  EXPECT_EQ(longest, 8);
  // Every flame has burnt out; the player is all that is left.
  EXPECT_EQ(nrofobjects, 1);

  // And there is room to play again.
  press(p, INPUT_BOMB);
  EXPECT_EQ(playerData(p)->bombsout, 1);
  EXPECT_EQ(live(OBJTYPE_BOMB), 1);
}

}  // namespace
}  // namespace playtest
