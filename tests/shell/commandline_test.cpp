// The command line: `game` [players [local]], first characters only; counts
// the game cannot play are refused.
#include <gtest/gtest.h>

#include <vector>

#include "game/game.h"
#include "tests/shell/shell_test.h"

namespace {

struct CommandLine {
  std::vector<const char*> args;  // after the program name
  bool accepted;
  int16_t players, local;
};

const CommandLine commandlines[] = {
    {{}, true, 1, 1},
    {{"1"}, true, 1, 1},
    {{"2"}, true, 2, 1},          // local keeps its start value
    {{"25"}, true, 2, 1},         // only the first character
    {{"2", "2"}, true, 2, 2},
    {{"3", "2xyz", "9"}, true, 3, 2},  // more arguments are ignored
    {{"4", "1"}, true, 4, 1},
    {{"1", "2"}, true, 1, 2},
    // One player never uses the local count: taken as it comes.
    {{"1", "3"}, true, 1, 3},
    {{"1", "0"}, true, 1, 0},
    {{"1", "x"}, true, 1, 'x' - '0'},
    {{"", "3"}, false, 0, 0},  // the first argument is still checked
    {{"x"}, false, 0, 0},
    {{""}, false, 0, 0},
    {{"-2"}, false, 0, 0},
    {{"0"}, false, 0, 0},
    {{"5"}, false, 0, 0},
    {{"9", "1"}, false, 0, 0},
    {{"3", "3"}, false, 0, 0},  // only two control sets
    {{"2", "0"}, false, 0, 0},  // no local player to steer
    {{"2", "x"}, false, 0, 0},
    {{"2", ""}, false, 0, 0},
};

TEST(CommandLine, CountsAndRefusals) {
  shelltest::freshMachine();
  for (const CommandLine& c : commandlines) {
    std::vector<char*> argv{const_cast<char*>("game")};
    std::string shown;
    for (const char* a : c.args) {
      argv.push_back(const_cast<char*>(a));
      shown += std::string(" '") + a + "'";
    }
    SCOPED_TRACE(shown);
    EXPECT_EQ(parseCommandLine(int(argv.size()), argv.data()), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(numplayers, c.players);
      EXPECT_EQ(numlocal, c.local);
    }
  }
}

}  // namespace
