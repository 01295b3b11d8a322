// Explosions: the four arms and what stops them, the end segments, walls
// crumbling, chains and their crediting, and the explosion map.
#include <string>

#include "tests/play/arena.h"

namespace playtest {
namespace {

// A bomb on cell (8, 10): x 160, y 82; its flames: the centre at (160, 79),
// up at y 68 - 11i, down at y 93 + 11i, left at x 144 - 16i and right at
// x 176 + 16i, both at y 79.
class Explosions : public Arena {
 protected:
  OBJECT* p = nullptr;
  OBJECT* b = nullptr;
  void SetUp() override {
    Arena::SetUp();
    p = addTestPlayer(16, 16);
    playerData(p)->flamerange = 3;
    b = addTestBomb(p, 8, 10);
  }
  void goOff() {
    sortList();
    explode(b, p);
  }
  OBJECT* flameAt(int x, int y) const { return findAt(OBJTYPE_FLAME, x, y); }
};

TEST_F(Explosions, AFullExplosionHasACentreAndFourFullArmsWithEndSegments) {
  goOff();
  EXPECT_EQ(live(OBJTYPE_FLAME), 13);
  struct Expect {
    int x, y, kind;
  };
  using K = sheetlayout::FLAMEKIND;
  const Expect flames[] = {
      {160, 79, K::FLAME_CENTRE},
      {160, 68, K::FLAME_UP_A},      {160, 57, K::FLAME_UP_B},      {160, 46, K::FLAME_UP_END},
      {160, 93, K::FLAME_DOWN_A},    {160, 104, K::FLAME_DOWN_B},   {160, 115, K::FLAME_DOWN_END},
      {144, 79, K::FLAME_LEFT_A},    {128, 79, K::FLAME_LEFT_B},    {112, 79, K::FLAME_LEFT_END},
      {176, 79, K::FLAME_RIGHT_A},   {192, 79, K::FLAME_RIGHT_B},   {208, 79, K::FLAME_RIGHT_END},
  };
  for (const Expect& e : flames) {
    SCOPED_TRACE(testing::Message() << "flame at " << e.x << ", " << e.y);
    OBJECT* f = flameAt(e.x, e.y);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->anim, flameanims[e.kind]);
    EXPECT_EQ(f->owner, p);
    EXPECT_EQ(f->flags, OBJF_FIREPROOF);
    const bool sideways = e.kind >= K::FLAME_LEFT_A;
    EXPECT_EQ(f->lighttype, sideways ? 2 : 1);
    EXPECT_EQ(f->lightanim, sideways ? vflamelightanim : hflamelightanim);
  }
}

TEST_F(Explosions, RangeOneArmsAreEndSegmentsAndRangeZeroIsTheCentreOnly) {
  playerData(p)->flamerange = 1;
  goOff();
  EXPECT_EQ(live(OBJTYPE_FLAME), 5);
  EXPECT_EQ(flameAt(160, 68)->anim, flameanims[sheetlayout::FLAME_UP_END]);
  EXPECT_EQ(flameAt(208 - 32, 79)->anim, flameanims[sheetlayout::FLAME_RIGHT_END]);

  freeAllObjects();
  resetObjectTable();
  player1 = nullptr;
  p = addTestPlayer(16, 16);
  playerData(p)->flamerange = 0;
  b = addTestBomb(p, 8, 10);
  goOff();
  EXPECT_EQ(live(OBJTYPE_FLAME), 1);
}

TEST_F(Explosions, TheRangeIsTheOwnersWhenTheBombGoesOff) {
  playerData(p)->flamerange = 5;
  goOff();
  EXPECT_EQ(live(OBJTYPE_FLAME), 21);
}

TEST_F(Explosions, ARaisedCellStopsAnArmWithoutAnEndSegment) {
  wall(6, 10);          // two cells up
  wall(8, 11);          // right next to the bomb
  goOff();
  EXPECT_EQ(flameAt(160, 68)->anim, flameanims[sheetlayout::FLAME_UP_A]);
  EXPECT_EQ(flameAt(160, 57), nullptr);
  EXPECT_EQ(flameAt(176, 79), nullptr);
  EXPECT_EQ(live(OBJTYPE_FLAME), 1 + 1 + 3 + 3);
  EXPECT_EQ(live(OBJTYPE_CRUMBLE), 0);
}

TEST_F(Explosions, ADestructibleWallCrumblesAndEndsTheArm) {
  wall(8, 12, CRUMBLY);
  goOff();
  EXPECT_EQ(flameAt(176, 79)->anim, flameanims[sheetlayout::FLAME_RIGHT_A]);
  EXPECT_EQ(flameAt(192, 79), nullptr);
  OBJECT* c = findAt(OBJTYPE_CRUMBLE, 192, 78);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->anim, crumbleanim);
  ASSERT_EQ(nrofcellupdates, 1);
  EXPECT_EQ(cellupdates[0].kind, CELLUPDATE_CLEAR);
  EXPECT_EQ(cellupdates[0].cell, &map[8 * MAP_WIDTH + 12]);
  EXPECT_EQ(cellupdates[0].pos, osb + 88 * osbwidth + 192);  // the cell's top left pixel

  // Until the cell has been redrawn as floor, a second explosion crumbles it again.
  sortList();
  explode(b, p);
  EXPECT_EQ(live(OBJTYPE_CRUMBLE), 2);
}

TEST_F(Explosions, CrumbleObjectsSitWhereEachArmLeavesThem) {
  wall(6, 10, CRUMBLY);  // up, second cell: segment y would be 57
  wall(9, 10, CRUMBLY);  // down, first cell: segment y would be 93
  wall(8, 9, CRUMBLY);   // left, first cell: segment x would be 144
  goOff();
  EXPECT_NE(findAt(OBJTYPE_CRUMBLE, 160, 56), nullptr);
  EXPECT_NE(findAt(OBJTYPE_CRUMBLE, 160, 89), nullptr);
  EXPECT_NE(findAt(OBJTYPE_CRUMBLE, 144, 78), nullptr);
  ASSERT_EQ(nrofcellupdates, 3);
  EXPECT_EQ(cellupdates[0].pos, osb + 66 * osbwidth + 160);
  EXPECT_EQ(cellupdates[1].pos, osb + 99 * osbwidth + 160);
  EXPECT_EQ(cellupdates[2].pos, osb + 88 * osbwidth + 144);
}

struct FuseCase {
  int16_t before;
  int16_t after;
  bool credited;
};

TEST_F(Explosions, ABombInAnArmGoesOff8TicksLaterUnlessItIsDueSooner) {
  const FuseCase cases[] = {{100, 8, true}, {-1, 8, true}, {9, 8, true}, {8, 8, false}, {5, 5, false}, {1, 1, false}};
  OBJECT* q = addTestPlayer(300, 16, 1, 1);
  for (const FuseCase& c : cases) {
    SCOPED_TRACE(c.before);
    OBJECT* other = addTestBomb(q, 6, 10);  // the up arm's second cell
    bombData(other)->fuse = c.before;
    goOff();
    EXPECT_EQ(bombData(other)->fuse, c.after);
    EXPECT_EQ(bombData(other)->igniter, c.credited ? p : nullptr);
    // The arm ends at the bomb: nothing on its cell or beyond.
    EXPECT_NE(flameAt(160, 68), nullptr);
    EXPECT_EQ(flameAt(160, 57), nullptr);
    EXPECT_EQ(flameAt(160, 46), nullptr);
    removeObjectFromList(other);
    for (int n = 0; n <= highestobjnr; ++n)
      if (objlist[n] && objlist[n]->type == OBJTYPE_FLAME) removeObjectFromList(objlist[n]);
    handleObjectRemoveList();
    removenr = 0;
  }
}

TEST_F(Explosions, ItemsAreDestroyedAndBlocksDamagedAndTheArmEnds) {
  // An item on the right arm's first cell, a block on the left arm's second.
  OBJECT* item = &objects[addItem(176, 72, itemanim, ITEM_FLAME)];
  OBJECT* block = &objects[addBlock(128, 88)];
  goOff();
  EXPECT_TRUE(item->flags & OBJF_REMOVED);
  EXPECT_EQ(flameAt(176, 79), nullptr);
  EXPECT_EQ(static_cast<BLOCKDATA*>(block->data)->state, 1);
  EXPECT_NE(flameAt(144, 79), nullptr);
  EXPECT_EQ(flameAt(128, 79), nullptr);

  // Twice hit, the block breaks and becomes rubble the flames pass.
  sortList();
  explode(b, p);
  EXPECT_EQ(static_cast<BLOCKDATA*>(block->data)->state, 2);
  processBlock(block);
  sortList();
  explode(b, p);
  EXPECT_EQ(static_cast<BLOCKDATA*>(block->data)->state, 2);
  EXPECT_NE(flameAt(112, 79), nullptr);
}

TEST_F(Explosions, PlayersAndTheWalkerDoNotStopAnArm) {
  // Feet on the right arm's first and second cells and the left arm's first.
  addTestPlayer(176, 72, 1, 1);
  p->x = 192;
  p->y = 72;
  addWalker(144, 72, nullptr);
  goOff();
  EXPECT_EQ(live(OBJTYPE_FLAME), 13);
}

TEST_F(Explosions, AChainOfTwoBombsIsCreditedToTheFirstBombsPlayer) {
  // The first bomb goes off by its fuse next tick and sets the fuse of the
  // second, a cell to its right, to 8; the second comes later in the list
  // and counts one tick of it at once.
  OBJECT* second = addTestBomb(p, 8, 11);
  bombData(b)->fuse = 1;
  PLAYERDATA* d = playerData(p);
  tick();
  EXPECT_TRUE(b->flags & OBJF_REMOVED);
  EXPECT_EQ(bombData(second)->fuse, 7);
  EXPECT_EQ(bombData(second)->igniter, p);
  EXPECT_EQ(d->chain, 1);
  ticks(6);
  EXPECT_FALSE(second->flags & OBJF_REMOVED);
  tick();
  EXPECT_TRUE(second->flags & OBJF_REMOVED);
  EXPECT_EQ(d->chain, 2);
  EXPECT_EQ(d->bombsout, 0);
  // 30 ticks without another bomb end the chain and hand it to the counter.
  ticks(29);
  EXPECT_EQ(d->chain, 2);
  tick();
  EXPECT_EQ(d->chain, 0);
  EXPECT_EQ(d->showtimer, 100);
  // The next tick scores it, once; 100 ticks later the counter is free.
  EXPECT_EQ(playerstate[0].score, 0);
  tick();
  EXPECT_EQ(playerstate[0].score, 500);
  ticks(99);
  EXPECT_EQ(d->showtimer, 0);
  EXPECT_EQ(playerstate[0].score, 500);
  // A later chain is scored as well.
  OBJECT* third = addTestBomb(p, 8, 10);
  addTestBomb(p, 8, 11);
  bombData(third)->fuse = 1;
  ticks(8 + 30 + 1);
  EXPECT_EQ(d->showtimer, 99);
  EXPECT_EQ(playerstate[0].score, 1000);
}

TEST_F(Explosions, AnotherPlayersBombSetOffByAFlameCountsForTheFlamesPlayer) {
  OBJECT* q = addTestPlayer(300, 16, 1, 1);
  OBJECT* theirs = addTestBomb(q, 8, 11);
  bombData(b)->fuse = 1;
  ticks(9);
  EXPECT_TRUE(theirs->flags & OBJF_REMOVED);
  EXPECT_EQ(playerData(p)->chain, 2);
  EXPECT_EQ(playerData(q)->chain, 0);
  EXPECT_EQ(playerData(q)->bombsout, 0);
  EXPECT_EQ(playerData(p)->bombsout, 0);
}

TEST_F(Explosions, ABombDueSoonerKeepsItsOwnTimeAndOwner) {
  OBJECT* q = addTestPlayer(300, 16, 1, 1);
  OBJECT* theirs = addTestBomb(q, 8, 11);
  bombData(b)->fuse = 1;
  bombData(theirs)->fuse = 6;
  ticks(5);
  EXPECT_FALSE(theirs->flags & OBJF_REMOVED);
  tick();
  EXPECT_TRUE(theirs->flags & OBJF_REMOVED);
  EXPECT_EQ(playerData(p)->chain, 1);
  EXPECT_EQ(playerData(q)->chain, 1);
}

struct CreditCase {
  const char* what;
  int16_t bombtype;
  bool byflame;  // another player's flame reached it (igniter set)
  bool bykey;    // its owner pressed the ignite key
  int16_t chainp, chainq;
  bool flamesq;  // its own flames are credited to the other player
};

TEST_F(Explosions, WhoABombAndItsFlamesAreCreditedTo) {
  // A normal bomb's flames always carry its owner, whoever set it off; a
  // remote-control bomb's carry whoever set it off.
  const CreditCase cases[] = {
      {"normal, its own fuse", BOMB_NORMAL, false, false, 1, 0, false},
      {"normal, another's flame", BOMB_NORMAL, true, false, 0, 1, false},
      {"remote, the ignite key", BOMB_REMOTE, false, true, 1, 0, false},
      {"remote, another's flame", BOMB_REMOTE, true, false, 0, 1, true},
      {"remote, its own long fuse", BOMB_REMOTE, false, false, 1, 0, false},
  };
  OBJECT* q = addTestPlayer(300, 16, 1, 1);
  removeObjectFromList(b);
  playerData(p)->bombsout = 0;
  for (const CreditCase& c : cases) {
    SCOPED_TRACE(c.what);
    OBJECT* bomb = nullptr;
    if (c.bombtype == BOMB_REMOTE) {
      bomb = &objects[addRemoteBomb(p, bombX(10), bombY(8), &images[60])];
      ++playerData(p)->bombsout;
    } else {
      bomb = addTestBomb(p, 8, 10);
    }
    if (c.byflame) bombData(bomb)->igniter = q;
    if (c.bykey) {
      press(p, INPUT_IGNITE);
    } else {
      bombData(bomb)->fuse = 1;
      tick();
    }
    EXPECT_TRUE(bomb->flags & OBJF_REMOVED);
    EXPECT_EQ(playerData(p)->chain, c.chainp);
    EXPECT_EQ(playerData(q)->chain, c.chainq);
    EXPECT_EQ(playerData(p)->bombsout, 0);
    EXPECT_EQ(playerData(p)->remotefirst, nullptr);
    OBJECT* centre = flameAt(160, 79);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->owner, c.flamesq ? q : p);
    EXPECT_EQ(flameAt(208, 79)->owner, centre->owner);

    for (int n = 0; n <= highestobjnr; ++n)
      if (objlist[n] && objlist[n]->type == OBJTYPE_FLAME) removeObjectFromList(objlist[n]);
    handleObjectRemoveList();
    for (OBJECT* player : {p, q}) playerData(player)->chain = playerData(player)->chaintimer = 0;
  }
}

TEST_F(Explosions, FlamesLive66TicksThenRemoveThemselves) {
  bombData(b)->fuse = 1;
  tick();
  const int flames = live(OBJTYPE_FLAME);
  EXPECT_EQ(flames, 13);
  ticks(65);
  EXPECT_EQ(live(OBJTYPE_FLAME), 13);
  tick();
  EXPECT_EQ(live(OBJTYPE_FLAME), 0);
}

TEST_F(Explosions, TheMapCountsTheCellsEachTickingBombReaches) {
  OBJECT* q = addTestPlayer(300, 16, 1, 1);
  playerData(q)->flamerange = 1;
  OBJECT* second = addTestBomb(q, 8, 7);
  wall(8, 12);           // the first bomb's right arm stops at it
  wall(5, 10, CRUMBLY);  // its up arm at the wall
  buildExplosionMap(sortList());
  auto at = [&](int row, int column) { return int(explosion_map[row * MAP_WIDTH + column]); };
  EXPECT_EQ(at(8, 10), 1);
  EXPECT_EQ(at(8, 11), 1);
  EXPECT_EQ(at(8, 12), 0);
  EXPECT_EQ(at(8, 13), 0);
  EXPECT_EQ(at(7, 10), 1);
  EXPECT_EQ(at(6, 10), 1);
  EXPECT_EQ(at(5, 10), 0);
  EXPECT_EQ(at(11, 10), 1);
  EXPECT_EQ(at(12, 10), 0);
  // Where the two bombs reach the same cell it counts twice.
  EXPECT_EQ(at(8, 9), 1);
  EXPECT_EQ(at(8, 8), 2);
  EXPECT_EQ(at(8, 7), 2);
  EXPECT_EQ(at(8, 6), 1);
  EXPECT_EQ(at(8, 5), 0);
  EXPECT_EQ(at(7, 7), 1);
  int total = 0;
  for (int n = 0; n < EXPLOSIONMAP_SIZE; ++n) total += explosion_map[n];
  EXPECT_EQ(total, (1 + 2 + 3 + 3 + 1) + (1 + 4));

  // A bomb already set off and waiting for removal still counts; objects do not stop the count.
  second->flags |= OBJF_REMOVED;
  addItem(144, 72, itemanim, ITEM_FLAME);
  buildExplosionMap(sortList());
  EXPECT_EQ(at(8, 7), 2);
  EXPECT_EQ(at(8, 8), 2);
}

TEST_F(Explosions, DumpExplosionMapPrintsNineteenRows) {
  buildExplosionMap(sortList());
  testing::internal::CaptureStdout();
  dumpExplosionMap();
  pc::flush();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("explosion_map:\n", 0), 0u);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 20);
  // Row 8 holds the bomb's cell and its arms: columns 7 to 13 count 1.
  const size_t row8 = out.find('\n') + 1 + 8 * 41;
  EXPECT_EQ(out.substr(row8, 40), " 0 0 0 0 0 0 0 1 1 1 1 1 1 1 0 0 0 0 0 0");
}

}  // namespace
}  // namespace playtest
