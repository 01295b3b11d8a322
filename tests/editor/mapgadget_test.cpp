// The map gadget: the 32 x 32 cell under the pointer framed in COL_LIGHT,
// the pixels under the frame saved first and put back when it moves or goes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor/editor.h"
#include "editor/mapgadget.h"
#include "pc/machine.h"
#include "pc/script.h"
#include "toolkit/gadgets.h"
#include "toolkit/pointer.h"
#include "toolkit/trellis.h"

namespace {

class MapGadget : public testing::Test {
 protected:
  std::vector<uint8_t> screen = std::vector<uint8_t>(640 * 480);
  MAPGADGET map{{GADGET_MAP, nullptr, nullptr}, 0, 42, 639, 297, nullptr, 0, 0, 0, 0};

  void SetUp() override {
    pc::Settings settings;
    settings.headless = true;
    pc::machine::start(settings, pc::makeHeadlessBackend(), std::vector<pc::ScriptEvent>{});
    tr = TR_INTERNALINFO{};
    tr.screen = screen.data();
    tr.Xres = 640, tr.Yres = 480;
    tr.BitsPerPixel = 8, tr.BytesPerPixel = 1, tr.BytesPerScanLine = 640;
    for (size_t i = 0; i < screen.size(); i++) screen[i] = uint8_t(1 + i % 199);
    pointershown = 0;
    initMouse();
    drawMapGadget(&map);
  }
  void TearDown() override { eraseMapGadget(&map); }

  void at(int16_t x, int16_t y) {
    mouseEvent(0x01, x, y);
    handleMapGadget(&map);
  }
  // The cursor fields.
  std::vector<int> cursor() const { return {map.cursorx1, map.cursory1, map.cursorx2, map.cursory2}; }
  // Pixels on the outline of (x1, y1) - (x2, y2) that are COL_LIGHT.
  int lit(int x1, int y1, int x2, int y2) const {
    int n = 0;
    for (int y = y1; y <= y2; y++)
      for (int x = x1; x <= x2; x++) {
        const bool edge = x == x1 || x == x2 || y == y1 || y == y2;
        n += edge && screen[size_t(y) * 640 + x] == COL_LIGHT;
      }
    return n;
  }
};

TEST_F(MapGadget, CellsAtTheCorners) {
  EXPECT_EQ(cursor(), (std::vector<int>{-1, -1, -1, -1})) << "drawing shows no cursor";
  ASSERT_NE(map.buffer, nullptr);
  const std::vector<uint8_t> clean = screen;
  struct Case {
    int16_t x, y;
    std::vector<int> frame;
  };
  const Case cases[] = {
      {0, 42, {0, 42, 31, 73}},
      {639, 297, {608, 266, 639, 297}},
      {31, 73, {0, 42, 31, 73}},
      {32, 74, {32, 74, 63, 105}},
      {330, 200, {320, 170, 351, 201}},
  };
  for (const Case& c : cases) {
    at(c.x, c.y);
    EXPECT_EQ(cursor(), c.frame) << c.x << "," << c.y;
    EXPECT_EQ(lit(c.frame[0], c.frame[1], c.frame[2], c.frame[3]), 2 * 32 + 2 * 30) << c.x << "," << c.y;
  }
  at(330, 300);  // below the area
  EXPECT_EQ(map.cursorx1, -1);
  EXPECT_TRUE(screen == clean) << "leaving puts the pixels under the frame back";
}

// Within a cell nothing changes on screen; into the next cell the frame
// moves by exactly 32 and the old place is as it was.
TEST_F(MapGadget, MovesCellByCell) {
  const std::vector<uint8_t> clean = screen;
  at(100, 80);
  const std::vector<uint8_t> framed = screen;
  at(120, 100);
  EXPECT_TRUE(screen == framed);
  at(128, 100);
  EXPECT_EQ(cursor(), (std::vector<int>{128, 74, 159, 105}));
  for (int y = 74; y <= 105; y++) EXPECT_EQ(screen[size_t(y) * 640 + 96], clean[size_t(y) * 640 + 96]) << y;
  at(5, 5);
  EXPECT_TRUE(screen == clean);
}

// The hooks act on type 0x4000 only; other custom kinds are left alone.
TEST_F(MapGadget, OtherCustomKindsAreIgnored) {
  MAPGADGET other{{GADGET_CUSTOM | 1, nullptr, nullptr}, 0, 42, 639, 297, nullptr, 7, 7, 7, 7};
  drawMapGadget(&other);
  EXPECT_EQ(other.buffer, nullptr);
  EXPECT_EQ(other.cursorx1, 7);
  const std::vector<uint8_t> clean = screen;
  mouseEvent(0x01, 100, 100);
  handleMapGadget(&other);
  EXPECT_TRUE(screen == clean);
}

// The strip below the lower panel is in the editor's data but in no list.
TEST(EditorData, SecondMapGadgetIsUnreachable) {
  EXPECT_EQ(stripgadget.type, GADGET_MAP);
  EXPECT_EQ((std::vector<int>{stripgadget.x1, stripgadget.y1, stripgadget.x2, stripgadget.y2}),
            (std::vector<int>{0, 379, 639, 474}));
  for (const WINDOW* w : {&mapwindow, &testwindow})
    for (const GADGET* g = w->gadgets; g; g = g->next) EXPECT_NE(g, &stripgadget);
  EXPECT_EQ(mapwindow.gadgets, &mapgadget);
}

}  // namespace
