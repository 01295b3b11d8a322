// Network games from the outside: several real `game` processes at once,
// headless, finding each other over loopback (or over a veth pair between
// two network namespaces), agreeing on player numbers, and stopping with the
// closing message of this version. Each test has a UDP port of its own
// (FUSEBRAT_NET_PORT), so that tests running side by side never meet.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/netns.h"
#include "tests/e2e/runner.h"
#include "support/udppeer/udppeer.h"

namespace {

const std::string CLOSING =
    "\nSorry! This version of the game contains a bug in the multiplayer-routines.\n"
    "Only single-player or local-multiplayer (GAME 2 2) is available right now.\n";

using udptest::freePort;

e2e::Run station(std::vector<std::string> args, uint16_t port, double delay = 0, std::string script = "") {
  e2e::Run run;
  run.args = std::move(args);
  run.startdelay = delay;
  run.script = std::move(script);
  run.env = {{"FUSEBRAT_NET_PORT", std::to_string(port)}};
  run.timeoutseconds = 60;
  // Far fewer frames than the stations wait for each other: only frames in
  // virtual time count toward the bound.
  run.maxframes = 30;
  return run;
}

// "player-nrs:" and the lines after it: for each number, whether it is local.
std::vector<bool> playerNumbers(const std::string& out) {
  std::vector<bool> local;
  size_t at = out.find("player-nrs:\n");
  if (at == std::string::npos) return local;
  at += 12;
  for (int n = 1;; ++n) {
    const std::string l = std::to_string(n) + " (local)\n", r = std::to_string(n) + " (remote)\n";
    if (out.compare(at, l.size(), l) == 0) {
      local.push_back(true);
      at += l.size();
    } else if (out.compare(at, r.size(), r) == 0) {
      local.push_back(false);
      at += r.size();
    } else {
      return local;
    }
  }
}

// The network and node address this station printed, as 20 hex digits
// (8 and 12 lower-case digits on the line), or "".
std::string nodeAddress(const std::string& out) {
  const std::string net = " local network address: 0x", node = ", node address: 0x";
  const size_t at = out.find(net);
  if (at == std::string::npos) return "";
  const std::string n = out.substr(at + net.size(), 8);
  if (out.compare(at + net.size() + 8, node.size(), node) != 0) return "";
  const size_t nodeat = at + net.size() + 8 + node.size();
  const std::string d = out.substr(nodeat, 12);
  if (out.compare(nodeat + 12, 1, "\n") != 0) return "";
  const std::string digits = n + d;
  if (digits.size() != 20 || digits.find_first_not_of("0123456789abcdef") != std::string::npos) return "";
  return digits;
}

// Every station connected, each player number is local at exactly one
// station, exactly one station is the master (the lowest address), and all
// ended with the closing message and exit code 1. Returns the local numbers
// of each station.
std::vector<std::vector<int>> expectConnected(const std::vector<e2e::Result>& results, int players) {
  std::vector<std::vector<int>> numbers(results.size());
  std::vector<int> owners(size_t(players), 0);
  int masters = 0;
  size_t master = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    const e2e::Result& r = results[i];
    SCOPED_TRACE("station " + std::to_string(i));
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    EXPECT_EQ(r.count("\n                 connection complete\n"), 1) << r.describe();
    EXPECT_NE(nodeAddress(r.out), "") << r.describe();
    EXPECT_NE(r.out.find("              communicating through socket 0x456a\n"), std::string::npos);
    const std::string assign = "MULTI_assignNodes(): this node is node ";
    EXPECT_NE(r.out.find(assign), std::string::npos) << r.describe();
    EXPECT_NE(r.out.find(" of " + std::to_string(results.size())), std::string::npos) << r.describe();
    if (r.out.find(" (master)\nplayer-nrs:\n") != std::string::npos) {
      ++masters;
      master = i;
    }
    const std::vector<bool> local = playerNumbers(r.out);
    EXPECT_EQ(local.size(), size_t(players)) << r.describe();
    for (size_t n = 0; n < local.size() && n < owners.size(); ++n)
      if (local[n]) {
        ++owners[n];
        numbers[i].push_back(int(n) + 1);
      }
    EXPECT_TRUE(r.out.ends_with(CLOSING)) << r.describe();
    EXPECT_EQ(r.out.find("Hit any key to start"), std::string::npos);
  }
  EXPECT_EQ(masters, 1);
  for (int n = 0; n < players; ++n) EXPECT_EQ(owners[size_t(n)], 1) << "player " << n + 1;
  if (masters == 1) {
    for (size_t i = 0; i < results.size(); ++i)
      if (i != master) {
        EXPECT_LT(nodeAddress(results[master].out), nodeAddress(results[i].out)) << "the master has the lowest address";
      }
  }
  return numbers;
}

TEST(Network, TwoStationsStartedASecondApartConnect) {
  const uint16_t port = freePort();
  const auto results = e2e::runTogether({station({"2"}, port), station({"2"}, port, 1.0)});
  const auto numbers = expectConnected(results, 2);
  for (const auto& r : results) {
    EXPECT_NE(r.out.find("initAllPlayers(): 2 players (1 local)\nMULTI_init(): local network address: 0x7f000000, "
                         "node address: 0x7f000001"),
              std::string::npos)
        << r.describe();
    EXPECT_NE(r.out.find("MULTI_connect(): attempting to establish a 2 player game (1 local)"), std::string::npos);
    EXPECT_EQ(r.count("\n                 2 players found"), 1) << r.describe();
    EXPECT_EQ(r.err.find("FUSEBRAT_MAX_FRAMES"), std::string::npos) << "waiting is not bounded by frames";
  }
  EXPECT_NE(nodeAddress(results[0].out), nodeAddress(results[1].out));
  ASSERT_EQ(numbers[0].size(), 1u);
  ASSERT_EQ(numbers[1].size(), 1u);
}

TEST(Network, ThreeStationsConnect) {
  const uint16_t port = freePort();
  const auto results = e2e::runTogether(
      {station({"3"}, port), station({"3"}, port, 0.5), station({"3"}, port, 1.0)});
  expectConnected(results, 3);
  for (const auto& r : results) EXPECT_NE(r.out.find("\n                 3 players found"), std::string::npos);
}

TEST(Network, TwoLocalPlayersTakeTwoConsecutiveNumbers) {
  const uint16_t port = freePort();
  const auto results = e2e::runTogether({station({"3", "2"}, port), station({"3"}, port, 0.5)});
  const auto numbers = expectConnected(results, 3);
  ASSERT_EQ(numbers[0].size(), 2u);
  EXPECT_EQ(numbers[0][1], numbers[0][0] + 1);
  ASSERT_EQ(numbers[1].size(), 1u);
  EXPECT_NE(results[0].out.find("attempting to establish a 3 player game (2 local)"), std::string::npos);
}

TEST(Network, AStationWantingThreeBesideOneWantingTwoWaitsUntilEscape) {
  const uint16_t port = freePort();
  // Escape after about seven seconds: long enough for the dots to be rubbed
  // out once.
  const auto results = e2e::runTogether(
      {station({"3"}, port, 0, "500 tap Escape\n"), station({"2"}, port, 0.5)});
  const e2e::Result& three = results[0];
  const e2e::Result& two = results[1];
  // The station wanting two has what it wants as soon as both see each other.
  EXPECT_EQ(two.exitcode, 1) << two.describe();
  EXPECT_NE(two.out.find("\n                 connection complete\n"), std::string::npos) << two.describe();
  EXPECT_TRUE(two.out.ends_with(CLOSING)) << two.describe();
  // The other keeps waiting, with dots, until Escape.
  EXPECT_EQ(three.exitcode, 1) << three.describe();
  EXPECT_NE(three.out.find("\n                 2 players found"), std::string::npos) << three.describe();
  EXPECT_EQ(three.out.find("connection complete"), std::string::npos) << three.describe();
  EXPECT_TRUE(three.out.ends_with("\n                 connection aborted\n")) << three.describe();
  EXPECT_NE(three.out.find("....."), std::string::npos) << three.describe();
  EXPECT_NE(three.out.find(".\b\b\b\b\b     \b\b\b\b\b"), std::string::npos) << three.describe();
  EXPECT_EQ(three.err.find("FUSEBRAT_MAX_FRAMES"), std::string::npos);
}

TEST(Network, WithoutAnIpxDriverANetworkGameStops) {
  e2e::Run run = station({"2"}, freePort());
  run.env.push_back({"FUSEBRAT_IPX", "0"});
  const e2e::Result r = e2e::run(run);
  EXPECT_EQ(r.exitcode, 1) << r.describe();
  EXPECT_TRUE(r.out.ends_with("initAllPlayers(): 2 players (1 local)\nMULTI_init(): no IPX-driver detected\n"))
      << r.describe();
}

TEST(Network, ASocketInUseIsRefused) {
  // Something else holds the game's port without sharing it.
  const uint16_t port = freePort();
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const e2e::Result r = e2e::run(station({"2"}, port));
  close(fd);
  EXPECT_EQ(r.exitcode, 1) << r.describe();
  EXPECT_TRUE(r.out.ends_with("\n              unable to open socket 0x456a\n")) << r.describe();
}

TEST(Network, ALocalGameOpensNoNetwork) {
  // With the driver missing, two at one keyboard still play.
  e2e::Run run = station({"2", "2"}, freePort(), 0, "10 tap Enter\n40 tap Escape\n60 tap Escape\n");
  run.env.push_back({"FUSEBRAT_IPX", "0"});
  run.maxframes = 2000;
  const e2e::Result r = e2e::run(run);
  EXPECT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_NE(r.out.find("initAllPlayers(): 2 players (2 local)\nMULTI_init(): local game\n\nNotes:"), std::string::npos)
      << r.describe();
}

// ---- Damaged, oversized and spoofed datagrams --------------------------------

void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

// An 80-byte packet as a station at 127.0.0.1:`fromport` would send it,
// carrying a connection record of one local player.
std::vector<uint8_t> packet(uint16_t fromport) {
  std::vector<uint8_t> p(80, 0);
  put16(&p[0], 0xFFFF);
  put16(&p[2], 80);
  const uint8_t net[4] = {0x7F, 0, 0, 0};
  std::memcpy(&p[6], net, 4);
  std::memset(&p[10], 0xFF, 6);
  put16(&p[16], 0x456A);
  std::memcpy(&p[18], net, 4);
  const uint8_t node[4] = {0x7F, 0, 0, 1};
  std::memcpy(&p[22], node, 4);
  put16(&p[26], fromport);
  put16(&p[28], 0x456A);
  const uint8_t info[10] = {0x21, 0x67, 0x76, 0x82, 1, 0, 1, 0, 2, 0};
  std::memcpy(&p[30], info, 10);
  return p;
}

// Sends a storm of bad datagrams for `seconds` from a process of its own.
pid_t startJammer(uint16_t port, double seconds) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  sockaddr_in self{};
  self.sin_family = AF_INET;
  self.sin_addr.s_addr = htonl(0x7F000001);
  bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self);
  socklen_t len = sizeof self;
  getsockname(fd, reinterpret_cast<sockaddr*>(&self), &len);
  const uint16_t me = ntohs(self.sin_port);

  std::vector<std::vector<uint8_t>> bad;
  const std::vector<uint8_t> good = packet(me);
  for (size_t size : {0, 1, 30, 79})  // too short
    bad.emplace_back(good.begin(), good.begin() + long(size));
  for (size_t size : {81, 128, 576, 1500, 9000}) {  // oversized
    std::vector<uint8_t> p = good;
    p.resize(size, 0xAA);
    if (size >= 4) put16(&p[2], uint16_t(size));
    bad.push_back(p);
  }
  // Damaged header fields, each alone: checksum, length, transport control,
  // packet type, destination network, node and socket, source network and socket.
  for (int field : {0, 2, 4, 5, 6, 10, 15, 16, 18, 28}) {
    std::vector<uint8_t> p = good;
    p[size_t(field)] ^= 0x5A;
    bad.push_back(p);
  }
  // Spoofed: another station's address in the header.
  for (uint16_t claimed : {uint16_t(me + 1), uint16_t(0x456A), uint16_t(40000)}) bad.push_back(packet(claimed));
  {
    std::vector<uint8_t> p = good;  // another host's node
    p[25] = 2;
    bad.push_back(p);
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(0x7FFFFFFF);
  to.sin_port = htons(port);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
  while (std::chrono::steady_clock::now() < end) {
    for (const auto& p : bad)
      sendto(fd, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    usleep(10000);  // a storm, but not one that fills the stations' socket buffers
  }
  _exit(0);
}

TEST(Network, BadDatagramsAreIgnoredAndTheStationsStillConnect) {
  const uint16_t port = freePort();
  const pid_t jammer = startJammer(port, 4.0);
  // The first station listens to the storm alone for two seconds.
  const auto results = e2e::runTogether({station({"2"}, port), station({"2"}, port, 2.0)});
  int status = 0;
  waitpid(jammer, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  expectConnected(results, 2);
  for (const auto& r : results) {
    // A datagram let through would have counted as a third player.
    EXPECT_EQ(r.count("players found"), 1) << r.describe();
    EXPECT_NE(r.out.find("\n                 2 players found"), std::string::npos);
  }
}

// ---- Two network namespaces joined by a veth pair --------------------------

TEST(Network, TwoStationsInTwoNamespacesConnectOverAVethPair) {
  e2e::Namespaces ns("fbnet", "10.77");
  if (!ns.made) GTEST_SKIP() << "network namespaces cannot be made here, so this test is skipped: " << ns.why;
  const uint16_t port = freePort();
  std::vector<e2e::Run> runs = {station({"2"}, port), station({"2"}, port, 0.5)};
  runs[0].wrapper = {"ip", "netns", "exec", ns.a};
  runs[1].wrapper = {"ip", "netns", "exec", ns.b};
  for (auto& run : runs) run.env.push_back({"FUSEBRAT_NET_BROADCAST", ns.broadcast});
  const auto results = e2e::runTogether(runs);
  expectConnected(results, 2);
  // The addresses really differ: the hosts, not only the ports.
  const std::string a = nodeAddress(results[0].out), b = nodeAddress(results[1].out);
  ASSERT_EQ(a.size(), 20u) << results[0].describe();
  ASSERT_EQ(b.size(), 20u) << results[1].describe();
  char network[9];
  std::snprintf(network, sizeof network, "0a4d%02x00", ns.third);
  EXPECT_EQ(a.substr(0, 8), network) << "one network, 10.77.X.0/24";
  EXPECT_EQ(b.substr(0, 8), network);
  EXPECT_NE(a.substr(8, 8), b.substr(8, 8)) << "two hosts";
  EXPECT_EQ(a.substr(14, 2), "01");
  EXPECT_EQ(b.substr(14, 2), "02");
}

TEST(Network, ABroadcastAddressNoInterfaceHasMeansNoDriver) {
  e2e::Run run = station({"2"}, freePort());
  run.env.push_back({"FUSEBRAT_NET_BROADCAST", "10.251.252.255"});
  const e2e::Result r = e2e::run(run);
  EXPECT_EQ(r.exitcode, 1) << r.describe();
  EXPECT_TRUE(r.out.ends_with("MULTI_init(): no IPX-driver detected\n")) << r.describe();
  EXPECT_NE(r.err.find("no network interface has the broadcast address 10.251.252.255"), std::string::npos)
      << r.describe();
}

TEST(Network, TheLimitedBroadcastAndMulticastAreRefused) {
  for (const char* address : {"255.255.255.255", "239.1.2.3", "224.0.0.1", "127.0.0", "x"}) {
    e2e::Run run = station({"2"}, freePort());
    run.env.push_back({"FUSEBRAT_NET_BROADCAST", address});
    const e2e::Result r = e2e::run(run);
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    EXPECT_NE(r.err.find("FUSEBRAT_NET_BROADCAST must be"), std::string::npos) << r.describe();
    EXPECT_EQ(r.out.find("MULTI_init"), std::string::npos);
  }
}

}  // namespace
