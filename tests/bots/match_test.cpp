// Bots in whole rounds on the game's own arena: they keep out of flames,
// get out of the way of their own bombs, clear walls, and catch each other.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/world/random.h"
#include "tests/bots/botarena.h"


namespace bottest {
namespace {

class BotMatch : public BotArena {
 protected:
  // The four corners the match starts players in.
  void fourPlayers(int16_t a, int16_t b, int16_t c, int16_t d) {
    const int16_t levels[4] = {a, b, c, d};
    const int16_t xs[4] = {32, 272, 32, 272}, ys[4] = {28, 28, 160, 160};
    for (int i = 0; i < 4; ++i) {
      OBJECT* p = addTestPlayer(xs[i], ys[i], int16_t(i), int16_t(i & 1));
      playerData(p)->flamerange = 1;
      playerData(p)->maxbombs = 1;
      playerData(p)->canpush = 0;
      slots[i].obj = p;
      slots[i].level = levels[i];
      ++nrofslots;
    }
  }
  int left() const {
    int n = 0;
    for (int i = 0; i < nrofslots; ++i) n += !slots[i].caught;
    return n;
  }
};

// A round on the game's arena; what happened in it.
struct ROUND {
  int ticks, left, winner;
  int own, other;  // catches by the caught player's own flame, by another's
};

class BotRounds : public BotMatch {
 protected:
  ROUND play(const int16_t (&levels)[4], int maxticks, bool show, uint32_t start = 0) {
    TearDown();
    SetUp();
    nrofframes = start;  // the items crumbling walls leave depend on it
    builtinArena();
    fourPlayers(levels[0], levels[1], levels[2], levels[3]);
    int t = 0;
    const char* dump = std::getenv("BOTDUMP");
    for (; t < maxticks && left() > 1; ++t) {
      matchTick();
      if (show && dump && t % std::atoi(dump) == 0) std::printf("tick %d\n%s", t, picture().c_str());
    }
    ROUND r{t, left(), -1, 0, 0};
    for (int i = 0; i < 4; ++i)
      if (!slots[i].caught && r.left == 1) r.winner = i;
    for (const CATCH& c : catches) {
      if (c.by == c.player)
        ++r.own;
      else
        ++r.other;
    }
    return r;
  }
};

TEST_F(BotRounds, ANormalBotCatchesAPlayerWhoWalksInCircles) {
  const char* env = std::getenv("BOTROUNDS");
  const int rounds = env ? std::atoi(env) : 3;
  int wins = 0, own = 0, ticks = 0;
  for (int k = 0; k < rounds; ++k) {
    const int16_t levels[4] = {BOT_NORMAL, WALKER, -1, -1};
    TearDown();
    SetUp();
    nrofframes = uint32_t(k) * 7919u;
    builtinArena();
    fourPlayers(levels[0], levels[1], levels[2], levels[3]);
    // Only two play: the other two stand out of the way, caught already.
    for (int i = 2; i < 4; ++i) {
      slots[i].caught = true;
      playerData(slots[i].obj)->caught = 1;
    }
    const int16_t loop[4] = {int16_t(botCell(4, 16)), int16_t(botCell(4, 18)), int16_t(botCell(6, 18)),
                             int16_t(botCell(6, 16))};
    std::copy(std::begin(loop), std::end(loop), slots[1].loop);
    slots[1].nrofloop = 4;
    int t = 0;
    const char* dump = std::getenv("BOTDUMP");
    for (; t < 10500 && left() > 1; ++t) {
      matchTick();
      if (k == 0 && dump && t % std::atoi(dump) == 0) std::printf("tick %d\n%s%s\nwalker %d %d input %d\n", t, picture().c_str(), BOT_describe(0), slots[1].obj->x, slots[1].obj->y, playerstate[1].playerinput);
    }
    wins += !slots[0].caught && slots[1].caught;
    own += slots[0].caught && caughtBy(0) == 0;
    ticks += t;
  }
  std::printf("circles: %d rounds, bot wins %d, bot caught by its own %d, %.0f ticks a round\n", rounds, wins, own,
              double(ticks) / rounds);
  EXPECT_EQ(wins, rounds);
  EXPECT_EQ(own, 0);
}

// BOTROUNDS=n plays n rounds instead (and prints what happened).
TEST_F(BotRounds, FourNormalBotsPlayRounds) {
  const char* env = std::getenv("BOTROUNDS");
  const int rounds = env ? std::atoi(env) : 8;
  BOT_timing = 1;
  BOT_thinkns = BOT_thinkcalls = 0;
  int own = 0, other = 0, draws = 0, unfinished = 0, ticks = 0, all4 = 0;
  for (int k = 0; k < rounds; ++k) {
    int16_t levels[4] = {BOT_NORMAL, BOT_NORMAL, BOT_NORMAL, BOT_NORMAL};
    // BOTLEVELS=2,0,2,0 plays other levels (0 easy, 1 normal, 2 hard).
    if (const char* l = std::getenv("BOTLEVELS"))
      for (int i = 0; i < 4 && l[2 * i]; ++i) levels[i] = int16_t(l[2 * i] - '0');
    BOT_setSeed(uint32_t(k) * 31u + 7u);
    const ROUND r = play(levels, 10500, k == 0, uint32_t(k) * 7919u);
    own += r.own;
    other += r.other;
    draws += r.left == 0;
    unfinished += r.left > 1;
    all4 += r.left == 4;
    ticks += r.ticks;
  }
  std::printf("rounds %d: catches own %d other %d, draws %d, unfinished %d (all four %d), %.0f ticks a round, %.0f ns a bot a tick\n",
              rounds, own, other, draws, unfinished, all4, double(ticks) / rounds,
              double(BOT_thinkns) / double(std::max<uint64_t>(1, BOT_thinkcalls)));
  BOT_timing = 0;
  std::printf("per bot tick: decide %.3f search %.3f pops/search %.0f builds %.3f\n", double(BOT_decisions) / BOT_thinkcalls,
              double(BOT_searches) / BOT_thinkcalls, double(BOT_searchstates) / BOT_searches, double(BOT_dangerbuilds) / BOT_thinkcalls);
  // They hunt (somebody is caught in every round), and their own flames
  // catch them seldom (a loose bound for a few rounds; ./dev bots gives the
  // figure of hundreds).
  EXPECT_GE(other, rounds);
  EXPECT_LE(own * 5, own + other);
}

}  // namespace
}  // namespace bottest
