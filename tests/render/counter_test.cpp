// The bombo-counter and the status panel: points once per chain, the three
// lines' places and their sinking, seven-digit scores and where they stop,
// the panels' places and their scrolling swap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/render/bombocounter.h"
#include "game/render/statuspanel.h"
#include "game/settings.h"
#include "game/world/player.h"
#include "game/world/setup.h"
#include "tests/render/render_test.h"

using namespace rendertest;

namespace {

constexpr uint8_t VIEW = 0x55;

struct LINE {
  int x, y;
  std::string text;
  int rows;
};

// The view as it should be: VIEW with the small-font lines on it, put
// together from the font's rectangles.
std::vector<uint8_t> viewWith(const std::vector<LINE>& lines) {
  std::vector<uint8_t> v(OSB_PLANE, VIEW);
  for (const LINE& l : lines)
    for (size_t c = 0; c < l.text.size(); ++c) {
      const sheetlayout::RECT r =
          sheetlayout::smallFontGlyph(sheetlayout::glyphOf(sheetlayout::smallfontchars, l.text[c]));
      for (int k = 0; k < l.rows; ++k)
        for (int i = 0; i < 6; ++i) {
          const uint8_t s = sheetOf(r.sheet)[(r.y + k) * SHEET_WIDTH + r.x + i];
          if (s) v[size_t((l.y + k) * osbwidth + l.x + 7 * int(c) + i)] = s;
        }
    }
  return v;
}

// The first differing pixel of osbview against `want`, as text; "" if none.
std::string firstDifference(const std::vector<uint8_t>& want) {
  for (int p = 0; p < OSB_PLANE; ++p)
    if (osbview[p] != want[size_t(p)])
      return "pixel " + std::to_string(p % osbwidth) + "," + std::to_string(p / osbwidth) + ": " +
             std::to_string(osbview[p]) + " instead of " + std::to_string(want[size_t(p)]);
  return "";
}

class Counter : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    std::memset(osbview, VIEW, OSB_PLANE);
    std::memset(playerstate, 0, sizeof playerstate);
    for (int i = 0; i < 2; ++i) {
      obj[i] = OBJECT{};
      obj[i].type = OBJTYPE_PLAYER;
      data[i] = PLAYERDATA{};
      data[i].playernr = int16_t(i);
      obj[i].data = &data[i];
      playerstate[i].object = &obj[i];
    }
    player1 = &obj[0];
    player2 = &obj[1];
  }
  void TearDown() override {
    player1 = player2 = nullptr;
    PictureTest::TearDown();
  }
  // A chain of `length` bombs that runs and then ends, as the explosions
  // and processPlayer leave it.
  void runChain(int i, int16_t length) {
    data[i].chain = length;
    updateBomboCounter(&obj[i]);
    data[i].chain = 0;
    data[i].showtimer = SHOWTICKS;
  }
  OBJECT obj[2];
  PLAYERDATA data[2];
};

TEST_F(Counter, PointsAreAddedOncePerChainAndEveryLaterChainToo) {
  runChain(0, 2);
  EXPECT_EQ(data[0].chainshown, 2);
  updateBomboCounter(player1);  // the tick after the chain ended
  EXPECT_EQ(playerstate[0].score, 500);
  EXPECT_EQ(data[0].showtimer, 99);
  for (int t = 0; t < 99; ++t) updateBomboCounter(player1);
  EXPECT_EQ(data[0].showtimer, 0);
  EXPECT_EQ(playerstate[0].score, 500);
  for (int t = 0; t < 50; ++t) updateBomboCounter(player1);  // nothing runs: nothing changes
  EXPECT_EQ(playerstate[0].score, 500);

  // A later chain is scored as well (showtimer came down to 0).
  runChain(0, 3);
  for (int t = 0; t < 100; ++t) updateBomboCounter(player1);
  EXPECT_EQ(playerstate[0].score, 1500);
  EXPECT_EQ(playerstate[1].score, 0);

  // Player 2 scores into its own state.
  runChain(1, 4);
  updateBomboCounter(player2);
  EXPECT_EQ(playerstate[1].score, 2000);
  EXPECT_EQ(playerstate[0].score, 1500);
}

TEST_F(Counter, PointsAndWordsByChainLength) {
  struct Case {
    int16_t length, shown;
    int32_t points;
    const char* word;
  };
  const Case cases[] = {{2, 2, 500, "ok!"},           {3, 3, 1000, "nice"},          {4, 4, 2000, "good"},
                        {5, 5, 4000, "great!"},       {6, 6, 6000, "cool!"},         {7, 7, 10000, "superb!"},
                        {8, 8, 15000, "excellent"},   {9, 9, 25000, "fantastic!"},   {10, 10, 35000, "magnificent"},
                        {11, 11, 50000, "awesome!"},  {12, 12, 75000, "ultimate!"},  {13, 13, 100000, "ultimate!"},
                        {14, 14, 150000, "ultimate!"}, {15, 15, 250000, "ultimate!"}, {16, 16, 500000, "ultimate!"},
                        {35, 35, 500000, "ultimate!"}, {36, 35, 500000, "ultimate!"}, {300, 35, 500000, "ultimate!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    playerstate[0].score = 0;
    data[0] = PLAYERDATA{};
    runChain(0, c.length);
    EXPECT_EQ(data[0].chainshown, c.shown);
    updateBomboCounter(player1);
    EXPECT_EQ(playerstate[0].score, c.points);
    EXPECT_STREQ(praisewords[data[0].chainshown], c.word);
  }
}

TEST_F(Counter, ScoreStopsAtSevenNines) {
  playerstate[0].score = 9999000;
  runChain(0, 2);
  updateBomboCounter(player1);
  EXPECT_EQ(playerstate[0].score, 9999500);
  data[0] = PLAYERDATA{};
  runChain(0, 20);
  updateBomboCounter(player1);
  EXPECT_EQ(playerstate[0].score, MAXSCORE);
  EXPECT_EQ(MAXSCORE, 9999999);
  data[0] = PLAYERDATA{};
  runChain(0, 2);
  updateBomboCounter(player1);
  EXPECT_EQ(playerstate[0].score, 9999999);
}

TEST_F(Counter, ChainOfThreeForPlayer1AndPlayer2) {
  // While the chain runs: the count and the points, no word yet.
  data[0].chain = 3;
  updateBomboCounter(player1);
  drawBomboCounter(player1);
  EXPECT_EQ(firstDifference(viewWith({{28, 80, "3 bombs", 8}, {49, 90, "1000", 8}})), "");
  // After it: the word under them for 100 ticks.
  data[0].chain = 0;
  data[0].showtimer = SHOWTICKS;
  std::memset(osbview, VIEW, OSB_PLANE);
  drawBomboCounter(player1);
  EXPECT_EQ(firstDifference(viewWith({{28, 80, "3 bombs", 8}, {49, 90, "1000", 8}, {49, 100, "nice", 8}})), "");

  // Player 2's lines start at x 243.
  data[1].chain = 11;
  updateBomboCounter(player2);
  data[1].showtimer = 50;
  std::memset(osbview, VIEW, OSB_PLANE);
  drawBomboCounter(player2);
  EXPECT_EQ(firstDifference(viewWith({{243, 80, "11 bombs", 8}, {243, 90, "50000", 8}, {243, 100, "awesome!", 8}})),
            "");
  EXPECT_EQ(bomboLineX(player1, 11), 0);
  EXPECT_EQ(bomboLineX(player2, 11), 243);
}

TEST_F(Counter, LastSevenTicksSinkBelowAFixedLine) {
  data[0].chainshown = 3;
  for (int16_t t = 1; t <= 8; ++t) {
    SCOPED_TRACE(t);
    data[0].showtimer = t;
    std::memset(osbview, VIEW, OSB_PLANE);
    drawBomboCounter(player1);
    const int rows = t < 8 ? t : 8, down = t < 8 ? 8 - t : 0;
    EXPECT_EQ(firstDifference(viewWith({{28, 80 + down, "3 bombs", rows},
                                        {49, 90 + down, "1000", rows},
                                        {49, 100 + down, "nice", rows}})),
              "");
  }
  data[0].showtimer = 0;
  std::memset(osbview, VIEW, OSB_PLANE);
  drawBomboCounter(player1);  // no chain, nothing shown
  EXPECT_EQ(firstDifference(viewWith({})), "");
}

// ---- Status panel ----------------------------------------------------------

class Panel : public Counter {
 protected:
  void SetUp() override {
    Counter::SetUp();
    resetStatusPanel();
    savednumplayers = numplayers;
    savednumlocal = numlocal;
    savedfirstlocal = firstlocal;
    firstlocal = 0;
  }
  void TearDown() override {
    numplayers = savednumplayers;
    numlocal = savednumlocal;
    firstlocal = savedfirstlocal;
    resetStatusPanel();
    Counter::TearDown();
  }
  // The pixels a piece puts at (x, PANEL_ROW) of the view, masked over VIEW.
  static void expectPiece(const sheetlayout::RECT& r, int x, int firstcol = 0, int cols = -1) {
    if (cols < 0) cols = r.width;
    for (int k = 0; k < r.height; ++k)
      for (int i = firstcol; i < firstcol + cols; ++i) {
        const uint8_t s = sheetOf(r.sheet)[(r.y + k) * SHEET_WIDTH + r.x + i];
        ASSERT_EQ(osbview[(PANEL_ROW + k) * osbwidth + x + i - firstcol], s ? s : VIEW)
            << "piece at " << x << " pixel " << i << "," << k;
      }
  }
  static void expectDigits(const char* digits, int x) {
    for (int d = 0; digits[d]; ++d) expectPiece(sheetlayout::panelDigit(digits[d] - '0'), x + 7 * d);
  }
  int16_t savednumplayers = 1, savednumlocal = 1, savedfirstlocal = 0;
};

TEST_F(Panel, OnePlayerShowsIconAndSevenDigitScoreAt122) {
  numplayers = 1;
  numlocal = 1;
  playerstate[0].score = 1234;
  drawStatusPanel();
  expectPiece(sheetlayout::panelIcon(0), 122);
  expectDigits("0001234", 145);
  EXPECT_EQ(osbview[PANEL_ROW * osbwidth + 121], VIEW);
  // The window is 57 wide: the counter waiting at strip x 80 stays hidden.
  for (int k = 0; k < 6; ++k)
    for (int x = 145 + 49; x < 320; ++x) ASSERT_EQ(osbview[(PANEL_ROW + k) * osbwidth + x], VIEW) << x << "," << k;
  // One player: it never scrolls.
  for (int f = 0; f < 1000; ++f) drawStatusPanel();
  EXPECT_EQ(panelscroll, 0);
  EXPECT_EQ(panelswap, 0);
}

// A one-player game has one player at this machine, whatever the second
// argument said ("game 1 2", "game 1 3", "game 1 0"): one panel, at 122.
TEST_F(Panel, OnePlayerGameHasOnePanelWhateverTheLocalCount) {
  numplayers = 1;
  playerstate[0].score = 42;
  for (int16_t local : {0, 2, 3, 9}) {
    SCOPED_TRACE(local);
    numlocal = local;
    std::memset(osbview, VIEW, OSB_PLANE);
    drawStatusPanel();
    expectPiece(sheetlayout::panelIcon(0), 122);
    expectDigits("0000042", 145);
    for (int x : {55, 201}) EXPECT_EQ(osbview[PANEL_ROW * osbwidth + x + 5], VIEW) << x;
  }
}

TEST_F(Panel, ScoresPastSevenDigitsShowSevenNines) {
  numplayers = 1;
  numlocal = 1;
  for (int32_t score : {9999999, 12345678, 2147483647}) {
    playerstate[0].score = score;
    std::memset(osbview, VIEW, OSB_PLANE);
    drawStatusPanel();
    expectDigits("9999999", 145);
  }
}

TEST_F(Panel, TwoPanelsAt55And201SwapByScrolling) {
  numplayers = 2;
  numlocal = 2;
  playerstate[0].score = 500;
  playerstate[1].score = 70;
  playerstate[1].counter = 12;
  EXPECT_EQ(panelX(1, 0), 122);
  EXPECT_EQ(panelX(2, 0), 55);
  EXPECT_EQ(panelX(2, 1), 201);
  drawStatusPanel();
  expectPiece(sheetlayout::panelIcon(0), 55);
  expectPiece(sheetlayout::panelIcon(1), 201);
  expectDigits("0000500", 78);
  expectDigits("0000070", 224);
  // The second panel's strip holds the second player's panel: counter
  // digits, an empty cell, the symbol.
  for (int k = 0; k < 6; ++k)
    for (int i = 0; i < 7; ++i) ASSERT_EQ(panelstrip[1][k * PANELSTRIP_W + 94 + i], 0);
  const sheetlayout::RECT sym = sheetlayout::panelCounterSymbol();
  for (int k = 0; k < 6; ++k)
    for (int i = 0; i < sym.width; ++i)
      ASSERT_EQ(panelstrip[1][k * PANELSTRIP_W + 101 + i], sheetOf(sym.sheet)[(sym.y + k) * SHEET_WIDTH + sym.x + i]);

  // 200 frames standing (the first is above), then 2 pixels a frame.
  for (int f = 1; f < 200; ++f) drawStatusPanel();
  EXPECT_EQ(panelscroll, 1);
  drawStatusPanel();
  EXPECT_EQ(panelscroll, 3);
  std::memset(osbview, VIEW, OSB_PLANE);
  panelscroll = 20;
  drawStatusPanel();  // drawn at 20, then 22
  // The window shows strip x 43 to 99 at view x 78: the score's last four
  // digits (from strip x 44), the counter (x 80) and the first columns of
  // its symbol (x 94).
  expectDigits("0500", 79);
  expectDigits("0", 115);
  expectPiece(sheetlayout::panelCounterSymbol(), 129, 0, 6);
  EXPECT_EQ(osbview[PANEL_ROW * osbwidth + 135], VIEW);
  // 28 frames of scrolling in all, then the other number stands.
  resetStatusPanel();
  for (int f = 0; f < 200; ++f) drawStatusPanel();
  ASSERT_EQ(panelscroll, 1);
  int frames = 0;
  while (panelscroll != 0 && frames < 100) {
    drawStatusPanel();
    ++frames;
  }
  EXPECT_EQ(frames, 28);
  EXPECT_EQ(panelswap, 1);
  EXPECT_EQ(paneltimer, 200);
  std::memset(osbview, VIEW, OSB_PLANE);
  drawStatusPanel();
  expectDigits("0", 78);
  expectPiece(sheetlayout::panelCounterSymbol(), 92);
  expectDigits("12", 224);
  expectPiece(sheetlayout::panelCounterSymbol(), 245);
}

}  // namespace
