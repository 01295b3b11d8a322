// A small arena for the play tests: the image sizes and tile heights the game
// uses (no pixels), an open map the test walls in, and the object work of one
// tick in the order the game's tick does it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "game/settings.h"
#include "game/platform/keyboard.h"
#include "game/render/bombocounter.h"
#include "game/render/effects.h"
#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/render/sheetlayout.h"
#include "game/render/tiles.h"
#include "game/render/weather.h"
#include "game/tick.h"
#include "game/world/bomb.h"
#include "game/world/explosion.h"
#include "game/world/item.h"
#include "game/world/lifecycle.h"
#include "game/world/player.h"
#include "game/world/setup.h"

namespace playtest {

// The text of the running text effect, read back from its glyphs; "" when none runs.
inline std::string effectText() {
  std::string text;
  if (EFFECT* e = effects[0])
    for (int i = 0; i < e->length; ++i) text += sheetlayout::bigfontchars[effectChars(e)[i].glyph];
  return text;
}

constexpr uint8_t PLAINWALL = 1;  // raised, stays
constexpr uint8_t CRUMBLY = TILE_WALL;

// Sizes and footprints of every image as the game defines them.
inline void loadImageSizes() {
  using namespace sheetlayout;
  for (IMAGE& im : images) im = IMAGE{};
  for (const IMAGELAYOUT& l : imagelayouts) {
    IMAGE& im = images[l.index];
    im.type = l.type;
    im.width = l.width;
    im.height = l.height;
    im.footwidth = l.footwidth == NOTGIVEN ? l.width : l.footwidth;
    im.footleft = l.footleft == NOTGIVEN ? 0 : l.footleft;
    im.footright = l.footleft == NOTGIVEN ? l.width : l.footright;
  }
}

inline void loadTileHeights() {
  for (TILE& t : tiles) t = TILE{};
  for (int n = 0; n < sheetlayout::NROFTILELAYOUTS; ++n) {
    tiles[n].upperrows = sheetlayout::tilelayouts[n].upperrows;
    tiles[n].lowerrows = sheetlayout::tilelayouts[n].lowerrows;
  }
}

// A bomb laid on map cell (row, column) stands here.
constexpr int16_t bombX(int column) { return int16_t(column * 16); }
constexpr int16_t bombY(int row) { return int16_t(row * 11 - 6); }

class Arena : public testing::Test {
 protected:
  uint8_t map[MAP_CELLS] = {};
  static inline uint8_t scene[OSB_PLANE];
  uint8_t* savedlevelmap = nullptr;
  uint8_t* savedosb = nullptr;

  void SetUp() override {
    resetObjectTable();
    removenr = 0;
    loadImageSizes();
    loadTileHeights();
    savedlevelmap = levelmap;
    savedosb = osb;
    levelmap = map;
    mapwidth = MAP_WIDTH;
    osb = scene;
    nrofcellupdates = 0;
    buildlist = 0;
    drawlist[0][0] = nullptr;
    player1 = player2 = nullptr;
    std::memset(playerstate, 0, sizeof playerstate);
    curinput = 0;
    initItemChances();
    closeuptimer = 0;
    EFFECT_freeAll();
    nrofframes = 0;
    pushenabled = 1;
    ticknewkey = 0;
    for (auto& k : keytable) k = 0;
  }

  void TearDown() override {
    // Whatever is still queued is freed the way the tick frees it.
    handleObjectRemoveList();
    freeAllObjects();
    resetObjectTable();
    removenr = 0;
    levelmap = savedlevelmap;
    osb = savedosb;
    player1 = player2 = nullptr;
    watchtrigger = nullptr;
    EFFECT_freeAll();
    tickobserver = nullptr;
  }

  void wall(int row, int column, uint8_t tile = PLAINWALL) { map[row * MAP_WIDTH + column] = tile; }
  uint8_t cell(int row, int column) const { return map[row * MAP_WIDTH + column]; }

  // A local player standing facing down; the first becomes player1, the second player2.
  OBJECT* addTestPlayer(int16_t x, int16_t y, int16_t playernr = 0, int16_t keyset = 0) {
    OBJECT* p = &objects[addPlayer(x, y, &images[135], playernr, PLAYER_LOCAL, keyset)];
    if (!player1)
      player1 = p;
    else if (!player2)
      player2 = p;
    playerstate[playernr].object = p;
    return p;
  }

  OBJECT* addTestBomb(OBJECT* owner, int row, int column) {
    int16_t n = addBomb(owner, bombX(column), bombY(row), &images[1]);
    EXPECT_GE(n, 0);
    ++playerData(owner)->bombsout;
    return &objects[n];
  }

  // The list the tick builds: every object in use, back to front by depth,
  // equal depths in number order.
  OBJECT* const* sortList() {
    OBJECT** list = drawlist[buildlist];
    int k = 0;
    for (int n = 0; n <= highestobjnr; ++n)
      if (objlist[n]) list[k++] = objlist[n];
    std::stable_sort(list, list + k, [](const OBJECT* a, const OBJECT* b) { return a->depth < b->depth; });
    list[k] = nullptr;
    return list;
  }

  // One tick's object work: last tick's removals freed, moves reset, the
  // list sorted, the explosion map, processing and animations; the tick's
  // observer, when one is set, around the processing as in the game.
  void tick() {
    WEATHER_step();
    EFFECT_step();
    if (player1) updateBomboCounter(player1);
    if (player2) updateBomboCounter(player2);
    handleObjectRemoveList();
    removenr = 0;
    for (int n = 0; n <= highestobjnr; ++n) {
      OBJECT& o = objects[n];
      if (o.flags & OBJF_REMOVED) continue;
      if (o.image) o.depth = uint16_t(o.y + o.image->height - 1);
      o.moved = 0;
    }
    // What the tick hands the world besides the players' bits.
    watchtrigger = player1;
    OBJECT* const* list = sortList();
    buildExplosionMap(list);
    if (tickobserver) tickobserver->before(list);
    processObjectList(list);
    handleObjectAnimations(list);
    if (tickobserver) tickobserver->after(list);
    ++nrofframes;
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick();
  }

  // Input bits of a player for the ticks to come; bomb and ignite act once.
  void hold(OBJECT* p, uint8_t bits) { playerstate[playerData(p)->playernr].playerinput = bits; }
  void press(OBJECT* p, uint8_t bits) {
    uint8_t& in = playerstate[playerData(p)->playernr].playerinput;
    const uint8_t held = in;
    in = uint8_t(held | bits);
    tick();
    in = held;
  }

  // Objects of a type in use and not removed.
  int live(int16_t type) const {
    int k = 0;
    for (int n = 0; n <= highestobjnr; ++n)
      if (objlist[n] && objlist[n]->type == type && !(objlist[n]->flags & OBJF_REMOVED)) ++k;
    return k;
  }
  // The live object of a type at (x, y), or null.
  OBJECT* findAt(int16_t type, int x, int y) const {
    for (int n = 0; n <= highestobjnr; ++n) {
      OBJECT* o = objlist[n];
      if (o && o->type == type && !(o->flags & OBJF_REMOVED) && o->x == x && o->y == y) return o;
    }
    return nullptr;
  }
};

}  // namespace playtest
