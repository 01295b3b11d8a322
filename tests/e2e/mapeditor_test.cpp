// `editor FILE` driven by mouse and key scripts, headless: painting, picking,
// undo and redo, scrolling, saving (the file checked byte for byte against
// the map the edits make), the refused save of a map the game could not
// play, and quitting with unsaved changes. Screen places: the map area's
// cells are 32 x 32 from (0, 42), 8 rows of the map at a time; the palette
// strip's cells from (0, 379), 20 a row.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/maps/map.h"
#include "tests/e2e/runner.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t START = 10;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Script lines.
std::string at(uint64_t f, const std::string& what) { return std::to_string(f) + " " + what + "\n"; }
std::string move(uint64_t f, int x, int y) { return at(f, "move " + std::to_string(x) + " " + std::to_string(y)); }
std::string click(uint64_t f, int x, int y, const char* button = "left") {
  return move(f, x, y) + at(f + 2, std::string("press ") + button) + at(f + 4, std::string("release ") + button);
}
std::string tap(uint64_t f, const std::string& key) { return at(f, "tap " + key); }
std::string with(uint64_t f, const std::string& modifier, const std::string& key) {
  return at(f, "down " + modifier) + at(f + 1, "tap " + key) + at(f + 3, "up " + modifier);
}
std::string ctrl(uint64_t f, const std::string& key) { return with(f, "Left Ctrl", key); }
std::string alt(uint64_t f, const std::string& key) { return with(f, "Left Alt", key); }

// The centre of map cell (column, row) with the area scrolled to `top`.
int cellX(int column) { return column * 32 + 16; }
int cellY(int row, int top = 0) { return 42 + (row - top) * 32 + 16; }
// The centre of palette piece k: tiles 0 to 14, starts 15 to 18, the
// one-player start 19, items 20 to 25, the walker 26, the eraser 27.
int pieceX(int k) { return (k % 20) * 32 + 16; }
int pieceY(int k) { return 379 + (k / 20) * 32 + 16; }

class MapEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mapeditor_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    fs::copy_file(fs::path(e2e::binDir()) / "maps" / "classic.map", dir / "arena.map");
    original = slurp(dir / "arena.map");
  }
  void TearDown() override { fs::remove_all(dir); }

  e2e::Result edit(const std::string& script, std::vector<uint64_t> shots = {}, const std::string& file = "arena.map") {
    e2e::Run run;
    run.program = "editor";
    run.args = {(dir / file).string()};
    run.script = script;
    run.shotframes = std::move(shots);
    run.maxframes = 1500;
    return e2e::run(run);
  }

  // The classic map with `change` made, as the editor writes it.
  static std::string expected(void (*change)(MAPDATA&)) {
    MAPDATA m = MAP_builtin();
    change(m);
    return MAP_write(m);
  }

  fs::path dir;
  std::string original;
};

bool sameRegion(const e2e::Picture& a, const e2e::Picture& b, int x, int y, int w, int h) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i)
      if (!(a.at(i, j) == b.at(i, j))) return false;
  return true;
}

TEST_F(MapEditor, OpensTheMapAndQuitsWithoutChangesAtOnce) {
  const e2e::Result r = edit(move(START, 300, 200) + alt(START + 10, "Q"), {START + 5});
  EXPECT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_NE(r.out.find("Map Editor V0.0: "), std::string::npos);
  EXPECT_NE(r.out.find("Trellis V0.0 windowing toolkit"), std::string::npos);
  EXPECT_EQ(slurp(dir / "arena.map"), original);
  // Cells of one tile show one picture: two crumbling walls of row 2 and 3
  // (columns 3 and 2), two pillars (columns 5 and 7 of row 3).
  const e2e::Picture p = r.picture(START + 5);
  ASSERT_TRUE(p.valid());
  auto cellSame = [&](int q1, int r1, int q2, int r2) {
    for (int j = 0; j < 32; ++j)
      for (int i = 0; i < 32; ++i)
        if (!(p.at(q1 * 32 + i, 42 + r1 * 32 + j) == p.at(q2 * 32 + i, 42 + r2 * 32 + j))) return false;
    return true;
  };
  EXPECT_TRUE(cellSame(3, 2, 2, 3));
  EXPECT_TRUE(cellSame(5, 3, 7, 3));
  EXPECT_FALSE(cellSame(3, 2, 5, 3));
}

TEST_F(MapEditor, PaintsADragAsOneChangeAndSavesIt) {
  // Piece 2, the crumbling wall, dragged over row 6 from column 5 to 7.
  const std::string script = click(START, pieceX(2), pieceY(2)) + move(START + 10, cellX(5), cellY(6)) +
                             at(START + 12, "press left") + move(START + 14, cellX(6), cellY(6)) +
                             move(START + 16, cellX(7), cellY(6)) + at(START + 18, "release left") +
                             move(START + 20, 300, 340) + ctrl(START + 25, "S") + alt(START + 35, "Q");
  const e2e::Result r = edit(script, {START + 22});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_EQ(slurp(dir / "arena.map"), expected([](MAPDATA& m) {
              for (int q = 5; q <= 7; ++q) m.tiles[6 * MAP_COLUMNS + q] = 2;
            }));
  // The painted cells look like the crumbling wall at column 3 of row 2.
  const e2e::Picture p = r.picture(START + 22);
  ASSERT_TRUE(p.valid());
  for (int q = 5; q <= 7; ++q) {
    bool same = true;
    for (int j = 0; j < 32; ++j)
      for (int i = 0; i < 32; ++i) same = same && p.at(q * 32 + i, 42 + 6 * 32 + j) == p.at(3 * 32 + i, 42 + 2 * 32 + j);
    EXPECT_TRUE(same) << "column " << q;
  }
}

TEST_F(MapEditor, UndoAndRedoWalkTheChangesOfTheSession) {
  // Two strokes: a wall at (5, 4), a bush at (9, 6); undo both, redo one.
  const std::string script = click(START, pieceX(1), pieceY(1)) + click(START + 6, cellX(5), cellY(4)) +
                             click(START + 12, pieceX(3), pieceY(3)) + click(START + 18, cellX(9), cellY(6)) +
                             ctrl(START + 26, "Z") + ctrl(START + 30, "Z") + ctrl(START + 34, "Z") +
                             ctrl(START + 38, "Y") + ctrl(START + 45, "S") + alt(START + 55, "Q");
  const e2e::Result r = edit(script);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_EQ(slurp(dir / "arena.map"), expected([](MAPDATA& m) { m.tiles[4 * MAP_COLUMNS + 5] = 1; }));
}

TEST_F(MapEditor, TheRightButtonPicksWhatIsUnderThePointer) {
  // Pick the crumbling wall at (3, 2) and paint it at (9, 4); pick player
  // 2's start at (17, 4) and move it to (9, 6); pick the item at (14, 7)
  // (an extra bomb, type 1) and drop one at (11, 6).
  const std::string script = click(START, cellX(3), cellY(2), "right") + click(START + 6, cellX(9), cellY(4)) +
                             click(START + 12, cellX(17), cellY(4), "right") +
                             click(START + 18, cellX(9), cellY(6)) +
                             click(START + 24, cellX(14), cellY(7), "right") +
                             click(START + 30, cellX(11), cellY(6)) + ctrl(START + 40, "S") + alt(START + 50, "Q");
  const e2e::Result r = edit(script);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_EQ(slurp(dir / "arena.map"), expected([](MAPDATA& m) {
              m.tiles[4 * MAP_COLUMNS + 9] = 2;
              m.players[1] = MAP_placeOn(MAPTHING_PLAYER, 9, 6);
              const MAPPOS p = MAP_placeOn(MAPTHING_ITEM, 11, 6);
              m.items[m.nrofitems++] = {p.x, p.y, 1, int16_t(50 + (11 + 3 * 6) % 8)};
            }));
}

TEST_F(MapEditor, ScrollsByKeysTheWheelAndTheScrollBar) {
  // Down three times: rows 3 to 10 in view; a wall at row 10. A click at
  // the scroll bar's bottom: rows 10 to 17; a wall at row 16. Home: a wall
  // at row 2. The wheel two notches down, one up: a wall at row 1 + 7.
  const std::string script = click(START, pieceX(1), pieceY(1)) + tap(START + 6, "Down") + tap(START + 8, "Down") +
                             tap(START + 10, "Down") + click(START + 14, cellX(4), cellY(10, 3)) +
                             click(START + 20, 634, 290) + click(START + 26, cellX(6), cellY(16, 10)) +
                             tap(START + 32, "Home") + click(START + 36, cellX(8), cellY(2, 0)) +
                             at(START + 42, "wheel down 2") + at(START + 44, "wheel up") +
                             click(START + 46, cellX(9), cellY(8, 1)) + ctrl(START + 54, "S") +
                             alt(START + 64, "Q");
  const e2e::Result r = edit(script, {START + 30});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_EQ(slurp(dir / "arena.map"), expected([](MAPDATA& m) {
              m.tiles[10 * MAP_COLUMNS + 4] = 1;
              m.tiles[16 * MAP_COLUMNS + 6] = 1;
              m.tiles[2 * MAP_COLUMNS + 8] = 1;
              m.tiles[8 * MAP_COLUMNS + 9] = 1;
            }));
}

TEST_F(MapEditor, AMapTheGameCouldNotPlayIsNotSaved) {
  // A wall over player 1's start (2, 4): Save shows the problems; OK closes
  // them with the screen as it was; Quit asks, Discard leaves the file.
  const std::string script = click(START, pieceX(1), pieceY(1)) + click(START + 6, cellX(2), cellY(4)) +
                             move(START + 12, 300, 340) + ctrl(START + 16, "S") + tap(START + 30, "Enter") +
                             alt(START + 40, "Q") + tap(START + 55, "D");
  const e2e::Result r = edit(script, {START + 14, START + 25, START + 35, START + 50});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_EQ(slurp(dir / "arena.map"), original);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "a file left behind";
  const e2e::Picture before = r.picture(START + 14), problems = r.picture(START + 25),
                     after = r.picture(START + 35), question = r.picture(START + 50);
  ASSERT_TRUE(before.valid() && problems.valid() && after.valid() && question.valid());
  EXPECT_FALSE(sameRegion(before, problems, 120, 180, 400, 120));
  // The status line says why; the rest of the screen is as before the box.
  EXPECT_TRUE(sameRegion(before, after, 0, 42, 640, 256));
  EXPECT_FALSE(sameRegion(after, question, 120, 180, 400, 120));
}

TEST_F(MapEditor, QuittingWithChangesAsksAndCancelKeepsEditing) {
  // A wall at (5, 4); Quit, Escape (cancel); Quit again, Enter (save).
  const std::string script = click(START, pieceX(1), pieceY(1)) + click(START + 6, cellX(5), cellY(4)) +
                             alt(START + 14, "Q") + tap(START + 24, "Escape") + alt(START + 34, "Q") +
                             tap(START + 44, "Enter");
  const e2e::Result r = edit(script, {START + 30});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_TRUE(r.picture(START + 30).valid()) << "the editor ended at the first Quit";
  EXPECT_EQ(slurp(dir / "arena.map"), expected([](MAPDATA& m) { m.tiles[4 * MAP_COLUMNS + 5] = 1; }));
}

// The classic arena's one-player start shares player 1's cell (2, 4): the
// figure is drawn once and both labels show, its left part ("1p") as the
// palette's one-player piece shows it.
TEST_F(MapEditor, TheOnePlayerStartAndAStartOnOneCellShowBothLabels) {
  const e2e::Result r = edit(move(START, 300, 340) + alt(START + 10, "Q"), {START + 5});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  const e2e::Picture p = r.picture(START + 5);
  ASSERT_TRUE(p.valid());
  bool same = true;
  for (int j = 0; j < 32; ++j)
    for (int i = 0; i < 20; ++i)
      same = same && p.at(2 * 32 + i, cellY(4) - 16 + j) == p.at(pieceX(19) - 16 + i, pieceY(19) - 16 + j);
  EXPECT_TRUE(same);
}

// Closing the window is Quit: with changes it asks first (here Enter: Save),
// without them the editor ends at once.
TEST_F(MapEditor, ClosingTheWindowAsksAboutChangesAsQuitDoes) {
  const std::string script = click(START, pieceX(1), pieceY(1)) + click(START + 6, cellX(5), cellY(4)) +
                             at(START + 14, "close") + tap(START + 30, "Enter");
  const e2e::Result r = edit(script, {START + 24});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_TRUE(r.picture(START + 24).valid()) << "the editor ended at the close, its change lost";
  EXPECT_EQ(slurp(dir / "arena.map"), expected([](MAPDATA& m) { m.tiles[4 * MAP_COLUMNS + 5] = 1; }));

  const e2e::Result plain = edit(at(START, "close"), {START + 10});
  EXPECT_EQ(plain.exitcode, 0) << plain.describe();
  EXPECT_FALSE(plain.picture(START + 10).valid()) << "nothing to ask: it ends at once";
  EXPECT_NE(plain.out.find("Trellis V0.0 windowing toolkit"), std::string::npos) << plain.describe();
  EXPECT_EQ(slurp(dir / "arena.map"), expected([](MAPDATA& m) { m.tiles[4 * MAP_COLUMNS + 5] = 1; }));
}

// The file dialog: its list starts at (118, 111), a row every 16 pixels.
int fileRowY(int k) { return 121 + 16 * k; }

std::string typed(uint64_t f, const std::string& text) {
  std::string s;
  for (char c : text) {
    s += tap(f, c == ' ' ? "Space" : std::string(1, char(std::toupper(uint8_t(c)))));
    f += 2;
  }
  return s;
}

TEST_F(MapEditor, OpenTakesAFileFromTheListWithASecondClick) {
  fs::copy_file(fs::path(e2e::binDir()) / "maps" / "open.map", dir / "other.map");
  const std::string other = slurp(dir / "other.map");
  // Alt+O; the second row (other.map) clicked twice; a wall at (5, 6); save.
  const std::string script = alt(START, "O") + click(START + 10, 300, fileRowY(1)) +
                             click(START + 16, 300, fileRowY(1)) + click(START + 30, pieceX(1), pieceY(1)) +
                             click(START + 36, cellX(5), cellY(6)) + ctrl(START + 44, "S") + alt(START + 54, "Q");
  const e2e::Result r = edit(script, {START + 14});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_EQ(slurp(dir / "arena.map"), original);
  MAPDATA m;
  std::string error;
  ASSERT_TRUE(MAP_parse(other.data(), other.size(), "other.map", m, error)) << error;
  m.tiles[6 * MAP_COLUMNS + 5] = 1;
  EXPECT_EQ(slurp(dir / "other.map"), MAP_write(m));
  // The dialog is up, the first click has picked the row.
  EXPECT_TRUE(r.picture(START + 14).valid());
}

// More files than the list's eleven rows: the wheel scrolls the list (the
// name field keeps its name), and a name too long for its row is shortened
// inside the list instead of running over the dialog's edge.
TEST_F(MapEditor, TheFileListScrollsByTheWheelAndKeepsLongNamesInside) {
  const std::string longname = "zz-a-map-file-name-far-too-long-for-one-row-of-the-file-list-of-this-dialog.map";
  for (int k = 0; k < 14; ++k) fs::copy_file(dir / "arena.map", dir / ("m" + std::to_string(10 + k) + ".map"));
  fs::copy_file(dir / "arena.map", dir / longname);
  std::string script = alt(START, "O") + move(START + 5, 300, 200) + at(START + 10, "wheel down 3");
  for (int k = 0; k < 15; ++k) script += tap(START + 20 + 2 * k, "Down");
  script += tap(START + 60, "Escape") + alt(START + 70, "Q");
  const e2e::Result r = edit(script, {START + 8, START + 15, START + 55});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  const e2e::Picture top = r.picture(START + 8), wheeled = r.picture(START + 15), last = r.picture(START + 55);
  ASSERT_TRUE(top.valid() && wheeled.valid() && last.valid());
  // The list (x 118 to 522, y 112 to 292) moved; the name field did not.
  EXPECT_FALSE(sameRegion(top, wheeled, 120, 114, 390, 176));
  EXPECT_TRUE(sameRegion(top, wheeled, 160, 338, 330, 20));
  // Between the list's edge and the dialog's, the long name chosen leaves the face as it is.
  EXPECT_TRUE(sameRegion(top, last, 524, 114, 12, 176));
}

TEST_F(MapEditor, SaveAsWritesTheNameTypedAndAsksBeforeReplacing) {
  fs::copy_file(fs::path(e2e::binDir()) / "maps" / "open.map", dir / "other.map");
  // Save as: the field holds "arena.map"; nine Backspaces, "copy", Enter.
  std::string script = alt(START, "A");
  for (int k = 0; k < 9; ++k) script += tap(START + 10 + 2 * k, "Backspace");
  script += typed(START + 30, "copy") + tap(START + 40, "Enter");
  // A wall at (5, 6), saved into copy.map; Save as "other": Replace.
  script += click(START + 50, pieceX(1), pieceY(1)) + click(START + 56, cellX(5), cellY(6)) +
            ctrl(START + 62, "S") + alt(START + 70, "A");
  for (int k = 0; k < 9; ++k) script += tap(START + 80 + 2 * k, "Backspace");
  script += typed(START + 100, "other") + tap(START + 112, "Enter") + tap(START + 124, "R") +
            alt(START + 140, "Q");
  const e2e::Result r = edit(script, {START + 38, START + 120});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  const std::string changed = expected([](MAPDATA& m) { m.tiles[6 * MAP_COLUMNS + 5] = 1; });
  EXPECT_EQ(slurp(dir / "arena.map"), original);
  EXPECT_EQ(slurp(dir / "copy.map"), changed);
  EXPECT_EQ(slurp(dir / "other.map"), changed);
  EXPECT_TRUE(r.picture(START + 38).valid() && r.picture(START + 120).valid());
}

TEST_F(MapEditor, TheNameFieldTypesTheMapsName) {
  // Alt+M: the field; End, seven Backspaces: "The "; "fortx", Ctrl+Z takes
  // the x back; Escape leaves the field, then the cursor keys scroll again.
  std::string script = alt(START, "M") + tap(START + 6, "End");
  for (int k = 0; k < 7; ++k) script += tap(START + 8 + 2 * k, "Backspace");
  script += typed(START + 24, "fortx") + ctrl(START + 36, "Z") + tap(START + 42, "Escape") +
            ctrl(START + 46, "S") + alt(START + 56, "Q");
  const e2e::Result r = edit(script, {START + 34});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_EQ(slurp(dir / "arena.map"), expected([](MAPDATA& m) {
              std::memset(m.name, 0, sizeof m.name);
              std::strcpy(m.name, "The fort");
            }));
}

TEST_F(MapEditor, TestPlaysTheMapInTheGameAndCleansUp) {
  // The game plays headless as fast as it can and ends at the frames' bound;
  // Quit while it may still run asks, and Enter waits for it. Its file is
  // gone after, the map's is as it was.
  fs::create_directory(dir / "tmp");
  e2e::Run run;
  run.program = "editor";
  run.args = {(dir / "arena.map").string()};
  run.script = alt(START, "T") + alt(START + 10, "Q") + tap(START + 20, "Enter");
  run.maxframes = 400;
  run.env = {{"TMPDIR", (dir / "tmp").string()}};
  const e2e::Result r = e2e::run(run);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_NE(r.out.find("MATCH_createPlayers(): 2 players at this machine"), std::string::npos) << r.describe();
  EXPECT_NE(r.err.find("fusebrat: stopped after 400 frames"), std::string::npos) << r.describe();
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  EXPECT_EQ(slurp(dir / "arena.map"), original);
  // A map the game could not play is not tested: no game starts.
  e2e::Run bad = run;
  bad.script = click(START, pieceX(1), pieceY(1)) + click(START + 6, cellX(2), cellY(4)) + alt(START + 12, "T") +
               tap(START + 30, "Enter") + alt(START + 40, "Q") + tap(START + 50, "D");
  const e2e::Result b = e2e::run(bad);
  ASSERT_EQ(b.exitcode, 0) << b.describe();
  EXPECT_EQ(b.out.find("MATCH_createPlayers"), std::string::npos) << b.describe();
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

TEST_F(MapEditor, ANewFileStartsABlankMapNamedAfterIt) {
  const e2e::Result r = edit(ctrl(START, "S") + alt(START + 10, "Q"), {}, "fresh.map");
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  MAPDATA m = MAP_blank();
  std::memset(m.name, 0, sizeof m.name);
  std::strcpy(m.name, "fresh");
  EXPECT_EQ(slurp(dir / "fresh.map"), MAP_write(m));
}

TEST_F(MapEditor, ARefusedFileOrCommandLineEndsWithExitCode1) {
  { std::ofstream(dir / "bad.map") << "fusebrat-map 1\nname: x\ntiles:\n0000\n"; }
  e2e::Result r = edit("", {}, "bad.map");
  EXPECT_EQ(r.exitcode, 1) << r.describe();
  EXPECT_NE(r.out.find((dir / "bad.map").string() + ", line 4: row 0 of the tiles has 4 cells, not 20"),
            std::string::npos)
      << r.describe();
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{"a.map", "b.map"}, "one map file at most"}, {{""}, "usage:"}, {{"-x"}, "unknown option \"-x\""}};
  for (const auto& [args, why] : refused) {
    e2e::Run run;
    run.program = "editor";
    run.args = args;
    r = e2e::run(run);
    EXPECT_EQ(r.exitcode, 1);
    EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.describe();
    EXPECT_NE(r.err.find(why), std::string::npos) << r.describe();
  }
  e2e::Run help;
  help.program = "editor";
  help.args = {"--help"};
  r = e2e::run(help);
  EXPECT_EQ(r.exitcode, 0);
  EXPECT_NE(r.out.find("usage:"), std::string::npos) << r.describe();
  EXPECT_NE(r.out.find("Edits the map in FILE.map"), std::string::npos) << r.describe();
}

}  // namespace
