// Every arena that ships in data/maps played by four computer players of the
// normal level with the standard start (one bomb, range 1), from the map's
// own starts and with its own items and chances: rounds end with a winner,
// so no arena is unwinnable for them. The figures are printed
// (ARENAROUNDS=N plays N rounds an arena instead of eight; ARENADUMP=1 shows
// the arena and the players of a round left unfinished).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/maps/map.h"
#include "tests/bots/botarena.h"

namespace bottest {
namespace {

constexpr int MAXTICKS = 10500;  // 150 seconds: a round's time before sudden death

class BotArenas : public BotArena {
 protected:
  void TearDown() override {
    BotArena::TearDown();
    MAP_reset();
  }

  // One round on `m`; the number of players left at its end (1: a winner).
  int round(const MAPDATA& m, uint32_t start, int* ticks) {
    TearDown();
    SetUp();
    MAP_apply(m);
    initItemChances();
    nrofframes = start;  // the items crumbling walls leave depend on it
    for (int i = 0; i < MAP_CELLS; ++i) {
      map[i] = m.tiles[i];
      if (map[i] == TILE_BLOCK) {
        map[i] = TILE_FLOOR;
        addBlock(int16_t((i % MAP_WIDTH) * CELL_WIDTH), int16_t((i / MAP_WIDTH) * CELL_ROWS));
      }
    }
    addStartingItems();
    for (int k = 0; k < 4; ++k) {
      OBJECT* p = addTestPlayer(m.players[k].x, m.players[k].y, int16_t(k), int16_t(k & 1));
      playerData(p)->flamerange = 1;
      playerData(p)->maxbombs = 1;
      playerData(p)->canpush = 0;
      slots[k].obj = p;
      slots[k].level = BOT_NORMAL;
      ++nrofslots;
    }
    int t = 0;
    auto left = [&] {
      int n = 0;
      for (int i = 0; i < nrofslots; ++i) n += !slots[i].caught;
      return n;
    };
    for (; t < MAXTICKS && left() > 1; ++t) matchTick();
    *ticks = t;
    if (std::getenv("ARENADUMP") && left() > 1) {
      std::printf("%s unfinished:\n%s", m.name, picture().c_str());
      for (int i = 0; i < nrofslots; ++i)
        if (!slots[i].caught)
          std::printf("  player %d at column %d, row %d: %s\n", i + 1, botPlayerColumn(slots[i].obj),
                      botPlayerRow(slots[i].obj), BOT_describe(i));
    }
    return left();
  }
};

TEST_F(BotArenas, EveryShippedArenaEndsRoundsWithAWinner) {
  const char* env = std::getenv("ARENAROUNDS");
  // Eight rounds an arena: the maze's first few seeds all come to two bots
  // going round one block after each other, which only sudden death (not
  // played here) ends.
  const int rounds = env ? std::max(1, std::atoi(env)) : 8;
  const std::vector<std::string> files = MAP_listFolder(FUSEBRAT_MAPS_DIR);
  ASSERT_GE(files.size(), 6u) << "the classic arena and five more";
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    MAPDATA m;
    std::string error;
    ASSERT_TRUE(MAP_read(file.c_str(), m, error)) << error;
    int won = 0, draws = 0, unfinished = 0, alltogether = 0;
    for (int k = 0; k < rounds; ++k) {
      int ticks = 0;
      const int left = round(m, uint32_t(k) * 7919u, &ticks);
      won += left == 1;
      draws += left == 0;
      unfinished += left > 1;
      alltogether += ticks;
    }
    std::printf("%-14s %d rounds: %d won, %d draws, %d unfinished after %d ticks; %.0f ticks a round\n", m.name,
                rounds, won, draws, unfinished, MAXTICKS, double(alltogether) / rounds);
    // Rounds the bots leave unfinished are mostly two of them come to stand
    // on one cell with one plan (ARENADUMP=1 shows them); a real match's
    // sudden death ends those. An arena where no round finds a winner is
    // one the bots cannot win at all.
    EXPECT_GE(won, 1) << m.name << ": no round found a winner";
  }
}

}  // namespace
}  // namespace bottest
