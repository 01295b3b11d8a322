// Network games through fusebrat-relay: stations that join a room by the
// relay's address (over loopback; between network namespaces that see no
// broadcast of each other; behind a NAT), in lockstep to the same checksum.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/maps/map.h"
#include "game/net/mapsend.h"
#include "support/process/process.h"
#include "support/udppeer/udppeer.h"
#include "tests/e2e/netns.h"
#include "tests/e2e/netplay.h"
#include "tests/e2e/runner.h"

namespace {

using netplay::expectInSync;
using netplay::script;

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// fusebrat-relay on `port`, started through `wrapper` (ip netns exec ...),
// waited for until it says it listens.
struct RelayProcess {
  process::Process p;
  std::string log = "/tmp/fusebrat-relay-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  static inline int counter = 0;
  bool start(uint16_t port, std::vector<std::string> wrapper = {}, const std::string& program = "fusebrat-relay",
             const std::vector<std::string>& args = {}) {
    process::Options o;
    o.argv = std::move(wrapper);
    o.argv.push_back(e2e::binDir() + "/" + program);
    o.argv.push_back("--port=" + std::to_string(port));
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.outpath = log;
    o.errpath = log + ".err";
    o.ownGroup = true;
    o.nice = netplay::STATION_NICE;  // its delays are the link's, not the machine's
    std::string error;
    if (!p.start(o, error)) return false;
    // Bounded, for a busy machine's slow start too.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (p.running() && std::chrono::steady_clock::now() < end) {
      if (slurp(log).find("listening on UDP") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return slurp(log).find("listening on UDP") != std::string::npos;
  }
  std::string output() const { return slurp(log) + slurp(log + ".err"); }
  ~RelayProcess() {
    p.stop(2000);
    std::remove(log.c_str());
    std::remove((log + ".err").c_str());
  }
};

e2e::Run relayStation(const std::string& relay, uint32_t seed, uint32_t frames, double delay,
                      const std::string& password = "", const std::string& players = "2") {
  // The LAN port is one no other test uses: nothing may arrive that way.
  e2e::Run r = netplay::station({players}, udptest::freePort(), script(seed, frames, false), delay);
  r.env.push_back({"FUSEBRAT_NET_RELAY", relay});
  r.env.push_back({"FUSEBRAT_NET_ROOM", "e2e " + std::to_string(getpid())});
  if (!password.empty()) r.env.push_back({"FUSEBRAT_NET_PASSWORD", password});
  return r;
}

TEST(Relay, ItsCommandLineIsGnuStyle) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* out;
    const char* err;
  };
  const uint16_t taken = udptest::freePort();
  RelayProcess holder;  // a relay that holds a port
  ASSERT_TRUE(holder.start(taken)) << holder.output();
  const std::vector<Case> cases = {
      {{"--help"}, 0, "usage: fusebrat-relay [OPTION]...\n", ""},
      {{"-h"}, 0, "  -p, --port=PORT      the UDP port to listen on (default 17770)\n", ""},
      {{"--version"}, 0, "fusebrat-relay ", ""},
      {{"--port=0"}, 2, "", "fusebrat-relay: --port must be a UDP port from 1 to 65535, not \"0\"\n"},
      {{"--port", "12x"}, 2, "", "--port must be a UDP port from 1 to 65535, not \"12x\""},
      {{"--colour"}, 2, "", "usage: fusebrat-relay"},
      {{"extra"}, 2, "", "fusebrat-relay: unexpected argument \"extra\"\n"},
      {{"--bind=example"}, 1, "", "fusebrat-relay: \"example\" is no IPv4 or IPv6 address\n"},
      {{"--port=" + std::to_string(taken)}, 1, "", "cannot listen on UDP port "},
  };
  for (const Case& c : cases) {
    e2e::Run r;
    r.program = "fusebrat-relay";
    r.args = c.args;
    r.timeoutseconds = 10;
    const e2e::Result res = e2e::run(r);
    EXPECT_EQ(res.exitcode, c.code) << c.args[0] << "\n" << res.describe();
    EXPECT_NE(res.out.find(c.out), std::string::npos) << c.args[0] << "\n" << res.describe();
    EXPECT_NE(res.err.find(c.err), std::string::npos) << c.args[0] << "\n" << res.describe();
  }
}

TEST(Relay, TwoStationsInAPasswordRoomPlayInLockstepThroughTheRelay) {
  const uint16_t port = udptest::freePort();
  RelayProcess relay;
  ASSERT_TRUE(relay.start(port)) << relay.output();
  const std::string at = "127.0.0.1:" + std::to_string(port);
  const auto results = e2e::runTogether(
      {relayStation(at, 81, 480, 0, "a fine password"), relayStation(at, 82, 500, 0.4, "a fine password")});
  expectInSync(results, 280);
  for (const auto& r : results) {
    EXPECT_NE(r.out.find("MULTI_init(): local network address: 0xfb"), std::string::npos) << r.describe();
    EXPECT_EQ(r.out.find("a fine password"), std::string::npos) << "the password is never printed";
    EXPECT_EQ(r.err.find("a fine password"), std::string::npos);
  }
  EXPECT_NE(relay.output().find("joined room \"e2e "), std::string::npos) << relay.output();
  EXPECT_EQ(relay.output().find("a fine password"), std::string::npos);
}

TEST(Relay, AHostRunsTheRelayInsideItselfAndTheOthersJoinIt) {
  const uint16_t port = udptest::freePort();
  e2e::Run host = relayStation("", 67, 480, 0, "hosted");
  host.env.erase(std::remove_if(host.env.begin(), host.env.end(),
                                [](const auto& e) { return e.first == "FUSEBRAT_NET_RELAY"; }),
                 host.env.end());
  host.env.push_back({"FUSEBRAT_NET_HOST", std::to_string(port)});
  const e2e::Run guest = relayStation("127.0.0.1:" + std::to_string(port), 68, 500, 0.5, "hosted");
  const auto results = e2e::runTogether({host, guest});
  expectInSync(results, 280);
  for (const auto& r : results)
    EXPECT_NE(r.out.find("MULTI_init(): local network address: 0xfb"), std::string::npos) << r.describe();
}

// ---- IPv6, on the loopback ::1 -----------------------------------------------------

bool hasIpv6Loopback() {
  const int fd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return bound;
}

// Words that run a program with an /etc/hosts of its own, in a mount
// namespace of its own (the machine's file is never touched), where
// relay6.test is ::1 and 127.0.0.1; empty when this machine cannot do that.
std::vector<std::string> withOwnHosts() {
  const std::string dir = e2e::tempFolder("fusebrat-hosts");
  if (dir.empty()) return {};
  const std::string file = dir + "/hosts";
  std::ofstream(file) << "::1 relay6.test\n127.0.0.1 relay6.test\n";
  std::vector<std::string> words = {"unshare", "--mount", "sh", "-c", "mount --bind \"$0\" /etc/hosts && exec \"$@\"",
                                    file};
  std::string check;
  for (const std::string& w : words) check += "'" + w + "' ";
  if (!e2e::sh(check + "getent ahosts relay6.test | grep -q '^::1 '")) return {};
  return words;
}

TEST(Relay, OverIPv6StationsJoinAnIPv6OnlyRelayByAddressAndByName) {
  if (!hasIpv6Loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback (::1) to test on";
  const uint16_t port = udptest::freePort();
  RelayProcess relay;
  ASSERT_TRUE(relay.start(port, {}, "fusebrat-relay", {"--bind=::1"})) << relay.output();
  EXPECT_NE(relay.output().find("listening on UDP [::1]:" + std::to_string(port) + "\n"), std::string::npos)
      << relay.output();
  const std::string p = std::to_string(port);
  e2e::Run byaddress = relayStation("[::1]:" + p, 91, 480, 0);
  e2e::Run byname = relayStation("relay6.test:" + p, 92, 500, 0.4);
  byname.wrapper = withOwnHosts();
  if (byname.wrapper.empty()) {
    std::printf("no mount namespace with an /etc/hosts of its own here: both stations name [::1]\n");
    byname = relayStation("[::1]:" + p, 92, 500, 0.4);
  }
  const auto results = e2e::runTogether({byaddress, byname});
  expectInSync(results, 280);
  const std::string log = relay.output();
  int joins = 0;
  std::istringstream lines(log);
  for (std::string l; std::getline(lines, l);)
    joins += l.starts_with("fusebrat-relay: [::1]:") && l.find(" joined room ") != std::string::npos;
  EXPECT_EQ(joins, 2) << "both over IPv6\n" << log;
}

TEST(Relay, ANameWhoseFirstAddressDoesNotAnswerJoinsThroughItsNext) {
  if (!hasIpv6Loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback (::1) to test on";
  const std::vector<std::string> hosts = withOwnHosts();
  if (hosts.empty()) GTEST_SKIP() << "no mount namespace with an /etc/hosts of its own here";
  // relay6.test is ::1 first, where nothing listens; then 127.0.0.1.
  const uint16_t port = udptest::freePort();
  RelayProcess relay;
  ASSERT_TRUE(relay.start(port, {}, "fusebrat-relay", {"--bind=127.0.0.1"})) << relay.output();
  e2e::Run r = relayStation("relay6.test:" + std::to_string(port), 95, 300, 0);
  r.wrapper = hosts;
  r.script = "150 tap Escape\n";
  const e2e::Result res = e2e::run(r);
  EXPECT_EQ(res.err.find("no answer from a relay"), std::string::npos) << res.describe();
  EXPECT_NE(res.out.find("MULTI_connect(): attempting"), std::string::npos) << res.describe();
  EXPECT_NE(relay.output().find("fusebrat-relay: 127.0.0.1:"), std::string::npos) << relay.output();
}

TEST(Relay, ARelayOnEveryAddressTakesIPv4AndIPv6StationsIntoOneRoom) {
  if (!hasIpv6Loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback (::1) to test on";
  const uint16_t port = udptest::freePort();
  RelayProcess relay;
  ASSERT_TRUE(relay.start(port)) << relay.output();
  EXPECT_NE(relay.output().find("listening on UDP [::]:" + std::to_string(port) + " (every IPv6 and IPv4 address)\n"),
            std::string::npos)
      << relay.output();
  const std::string p = std::to_string(port);
  const auto results = e2e::runTogether({relayStation("127.0.0.1:" + p, 93, 480, 0), relayStation("[::1]:" + p, 94, 500, 0.4)});
  expectInSync(results, 280);
  const std::string log = relay.output();
  EXPECT_NE(log.find("fusebrat-relay: 127.0.0.1:"), std::string::npos) << log;
  EXPECT_NE(log.find("fusebrat-relay: [::1]:"), std::string::npos) << log;
}

TEST(Relay, AStationWithAnotherPasswordIsToldAndMeetsNoOne) {
  const uint16_t port = udptest::freePort();
  RelayProcess relay;
  ASSERT_TRUE(relay.start(port)) << relay.output();
  const std::string at = "127.0.0.1:" + std::to_string(port);
  // The second is told when it joins while the first is in the room: it
  // starts once the first has joined, and the first stays for seconds more
  // than a start takes on a busy machine.
  e2e::Run first = relayStation(at, 83, 300, 0, "one");
  first.script = "600 tap Escape\n";
  e2e::Run second = relayStation(at, 84, 300, 0, "another");
  second.script = "150 tap Escape\n";
  second.startafter = 0;
  second.startwhen = "MULTI_connect(): attempting";
  const auto results = e2e::runTogether({first, second});
  EXPECT_NE(results[1].err.find("1 station in this room of the relay uses another password (or none)"),
            std::string::npos)
      << results[1].describe();
  for (const auto& r : results) {
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    EXPECT_TRUE(r.out.ends_with("\n                 connection aborted\n")) << r.describe();
    EXPECT_EQ(r.out.find("players found"), std::string::npos) << "they never saw each other";
  }
}

TEST(Relay, WithoutARelayThatAnswersTheDriverIsNotThere) {
  e2e::Run r = relayStation("127.0.0.1:" + std::to_string(udptest::freePort()), 85, 300, 0);
  const e2e::Result res = e2e::run(r);
  EXPECT_EQ(res.exitcode, 1) << res.describe();
  EXPECT_NE(res.err.find("no answer from a relay at 127.0.0.1:"), std::string::npos) << res.describe();
  EXPECT_TRUE(res.out.ends_with("MULTI_init(): no IPX-driver detected\n")) << res.describe();
}

// ---- A bad link ---------------------------------------------------------------

// "from tick 70 on, T ticks in F frames (P %), at most W frames waited in a row": P.
double pace(const std::string& out) {
  const size_t at = out.find("Network game: from tick ");
  return at == std::string::npos ? -1 : std::strtod(out.c_str() + out.find('(', at) + 1, nullptr);
}

// "input delay D ticks (round trips up to R ms)": D and R.
std::pair<long, long> delay(const std::string& out) {
  const size_t at = out.find("Network game: input delay ");
  if (at == std::string::npos) return {-1, -1};
  const size_t up = out.find("up to ", at);
  return {std::strtol(out.c_str() + at + 26, nullptr, 10), std::strtol(out.c_str() + up + 6, nullptr, 10)};
}

struct BADLINK {
  const char* name;
  int stations;
  uint32_t seed;
};
void PrintTo(const BADLINK& c, std::ostream* os) { *os << c.name; }
class BadLink : public testing::TestWithParam<BADLINK> {};

TEST_P(BadLink, AHundredMillisecondRoundTripWithJitterAndLossPlaysAtFullSpeed) {
  // 50 ms each way, give or take 10 (so a round trip of 80 to 120 ms, and
  // datagrams out of order), 2 % of them lost.
  const BADLINK& c = GetParam();
  const uint16_t port = udptest::freePort();
  RelayProcess relay;
  ASSERT_TRUE(relay.start(port, {}, "fusebrat-testrelay",
                          {"--delay=50", "--jitter=10", "--loss=2", "--seed=" + std::to_string(c.seed)}))
      << relay.output();
  const std::string at = "127.0.0.1:" + std::to_string(port);
  std::vector<e2e::Run> runs;
  for (int i = 0; i < c.stations; ++i)
    runs.push_back(relayStation(at, c.seed + uint32_t(i), 700 - 10 * uint32_t(i), 0.2 * i, "",
                                std::to_string(c.stations)));
  const auto results = e2e::runTogether(runs);
  expectInSync(results, 450);
  for (const e2e::Result& r : results) {
    const auto [ticks, trip] = delay(r.out);
    std::printf("%s", r.out.substr(r.out.find("Network game: input delay ")).c_str());
    // Measured from the link (80 to 120 ms, the longest seldom hit), and the
    // delay its one way trips and a lost packet's frame need: 5 ticks at 100
    // ms (71 ms), 6 at 120.
    EXPECT_GE(trip, 95) << r.describe();
    EXPECT_LE(trip, 135) << r.describe();
    EXPECT_GE(ticks, 5) << r.describe();
    EXPECT_LE(ticks, 6) << r.describe();
    EXPECT_GE(pace(r.out), 97.0) << r.describe();
  }
}

INSTANTIATE_TEST_SUITE_P(Relay, BadLink,
                         testing::Values(BADLINK{"TwoStations", 2, 301}, BADLINK{"FourStations", 4, 401}),
                         [](const testing::TestParamInfo<BADLINK>& info) { return std::string(info.param.name); });

TEST(Relay, WithAThirdOfThePacketsLostTheStationsStillConnectAgreeAndPlayInStep) {
  // Records lost around the moment of completion are sent again: nobody
  // waits for ever, nobody starts alone.
  const uint16_t port = udptest::freePort();
  RelayProcess relay;
  ASSERT_TRUE(relay.start(port, {}, "fusebrat-testrelay", {"--loss=33", "--seed=9"})) << relay.output();
  const std::string at = "127.0.0.1:" + std::to_string(port);
  const auto results = e2e::runTogether({relayStation(at, 65, 600, 0), relayStation(at, 66, 620, 0.3)});
  expectInSync(results, 200);
  for (const e2e::Result& r : results) EXPECT_GE(delay(r.out).first, 2) << "a lossy link gets a tick to spare";
}

TEST(Relay, OnOneMachineTheInputDelayIsOneTick) {
  // A trip over loopback and back through the relay takes well under a
  // millisecond; one of a frame or more (15 ms) is the host holding a
  // station or the relay up, beyond what the hiccup filter drops, and the
  // stations then rightly take two ticks. That run proves nothing and is
  // played again, at most three times. A delay beyond one tick from
  // shorter trips fails at once.
  std::string runs;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const uint16_t port = udptest::freePort();
    RelayProcess relay;
    ASSERT_TRUE(relay.start(port)) << relay.output();
    const std::string at = "127.0.0.1:" + std::to_string(port);
    const auto results = e2e::runTogether({relayStation(at, 87, 400, 0), relayStation(at, 88, 420, 0.3)});
    expectInSync(results, 200);
    long longest = 0;
    bool one = true;
    for (const e2e::Result& r : results) {
      longest = std::max(longest, delay(r.out).second);
      one = one && delay(r.out).first == 1;
    }
    if (one) return;
    ASSERT_GE(longest, 15) << "more than a tick's delay from short round trips\n"
                           << results[0].describe() << results[1].describe();
    for (const e2e::Result& r : results)
      if (const size_t line = r.out.find("Network game: input delay "); line != std::string::npos)
        runs += r.out.substr(line, r.out.find('\n', line) - line) + "\n";
  }
  ADD_FAILURE() << "round trips of a frame or more in three runs on one machine:\n" << runs;
}

// ---- Forged and replayed envelopes ----------------------------------------------

TEST(Relay, InAPasswordRoomReplayedAndForgedEnvelopesChangeNothing) {
  // The relay itself sends one data envelope in ten again a while later and
  // a changed copy of another one in ten just ahead of it: the strongest
  // place for an attacker, in the stations' very names.
  const uint16_t port = udptest::freePort();
  RelayProcess relay;
  ASSERT_TRUE(relay.start(port, {}, "fusebrat-testrelay", {"--replay=10", "--tamper=10", "--seed=5"}))
      << relay.output();
  const std::string at = "127.0.0.1:" + std::to_string(port);
  const auto results =
      e2e::runTogether({relayStation(at, 61, 500, 0, "sesame"), relayStation(at, 62, 520, 0.3, "sesame")});
  expectInSync(results, 280);
}

TEST(Relay, WithoutAPasswordForgedEnvelopesPartTheStatesAndEveryStationSaysAtWhichTick) {
  // The same changed copies in a room without a password are taken: the
  // players' inputs differ, and every station ends naming a tick. (Why
  // rooms have passwords; and the check of the states at work mid-game.)
  const uint16_t port = udptest::freePort();
  RelayProcess relay;
  ASSERT_TRUE(relay.start(port, {}, "fusebrat-testrelay", {"--tamper=10", "--seed=6"})) << relay.output();
  const std::string at = "127.0.0.1:" + std::to_string(port);
  const auto results = e2e::runTogether({relayStation(at, 63, 500, 0), relayStation(at, 64, 520, 0.3)});
  for (size_t i = 0; i < results.size(); ++i) {
    const e2e::Result& r = results[i];
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    // What the other one and the relay saw tells why one station did not.
    EXPECT_NE(r.out.find("MULTI_lockstep(): out of sync at tick "), std::string::npos)
        << r.describe() << "--- the other station: " << results[1 - i].describe() << "--- the relay:\n"
        << relay.output();
  }
}

// ---- A network match's map on a bad link -----------------------------------------

// A fusebrat station of a one-win match at the relay; it lays a bomb once
// the game runs, so the first caught loses.
e2e::Run mapStation(const std::string& relay, std::vector<std::string> args, uint32_t bombframe, double delay) {
  e2e::Run r;
  r.program = "fusebrat";
  r.args = {"--net", "2", "--wins", "1"};
  r.args.insert(r.args.end(), args.begin(), args.end());
  r.script = std::to_string(bombframe) + " tap Left Ctrl\n" + std::to_string(bombframe + 500) + " tap Enter\n";
  r.startdelay = delay;
  r.env = {{"FUSEBRAT_NET_PORT", std::to_string(udptest::freePort())}, {"FUSEBRAT_NETPLAY", "1"},
           {"FUSEBRAT_NET_RELAY", relay}, {"FUSEBRAT_NET_ROOM", "e2e map " + std::to_string(getpid())}};
  r.timeoutseconds = 120;
  r.maxframes = 100;
  return r;
}

std::string lineWith(const std::string& out, const std::string& start) {
  const size_t at = ("\n" + out).find("\n" + start);
  return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

TEST(Relay, MapPiecesDamagedOrLostOnTheWayAreRefusedAndSentAgain) {
  // Half the map's pieces get a changed copy just ahead of them, and a
  // fifth of all datagrams are lost: the second station, which names no
  // map, refuses every changed piece and still gets the map whole.
  const uint16_t port = udptest::freePort();
  RelayProcess relay;
  ASSERT_TRUE(relay.start(port, {}, "fusebrat-testrelay", {"--tamper-map=50", "--loss=20", "--seed=12"}))
      << relay.output();
  const std::string at = "127.0.0.1:" + std::to_string(port);
  const auto results = e2e::runTogether(
      {mapStation(at, {"--seed", "5", "--map", "brickyard.map"}, 280, 0), mapStation(at, {"--seed", "6"}, 480, 0.3)});
  std::string mapline[2], summary[2];
  for (int i = 0; i < 2; ++i) {
    const e2e::Result& r = results[i];
    SCOPED_TRACE("station " + std::to_string(i));
    EXPECT_EQ(r.exitcode, 0) << r.describe();
    mapline[i] = lineWith(r.out, "Network game: map ");
    summary[i] = netplay::summary(r.out);
    EXPECT_NE(mapline[i].find("\"Brickyard\""), std::string::npos) << r.describe();
    EXPECT_NE(summary[i], "") << r.describe();
  }
  EXPECT_EQ(mapline[0], mapline[1]);
  EXPECT_EQ(summary[0], summary[1]) << "both played the same map in step";
  EXPECT_NE(results[1].out.find(" damaged pieces of the map refused (good copies taken)"), std::string::npos)
      << results[1].describe();
  EXPECT_EQ(results[0].out.find("damaged pieces"), std::string::npos) << "the sender takes no pieces";
}

TEST(Relay, AMapWhosePiecesDoNotGiveItsChecksumIsRefusedOnEveryStationAndNoGameStarts) {
  // Every piece is replaced by one changed with its own check made to hold:
  // only the checksum of the whole record tells. The receiving station says
  // why, the sender says the same, and neither plays.
  const uint16_t port = udptest::freePort();
  RelayProcess relay;
  ASSERT_TRUE(relay.start(port, {}, "fusebrat-testrelay", {"--forge-map=100", "--seed=13"})) << relay.output();
  const std::string at = "127.0.0.1:" + std::to_string(port);
  const auto results = e2e::runTogether(
      {mapStation(at, {"--seed", "5", "--map", "maze.map"}, 280, 0), mapStation(at, {"--seed", "6"}, 480, 0.3)});
  const int sender = std::atoi(results[0].out.c_str() + results[0].out.find("this node is node ") + 18);
  const int receiver = 3 - sender;
  std::string lines[2];
  for (int i = 0; i < 2; ++i) {
    const e2e::Result& r = results[i];
    SCOPED_TRACE("station " + std::to_string(i));
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    lines[i] = lineWith(r.out, "MULTI_shareMap(): station ");
    EXPECT_TRUE(lines[i].starts_with("MULTI_shareMap(): station " + std::to_string(receiver) + " (node address 0x"))
        << r.describe();
    EXPECT_NE(lines[i].find(" cannot take the map of station " + std::to_string(sender) + " (node address 0x"),
              std::string::npos)
        << lines[i];
    EXPECT_TRUE(lines[i].ends_with("): its checksum does not hold")) << lines[i];
    EXPECT_EQ(r.out.find("match: "), std::string::npos) << "no game started";
  }
  EXPECT_EQ(lines[0], lines[1]) << "every station says the same";
  // The receiver says in full what it found.
  EXPECT_NE(results[1].out.find("MULTI_shareMap(): the map of station " + std::to_string(sender)), std::string::npos);
  EXPECT_NE(results[1].out.find(" it was sent with"), std::string::npos) << results[1].describe();
}

TEST(Relay, AMapThatNeverArrivesEndsBothStationsAfterTenSecondsNotAWaitForEver) {
  // Every piece of the map is lost: the stations still hear each other, so
  // only the map's own bound ends them, each saying how far it got.
  const uint16_t port = udptest::freePort();
  RelayProcess relay;
  ASSERT_TRUE(relay.start(port, {}, "fusebrat-testrelay", {"--drop-map=100", "--seed=14"})) << relay.output();
  const std::string at = "127.0.0.1:" + std::to_string(port);
  const auto results = e2e::runTogether(
      {mapStation(at, {"--seed", "5", "--map", "open.map"}, 280, 0), mapStation(at, {"--seed", "6"}, 480, 0.3)});
  const int sender = std::atoi(results[0].out.c_str() + results[0].out.find("this node is node ") + 18);
  const std::string pieces = std::to_string((sizeof(MAPDATA) + MAPSEND_CHUNKDATA - 1) / MAPSEND_CHUNKDATA);
  EXPECT_NE(results[0].out.find("MULTI_shareMap(): station " + std::to_string(3 - sender) +
                                " (node address 0x"),
            std::string::npos)
      << results[0].describe();
  EXPECT_NE(results[0].out.find(") has not taken the map in 10 seconds (it holds 0 of " + pieces + " pieces)"),
            std::string::npos)
      << results[0].describe();
  EXPECT_NE(results[1].out.find("MULTI_shareMap(): the map of station " + std::to_string(sender) + " (node address 0x"),
            std::string::npos)
      << results[1].describe();
  EXPECT_NE(results[1].out.find(") did not arrive whole in 10 seconds (0 of " + pieces + " pieces)"), std::string::npos)
      << results[1].describe();
  for (const e2e::Result& r : results) {
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    EXPECT_FALSE(r.timedout);
    EXPECT_LT(r.seconds, 30) << "bounded";
  }
}

// ---- Network namespaces ------------------------------------------------------

// Stations in namespaces a and b, each with a link of its own to the relay's
// namespace r (no link between a and b, so no broadcast passes); with `nat`,
// b sits behind a router n that masquerades it.
struct Topology {
  std::string a, b, r, n, why;
  std::string relaya, relayb;  // the relay's address as a and b reach it
  bool made = false, allowed = false;
  std::vector<std::string> names;
  explicit Topology(bool nat) {
    using e2e::sh;
    const std::string id = std::to_string(getpid() % 100000);
    const int x = getpid() % 200 + 20;
    a = "fbra" + id;
    b = "fbrb" + id;
    r = "fbrr" + id;
    n = "fbrn" + id;
    const std::string net = "10.79." + std::to_string(x) + ".";
    // Left over from a killed run of this process id, if there.
    for (const std::string& s : {a, b, r, n}) sh("ip netns del " + s);
    if (!sh("ip netns add " + a)) {
      why = "ip netns add failed (not root, or no namespaces here)";
      return;
    }
    allowed = true;
    names = {a, b, r};
    if (nat) names.push_back(n);
    bool ok = true;
    for (size_t i = 1; i < names.size(); ++i) ok = ok && sh("ip netns add " + names[i]);
    for (const std::string& s : names) ok = ok && sh("ip -n " + s + " link set lo up");
    // link(from, fromaddr, to, toaddr): a veth pair between two namespaces.
    int k = 0;
    auto link = [&](const std::string& p, const std::string& pa, const std::string& q, const std::string& qa) {
      const std::string vp = "fbv" + id + "p" + std::to_string(k), vq = "fbv" + id + "q" + std::to_string(k);
      ++k;
      return sh("ip link add " + vp + " type veth peer name " + vq) && sh("ip link set " + vp + " netns " + p) &&
             sh("ip link set " + vq + " netns " + q) && sh("ip -n " + p + " addr add " + pa + "/30 dev " + vp) &&
             sh("ip -n " + q + " addr add " + qa + "/30 dev " + vq) && sh("ip -n " + p + " link set " + vp + " up") &&
             sh("ip -n " + q + " link set " + vq + " up");
    };
    ok = ok && link(a, net + "1", r, net + "2");
    relaya = net + "2";
    if (!nat) {
      ok = ok && link(b, net + "5", r, net + "6");
      relayb = net + "6";
    } else {
      // b -- n -- r; n masquerades what b sends toward r.
      ok = ok && link(b, net + "9", n, net + "10") && link(n, net + "13", r, net + "14");
      relayb = net + "14";
      ok = ok && sh("ip -n " + b + " route add default via " + net + "10") &&
           sh("ip netns exec " + n + " sysctl -qw net.ipv4.ip_forward=1");
      if (ok && !(sh("ip netns exec " + n + " nft add table ip fbnat") &&
                  sh("ip netns exec " + n +
                     " nft add chain ip fbnat post '{ type nat hook postrouting priority 100 ; }'") &&
                  sh("ip netns exec " + n + " nft add rule ip fbnat post ip saddr " + net +
                     "8/30 masquerade"))) {
        why = "nft cannot set up masquerading here (nftables missing, or no NAT in this kernel)";
        return;
      }
    }
    made = ok;
    if (!ok) why = "the veth links could not be set up";
  }
  ~Topology() {
    for (const std::string& s : names) e2e::sh("ip netns del " + s);
  }
};

void playAcross(bool nat, const std::string& program = "game") {
  Topology t(nat);
  if (!t.allowed) GTEST_SKIP() << t.why << ", so this test is skipped";
  if (!t.made && !t.why.empty() && nat && t.why.starts_with("nft")) GTEST_SKIP() << t.why << ", so this test is skipped";
  ASSERT_TRUE(t.made) << t.why;
  const uint16_t port = udptest::freePort();
  RelayProcess relay;
  ASSERT_TRUE(relay.start(port, {"ip", "netns", "exec", t.r})) << relay.output();
  std::vector<e2e::Run> runs = {relayStation(t.relaya + ":" + std::to_string(port), 91, 480, 0, "ns"),
                                relayStation(t.relayb + ":" + std::to_string(port), 92, 500, 0.4, "ns")};
  runs[0].wrapper = {"ip", "netns", "exec", t.a};
  runs[1].wrapper = {"ip", "netns", "exec", t.b};
  if (program == "fusebrat")
    for (e2e::Run& r : runs) {
      r.program = program;
      r.args = {"--net", "2", "--wins", "9"};
    }
  // The stations' own broadcasts go to their own (loopback) network only.
  const auto results = e2e::runTogether(runs);
  expectInSync(results, 280);
  const std::string log = relay.output();
  if (nat) {
    // The relay saw b as the router's outside address.
    const std::string outside = t.relayb.substr(0, t.relayb.rfind('.') + 1) + "13:";
    EXPECT_NE(log.find(outside), std::string::npos) << log;
  }
}

TEST(Relay, StationsInNamespacesWithNoBroadcastBetweenThemPlayThroughARelayInAThird) { playAcross(false); }

TEST(Relay, AStationBehindANatPlaysThroughTheRelay) { playAcross(true); }

TEST(Relay, AFusebratMatchBetweenNamespacesPlaysThroughTheRelay) { playAcross(false, "fusebrat"); }

}  // namespace
