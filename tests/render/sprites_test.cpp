// Sprite drawing: the three blitters, dark rows, blocks in grey, and the
// walls that stand in front of an object.
#include <gtest/gtest.h>

#include "game/render/palette.h"
#include "game/render/sprites.h"
#include "tests/render/render_test.h"

using namespace rendertest;

namespace {
constexpr uint8_t SCENE = 0x21;  // what the scene holds under the sprites
}

class Sprites : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    std::memset(osb, SCENE, OSB_PLANE);
  }
  void TearDown() override {
    handleRestoreInfoList();
    PictureTest::TearDown();
  }
  static uint8_t src(const IMAGE* img, int i, int k) { return img->gfx[k * SHEET_WIDTH + i]; }
};

TEST_F(Sprites, MaskedImageInDarkmodeGetsItsLastSixRowsDark) {
  IMAGE* img = &images[1];  // 16 x 14, masked
  img->gfx[9 * SHEET_WIDTH + 3] = 0;
  img->gfx[2 * SHEET_WIDTH + 4] = 0;
  struct Case {
    uint8_t darkmode;
    uint16_t liveflags;
    int darkfrom;
  };
  const Case cases[] = {{1, 0, 8}, {1, OBJF_NODARK, 99}, {0, 0, 99}};
  for (const Case& c : cases) {
    std::memset(osb, SCENE, OSB_PLANE);
    darkmode = c.darkmode;
    drawObject(&snapshot(img, 100, 50, OBJTYPE_BOMB, c.liveflags));
    for (int k = 0; k < 14; ++k)
      for (int i = 0; i < 16; ++i) {
        uint8_t s = src(img, i, k);
        uint8_t want = s ? uint8_t(s | (k >= c.darkfrom ? DARKBIT : 0)) : SCENE;
        ASSERT_EQ(scene(100 + i, 50 + k), want) << "row " << k << " col " << i << " darkmode " << int(c.darkmode);
      }
    EXPECT_EQ(scene(99, 50), SCENE);
    EXPECT_EQ(scene(116, 50), SCENE);
    handleRestoreInfoList();
  }
}

TEST_F(Sprites, ImageOfSixRowsOrFewerHasNoDarkRow) {
  IMAGE* img = &images[199];  // never defined by the game
  *img = IMAGE{TILES2 + 10 * SHEET_WIDTH + 10, IMGTYPE_MASKED, 9, 9, 6, 0, 0, 9};
  darkmode = 1;
  drawObject(&snapshot(img, 20, 20));
  for (int k = 0; k < 6; ++k)
    for (int i = 0; i < 9; ++i) ASSERT_EQ(scene(20 + i, 20 + k), src(img, i, k));
  EXPECT_EQ(scene(29, 20), SCENE);
  handleRestoreInfoList();
  *img = IMAGE{nullptr, IMGTYPE_MASKED, 0, 0, 0, 0, 0, 0};
}

TEST_F(Sprites, SolidImageCopiesSixteenPixelsIncludingZeros) {
  IMAGE* img = &images[10];  // solid flame, 16 x 16
  ASSERT_EQ(img->type, IMGTYPE_SOLID);
  img->gfx[3 * SHEET_WIDTH + 5] = 0;
  darkmode = 1;  // solid images get no dark rows either
  drawObject(&snapshot(img, 64, 33, OBJTYPE_FLAME));
  for (int k = 0; k < 16; ++k)
    for (int i = 0; i < 16; ++i) ASSERT_EQ(scene(64 + i, 33 + k), src(img, i, k));
  EXPECT_EQ(scene(80, 33), SCENE);
  EXPECT_EQ(scene(64, 49), SCENE);
}

TEST_F(Sprites, XoffsetShiftsTheDrawing) {
  IMAGE* img = &images[1];
  img->xoffset = 3;
  drawObject(&snapshot(img, 100, 50));
  EXPECT_EQ(scene(102, 50), SCENE);
  EXPECT_EQ(scene(103, 50), src(img, 0, 0));
  img->xoffset = 0;
}

TEST_F(Sprites, BlockGreysTheBackgroundWhere255AndDarkensRows8To11) {
  for (int i = 0; i < 256; ++i) greytable[i] = uint8_t(80 + i % 8);
  IMAGE* img = &images[66];  // 16 x 12
  img->gfx[0 * SHEET_WIDTH + 0] = 255;
  img->gfx[9 * SHEET_WIDTH + 1] = 255;
  img->gfx[2 * SHEET_WIDTH + 2] = 0;
  img->gfx[10 * SHEET_WIDTH + 3] = 0;
  for (int i = 0; i < OSB_PLANE; ++i) osb[i] = uint8_t(i % 100);
  std::vector<uint8_t> before(osb, osb + OSB_PLANE);
  auto was = [&](int x, int y) { return before[size_t(y * 320 + x)]; };
  for (uint8_t dark : {0, 1}) {
    darkmode = dark;
    const int x = 48, y = 48;
    OBJECT& snap = snapshot(img, x, y, OBJTYPE_BLOCK);
    drawObject(&snap);
    EXPECT_EQ(restoreinfo[restorenr - 1].width, 16);
    EXPECT_EQ(restoreinfo[restorenr - 1].height, 16) << "a block saves 16 x 16";
    EXPECT_EQ(snap.restore, &restoreinfo[restorenr - 1]);
    EXPECT_EQ(drawcount, 1);
    for (int k = 0; k < 12; ++k)
      for (int i = 0; i < 16; ++i) {
        uint8_t s = src(img, i, k);
        uint8_t shade = (dark && k >= 8) ? DARKBIT : 0;
        uint8_t want = s == 255 ? uint8_t(greytable[was(x + i, y + k)] | shade)
                       : s == 0 ? was(x + i, y + k)
                                : uint8_t(s | shade);
        ASSERT_EQ(scene(x + i, y + k), want) << "row " << k << " col " << i << " darkmode " << int(dark);
      }
    EXPECT_EQ(scene(x, y + 12), was(x, y + 12));
    handleRestoreInfoList();
    ASSERT_TRUE(std::equal(before.begin(), before.end(), osb));
  }
}

TEST_F(Sprites, WallInFrontCoversAnObjectBehindItDownToItsLowestRow) {
  // A wall at cell (5, 6): its raised part covers rows 57 to 72, its front
  // ends on row 71.
  floormap[6 * MAP_WIDTH + 5] = 1;
  darkmode = 1;
  IMAGE* img = &images[100];  // 18 x 25
  struct Case {
    int y;        // lowest row y + 24
    int covered;  // wall rows redrawn over the object
  };
  const Case cases[] = {{41, 9}, {32, 0}, {47, 15}, {48, 0}};
  for (const Case& c : cases) {
    std::memset(osb, SCENE, OSB_PLANE);
    drawObject(&snapshot(img, 80, c.y, OBJTYPE_PLAYER));
    for (int k = 0; k < 25; ++k)
      for (int i = 0; i < 18; ++i) {
        int x = 80 + i, y = c.y + k;
        uint8_t s = src(img, i, k);
        uint8_t want = s ? uint8_t(s | (k >= 19 ? DARKBIT : 0)) : SCENE;
        if (i < 16 && y >= 57 && y < 57 + c.covered) want = sheetPixel(0, 16 + i, y - 57);
        ASSERT_EQ(scene(x, y), want) << "object at y " << c.y << ": " << i << "," << k;
      }
    handleRestoreInfoList();
  }
}

TEST_F(Sprites, WallOfTheLastMapRowCoversAnObjectAndTheRowBelowIsFloor) {
  // A wall in row 17: raised rows 178 to 193, front ending on row 192. An
  // object whose lowest row is 190 lies in map row 17; the row after it is
  // outside the map and counts as floor.
  floormap[17 * MAP_WIDTH + 5] = 1;
  IMAGE* img = &images[1];  // 16 x 14
  drawObject(&snapshot(img, 80, 177));
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(scene(80 + i, 177), src(img, i, 0)) << i;
    for (int y = 178; y <= 190; ++y) ASSERT_EQ(scene(80 + i, y), sheetPixel(0, 16 + i, y - 178)) << i << "," << y;
  }
}

TEST_F(Sprites, WallRedrawnPixelsOutsideTheObjectStayAfterTheRestore) {
  floormap[6 * MAP_WIDTH + 5] = 1;
  IMAGE* img = &images[1];  // 16 x 14 at x 84: covers columns 84 to 99 of cells 5 and 6
  drawObject(&snapshot(img, 84, 52));  // lowest row 65
  handleRestoreInfoList();
  // Columns 80 to 83 of the wall's top rows were redrawn too, outside the
  // object's rectangle: they keep the wall.
  for (int y = 57; y <= 65; ++y) EXPECT_EQ(scene(80, y), sheetPixel(0, 16, y - 57)) << y;
  EXPECT_EQ(scene(80, 66), SCENE);
  EXPECT_EQ(scene(84, 60), SCENE);
  EXPECT_EQ(scene(84, 66), SCENE);
}
