// Computer players in fusebrat, from the outside: a match of bots is the same
// every time it is played with the same seed (the same lines, the same
// pictures), also when it is replayed from its recording, and bot slots take
// part beside a player at the keys.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/udppeer/udppeer.h"
#include "tests/e2e/runner.h"

namespace {

std::vector<std::string> matchLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("round ") || line.starts_with("match: ")) lines.push_back(line);
  return lines;
}

// Enter now and then: it ends the results screen when the match is over.
std::string enterNowAndThen(int upto) {
  std::string s;
  for (int f = 300; f < upto; f += 300) s += std::to_string(f) + " tap Enter\n";
  return s;
}

e2e::Run botMatch(std::vector<std::string> extra = {}) {
  e2e::Run run;
  run.program = "fusebrat";
  run.args = {"--players", "bot,bot:easy,bot,bot:hard", "--seed", "7", "--wins", "1"};
  run.args.insert(run.args.end(), extra.begin(), extra.end());
  run.script = enterNowAndThen(20000);
  run.maxframes = 20000;
  run.shotframes = {150, 400, 700, 1000, 1300};
  return run;
}

void expectSamePictures(const e2e::Result& a, const e2e::Result& b) {
  ASSERT_EQ(a.pictureFrames(), b.pictureFrames());
  for (uint64_t f : a.pictureFrames()) {
    const e2e::Picture pa = a.picture(f), pb = b.picture(f);
    ASSERT_TRUE(pa.valid()) << f;
    EXPECT_EQ(pa.rgb, pb.rgb) << "frame " << f;
  }
}

TEST(FusebratBots, AMatchOfBotsPlaysTheSameTwiceWithTheSameSeed) {
  const e2e::Result first = e2e::run(botMatch());
  const e2e::Result second = e2e::run(botMatch());
  ASSERT_EQ(first.exitcode, 0) << first.describe();
  ASSERT_EQ(second.exitcode, 0) << second.describe();
  const std::vector<std::string> lines = matchLines(first.out);
  // Somebody is caught and somebody wins: the bots play.
  ASSERT_GE(lines.size(), 4u) << first.describe();
  EXPECT_EQ(lines.front(), "match: seed 7");
  EXPECT_NE(first.out.find(" caught by "), std::string::npos) << first.out;
  EXPECT_TRUE(lines.back().starts_with("match: player ")) << lines.back();
  EXPECT_EQ(lines, matchLines(second.out));
  expectSamePictures(first, second);
}

TEST(FusebratBots, ARecordedBotMatchReplaysTickForTick) {
  const std::string file = testing::TempDir() + "/bots-" + std::to_string(getpid()) + ".rec";
  const e2e::Result played = e2e::run(botMatch({"--record", file}));
  ASSERT_EQ(played.exitcode, 0) << played.describe();
  e2e::Run replay = botMatch();
  replay.args = {"--replay", file};
  const e2e::Result replayed = e2e::run(replay);
  ASSERT_EQ(replayed.exitcode, 0) << replayed.describe();
  EXPECT_EQ(matchLines(played.out), matchLines(replayed.out));
  expectSamePictures(played, replayed);
  std::remove(file.c_str());
}

TEST(FusebratBots, ABotPlaysBesideAPlayerAtTheKeys) {
  e2e::Run run;
  run.program = "fusebrat";
  // Player 1 lays a bomb and stands on it; the bot gets out of its way.
  run.args = {"--players", "keys1,bot", "--seed", "3", "--wins", "1"};
  run.script = "50 tap Left Ctrl\n" + enterNowAndThen(20000);
  run.maxframes = 20000;
  const e2e::Result r = e2e::run(run);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  const std::vector<std::string> lines = matchLines(r.out);
  ASSERT_GE(lines.size(), 3u) << r.describe();
  EXPECT_TRUE(lines[1].ends_with(": player 1 caught by player 1's flame")) << lines[1];
  EXPECT_TRUE(lines[2].ends_with(": player 2 wins (wins: 0 1)")) << lines[2];
}

// A network match with a computer player at each station: every station
// computes both bots, both print the same lines, and they are the lines of
// the same match played at one machine (the players in the order the
// connection numbered them: whichever station is the master plays first).
TEST(FusebratBots, ANetworkMatchWithABotAtEachStationIsTheMatchPlayedAtOneMachine) {
  auto local = [](const char* players) {
    e2e::Run run;
    run.program = "fusebrat";
    run.args = {"--players", players, "--seed", "77", "--wins", "1"};
    run.script = enterNowAndThen(20000);
    run.maxframes = 20000;
    const e2e::Result r = e2e::run(run);
    EXPECT_EQ(r.exitcode, 0) << r.describe();
    return matchLines(r.out);
  };
  const std::vector<std::string> normalfirst = local("bot,bot:hard"), hardfirst = local("bot:hard,bot");
  ASSERT_GE(normalfirst.size(), 4u);
  ASSERT_GE(hardfirst.size(), 4u);

  const uint16_t port = udptest::freePort();
  auto station = [&](const char* slot, double delay) {
    e2e::Run run;
    run.program = "fusebrat";
    run.args = {"--net", "2", "--players", slot, "--seed", "77", "--wins", "1"};
    // Enter again and again: it ends the results once they are there (frames
    // are host time here, and the start waits for the connection).
    for (int f = 900; f < 20000; f += 50) run.script += std::to_string(f) + " tap Enter\n";
    run.startdelay = delay;
    run.env = {{"FUSEBRAT_NET_PORT", std::to_string(port)}, {"FUSEBRAT_NETPLAY", "1"}};
    run.timeoutseconds = 120;
    run.maxframes = 100;  // frames with the socket open do not count
    return run;
  };
  const auto results = e2e::runTogether({station("bot", 0), station("bot:hard", 0.3)});
  ASSERT_EQ(results.size(), 2u);
  for (const e2e::Result& r : results) EXPECT_EQ(r.exitcode, 0) << r.describe();
  const std::vector<std::string> first = matchLines(results[0].out), second = matchLines(results[1].out);
  EXPECT_EQ(first, second) << "both stations print the same lines";
  EXPECT_TRUE(first == normalfirst || first == hardfirst)
      << "the network match is the match at one machine:\n" << results[0].describe();
}

}  // namespace
