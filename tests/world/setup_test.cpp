// Level set-up: blocks and their states, the walker and its safety tests,
// plain animated objects, decorations, item chances.
#include <gtest/gtest.h>

#include <cstring>

#include "game/platform/keyboard.h"
#include "game/render/images.h"
#include "game/world/explosion.h"
#include "game/world/lifecycle.h"
#include "game/world/setup.h"
#include "tests/world/world_test.h"

using worldtest::fillTable;
using worldtest::withConsoleOnStderr;

namespace {

class Setup : public worldtest::ObjectTable {};

TEST_F(Setup, ABlockStandsOnItsCell) {
  const int16_t n = addBlock(48, 33);
  OBJECT* obj = &objects[n];
  EXPECT_EQ(objlist[n], obj);
  EXPECT_EQ(obj->nr, n);
  EXPECT_EQ(obj->type, OBJTYPE_BLOCK);
  EXPECT_EQ(obj->flags, 0);
  EXPECT_EQ(obj->x, 48);
  EXPECT_EQ(obj->y, 26);
  EXPECT_EQ(obj->depth, 37);
  EXPECT_EQ(obj->image, &images[IMAGE_BLOCK]);
  EXPECT_EQ(obj->footdepth, 4);
  EXPECT_EQ(obj->blockdepth, 3);
  EXPECT_EQ(obj->anim, nullptr);
  ASSERT_NE(blockData(obj), nullptr);
  EXPECT_EQ(blockData(obj)->state, BLOCK_WHOLE);
  EXPECT_EQ(blockData(obj)->spare, 0);
}

TEST_F(Setup, ABlockOnAFullTableEndsTheProgram) {
  fillTable();
  EXPECT_EXIT(withConsoleOnStderr([] { addBlock(0, 0); }), testing::ExitedWithCode(1),
              "allocNewObject\\(\\): Out of free objects\\.\n");
}

struct BlockCase {
  int16_t state;
  int image;
  bool passable;
  friend void PrintTo(const BlockCase& c, std::ostream* os) { *os << "state " << c.state; }
};

std::string blockStateName(const testing::TestParamInfo<BlockCase>& info) {
  static const char* const names[] = {"Whole", "Cracked", "Broken"};
  return names[info.param.state];
}

class BlockStates : public Setup, public testing::WithParamInterface<BlockCase> {};

TEST_P(BlockStates, ProcessBlockShowsTheState) {
  const BlockCase& c = GetParam();
  OBJECT* obj = &objects[addBlock(16, 11)];
  blockData(obj)->state = c.state;
  for (int tick = 0; tick < 2; ++tick) {  // the same every tick
    processBlock(obj);
    EXPECT_EQ(obj->image, &images[c.image]);
    EXPECT_EQ(bool(obj->flags & OBJF_PASSABLE), c.passable);
  }
}

INSTANTIATE_TEST_SUITE_P(States, BlockStates,
                         testing::Values(BlockCase{BLOCK_WHOLE, IMAGE_BLOCK, false},
                                         BlockCase{BLOCK_CRACKED, IMAGE_BLOCK_CRACKED, false},
                                         BlockCase{BLOCK_BROKEN, IMAGE_BLOCK_BROKEN, true}),
                         blockStateName);

TEST_F(Setup, TheWalkerStartsOnItsWalkingCycle) {
  OBJECT* obj = &objects[addWalker(96, 110, nullptr)];
  EXPECT_EQ(obj->type, OBJTYPE_WALKER);
  EXPECT_EQ(obj->flags, OBJF_PASSABLE | OBJF_FIREPROOF);
  EXPECT_EQ(obj->x, 96);
  EXPECT_EQ(obj->y, 110);
  EXPECT_EQ(obj->image, &images[IMAGE_WALKER]);
  EXPECT_EQ(obj->footdepth, 10);
  EXPECT_EQ(obj->blockdepth, 10);
  EXPECT_EQ(obj->data, nullptr);
  ASSERT_NE(obj->anim, nullptr);
  EXPECT_EQ(obj->anim->image, &images[96]);
  // Ten ticks on each of 96 and 97, over and over.
  for (int frame = 0; frame < 4; ++frame) {
    for (int tick = 0; tick < 10; ++tick) handleObjectAnimation(obj);
    EXPECT_EQ(obj->image, &images[frame % 2 == 0 ? 97 : 96]) << frame;
  }
}

// The walker's safety tests read the explosion map at the cell its foot edge
// is heading into.
struct SafetyCase {
  const char* name;
  int16_t x;
  int threatrow, threatcolumn;  // -1: no threat
  int16_t right, left;
  friend void PrintTo(const SafetyCase& c, std::ostream* os) { *os << c.name; }
};

class WalkerSafety : public Setup, public testing::WithParamInterface<SafetyCase> {
 protected:
  void SetUp() override {
    Setup::SetUp();
    std::memset(explosion_map, 0, EXPLOSIONMAP_SIZE);
  }
  void TearDown() override {
    std::memset(explosion_map, 0, EXPLOSIONMAP_SIZE);
    Setup::TearDown();
  }
};

// 20 x 25 with the foot from 3 to 17, as the walker's walking-right images.
IMAGE footimage = [] {
  IMAGE i{};
  i.width = 20;
  i.height = 25;
  i.footwidth = 14;
  i.footleft = 3;
  i.footright = 17;
  return i;
}();

TEST_P(WalkerSafety, FootEdgeCell) {
  const SafetyCase& c = GetParam();
  OBJECT obj{};
  obj.x = c.x;
  obj.y = 110;  // foot row (110 + 25) / 11 = 12
  obj.image = &footimage;
  if (c.threatrow >= 0) explosion_map[c.threatrow * 20 + c.threatcolumn] = 1;
  EXPECT_EQ(isSafeRight(&obj, &footimage), c.right);
  EXPECT_EQ(isSafeLeft(&obj, &footimage), c.left);
  // A null image means the object's own.
  EXPECT_EQ(isSafeRight(&obj, nullptr), c.right);
  EXPECT_EQ(isSafeLeft(&obj, nullptr), c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, WalkerSafety,
    testing::Values(
        // x 96: right edge 113 in column 7, left edge 98 in column 6.
        SafetyCase{"Clear", 96, -1, 0, 1, 1},
        SafetyCase{"AheadRight", 96, 12, 7, 0, 1},
        SafetyCase{"AheadLeftInsideTheCell", 96, 12, 6, 1, 1},
        // x 93: the left edge 95 is the last pixel of column 5, at the cell's edge.
        SafetyCase{"AheadLeftAtTheEdge", 93, 12, 5, 1, 0},
        SafetyCase{"OtherRowIsNoThreat", 96, 11, 7, 1, 1},
        // x 95: right edge 112 is the first pixel of column 7.
        SafetyCase{"RightEdgeEntersTheCell", 95, 12, 7, 0, 1}),
    [](const testing::TestParamInfo<SafetyCase>& info) { return std::string(info.param.name); });

TEST_F(Setup, OutsideTheMapIsNeverSafe) {
  std::memset(explosion_map, 0, EXPLOSIONMAP_SIZE);
  OBJECT obj{};
  obj.image = &footimage;
  obj.y = 110;
  obj.x = 320 - 17;  // right edge in column 20, past the map's last column
  EXPECT_EQ(isSafeRight(&obj, nullptr), 0);
  // Column -1 is outside: threatened, so only the cell-edge rule can let the walker go.
  obj.x = -18;  // left edge at pixel -16, px + 1 = -15
  EXPECT_EQ(isSafeLeft(&obj, nullptr), 1);
  obj.x = -19;  // left edge at pixel -17, px + 1 = -16: at the cell's edge
  EXPECT_EQ(isSafeLeft(&obj, nullptr), 0);
  obj.x = 96;
  obj.y = 200;  // foot row 20, below the map
  EXPECT_EQ(isSafeRight(&obj, nullptr), 0);
}

TEST_F(Setup, PixelsJustLeftOfOrAboveTheMapFallInItsFirstCell) {
  // The cell divisions truncate toward zero: pixel -1 is in column 0 and
  // row 0, not outside the map.
  std::memset(explosion_map, 0, EXPLOSIONMAP_SIZE);
  OBJECT obj{};
  obj.image = &footimage;
  obj.y = 110;  // foot row 12
  obj.x = -3;   // left edge at pixel -1
  EXPECT_EQ(isSafeLeft(&obj, nullptr), 1);
  explosion_map[12 * 20 + 0] = 1;
  EXPECT_EQ(isSafeLeft(&obj, nullptr), 0);  // px + 1 = 0: at the cell's edge
  obj.x = -4;  // left edge at pixel -2, inside the threatened cell
  EXPECT_EQ(isSafeLeft(&obj, nullptr), 1);
  explosion_map[12 * 20 + 0] = 0;

  obj.x = 96;       // right edge in column 7
  obj.y = -25 - 5;  // foot row (-30 + 25) / 11 = 0
  EXPECT_EQ(isSafeRight(&obj, nullptr), 1);
  explosion_map[0 * 20 + 7] = 1;
  EXPECT_EQ(isSafeRight(&obj, nullptr), 0);
  std::memset(explosion_map, 0, EXPLOSIONMAP_SIZE);
}

TEST_F(Setup, TheWalkerDoesNotWalkIntoAThreatenedCell) {
  std::memset(explosion_map, 0, EXPLOSIONMAP_SIZE);
  OBJECT* obj = &objects[addWalker(96, 110, nullptr)];
  obj->image = &footimage;
  explosion_map[12 * 20 + 6] = 1;
  explosion_map[12 * 20 + 5] = 1;
  obj->x = 93;  // left edge at the edge of column 5, right edge in column 6
  walkerinput = DIR_RIGHT | DIR_LEFT;
  processWalker(obj);
  walkerinput = 0;
  EXPECT_EQ(obj->x, 93);
  EXPECT_EQ(obj->y, 110);
  std::memset(explosion_map, 0, EXPLOSIONMAP_SIZE);
}

TEST_F(Setup, TheWalkerWalksWhileItsKeyIsHeldAndTheWayIsSafe) {
  std::memset(explosion_map, 0, EXPLOSIONMAP_SIZE);
  OBJECT* obj = &objects[addWalker(96, 110, nullptr)];
  processWalker(obj);
  EXPECT_EQ(obj->x, 96);  // no key, no move
  walkerinput = DIR_RIGHT;
  processWalker(obj);
  walkerinput = 0;
  EXPECT_EQ(obj->x, 97);
  obj->moved = 0;
  walkerinput = DIR_LEFT;
  processWalker(obj);
  walkerinput = 0;
  EXPECT_EQ(obj->x, 96);
}

TEST_F(Setup, AnimObjectsAndDecorations) {
  const int16_t n = addAnimObject(40, 50, crumbleanim, OBJTYPE_CRUMBLE, 0);
  OBJECT* obj = &objects[n];
  EXPECT_EQ(objlist[n], obj);
  EXPECT_EQ(obj->type, OBJTYPE_CRUMBLE);
  EXPECT_EQ(obj->flags, 0);
  EXPECT_EQ(obj->x, 40);
  EXPECT_EQ(obj->y, 50);
  EXPECT_EQ(obj->anim, crumbleanim);
  EXPECT_EQ(obj->image, crumbleanim->image);
  EXPECT_EQ(obj->footdepth, 8);
  EXPECT_EQ(obj->blockdepth, 6);
  EXPECT_EQ(obj->data, nullptr);
  EXPECT_EQ(obj->animcount, 0);

  OBJECT* none = &objects[tryAddAnimObject(1, 2, nullptr, OBJTYPE_FLAME, OBJF_FIREPROOF)];
  EXPECT_EQ(none->image, nullptr);
  EXPECT_EQ(none->anim, nullptr);
  EXPECT_EQ(none->flags, OBJF_FIREPROOF);

  OBJECT* decor = &objects[addDecor(7, 8, splashanim)];
  EXPECT_EQ(decor->type, OBJTYPE_DECOR);
  EXPECT_EQ(decor->flags, OBJF_PASSABLE | OBJF_FIREPROOF | OBJF_NODARK);
  EXPECT_EQ(decor->anim, splashanim);
  EXPECT_EQ(nrofobjects, 3);
}

TEST_F(Setup, InPlayCreatorsCreateNothingOnAFullTable) {
  fillTable();
  EXPECT_EQ(tryAddAnimObject(40, 50, crumbleanim, OBJTYPE_CRUMBLE, 0), -1);
  EXPECT_EQ(addDecor(7, 8, splashanim), -1);
  EXPECT_EQ(nrofobjects, MAXOBJECTS);
  EXPECT_EXIT(withConsoleOnStderr([] { addAnimObject(40, 50, crumbleanim, OBJTYPE_CRUMBLE, 0); }),
              testing::ExitedWithCode(1), "allocNewObject\\(\\): Out of free objects\\.\n");
}

TEST(ItemChances, WeightsOfTheTenItemTypes) {
  for (int16_t& c : itemchances) c = -1;
  initItemChances();
  const int16_t want[NROFITEMCHANCES] = {130, 100, 5, 80, 5, 30, 0, 0, 0, 0};
  for (int t = 0; t < NROFITEMCHANCES; ++t) EXPECT_EQ(itemchances[t], want[t]) << "type " << t + 1;
}

}  // namespace
