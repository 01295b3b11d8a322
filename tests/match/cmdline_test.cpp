// fusebrat's command line: every option's values and the refusals, each
// naming what is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/fusebrat/cmdline.h"

namespace {

// Feeds made-up argument lists to FUSEBRAT_parseCommandLine and checks the outcome, the filled
// command and the error text. Each test goes through parse, which puts the program name in front
// and hands back all three results in one Parsed. Tests of accepted lines first assert
// CMDLINE::play and print the error, so a refusal stops them before they look at the options.
// Refusals sit in one table and are matched by a part of their message.
struct Parsed {
  CMDLINE result;
  FUSEBRATCOMMAND c;
  std::string error;
};

Parsed parse(std::vector<std::string> args) {
  // Stands in for argv[0], so an empty list still passes an argc of 1.
  args.insert(args.begin(), "fusebrat");
  std::vector<char*> argv;
  // The pointers are taken only after the insert: it may move the strings, and a short string
  // keeps its text inside itself. args is this function's own copy and outlives the call.
  for (std::string& a : args) argv.push_back(a.data());
  Parsed p;
  p.result = FUSEBRAT_parseCommandLine(int(argv.size()), argv.data(), p.c, p.error);
  return p;
}

// Without options the menu opens, its first choices one player at the keys
// against three computers (a new player's first match); a match started at
// once without --players is two at the keyboard.
TEST(CommandLine, NoOptionsOpenTheMenuWithOneHumanAndThreeComputers) {
  // The --wins 3 row gives the value that is the default anyway, and still menu is false: that the
  // option is given starts the match, not a changed value.
  struct Case {
    std::vector<std::string> args;
    bool menu;
    const char* players;
  } cases[] = {
      {{}, true, "keys1,bot,bot,bot"},
      {{"--menu"}, true, "keys1,bot,bot,bot"},
      {{"--menu", "--players", "keys1,keys2"}, true, "keys1,keys2"},
      {{"--wins", "3"}, false, "keys1,keys2"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args);
    // ASSERT_EQ leaves the whole test at the first refused row, so the rows after it do not run.
    ASSERT_EQ(p.result, CMDLINE::play) << p.error;
    EXPECT_EQ(p.c.menu, c.menu) << c.players;
    EXPECT_EQ(MATCH_slotList(p.c.options), c.players);
  }
}

TEST(CommandLine, NoOptionsTakeTheDefaultRules) {
  const Parsed p = parse({});
  ASSERT_EQ(p.result, CMDLINE::play) << p.error;
  const MATCHOPTIONS& o = p.c.options;
  EXPECT_EQ(o.rules, RULES_MATCH);
  EXPECT_EQ(o.wins, 3);
  EXPECT_EQ(o.time, 150);
  EXPECT_EQ(o.start, START_STANDARD);
  EXPECT_EQ(o.dark, 1);
  // Tells a seed that was left out from one that was typed, which the number alone could not show.
  EXPECT_FALSE(p.c.seedgiven);
  // 0 means no network game; --net itself accepts only 2 to 4.
  EXPECT_EQ(p.c.net, 0);
}

TEST(CommandLine, EveryOptionTakesItsValue) {
  // Both ways of giving a value are used, "--rules=classic" and "--wins 9". 9, 30 and 4294967295
  // lie on the edge of their ranges and must still be taken.
  const Parsed p = parse({"--players", "pad3,off,keys2,pad4", "--rules=classic", "--wins", "9", "--time", "30",
                          "--start", "boosted", "--dark", "off", "--seed", "4294967295", "--record", "r.txt"});
  ASSERT_EQ(p.result, CMDLINE::play) << p.error;
  const MATCHOPTIONS& o = p.c.options;
  // An "off" slot keeps its place: four slots here, but three players.
  EXPECT_EQ(o.nrofslots, 4);
  EXPECT_EQ(o.slots[0].kind, SLOT_PAD3);
  EXPECT_EQ(o.slots[1].kind, SLOT_OFF);
  EXPECT_EQ(o.slots[2].kind, SLOT_KEYS2);
  EXPECT_EQ(o.slots[3].kind, SLOT_PAD4);
  EXPECT_EQ(o.rules, RULES_CLASSIC);
  EXPECT_EQ(o.wins, 9);
  EXPECT_EQ(o.time, 30);
  EXPECT_EQ(o.start, START_BOOSTED);
  EXPECT_EQ(o.dark, 0);
  // The largest 32-bit value, 2^32 - 1; read as a signed 32-bit number it would not fit.
  EXPECT_EQ(o.seed, 4294967295u);
  EXPECT_TRUE(p.c.seedgiven);
  EXPECT_EQ(p.c.record, "r.txt");
}

TEST(CommandLine, HelpAndVersion) {
  EXPECT_EQ(parse({"--help"}).result, CMDLINE::help);
  EXPECT_EQ(parse({"-h"}).result, CMDLINE::help);
  // A valid option in front does not turn --version into a match.
  EXPECT_EQ(parse({"--wins", "2", "--version"}).result, CMDLINE::version);
}

struct Refusal {
  std::vector<std::string> args;
  const char* says;  // a part of the message
};

TEST(CommandLine, RefusalsNameWhatIsWrong) {
  // Number rows stand just outside the ranges: 0 and 10 for wins, 29 and 601 for time, 2^32 for
  // the seed. Other rows join options or slots that are valid alone but not together.
  const Refusal cases[] = {
      {{"--colour"}, "unknown option \"--colour\""},
      {{"-x"}, "unknown option \"-x\""},
      {{"--help=1"}, "--help takes no value"},
      {{"--version=2"}, "--version takes no value"},
      {{"players"}, "unexpected argument \"players\""},
      {{"--wins"}, "--wins needs a value (N)"},
      {{"--wins", "0"}, "--wins must be a whole number from 1 to 9, not \"0\""},
      {{"--wins", "10"}, "from 1 to 9, not \"10\""},
      {{"--wins", "3x"}, "not \"3x\""},
      {{"--wins", "-1"}, "not \"-1\""},
      {{"--time", "29"}, "--time must be a whole number from 30 to 600"},
      {{"--time", "601"}, "not \"601\""},
      {{"--seed", "4294967296"}, "--seed must be a whole number from 0 to 4294967295"},
      {{"--rules", "Match"}, "--rules must be match or classic, not \"Match\""},
      {{"--start", "turbo"}, "--start must be standard or boosted"},
      {{"--dark", "yes"}, "--dark must be on or off, not \"yes\""},
      {{"--wins", "2", "--wins", "3"}, "--wins is given twice"},
      {{"--players", "keys1,keys3"}, "--players: unknown slot \"keys3\""},
      {{"--players", "keys1,,keys2"}, "an empty slot"},
      {{"--players", "keys1,keys2,"}, "an empty slot"},
      {{"--players", "keys1,keys2,pad3,pad4,off"}, "at most 4 slots"},
      {{"--players", "off,off"}, "nobody plays"},
      {{"--players", "keys1,keys1"}, "keys1 twice"},
      {{"--players", "keys1,pad1"}, "keys1 and pad1 play with the same keys"},
      {{"--players", "pad2,keys2"}, "pad2 and keys2 play with the same keys"},
      {{"--players", "keys1,bot:hardest"}, "--players: unknown slot \"bot:hardest\""},
      {{"--players", "keys1"}, "a match needs at least two players"},
      {{"--record", ""}, "--record needs a file name"},
      {{"--record", "a", "--replay", "b"}, "--record and --replay cannot be used together"},
      {{"--replay", "b", "--wins", "2"}, "--wins cannot be used with --replay"},
      {{"--net", "1"}, "--net must be a whole number from 2 to 4"},
      {{"--net", "2", "--players", "keys1,keys2"}, "more players than this station's 2"},
      {{"--net", "4", "--players", "keys1,keys2,pad3"}, "1 or 2 players of its own"},
  };
  for (const Refusal& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_EQ(p.result, CMDLINE::refused) << c.says;
    // Only a part is compared, so the wording around it may change without breaking a row.
    EXPECT_NE(p.error.find(c.says), std::string::npos) << "message: " << p.error << "\nwanted: " << c.says;
  }
}

TEST(CommandLine, ClassicRulesPlayWithOnePlayer) {
  // The same single player is refused under the match rules. --rules comes after --players here,
  // so the player count can be judged only once all options are read.
  const Parsed p = parse({"--players", "keys2", "--rules", "classic"});
  ASSERT_EQ(p.result, CMDLINE::play) << p.error;
  EXPECT_EQ(MATCH_playerCount(p.c.options), 1);
}

TEST(CommandLine, ANetworkStationPlaysWithTheFirstKeysUnlessTold) {
  const Parsed p = parse({"--net", "2"});
  ASSERT_EQ(p.result, CMDLINE::play) << p.error;
  EXPECT_EQ(MATCH_slotList(p.c.options), "keys1");
}

TEST(CommandLine, ANetworkGameTakesThisStationsPlayers) {
  // Three slots but two players, since "off" does not count; three real players are refused in a
  // network game.
  const Parsed p = parse({"--net", "3", "--players", "pad1,off,keys2"});
  ASSERT_EQ(p.result, CMDLINE::play) << p.error;
  EXPECT_EQ(p.c.net, 3);
}

}  // namespace
