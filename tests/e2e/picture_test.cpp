// The picture from the outside: the real game, headless, on a small art set
// of its own (one colour per tile part and per image), seen through the
// monitor's pictures in the zoom, enlarged, wobbling and direct views, with
// and without the dark rows.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "game/render/sheetlayout.h"
#include "tests/e2e/runner.h"
#include "support/pcx/pcxfile.h"

namespace {

using e2e::Picture;
using Rgb = Picture::Rgb;
using namespace sheetlayout;

// Colours of the art: each tile's raised rows and ground rows, and each image.
constexpr uint8_t raisedColour(int tile) { return uint8_t(1 + tile); }
constexpr uint8_t groundColour(int tile) { return uint8_t(20 + tile); }
constexpr uint8_t imageColour(int index) { return uint8_t(40 + index % 80); }

// Colours 1 to 127 differ in red and green and share one blue; colour 0 is
// black; the file's colours 128 to 255 are a marker that only a pixel with
// the dark bit could show while the dark half is not built.
std::vector<uint8_t> artPalette() {
  std::vector<uint8_t> pal(768);
  for (int i = 1; i < 128; ++i) {
    pal[size_t(3 * i)] = uint8_t((i & 7) * 36);
    pal[size_t(3 * i + 1)] = uint8_t(((i >> 3) & 15) * 17);
    pal[size_t(3 * i + 2)] = 200;
  }
  for (int i = 128; i < 256; ++i) {
    pal[size_t(3 * i)] = 252;
    pal[size_t(3 * i + 2)] = 252;
  }
  return pal;
}

bool isMarker(Rgb c) { return c.r > 240 && c.g == 0 && c.b > 240; }

std::string writeArt() {
  const std::string folder = e2e::tempFolder("fusebrat-art");
  std::vector<uint8_t> sheets[NROFSHEETS];
  for (auto& s : sheets) s.assign(SHEET_W * SHEET_H, 0);
  for (int t = 0; t < NROFTILELAYOUTS; ++t) {
    const TILELAYOUT& l = tilelayouts[t];
    for (int k = 0; k < l.upperrows + l.lowerrows; ++k)
      for (int i = 0; i < TILE_W; ++i)
        sheets[SHEET_TILES1][size_t((l.y + k) * SHEET_W + l.x + i)] =
            k < l.upperrows ? raisedColour(t) : groundColour(t);
  }
  for (const IMAGELAYOUT& l : imagelayouts)
    for (int k = 0; k < l.height; ++k)
      for (int i = 0; i < l.width; ++i)
        sheets[l.sheet][size_t((l.y + k) * SHEET_W + l.x + i)] = imageColour(l.index);
  for (int s = 0; s < NROFSHEETS; ++s) {
    std::vector<uint8_t> file = pcxfile::file(pcxfile::header(0, 0, SHEET_W - 1, SHEET_H - 1),
                                                  pcxfile::encodeLines(sheets[s], SHEET_W, SHEET_H),
                                                  artPalette());
    FILE* f = fopen((folder + "/" + sheetfilenames[s]).c_str(), "wb");
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
  }
  return folder;
}

const std::string& artFolder() {
  static const std::string folder = writeArt();
  return folder;
}

e2e::Result play(const std::string& program, const std::string& script, std::vector<uint64_t> shots) {
  e2e::Run run;
  run.program = program;
  run.script = "10 tap Enter\n" + script;
  run.shotframes = std::move(shots);
  run.env = {{"FUSEBRAT_DATA", artFolder()}};
  run.maxframes = 5000;
  return e2e::run(run);
}

// The first column of picture row y showing `c`, or -1.
int firstColumn(const Picture& p, int y, Rgb c) {
  for (int x = 0; x < p.width; ++x)
    if (p.at(x, y) == c) return x;
  return -1;
}

// Black rows at the bottom of the picture.
int blackBottom(const Picture& p) {
  int n = 0;
  for (int y = p.height - 1; y >= 0 && p.count({0, 0, 0}, 0, y, p.width, 1) == p.width; --y) ++n;
  return n;
}

// Scene pixels worth looking at: (72, 1) is floor in row 0 above the walls'
// raised parts, never dark; (72, 45) floor in the inner cell (4, 4), clear
// of every object; row 5 crosses the raised parts of the wall row 1 from x
// 16 to 303.
constexpr int OUTERX = 72, OUTERY = 1, INNERX = 72, INNERY = 45, WALLROW = 5;

// The top left corner (in scene pixels) of a window that, enlarged 2 x 2,
// shows `scene` as `view` does at 90 % of a grid of samples or more (moving
// objects may differ); {-1, -1} when there is none.
std::pair<int, int> doubledWindow(const Picture& scene, const Picture& view) {
  std::pair<int, int> best{-1, -1};
  int bestmatch = 0, samples = 0;
  for (int ox = 0; ox <= 160; ++ox)
    for (int oy = 0; oy <= 100; ++oy) {
      int match = 0;
      samples = 0;
      for (int j = 1; j < 200; j += 6)
        for (int i = 1; i < 320; i += 6, ++samples) match += view.at(i, j) == scene.at(ox + i / 2, oy + j / 2);
      if (match > bestmatch) {
        bestmatch = match;
        best = {ox, oy};
      }
    }
  return bestmatch * 10 >= samples * 9 ? best : std::pair<int, int>{-1, -1};
}

}  // namespace

TEST(Picture, ZoomViewAtStartShowsTheWholeArenaWithDarkInnerCells) {
  e2e::Result r = play("game", "200 tap Escape\n", {60});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  Picture p = r.picture(60);
  ASSERT_TRUE(p.valid()) << r.describe();
  ASSERT_FALSE(r.isText(60));
  // 1:1: the wall row starts at column 16 and ends at 303.
  Rgb walltop = p.at(100, WALLROW);
  EXPECT_EQ(firstColumn(p, WALLROW, walltop), 16);
  EXPECT_EQ(p.at(303, WALLROW), walltop);
  EXPECT_NE(p.at(304, WALLROW), walltop);
  EXPECT_EQ(p.at(0, WALLROW), p.at(OUTERX, OUTERY)) << "floor of row 0 beside the border";
  // Inner floor shows the dark half: same red-green family, other blue.
  Rgb outer = p.at(OUTERX, OUTERY), inner = p.at(INNERX, INNERY);
  EXPECT_NE(inner, outer);
  EXPECT_NE(inner.b, outer.b);
  // The map ends at row 197; below it the scene is black.
  EXPECT_EQ(blackBottom(p), 2);
}

// A colour of the art as the monitor shows it, plain or from the dark half
// (90 % of red and green, blue 53 of 63).
Rgb artColour(uint8_t index, bool dark) {
  const std::vector<uint8_t> pal = artPalette();
  int r = pal[size_t(3 * index)] >> 2, g = pal[size_t(3 * index + 1)] >> 2, b = pal[size_t(3 * index + 2)] >> 2;
  if (dark) r = r * 90 / 100, g = g * 90 / 100, b = b >= 1 ? 53 : 63;
  auto wide = [](int c) { return uint8_t(c << 2 | c >> 4); };
  return {wide(r), wide(g), wide(b)};
}

// Picture column x from row `from` to row `to` (exclusive) as marks: the art
// colour's index as a letter, lower case plain, upper case from the dark
// half, '?' for anything else.
std::string artColumn(const Picture& p, int x, int from, int to) {
  std::string marks;
  for (int y = from; y < to; ++y) {
    const Rgb c = p.at(x, y);
    char mark = '?';
    for (int i = 0; i < 128; ++i) {
      if (c == artColour(uint8_t(i), false)) mark = char('a' + i % 26);
      if (c == artColour(uint8_t(i), true)) mark = char('A' + i % 26);
    }
    marks += mark;
  }
  return marks;
}

TEST(Picture, DarkRowsAreTheFloorAndTheLowerPartsInsideTheOuterRing) {
  // What the README says the main build shows: inside the outer ring the
  // floor, the lower part of every wall and the lowest six rows of every
  // figure are drawn through the dark half; wall tops and the ring are not.
  e2e::Result r = play("game", "200 tap Escape\n", {60});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  Picture p = r.picture(60);
  ASSERT_TRUE(p.valid()) << r.describe();
  // Down through the wall of row 1, column 1: the floor of row 0 (ring),
  // the wall's raised part (colour 2: 10 plain rows, its lowest 6 dark),
  // its ground rows in its own cell (colour 21, dark), then inner floor
  // (colour 20, dark).
  const std::string wall = std::string("uu") + std::string(10, 'c') + std::string(6, 'C') + "VVVV" + "UU";
  EXPECT_EQ(artColumn(p, 24, 0, 24), wall);
  // The outer ring's column 0, top to bottom: nothing from the dark half.
  const std::string ring = artColumn(p, 8, 0, 198);
  for (char c : ring) ASSERT_TRUE(c >= 'a' && c <= 'z') << ring;
  // Player 1 stands at (32, 26), image 135 (25 rows, colour 95): its lowest
  // six rows from y 45 on are dark, those above plain.
  const Rgb plain = artColour(imageColour(135), false), dark = artColour(imageColour(135), true);
  int lastplain = -1, firstdark = -1;
  for (int y = 20; y < 60; ++y) {
    if (p.at(40, y) == plain) lastplain = y;
    if (p.at(40, y) == dark && firstdark < 0) firstdark = y;
  }
  EXPECT_EQ(firstdark, 26 + 25 - 6);
  EXPECT_EQ(lastplain, firstdark - 1);
}

TEST(Picture, NodarkBuildHasNoDarkRows) {
  e2e::Result r = play("game-nodark", "200 tap Escape\n", {60});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  Picture p = r.picture(60);
  ASSERT_TRUE(p.valid()) << r.describe();
  EXPECT_EQ(p.at(INNERX, INNERY), p.at(OUTERX, OUTERY));
  int marked = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) marked += isMarker(p.at(x, y));
  EXPECT_EQ(marked, 0) << "no pixel with the dark bit";
}

TEST(Picture, EqualsEnlargesTheViewClampedAtTheSceneEdge) {
  // 160 frames of Equals take the zoom from 320 to 640: every scene pixel
  // becomes 2 x 2, in a window that stays inside the scene.
  e2e::Result r = play("game", "50 down Equals\n210 up Equals\n260 tap Escape\n", {40, 230});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  Picture before = r.picture(40), after = r.picture(230);
  ASSERT_TRUE(before.valid() && after.valid()) << r.describe();
  auto [ox, oy] = doubledWindow(before, after);
  ASSERT_GE(ox, 0) << "no 2 x 2 window of the scene matches the enlarged view";
  if (r.out.find("initAllPlayers(): 1 player initialized") != std::string::npos) {
    // Player 1 stands at (32, 26), near the top left corner: the window is
    // held at the scene's corner instead of centred on the player.
    EXPECT_EQ(ox, 0);
    EXPECT_EQ(oy, 0);
  } else {
    // Without a player the view centres on the scene's middle.
    EXPECT_EQ(ox, 80);
    EXPECT_EQ(oy, 50);
  }
  EXPECT_EQ(blackBottom(after), 0) << "the window ends above the scene's black rows";
}

TEST(Picture, WobblingAndDirectViews) {
  std::vector<uint64_t> shots = e2e::frameRange(100, 140);
  shots.push_back(40);
  shots.push_back(200);
  e2e::Result r = play("game", "90 tap B\n180 tap F12\n260 tap Escape\n", shots);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  Picture zoom = r.picture(40);
  ASSERT_TRUE(zoom.valid()) << r.describe();
  // Wobbling: lines pulled down by up to 14 rows leave black lines at the
  // bottom, and the sway leaves black at the left or right edge.
  int mostblack = 0, swayed = 0, changed = 0;
  Picture previous;
  for (uint64_t f = 100; f <= 140; ++f) {
    Picture p = r.picture(f);
    ASSERT_TRUE(p.valid()) << f;
    int black = blackBottom(p);
    EXPECT_LE(black, 14 + 2) << f;  // the pull, and the scene's own two black rows
    mostblack = std::max(mostblack, black);
    for (int y = 50; y < 150; ++y)
      if (p.at(0, y) == Rgb{0, 0, 0} || p.at(319, y) == Rgb{0, 0, 0}) {
        ++swayed;
        break;
      }
    if (previous.valid() && previous.rgb != p.rgb) ++changed;
    previous = p;
  }
  EXPECT_GT(mostblack, 10);
  EXPECT_GT(swayed, 20);
  EXPECT_GT(changed, 30) << "the waves drift from frame to frame";
  // Direct: the scene itself, 1:1 again.
  Picture direct = r.picture(200);
  ASSERT_TRUE(direct.valid());
  Rgb walltop = zoom.at(100, WALLROW);
  EXPECT_EQ(firstColumn(direct, WALLROW, walltop), 16);
  EXPECT_EQ(blackBottom(direct), 2);
  EXPECT_EQ(direct.at(INNERX, INNERY), zoom.at(INNERX, INNERY));
}

TEST(Picture, BadArtEndsAtStartUpWithAMessage) {
  // Encoded data of 60001 bytes do not fit the work buffer.
  const std::string folder = e2e::tempFolder("fusebrat-bad");
  for (int s = 0; s < NROFSHEETS; ++s) {
    std::vector<uint8_t> data(s == SHEET_ANIMS ? 60001 : 10, 1);
    std::vector<uint8_t> file =
        pcxfile::file(pcxfile::header(0, 0, SHEET_W - 1, SHEET_H - 1), data, artPalette());
    FILE* f = fopen((folder + "/" + sheetfilenames[s]).c_str(), "wb");
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
  }
  e2e::Run run;
  run.script = "10 tap Enter\n";
  run.env = {{"FUSEBRAT_DATA", folder}};
  e2e::Result r = e2e::run(run);
  EXPECT_EQ(r.exitcode, 1) << r.describe();
  EXPECT_NE(r.out.find("readTilesGraphics(): File ANIMS.PCX is too large (60001 bytes"), std::string::npos)
      << r.describe();
  EXPECT_EQ(r.out.find("initTiles()"), std::string::npos);
}
