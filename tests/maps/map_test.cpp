// The map file: the classic arena's file is the built-in map, reading and
// writing give each other back, every fault is refused at its line with
// nothing read, and saving replaces a file whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "game/maps/map.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as stored, so comparisons also catch changed line ends. A file that
// cannot be opened gives an empty string, which then shows up as a mismatch in the caller.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Compares the whole struct, so bytes after the name's end, unused item slots and padding count
// too. Two maps that look alike but differ in leftover bytes are not the same here.
bool sameRecord(const MAPDATA& a, const MAPDATA& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

const fs::path classicPath = fs::path(FUSEBRAT_MAPS_DIR) / "classic.map";

// The classic file's lines, 1 to 26: header, name, "tiles:", rows 0 to 17
// on lines 4 to 21, players 22, one-player 23, items 24, walker 25, chances 26.
std::vector<std::string> classicLines() {
  std::vector<std::string> lines;
  // The lines come from the writer, not from classic.map, so the parser tests work without the
  // file. Index k in the vector is line k + 1.
  std::istringstream in(MAP_write(MAP_builtin()));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Undoes the splitting in classicLines(): getline dropped each line's end, and each line, the last
// one too, gets it back here.
std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// Gives each test a fresh folder of its own and removes it afterwards, so tests can count the
// folder's entries without seeing another test's files.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/maps_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// Checks both directions: reading the file gives the built-in record, and writing that record
// gives the file. The second holds only while classic.map keeps the writer's exact layout, so even
// an added comment in it fails the test.
TEST(ClassicMap, TheFileIsTheBuiltInArenaByteForByte) {
  MAPDATA read;
  std::string error;
  ASSERT_TRUE(MAP_read(classicPath.c_str(), read, error)) << error;
  EXPECT_TRUE(sameRecord(read, MAP_builtin()));
  EXPECT_EQ(slurp(classicPath), MAP_write(MAP_builtin()));
  // The tables the level set-up has always had.
  const MAPDATA& b = MAP_builtin();
  EXPECT_EQ(std::memcmp(b.tiles, sheetlayout::builtinlevelmap, sizeof b.tiles), 0);
  EXPECT_EQ(b.oneplayer.x, 32);
  EXPECT_EQ(b.oneplayer.y, 26);
  EXPECT_EQ(b.players[3].x, 272);
  EXPECT_EQ(b.players[3].y, 160);
  EXPECT_EQ(b.walker.x, 96);
  EXPECT_EQ(b.walker.y, 110);
  EXPECT_EQ(b.nrofitems, 9);
  EXPECT_TRUE(MAP_check(b).empty());
}

TEST(MapText, WriteAndParseGiveEachOtherBack) {
  MAPDATA m = MAP_blank();
  // The name holds multi-byte characters: 10 characters take 13 bytes in UTF-8, and the limit of
  // 63 counts bytes.
  std::strcpy(m.name, "Kästchen ☺");
  // Cells are stored row by row: with 20 columns, row 5, column 7 is index 5 * 20 + 7 = 107.
  m.tiles[5 * MAP_COLUMNS + 7] = 14;
  m.tiles[9 * MAP_COLUMNS + 3] = sheetlayout::TILENR_BLOCK;
  // The fields are x, y, type and image, the same order as in an "items:" entry.
  m.items[0] = {64, 13, 6, 156};
  m.items[1] = {288, 167, 1, 50};
  // The count must match the filled slots, because MAP_check also refuses entries left after it.
  m.nrofitems = 2;
  // 1000 is the highest chance allowed, so the upper limit itself has to survive the round trip.
  m.chances[2] = 1000;
  // The message part is evaluated only when the assertion fails, so front() is not called on an
  // empty list.
  ASSERT_TRUE(MAP_check(m).empty()) << MAP_check(m).front().text;
  const std::string text = MAP_write(m);
  MAPDATA back;
  std::string error;
  ASSERT_TRUE(MAP_parse(text.data(), text.size(), "x.map", back, error)) << error;
  EXPECT_TRUE(sameRecord(back, m));
  // Writing the parsed record again must give the same text, so reading loses nothing the writer
  // puts down.
  EXPECT_EQ(MAP_write(back), text);
}

TEST(MapText, CommentsBlankLinesByteOrderMarkAndWindowsLineEndsRead) {
  std::vector<std::string> lines = classicLines();
  lines.insert(lines.begin() + 10, "# a comment among the rows");
  lines.insert(lines.begin() + 3, "");
  lines.insert(lines.begin() + 1, "   # indented comment");
  std::string text = "\xEF\xBB\xBF";
  // Each line also gets spaces around it, so the parser has to trim both ends as well as the
  // carriage return, even on tile rows.
  for (const std::string& l : lines) text += "  " + l + " \r\n";
  MAPDATA read;
  std::string error;
  ASSERT_TRUE(MAP_parse(text.data(), text.size(), "c.map", read, error)) << error;
  EXPECT_TRUE(sameRecord(read, MAP_builtin()));
}

TEST(MapText, EntriesMayComeInAnyOrderAndItemsMayBeNone) {
  std::vector<std::string> lines = classicLines();
  std::swap(lines[21], lines[25]);  // players and chances
  lines[23] = "items:";
  MAPDATA read;
  std::string error;
  const std::string text = join(lines);
  ASSERT_TRUE(MAP_parse(text.data(), text.size(), "c.map", read, error)) << error;
  EXPECT_EQ(read.nrofitems, 0);
  EXPECT_EQ(read.players[1].x, 272);
  EXPECT_EQ(read.chances[0], 130);
}

// A damaged file: the classic one with line `line` (1-based) replaced by
// `text` (or removed when `remove`), or the whole text given.
struct DAMAGE {
  // Names the case in the failure output.
  const char* what;
  int line;          // the line changed; 0: `text` is the whole file
  std::string text;  // the new line
  int errorline;
  const char* why;   // part of the reason
  // Comes last with a default, so that cases replacing a line can leave it out.
  bool remove = false;
};

std::string damaged(const DAMAGE& d) {
  if (d.line == 0) return d.text;
  std::vector<std::string> lines = classicLines();
  if (d.remove) lines.erase(lines.begin() + d.line - 1);
  else if (d.line > int(lines.size())) lines.push_back(d.text);
  else lines[size_t(d.line - 1)] = d.text;
  return join(lines);
}

// Puts n equal entries on one line, with a semicolon between them but none after the last. 33
// entries are one over the limit and make 401 bytes, so the 1024-byte line limit is not what
// refuses them.
std::string manyItems(int n) {
  std::string s = "items:";
  for (int k = 0; k < n; ++k) s += std::string(k ? ";" : "") + " 96,35 1 50";
  return s;
}

TEST(MapText, EveryFaultIsRefusedAtItsLineWithNothingRead) {
  // A line of 1100 '#' reads as a comment, so this shows that the length limit covers comments
  // too.
  const std::string longline(1100, '#');
  std::string tooMany = MAP_write(MAP_builtin());
  for (int k = 0; k < 380; ++k) tooMany += "# filler\n";
  std::string tooBig = MAP_write(MAP_builtin());
  const int head = int(tooBig.size());  // 26 lines
  for (int k = 0; k < 100; ++k) tooBig += "#" + std::string(699, 'x') + "\n";
  const DAMAGE cases[] = {
      {"empty file", 0, "", 1, "the file is empty"},
      {"not a map", 0, "hello\n", 1, "not a map file"},
      {"newer version", 1, "fusebrat-map 2", 1, "map version 2: this game reads version 1"},
      {"bad UTF-8 in the name", 2, "name: Caf\xC3", 2, "not valid UTF-8"},
      {"overlong UTF-8 in a comment", 2, "# \xC0\xAF", 2, "not valid UTF-8"},
      {"a surrogate", 2, "name: \xED\xA0\x80", 2, "not valid UTF-8"},
      {"a control character", 2, "name: a\x01z", 2, "control character (0x01)"},
      {"an empty name", 2, "name:", 2, "the name is empty"},
      {"a name too long", 2, "name: " + std::string(64, 'n'), 2, "longer than 63 bytes"},
      {"values after tiles:", 3, "tiles: 0", 3, "go on the lines after"},
      {"a row too long", 9, "abcecd01010101010100a", 9, "row 5 of the tiles has 21 cells, not 20"},
      {"a row too short", 9, "abcecd", 9, "has 6 cells"},
      {"an unknown tile", 7, "a12101010101010101fa", 7, "row 3, column 18: 'f' is not a tile"},
      {"a capital tile", 7, "A121010101010101010a", 7, "'A' is not a tile"},
      {"a row missing", 12, "", 21, "the tiles end after 17 rows", true},
      {"a tile above the arena", 4, "00000000001000000000", 4, "row 0, column 10: tile 1 reaches above"},
      {"an open edge", 13, "0000000000000000000a", 13, "row 9, column 0: the arena's edge needs an unbreakable wall"},
      {"a breakable edge", 21, "91111111112111111119", 21, "row 17, column 10"},
      {"a block in the edge", 5, "a11111111111111111ca", 5, "row 1, column 18"},
      {"three players", 22, "players: 32,28 272,28 32,160", 22, "4 start positions x,y are needed, found 3"},
      {"a position not x,y", 22, "players: 32;28 272,28 32,160 272,160", 22, "'32;28' is not a position"},
      {"a negative number", 22, "players: -32,28 272,28 32,160 272,160", 22, "'-32,28' is not a position"},
      {"a number too big", 22, "players: 32,28 272,28 32,160 272,99999", 22, "is not a position"},
      {"a player off the arena", 22, "players: 32,28 272,28 32,160 400,160", 22, "player 4's start (400,160) is off"},
      {"a player on a wall", 22, "players: 32,28 48,17 32,160 272,160", 22,
       "player 2's start (48,17) stands on a raised cell (column 3, row 3)"},
      {"the one-player start on the edge", 23, "one-player: 0,26", 23, "stands on a raised cell (column 0, row 4)"},
      {"an unknown item type", 24, "items: 192,68 7 55", 24, "item 1: type 7 is not an item"},
      {"an image not of items", 24, "items: 192,68 2 55; 224,68 1 60", 24, "item 2: image 60 is not in the item"},
      {"an item on a wall", 24, "items: 16,24 1 50", 24, "item 1 (16,24) stands on a raised cell"},
      {"an item short of fields", 24, "items: 192,68 2", 24, "is not 'x,y type image'"},
      {"a trailing semicolon", 24, "items: 192,68 2 55;", 24, "item 2: '' is not"},
      {"too many items", 24, manyItems(33), 24, "more than 32 items"},
      {"the walker off the arena", 25, "walker: 96,190", 25, "the walker (96,190) is off the arena"},
      {"nine chances", 26, "chances: 130 100 5 80 5 30 0 0 0", 26, "10 chances are needed, found 9"},
      {"a chance too big", 26, "chances: 130 100 5 80 5 3000 0 0 0 0", 26, "item type 6 is 3000: 0 to 1000"},
      {"a chance of no item", 26, "chances: 130 100 5 80 5 30 0 7 0 0", 26, "item type 8 does not exist"},
      {"a chance not a number", 26, "chances: 130 100 5 80 5 30 0 x 0 0", 26, "'x' is not a whole number"},
      {"an unknown entry", 25, "runner: 96,110", 25, "unknown entry 'runner'"},
      {"no colon", 25, "walker 96,110", 25, "expected 'key: value'"},
      {"a second entry", 27, "walker: 96,110", 27, "a second 'walker' entry (the first is on line 25)"},
      {"a missing entry", 25, "", 25, "ends without a 'walker:' entry", true},
      {"a line too long", 26, longline, 26, "longer than 1024 bytes"},
      {"more lines than allowed", 0, tooMany, 401, "more than 400 lines"},
      {"a file over 64 kB", 0, tooBig, 1 + 26 + (65536 - head) / 701, "larger than 64 kB"},
  };
  for (const DAMAGE& d : cases) {
    SCOPED_TRACE(d.what);
    const std::string text = damaged(d);
    // Starts from a known record, so that a failed parse can be checked for having left it
    // untouched.
    MAPDATA map = MAP_blank();
    const MAPDATA before = map;
    std::string error;
    // EXPECT instead of ASSERT lets the remaining cases run after one fails.
    EXPECT_FALSE(MAP_parse(text.data(), text.size(), "bad.map", map, error));
    const std::string prefix = "bad.map, line " + std::to_string(d.errorline) + ": ";
    EXPECT_TRUE(error.starts_with(prefix)) << error;
    EXPECT_NE(error.find(d.why), std::string::npos) << error;
    // A parser that filled the caller's map as it went would fail here in the cases where the
    // fault comes after good lines.
    EXPECT_TRUE(sameRecord(map, before)) << "half loaded";
  }
}

// Checks that MAP_cellOf undoes MAP_placeOn for each kind of thing. The loops cover columns 1 to
// 18 and rows 2 to 16, leaving out the edge and row 0 above it.
TEST(MapRules, TheEditorsPlacesStandOnTheirCells) {
  for (MAPTHING thing : {MAPTHING_PLAYER, MAPTHING_WALKER, MAPTHING_ITEM})
    for (int r = 2; r < MAP_ROWS - 1; ++r)
      for (int q = 1; q < MAP_COLUMNS - 1; ++q) {
        const MAPPOS p = MAP_placeOn(thing, q, r);
        const MAPCELL c = MAP_cellOf(thing, p.x, p.y);
        EXPECT_EQ(c.column, q);
        EXPECT_EQ(c.row, r);
      }
  // The built-in arena's own places are the editor's places.
  const MAPDATA& b = MAP_builtin();
  const MAPPOS p = MAP_placeOn(MAPTHING_PLAYER, 17, 16);
  EXPECT_EQ(p.x, b.players[3].x);
  EXPECT_EQ(p.y, b.players[3].y);
  const MAPPOS w = MAP_placeOn(MAPTHING_WALKER, 6, 12);
  EXPECT_EQ(w.y, b.walker.y);
  // Items are checked the other way round, from position to cell and back. This passes only if
  // each built-in item stands exactly where MAP_placeOn would put it in its cell.
  for (int k = 0; k < b.nrofitems; ++k) {
    const MAPCELL c = MAP_cellOf(MAPTHING_ITEM, b.items[k].x, b.items[k].y);
    const MAPPOS i = MAP_placeOn(MAPTHING_ITEM, c.column, c.row);
    EXPECT_EQ(i.x, b.items[k].x);
    EXPECT_EQ(i.y, b.items[k].y);
  }
}

// MAP_check must cope with records that did not come from the parser, including a count larger
// than the item list and a name without an end.
TEST(MapRules, ARecordOfAnyBytesIsChecked) {
  MAPDATA m = MAP_builtin();
  // Index 40 is the first cell of row 2, since 40 / 20 = 2. The problem's index below is that row,
  // not the cell.
  m.tiles[40] = 99;
  m.nrofitems = 40;
  // Byte 63 is the last of the name and has to stay 0 as its end, because a name may take up to 63
  // bytes.
  m.name[63] = 'x';
  const std::vector<MAPPROBLEM> p = MAP_check(m);
  ASSERT_FALSE(p.empty());
  // Problems come in a fixed order, the name before the tiles.
  EXPECT_EQ(p[0].part, MAPPART_NAME);
  EXPECT_EQ(p[1].part, MAPPART_TILES);
  EXPECT_EQ(p[1].index, 2);
  MAPDATA n = MAP_builtin();
  n.nrofitems = 40;
  // With only the count wrong there is exactly one problem, so the check does not go on to judge
  // entries beyond the list.
  ASSERT_EQ(MAP_check(n).size(), 1u);
  EXPECT_EQ(MAP_check(n)[0].text, "40 items: at most 32");
  // The classic map has nine items, so slots 3 to 8 still hold values when the count drops to 3.
  n.nrofitems = 3;  // entries after the count must be 0
  ASSERT_EQ(MAP_check(n).size(), 1u);
  EXPECT_EQ(MAP_check(n)[0].text, "the item list is not cleared after its end");
}

using MapSave = TempDir;

TEST_F(MapSave, WritesTheFileAndReadsItBack) {
  const fs::path p = dir / "new.map";
  std::string error;
  ASSERT_TRUE(MAP_save(p.c_str(), MAP_builtin(), error)) << error;
  EXPECT_EQ(slurp(p), slurp(classicPath));
  struct stat st{};
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  // The mask can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  // A new map gets the mode of any ordinary new file: with a mask of 022 that is 0644. A temporary
  // file from mkstemp would have 0600 if its mode were left alone.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  // Nothing but the map is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(MapSave, ReplacesTheOldFileKeepingItsModeAndItsLink) {
  const fs::path p = dir / "m.map";
  { std::ofstream(p) << "old"; }
  // 0640 differs from the 0644 that a usual mask gives a new file, so a save that did not carry
  // the old mode over would be noticed.
  fs::permissions(p, fs::perms(0640));
  fs::create_symlink("m.map", dir / "link.map");
  std::string error;
  // The save goes through the link. Renaming a new file onto the link's own path would replace the
  // link and leave m.map old, and the checks below catch both.
  ASSERT_TRUE(MAP_save((dir / "link.map").c_str(), MAP_blank(), error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir / "link.map"));
  EXPECT_EQ(slurp(p), MAP_write(MAP_blank()));
  EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms(0640));
}

TEST_F(MapSave, AnInvalidMapOrAnUnwritableFolderLeavesTheFileAsItWas) {
  const fs::path p = dir / "m.map";
  { std::ofstream(p) << "old"; }
  MAPDATA bad = MAP_builtin();
  // The position (0,0) lies on the arena's edge, which is raised, so the map is refused by the
  // rules before the old file is touched.
  bad.walker = {0, 0};
  std::string error;
  EXPECT_FALSE(MAP_save(p.c_str(), bad, error));
  EXPECT_NE(error.find("not saved: the walker (0,0) stands on a raised cell"), std::string::npos) << error;
  EXPECT_EQ(slurp(p), "old");
  // The folder "no" does not exist. Unlike a folder without write permission, this also fails when
  // the tests run as root.
  EXPECT_FALSE(MAP_save((dir / "no" / "such.map").c_str(), MAP_builtin(), error));
  EXPECT_NE(error.find("cannot write in"), std::string::npos) << error;
  // Neither failed save may leave a temporary file behind, so m.map is still the only entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(MapSave, ReadingRefusesWhatIsNoPlainFile) {
  MAPDATA m;
  std::string error;
  EXPECT_FALSE(MAP_read(dir.c_str(), m, error));
  EXPECT_EQ(error, dir.string() + ": not a plain file");
  EXPECT_FALSE(MAP_read((dir / "none.map").c_str(), m, error));
  // The reason is the system's own text for a missing file.
  EXPECT_EQ(error, (dir / "none.map").string() + ": No such file or directory");
  // A large file is refused after 64 kB, not read whole.
  const fs::path big = dir / "big.map";
  { std::ofstream(big) << std::string(1 << 20, '#'); }
  // The file is a single line of 1 MiB, so it breaks the line length limit too. The size is the
  // fault that must be reported.
  EXPECT_FALSE(MAP_read(big.c_str(), m, error));
  EXPECT_NE(error.find("line 1: the file is larger than 64 kB"), std::string::npos) << error;
}

TEST_F(MapSave, TheFolderListsItsMapFilesByName) {
  // The files are made out of order and hold no valid map, so the list has to be sorted by name
  // and made without parsing. Each stream closes at the end of its statement, which puts the file
  // in place before the listing.
  for (const char* n : {"b.map", "a.map", "c.txt", "d.map.bak"}) std::ofstream(dir / n) << "x";
  // A folder with a fitting name must not be listed as a map.
  fs::create_directory(dir / "e.map");
  const std::vector<std::string> list = MAP_listFolder(dir.c_str());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], (dir / "a.map").string());
  EXPECT_EQ(list[1], (dir / "b.map").string());
  EXPECT_TRUE(MAP_listFolder((dir / "none").c_str()).empty());
  // The shipped maps all read.
  for (const std::string& f : MAP_listFolder(FUSEBRAT_MAPS_DIR)) {
    MAPDATA m;
    std::string error;
    EXPECT_TRUE(MAP_read(f.c_str(), m, error)) << error;
  }
}

// The shipped arenas: every start reaches every other over floor and what
// flames can clear (crumbling walls, blocks), so players can always meet.
TEST(ShippedMaps, EveryStartReachesTheOthers) {
  const std::vector<std::string> files = MAP_listFolder(FUSEBRAT_MAPS_DIR);
  // Without this, a wrong folder would give an empty list and the loop would pass without testing
  // anything.
  ASSERT_GE(files.size(), 6u);
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    MAPDATA m;
    std::string error;
    ASSERT_TRUE(MAP_read(f.c_str(), m, error)) << error;
    // A cell can be passed if it is not raised, or if it is raised but can be destroyed.
    auto open = [&](int q, int r) {
      const int t = m.tiles[r * MAP_COLUMNS + q];
      return !MAP_tileRaised(t) || MAP_tileDestructible(t);
    };
    // Starting from the first player is enough: steps work in both directions, so if each start is
    // reached from here, each also reaches the others.
    const MAPCELL start = MAP_cellOf(MAPTHING_PLAYER, m.players[0].x, m.players[0].y);
    std::vector<bool> seen(MAP_NROFCELLS, false);
    std::vector<int> queue = {start.row * MAP_COLUMNS + start.column};
    seen[size_t(queue[0])] = true;
    // A breadth-first search that uses the vector as its queue. The size is read anew on each pass
    // because the body adds cells, and the search ends when k catches up.
    for (size_t k = 0; k < queue.size(); ++k) {
      // Splits the index back into column and row: 337 is column 337 % 20 = 17 and row 337 / 20 =
      // 16.
      const int q = queue[k] % MAP_COLUMNS, r = queue[k] / MAP_COLUMNS;
      const int next[4][2] = {{q + 1, r}, {q - 1, r}, {q, r + 1}, {q, r - 1}};
      // The bounds are tested before open(), so it is not given a cell outside the array; row 0 is
      // left out as above the arena. Cells are marked when queued, not when visited, so none is
      // queued twice.
      for (const auto& n : next)
        if (n[0] >= 0 && n[0] < MAP_COLUMNS && n[1] >= 1 && n[1] < MAP_ROWS && open(n[0], n[1]) &&
            !seen[size_t(n[1] * MAP_COLUMNS + n[0])]) {
          seen[size_t(n[1] * MAP_COLUMNS + n[0])] = true;
          queue.push_back(n[1] * MAP_COLUMNS + n[0]);
        }
    }
    for (const MAPPOS& p : m.players) {
      const MAPCELL c = MAP_cellOf(MAPTHING_PLAYER, p.x, p.y);
      EXPECT_TRUE(seen[size_t(c.row * MAP_COLUMNS + c.column)]) << "start at " << c.column << "," << c.row;
    }
  }
}

// Where maps are looked for: the player's folder first, then the data
// folder's; a name on the command line as given, else in those folders.
class MapFolders : public TempDir {
 protected:
  void SetUp() override {
    // Must come first, since the paths below are built on `dir`.
    TempDir::SetUp();
    for (const char* v : {"XDG_DATA_HOME", "HOME", "FUSEBRAT_DATA"}) {
      const char* old = std::getenv(v);
      // The value is copied, because a later setenv may invalidate the pointer from getenv. An
      // unset variable is kept as nullopt, apart from one set to an empty string.
      saved.push_back({v, old ? std::optional<std::string>(old) : std::nullopt});
    }
    fs::create_directories(dir / "xdg" / "fusebrat" / "maps");
    fs::create_directories(dir / "data" / "maps");
    // both.map goes into both folders, so the tests can tell which folder wins.
    for (const char* n : {"mine.map", "both.map"}) std::ofstream(dir / "xdg" / "fusebrat" / "maps" / n) << "x";
    for (const char* n : {"both.map", "shipped.map"}) std::ofstream(dir / "data" / "maps" / n) << "x";
    setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    setenv("FUSEBRAT_DATA", (dir / "data").c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so the old values are put back for the tests
    // that follow. Variables that were unset are removed again, not set to empty.
    for (const auto& [name, value] : saved)
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    TempDir::TearDown();
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(MapFolders, ThePlayersMapsComeFirstAndHideTheInstalledOfTheSameName) {
  const fs::path mine = dir / "xdg" / "fusebrat" / "maps", shipped = dir / "data" / "maps";
  EXPECT_EQ(MAP_folders(), (std::vector<std::string>{mine.string(), shipped.string()}));
  // The installed both.map is missing from the list because the player's file of that name hides
  // it.
  EXPECT_EQ(MAP_listAll(), (std::vector<std::string>{(mine / "both.map").string(), (mine / "mine.map").string(),
                                                     (shipped / "shipped.map").string()}));
  EXPECT_EQ(MAP_resolve("shipped.map"), (shipped / "shipped.map").string());
  EXPECT_EQ(MAP_resolve("both.map"), (mine / "both.map").string());
  EXPECT_EQ(MAP_resolve("none.map"), "");
  EXPECT_EQ(MAP_resolve("shipped"), (shipped / "shipped.map").string()) << "a name without .map";
  EXPECT_EQ(MAP_resolve("both"), (mine / "both.map").string());
  EXPECT_EQ(MAP_resolve("none"), "");
  EXPECT_EQ(MAP_resolve("./none.map"), "./none.map") << "a path is taken as it is";
  // A relative XDG_DATA_HOME does not count: ~/.local/share then.
  setenv("XDG_DATA_HOME", "relative", 1);
  // The new home folder is not created. MAP_userFolder still names the path below it, while
  // MAP_folders leaves it out and returns just the installed folder.
  setenv("HOME", (dir / "home").c_str(), 1);
  EXPECT_EQ(MAP_userFolder(), (dir / "home" / ".local" / "share" / "fusebrat" / "maps").string());
  EXPECT_EQ(MAP_folders(), (std::vector<std::string>{shipped.string()}));
}

}  // namespace
