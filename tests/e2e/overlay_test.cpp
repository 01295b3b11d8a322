// What the game writes over the view, from the outside: the item texts, the
// bombo-counter and the score, the two status panels, snow and rain over the
// zoomed view, and the thunderstorm with its clouds, darkening, lightning,
// lights and rain. The runs read sheets of their own in which every glyph,
// panel piece and kind of image has a colour of its own, so a picture says by
// colour which letter, digit or thing lies where.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "game/render/sheetlayout.h"
#include "tests/e2e/runner.h"
#include "support/pcx/pcxfile.h"

namespace {

using e2e::Picture;
using Rgb = Picture::Rgb;
namespace sl = sheetlayout;

// ---- The sheets --------------------------------------------------------------------

constexpr uint8_t C_RAISED = 1, C_GROUND = 2, C_PLAYER = 3, C_OTHER = 4, C_PARTICLE = 111;
constexpr uint8_t bigColour(int g) { return uint8_t(10 + g); }    // 10 to 37
constexpr uint8_t smallColour(int g) { return uint8_t(40 + g); }  // 40 to 77
constexpr uint8_t digitColour(int d) { return uint8_t(80 + d); }  // 80 to 89
constexpr uint8_t C_SYMBOL = 90;
constexpr uint8_t iconColour(int p) { return uint8_t(91 + p); }
constexpr uint8_t LIGHT = 0x80;

// Colour i (0 to 127) as 6-bit components: red i mod 64, green 16 or 48, blue
// 40, so every colour is told apart by red and green. The file's second half
// repeats the first, as the game's own art does.
struct Rgb6 {
  int r, g, b;
  bool operator==(const Rgb6&) const = default;
};
constexpr Rgb6 colour6(int i) { return {i & 63, (i >> 6 & 1) * 32 + 16, 40}; }
Rgb6 sixBits(Rgb c) { return {c.r >> 2, c.g >> 2, c.b >> 2}; }
// The colour index a pixel shows with the palette as loaded; -1 for any other.
int indexOf(Rgb c) {
  const Rgb6 s = sixBits(c);
  if (s.b != 40 || (s.g != 16 && s.g != 48)) return -1;
  return s.r + (s.g == 48 ? 64 : 0);
}
// The masked colour i faded toward black by num / 500, as the storm does.
Rgb6 faded(int i, int num) {
  const Rgb6 c = colour6(i);
  return {c.r - c.r * num / 500, c.g - c.g * num / 500, c.b - c.b * num / 500};
}

void fill(std::vector<uint8_t>& sheet, sl::RECT r, uint8_t c) {
  for (int j = r.y; j < r.y + r.height; ++j)
    for (int i = r.x; i < r.x + r.width; ++i) sheet[size_t(j) * sl::SHEET_W + i] = c;
}

std::string writeSheets() {
  const std::string folder = e2e::tempFolder("fusebrat-overlays");
  if (folder.empty()) return {};
  std::vector<uint8_t> sheets[sl::NROFSHEETS];
  for (auto& s : sheets) s.assign(size_t(sl::SHEET_W) * sl::SHEET_H, 0);
  for (const sl::TILELAYOUT& t : sl::tilelayouts) {
    fill(sheets[sl::SHEET_TILES1], {sl::SHEET_TILES1, t.x, t.y, sl::TILE_W, t.upperrows}, C_RAISED);
    fill(sheets[sl::SHEET_TILES1],
         {sl::SHEET_TILES1, t.x, int16_t(t.y + t.upperrows), sl::TILE_W, t.lowerrows}, C_GROUND);
  }
  for (const sl::IMAGELAYOUT& l : sl::imagelayouts) {
    const bool player = l.index == 0 || (l.index >= 100 && l.index <= 143);
    fill(sheets[l.sheet], sl::imageRect(l), player ? C_PLAYER : C_OTHER);
  }
  for (int16_t i : sl::lightimageindices) fill(sheets[sl::SHEET_TILES2], sl::imageRect(sl::imagelayouts[sl::findImageLayout(i)]), LIGHT);
  for (const sl::RECT& c : sl::cloudshapes) fill(sheets[c.sheet], c, LIGHT);
  for (int g = 0; g < sl::BIGFONT_NROFGLYPHS; ++g)
    if (sl::bigfontchars[g] != ' ') fill(sheets[sl::SHEET_TILES1], sl::bigFontGlyph(g), bigColour(g));
  for (int g = 0; g < sl::SMALLFONT_NROFGLYPHS; ++g)
    if (sl::smallfontchars[g] != ' ') fill(sheets[sl::SHEET_TILES2], sl::smallFontGlyph(g), smallColour(g));
  for (int d = 0; d < 10; ++d) fill(sheets[sl::SHEET_TILES2], sl::panelDigit(d), digitColour(d));
  fill(sheets[sl::SHEET_TILES2], sl::panelCounterSymbol(), C_SYMBOL);
  for (int p = 0; p < sl::NROFPANELICONS; ++p) fill(sheets[sl::SHEET_TILES2], sl::panelIcon(p), iconColour(p));

  std::vector<uint8_t> pal(768);
  for (int i = 0; i < 256; ++i) {
    const Rgb6 c = colour6(i & 127);
    pal[size_t(3 * i)] = uint8_t(c.r << 2);
    pal[size_t(3 * i + 1)] = uint8_t(c.g << 2);
    pal[size_t(3 * i + 2)] = uint8_t(c.b << 2);
  }
  for (int s = 0; s < sl::NROFSHEETS; ++s) {
    std::vector<uint8_t> file = pcxfile::file(pcxfile::header(0, 0, sl::SHEET_W - 1, sl::SHEET_H - 1),
                                                  pcxfile::encodeLines(sheets[s], sl::SHEET_W, sl::SHEET_H), pal);
    std::ofstream out(folder + "/" + sl::sheetfilenames[s], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  return folder;
}

const std::string& sheetFolder() {
  static const std::string folder = writeSheets();
  return folder;
}

// The game without dark rows (so that only the weather and the lights use the
// dark half), started at frame 10; the script then ends the game and its help.
e2e::Result play(const std::string& script, std::vector<uint64_t> shots, std::vector<std::string> args = {},
                 uint64_t end = 0) {
  e2e::Run run;
  run.program = "game-nodark";
  run.args = std::move(args);
  const uint64_t last = end ? end : (shots.empty() ? 100 : *std::max_element(shots.begin(), shots.end()) + 5);
  run.script = "10 tap Enter\n" + script + std::to_string(last) + " tap Escape\n" + std::to_string(last + 5) +
               " tap Escape\n";
  run.shotframes = std::move(shots);
  run.env = {{"FUSEBRAT_DATA", sheetFolder()}};
  return e2e::run(run);
}

// ---- Reading the pictures ---------------------------------------------------------

// n big letters of a line from x0 at row y; ' ' where none stands.
std::string bigText(const Picture& p, int x0, int y, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    const int c = indexOf(p.at(x0 + 17 * i + 8, y + 8)) - bigColour(0);
    // Stands exactly there: its corners are the letter's too.
    const bool whole = c >= 0 && c < sl::BIGFONT_NROFGLYPHS && p.at(x0 + 17 * i, y) == p.at(x0 + 17 * i + 8, y + 8) &&
                       p.at(x0 + 17 * i + 15, y + 15) == p.at(x0 + 17 * i + 8, y + 8) &&
                       p.at(x0 + 17 * i - 1, y + 8) != p.at(x0 + 17 * i + 8, y + 8);
    s += whole ? sl::bigfontchars[c] : ' ';
  }
  return s;
}

// Pixels of any big letter anywhere.
int bigPixels(const Picture& p) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const int c = indexOf(p.at(x, y));
      n += c >= bigColour(0) && c < bigColour(sl::BIGFONT_NROFGLYPHS);
    }
  return n;
}

// n small letters from x at row y.
std::string smallText(const Picture& p, int x, int y, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    const int c = indexOf(p.at(x + 7 * i + 3, y + 4)) - smallColour(0);
    s += c >= 0 && c < sl::SMALLFONT_NROFGLYPHS ? sl::smallfontchars[c] : ' ';
  }
  return s;
}

// A counter line of the player1 side: k characters ending at x 77.
std::string counterLine(const Picture& p, int y, int k) { return smallText(p, 7 * (11 - k), y, k); }

// n panel digits from x in the panel row; '?' for anything else.
std::string panelDigits(const Picture& p, int x, int n) {
  std::string s;
  for (int d = 0; d < n; ++d) {
    const int c = indexOf(p.at(x + 7 * d + 3, 5)) - digitColour(0);
    s += c >= 0 && c < 10 ? char('0' + c) : '?';
  }
  return s;
}

int countIndex(const Picture& p, int index) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += indexOf(p.at(x, y)) == index;
  return n;
}

int count6(const Picture& p, Rgb6 c, int x0 = 0, int y0 = 0, int w = 320, int h = 200) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += sixBits(p.at(x, y)) == c;
  return n;
}

// ---- The item text -------------------------------------------------------------------

TEST(Overlays, PushBombsStandsAt170For100TicksThenFliesApartAndTheCloseupAddsNoText) {
  // Player 1 walks right from the start over the push item (96, 35), then
  // over the closeup (128, 35).
  std::vector<uint64_t> shots = e2e::frameRange(20, 420);
  for (uint64_t f = 900; f <= 1200; f += 5) shots.push_back(f);
  e2e::Result r = play("20 down Right\n120 up Right\n", shots);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  const int x0 = (319 - 17 * 10) / 2;
  uint64_t first = 0;
  for (uint64_t f = 20; f <= 120 && !first; ++f)
    if (bigText(r.picture(f), x0, 170, 10) == "push bombs") first = f;
  ASSERT_NE(first, 0u) << "no \"push bombs\" at y 170; " << r.describe();
  EXPECT_EQ(bigPixels(r.picture(first - 1)), 0);
  // It stands still for its first 100 steps.
  for (uint64_t f = first; f < first + 98; ++f) ASSERT_EQ(bigText(r.picture(f), x0, 170, 10), "push bombs") << f;
  // Then the letters leave one by one, 3 ticks apart, from the left.
  const std::string leaving = bigText(r.picture(first + 112), x0, 170, 10);
  EXPECT_EQ(leaving.substr(0, 3), "   ") << leaving;
  EXPECT_EQ(leaving.substr(7), "mbs") << leaving;
  // Flying: upwards first, so letters stand above row 170 somewhere.
  const Picture flying = r.picture(first + 120);
  int above = 0;
  for (int y = 120; y < 168; ++y)
    for (int x = 0; x < 320; ++x) above += indexOf(flying.at(x, y)) == bigColour(15);  // 'p'
  EXPECT_GT(above, 100);
  // Freed after 200 steps; the closeup picked up meanwhile left nothing queued.
  for (uint64_t f = first + 205; f <= 420; ++f) ASSERT_EQ(bigPixels(r.picture(f)), 0) << f;
  // The closeup was picked up: 900 frames later "back to normal!" comes.
  bool back = false;
  for (uint64_t f = 900; f <= 1200; f += 5) back = back || bigText(r.picture(f), (319 - 17 * 15) / 2, 170, 15) == "back to normal!";
  EXPECT_TRUE(back);
}

// ---- Chains and the score ---------------------------------------------------------------

TEST(Overlays, AChainOfTwoShowsItsCountPointsAndPraiseAndEveryChainIsScored) {
  // Two bombs a cell apart, the player walks off; later two more.
  const std::string script =
      "20 tap Left Ctrl\n22 down Right\n40 up Right\n41 tap Left Ctrl\n43 down Right\n90 up Right\n"
      "300 tap Left Ctrl\n302 down Right\n320 up Right\n321 tap Left Ctrl\n323 down Down\n345 up Down\n";
  e2e::Result r = play(script, e2e::frameRange(20, 700));
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_EQ(panelDigits(r.picture(20), 145, 7), "0000000");
  uint64_t counted = 0, praised = 0, scored = 0;
  for (uint64_t f = 20; f <= 300; ++f) {
    const Picture p = r.picture(f);
    if (!counted && counterLine(p, 80, 7) == "2 bombs" && counterLine(p, 90, 3) == "500") counted = f;
    if (!praised && counterLine(p, 100, 3) == "ok!") praised = f;
    if (!scored && panelDigits(p, 145, 7) == "0000500") scored = f;
  }
  ASSERT_NE(counted, 0u) << r.describe();
  ASSERT_NE(praised, 0u);
  ASSERT_NE(scored, 0u);
  EXPECT_LT(counted, praised);
  // The word comes 30 ticks after the last bomb, the points with it.
  EXPECT_LE(scored, praised + 2);
  EXPECT_GE(scored + 2, praised);
  // No word while the chain runs.
  EXPECT_EQ(counterLine(r.picture(counted), 100, 3), "   ");
  // The word stands for 100 ticks, then the counter is gone; the score stays.
  EXPECT_EQ(counterLine(r.picture(praised + 90), 100, 3), "ok!");
  const Picture after = r.picture(praised + 110);
  EXPECT_EQ(counterLine(after, 80, 7), "       ");
  EXPECT_EQ(panelDigits(after, 145, 7), "0000500");
  // The second chain is scored too.
  EXPECT_EQ(panelDigits(r.picture(700), 145, 7), "0001000");
}

// ---- Two panels ---------------------------------------------------------------------------

TEST(Overlays, TwoPlayersHavePanelsAt55And201ThatSwapByScrolling) {
  e2e::Result r = play("", e2e::frameRange(20, 520), {"2", "2"});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  const Picture p = r.picture(100);
  EXPECT_EQ(indexOf(p.at(55, 4)), iconColour(0));
  EXPECT_EQ(indexOf(p.at(76, 8)), iconColour(0));
  EXPECT_NE(indexOf(p.at(54, 4)), iconColour(0));
  EXPECT_EQ(indexOf(p.at(201, 4)), iconColour(1));
  EXPECT_EQ(panelDigits(p, 78, 7), "0000000");
  EXPECT_EQ(panelDigits(p, 224, 7), "0000000");
  // Score, scrolling, counter (digit, empty cell, symbol), scrolling, score:
  // the 57 columns of both number windows, as digit, symbol or neither.
  std::string score, counter = "dddddd" + std::string(8, '.') + std::string(23, 'y');
  for (int d = 0; d < 7; ++d) score += "dddddd.";
  score.resize(57, '.');
  counter.resize(57, '.');
  auto window = [](const Picture& q, int x) {
    std::string w;
    for (int j = 0; j < 57; ++j) {
      const int c = indexOf(q.at(x + j, 5));
      w += c == digitColour(0) ? 'd' : c == C_SYMBOL ? 'y' : '.';
    }
    return w;
  };
  auto shows = [&](uint64_t f) -> char {
    const Picture q = r.picture(f);
    const std::string one = window(q, 78), two = window(q, 224);
    if (one != two) return '?';
    return one == score ? 's' : one == counter ? 'c' : '-';
  };
  std::string seen;
  int scrolling = 0;
  for (uint64_t f = 20; f <= 520; ++f) {
    const char c = shows(f);
    if (c == '-') ++scrolling;
    if (seen.empty() || seen.back() != c) seen += c;
  }
  EXPECT_EQ(seen, "s-c-s");
  EXPECT_EQ(scrolling, 2 * 28);  // 2 pixels a frame over the 57-pixel window
}

// ---- Snow and rain ----------------------------------------------------------------------------

TEST(Overlays, SnowAndRainLieOverTheZoomedViewAndNotOverTheDirectView) {
  const std::string script = "20 tap S\n30 down Equals\n130 up Equals\n300 tap R\n500 tap F12\n";
  e2e::Result r = play(script, {250, 450, 560});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  const Picture snow = r.picture(250), rain = r.picture(450), direct = r.picture(560);
  // Zoomed: player 1 (16 x 24 in the scene) covers far more of the view.
  EXPECT_GT(countIndex(snow, C_PLAYER), 2 * 16 * 24);
  // The flakes are single pixels of the view, not enlarged with it.
  const int flakes = countIndex(snow, C_PARTICLE);
  EXPECT_GT(flakes, 100);
  EXPECT_LE(flakes, 200);
  int doubled = 0;
  for (int y = 0; y < 199; ++y)
    for (int x = 0; x < 319; ++x)
      doubled += indexOf(snow.at(x, y)) == C_PARTICLE && indexOf(snow.at(x + 1, y)) == C_PARTICLE &&
                 indexOf(snow.at(x, y + 1)) == C_PARTICLE;
  EXPECT_LT(doubled, 5);
  // Rain: streaks of three pixels falling to the left.
  int streaks = 0;
  for (int y = 0; y < 198; ++y)
    for (int x = 2; x < 320; ++x)
      streaks += indexOf(rain.at(x, y)) == C_PARTICLE && indexOf(rain.at(x - 1, y + 1)) == C_PARTICLE &&
                 indexOf(rain.at(x - 2, y + 2)) == C_PARTICLE;
  EXPECT_GT(streaks, 100);
  // The direct view shows the scene: no weather, no panel.
  EXPECT_EQ(countIndex(direct, C_PARTICLE), 0);
  EXPECT_EQ(indexOf(direct.at(122, 4)), indexOf(direct.at(120, 4)));
}

// ---- The thunderstorm -------------------------------------------------------------------------

TEST(Overlays, TheStormDarkensUnderDriftingCloudsThenFlashesLightsTheBombsAndRains) {
  // T at frame 20; a bomb at 190, in the lightning stage.
  e2e::Result r = play("20 tap T\n190 tap Left Ctrl\n", e2e::frameRange(20, 650));
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  // The storm's first tick: the frame after which the cloud shadows show.
  const Rgb6 shadow = faded(C_GROUND, 350);
  uint64_t s = 0;
  for (uint64_t f = 20; f <= 30 && !s; ++f)
    if (count6(r.picture(f), shadow) > 0) s = f;
  ASSERT_NE(s, 0u) << r.describe();
  // Clouds drift in from the left (cloud 0: x = -160 + tick) and the right
  // (cloud 2: x = 320 - tick); only they are dark at first.
  auto leftEdge = [&](uint64_t f) {
    const Picture p = r.picture(f);
    int edge = -1;
    for (int x = 0; x < 160; ++x)
      if (count6(p, shadow, x, 10, 1, 66) > 0) edge = x;
    return edge;
  };
  const int early = leftEdge(s + 10), later = leftEdge(s + 25);
  EXPECT_NEAR(early, 10, 3);
  EXPECT_NEAR(later, 25, 3);
  EXPECT_EQ(count6(r.picture(s + 10), shadow, 40, 0, 240, 200), 0);
  // The darkening: the floor sinks from its colour toward 30 % from tick 31.
  const Rgb6 ground = colour6(C_GROUND);
  EXPECT_EQ(sixBits(r.picture(s + 25).at(72, 1)), ground);
  EXPECT_NEAR(sixBits(r.picture(s + 140).at(72, 1)).b, faded(C_GROUND, 3 * (140 - 31)).b, 1);
  // Lightning from tick 150: the storm colour, lit up by flashes.
  int stormframes = 0, flashes = 0;
  for (uint64_t f = s + 160; f <= 650; ++f) {
    const Rgb6 c = sixBits(r.picture(f).at(72, 1));
    stormframes += c == faded(C_GROUND, 350);
    flashes += c.b >= faded(C_GROUND, 100).b;  // 400 / 500 lit
  }
  EXPECT_GT(stormframes, 100);
  EXPECT_GT(flashes, 0);
  // The bomb laid at 190 glows: under its light the bomb keeps its colour,
  // while the items elsewhere lie in the dark.
  const Picture lit = r.picture(210);
  const Rgb6 bright = colour6(C_OTHER);
  EXPECT_GT(count6(lit, bright, 16, 20, 48, 40), 20);
  EXPECT_EQ(count6(lit, bright, 100, 40, 220, 160), 0);
  EXPECT_GT(count6(lit, faded(C_OTHER, 350), 100, 40, 220, 160), 100);
  // The rain begins 250 ticks in.
  const Rgb6 drop = faded(C_PARTICLE, 350);
  auto drops = [&](uint64_t f) { return count6(r.picture(f), drop); };
  for (uint64_t f = s; f < s + 245; ++f) ASSERT_EQ(drops(f), 0) << f;
  int rainy = 0;
  for (uint64_t f = s + 300; f <= 650; ++f) rainy += drops(f) > 50;
  EXPECT_GT(rainy, 50);
}

}  // namespace
