// Items: picking up and the effects, the random generator and the weighted
// draw of a crumbling wall, the starting items, and the extreme closeup.
#include "game/render/view.h"
#include "game/world/random.h"
#include "tests/play/arena.h"

namespace playtest {
namespace {

using Items = Arena;

// Each type is tried at both ends of its range, so a boundary shifted by one fails. The ranges
// hold 131, 100, 5, 80, 5 and 30 values, 351 in all, which is why a crumbling wall's draw is taken
// modulo 351. The table has to be filled first, since this test runs without the arena fixture.
TEST(ItemWeights, EveryBoundaryOfTheDraw) {
  initItemChances();
  struct Case {
    int r;
    int16_t type;
  };
  const Case cases[] = {{0, 1},   {130, 1}, {131, 2}, {230, 2}, {231, 3}, {235, 3}, {236, 4},
                        {315, 4}, {316, 5}, {320, 5}, {321, 6}, {350, 6}};
  for (const Case& c : cases) EXPECT_EQ(pickItemType(c.r), c.type) << "r = " << c.r;
}

TEST(Random, TheLinearCongruentialSequence) {
  // state * 1103515245 + 12345, bits 16 to 30.
  RANDOM_seed(1);
  EXPECT_EQ(RANDOM_next(), 16838);
  EXPECT_EQ(RANDOM_next(), 5758);
  EXPECT_EQ(RANDOM_next(), 10113);
  // Seed 0 moves the state to 12345, which is below 65536, so bits 16 to 30 are all zero and the
  // first draw is 0.
  RANDOM_seed(0);
  EXPECT_EQ(RANDOM_next(), 0);
  EXPECT_EQ(randomstate, 12345u);
}

// A frame number to use as the seed and the item type it must lead to.
struct CrumbleCase {
  uint32_t frames;
  int16_t type;
};

TEST_F(Items, ACrumbleObjectLeavesTheItemItsFrameNumberDraws) {
  // nrofframes seeds the draw: 0 draws 0 (extra bomb), 1 draws 16838 mod 351
  // = 341 (closeup), 2 draws 908 mod 351 = 206 (flame).
  const CrumbleCase cases[] = {{0, ITEM_EXTRABOMB}, {1, ITEM_CLOSEUP}, {2, ITEM_FLAME}};
  for (const CrumbleCase& c : cases) {
    SCOPED_TRACE(c.frames);
    OBJECT* crumble = &objects[addAnimObject(96, 56, crumbleanim, OBJTYPE_CRUMBLE, 0)];
    // Still crumbling: nothing yet.
    processCrumble(crumble);
    EXPECT_EQ(live(OBJTYPE_ITEM), 0);
    // Clearing anim and image by hand stands for an animation that has run out, the condition
    // under which the object turns into an item.
    crumble->anim = nullptr;
    crumble->image = nullptr;
    // Must be set before the second processCrumble, which takes its seed from it.
    nrofframes = c.frames;
    processCrumble(crumble);
    EXPECT_TRUE(crumble->flags & OBJF_REMOVED);
    // The item lies one pixel lower than the crumble object, y 57 against 56.
    OBJECT* item = findAt(OBJTYPE_ITEM, 96, 57);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(itemData(item)->itemtype, c.type);
    EXPECT_EQ(item->image, &images[50]);
    EXPECT_EQ(item->anim->image, &images[50]);
    // The item has to be gone before the next round, which starts by expecting no live items.
    removeObjectFromList(item);
    handleObjectRemoveList();
    removenr = 0;
  }
}

TEST_F(Items, TheCrumbleAnimationEndsInAnItemAfter21Ticks) {
  addAnimObject(96, 56, crumbleanim, OBJTYPE_CRUMBLE, 0);
  ticks(21);
  EXPECT_EQ(live(OBJTYPE_ITEM), 0);
  // The animation fills 21 ticks; the swap of crumble object for item comes in the 22nd.
  tick();
  EXPECT_EQ(live(OBJTYPE_CRUMBLE), 0);
  EXPECT_EQ(live(OBJTYPE_ITEM), 1);
}

// The player's settings before the pickup, the same settings after it, and the text shown.
struct EffectCase {
  int16_t itemtype;
  int16_t maxbombs, flamerange, bombtype;  // before
  uint8_t canpush;
  int16_t maxafter, flameafter, typeafter;
  uint8_t pushafter;
  const char* text;
};

// The limits are in the table: a flame item leaves range 15 at 15, mega flame jumps from 3
// straight to 15, and an extra bomb still counts at 30. The closeup changes none of the player's
// settings.
TEST_F(Items, PickingUpAnItemActsOnThePlayerAndShowsItsText) {
  const EffectCase cases[] = {
      {ITEM_EXTRABOMB, 1, 1, BOMB_NORMAL, 0, 2, 1, BOMB_NORMAL, 0, "extra bomb"},
      {ITEM_EXTRABOMB, 30, 1, BOMB_NORMAL, 0, 31, 1, BOMB_NORMAL, 0, "extra bomb"},
      {ITEM_FLAME, 1, 1, BOMB_NORMAL, 0, 1, 2, BOMB_NORMAL, 0, "flame powerup"},
      {ITEM_FLAME, 1, 15, BOMB_NORMAL, 0, 1, 15, BOMB_NORMAL, 0, "flame powerup"},
      {ITEM_MEGAFLAME, 1, 3, BOMB_NORMAL, 0, 1, 15, BOMB_NORMAL, 0, "mega flame!"},
      {ITEM_PUSH, 1, 1, BOMB_NORMAL, 0, 1, 1, BOMB_NORMAL, 1, "push bombs"},
      {ITEM_REMOTE, 1, 1, BOMB_WATCH, 0, 1, 1, BOMB_REMOTE, 0, "remote control"},
      {ITEM_CLOSEUP, 1, 1, BOMB_NORMAL, 0, 1, 1, BOMB_NORMAL, 0, "extreme closeup!"},
  };
  OBJECT* p = addTestPlayer(96, 30);
  PLAYERDATA* d = playerData(p);
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.text);
    d->maxbombs = c.maxbombs;
    d->flamerange = c.flamerange;
    d->bombtype = c.bombtype;
    d->canpush = c.canpush;
    // Two neighbouring cases can share a text, so one left over from the case before would hide a
    // missing new one.
    EFFECT_freeAll();
    // The player's footprint (rows 45 to 54) meets the item's (rows 43 to 50).
    OBJECT* item = &objects[addItem(96, 35, itemanim, c.itemtype)];
    tick();
    EXPECT_TRUE(item->flags & OBJF_REMOVED);
    EXPECT_EQ(d->maxbombs, c.maxafter);
    EXPECT_EQ(d->flamerange, c.flameafter);
    EXPECT_EQ(d->bombtype, c.typeafter);
    EXPECT_EQ(d->canpush, c.pushafter);
    EXPECT_EQ(effectText(), c.text);
  }
}

// The item is used up and a lasting effect applies for player 2 too, but the text and the closeup,
// which act on the shared view, are kept for player 1.
TEST_F(Items, Player2GetsTheEffectWithoutTextAndNoCloseup) {
  addTestPlayer(200, 150);
  OBJECT* q = addTestPlayer(96, 30, 1, 1);
  addItem(96, 35, itemanim, ITEM_EXTRABOMB);
  const int16_t before = playerData(q)->maxbombs;
  tick();
  EXPECT_EQ(playerData(q)->maxbombs, before + 1);
  EXPECT_EQ(effectText(), "");
  addItem(96, 35, itemanim, ITEM_CLOSEUP);
  tick();
  EXPECT_EQ(live(OBJTYPE_ITEM), 0);
  EXPECT_EQ(closeuptimer, 0);
  EXPECT_EQ(effectText(), "");
}

TEST_F(Items, TheFootprintsMustMeet) {
  OBJECT* item = &objects[addItem(96, 35, itemanim, ITEM_FLAME)];
  // The item's footprint: x 96 to 111, rows 43 to 50 (bottom 51, footdepth 8).
  // A player (16 x 25, footdepth 10: rows y + 15 to y + 24) touches it for x
  // from 81 to 111 and y from 19 to 36.
  struct Case {
    int16_t x, y;
    bool touches;
  };
  // At x 80 the player ends at column 95, just short of 96; at y 18 its last row is 42, just above
  // 43. At y 36 its first row, 51, equals the item's bottom and still counts as touching.
  const Case cases[] = {{96, 30, true}, {81, 30, true}, {80, 30, false}, {111, 30, true}, {112, 30, false},
                        {96, 19, true}, {96, 18, false}, {96, 36, true}, {96, 37, false}};
  OBJECT* p = addTestPlayer(0, 0);
  // One sort is enough: the list holds pointers, so the positions set below are seen through it.
  OBJECT* const* list = sortList();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    p->x = c.x;
    p->y = c.y;
    EXPECT_EQ(findPlayerOnItem(item, list), c.touches ? p : nullptr);
  }
}

// Both footprints meet the item. The smaller y decides, 30 against 31, not the order of creation
// or the player number.
TEST_F(Items, OfTwoPlayersOnOneItemTheFirstInTheListGetsIt) {
  OBJECT* a = addTestPlayer(96, 31);       // lower on the screen: later in the list
  OBJECT* b = addTestPlayer(100, 30, 1, 1);
  addItem(96, 35, itemanim, ITEM_EXTRABOMB);
  const int16_t amax = playerData(a)->maxbombs, bmax = playerData(b)->maxbombs;
  tick();
  EXPECT_EQ(playerData(a)->maxbombs, amax);
  EXPECT_EQ(playerData(b)->maxbombs, bmax + 1);
}

TEST_F(Items, AFlameItemLengthensABombAlreadyLaid) {
  OBJECT* p = addTestPlayer(96, 30);
  playerData(p)->flamerange = 1;
  OBJECT* b = addTestBomb(p, 8, 10);
  addItem(96, 35, itemanim, ITEM_FLAME);
  tick();
  EXPECT_EQ(playerData(p)->flamerange, 2);
  sortList();
  explode(b, p);
  // Range 2 gives 1 + 4 * 2 = 9 flames. A range fixed when the bomb was laid would give 5.
  EXPECT_EQ(live(OBJTYPE_FLAME), 9);
}

TEST_F(Items, TheNineStartingItems) {
  addStartingItems();
  struct Start {
    int16_t x, y, type;
    int imagenr;
  };
  // The image does not tell the type: 50 appears for both an extra bomb and a remote control. It
  // only shows where in the shared animation each item starts.
  const Start starts[] = {{192, 68, ITEM_FLAME, 55},      {224, 68, ITEM_EXTRABOMB, 50},
                          {256, 68, ITEM_EXTRABOMB, 57},  {64, 156, ITEM_FLAME, 51},
                          {96, 156, ITEM_EXTRABOMB, 54},  {128, 156, ITEM_REMOTE, 50},
                          {256, 145, ITEM_MEGAFLAME, 56}, {96, 35, ITEM_PUSH, 54},
                          {128, 35, ITEM_CLOSEUP, 57}};
  EXPECT_EQ(nrofobjects, 9);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const OBJECT& o = objects[i];
    EXPECT_EQ(o.type, OBJTYPE_ITEM);
    EXPECT_EQ(o.x, starts[i].x);
    EXPECT_EQ(o.y, starts[i].y);
    EXPECT_EQ(itemData(&o)->itemtype, starts[i].type);
    EXPECT_EQ(o.image, &images[starts[i].imagenr]);
    EXPECT_EQ(o.anim->image, &images[starts[i].imagenr]);
    // The start must be one of the first 27 entries of itemanim.
    EXPECT_GE(o.anim, itemanim);
    EXPECT_LT(o.anim, itemanim + 27);
  }
}

TEST_F(Items, TheCloseupLasts900FramesAndRestarts) {
  OBJECT* p = addTestPlayer(96, 30);
  zoomtarget = 320;
  zoomspeed = 0;
  startCloseup(p);
  EXPECT_EQ(closeuptimer, 900);
  EXPECT_EQ(zoomtarget, 1280);
  EXPECT_EQ(zoomspeed, 16);
  EXPECT_EQ(effectText(), "extreme closeup!");
  EFFECT_freeAll();  // long gone after 900 frames
  // 899 calls leave the timer at 1 with the zoom still on; the 900th ends it.
  for (int i = 0; i < 899; ++i) handleCloseup();
  EXPECT_EQ(closeuptimer, 1);
  EXPECT_EQ(zoomtarget, 1280);
  handleCloseup();
  EXPECT_EQ(closeuptimer, 0);
  EXPECT_EQ(zoomtarget, 320);
  EXPECT_EQ(zoomspeed, -16);
  EXPECT_EQ(effectText(), "back to normal!");
  // Nothing more happens while none runs.
  EFFECT_freeAll();
  // With the timer at 0 a call must neither count below zero nor show the closing text again.
  handleCloseup();
  EXPECT_EQ(closeuptimer, 0);
  EXPECT_EQ(effectText(), "");

  // A second closeup during the first starts the 900 frames again.
  startCloseup(p);
  for (int i = 0; i < 500; ++i) handleCloseup();
  // After 500 calls 400 frames remain, and the restart sets 900 rather than adding to them. The
  // zoom target is already 1280 here, yet the end must still return to 320, so the value to go
  // back to cannot be picked up from the target at this start.
  startCloseup(p);
  EXPECT_EQ(closeuptimer, 900);
  for (int i = 0; i < 899; ++i) handleCloseup();
  EXPECT_EQ(zoomtarget, 1280);
  handleCloseup();
  EXPECT_EQ(zoomtarget, 320);
}

// Each player stands on one item and the third lies between them, so a search result kept for one
// item and wrongly reused for the next would show up.
TEST_F(Items, ManyItemsInOneTickEachFindTheirOwnPlayer) {
  // The players of the list are found once a tick for all its items.
  OBJECT* a = addTestPlayer(150, 31);
  OBJECT* b = addTestPlayer(100, 30, 1, 1);
  OBJECT* x = &objects[addItem(96, 35, itemanim, ITEM_EXTRABOMB)];   // under b
  OBJECT* y = &objects[addItem(150, 35, itemanim, ITEM_EXTRABOMB)];  // under a
  OBJECT* z = &objects[addItem(120, 35, itemanim, ITEM_EXTRABOMB)];  // under neither
  const int16_t amax = playerData(a)->maxbombs, bmax = playerData(b)->maxbombs;
  tick();
  EXPECT_TRUE(x->flags & OBJF_REMOVED);
  EXPECT_TRUE(y->flags & OBJF_REMOVED);
  EXPECT_FALSE(z->flags & OBJF_REMOVED);
  EXPECT_EQ(playerData(a)->maxbombs, amax + 1);
  EXPECT_EQ(playerData(b)->maxbombs, bmax + 1);
  // Outside the tick's processing an item searches the building list itself.
  b->x = 120;
  // Player b has moved since the tick, from x 100 to 120, and z must find it at its new place.
  processItem(z);
  EXPECT_TRUE(z->flags & OBJF_REMOVED);
  EXPECT_EQ(playerData(b)->maxbombs, bmax + 2);
}

}  // namespace
}  // namespace playtest
