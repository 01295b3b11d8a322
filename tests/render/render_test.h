// Helpers of the picture unit tests: synthetic sheets, a PCX encoder, and a
// way to read what a dying child printed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/render/sheets.h"
#include "game/render/tiles.h"
#include "support/pcx/pcxfile.h"

namespace rendertest {

// The pixel every synthetic sheet holds at (x, y): never 0, never with the
// dark bit, different for neighbours, and distinct per sheet.
inline uint8_t sheetPixel(int sheet, int x, int y) {
  return uint8_t(1 + (x * 7 + y * 13 + sheet * 31) % 127);
}

// Allocates the four sheets (once) and fills them with sheetPixel.
inline void makeSheets() {
  uint8_t** sheets[4] = {&TILES1, &TILES2, &ANIMS, &TOONS};
  for (int s = 0; s < 4; ++s) {
    if (!*sheets[s]) *sheets[s] = static_cast<uint8_t*>(std::malloc(SHEET_SIZE));
    for (int y = 0; y < SHEET_HEIGHT; ++y)
      for (int x = 0; x < SHEET_WIDTH; ++x) (*sheets[s])[y * SHEET_WIDTH + x] = sheetPixel(s, x, y);
  }
}

// The off-screen buffer (once) and a background buffer of the game's size,
// with an empty restore list.
inline void makeBuffers() {
  if (!osb) initOSB();
  if (!bgbuffer) allocBackgroundBuffer(BGBUFFERSIZE);
  bgptr = bgbuffer;
  restorenr = 0;
  drawcount = 0;
}

// A fresh folder under the test's temporary directory.
inline std::string tempFolder() {
  std::string tmpl = testing::TempDir() + "render-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  const char* made = mkdtemp(buf.data());
  return made ? std::string(made) : std::string();
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// In a death test's child: standard output into `path`, so the parent can
// read what the program printed before it ended.
inline void captureStdout(const std::string& path) {
  std::fflush(stdout);
  FILE* f = std::fopen(path.c_str(), "w");
  if (f) {
    dup2(fileno(f), 1);
    std::fclose(f);
  }
}

}  // namespace rendertest

#include "game/settings.h"
#include "game/world/lifecycle.h"
#include "game/world/object.h"

namespace rendertest {

// Sheets, tiles, images and buffers as after start-up, over synthetic sheets;
// the map all floor unless a test sets its own.
class PictureTest : public testing::Test {
 protected:
  void SetUp() override {
    makeSheets();
    initTiles();
    initObjects();
    makeBuffers();
    std::memset(floormap, 0, sizeof floormap);
    levelmap = floormap;
    mapwidth = MAP_WIDTH;
    darkmode = 0;
    darkrows = 6;
    std::memset(osb, 0, OSB_PLANE);
  }
  void TearDown() override {
    resetLevelMap();
    freeAllObjects();  // the starting items own data records
    resetObjectTable();
  }

  // A draw snapshot of a live object showing `img` at (x, y).
  OBJECT& snapshot(IMAGE* img, int x, int y, int16_t type = OBJTYPE_DECOR, uint16_t liveflags = 0) {
    OBJECT& live = lives[nextsnap % MAXSNAPS];
    OBJECT& snap = snaps[nextsnap % MAXSNAPS];
    ++nextsnap;
    live = OBJECT{};
    live.type = type;
    live.flags = liveflags;
    live.x = int16_t(x);
    live.y = int16_t(y);
    live.image = img;
    snap = OBJECT{};
    snap.source = &live;
    snap.type = type;
    snap.flags = OBJ_SNAPSHOT;
    snap.x = int16_t(x);
    snap.y = int16_t(y);
    snap.image = img;
    return snap;
  }

  uint8_t& scene(int x, int y) { return osb[y * osbwidth + x]; }

  static constexpr int MAXSNAPS = 2 * MAXOBJECTS + 2;
  static inline OBJECT lives[MAXSNAPS];
  static inline OBJECT snaps[MAXSNAPS];
  int nextsnap = 0;
  uint8_t floormap[MAP_CELLS];
};

}  // namespace rendertest
