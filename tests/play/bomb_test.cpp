// Bombs: snapping to the cell, the three kinds, the remote-control list,
// fuses, pushing with the 10-tick threshold, and the soak's rule that a bomb
// moves only by a push.
#include <string>
#include <vector>

#include "tests/e2e/soakrules.h"
#include "tests/play/arena.h"

namespace playtest {
namespace {

using Bombs = Arena;

struct SnapCase {
  int16_t x, y;    // the player, image 135 (25 high)
  int16_t bx, by;  // where its bomb lies
};

TEST_F(Bombs, ALaidBombSnapsToTheCellUnderThePlayersFeet) {
  // x to the nearest multiple of 16 (8 rounds up); y + 25 - 16 to the
  // nearest multiple of 11 (remainder 6 rounds up), plus 5.
  const SnapCase cases[] = {
      {32, 30, 48 - 16, 49}, {39, 30, 32, 49}, {40, 30, 48, 49}, {47, 30, 48, 49}, {48, 30, 48, 49},
      {32, 29, 32, 38},      {32, 24, 32, 38}, {32, 35, 32, 49}, {32, 40, 32, 49}, {32, 41, 32, 60},
  };
  OBJECT* p = addTestPlayer(0, 0);
  for (const SnapCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "player at " << c.x << ", " << c.y);
    p->x = c.x;
    p->y = c.y;
    int16_t n = layBomb(p);
    ASSERT_GE(n, 0);
    EXPECT_EQ(objects[n].x, c.bx);
    EXPECT_EQ(objects[n].y, c.by);
  }
}

TEST_F(Bombs, TheThreeKindsStartAsTheirTypeSays) {
  OBJECT* p = addTestPlayer(200, 80);
  PLAYERDATA* d = playerData(p);
  struct Kind {
    int16_t bombtype;
    int imagenr;
    const ANIM* anim;
    const ANIM* light;
    int16_t fuse;
  };
  const Kind kinds[] = {{BOMB_NORMAL, 1, bombanim, bomblightanim, 100},
                        {BOMB_REMOTE, 60, remotebombanim, nullptr, 3000},
                        {BOMB_WATCH, 69, nullptr, nullptr, -1}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.bombtype);
    d->bombtype = k.bombtype;
    OBJECT* b = &objects[layBomb(p)];
    EXPECT_EQ(b->type, OBJTYPE_BOMB);
    EXPECT_EQ(b->flags, 0);
    EXPECT_EQ(b->image, &images[k.imagenr]);
    EXPECT_EQ(b->anim, k.anim);
    EXPECT_EQ(b->lightanim, k.light);
    EXPECT_EQ(bombData(b)->fuse, k.fuse);
    EXPECT_EQ(bombData(b)->bombtype, k.bombtype);
    EXPECT_EQ(bombData(b)->owner, p);
    EXPECT_EQ(b->footdepth, 10);
    EXPECT_EQ(b->blockdepth, 7);
  }
}

TEST_F(Bombs, TheBombKeyLaysUpToMaxbombs) {
  OBJECT* p = addTestPlayer(200, 80);
  PLAYERDATA* d = playerData(p);
  d->maxbombs = 2;
  press(p, INPUT_BOMB);
  press(p, INPUT_BOMB);
  press(p, INPUT_BOMB);
  EXPECT_EQ(d->bombsout, 2);
  EXPECT_EQ(live(OBJTYPE_BOMB), 2);
}

TEST_F(Bombs, ANormalBombGoesOff100TicksAfterItWasLaid) {
  OBJECT* p = addTestPlayer(200, 80);
  press(p, INPUT_BOMB);
  ASSERT_EQ(live(OBJTYPE_BOMB), 1);
  ticks(99);
  EXPECT_EQ(live(OBJTYPE_BOMB), 1);
  EXPECT_EQ(live(OBJTYPE_FLAME), 0);
  tick();
  EXPECT_EQ(live(OBJTYPE_BOMB), 0);
  EXPECT_GT(live(OBJTYPE_FLAME), 0);
  EXPECT_EQ(playerData(p)->bombsout, 0);
  EXPECT_EQ(playerData(p)->chain, 1);
}

TEST_F(Bombs, RemoteBombsGoOffOldestFirstAndLeaveTheListLinked) {
  OBJECT* p = addTestPlayer(200, 80);
  PLAYERDATA* d = playerData(p);
  d->bombtype = BOMB_REMOTE;
  // Four bombs in four different rows and columns, so that no flame arm
  // reaches another.
  OBJECT* b[4];
  const int16_t xs[4] = {32, 96, 160, 224};
  const int16_t ys[4] = {20, 60, 100, 140};
  for (int i = 0; i < 4; ++i) {
    p->x = xs[i];
    p->y = ys[i];
    b[i] = &objects[layBomb(p)];
    ++d->bombsout;
  }
  p->x = 300;
  p->y = 10;
  EXPECT_EQ(d->remotefirst, b[0]);
  EXPECT_EQ(d->remotelast, b[3]);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(bombData(b[i])->prev, i > 0 ? b[i - 1] : nullptr);
    EXPECT_EQ(bombData(b[i])->next, i < 3 ? b[i + 1] : nullptr);
  }

  sortList();
  press(p, INPUT_IGNITE);
  EXPECT_TRUE(b[0]->flags & OBJF_REMOVED);
  EXPECT_FALSE(b[1]->flags & OBJF_REMOVED);
  EXPECT_EQ(d->remotefirst, b[1]);
  EXPECT_EQ(bombData(b[1])->prev, nullptr);
  EXPECT_EQ(d->bombsout, 3);

  // Taken out of the middle, the list closes over it.
  explodeBomb(b[2], p);
  EXPECT_EQ(bombData(b[1])->next, b[3]);
  EXPECT_EQ(bombData(b[3])->prev, b[1]);
  EXPECT_EQ(d->remotefirst, b[1]);
  EXPECT_EQ(d->remotelast, b[3]);

  press(p, INPUT_IGNITE);
  EXPECT_TRUE(b[1]->flags & OBJF_REMOVED);
  EXPECT_EQ(d->remotefirst, b[3]);
  EXPECT_EQ(d->remotelast, b[3]);
  press(p, INPUT_IGNITE);
  EXPECT_EQ(d->remotefirst, nullptr);
  EXPECT_EQ(d->remotelast, nullptr);
  EXPECT_EQ(d->bombsout, 0);
  // Nothing left: the key does nothing.
  press(p, INPUT_IGNITE);
  EXPECT_EQ(d->bombsout, 0);
}

TEST_F(Bombs, ARemoteBombNobodySetsOffGoesOffAfter3000Ticks) {
  OBJECT* p = addTestPlayer(200, 80);
  playerData(p)->bombtype = BOMB_REMOTE;
  press(p, INPUT_BOMB);
  OBJECT* b = playerData(p)->remotefirst;
  ASSERT_NE(b, nullptr);
  ticks(2999);
  EXPECT_FALSE(b->flags & OBJF_REMOVED);
  tick();
  EXPECT_TRUE(b->flags & OBJF_REMOVED);
  EXPECT_EQ(playerData(p)->remotefirst, nullptr);
  EXPECT_EQ(playerData(p)->bombsout, 0);
}

TEST_F(Bombs, AWatchBombArmsWhenPlayer1IsLeftOfX100) {
  OBJECT* p = addTestPlayer(200, 80);
  playerData(p)->bombtype = BOMB_WATCH;
  press(p, INPUT_BOMB);
  OBJECT* b = &objects[lastobjnr];
  ASSERT_EQ(b->type, OBJTYPE_BOMB);
  bool lookchanged = false;
  for (int i = 0; i < 300; ++i) {
    tick();
    EXPECT_GE(b->image, &images[69]);
    EXPECT_LE(b->image, &images[72]);
    if (b->image != &images[69]) lookchanged = true;
  }
  EXPECT_TRUE(lookchanged);
  EXPECT_EQ(bombData(b)->fuse, -1);

  // Player 1 walks left of x = 100: the bomb arms at once and goes off 20
  // ticks later, counting the arming tick.
  p->x = 99;
  tick();
  EXPECT_EQ(b->animstart, watchbombanim);
  EXPECT_EQ(bombData(b)->fuse, 19);
  ticks(18);
  EXPECT_FALSE(b->flags & OBJF_REMOVED);
  tick();
  EXPECT_TRUE(b->flags & OBJF_REMOVED);
}

// Pushing: a player at (48, 36) walks right against a bomb on cell (5, 4).
class Pushing : public Arena {
 protected:
  OBJECT* p = nullptr;
  OBJECT* b = nullptr;
  void SetUp() override {
    Arena::SetUp();
    for (int r = 0; r < MAP_HEIGHT; ++r) wall(r, 12);
    p = addTestPlayer(48, 36);
    playerData(p)->canpush = 1;
    b = addTestBomb(p, 5, 4);
    bombData(b)->fuse = -1;  // it must not go off while the tests push it
  }
};

TEST_F(Pushing, NothingFor10TicksThenTheBombSlides) {
  hold(p, DIR_RIGHT);
  ticks(10);
  EXPECT_EQ(b->x, 64);
  EXPECT_EQ(bombData(b)->slidedir, 0);
  EXPECT_EQ(bombData(b)->pushcount, 10);
  EXPECT_EQ(p->x, 48);
  tick();
  EXPECT_EQ(bombData(b)->slidedir, DIR_RIGHT);
  EXPECT_EQ(b->x, 64);
  tick();
  EXPECT_EQ(b->x, 65);
  // Let go: it slides on by itself until the wall column 12 stops it at
  // x + 16 = 192.
  hold(p, 0);
  ticks(200);
  EXPECT_EQ(b->x, 176);
  EXPECT_EQ(b->y, 49);
  EXPECT_EQ(bombData(b)->slidedir, 0);
}

TEST_F(Pushing, APauseStartsTheCountAgain) {
  hold(p, DIR_RIGHT);
  ticks(8);
  hold(p, 0);
  tick();
  EXPECT_EQ(bombData(b)->pusher, nullptr);
  EXPECT_EQ(bombData(b)->pushcount, 0);
  hold(p, DIR_RIGHT);
  ticks(10);
  EXPECT_EQ(bombData(b)->slidedir, 0);
  tick();
  EXPECT_EQ(bombData(b)->slidedir, DIR_RIGHT);
}

TEST_F(Pushing, WithoutThePushAbilityTheBombStaysAndStopsThePlayer) {
  playerData(p)->canpush = 0;
  hold(p, DIR_RIGHT);
  ticks(30);
  EXPECT_EQ(b->x, 64);
  EXPECT_EQ(p->x, 48);
  EXPECT_EQ(bombData(b)->pusher, nullptr);
}

TEST_F(Pushing, PushingSwitchedOffInTheGameDoesNothing) {
  pushenabled = 0;
  hold(p, DIR_RIGHT);
  ticks(30);
  EXPECT_EQ(b->x, 64);
  EXPECT_EQ(bombData(b)->slidedir, 0);
}

TEST_F(Pushing, TheBombSlidesThroughPlayersFlamesItemsAndRubbleAndStopsAtABomb) {
  OBJECT* other = addTestPlayer(136, 36, 1, 1);
  OBJECT* item = &objects[addItem(112, 44, itemanim, ITEM_EXTRABOMB)];
  OBJECT* rubble = &objects[addBlock(144, 55)];
  static_cast<BLOCKDATA*>(rubble->data)->state = 2;
  OBJECT* stop = addTestBomb(other, 5, 11);
  bombData(stop)->fuse = -1;
  hold(p, DIR_RIGHT);
  ticks(12);
  hold(p, 0);
  // A flame two cells on, lit shortly before the bomb reaches it.
  addFlame(96, 46, flameanims[10], vflamelightanim, p, 2);
  ticks(200);
  EXPECT_EQ(b->x, 176 - 16);  // x + 16 = the other bomb's x
  EXPECT_EQ(bombData(b)->slidedir, 0);
  EXPECT_FALSE(item->flags & OBJF_REMOVED);
  EXPECT_EQ(other->x, 136);
}

TEST_F(Pushing, TwoPlayersPushingTheSameBombOnlyTheFirstCounts) {
  // The second player stands on the bomb's other side and pushes left.
  OBJECT* q = addTestPlayer(80, 36, 1, 1);
  playerData(q)->canpush = 1;
  hold(p, DIR_RIGHT);
  tick();
  hold(q, DIR_LEFT);
  ticks(10);
  EXPECT_EQ(bombData(b)->pusher, p);
  EXPECT_EQ(bombData(b)->slidedir, DIR_RIGHT);
}

// The soak's bomb rules (tests/e2e/soakrules.h) watching the ticks: every
// broken rule is kept.
soakrules::BombRules* watching = nullptr;
std::vector<std::string> broken;
void watchBefore(OBJECT* const* list) { watching->before(list); }
void watchAfter(OBJECT* const* list) {
  std::string error;
  if (!watching->after(list, error)) broken.push_back(error);
}
const TICKOBSERVER watcher{watchBefore, watchAfter};

class SoakRules : public Pushing {
 protected:
  soakrules::BombRules rules;
  void SetUp() override {
    Pushing::SetUp();
    watching = &rules;
    broken.clear();
    tickobserver = &watcher;
  }
  std::string brokenRules() const {
    std::string all;
    for (const std::string& b : broken) all += b + "\n";
    return all;
  }
};

TEST_F(SoakRules, APushedSlideKeepsThem) {
  hold(p, DIR_RIGHT);
  ticks(12);
  hold(p, 0);
  ticks(200);
  EXPECT_EQ(b->x, 176) << "the bomb slid all the way";
  EXPECT_EQ(brokenRules(), "");
}

TEST_F(SoakRules, ALeftMoveRoundACornerPushesTheBombUnderTheFeetDown) {
  // What was seen in a window: a bomb laid just after a step upwards slid
  // down its column to the bottom row while its owner held Left. A player
  // at y 41 lays its bomb on the cell below its feet (y 60, the snap rounds
  // up). Holding Left against a wall that covers only the upper part of
  // the footprint slides the player down round the corner, and that move
  // down meets the bomb: a push down, every tick, and after 10 ticks the
  // bomb slides. By the push rules, not by itself.
  for (OBJECT* o : {p, b}) removeObjectFromList(o);
  handleObjectRemoveList();
  for (int r = 0; r < MAP_HEIGHT; ++r) {
    wall(r, 19);
    if (r % 2 == 1) wall(r, 17);
  }
  for (int c = 0; c < MAP_WIDTH; ++c) wall(17, c);
  OBJECT* q = addTestPlayer(288, 41, 1, 1);
  playerData(q)->canpush = 1;
  playerData(q)->bombtype = BOMB_REMOTE;
  press(q, INPUT_BOMB);
  OBJECT* laid = findAt(OBJTYPE_BOMB, 288, 60);
  ASSERT_NE(laid, nullptr);
  hold(q, DIR_LEFT);
  ticks(10);
  EXPECT_EQ(bombData(laid)->pusher, q);
  EXPECT_EQ(bombData(laid)->pushdir, DIR_DOWN);
  EXPECT_EQ(laid->y, 60);
  EXPECT_EQ(q->x, 288) << "the player stays where it is";
  ticks(42);
  hold(q, 0);
  ticks(200);
  EXPECT_EQ(laid->x, 288);
  EXPECT_EQ(laid->y, bombY(16)) << "down to the bottom row";
  EXPECT_EQ(brokenRules(), "");
}

TEST_F(SoakRules, ABombGivenASlideWithoutAPushBreaksThem) {
  bombData(b)->slidedir = DIR_DOWN;
  tick();
  EXPECT_EQ(b->y, bombY(5) + 1);
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_NE(broken[0].find("on no slide started by a push"), std::string::npos) << broken[0];
}

TEST_F(SoakRules, AShortPushThatStartsASlideBreaksThem) {
  // The game's own count made to say 10 after 3 ticks: the rules count for
  // themselves.
  hold(p, DIR_RIGHT);
  ticks(3);
  bombData(b)->pushcount = PUSH_TICKS;
  tick();
  EXPECT_EQ(bombData(b)->slidedir, DIR_RIGHT);
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_NE(broken[0].find("started sliding in direction 8 after 3 ticks of pushing"), std::string::npos)
      << broken[0];
}

TEST_F(SoakRules, AMoveOutsideTheSlideOrATurnBreaksThem) {
  // A bomb moved during the objects' work, in no slide.
  rules.before(drawlist[buildlist]);
  ++b->x;
  std::string error;
  EXPECT_FALSE(rules.after(drawlist[buildlist], error));
  EXPECT_NE(error.find("moved from (64, 49) to (65, 49) with slidedir 0"), std::string::npos) << error;
  --b->x;
  // A pushed slide that turns.
  hold(p, DIR_RIGHT);
  ticks(12);
  hold(p, 0);
  ASSERT_EQ(bombData(b)->slidedir, DIR_RIGHT);
  EXPECT_EQ(brokenRules(), "");
  bombData(b)->slidedir = DIR_DOWN;
  rules.before(drawlist[buildlist]);
  bombData(b)->slidedir = DIR_UP;
  EXPECT_FALSE(rules.after(drawlist[buildlist], error));
  EXPECT_NE(error.find("turned from sliding 2 to 1"), std::string::npos) << error;
}

}  // namespace
}  // namespace playtest
