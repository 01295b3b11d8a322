// A map applied to the level set-up: the players' starts, the starting
// items, the item chances and the arena come from it, and the built-in
// arena comes back with MAP_reset.
#include <cstring>

#include "game/maps/map.h"
#include "tests/play/arena.h"

namespace playtest {
namespace {

class MapSetup : public Arena {
 protected:
  void TearDown() override {
    // The applied map and the player counts are globals that outlive a test, so both go back
    // before the base class cleans up.
    MAP_reset();
    numplayers = numlocal = 1;
    Arena::TearDown();
  }
};

MAPDATA testMap() {
  MAPDATA m = MAP_blank();
  // Column comes first, then row; the tests expect x = 16 * column and y = 11 * row - 16, so 9, 8
  // gives 144, 72.
  m.players[1] = MAP_placeOn(MAPTHING_PLAYER, 9, 8);
  // A lone player starts here instead of at players[0]: 5, 6 gives 80, 50.
  m.oneplayer = MAP_placeOn(MAPTHING_PLAYER, 5, 6);
  m.items[0] = {160, 90, 4, 153};
  m.nrofitems = 1;
  m.chances[0] = 0;
  m.chances[5] = 900;
  m.tiles[7 * MAP_COLUMNS + 3] = TILE_BLOCK;
  return m;
}

TEST_F(MapSetup, TheAppliedMapPlacesPlayersItemsAndChances) {
  MAP_apply(testMap());
  numplayers = numlocal = 1;
  initAllPlayers();
  ASSERT_NE(player1, nullptr);
  EXPECT_EQ(player1->x, 80);
  EXPECT_EQ(player1->y, 50);
  addStartingItems();
  // The only player was added first and holds slot 0, so the map's one item is in slot 1.
  const OBJECT& item = objects[1];
  EXPECT_EQ(item.type, OBJTYPE_ITEM);
  EXPECT_EQ(item.x, 160);
  EXPECT_EQ(item.y, 90);
  EXPECT_EQ(itemData(&item)->itemtype, ITEM_PUSH);
  EXPECT_EQ(item.image, &images[153]);
  EXPECT_EQ(nrofobjects, 2);
  initItemChances();
  EXPECT_EQ(itemchances[0], 0);
  EXPECT_EQ(itemchances[5], 900);
}

TEST_F(MapSetup, TwoLocalPlayersStartWhereTheMapSays) {
  MAP_apply(testMap());
  numplayers = numlocal = 2;
  initAllPlayers();
  ASSERT_NE(player2, nullptr);
  // testMap leaves players[0] alone, so this start is the one from MAP_blank.
  EXPECT_EQ(player1->x, 32);
  EXPECT_EQ(player1->y, 28);
  EXPECT_EQ(player2->x, 144);
  EXPECT_EQ(player2->y, 72);
}

TEST_F(MapSetup, TheArenaComesFromTheMapAndBackFromTheBuiltIn) {
  MAP_apply(testMap());
  resetLevelMap();
  EXPECT_EQ(std::memcmp(levelmap, testMap().tiles, MAP_CELLS), 0);
  MAP_reset();
  resetLevelMap();
  EXPECT_EQ(std::memcmp(levelmap, sheetlayout::builtinlevelmap, MAP_CELLS), 0);
  initItemChances();
  // The applied map had set this chance to 0, so 130 shows that MAP_reset restores the chances
  // too.
  EXPECT_EQ(itemchances[0], 130);
}

}  // namespace
}  // namespace playtest
