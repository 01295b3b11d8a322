// The floating text line: where its letters start, when each one leaves, how
// it is clipped at the view's edges, and that a second text is dropped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "game/render/effects.h"
#include "game/render/smallfont.h"
#include "tests/render/render_test.h"

using namespace rendertest;

namespace {

constexpr uint8_t VIEW = 0x55;  // what osbview holds under the overlays

int xOf(const CHARSPRITE& c) { return c.x >> 16; }

class TextEffect : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    EFFECT_init();
    std::memset(osbview, VIEW, OSB_PLANE);
  }
  void TearDown() override {
    EFFECT_freeAll();
    PictureTest::TearDown();
  }
  static CHARSPRITE* chars() { return effectChars(effects[0]); }
  static uint8_t view(int x, int y) { return osbview[y * osbwidth + x]; }
  // Pixel (i, k) of big glyph g in the sheet.
  static uint8_t glyph(int g, int i, int k) {
    const sheetlayout::RECT r = sheetlayout::bigFontGlyph(g);
    return sheetOf(r.sheet)[(r.y + k) * SHEET_WIDTH + r.x + i];
  }
};

TEST_F(TextEffect, ExtremeCloseupStartsAt23AndEndsAt293) {
  EFFECT_addTextLine("extreme closeup!");
  ASSERT_NE(effects[0], nullptr);
  EXPECT_EQ(effects[0]->type, EFFECT_TEXTLINE);
  EXPECT_EQ(effects[0]->length, 16);
  EXPECT_EQ(effects[0]->wait, 100);
  EXPECT_EQ(effects[0]->life, 200);
  const std::string text = "extreme closeup!";
  for (int i = 0; i < 16; ++i) {
    const CHARSPRITE& c = chars()[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(c.glyph, sheetlayout::glyphOf(sheetlayout::bigfontchars, text[size_t(i)]));
    EXPECT_EQ(c.x, (23 + 17 * i) << 16);
    EXPECT_EQ(c.y, 170 << 16);
    EXPECT_EQ(c.delay, 3 * i);
    EXPECT_EQ(c.dx, (i - 8) * 0x4000);  // (i - n/2) / 4: the left half flies left
    EXPECT_EQ(c.dy, -3 * 0x10000);
    EXPECT_EQ(c.ddx, 0);
    EXPECT_EQ(c.ddy, 0x2000);
  }
  EXPECT_EQ(xOf(chars()[15]) + 15, 293);
  // For an odd length the middle letter falls straight down.
  EFFECT_freeAll();
  EFFECT_addTextLine("ok!");
  EXPECT_EQ(chars()[0].x, ((319 - 51) / 2) << 16);
  EXPECT_EQ(chars()[1].dx, 0);
  EXPECT_LT(chars()[0].dx, 0);
  EXPECT_GT(chars()[2].dx, 0);
}

TEST_F(TextEffect, FirstLetterLeavesAtTick100LastAt145FreedOnThe201stStep) {
  EFFECT_addTextLine("extreme closeup!");
  int firstmoved = 0, lastmoved = 0;
  for (int tick = 1; tick <= 200; ++tick) {
    const int32_t y0 = chars()[0].y, y15 = chars()[15].y;
    EFFECT_step();
    ASSERT_NE(effects[0], nullptr) << "tick " << tick;
    if (!firstmoved && chars()[0].y != y0) firstmoved = tick;
    if (!lastmoved && chars()[15].y != y15) lastmoved = tick;
  }
  EXPECT_EQ(firstmoved, 100);
  EXPECT_EQ(lastmoved, 145);
  EXPECT_EQ(effects[0]->life, 0);
  EFFECT_step();
  EXPECT_EQ(effects[0], nullptr);
  for (EFFECT* e : effects) EXPECT_EQ(e, nullptr);
}

TEST_F(TextEffect, LettersFlyUpThenFallUnderGravity) {
  EFFECT_addTextLine("ab");
  for (int t = 0; t < 100; ++t) EFFECT_step();
  // Tick 100 moved letter 0 once: up by 3, left by (0 - 1) / 4.
  EXPECT_EQ(chars()[0].y, (170 - 3) << 16);
  EXPECT_EQ(chars()[0].x, (((319 - 34) / 2) << 16) - 0x4000);
  EXPECT_EQ(chars()[0].dy, -3 * 0x10000 + 0x2000);
  EXPECT_EQ(chars()[1].y, 170 << 16);  // waits 3 ticks more
  for (int t = 0; t < 24; ++t) EFFECT_step();
  EXPECT_GT(chars()[0].dy, 0);  // turned downwards
}

TEST_F(TextEffect, ASecondTextWhileOneRunsIsDropped) {
  EFFECT_addTextLine("push bombs");
  EFFECT* first = effects[0];
  EFFECT_addTextLine("extreme closeup!");
  EXPECT_EQ(effects[0], first);
  EXPECT_EQ(effects[0]->length, 10);
  for (int t = 0; t < 201; ++t) EFFECT_step();
  ASSERT_EQ(effects[0], nullptr);
  // Nothing was queued: the slot stays empty until a new text comes.
  EFFECT_step();
  EXPECT_EQ(effects[0], nullptr);
  EFFECT_addTextLine("extreme closeup!");
  ASSERT_NE(effects[0], nullptr);
  EXPECT_EQ(effects[0]->length, 16);
}

TEST_F(TextEffect, DrawnMaskedAndClippedAtTheEdges) {
  // Glyph 0 ('a') with a hole, so the masked copy shows.
  const sheetlayout::RECT r = sheetlayout::bigFontGlyph(0);
  sheetOf(r.sheet)[(r.y + 4) * SHEET_WIDTH + r.x + 6] = 0;
  EFFECT_addTextLine("aaaaaa");
  struct Case {
    int x, y;
  };
  // Inside; cut at the left, at the right, at the bottom; and three left out.
  const Case at[6] = {{100, 50}, {-5, 20}, {310, 20}, {150, 190}, {-16, 100}, {320, 100}};
  for (int i = 0; i < 6; ++i) {
    chars()[i].x = at[i].x << 16;
    chars()[i].y = at[i].y << 16;
  }
  EFFECT_draw();
  auto expectGlyphAt = [&](int x, int y, int firstcol, int cols, int rows) {
    for (int k = 0; k < rows; ++k)
      for (int i = firstcol; i < firstcol + cols; ++i) {
        const uint8_t g = glyph(0, i, k);
        ASSERT_EQ(view(x + i, y + k), g ? g : VIEW) << "glyph at " << x << "," << y << " pixel " << i << "," << k;
      }
  };
  expectGlyphAt(100, 50, 0, 16, 16);
  expectGlyphAt(-5, 20, 5, 11, 16);
  expectGlyphAt(310, 20, 0, 10, 16);
  expectGlyphAt(150, 190, 0, 16, 10);
  EXPECT_EQ(view(100 + 6, 50 + 4), VIEW);  // the hole
  EXPECT_EQ(view(0, 36), VIEW);            // below the left one
  EXPECT_EQ(view(99, 50), VIEW);
  EXPECT_EQ(view(116, 50), VIEW);
  // Nothing of the two outside, nor of one at y 200.
  chars()[0].y = 200 << 16;
  std::memset(osbview, VIEW, OSB_PLANE);
  chars()[1].x = chars()[2].x = chars()[3].x = 320 << 16;
  EFFECT_draw();
  for (int p = 0; p < OSB_PLANE; ++p) ASSERT_EQ(osbview[p], VIEW) << p;
}

TEST_F(TextEffect, FreeingAnEffectInNoSlotIsFatal) {
  std::string out = testing::TempDir() + "effectfree-" + std::to_string(getpid()) + ".txt";
  EXPECT_EXIT(
      {
        captureStdout(out);
        EFFECT_free(static_cast<EFFECT*>(std::malloc(sizeof(EFFECT))));
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(readText(out), "EFFECT_free(): Effect not found in list.\n");
  std::remove(out.c_str());
}

TEST_F(TextEffect, FreeAllEmptiesTheSlot) {
  EFFECT_addTextLine("mega flame!");
  EFFECT_freeAll();
  EXPECT_EQ(effects[0], nullptr);
  EFFECT_freeAll();  // nothing left: nothing happens
  EXPECT_EQ(effects[0], nullptr);
}

// The small font: 6 wide, 7 apart, masked, only the first n rows.
TEST_F(TextEffect, SmallTextDrawsTheFirstNRowsSevenApart) {
  auto small = [](int g, int i, int k) {
    const sheetlayout::RECT r = sheetlayout::smallFontGlyph(g);
    return sheetOf(r.sheet)[(r.y + k) * SHEET_WIDTH + r.x + i];
  };
  const sheetlayout::RECT r = sheetlayout::smallFontGlyph(27);  // '1'
  sheetOf(r.sheet)[(r.y + 2) * SHEET_WIDTH + r.x + 1] = 0;
  for (int n : {8, 3}) {
    std::memset(osbview, VIEW, OSB_PLANE);
    drawText(osbview + 40 * osbwidth + 30, "a1 !", n);
    const int glyphs[4] = {0, 27, 37, 36};
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 9; ++k)
        for (int i = 0; i < 7; ++i) {
          uint8_t want = VIEW;
          if (i < 6 && k < n && small(glyphs[c], i, k)) want = small(glyphs[c], i, k);
          ASSERT_EQ(view(30 + 7 * c + i, 40 + k), want) << "char " << c << " pixel " << i << "," << k << " n " << n;
        }
  }
}

}  // namespace
