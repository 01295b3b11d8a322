// fusebrat from the outside: its command line, and every rule of a match
// shown by a headless run with an input script: a catch and its line, a
// round won and the next one set up as the first, a draw, sudden death, the
// match's end, two bomb presses in one tick, four players in four colours
// with four panels, recordings that replay tick for tick, and a network
// match whose stations print the same lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/runner.h"
#include "support/udppeer/udppeer.h"

namespace {

using e2e::Picture;

e2e::Run fusebrat(std::vector<std::string> args, std::string script = "") {
  e2e::Run run;
  run.program = "fusebrat";
  run.args = std::move(args);
  run.script = std::move(script);
  run.maxframes = 12000;
  return run;
}

// The match's own lines ("round ...", "match: ..."), in order.
std::vector<std::string> matchLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("round ") || line.starts_with("match: ")) lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// The tick of a line "round R, tick T: ...", or -1.
long tickOf(const std::string& line) {
  const size_t at = line.find(", tick ");
  return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + 7, nullptr, 10);
}

// ---- The command line --------------------------------------------------------------

TEST(FusebratCommandLine, HelpListsEveryOption) {
  const e2e::Result r = e2e::run(fusebrat({"--help"}));
  EXPECT_EQ(r.exitcode, 0) << r.describe();
  for (const char* option : {"--players LIST", "--rules match|classic", "--wins N", "--time S",
                             "--start standard|boosted", "--dark on|off", "--seed N", "--record FILE",
                             "--replay FILE", "--net N", "--help", "--version"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  // Every slot --players takes is named.
  for (const char* slot : {"keys1", "keys2", "pad1", "pad4", "bot ", "bot:easy", "bot:hard", "off"})
    EXPECT_NE(r.out.find(slot), std::string::npos) << slot;
  const e2e::Result v = e2e::run(fusebrat({"--version"}));
  EXPECT_EQ(v.exitcode, 0);
  EXPECT_NE(v.out.find("fusebrat (Fuse-Brat) V0.0"), std::string::npos) << v.out;
}

TEST(FusebratCommandLine, AWrongOneIsRefusedBeforeAnythingStarts) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--wins", "0"}, "fusebrat: --wins must be a whole number from 1 to 9, not \"0\"\n"},
      {{"--players", "keys1,bot:expert"}, "fusebrat: --players: unknown slot \"bot:expert\""},
      {{"--bogus"}, "fusebrat: unknown option \"--bogus\"\n"},
      {{"--replay", "/nonexistent/match.rec"}, "fusebrat: replay file /nonexistent/match.rec: No such file"},
  };
  for (const Case& c : cases) {
    const e2e::Result r = e2e::run(fusebrat(c.args));
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    if (c.args[0] != "--replay") {
      EXPECT_NE(r.err.find("usage: fusebrat [OPTIONS]"), std::string::npos) << r.err;
    }
    EXPECT_EQ(r.out, "") << "nothing started";
  }
}

// ---- Rounds ------------------------------------------------------------------------

// Player 1 lays a bomb where it stands and waits: its own flame catches it,
// and player 2 wins the round.
constexpr const char* OWNBOMB = "50 tap Left Ctrl\n";

TEST(FusebratMatch, AFlameCatchesAPlayerAndTheLastOneWinsTheRound) {
  // The key 2 would make it a remote-control bomb, which no fuse sets off
  // soon: in a match the bomb-kind keys are off.
  const e2e::Result r =
      e2e::run(fusebrat({"--seed", "1"}, "40 down 2\n46 up 2\n" + std::string(OWNBOMB) + "700 tap Escape\n760 tap Enter\n"));
  EXPECT_EQ(r.exitcode, 0) << r.describe();
  const std::vector<std::string> lines = matchLines(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.describe();
  EXPECT_EQ(lines[0], "match: seed 1");
  // caught when its fuse of 100 ticks runs out; out after about a second
  EXPECT_TRUE(lines[1].starts_with("round 1, tick ")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(": player 1 caught by player 1's flame")) << lines[1];
  EXPECT_TRUE(lines[2].ends_with(": player 2 wins (wins: 0 1)")) << lines[2];
  EXPECT_EQ(tickOf(lines[2]) - tickOf(lines[1]), 70) << "the caught animation lasts about a second";
  EXPECT_EQ(lines[3], "match: stopped in round 2 (wins: 0 1)");
}

TEST(FusebratMatch, TheNextRoundStartsAsTheFirstDid) {
  // Round 1 from frame 1; round 2 after the catch, the animation and the
  // three seconds of wins: somewhere around frame 430.
  e2e::Run run = fusebrat({"--seed", "2"}, std::string(OWNBOMB) + "520 tap Escape\n560 tap Enter\n");
  run.shotframes = e2e::frameRange(10, 40);
  for (uint64_t f : e2e::frameRange(400, 500)) run.shotframes.push_back(f);
  const e2e::Result r = e2e::run(run);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  ASSERT_TRUE(has(matchLines(r.out), "match: stopped in round 2 (wins: 0 1)")) << r.describe();
  const Picture first = r.picture(10);
  ASSERT_TRUE(first.valid());
  uint64_t start = 0;
  for (uint64_t f = 400; f <= 470 && !start; ++f)
    if (r.picture(f).rgb == first.rgb) start = f;
  ASSERT_NE(start, 0u) << "no picture of round 2 is round 1's at frame 10";
  for (uint64_t k = 0; k <= 30; ++k) EXPECT_EQ(r.picture(10 + k).rgb, r.picture(start + k).rgb) << "frame " << 10 + k;
}

// Both players press their bomb keys between the same two ticks (while Space
// holds the game, the first tick after it takes both): both bombs are laid
// (the described one new key a tick would lose one), both go off in the
// same tick, both players are caught in it: a draw.
TEST(FusebratMatch, TwoBombPressesInOneTickAndADraw) {
  const e2e::Result r =
      e2e::run(fusebrat({"--seed", "3"}, "40 down Space\n50 tap Left Ctrl\n50 tap Right Ctrl\n60 up Space\n"
                                         "600 tap Escape\n640 tap Enter\n"));
  EXPECT_EQ(r.exitcode, 0) << r.describe();
  const std::vector<std::string> lines = matchLines(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.describe();
  EXPECT_TRUE(lines[1].ends_with(": player 1 caught by player 1's flame")) << lines[1];
  EXPECT_TRUE(lines[2].ends_with(": player 2 caught by player 2's flame")) << lines[2];
  EXPECT_EQ(tickOf(lines[1]), tickOf(lines[2])) << "caught in the same tick";
  EXPECT_TRUE(lines[3].ends_with(": draw (wins: 0 0)")) << lines[3];
  EXPECT_EQ(lines[4], "match: stopped in round 2 (wins: 0 0)");
}

TEST(FusebratMatch, SuddenDeathEndsARoundInWhichThePlayersHide) {
  e2e::Run run = fusebrat({"--seed", "4", "--time", "30"}, "3400 tap Escape\n3440 tap Enter\n");
  run.shotframes = {2300};
  const e2e::Result r = e2e::run(run);
  EXPECT_EQ(r.exitcode, 0) << r.describe();
  const std::vector<std::string> lines = matchLines(r.out);
  ASSERT_GE(lines.size(), 4u) << r.describe();
  EXPECT_EQ(lines[1], "round 1, tick 2100: sudden death");
  EXPECT_TRUE(lines[2].ends_with(" caught by a falling wall")) << lines[2];
  EXPECT_GT(tickOf(lines[2]), 2100);
  EXPECT_NE(lines[3].find(" wins (wins: "), std::string::npos) << lines[3];
  EXPECT_EQ(lines.back().rfind("match: stopped in round 2", 0), 0u) << lines.back();
}

TEST(FusebratMatch, TheMatchEndsAtItsWinsWithTheResults) {
  e2e::Run run = fusebrat({"--seed", "5", "--wins", "1"}, std::string(OWNBOMB) + "600 tap Enter\n");
  run.shotframes = {520};
  const e2e::Result r = e2e::run(run);
  EXPECT_EQ(r.exitcode, 0) << r.describe();
  const std::vector<std::string> lines = matchLines(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.describe();
  EXPECT_EQ(lines[3], "match: player 2 wins (wins: 0 1)");
  // The results stand until Enter: the program ended at the key, not before.
  EXPECT_TRUE(r.picture(520).valid());
  EXPECT_EQ(r.out.find("round 2"), std::string::npos);
}

// Escape pressed and let go within one frame (a quick tap in a window comes
// as both events at once) stops the match, and a second one ends the results
// (else they would stand until the frame bound, exit code 3).
TEST(FusebratMatch, EscapeLetGoWithinTheFrameStopsTheMatch) {
  const e2e::Result r =
      e2e::run(fusebrat({"--seed", "5"}, "200 down Escape\n200 up Escape\n260 down Escape\n260 up Escape\n"));
  EXPECT_EQ(r.exitcode, 0) << r.describe();
  const std::vector<std::string> lines = matchLines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.describe();
  EXPECT_EQ(lines[1], "match: stopped in round 1 (wins: 0 0)");
}

// ---- Four players ------------------------------------------------------------------

TEST(FusebratPlayers, FourAtOneMachineInFourColoursWithFourPanels) {
  // Everyone walks out of its corner with its own keys: player 1 right,
  // player 2 left, player 3 (Y G H J) right, player 4 (Home End Delete
  // Page Down) left.
  e2e::Run run = fusebrat({"--players", "keys1,keys2,pad3,pad4", "--rules", "classic", "--dark", "off"},
                          "20 down Right\n20 down Keypad 4\n20 down J\n20 down Delete\n"
                          "36 up Right\n36 up Keypad 4\n36 up J\n36 up Delete\n"
                          "100 tap Escape\n140 tap Enter\n");
  run.shotframes = {10, 60};
  const e2e::Result r = e2e::run(run);
  EXPECT_EQ(r.exitcode, 0) << r.describe();
  const Picture before = r.picture(10), after = r.picture(60);
  ASSERT_TRUE(before.valid() && after.valid());
  // The four figures: the colour that covers most of each figure's suit.
  struct Corner {
    int x, y;
  };
  const Corner corners[4] = {{32, 28}, {272, 28}, {32, 160}, {272, 160}};
  std::set<std::vector<uint8_t>> suits;
  for (const Corner& c : corners) {
    // the overalls: rows 12 to 18 of the figure, its middle columns
    const Picture::Rgb suit = before.at(c.x + 8, c.y + 15);
    suits.insert({suit.r, suit.g, suit.b});
  }
  EXPECT_EQ(suits.size(), 4u) << "four players, four suit colours";
  // Each moved 16 pixels its own way with its own keys: the suit colour is
  // gone from the corner.
  for (int i = 0; i < 4; ++i) {
    const Picture::Rgb was = before.at(corners[i].x + 8, corners[i].y + 15);
    EXPECT_LT(after.count(was, corners[i].x + 4, corners[i].y + 12, 8, 6), before.count(was, corners[i].x + 4, corners[i].y + 12, 8, 6))
        << "player " << i + 1 << " moved";
  }
  // Four panels at the top, each with its badge: four badge colours.
  std::set<std::vector<uint8_t>> badges;
  for (int i = 0; i < 4; ++i) {
    const Picture::Rgb badge = before.at(80 * i + 1, 5);
    badges.insert({badge.r, badge.g, badge.b});
  }
  EXPECT_EQ(badges.size(), 4u);
}

// The zoom key held for a long time: at one machine with two players, both
// stay in the picture (the view zooms in only as far as shows them both).
// Player 1 (blue) starts top left, player 3 (green, colours nothing else in
// the arena has) bottom left.
TEST(FusebratPlayers, TheZoomKeepsEveryPlayerInView) {
  e2e::Run run = fusebrat({"--players", "keys1,off,pad3", "--rules", "classic", "--dark", "off"},
                          "10 down Equals\n400 up Equals\n410 tap Escape\n440 tap Enter\n");
  run.shotframes = {8, 390};
  const e2e::Result r = e2e::run(run);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  const Picture start = r.picture(8), zoomed = r.picture(390);
  ASSERT_TRUE(start.valid() && zoomed.valid());
  // Each player's suit colour, taken at its start place, is still on the screen.
  struct Place {
    int x, y;
  };
  for (const Place& p : {Place{32, 28}, Place{32, 160}}) {
    const Picture::Rgb suit = start.at(p.x + 8, p.y + 15);
    EXPECT_GT(zoomed.count(suit, 0, 10, 320, 190), 20) << "the player starting at " << p.x << ", " << p.y << " is in view";
  }
}

// ---- The weather --------------------------------------------------------------------

// fusebrat's storm darkens the dark rows as it does the rest (the described
// one drops them to grey at once and leaves them), and normal weather after
// it brings the arena's colours back.
TEST(FusebratWeather, TheStormDarkensTheDarkRowsAndNormalWeatherBringsTheColoursBack) {
  e2e::Run run = fusebrat({"--rules", "classic", "--seed", "3"}, "10 tap T\n900 tap N\n1000 tap Escape\n1030 tap Enter\n");
  run.shotframes = {8, 60, 120, 200, 960};
  const e2e::Result r = e2e::run(run);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  auto sum = [](Picture::Rgb c) { return int(c.r) + c.g + c.b; };
  // The ground of floor cells is dark, and the rows just above a wall row's
  // foot: sampled where nothing moves.
  struct Spot {
    int x, y;
  };
  const Spot spots[] = {{168, 74}, {200, 118}, {232, 162}};
  for (const Spot& s : spots) {
    const Picture::Rgb before = r.picture(8).at(s.x, s.y);
    const int b = sum(before), d60 = sum(r.picture(60).at(s.x, s.y)), d200 = sum(r.picture(200).at(s.x, s.y));
    EXPECT_GT(b, d60) << "darkening at " << s.x << ", " << s.y;
    EXPECT_GT(d60, d200) << "and darker still";
    EXPECT_EQ(r.picture(960).at(s.x, s.y), before) << "the colours are back at " << s.x << ", " << s.y;
  }
}

// ---- Recordings --------------------------------------------------------------------

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(FusebratRecording, AReplayPlaysTheSameMatchTickForTick) {
  const std::string file = testing::TempDir() + "fusebrat-e2e-match-" + std::to_string(getpid()) + ".rec";
  // Walking, bombs, a catch, the weather, a pause, the walker: a round won
  // and a second begun, then Escape.
  const std::string keys = "20 down Right\n60 up Right\n62 tap Left Ctrl\n"
                           "100 tap S\n130 down Space\n150 up Space\n170 down M\n200 up M\n"
                           "200 down Keypad 4\n230 up Keypad 4\n232 tap Right Ctrl\n240 tap N\n"
                           "700 tap Escape\n760 tap Enter\n";
  e2e::Run rec = fusebrat({"--seed", "6", "--record", file}, keys);
  rec.shotframes = {40, 120, 160, 300, 500, 650};
  const e2e::Result a = e2e::run(rec);
  ASSERT_EQ(a.exitcode, 0) << a.describe();
  const std::string recording = readAll(file);
  EXPECT_TRUE(recording.starts_with("fusebrat record 1\noptions players=keys1,keys2 rules=match wins=3 time=150 "
                                    "start=standard dark=on seed=6\n"))
      << recording.substr(0, 200);
  EXPECT_NE(recording.find("escape\n"), std::string::npos);

  // The replay needs no keys but the one that ends its results.
  e2e::Run play = fusebrat({"--replay", file}, "760 tap Enter\n");
  play.shotframes = rec.shotframes;
  const e2e::Result b = e2e::run(play);
  ASSERT_EQ(b.exitcode, 0) << b.describe();
  EXPECT_EQ(joined(matchLines(a.out)), joined(matchLines(b.out)));
  EXPECT_GE(matchLines(a.out).size(), 4u) << a.describe();
  for (uint64_t f : rec.shotframes) EXPECT_EQ(a.picture(f).rgb, b.picture(f).rgb) << "frame " << f;
  std::remove(file.c_str());
}

// A pause holds the picture in a replay as it did in the match: while it
// lasts, and after it, the rain and the storm (drawn by main, frame by frame)
// show as they did.
TEST(FusebratRecording, APauseInTheWeatherReplaysPictureForPicture) {
  for (const char* weather : {"R", "T"}) {
    SCOPED_TRACE(weather);
    const std::string file = testing::TempDir() + "fusebrat-e2e-pause-" + std::to_string(getpid()) + ".rec";
    const std::string keys = std::string("20 tap ") + weather +
                             "\n60 down Right\n90 up Right\n100 down Space\n160 up Space\n"
                             "300 tap Escape\n330 tap Enter\n";
    e2e::Run rec = fusebrat({"--seed", "6", "--record", file}, keys);
    rec.shotframes = {95, 110, 130, 155, 165, 200, 280};
    const e2e::Result a = e2e::run(rec);
    ASSERT_EQ(a.exitcode, 0) << a.describe();
    e2e::Run play = fusebrat({"--replay", file}, "330 tap Enter\n");
    play.shotframes = rec.shotframes;
    const e2e::Result b = e2e::run(play);
    ASSERT_EQ(b.exitcode, 0) << b.describe();
    for (uint64_t f : rec.shotframes) EXPECT_EQ(a.picture(f).rgb, b.picture(f).rgb) << "frame " << f;
    std::remove(file.c_str());
  }
}

// A replay held by a recorded pause still ends: at the recording's end
// (which came while paused), or at once with Escape in a long pause; then
// Enter ends the results.
TEST(FusebratRecording, AReplayInARecordedPauseEnds) {
  struct Case {
    const char* name;
    const char* ticks;  // after the options line
    const char* keys;
    const char* last;   // the match's last line
  };
  const Case cases[] = {
      {"ends paused", "1 00 00 00\n50 20 00 00\nend 120 escape\n", "300 tap Enter\n",
       "match: stopped in round 1 (wins: 0 0)"},
      {"Escape in a long pause", "1 00 00 00\n30 20 00 00\nend 60000\n", "200 tap Escape\n300 tap Enter\n",
       "match: stopped in round 1 (wins: 0 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = testing::TempDir() + "fusebrat-e2e-paused-" + std::to_string(getpid()) + ".rec";
    std::ofstream(file) << "fusebrat record 1\noptions players=keys1,keys2 rules=match wins=3 time=150 "
                           "start=standard dark=on seed=6\n"
                        << c.ticks;
    e2e::Run play = fusebrat({"--replay", file}, c.keys);
    play.maxframes = 2000;
    const e2e::Result r = e2e::run(play);
    EXPECT_EQ(r.exitcode, 0) << r.describe();
    const std::vector<std::string> lines = matchLines(r.out);
    ASSERT_FALSE(lines.empty()) << r.describe();
    EXPECT_EQ(lines.back(), c.last);
    std::remove(file.c_str());
  }
}

// A match ended from outside, by its window closed or by SIGTERM (Ctrl+C's
// SIGINT takes the same way), leaves a whole recording: it replays the match
// up to there and stops it as Escape did. The window's close ends with exit
// code 0, the signal with 128 + its number.
TEST(FusebratRecording, AMatchEndedByItsWindowOrASignalLeavesARecordingThatReplays) {
  struct Case {
    const char* how;
    std::string script;
    bool signal;
    int exitcode;
  };
  const std::vector<Case> cases = {
      {"window closed", "20 down Right\n60 up Right\n62 tap Left Ctrl\n400 close\n", false, 0},
      {"SIGTERM", "", true, 128 + 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::string file = testing::TempDir() + "fusebrat-e2e-ended-" + std::to_string(getpid()) + ".rec";
    // Rounds of ten minutes nobody ends: the signal comes as the walls fall.
    e2e::Run rec = fusebrat({"--seed", "3", "--time", "600", "--wins", "9", "--record", file}, c.script);
    if (c.signal) {
      rec.signalwhen = "sudden death";
      rec.maxframes = 5000000;
    }
    const e2e::Result a = e2e::run(rec);
    ASSERT_EQ(a.exitcode, c.exitcode) << a.describe();
    const std::string recording = readAll(file);
    const size_t end = recording.rfind("\nend ");
    ASSERT_NE(end, std::string::npos) << recording.substr(recording.size() > 200 ? recording.size() - 200 : 0);
    EXPECT_TRUE(recording.ends_with(" escape\n")) << recording.substr(end);
    const long endtick = std::strtol(recording.c_str() + end + 5, nullptr, 10);
    EXPECT_GT(endtick, 0);

    e2e::Run play = fusebrat({"--replay", file});
    play.maxframes = uint64_t(endtick) + 2000;
    const e2e::Result b = e2e::run(play);
    const std::vector<std::string> lines = matchLines(b.out);
    ASSERT_FALSE(lines.empty()) << b.describe();
    EXPECT_TRUE(lines.back().starts_with("match: stopped in round ")) << b.describe();
    // Whatever the match printed before its end, the replay prints too.
    std::vector<std::string> before = matchLines(a.out);
    std::erase_if(before, [](const std::string& l) { return l.starts_with("match: seed"); });
    std::vector<std::string> played(lines.begin(), lines.end() - 1);
    std::erase_if(played, [](const std::string& l) { return l.starts_with("match: seed"); });
    EXPECT_EQ(joined(before), joined(played));
    std::remove(file.c_str());
  }
}

TEST(FusebratRecording, ADamagedRecordingIsRefusedWithItsLine) {
  const std::string file = testing::TempDir() + "fusebrat-e2e-damaged-" + std::to_string(getpid()) + ".rec";
  {
    std::ofstream out(file);
    out << "fusebrat record 1\noptions players=keys1,keys2 rules=match wins=3 time=150 start=standard dark=on seed=1\n"
           "1 00 00 00\n17 00 zz 00\nend 40\n";
  }
  const e2e::Result r = e2e::run(fusebrat({"--replay", file}));
  EXPECT_EQ(r.exitcode, 1) << r.describe();
  EXPECT_NE(r.err.find("fusebrat: replay file " + file + ", line 4: expected an input as two hex digits, not \"zz\""),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
  std::remove(file.c_str());
}

// ---- A network match ---------------------------------------------------------------

TEST(FusebratNetwork, TwoStationsPlayTheMastersMatchAndPrintTheSameLines) {
  const uint16_t port = udptest::freePort();
  auto station = [&](std::vector<std::string> args, std::string keys, double delay) {
    e2e::Run run = fusebrat(std::move(args), std::move(keys));
    run.startdelay = delay;
    run.env = {{"FUSEBRAT_NET_PORT", std::to_string(port)}, {"FUSEBRAT_NETPLAY", "1"}};
    run.timeoutseconds = 120;
    run.maxframes = 100;  // frames in host time do not count
    return run;
  };
  // Each station lays a bomb where its player stands once the game runs (it
  // starts after the connection's linger, about frame 100); the first to be
  // caught loses. The stations' own seeds differ: the master's holds. The
  // key 2 before each bomb changes nothing: bomb kinds are off in a match (a
  // remote bomb would never catch its player). Frames are host time: on a
  // busy machine the game may start or end later, and a bomb before the
  // start or an Enter before the results is dropped, so both come again
  // until they are taken (a player on its bomb lays no second one; a bomb
  // key in the wins only skips them).
  auto keys = [](uint32_t firstbomb) {
    std::string script;
    for (uint32_t f = firstbomb; f < 6000; f += 400)
      script += std::to_string(f - 10) + " down 2\n" + std::to_string(f - 4) + " up 2\n" + std::to_string(f) +
                " tap Left Ctrl\n";
    for (uint32_t f = 900; f < 8000; f += 50) script += std::to_string(f) + " tap Enter\n";
    return script;
  };
  const auto results = e2e::runTogether({station({"--net", "2", "--seed", "9", "--wins", "1"}, keys(300), 0),
                                         station({"--net", "2", "--seed", "10", "--wins", "1"}, keys(500), 0.3)});
  std::set<std::string> outputs;
  for (const e2e::Result& r : results) {
    EXPECT_EQ(r.exitcode, 0) << r.describe();
    const std::vector<std::string> lines = matchLines(r.out);
    EXPECT_GE(lines.size(), 4u) << r.describe();
    if (!lines.empty()) {
      EXPECT_TRUE(lines.back().starts_with("match: player ")) << joined(lines);
    }
    outputs.insert(joined(lines));
  }
  EXPECT_EQ(outputs.size(), 1u) << "both stations print the same lines";
}

// Three stations, one killed in the first round: the two others name the
// same tick, its player is caught "by leaving the game", the rounds after
// are played without it, and the match goes on to its end alike on both.
TEST(FusebratNetwork, AStationKilledInAMatchIsCaughtAndLeftOutOfTheRoundsAfter) {
  const uint16_t port = udptest::freePort();
  auto station = [&](std::string keys, double delay) {
    e2e::Run run = fusebrat({"--net", "3", "--wins", "2"}, std::move(keys));
    run.startdelay = delay;
    run.env = {{"FUSEBRAT_NET_PORT", std::to_string(port)}, {"FUSEBRAT_NETPLAY", "1"}};
    run.timeoutseconds = 150;
    run.maxframes = 100;  // frames in host time do not count
    return run;
  };
  // The first station's player lays a bomb where it stands now and then,
  // once the station killed at 5 s has left (about frame 750): caught each
  // time, it hands the rounds to the third. Enter skips the wins and the
  // results.
  std::string bombs, enters;
  for (uint32_t f = 1000; f < 6000; f += 400) bombs += std::to_string(f) + " tap Left Ctrl\n";
  for (uint32_t f = 1000; f < 8000; f += 50) enters += std::to_string(f) + " tap Enter\n";
  std::vector<e2e::Run> runs = {station(bombs + enters, 0), station("", 0.2), station(enters, 0.4)};
  runs[1].killafter = 5.0;  // well into the first round, also on a busy machine
  const auto results = e2e::runTogether(runs);
  std::set<std::string> outputs;
  std::string left;
  for (const e2e::Result& r : {results[0], results[2]}) {
    EXPECT_EQ(r.exitcode, 0) << r.describe();
    const size_t at = r.out.find(") left at tick ");
    ASSERT_NE(at, std::string::npos) << r.describe();
    left = r.out.substr(r.out.rfind("station ", at), r.out.find(':', at) - r.out.rfind("station ", at));
    outputs.insert(left + "\n" + joined(matchLines(r.out)));
  }
  ASSERT_EQ(outputs.size(), 1u) << "both name the same tick and print the same lines";
  // One player a station, numbered in station order.
  const long nr = std::strtol(left.c_str() + std::strlen("station "), nullptr, 10);
  const std::vector<std::string> lines = matchLines(results[0].out);
  std::printf("%s\n%s", left.c_str(), joined(lines).c_str());
  const std::string caught = "player " + std::to_string(nr) + " caught by leaving the game";
  size_t at = 0;
  while (at < lines.size() && !lines[at].ends_with(": " + caught)) ++at;
  ASSERT_LT(at, lines.size()) << joined(lines);
  EXPECT_TRUE(lines[at].starts_with("round 1, ")) << joined(lines);
  bool second = false;
  for (size_t i = at + 1; i < lines.size(); ++i) {
    second = second || lines[i].starts_with("round 2, ");
    EXPECT_EQ(lines[i].find("player " + std::to_string(nr) + " "), std::string::npos)
        << "it plays no more: " << joined(lines);
  }
  EXPECT_TRUE(second) << joined(lines);
  EXPECT_TRUE(lines.back().starts_with("match: player ")) << joined(lines);
}

}  // namespace
