// The arena in play, from the outside: object counts from the A key, bombs,
// explosions, a wall crumbling into an item, two players at one keyboard, and
// a full object table, with pictures of each run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "game/render/sheetlayout.h"
#include "tests/e2e/runner.h"

namespace {

using e2e::Picture;

// ---- The sheets ------------------------------------------------------------------
//
// These runs read plain sheets drawn from the sheet layout, one flat colour
// per kind of image, so that a picture tells by colour what lies where,
// whatever the game's own art looks like.

namespace sl = sheetlayout;

constexpr uint8_t C_FLOOR = 1, C_WALLTOP = 2, C_WALLFRONT = 3, C_CRUMBLY = 4, C_PLAYER = 5, C_BOMB = 6,
                  C_FLAME = 7, C_ITEM = 8, C_BLOCK = 9, C_WALKER = 10, C_CRUMBLE = 11, C_OTHER = 12;
constexpr uint8_t standinrgb[13][3] = {{0, 0, 0},       {50, 50, 60},   {150, 110, 70}, {100, 70, 40},
                                       {200, 140, 80},  {60, 200, 250}, {230, 30, 30},  {255, 200, 0},
                                       {40, 220, 80},   {150, 150, 150}, {220, 60, 220}, {120, 80, 40},
                                       {90, 90, 200}};

uint8_t colourOfImage(int i) {
  if (i == 0 || (i >= 2 && i <= 4) || i == 8 || (i >= 100 && i <= 143)) return C_PLAYER;
  if (i == 1 || (i >= 5 && i <= 7) || (i >= 60 && i <= 65) || (i >= 69 && i <= 75)) return C_BOMB;
  if (i >= 9 && i <= 47) return C_FLAME;
  if ((i >= 50 && i <= 57) || (i >= 150 && i <= 156)) return C_ITEM;
  if (i >= 66 && i <= 68) return C_BLOCK;
  if (i >= 90 && i <= 97) return C_WALKER;
  if (i >= 165 && i <= 167) return C_CRUMBLE;
  return C_OTHER;
}

std::vector<uint8_t> encodeSheet(const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& pal) {
  std::vector<uint8_t> f(128, 0);
  f[0] = 10, f[1] = 5, f[2] = 1, f[3] = 8;
  f[8] = (sl::SHEET_W - 1) & 0xFF, f[9] = (sl::SHEET_W - 1) >> 8;
  f[10] = (sl::SHEET_H - 1) & 0xFF, f[11] = (sl::SHEET_H - 1) >> 8;
  f[66] = sl::SHEET_W & 0xFF, f[67] = sl::SHEET_W >> 8, f[65] = 1;
  for (int y = 0; y < sl::SHEET_H; ++y) {
    const uint8_t* row = &pixels[size_t(y) * sl::SHEET_W];
    for (int x = 0; x < sl::SHEET_W;) {
      int n = 1;
      while (x + n < sl::SHEET_W && n < 63 && row[x + n] == row[x]) ++n;
      if (n > 1 || row[x] >= 0xC0) f.push_back(uint8_t(0xC0 | n));
      f.push_back(row[x]);
      x += n;
    }
  }
  f.push_back(0x0C);
  f.insert(f.end(), pal.begin(), pal.end());
  return f;
}

void fill(std::vector<uint8_t>& sheet, int x, int y, int w, int h, uint8_t c) {
  for (int j = y; j < y + h && j < sl::SHEET_H; ++j)
    for (int i = x; i < x + w && i < sl::SHEET_W; ++i) sheet[size_t(j) * sl::SHEET_W + i] = c;
}

std::string writeStandInSheets() {
  const std::string dir = e2e::tempFolder("fusebrat-standin");
  if (dir.empty()) return {};
  std::vector<std::vector<uint8_t>> sheets(sl::NROFSHEETS, std::vector<uint8_t>(sl::SHEET_W * sl::SHEET_H, 0));
  for (const sl::TILELAYOUT& t : sl::tilelayouts) {
    const bool floor = t.upperrows == 0;
    fill(sheets[sl::SHEET_TILES1], t.x, t.y, sl::TILE_W, t.upperrows, C_WALLTOP);
    fill(sheets[sl::SHEET_TILES1], t.x, t.y + t.upperrows, sl::TILE_W, t.lowerrows, floor ? C_FLOOR : C_WALLFRONT);
  }
  const sl::TILELAYOUT& crumbly = sl::tilelayouts[sl::TILENR_WALL];
  fill(sheets[sl::SHEET_TILES1], crumbly.x, crumbly.y, sl::TILE_W, crumbly.upperrows + crumbly.lowerrows, C_CRUMBLY);
  for (const sl::IMAGELAYOUT& l : sl::imagelayouts) fill(sheets[l.sheet], l.x, l.y, l.width, l.height, colourOfImage(l.index));
  std::vector<uint8_t> pal(768, 0);
  for (int c = 0; c < 13; ++c)
    for (int k = 0; k < 3; ++k) pal[size_t(c) * 3 + k] = standinrgb[c][k];
  for (int s = 0; s < sl::NROFSHEETS; ++s) {
    std::vector<uint8_t> file = encodeSheet(sheets[size_t(s)], pal);
    std::ofstream out(dir + "/" + sl::sheetfilenames[s], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  return dir;
}

const std::string& dataDir() {
  static const std::string dir = writeStandInSheets();
  return dir;
}

e2e::Run game(std::vector<std::string> args, std::string script, std::vector<uint64_t> shots = {}) {
  e2e::Run run;
  run.program = "game";
  run.args = std::move(args);
  run.script = std::move(script);
  run.shotframes = std::move(shots);
  run.env = {{"FUSEBRAT_DATA", dataDir()}};
  return run;
}

// ---- What the A key prints ---------------------------------------------------------

struct Counts {
  int objects, highest;
  bool operator==(const Counts&) const = default;
};

// Every "nrofobjects: n, highestobjnr: h" line, in order: one per frame the key is held.
std::vector<Counts> countLines(const std::string& out) {
  std::vector<Counts> lines;
  const std::string label = "nrofobjects: ";
  for (size_t at = out.find(label); at != std::string::npos; at = out.find(label, at + 1)) {
    Counts c{};
    if (std::sscanf(out.c_str() + at, "nrofobjects: %d, highestobjnr: %d", &c.objects, &c.highest) == 2)
      lines.push_back(c);
  }
  return lines;
}

// The index of the first line from `from` on whose object count satisfies `test`, or -1.
template <class Test>
int firstLine(const std::vector<Counts>& lines, size_t from, Test test) {
  for (size_t i = from; i < lines.size(); ++i)
    if (test(lines[i].objects)) return int(i);
  return -1;
}

// The start: 9 items, the player(s), 9 blocks and the walker.
constexpr int STARTOBJECTS = 9 + 1 + 9 + 1;

// Pixels in a rectangle of scene coordinates (320 x 200) that differ between
// two pictures.
int changed(const Picture& a, const Picture& b, int x, int y, int w, int h) {
  const int sx = a.width / 320, sy = a.height / 200;
  int n = 0;
  for (int j = y * sy; j < (y + h) * sy; ++j)
    for (int i = x * sx; i < (x + w) * sx; ++i) n += !(a.at(i, j) == b.at(i, j));
  return n;
}

// Pixels of a stand-in kind in a rectangle of scene coordinates. The dark
// rows of the main build shade the colours, so a kind is told by its hue.
enum class Kind { bomb, flame, player, item };
bool looksLike(Picture::Rgb c, Kind k) {
  switch (k) {
    case Kind::bomb: return c.r > 150 && c.g < 90 && c.b < 90;
    case Kind::flame: return c.r > 180 && c.g > 140 && c.b < 80;
    case Kind::player: return c.b > 180 && c.g > 150 && c.r < 120;
    case Kind::item: return c.g > 170 && c.r < 120 && c.b < 140;
  }
  return false;
}
int kindCount(const Picture& p, Kind k, int x, int y, int w, int h) {
  const int sx = p.width / 320, sy = p.height / 200;
  int n = 0;
  for (int j = y * sy; j < (y + h) * sy; ++j)
    for (int i = x * sx; i < (x + w) * sx; ++i) n += looksLike(p.at(i, j), k);
  return n;
}

TEST(Play, TheStartHasTheItemsThePlayerTheBlocksAndTheWalker) {
  e2e::Result r = e2e::run(game({}, "10 tap Enter\n30 down A\n33 up A\n40 tap Escape\n", {31}));
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  std::vector<Counts> lines = countLines(r.out);
  ASSERT_FALSE(lines.empty()) << r.describe();
  for (const Counts& c : lines) EXPECT_EQ(c, (Counts{STARTOBJECTS, STARTOBJECTS - 1}));
  EXPECT_NE(r.out.find("initAllPlayers(): 1 player initialized\n"), std::string::npos);
  // The player stands at (32, 26), 16 x 24.
  Picture p = r.picture(31);
  ASSERT_TRUE(p.valid());
  EXPECT_GT(kindCount(p, Kind::player, 32, 26, 16, 24), 100);
  EXPECT_EQ(kindCount(p, Kind::bomb, 0, 0, 320, 200), 0);
  EXPECT_EQ(kindCount(p, Kind::flame, 0, 0, 320, 200), 0);
}

TEST(Play, ABombAddsOneObjectAndItsFlamesGo66TicksAfterTheExplosion) {
  // The player at (32, 26) lays a bomb on cell (4, 2). Its arms: up crumbles
  // the wall at (3, 2), down cracks the block at (5, 2), left one flame to
  // the border, right three flames up to the push item at (4, 6), which burns.
  e2e::Result r = e2e::run(game({}, "10 tap Enter\n30 down A\n40 tap Left Ctrl\n330 up A\n340 tap Escape\n",
                                {35, 60, 145, 160, 200, 230, 250}));
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  std::vector<Counts> lines = countLines(r.out);
  ASSERT_GT(lines.size(), 250u) << r.describe();
  EXPECT_EQ(lines.front().objects, STARTOBJECTS);

  const int laid = firstLine(lines, 0, [](int n) { return n != STARTOBJECTS; });
  ASSERT_GE(laid, 0);
  EXPECT_EQ(lines[size_t(laid)].objects, STARTOBJECTS + 1);
  // The bomb goes off 100 ticks after it was laid: five flames and the
  // crumbling wall.
  const int boom = firstLine(lines, size_t(laid), [](int n) { return n != STARTOBJECTS + 1; });
  ASSERT_GE(boom, 0);
  EXPECT_EQ(boom - laid, 100);
  EXPECT_EQ(lines[size_t(boom)].objects, STARTOBJECTS + 1 + 5 + 1);
  // Next tick the bomb and the burnt item are gone: 25 objects, then the
  // wall's item takes the crumble object's place; the flames go 66 ticks
  // after they came, the numbers of the freed objects are reused.
  EXPECT_EQ(lines[size_t(boom) + 1].objects, STARTOBJECTS + 5);
  const int out = firstLine(lines, size_t(boom), [](int n) { return n < STARTOBJECTS + 5; });
  ASSERT_GE(out, 0);
  EXPECT_EQ(out - boom, 67);
  EXPECT_EQ(lines[size_t(out)].objects, STARTOBJECTS);
  EXPECT_EQ(lines.back().objects, STARTOBJECTS);

  // Line i is printed in frame 31 + i: the bomb lies from frame 41 on, the
  // flames burn from about 141 to 207.
  Picture before = r.picture(35), laidpic = r.picture(60), burning = r.picture(145), after = r.picture(230);
  ASSERT_TRUE(after.valid());
  EXPECT_EQ(kindCount(before, Kind::bomb, 0, 0, 320, 200), 0);
  EXPECT_GT(kindCount(laidpic, Kind::bomb, 32, 38, 16, 14), 50);
  EXPECT_EQ(kindCount(burning, Kind::bomb, 0, 0, 320, 200), 0);
  // The flames of row 4: x 16 to 95, y 35 to 50; none anywhere else.
  EXPECT_GT(kindCount(burning, Kind::flame, 16, 35, 80, 16), 800);
  EXPECT_EQ(kindCount(burning, Kind::flame, 0, 0, 320, 200), kindCount(burning, Kind::flame, 16, 35, 80, 16));
  EXPECT_EQ(kindCount(after, Kind::flame, 0, 0, 320, 200), 0);
  // The push item at (96, 35) has burnt.
  EXPECT_GT(kindCount(before, Kind::item, 96, 35, 16, 16), 100);
  EXPECT_EQ(kindCount(after, Kind::item, 96, 35, 16, 16), 0);
}

TEST(Play, AChainOfTwoBombs) {
  // A bomb on cell (4, 2), then the player steps right and lays a second on
  // (4, 3): the first one's right arm reaches it, and it goes off within 8
  // ticks of the first instead of at its own time.
  e2e::Result r = e2e::run(game({}, "10 tap Enter\n30 down A\n40 tap Left Ctrl\n45 down Right\n62 up Right\n"
                                    "70 tap Left Ctrl\n300 up A\n310 tap Escape\n",
                                {75, 142, 160}));
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  std::vector<Counts> lines = countLines(r.out);
  ASSERT_GT(lines.size(), 200u);
  const int first = firstLine(lines, 0, [](int n) { return n == STARTOBJECTS + 1; });
  const int second = firstLine(lines, size_t(first), [](int n) { return n == STARTOBJECTS + 2; });
  ASSERT_GE(second, 0) << r.describe();
  // The first goes off 100 ticks after it was laid...
  const int boom = firstLine(lines, size_t(second), [](int n) { return n > STARTOBJECTS + 2; });
  ASSERT_GE(boom, 0);
  EXPECT_EQ(boom - first, 100);
  // ... the second within 8 ticks: the count jumps again, long before the
  // second's own 100 ticks are up.
  int jump = -1;
  for (int i = boom + 1; i < boom + 20 && i < int(lines.size()); ++i)
    if (lines[size_t(i)].objects > lines[size_t(i) - 1].objects + 1) {
      jump = i;
      break;
    }
  ASSERT_GE(jump, 0) << "no second explosion soon after the first";
  EXPECT_GE(jump - boom, 7);
  EXPECT_LE(jump - boom, 8);
  EXPECT_LT(jump - second, 100);
  // Two bombs side by side before; a wide row of flames after.
  EXPECT_GT(kindCount(r.picture(75), Kind::bomb, 32, 38, 32, 14), 200);
  EXPECT_EQ(kindCount(r.picture(160), Kind::bomb, 0, 0, 320, 200), 0);
  EXPECT_GT(kindCount(r.picture(160), Kind::flame, 0, 35, 320, 16), kindCount(r.picture(142), Kind::flame, 0, 35, 320, 16));
}

TEST(Play, AWallCrumblesIntoAnItemThatThePlayerPicksUp) {
  // The bomb on (4, 2) crumbles the wall on (3, 2); the player has stepped
  // right out of the way, comes back once the flames are out and walks up
  // onto the item.
  e2e::Result r = e2e::run(game({}, "10 tap Enter\n30 down A\n40 tap Left Ctrl\n45 down Right\n61 up Right\n"
                                    "220 down Left\n236 up Left\n240 down Up\n246 up Up\n270 up A\n280 tap Escape\n",
                                {60, 150, 175, 215, 238, 260}));
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  std::vector<Counts> lines = countLines(r.out);
  const int boom = firstLine(lines, 0, [](int n) { return n > STARTOBJECTS + 1; });
  ASSERT_GE(boom, 0) << r.describe();
  // The crumble object is among the new objects; 22 ticks later it has become
  // an item (one more for a tick, until the crumble object is freed).
  EXPECT_EQ(lines[size_t(boom) + 22].objects, lines[size_t(boom) + 21].objects + 1);
  EXPECT_EQ(lines[size_t(boom) + 23].objects, lines[size_t(boom) + 21].objects);
  // Once the flames are out the count is back at the start's (the burnt push
  // item and the wall's new item), and the pick-up takes one away.
  const int out = firstLine(lines, size_t(boom), [](int n) { return n == STARTOBJECTS; });
  ASSERT_GE(out, 0);
  const int picked = firstLine(lines, size_t(out), [](int n) { return n == STARTOBJECTS - 1; });
  ASSERT_GE(picked, 0) << r.describe();
  EXPECT_GT(picked, 240 - 31);
  EXPECT_EQ(lines.back().objects, STARTOBJECTS - 1);
  // The wall's cell (3, 2) holds the item at (32, 24) while the player is away.
  EXPECT_GT(kindCount(r.picture(215), Kind::item, 32, 24, 16, 16), 100);
  EXPECT_EQ(kindCount(r.picture(60), Kind::item, 32, 24, 16, 16), 0);
  EXPECT_EQ(kindCount(r.picture(260), Kind::item, 32, 16, 16, 30), 0);
}

TEST(Play, TwoPlayersAtOneKeyboardEachMoveWithTheirOwnKeys) {
  // Player 1 at (32, 28) walks with the cursor keys and lays with Left Ctrl,
  // player 2 at (272, 28) with the keypad and Right Ctrl.
  e2e::Result r = e2e::run(game({"2", "2"}, "10 tap Enter\n30 down A\n31 up A\n"
                                            "50 down Right\n80 up Right\n"
                                            "100 down Keypad 4\n130 up Keypad 4\n"
                                            "150 tap Left Ctrl\n152 tap Right Ctrl\n160 down A\n161 up A\n170 tap Escape\n",
                                {40, 90, 140, 165}));
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_NE(r.out.find("initAllPlayers(): 2 players (2 local)\nMULTI_init(): local game\n"), std::string::npos);
  EXPECT_EQ(r.out.find("MULTI_connect"), std::string::npos) << "a local game opens no network";
  std::vector<Counts> lines = countLines(r.out);
  ASSERT_GE(lines.size(), 2u) << r.describe();
  EXPECT_EQ(lines.front().objects, STARTOBJECTS + 1);
  EXPECT_EQ(lines.back().objects, STARTOBJECTS + 3);  // a bomb each

  Picture start = r.picture(40), p1moved = r.picture(90), p2moved = r.picture(140), bombs = r.picture(165);
  ASSERT_TRUE(bombs.valid());
  // The cursor keys move player 1 only; the keypad player 2 only.
  EXPECT_GT(changed(start, p1moved, 24, 14, 72, 46), 200);
  EXPECT_EQ(changed(start, p1moved, 200, 14, 100, 46), 0);
  EXPECT_EQ(changed(p1moved, p2moved, 24, 14, 72, 46), 0);
  EXPECT_GT(changed(p1moved, p2moved, 200, 14, 100, 46), 200);
  // 30 pixels each way: player 1 near x 62, player 2 near x 242.
  EXPECT_EQ(kindCount(p2moved, Kind::player, 32, 28, 16, 24), 0);
  EXPECT_GT(kindCount(p2moved, Kind::player, 62, 26, 16, 26), 100);
  EXPECT_EQ(kindCount(p2moved, Kind::player, 282, 28, 16, 24), 0);
  EXPECT_GT(kindCount(p2moved, Kind::player, 242, 26, 16, 26), 100);
  // Each bomb on the cell its player stands on: x 64 and x 240.
  EXPECT_GT(kindCount(bombs, Kind::bomb, 64, 38, 16, 14), 100);
  EXPECT_GT(kindCount(bombs, Kind::bomb, 240, 38, 16, 14), 100);
}

TEST(Play, AFullObjectTableDoesNotEndTheGame) {
  // Two players with the boosted start lay bombs as fast as the one new key
  // per tick lets them, 30 each: their flames take every object number.
  std::string script = "10 tap Enter\n20 down A\n";
  for (int f = 30; f <= 400; f += 2)
    script += std::to_string(f) + " down Left Ctrl\n" + std::to_string(f + 1) + " up Left Ctrl\n" +
              std::to_string(f + 1) + " down Right Ctrl\n" + std::to_string(f + 2) + " up Right Ctrl\n";
  // Then player 1 walks on and lays one more bomb once it is quiet.
  script += "700 down Right\n720 up Right\n730 tap Left Ctrl\n760 up A\n770 tap Escape\n";
  e2e::Result r = e2e::run(game({"2", "2"}, script, {200, 230, 735}));
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  std::vector<Counts> lines = countLines(r.out);
  int full = 0, most = 0;
  for (const Counts& c : lines) {
    most = std::max(most, c.objects);
    full += c.objects == 1000;
    EXPECT_LE(c.highest, 999);
  }
  EXPECT_EQ(most, 1000);
  EXPECT_GT(full, 5) << "the table was full for several frames";
  EXPECT_EQ(r.out.find("Out of free objects"), std::string::npos);
  // Quiet again, the table holds a few objects, and the bomb laid then is one more.
  ASSERT_GT(lines.size(), 740u - 31);
  const Counts quiet = lines[720 - 31], last = lines.back();
  EXPECT_LT(quiet.objects, 30);
  EXPECT_EQ(last.objects, quiet.objects + 1);
  EXPECT_NE(r.out.find("Total number of frames"), std::string::npos);
}

TEST(Play, TheStandardStartHasOneBombOfRangeOne) {
  // game-standard: one bomb at a time, so the second Left Ctrl lays nothing;
  // range 1: the centre and one flame each way to the left and right (the
  // wall above crumbles, the block below cracks).
  e2e::Run run = game({}, "10 tap Enter\n30 down A\n40 tap Left Ctrl\n50 tap Left Ctrl\n200 up A\n210 tap Escape\n");
  run.program = "game-standard";
  e2e::Result r = e2e::run(run);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  std::vector<Counts> lines = countLines(r.out);
  ASSERT_GT(lines.size(), 150u);
  const int laid = firstLine(lines, 0, [](int n) { return n != STARTOBJECTS; });
  ASSERT_GE(laid, 0);
  EXPECT_EQ(lines[size_t(laid) + 30].objects, STARTOBJECTS + 1);
  const int boom = firstLine(lines, size_t(laid), [](int n) { return n != STARTOBJECTS + 1; });
  ASSERT_GE(boom, 0);
  EXPECT_EQ(boom - laid, 100);
  EXPECT_EQ(lines[size_t(boom)].objects, STARTOBJECTS + 1 + 3 + 1);
}

TEST(Play, ASettingsFileMovesPlayer1WithOtherKeys) {
  // W walks right in place of the cursor key, which no longer does; the
  // script's keys are host keys, so the file's map applies to them.
  const std::string settings = dataDir() + "/remap-settings";
  std::ofstream(settings) << "# WASD for the right-hander\nkey W = Right\nkey Right = none\n";
  e2e::Run run = game({}, "10 tap Enter\n50 down Right\n80 up Right\n100 down W\n130 up W\n140 tap Escape\n",
                      {45, 90, 135});
  run.env.push_back({"FUSEBRAT_SETTINGS", settings});
  e2e::Result r = e2e::run(run);
  std::remove(settings.c_str());
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  Picture start = r.picture(45), cursor = r.picture(90), w = r.picture(135);
  ASSERT_TRUE(w.valid()) << r.describe();
  EXPECT_EQ(changed(start, cursor, 24, 14, 72, 46), 0) << "the cursor key Right moved player 1";
  EXPECT_GT(changed(cursor, w, 24, 14, 72, 46), 200) << "W did not move player 1";
  EXPECT_EQ(kindCount(w, Kind::player, 32, 28, 16, 24), 0);
  EXPECT_GT(kindCount(w, Kind::player, 62, 26, 16, 26), 100);
}

}  // namespace
