// One-pixel moves: sliding around the corners of raised cells, diagonal and
// opposite keys, the moved guard, and the contact tests between moving objects.
#include "tests/play/arena.h"

namespace playtest {
namespace {

using Movement = Arena;

struct SlideCase {
  const char* what;
  int wallrow, wallcol;   // the raised cell
  int wallrow2, wallcol2; // a second raised cell, or -1
  int16_t x, y;
  uint8_t dir;            // the move tried
  uint8_t held;           // curinput besides dir
  int slide;
  int16_t result;         // what the move returns
  int16_t endx, endy;
};

// Player reference images: down 135 and up 116 (16 wide, 25 high), right 100
// (footprint 16), left 120 (18 wide); footdepth 10.
const SlideCase slidecases[] = {
    // Walking down (row (y + 28) / 11 = 5 at y = 30) onto a wall under the
    // right part of the footprint: round it on the left while x AND 15 <= 12.
    {"down, wall right, offset 12 slides left", 5, 3, -1, -1, 44, 30, DIR_DOWN, 0, 1, DIR_LEFT, 43, 30},
    {"down, wall right, offset 13 stops", 5, 3, -1, -1, 45, 30, DIR_DOWN, 0, 1, 0, 45, 30},
    {"down, wall right, offset 1 slides left", 5, 3, -1, -1, 33, 30, DIR_DOWN, 0, 1, DIR_LEFT, 32, 30},
    {"down, wall right, right held stops", 5, 3, -1, -1, 44, 30, DIR_DOWN, DIR_RIGHT, 1, 0, 44, 30},
    {"down, wall right, no sliding stops", 5, 3, -1, -1, 44, 30, DIR_DOWN, 0, 0, 0, 44, 30},
    // A wall under the left part: round it on the right while x AND 15 >= 4.
    {"down, wall left, offset 4 slides right", 5, 2, -1, -1, 36, 30, DIR_DOWN, 0, 1, DIR_RIGHT, 37, 30},
    {"down, wall left, offset 3 stops", 5, 2, -1, -1, 35, 30, DIR_DOWN, 0, 1, 0, 35, 30},
    {"down, wall left, left held stops", 5, 2, -1, -1, 36, 30, DIR_DOWN, DIR_LEFT, 1, 0, 36, 30},
    {"down, both cells raised stops", 5, 2, 5, 3, 36, 30, DIR_DOWN, 0, 1, 0, 36, 30},
    {"down, square on the wall stops", 5, 2, -1, -1, 32, 30, DIR_DOWN, 0, 1, 0, 32, 30},
    {"down, free floor", 6, 3, -1, -1, 44, 30, DIR_DOWN, 0, 1, DIR_DOWN, 44, 31},
    // Walking up (row (y + 16) / 11 = 4 at y = 30): the same thresholds.
    {"up, wall right, offset 12 slides left", 4, 3, -1, -1, 44, 30, DIR_UP, 0, 1, DIR_LEFT, 43, 30},
    {"up, wall right, offset 13 stops", 4, 3, -1, -1, 45, 30, DIR_UP, 0, 1, 0, 45, 30},
    {"up, wall left, offset 4 slides right", 4, 2, -1, -1, 36, 30, DIR_UP, 0, 1, DIR_RIGHT, 37, 30},
    {"up, wall left, offset 3 stops", 4, 2, -1, -1, 35, 30, DIR_UP, 0, 1, 0, 35, 30},
    {"up, free floor", 3, 3, -1, -1, 44, 30, DIR_UP, 0, 1, DIR_UP, 44, 29},
    // Walking right into column (x + 16) / 16 = 3; the footprint's rows are
    // 4 and 5 for y from 28 to 37, t = y + 17. A wall at the lower row: up
    // round it while t mod 11 <= 9.
    {"right, wall low, t mod 11 = 9 slides up", 5, 3, -1, -1, 32, 36, DIR_RIGHT, 0, 1, DIR_UP, 32, 35},
    {"right, wall low, t mod 11 = 10 stops", 5, 3, -1, -1, 32, 37, DIR_RIGHT, 0, 1, 0, 32, 37},
    {"right, wall low, down held stops", 5, 3, -1, -1, 32, 36, DIR_RIGHT, DIR_DOWN, 1, 0, 32, 36},
    // A wall at the upper row: down round it while t mod 11 >= 1.
    {"right, wall high, t mod 11 = 1 slides down", 4, 3, -1, -1, 32, 28, DIR_RIGHT, 0, 1, DIR_DOWN, 32, 29},
    {"right, wall high, t mod 11 = 0 stops", 4, 3, -1, -1, 32, 27, DIR_RIGHT, 0, 1, 0, 32, 27},
    {"right, wall high, up held stops", 4, 3, -1, -1, 32, 28, DIR_RIGHT, DIR_UP, 1, 0, 32, 28},
    {"right, both rows raised stops", 4, 3, 5, 3, 32, 28, DIR_RIGHT, 0, 1, 0, 32, 28},
    // Walking left into column (x - 1) / 16 = 2: going up round a low wall
    // has no offset condition, so t mod 11 = 10 slides too.
    {"left, wall low, t mod 11 = 10 slides up", 5, 2, -1, -1, 48, 37, DIR_LEFT, 0, 1, DIR_UP, 48, 36},
    {"left, wall low, t mod 11 = 1 slides up", 5, 2, -1, -1, 48, 28, DIR_LEFT, 0, 1, DIR_UP, 48, 27},
    {"left, wall low, down held stops", 5, 2, -1, -1, 48, 37, DIR_LEFT, DIR_DOWN, 1, 0, 48, 37},
    {"left, wall high, t mod 11 = 1 slides down", 4, 2, -1, -1, 48, 28, DIR_LEFT, 0, 1, DIR_DOWN, 48, 29},
    {"left, wall high, t mod 11 = 0 stops", 4, 2, -1, -1, 48, 27, DIR_LEFT, 0, 1, 0, 48, 27},
    {"left, free floor", 5, 1, -1, -1, 48, 30, DIR_LEFT, 0, 1, DIR_LEFT, 47, 30},
};

TEST_F(Movement, SlidesAroundCornersWithinTheThresholds) {
  OBJECT* p = addTestPlayer(0, 0);
  sortList();
  for (const SlideCase& c : slidecases) {
    SCOPED_TRACE(c.what);
    std::memset(map, 0, sizeof map);
    wall(c.wallrow, c.wallcol);
    if (c.wallrow2 >= 0) wall(c.wallrow2, c.wallcol2);
    p->x = c.x;
    p->y = c.y;
    p->moved = 0;
    curinput = uint8_t(c.dir | c.held);
    int16_t r = 0;
    switch (c.dir) {
      case DIR_DOWN: r = moveDown(p, c.slide, playerrefimages); break;
      case DIR_UP: r = moveUp(p, c.slide, playerrefimages); break;
      case DIR_RIGHT: r = moveRight(p, c.slide, playerrefimages); break;
      case DIR_LEFT: r = moveLeft(p, c.slide, playerrefimages); break;
    }
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(p->x, c.endx);
    EXPECT_EQ(p->y, c.endy);
  }
}

TEST_F(Movement, AMoveMadeBySlidingIsNotMadeAgainInTheSameTick) {
  OBJECT* p = addTestPlayer(44, 30);
  sortList();
  wall(5, 3);
  curinput = DIR_DOWN;
  EXPECT_EQ(moveDown(p, 1, playerrefimages), DIR_LEFT);
  EXPECT_EQ(p->moved, DIR_DOWN | DIR_LEFT);
  EXPECT_EQ(moveLeft(p, 1, playerrefimages), 0);
  EXPECT_EQ(moveDown(p, 1, playerrefimages), 0);
  EXPECT_EQ(p->x, 43);
  EXPECT_EQ(p->y, 30);
}

struct KeysCase {
  uint8_t input;
  int16_t result;
  int dx, dy;
};

TEST_F(Movement, DiagonalKeysMoveBothWaysAndOppositeKeysCancel) {
  const KeysCase cases[] = {
      {DIR_LEFT | DIR_UP, DIR_LEFT | DIR_UP, -1, -1},
      {DIR_RIGHT | DIR_DOWN, DIR_RIGHT | DIR_DOWN, 1, 1},
      {DIR_LEFT | DIR_RIGHT, 0, 0, 0},
      {DIR_UP | DIR_DOWN, 0, 0, 0},
      {DIR_LEFT | DIR_RIGHT | DIR_DOWN, DIR_DOWN, 0, 1},
      {DIR_LEFT | DIR_UP | DIR_DOWN, DIR_LEFT, -1, 0},
      {DIR_LEFT | DIR_RIGHT | DIR_UP | DIR_DOWN, 0, 0, 0},
  };
  OBJECT* p = addTestPlayer(100, 80);
  sortList();
  for (const KeysCase& c : cases) {
    SCOPED_TRACE(int(c.input));
    p->x = 100;
    p->y = 80;
    p->moved = 0;
    EXPECT_EQ(movePlayer(p, c.input, playerrefimages), c.result);
    EXPECT_EQ(p->x, 100 + c.dx);
    EXPECT_EQ(p->y, 80 + c.dy);
  }
}

TEST_F(Movement, ProcessPlayerFacesTheWayItMovedAndChoosesItsAnimation) {
  OBJECT* p = addTestPlayer(100, 80);
  hold(p, DIR_LEFT);
  tick();
  EXPECT_EQ(p->facing, DIR_LEFT);
  EXPECT_EQ(p->animstart, playerwalkanims[0]);
  EXPECT_EQ(p->x, 99);
  hold(p, 0);
  tick();
  EXPECT_EQ(p->animstart, playerstandanims[0]);
  EXPECT_EQ(p->image, &images[120]);
  // A diagonal move keeps the animation and leaves facing a combination;
  // standing still after it keeps the animation too.
  hold(p, DIR_RIGHT | DIR_DOWN);
  tick();
  EXPECT_EQ(p->facing, DIR_RIGHT | DIR_DOWN);
  EXPECT_EQ(p->animstart, playerstandanims[0]);
  hold(p, 0);
  tick();
  EXPECT_EQ(p->animstart, playerstandanims[0]);
  hold(p, DIR_DOWN);
  tick();
  EXPECT_EQ(p->animstart, playerwalkanims[3]);
  EXPECT_EQ(playerData(p)->direction, DIR_DOWN);
}

// Contact tests against a bomb laid on cell (5, 4): x 64, y 49, image 1
// (16 x 14), blockdepth 7, so its band is rows 56 to 62.
struct ContactCase {
  int16_t x, y;
  bool hit;
};

TEST_F(Movement, ContactTestsAgainstABomb) {
  OBJECT* owner = addTestPlayer(200, 150);
  OBJECT* bomb = addTestBomb(owner, 5, 4);
  OBJECT* p = addTestPlayer(0, 0, 1, 1);
  OBJECT* const* list = sortList();
  auto check = [&](auto finder, IMAGE* ref, std::initializer_list<ContactCase> cases) {
    for (const ContactCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.y);
      p->x = c.x;
      p->y = c.y;
      EXPECT_EQ(finder(p, list, ref), c.hit ? bomb : nullptr);
    }
  };
  // Right (ref 100, footprint 16): touching at x + 16 = 64; the mover's rows
  // y + 18 to y + 24 must meet rows 56 to 62.
  check(findObstacleRight, &images[100],
        {{48, 31, false}, {48, 32, true}, {48, 44, true}, {48, 45, false}, {47, 40, false}, {49, 40, false}});
  // Left (ref 120): touching at x = 64 + 16.
  check(findObstacleLeft, &images[120], {{80, 32, true}, {80, 44, true}, {80, 45, false}, {79, 40, false}});
  // Below (ref 135, 16 x 25): y + 26 = 56, and x + 15 >= 64, x < 80.
  check(findObstacleBelow, &images[135],
        {{60, 30, true}, {49, 30, true}, {79, 30, true}, {48, 30, false}, {80, 30, false}, {60, 29, false},
         {60, 31, false}});
  // Above (ref 116, 16 x 25, blockdepth 6): y + 26 - 6 - 3 = 62.
  check(findObstacleAbove, &images[116], {{60, 45, true}, {49, 45, true}, {48, 45, false}, {60, 44, false},
                                          {60, 46, false}});
}

TEST_F(Movement, ContactTestsAgainstBlocksAndWhatTheyPassThrough) {
  // A block on cell (5, 4): y = 55 - 7, image 66 (16 x 12), blockdepth 3:
  // band rows 57 to 59.
  OBJECT* block = &objects[addBlock(64, 55)];
  OBJECT* p = addTestPlayer(48, 36);
  OBJECT* const* list = sortList();
  EXPECT_EQ(findObstacleRight(p, list, &images[100]), block);
  p->y = 32;
  EXPECT_EQ(findObstacleRight(p, list, &images[100]), nullptr);
  p->y = 41;
  EXPECT_EQ(findObstacleRight(p, list, &images[100]), block);
  p->y = 42;
  EXPECT_EQ(findObstacleRight(p, list, &images[100]), nullptr);

  // Broken, the block is rubble that everything passes.
  p->y = 36;
  static_cast<BLOCKDATA*>(block->data)->state = 2;
  processBlock(block);
  EXPECT_EQ(block->image, &images[68]);
  EXPECT_EQ(findObstacleRight(p, list, &images[100]), nullptr);

  // Players, flames and items are no obstacles either.
  OBJECT* other = addTestPlayer(64, 36, 1, 1);
  addFlame(64, 46, flameanims[0], hflamelightanim, p, 1);
  addItem(64, 44, itemanim, ITEM_FLAME);
  list = sortList();
  EXPECT_EQ(findObstacleRight(p, list, &images[100]), nullptr);
  EXPECT_EQ(findObstacleLeft(other, list, &images[120]), nullptr);
}

TEST_F(Movement, TwoPlayersWalkThroughEachOther) {
  OBJECT* a = addTestPlayer(100, 80);
  OBJECT* b = addTestPlayer(118, 80, 1, 1);
  hold(a, DIR_RIGHT);
  hold(b, DIR_LEFT);
  ticks(30);
  EXPECT_EQ(a->x, 130);
  EXPECT_EQ(b->x, 88);
}

TEST_F(Movement, AWallStopsAPlayerAndTheFreeSideLetsItGo) {
  // A wall column at 8; the player walks right until its footprint's right
  // edge meets it, x + 16 = 128.
  for (int r = 0; r < MAP_HEIGHT; ++r) wall(r, 8);
  OBJECT* p = addTestPlayer(100, 80);
  hold(p, DIR_RIGHT);
  ticks(40);
  EXPECT_EQ(p->x, 112);
  EXPECT_EQ(p->y, 80);
  hold(p, DIR_LEFT);
  ticks(5);
  EXPECT_EQ(p->x, 107);
}

TEST_F(Movement, ReadPlayerInputTakesEachPlayersOwnControlSet) {
  // The two default control sets, as initKeyboard fills them.
  keysets[0] = KEYSET{KEYSET_KEYBOARD, KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN};
  keysets[1] = KEYSET{KEYSET_KEYBOARD, KEY_RIGHTCTRL, KEY_RIGHTALT, KEY_KEYPAD4, KEY_KEYPAD6, KEY_KEYPAD8,
                      KEY_KEYPAD2};
  OBJECT* a = addTestPlayer(100, 80, 0, 0);
  OBJECT* b = addTestPlayer(200, 80, 1, 1);
  keytable[KEY_LEFT] = 1;
  keytable[KEY_UP] = 1;
  keytable[KEY_KEYPAD6] = 1;
  ticknewkey = KEY_RIGHTCTRL;
  readPlayerInput(a);
  readPlayerInput(b);
  EXPECT_EQ(playerstate[0].playerinput, DIR_LEFT | DIR_UP);
  EXPECT_EQ(playerstate[1].playerinput, DIR_RIGHT | INPUT_BOMB);
  ticknewkey = KEY_LEFTALT;
  keytable[KEY_DOWN] = 1;
  readPlayerInput(a);
  readPlayerInput(b);
  EXPECT_EQ(playerstate[0].playerinput, DIR_LEFT | DIR_UP | DIR_DOWN | INPUT_IGNITE);
  EXPECT_EQ(playerstate[1].playerinput, DIR_RIGHT);
  // A control set that is not the keyboard's leaves the input alone.
  keysets[1].type = 0;
  playerstate[1].playerinput = 0x3F;
  readPlayerInput(b);
  EXPECT_EQ(playerstate[1].playerinput, 0x3F);
  keysets[1].type = KEYSET_KEYBOARD;
}

TEST(PickByDirection, SingleDirectionsOnly) {
  int l = 0, r = 0, u = 0, d = 0;
  EXPECT_EQ(pickByDirection(DIR_LEFT, &l, &r, &u, &d), &l);
  EXPECT_EQ(pickByDirection(DIR_RIGHT, &l, &r, &u, &d), &r);
  EXPECT_EQ(pickByDirection(DIR_UP, &l, &r, &u, &d), &u);
  EXPECT_EQ(pickByDirection(DIR_DOWN, &l, &r, &u, &d), &d);
  EXPECT_EQ(pickByDirection(DIR_LEFT | DIR_UP, &l, &r, &u, &d), nullptr);
  EXPECT_EQ(pickByDirection(0, &l, &r, &u, &d), nullptr);
}

}  // namespace
}  // namespace playtest
