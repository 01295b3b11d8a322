// Network games that play (FUSEBRAT_NETPLAY=1): several real stations,
// headless, loopback only, each driven by a seeded storm of keys (walking,
// bombs of every kind, the weather, pause, the walker, views and colours),
// playing a few hundred ticks in lockstep and ending at one tick. Every
// station must end with the same "Network game:" line: the same number of
// ticks and the same checksum of the shared state. The stations keep host
// time (70 ticks a second), so the games are short; the long run of
// thousands of ticks is netplay_soak's (./dev soak, ./dev test).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <thread>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/netns.h"
#include "tests/e2e/netplay.h"
#include "tests/e2e/runner.h"
#include "support/udppeer/udppeer.h"

namespace {

using netplay::expectInSync;
using netplay::script;
using netplay::station;

// ---- Stations that play in lockstep -----------------------------------------

struct STATION {
  std::vector<std::string> args;
  uint32_t seed;
  uint32_t frames;  // of its storm
  bool twoplayers;  // its storm drives both local players
  double delay;     // seconds after the first station
};

struct LOCKSTEPCASE {
  const char* name;
  std::vector<STATION> stations;
  int drop;  // FUSEBRAT_NET_DROP: one datagram in this many is lost (0: none)
};

void PrintTo(const LOCKSTEPCASE& c, std::ostream* os) { *os << c.name; }

class Lockstep : public testing::TestWithParam<LOCKSTEPCASE> {};

TEST_P(Lockstep, StationsPlayInLockstep) {
  const LOCKSTEPCASE& c = GetParam();
  const uint16_t port = udptest::freePort();
  std::vector<e2e::Run> runs;
  uint32_t shortest = UINT32_MAX;
  for (const STATION& s : c.stations) {
    runs.push_back(station(s.args, port, script(s.seed, s.frames, s.twoplayers), s.delay));
    if (c.drop) runs.back().env.push_back({"FUSEBRAT_NET_DROP", std::to_string(c.drop)});
    shortest = std::min(shortest, s.frames);
  }
  // The first Escape ends the game on every station; connecting and the
  // title take the first hundred frames or so.
  expectInSync(e2e::runTogether(runs), long(shortest) - 200);
}

INSTANTIATE_TEST_SUITE_P(
    Netplay, Lockstep,
    testing::Values(
        LOCKSTEPCASE{"TwoStations", {{{"2"}, 101, 500, false, 0}, {{"2"}, 202, 480, false, 0.5}}, 0},
        LOCKSTEPCASE{"FourStations",
                     {{{"4"}, 11, 480, false, 0},
                      {{"4"}, 12, 500, false, 0.3},
                      {{"4"}, 13, 480, false, 0.6},
                      {{"4"}, 14, 460, false, 0.9}},
                     0},
        LOCKSTEPCASE{"AStationWithTwoLocalPlayers",
                     {{{"4", "2"}, 21, 480, true, 0}, {{"4"}, 22, 500, false, 0.4}, {{"4"}, 23, 490, false, 0.8}},
                     0},
        LOCKSTEPCASE{"OneDatagramInFiveLost",
                     {{{"3"}, 31, 480, false, 0}, {{"3"}, 32, 500, false, 0.4}, {{"3"}, 33, 460, false, 0.8}},
                     5}),
    [](const testing::TestParamInfo<LOCKSTEPCASE>& info) { return std::string(info.param.name); });

// ---- Stations that stop ------------------------------------------------------

// "Network game: station N (node address 0x...) left at tick T" up to the tick, or "".
std::string leftLine(const std::string& out) {
  const size_t at = out.find(") left at tick ");
  if (at == std::string::npos) return "";
  const size_t start = out.rfind("station ", at);
  return out.substr(start, out.find(':', at) - start);
}

TEST(Netplay, AStationKilledMidGameLeavesAndTheOthersPlayOnAlike) {
  const uint16_t port = udptest::freePort();
  std::vector<e2e::Run> runs = {station({"3"}, port, script(41, 1250, false)),
                                station({"3"}, port, script(42, 1250, false)),
                                station({"3"}, port, script(43, 1250, false))};
  // About three seconds into the game: connecting and agreeing take the
  // first one and a half.
  constexpr double KILL = 4.5;
  runs[1].killafter = KILL;
  const auto results = e2e::runTogether(runs);
  EXPECT_EQ(results[1].exitcode, -1) << "killed";
  const std::vector<e2e::Result> others = {results[0], results[2]};
  // Both went on to the end, in step, to the same checksum.
  expectInSync(others, 700);
  for (const e2e::Result& r : others) {
    const std::string line = leftLine(r.out);
    EXPECT_NE(line, "") << r.describe();
    EXPECT_NE(r.out.find(": nothing heard from it for 5 seconds; the game goes on.\n"), std::string::npos)
        << r.describe();
    const size_t at = line.find(" left at tick ");
    EXPECT_GT(std::strtol(line.c_str() + at + 14, nullptr, 10), 100) << "in the middle of the game";
  }
  // Both name the station and the tick alike.
  EXPECT_EQ(leftLine(results[0].out), leftLine(results[2].out));
}

// The departed station's player is lost as the game loses one: a second of
// its caught animation, and then its place on the survivors' arena is as
// empty as where no player ever stood (a one-player game whose player walked
// off its start), while the survivors walk on and end in step.
TEST(Netplay, ADepartedStationsPlayerIsGoneFromTheSurvivorsArena) {
  e2e::Run alone;
  alone.script = "10 tap Enter\n100 down Right\n160 up Right\n320 tap Escape\n420 tap Escape\n520 tap Escape\n";
  alone.shotframes = {300};
  const e2e::Result empty = e2e::run(alone);
  ASSERT_EQ(empty.exitcode, 0) << empty.describe();
  ASSERT_TRUE(empty.picture(300).valid());

  // Before the kill the survivors walk a little, and after the leave again;
  // nobody lays a bomb or changes the view, so the corners stay as they are.
  constexpr uint64_t BEFORE = 250, AFTER = 1300;
  const std::string walk =
      "200 down Right\n215 up Right\n1100 down Right\n1115 up Right\n1350 tap Escape\n1450 tap Escape\n"
      "1550 tap Escape\n1650 tap Escape\n";
  const uint16_t port = udptest::freePort();
  // The one that is killed stands still at its start.
  std::vector<e2e::Run> runs = {station({"3"}, port, walk), station({"3"}, port, "1350 tap Escape\n", 0.2),
                                station({"3"}, port, walk, 0.4)};
  for (e2e::Run& r : runs) r.shotframes = {BEFORE, AFTER};
  runs[1].killafter = 4.5;
  const auto results = e2e::runTogether(runs);
  const std::vector<e2e::Result> others = {results[0], results[2]};
  expectInSync(others, 900);
  const std::string line = leftLine(others[0].out);
  ASSERT_NE(line, "") << others[0].describe();
  EXPECT_EQ(line, leftLine(others[1].out));
  // One player a station, numbered in station order; where it started.
  const long nr = std::strtol(line.c_str() + std::strlen("station "), nullptr, 10) - 1;
  ASSERT_TRUE(nr >= 0 && nr < 3) << line;
  constexpr int startx[3] = {32, 272, 32}, starty[3] = {28, 28, 160};
  const int x0 = startx[nr], y0 = starty[nr];
  const e2e::Picture ref = empty.picture(300);
  // The figure's rows and its middle twelve columns (an item's animation
  // in the next cell reaches into the outer ones, in its own phase).
  auto differing = [&](const e2e::Picture& p) {
    int n = 0;
    for (int y = y0; y < y0 + 25; ++y)
      for (int x = x0 + 2; x < x0 + 14; ++x) n += !(p.at(x, y) == ref.at(x, y));
    return n;
  };
  for (const e2e::Result& r : others) {
    const e2e::Picture before = r.picture(BEFORE), after = r.picture(AFTER);
    ASSERT_TRUE(before.valid() && after.valid()) << r.describe();
    EXPECT_GT(differing(before), 100) << "player " << nr + 1 << " stands at its start before it leaves";
    EXPECT_EQ(differing(after), 0) << "and is gone from there afterwards: " << r.shotsdir;
  }
}

TEST(Netplay, InAGameOfTwoTheOtherEndsWithAClearMessage) {
  const uint16_t port = udptest::freePort();
  std::vector<e2e::Run> runs = {station({"2"}, port, script(44, 1500, false)),
                                station({"2"}, port, script(45, 1500, false), 0.2)};
  constexpr double KILL = 4.0;
  runs[1].killafter = KILL;
  const auto results = e2e::runTogether(runs);
  const e2e::Result& r = results[0];
  EXPECT_EQ(r.exitcode, 1) << r.describe();
  EXPECT_NE(r.out.find(" left at tick "), std::string::npos) << r.describe();
  EXPECT_NE(r.out.find(": nothing heard from it for 5 seconds, and no other station is left; the game ends.\n"),
            std::string::npos)
      << r.describe();
  EXPECT_GT(r.seconds, KILL + 4.0) << "it waited its five seconds";
  EXPECT_LT(r.seconds, KILL + 6.5) << "and not much longer";
}

// ---- Stations that differ are refused before they play ------------------------

struct MISMATCH {
  const char* name;
  const char* program[2];
  std::vector<std::string> args[2];
  const char* said[2];  // what each station says of the other
};

void PrintTo(const MISMATCH& c, std::ostream* os) { *os << c.name; }

class Mismatch : public testing::TestWithParam<MISMATCH> {};

TEST_P(Mismatch, IsRefusedOnEveryStationWithItsReason) {
  const MISMATCH& c = GetParam();
  const uint16_t port = udptest::freePort();
  std::vector<e2e::Run> runs = {station(c.args[0], port, script(71, 400, false)),
                                station(c.args[1], port, script(72, 400, false), 0.3)};
  for (int i = 0; i < 2; ++i) runs[size_t(i)].program = c.program[i];
  const auto results = e2e::runTogether(runs);
  for (size_t i = 0; i < 2; ++i) {
    const e2e::Result& r = results[i];
    SCOPED_TRACE("station " + std::to_string(i));
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    EXPECT_NE(r.out.find(c.said[i]), std::string::npos) << r.describe();
    EXPECT_EQ(r.out.find("Network game: ticks"), std::string::npos) << "no tick was played";
    EXPECT_EQ(r.out.find("out of sync"), std::string::npos) << r.describe();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Netplay, Mismatch,
    testing::Values(
        MISMATCH{"Build", {"game", "game-standard"}, {{"2"}, {"2"}},
                 {" plays game-standard, this station plays game\n", " plays game, this station plays game-standard\n"}},
        MISMATCH{"DarkMode", {"game-nodark", "game"}, {{"2"}, {"2"}},
                 {" plays game, this station plays game-nodark\n", " plays game-nodark, this station plays game\n"}},
        MISMATCH{"Players", {"game", "game"}, {{"3"}, {"2"}},
                 {") wants a 2 player game, this station a 3 player game\n",
                  ") wants a 3 player game, this station a 2 player game\n"}}),
    [](const testing::TestParamInfo<MISMATCH>& info) { return std::string(info.param.name); });

TEST(Netplay, AStationThatDoesNotPlayIsNamedAfterFiveSecondsNotWaitedForForEver) {
  const uint16_t port = udptest::freePort();
  std::vector<e2e::Run> runs = {station({"2"}, port, script(73, 400, false)),
                                station({"2"}, port, script(74, 400, false), 0.3)};
  runs[1].env = {{"FUSEBRAT_NET_PORT", std::to_string(port)}};  // it stops after connecting
  const auto results = e2e::runTogether(runs);
  EXPECT_EQ(results[1].exitcode, 1) << results[1].describe();
  EXPECT_NE(results[1].out.find("Sorry!"), std::string::npos);
  const e2e::Result& r = results[0];
  EXPECT_EQ(r.exitcode, 1) << r.describe();
  EXPECT_NE(r.out.find(" for 5 seconds while the stations agreed on the game (is its FUSEBRAT_NETPLAY 1?)\n"),
            std::string::npos)
      << r.describe();
  EXPECT_LT(r.seconds, 10.0);
}

// ---- A pause and the way out, as in a local game ---------------------------

TEST(Netplay, APauseStandsStillOnEveryStationAsALocalOneDoes) {
  // Station 0 holds Space for about seven seconds. A local pause holds main,
  // so the picture (the status panel's scrolling numbers too) stands still;
  // every station of a network game must show the same.
  const uint16_t port = udptest::freePort();
  std::vector<e2e::Run> runs = {
      station({"2"}, port, "300 down Space\n800 up Space\n1000 tap Escape\n1100 tap Escape\n"),
      station({"2"}, port, "1010 tap Escape\n1040 tap Escape\n1070 tap Escape\n", 0.3)};
  const std::vector<uint64_t> frames = e2e::frameRange(400, 700, 25);
  for (auto& r : runs) r.shotframes = frames;
  const auto results = e2e::runTogether(runs);
  expectInSync(results, 500);
  for (size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE("station " + std::to_string(i));
    const e2e::Picture first = results[i].picture(frames.front());
    ASSERT_TRUE(first.valid()) << results[i].describe();
    for (uint64_t f : frames) EXPECT_EQ(results[i].picture(f).rgb, first.rgb) << "frame " << f << " moved in the pause";
  }
}

TEST(Netplay, AnEarlyEscapeAfterTheGameLeavesTheHelpAsInALocalGame) {
  // The second Escape comes half a second after the first, while the game's
  // end is still being told to the other station: it is the key for the help,
  // which then ends at once, as after a local game.
  const uint16_t port = udptest::freePort();
  std::vector<e2e::Run> runs = {station({"2"}, port, "400 tap Escape\n430 tap Escape\n"),
                                station({"2"}, port, "", 0.3)};
  for (uint32_t f = 400; f <= 480; f += 20) runs[1].script += std::to_string(f) + " tap Escape\n";
  const auto results = e2e::runTogether(runs);
  expectInSync(results, 300);
  EXPECT_NE(results[0].out.find("Game-engine features:"), std::string::npos) << results[0].describe();
}

// ---- Spoofed packets --------------------------------------------------------

// A state packet: header from 127.0.0.1:`claimedport`, every tick from
// `tick` back with bomb, ignite and walking bits and a weather change.
std::vector<uint8_t> statePacket(uint16_t claimedport, uint16_t tick) {
  std::vector<uint8_t> payload(50, 0);
  const uint8_t magic[4] = {0xCD, 0x78, 0x12, 0x56};
  std::memcpy(payload.data(), magic, 4);
  payload[4] = uint8_t(tick);
  payload[5] = uint8_t(tick >> 8);
  payload[6] = 0x03;
  payload[11] = 0x31;  // right, bomb, ignite
  payload[12] = 0x31;
  payload[13] = 0x24;  // pause, storm
  for (int j = 0; j < 8; ++j) {
    payload[17 + 4 * j] = 0x32;
    payload[18 + 4 * j] = 0x32;
    payload[19 + 4 * j] = 0x04;
  }
  return udptest::stationPacket(claimedport, payload);
}

// For `seconds`: learns the stations' addresses from their broadcasts and
// sends state packets in their names from a port of its own, and state
// packets of its own as if it were another station of the game.
pid_t startSpoofer(uint16_t port, double seconds) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  udptest::Peer peer(port);
  std::set<uint16_t> stations;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
  uint16_t tick = 0;
  while (std::chrono::steady_clock::now() < end) {
    std::vector<uint8_t> d;
    uint16_t from = 0;
    while (peer.receive(d, &from, 5)) {
      if (from != peer.ownPort()) stations.insert(from);
      if (d.size() == 80 && d[30] == 0xCD) tick = uint16_t(d[34] | d[35] << 8);
    }
    for (uint16_t s : stations)
      for (uint16_t t = tick; t < tick + 6; ++t) peer.broadcast(statePacket(s, t));  // in their names
    peer.broadcast(statePacket(peer.ownPort(), tick));                                // a stranger's
  }
  _exit(0);
}

TEST(Netplay, SpoofedAndStrangersStatePacketsChangeNothing) {
  const uint16_t port = udptest::freePort();
  const pid_t spoofer = startSpoofer(port, 25);
  const auto results = e2e::runTogether(
      {station({"2"}, port, script(51, 500, false)), station({"2"}, port, script(52, 480, false), 0.5)});
  kill(spoofer, SIGKILL);
  waitpid(spoofer, nullptr, 0);
  // A packet taken in another station's name would have moved its player on
  // one station only, and the checksums would differ.
  expectInSync(results, 280);
}

// A flood: 20000 datagrams a second with a correct header, from one source
// of its own, at one station for five seconds from `after` seconds on.
pid_t startFlood(uint16_t port, double after) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(0x7F000001);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  const std::vector<uint8_t> d = statePacket(ntohs(a.sin_port), 100);
  sockaddr_in to = a;
  to.sin_port = htons(port);  // unicast: one station of this machine gets it
  const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(after * 1000));
  std::this_thread::sleep_until(start);
  for (int ms = 0; ms < 5000; ++ms) {
    for (int i = 0; i < 20; ++i) sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    std::this_thread::sleep_until(start + std::chrono::milliseconds(ms + 1));
  }
  close(fd);
  _exit(0);
}

// "from tick 70 on, T ticks in F frames (P %), at most W frames waited in a row": P and W.
std::pair<double, long> pace(const std::string& out) {
  const size_t at = out.find("Network game: from tick ");
  if (at == std::string::npos) return {-1, -1};
  const size_t open = out.find('(', at), row = out.find("at most ", at);
  return {std::strtod(out.c_str() + open + 1, nullptr), std::strtol(out.c_str() + row + 8, nullptr, 10)};
}

TEST(Netplay, AFloodAtOneStationNeitherStopsNorSlowsTheGame) {
  const uint16_t port = udptest::freePort();
  const pid_t flood = startFlood(port, 3.0);
  const auto results = e2e::runTogether(
      {station({"2"}, port, script(53, 700, false)), station({"2"}, port, script(54, 680, false), 0.3)});
  int status = 0;
  waitpid(flood, &status, 0);
  expectInSync(results, 450);
  // The flood did arrive: the flooded station refused most of its 100000.
  long refused = 0;
  for (const e2e::Result& r : results)
    if (const size_t at = r.out.find(" datagrams refused, their source beyond its bound\n"); at != std::string::npos)
      refused += std::strtol(r.out.c_str() + r.out.rfind("Network game: ", at) + 14, nullptr, 10);
  EXPECT_GE(refused, 50000);
  std::printf("datagrams refused: %ld\n", refused);
  for (const e2e::Result& r : results) {
    const auto [percent, longest] = pace(r.out);
    std::printf("%s\n", r.out.substr(r.out.find("Network game: from tick ")).c_str());
    EXPECT_GE(percent, 97.0) << r.describe();
    // A rightful packet takes a frame on this machine; nothing waits longer.
    EXPECT_LE(longest, 2) << r.describe();
  }
}

// ---- Two network namespaces --------------------------------------------------

TEST(Netplay, TwoStationsInTwoNamespacesPlayInLockstep) {
  e2e::Namespaces ns("fbplay", "10.78");
  if (!ns.allowed) GTEST_SKIP() << "network namespaces cannot be made here, so this test is skipped: " << ns.why;
  ASSERT_TRUE(ns.made) << ns.why;
  const uint16_t port = udptest::freePort();
  std::vector<e2e::Run> runs = {station({"2"}, port, script(61, 500, false)),
                                station({"2"}, port, script(62, 480, false), 0.5)};
  runs[0].wrapper = {"ip", "netns", "exec", ns.a};
  runs[1].wrapper = {"ip", "netns", "exec", ns.b};
  for (auto& r : runs) r.env.push_back({"FUSEBRAT_NET_BROADCAST", ns.broadcast});
  const auto results = e2e::runTogether(runs);
  expectInSync(results, 280);
  EXPECT_NE(results[0].out.find("node address: 0x0a4e"), std::string::npos) << results[0].describe();
}

}  // namespace
