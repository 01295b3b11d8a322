// The arena in play, from the outside: object counts from the A key, bombs,
// explosions, a wall crumbling into an item, two players at one keyboard, and
// a full object table, with pictures of each run.
#include <gtest/gtest.h>

#include <sys/stat.h>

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
// The game's own art when it sits beside the programs; otherwise plain
// stand-in sheets drawn from the sheet layout, one flat colour per kind of
// image, so that the pictures still show what is where.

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
  std::string dir = testing::TempDir() + "fusebrat-standin-XXXXXX";
  std::vector<char> name(dir.begin(), dir.end());
  name.push_back(0);
  if (!mkdtemp(name.data())) return {};
  dir = name.data();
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

bool standIn = false;

const std::string& dataDir() {
  static const std::string dir = [] {
    struct stat st;
    if (stat((e2e::binDir() + "/tiles1.pcx").c_str(), &st) == 0) return e2e::binDir();
    standIn = true;
    return writeStandInSheets();
  }();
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

// A picture's pixels in a rectangle of scene coordinates (320 x 200) that
// differ between two pictures.
[[maybe_unused]] int changed(const Picture& a, const Picture& b, int x, int y, int w, int h) {
  const int sx = a.width / 320, sy = a.height / 200;
  int n = 0;
  for (int j = y * sy; j < (y + h) * sy; ++j)
    for (int i = x * sx; i < (x + w) * sx; ++i) n += !(a.at(i, j) == b.at(i, j));
  return n;
}

// Pixels of a stand-in colour in a rectangle of scene coordinates.
int colourCount(const Picture& p, uint8_t c, int x, int y, int w, int h) {
  const int sx = p.width / 320, sy = p.height / 200;
  return p.count({standinrgb[c][0], standinrgb[c][1], standinrgb[c][2]}, x * sx, y * sy, w * sx, h * sy);
}

TEST(Play, TheStartHasTheItemsThePlayerTheBlocksAndTheWalker) {
  e2e::Result r = e2e::run(game({}, "10 tap Enter\n30 down A\n33 up A\n40 tap Escape\n", {31}));
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  std::vector<Counts> lines = countLines(r.out);
  ASSERT_FALSE(lines.empty()) << r.describe();
  for (const Counts& c : lines) EXPECT_EQ(c, (Counts{STARTOBJECTS, STARTOBJECTS - 1}));
  EXPECT_NE(r.out.find("initAllPlayers(): 1 player initialized\n"), std::string::npos);
  if (standIn) {
    // The player stands at (32, 26), 16 x 24.
    Picture p = r.picture(31);
    ASSERT_TRUE(p.valid());
    EXPECT_GT(colourCount(p, C_PLAYER, 32, 26, 16, 24), 0);
    EXPECT_EQ(colourCount(p, C_BOMB, 0, 0, 320, 200), 0);
  }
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

  if (standIn) {
    const int bombframe = 35 + 0;  // frames are lines + 30
    (void)bombframe;
    Picture before = r.picture(35), laidpic = r.picture(60);
    ASSERT_TRUE(laidpic.valid());
    EXPECT_EQ(colourCount(before, C_BOMB, 32, 30, 16, 30), 0);
    EXPECT_GT(colourCount(laidpic, C_BOMB, 32, 38, 16, 14), 0);
  }
}

}  // namespace
