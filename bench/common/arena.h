// What the game's benchmarks share: one headless machine, the arena as the
// game starts it (its own start-up steps over the generated sheets), the
// same arena with every object number in use, and the draw list the tick
// hands to the frame.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game/buildoptions.h"
#include "game/settings.h"
#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/render/palette.h"
#include "game/render/sheetlayout.h"
#include "game/render/sheets.h"
#include "game/render/tiles.h"
#include "game/render/view.h"
#include "game/tick.h"
#include "game/world/explosion.h"
#include "game/world/lifecycle.h"
#include "game/world/player.h"
#include "game/world/radix.h"
#include "game/world/setup.h"
#include "pc/pc.h"

namespace benchgame {

// The scenes, as the first argument of the benchmarks that take one.
constexpr int SCENE_START = 0;  // the opening arena: 9 items, the player, 9 blocks, the walker
constexpr int SCENE_FULL = 1;   // the same, every number left taken by a flame on a floor cell
inline const char* sceneName(int scene) { return scene == SCENE_FULL ? "full table" : "start"; }

// The start-up steps print their names on the console, which would land
// among the result lines: while one of these lives, standard output goes
// nowhere.
class QuietConsole {
 public:
  QuietConsole() {
    std::fflush(stdout);
    saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      close(null);
    }
  }
  ~QuietConsole() {
    pc::flush();
    std::fflush(stdout);
    if (saved >= 0) {
      dup2(saved, STDOUT_FILENO);
      close(saved);
    }
  }
  QuietConsole(const QuietConsole&) = delete;
  QuietConsole& operator=(const QuietConsole&) = delete;

 private:
  int saved = -1;
};

// The generated sheets: FUSEBRAT_DATA when set, else the build's bin folder.
inline std::string dataDir() {
  const char* dir = std::getenv("FUSEBRAT_DATA");
  return dir && *dir ? std::string(dir) : std::string(FUSEBRAT_BIN_DIR);
}

// A headless machine in mode 13h with the game's palette, the sheets and
// tiles loaded, as the game has them before its arena is drawn. False, with
// a message, when the sheets are not there.
inline bool boot(const char* title) {
  const std::string data = dataDir();
  for (const char* sheet : sheetlayout::sheetfilenames) {
    const std::string path = data + "/" + sheet;
    if (access(path.c_str(), R_OK) != 0) {
      std::fprintf(stderr, "%s: %s is missing (the build draws the sheets into %s)\n", title, path.c_str(),
                   FUSEBRAT_BIN_DIR);
      return false;
    }
  }
  setenv("FUSEBRAT_DISPLAY", "headless", 1);
  setenv("FUSEBRAT_DATA", data.c_str(), 1);
  for (const char* name : {"FUSEBRAT_KEYS", "FUSEBRAT_SHOTS", "FUSEBRAT_SHOT_FRAMES", "FUSEBRAT_MAX_FRAMES"})
    unsetenv(name);
  if (!pc::boot(title)) return false;
  QuietConsole quiet;
  lightsenabled = 0;
  darkmode = buildoptions.darkmode;
  darkrows = 6;
  initOSB();
  readTilesGraphics();
  initTiles();
  setVideoMode(0x13);
  setPalette(palette);
  RADIX_init();
  initItemChances();
  makeGreyTable();
  return true;
}

// The arena as the game starts it: the starting items, the player, the
// blocks from the map and the walker, drawn into the scene.
inline void startArena() {
  QuietConsole quiet;
  handleObjectRemoveList();
  removenr = 0;
  freeAllObjects();
  resetLevelMap();
  initObjects();
  initAllPlayers();
  drawArena();
  addWalker(96, 110, nullptr);
  bgptr = bgbuffer;
  restorenr = 0;
  drawcount = 0;
}

// Flames on the inner floor cells, in a fixed shuffled order and of every
// kind, until no number is left: what two players bombing flat out leave.
// Shuffled, so that numbers and depths do not go together, as after a long
// game of numbers freed and reused.
inline void fillTable(int upto = MAXOBJECTS) {
  std::vector<std::pair<int, int>> cells;
  for (int r = 1; r < MAP_HEIGHT - 1; ++r)
    for (int q = 1; q < MAP_WIDTH - 1; ++q)
      if (tiles[mapTile(q, r)].upperrows == 0) cells.emplace_back(q, r);
  std::mt19937 order(1);
  std::shuffle(cells.begin(), cells.end(), order);
  for (size_t k = 0; nrofobjects < upto; ++k) {
    const auto [q, r] = cells[k % cells.size()];
    if (addFlame(int16_t(q * CELL_WIDTH), int16_t(r * CELL_ROWS - 5), flameanims[k % 13], hflamelightanim,
                 player1, 1) < 0)
      break;
  }
}

// The draw-order keys from the current images, as the tick sets them first.
inline void setDepths() {
  for (int n = 0; n <= highestobjnr; ++n) {
    OBJECT& obj = objects[n];
    if (obj.flags & OBJF_REMOVED) continue;
    if (obj.image) obj.depth = uint16_t(obj.y + obj.image->height - 1);
  }
}

// One of the scenes, with its depths set.
inline void makeScene(int scene) {
  startArena();
  if (scene == SCENE_FULL) fillTable();
  setDepths();
}

// The opening arena with flames added up to `objects` in use (the opening
// arena alone has 20), depths set.
inline void makeSceneOf(int objects) {
  startArena();
  fillTable(objects);
  setDepths();
}

// The tick's sort and hand-over: drawlist[showlist] holds showcount
// snapshots, back to front, for the frame to draw.
inline void handOver() {
  RADIX_sort(objlist, drawlist[buildlist], highestobjnr + 1, lightsenabled);
  drawlistvalid[buildlist] = 1;
  sortedcount = nrofobjects;
  handOverDrawList();
}

// main() of a game benchmark executable.
inline int run(int argc, char** argv, const char* title) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!boot(title)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace benchgame
