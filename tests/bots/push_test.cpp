// Pushing bombs: a bot that can push sets a bomb sliding towards somebody it
// would not reach where the bomb lies, gets out of the way of where the bomb
// goes off, and never pushes into its own flame. One that cannot push, or
// that has nobody to push at, leaves the bomb where it lies.
#include <string>

#include "game/bots/bots.h"
#include "tests/bots/botarena.h"

namespace bottest {
namespace {

struct PUSHCASE {
  const char* what;
  PICTURE arena;
  int botrow, botcolumn;      // the bot, range 1, its one bomb out
  int bombrow, bombcolumn;    // its bomb, next to it
  int otherrow, othercolumn;  // somebody standing still; -1: nobody
  bool canpush;
  bool pushes;  // the bomb should slide (and catch the one standing there)
};

class Push : public BotArena, public testing::WithParamInterface<PUSHCASE> {};

TEST_P(Push, PushesItsBombAtSomebodyOutOfReachAndGetsAway) {
  const PUSHCASE& c = GetParam();
  draw(c.arena);
  OBJECT* bot = addSlot(c.botrow, c.botcolumn, BOT_NORMAL, 1, 1);
  playerData(bot)->canpush = c.canpush ? 1 : 0;
  OBJECT* bomb = addTestBomb(bot, c.bombrow, c.bombcolumn);
  if (c.otherrow >= 0) addSlot(c.otherrow, c.othercolumn, -1, 1, 0);
  const uint64_t pushesbefore = BOT_pushes;
  bool slid = false, gone = false;
  for (int t = 0; t < 250 && inRound(0); ++t) {
    matchTick();
    // (Once gone, its record may be somebody else's.)
    gone = gone || (bomb->flags & OBJF_REMOVED) || bomb->type != OBJTYPE_BOMB;
    if (!gone && bombData(bomb)->slidedir) slid = true;
  }
  EXPECT_TRUE(inRound(0)) << "the bot was caught\n" << picture();
  EXPECT_EQ(slid, c.pushes) << picture();
  EXPECT_EQ(BOT_pushes - pushesbefore, c.pushes ? 1u : 0u);
  if (c.otherrow >= 0) {
    EXPECT_EQ(!inRound(1), c.pushes) << picture();
    if (c.pushes) {
      EXPECT_EQ(caughtBy(1), 0) << "by the bot's flame";
    }
  }
}

// A corridor along the top: the bot at its left end, its bomb beside it, and
// somebody at the far end the bomb's range of one does not reach from there;
// a way down out of the bomb's reach.
const PICTURE corridor = {"####################",
                          "#......#############",
                          "#.##################",
                          "#.##################",
                          "####################"};
// A dead end: the bomb shuts the bot in, unless it pushes it away.
const PICTURE deadend = {"####################",
                         "#......#############",
                         "####################"};
// The same standing up: the bomb slides down to the one at the bottom.
const PICTURE shaft = {"####################",
                       "#..#################",
                       "#.##################",
                       "#.##################",
                       "#.##################",
                       "#.##################",
                       "#.##################",
                       "####################"};

const PUSHCASE pushcases[] = {
    {"along a corridor", corridor, 1, 1, 1, 2, 1, 6, true, true},
    {"down a shaft", shaft, 1, 1, 2, 1, 6, 1, true, true},
    {"without the push item", corridor, 1, 1, 1, 2, 1, 6, false, false},
    {"with nobody to push at", corridor, 1, 1, 1, 2, -1, -1, true, false},
    // To clear its way out.
    {"out of a dead end", deadend, 1, 1, 1, 2, -1, -1, true, true},
};

INSTANTIATE_TEST_SUITE_P(Arenas, Push, testing::ValuesIn(pushcases), [](const auto& info) {
  std::string name = info.param.what;
  for (char& ch : name)
    if (ch == ' ') ch = '_';
  return name;
});

}  // namespace
}  // namespace bottest
