// fusebrat --map: the classic file plays exactly the built-in arena (the
// same pictures byte for byte, the same lines); one changed cell changes the
// pictures there and nowhere else; a name alone is found among the
// installed maps; a damaged map or an unknown name is refused with exit code
// 1; a recording on a map replays on it; a network match plays the map one
// station named on every station.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/maps/map.h"
#include "game/net/mapsend.h"
#include "support/udppeer/udppeer.h"
#include "tests/e2e/runner.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string classicPath = (fs::path(e2e::binDir()) / "maps" / "classic.map").string();

// Player 1 walks right and down, lays a bomb, walks on; the walker goes right.
const std::string keys =
    "20 down Right\n50 up Right\n52 tap Left Ctrl\n54 down Down\n80 up Down\n120 down M\n160 up M\n"
    "200 down Right\n230 up Right\n";
const std::vector<uint64_t> shots = {30, 90, 180, 290};

e2e::Result play(std::vector<std::string> args, std::string script = keys) {
  e2e::Run run;
  run.program = "fusebrat";
  run.args = std::move(args);
  run.script = std::move(script);
  run.shotframes = shots;
  run.maxframes = 300;
  return e2e::run(run);
}

class MapGame : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mapgame_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(MapGame, TheClassicFileIsTheBuiltInArenaPictureForPicture) {
  const e2e::Result builtin = play({"--seed", "5"});
  const e2e::Result file = play({"--seed", "5", "--map", classicPath});
  ASSERT_EQ(builtin.exitcode, 3) << builtin.describe();  // stopped after the frames asked for
  ASSERT_EQ(file.exitcode, 3) << file.describe();
  EXPECT_EQ(builtin.out, file.out);
  for (uint64_t f : shots) {
    ASSERT_TRUE(builtin.hasPicture(f)) << f;
    EXPECT_EQ(slurp(builtin.picturePath(f)), slurp(file.picturePath(f))) << "frame " << f;
  }
}

TEST_F(MapGame, OneChangedCellChangesThePicturesThereAlone) {
  // Cell (10, 16), floor, becomes a wall: its picture reaches from 9 rows
  // above the cell to the bottom of its ground part (below the box of a
  // round's end that the last picture shows).
  MAPDATA m = MAP_builtin();
  m.tiles[16 * MAP_COLUMNS + 10] = 1;
  std::string error;
  ASSERT_TRUE(MAP_save((dir / "changed.map").c_str(), m, error)) << error;
  const e2e::Result a = play({"--seed", "5", "--map", classicPath});
  const e2e::Result b = play({"--seed", "5", "--map", (dir / "changed.map").string()});
  ASSERT_EQ(b.exitcode, 3) << b.describe();
  EXPECT_EQ(a.out, b.out);
  for (uint64_t f : shots) {
    if (f < 90) continue;  // still the start-up's text screen
    SCOPED_TRACE(f);
    const e2e::Picture pa = a.picture(f), pb = b.picture(f);
    ASSERT_TRUE(pa.valid() && pb.valid());
    ASSERT_EQ(pa.width, 320);
    int inside = 0, outside = 0;
    for (int y = 0; y < pa.height; ++y)
      for (int x = 0; x < pa.width; ++x) {
        if (pa.at(x, y) == pb.at(x, y)) continue;
        if (x >= 160 && x < 176 && y >= 16 * 11 - 9 && y <= 16 * 11 + 10) ++inside;
        else ++outside;
      }
    EXPECT_GT(inside, 100) << "the wall shows";
    EXPECT_EQ(outside, 0);
  }
}

TEST_F(MapGame, ANameAloneIsFoundAmongTheInstalledMaps) {
  const e2e::Result byname = play({"--seed", "2", "--map", "corners.map"}, "");
  const e2e::Result bypath =
      play({"--seed", "2", "--map", (fs::path(e2e::binDir()) / "maps" / "corners.map").string()}, "");
  const e2e::Result classic = play({"--seed", "2"}, "");
  ASSERT_EQ(byname.exitcode, 3) << byname.describe();
  EXPECT_EQ(slurp(byname.picturePath(90)), slurp(bypath.picturePath(90)));
  EXPECT_NE(slurp(byname.picturePath(90)), slurp(classic.picturePath(90)));
}

TEST_F(MapGame, ADamagedMapOrAnUnknownNameIsRefused) {
  { std::ofstream(dir / "bad.map") << "fusebrat-map 1\nname: Bad\ntiles:\n0000000000000000000x\n"; }
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--map", (dir / "bad.map").string()},
       "fusebrat: " + (dir / "bad.map").string() + ", line 4: row 0, column 19: 'x' is not a tile"},
      {{"--map", "no-such-arena.map"}, "fusebrat: --map no-such-arena.map: no such file"},
      {{"--map", dir.string()}, "fusebrat: " + dir.string() + ": not a plain file"},
      {{"--map", classicPath, "--replay", (dir / "x.rec").string()}, "--map cannot be used with --replay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const e2e::Result r = play(c.args, "");
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.describe();
    EXPECT_FALSE(r.hasPicture(30)) << "refused before the game started";
  }
}

TEST_F(MapGame, ARecordingOnAMapReplaysOnIt) {
  const std::string rec = (dir / "m.rec").string();
  const e2e::Result a = play({"--seed", "3", "--map", "maze.map", "--record", rec}, keys + "250 tap Escape\n280 tap Enter\n");
  ASSERT_EQ(a.exitcode, 0) << a.describe();
  const std::string recording = slurp(rec);
  EXPECT_NE(recording.find("\nmap fusebrat-map 1\nmap name: The Maze\nmap tiles:\n"), std::string::npos)
      << recording.substr(0, 300);
  const e2e::Result b = play({"--replay", rec}, "280 tap Enter\n");
  ASSERT_EQ(b.exitcode, 0) << b.describe();
  for (uint64_t f : {30, 90, 180}) EXPECT_EQ(a.picture(uint64_t(f)).rgb, b.picture(uint64_t(f)).rgb) << f;
  // A recording of the built-in arena holds no map.
  const e2e::Result c = play({"--seed", "3", "--record", rec}, "100 tap Escape\n130 tap Enter\n");
  ASSERT_EQ(c.exitcode, 0) << c.describe();
  EXPECT_EQ(slurp(rec).find("\nmap "), std::string::npos);
}

// ---- A network match on a map -----------------------------------------------------

// What every station of a network match prints alike: its rounds, the map
// and the state checksum at the end.
std::vector<std::string> sharedLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("round ") || line.starts_with("match: ") || line.starts_with("Network game: map ") ||
        line.starts_with("Network game: ticks "))
      lines.push_back(line);
  return lines;
}

bool printed(const std::string& out, const std::string& line) {
  return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

// Its place in the sorted stations: "this node is node K of N".
int nodeOf(const std::string& out) {
  const size_t at = out.find("this node is node ");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 18);
}

std::string checksumOf(const char* file) {
  MAPDATA map;
  std::string error;
  EXPECT_TRUE(MAP_read((fs::path(e2e::binDir()) / "maps" / file).c_str(), map, error)) << error;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", unsigned(MAPSEND_fnv(reinterpret_cast<const uint8_t*>(&map), sizeof map)));
  return hex;
}

// Two stations of a one-win match; each lays a bomb where its player stands
// once the game runs, so the first caught loses.
std::vector<e2e::Result> networkMatch(std::vector<std::string> first, std::vector<std::string> second) {
  const uint16_t port = udptest::freePort();
  auto station = [&](std::vector<std::string> args, std::string keys, double delay) {
    e2e::Run run;
    run.program = "fusebrat";
    run.args = {"--net", "2", "--wins", "1"};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.script = std::move(keys);
    run.startdelay = delay;
    run.env = {{"FUSEBRAT_NET_PORT", std::to_string(port)}, {"FUSEBRAT_NETPLAY", "1"}};
    run.timeoutseconds = 120;
    run.maxframes = 100;  // frames in host time do not count
    return run;
  };
  return e2e::runTogether({station(std::move(first), "260 tap Left Ctrl\n760 tap Enter\n", 0),
                           station(std::move(second), "460 tap Left Ctrl\n760 tap Enter\n", 0.3)});
}

TEST(MapNetwork, TheMapOneStationNamesIsSentAndEveryStationPlaysItInStep) {
  // Only the first names the map; whichever of them is the master, its map
  // is played and the second never had to have it.
  const auto results = networkMatch({"--seed", "9", "--map", "corners.map"}, {"--seed", "10"});
  ASSERT_EQ(results.size(), 2u);
  const int sender = nodeOf(results[0].out);
  const std::string line = "Network game: map \"Four Corners\" of station " + std::to_string(sender) +
                           ", checksum " + checksumOf("corners.map");
  std::vector<std::string> shared[2];
  for (int i = 0; i < 2; ++i) {
    const e2e::Result& r = results[i];
    SCOPED_TRACE("station " + std::to_string(i));
    EXPECT_EQ(r.exitcode, 0) << r.describe();
    EXPECT_TRUE(printed(r.out, line)) << line << "\n" << r.describe();
    EXPECT_EQ(r.out.find("not the one named"), std::string::npos) << r.describe();
    EXPECT_EQ(r.out.find("damaged pieces"), std::string::npos) << "nothing damaged on loopback";
    shared[i] = sharedLines(r.out);
  }
  // The seed, a catch, the round and the match, the map and the ticks with
  // the state checksum: the same on both (different arenas part the states).
  EXPECT_GE(shared[0].size(), 6u) << results[0].describe();
  EXPECT_EQ(shared[0], shared[1]);
}

TEST(MapNetwork, OfThreeStationsTheOneThatNamesTheMapSendsItToBoth) {
  // Two stations receive: the sender waits for both, and each of them for
  // the sender's word that all took it. Escape on one ends the game on all.
  const uint16_t port = udptest::freePort();
  std::vector<e2e::Run> runs;
  for (int i = 0; i < 3; ++i) {
    e2e::Run run;
    run.program = "fusebrat";
    run.args = {"--net", "3", "--seed", std::to_string(20 + i)};
    if (i == 1) run.args.insert(run.args.end(), {"--map", "corridors.map"});
    run.script = i == 2 ? "300 tap Escape\n420 tap Enter\n" : "420 tap Enter\n";
    run.startdelay = 0.2 * i;
    run.env = {{"FUSEBRAT_NET_PORT", std::to_string(port)}, {"FUSEBRAT_NETPLAY", "1"}};
    run.timeoutseconds = 120;
    run.maxframes = 100;
    runs.push_back(run);
  }
  const auto results = e2e::runTogether(runs);
  const std::string line = "Network game: map \"Corridors\" of station " + std::to_string(nodeOf(results[1].out)) +
                           ", checksum " + checksumOf("corridors.map");
  for (const e2e::Result& r : results) {
    EXPECT_EQ(r.exitcode, 0) << r.describe();
    EXPECT_TRUE(printed(r.out, line)) << line << "\n" << r.describe();
    EXPECT_EQ(sharedLines(r.out), sharedLines(results[0].out));
  }
  EXPECT_EQ(sharedLines(results[0].out).size(), 4u) << results[0].describe();  // seed, stopped, map, ticks
}

TEST(MapNetwork, WhenBothNameAMapTheFirstStationsIsPlayedAndTheOtherIsTold) {
  const auto results = networkMatch({"--seed", "3", "--map", "maze.map"}, {"--seed", "4", "--map", "open.map"});
  ASSERT_EQ(results.size(), 2u);
  const bool firstleads = nodeOf(results[0].out) == 1;
  const char* played = firstleads ? "maze.map" : "open.map";
  MAPDATA map;
  std::string error;
  ASSERT_TRUE(MAP_read((fs::path(e2e::binDir()) / "maps" / played).c_str(), map, error)) << error;
  const std::string line = std::string("Network game: map \"") + map.name + "\" of station 1, checksum " +
                           checksumOf(played);
  for (int i = 0; i < 2; ++i) {
    const e2e::Result& r = results[i];
    SCOPED_TRACE("station " + std::to_string(i));
    EXPECT_EQ(r.exitcode, 0) << r.describe();
    EXPECT_TRUE(printed(r.out, line)) << line << "\n" << r.describe();
    const bool overruled = (i == 0) != firstleads;
    EXPECT_EQ(printed(r.out, "Network game: station 1's map is played, not the one named at this station"), overruled)
        << r.describe();
  }
  EXPECT_EQ(sharedLines(results[0].out), sharedLines(results[1].out));
}

}  // namespace
