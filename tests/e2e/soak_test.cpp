// Robustness of the whole game: seeded storms of input in every build and in
// a two-player game must end as a normal game ends, and damaged data files
// must end with a clear message or not matter at all. Never a crash, a hang
// or a report of the sanitizers on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/runner.h"
#include "tests/e2e/soakscript.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t SOAK_FRAMES = 3000;
constexpr uint32_t LONG_FRAMES = 8000;

// What every run that reaches the end shows: the credits, then the statistics.
void expectNormalEnd(const e2e::Result& r, const std::string& what) {
  EXPECT_EQ(r.exitcode, 0) << what << "\n" << r.describe();
  EXPECT_FALSE(r.timedout) << what;
  EXPECT_EQ(r.err, "") << what;
  EXPECT_NE(r.out.find("Lighting [Not finished yet!]"), std::string::npos) << what << "\n" << r.describe();
  EXPECT_NE(r.out.find("Total number of frames:"), std::string::npos) << what << "\n" << r.describe();
}

// The tick's frame count: the frames from the start key to Escape.
long totalFrames(const std::string& out) {
  const size_t at = out.rfind("Total number of frames: ");
  if (at == std::string::npos) return -1;
  return std::strtol(out.c_str() + at + 24, nullptr, 10);
}

struct SOAKCASE {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  std::vector<uint32_t> seeds;  // SOAK_FRAMES each
  uint32_t longseed;            // and one run of LONG_FRAMES, past a remote bomb's own fuse
};

void PrintTo(const SOAKCASE& c, std::ostream* os) { *os << c.name; }

class Soak : public testing::TestWithParam<SOAKCASE> {};

TEST_P(Soak, SeededInputStormsEndLikeAnyGame) {
  const SOAKCASE& c = GetParam();
  std::vector<std::pair<uint32_t, uint32_t>> runs;  // seed, frames
  for (uint32_t seed : c.seeds) runs.push_back({seed, SOAK_FRAMES});
  runs.push_back({c.longseed, LONG_FRAMES});
  for (const auto& [seed, frames] : runs) {
    e2e::SoakOptions options;
    options.seed = seed;
    options.frames = frames;
    options.twoplayers = c.args.size() == 2;
    e2e::Run run;
    run.program = c.program;
    run.args = c.args;
    run.script = e2e::soakScript(options);
    run.maxframes = frames + 3000;
    run.timeoutseconds = 120;
    const e2e::Result r = e2e::run(run);
    const std::string what = std::string(c.name) + " seed " + std::to_string(seed) +
                             " (repeat with: soakgen " + std::to_string(seed) + " " +
                             std::to_string(frames) + (options.twoplayers ? " 2" : "") + ")";
    expectNormalEnd(r, what);
    // The game ran the whole script: the tick counted every frame from the
    // start key (frame 10) to the first Escape, paused ones included.
    const long ticks = totalFrames(r.out);
    const long expected = long(e2e::soakEscapeFrame(options)) - 10;
    EXPECT_GE(ticks, expected - 5) << what;
    EXPECT_LE(ticks, expected + 5) << what;
  }
}

// The same storms through the builds' twins that check, tick by tick, that a
// bomb moves only while its slidedir was set by a push (soakrules.h); a
// broken rule ends the run with exit code 4 and the rule on standard error.
TEST_P(Soak, SeededInputStormsMoveBombsOnlyByPushes) {
  const SOAKCASE& c = GetParam();
  for (uint32_t seed : c.seeds) {
    e2e::SoakOptions options;
    options.seed = seed;
    options.frames = SOAK_FRAMES;
    options.twoplayers = c.args.size() == 2;
    e2e::Run run;
    run.program = std::string(c.program) + "-soakcheck";
    run.args = c.args;
    run.script = e2e::soakScript(options);
    run.maxframes = SOAK_FRAMES + 3000;
    run.timeoutseconds = 120;
    const e2e::Result r = e2e::run(run);
    expectNormalEnd(r, std::string(c.name) + " seed " + std::to_string(seed) + " (soakgen " +
                           std::to_string(seed) + " " + std::to_string(SOAK_FRAMES) +
                           (options.twoplayers ? " 2" : "") + ", run with " + run.program + ")");
  }
}

// Among these, seed 4 of "two" and seed 10 of "nodarktwo" fill the object
// table for a while (bombs laid every other frame by both players).
INSTANTIATE_TEST_SUITE_P(
    Builds, Soak,
    testing::Values(SOAKCASE{"game", "game", {}, {1, 5, 1004, 1203}, 2001},
                    SOAKCASE{"nodark", "game-nodark", {}, {2, 6, 1011}, 2102},
                    SOAKCASE{"standard", "game-standard", {}, {3, 7, 1102}, 2203},
                    SOAKCASE{"two", "game", {"2", "2"}, {4, 8, 1004, 1300}, 2304},
                    SOAKCASE{"nodarktwo", "game-nodark", {"2", "2"}, {10, 1060}, 2015},
                    SOAKCASE{"standardtwo", "game-standard", {"2", "2"}, {9, 1150}, 2116}),
    [](const testing::TestParamInfo<SOAKCASE>& info) { return std::string(info.param.name); });

// Damaged data files ------------------------------------------------------

struct Bytes {
  std::vector<uint8_t> data;
};

Bytes readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
}

void writeAll(const fs::path& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// A fixed sequence, so that every run damages the same bytes.
uint32_t nextRandom(uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return state >> 8;
}

using DAMAGE = std::function<void(const fs::path&)>;

DAMAGE truncateTo(size_t size) {
  return [size](const fs::path& p) { fs::resize_file(p, size); };
}

DAMAGE edit(std::function<void(std::vector<uint8_t>&)> change) {
  return [change](const fs::path& p) {
    Bytes b = readAll(p);
    change(b.data);
    writeAll(p, b.data);
  };
}

DAMAGE flipBits(int count) {
  return edit([count](std::vector<uint8_t>& d) {
    uint32_t state = 7;
    for (int i = 0; i < count && !d.empty(); ++i) d[nextRandom(state) % d.size()] ^= uint8_t(1 << (nextRandom(state) % 8));
  });
}

DAMAGE appendBytes(size_t count, bool random) {
  return edit([count, random](std::vector<uint8_t>& d) {
    uint32_t state = 11;
    for (size_t i = 0; i < count; ++i) d.push_back(random ? uint8_t(nextRandom(state)) : 0xFF);
  });
}

// 16-bit little-endian header word at `offset`.
DAMAGE headerWord(size_t offset, uint16_t value) {
  return edit([offset, value](std::vector<uint8_t>& d) {
    if (d.size() < offset + 2) return;
    d[offset] = uint8_t(value);
    d[offset + 1] = uint8_t(value >> 8);
  });
}

enum class OUTCOME { plays, refused };

struct DAMAGECASE {
  const char* name;
  DAMAGE damage;
  OUTCOME pcx;  // what a damaged sheet does; the help file never stops the game
};

const std::vector<DAMAGECASE>& damages() {
  static const std::vector<DAMAGECASE> table = {
      {"missing", [](const fs::path& p) { fs::remove(p); }, OUTCOME::refused},
      {"a folder",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       OUTCOME::refused},
      {"a named pipe",
       [](const fs::path& p) {
         fs::remove(p);
         mkfifo(p.c_str(), 0600);
       },
       OUTCOME::refused},
      {"empty", truncateTo(0), OUTCOME::plays},
      {"100 bytes", truncateTo(100), OUTCOME::plays},
      {"140 bytes", truncateTo(140), OUTCOME::plays},
      {"half", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }, OUTCOME::plays},
      {"one byte short", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 1); }, OUTCOME::plays},
      {"200 bit flips", flipBits(200), OUTCOME::plays},
      {"every bit flipped", edit([](std::vector<uint8_t>& d) { for (uint8_t& b : d) b = uint8_t(~b); }), OUTCOME::plays},
      {"70000 bytes 0xFF more", appendBytes(70000, false), OUTCOME::refused},
      {"200000 random bytes more", appendBytes(200000, true), OUTCOME::refused},
      {"65000 zeros", edit([](std::vector<uint8_t>& d) { d.assign(65000, 0); }), OUTCOME::refused},
      // Header fields: Xmin 4, Ymin 6, Xmax 8, Ymax 10.
      {"Xmax 0xFFFF", headerWord(8, 0xFFFF), OUTCOME::plays},
      {"Ymax 0xFFFF", headerWord(10, 0xFFFF), OUTCOME::plays},
      {"Xmin past Xmax", headerWord(4, 0x7FFF), OUTCOME::plays},
      {"Ymin past Ymax", headerWord(6, 0x7FFF), OUTCOME::plays},
      {"one pixel wide", headerWord(8, 0), OUTCOME::plays},
      {"palette marker wrong", edit([](std::vector<uint8_t>& d) { if (d.size() >= 769) d[d.size() - 769] = 0x0B; }), OUTCOME::plays},
  };
  return table;
}

struct DATAFILE {
  const char* file;
  const char* display;  // as the game's messages call it; null: not a sheet
};

void PrintTo(const DATAFILE& f, std::ostream* os) { *os << f.file; }

class DamagedData : public testing::TestWithParam<DATAFILE> {};

TEST_P(DamagedData, EndsWithAMessageOrPlaysOn) {
  const DATAFILE& f = GetParam();
  const std::string script = "10 tap Enter\n60 tap Left Ctrl\n200 tap Escape\n240 tap Escape\n280 tap Escape\n";
  for (const DAMAGECASE& d : damages()) {
    const std::string what = std::string(f.file) + ": " + d.name;
    // A fresh copy of the data files, one of them damaged.
    std::string base = (fs::temp_directory_path() / "fusebrat-soak-XXXXXX").string();
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    const fs::path folder = base;
    for (const auto& entry : fs::directory_iterator(e2e::binDir())) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".pcx" || ext == ".htc" || ext == ".fnt" || ext == ".snd") fs::copy_file(entry.path(), folder / entry.path().filename());
    }
    d.damage(folder / f.file);

    e2e::Run run;
    run.script = script;
    run.maxframes = 3000;
    run.timeoutseconds = 30;
    run.env = {{"FUSEBRAT_DATA", folder.string()}};
    const e2e::Result r = e2e::run(run);
    std::error_code ec;
    fs::remove_all(folder, ec);

    const bool refused = f.display && d.pcx == OUTCOME::refused;
    if (!refused) {
      expectNormalEnd(r, what);
      continue;
    }
    EXPECT_EQ(r.exitcode, 1) << what << "\n" << r.describe();
    EXPECT_EQ(r.err, "") << what;
    EXPECT_EQ(r.out.find("Total number of frames:"), std::string::npos) << what;
    // One line that names the file and what is wrong with it.
    const std::string named = std::string(f.display);
    const std::string damage = d.name;
    const bool missing = damage == "missing" || damage == "a folder" || damage == "a named pipe";
    const std::string message = missing ? "readTilesGraphics(): Unable to open file " + named + "\n"
                                        : "readTilesGraphics(): File " + named + " is too large (";
    EXPECT_NE(r.out.find(message), std::string::npos) << what << "\n" << r.describe();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedData,
                         testing::Values(DATAFILE{"tiles1.pcx", "TILES1.PCX"}, DATAFILE{"tiles2.pcx", "TILES2.PCX"},
                                         DATAFILE{"anims.pcx", "ANIMS.PCX"}, DATAFILE{"toons.pcx", "TOONS.PCX"},
                                         DATAFILE{"fusebrat.htc", nullptr}),
                         [](const testing::TestParamInfo<DATAFILE>& info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
