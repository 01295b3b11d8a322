// Network games that play (FUSEBRAT_NETPLAY=1): several real stations,
// headless, loopback only, each driven by a seeded storm of keys (walking,
// bombs of every kind, the weather, pause, the walker, views and colours),
// playing thousands of ticks in lockstep and ending at one tick. Every
// station must end with the same "Network game:" line: the same number of
// ticks and the same checksum of the shared state.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/runner.h"
#include "tests/e2e/soakscript.h"
#include "tests/pc/udppeer.h"

namespace {

// The soak storm for one station, ending with Escapes (more than the storm
// brings, for the help screen after a game another station ended).
std::string script(uint32_t seed, uint32_t frames, bool twoplayers) {
  e2e::SoakOptions o;
  o.seed = seed;
  o.frames = frames;
  o.twoplayers = twoplayers;
  std::string text = e2e::soakScript(o);
  const uint32_t escape = e2e::soakEscapeFrame(o);
  for (uint32_t f : {escape + 200, escape + 300, escape + 400}) text += std::to_string(f) + " tap Escape\n";
  return text;
}

e2e::Run station(std::vector<std::string> args, uint16_t port, std::string keys, double delay = 0) {
  e2e::Run run;
  run.args = std::move(args);
  run.startdelay = delay;
  run.script = std::move(keys);
  run.env = {{"FUSEBRAT_NET_PORT", std::to_string(port)}, {"FUSEBRAT_NETPLAY", "1"}};
  run.timeoutseconds = 150;
  run.maxframes = 600;  // frames in host time do not count; the help after a game does
  return run;
}

// The "Network game:" line, or "".
std::string summary(const std::string& out) {
  const size_t at = out.find("Network game: ticks ");
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('\n', at) - at);
}

long ticks(const std::string& line) {
  return line.empty() ? -1 : std::strtol(line.c_str() + std::strlen("Network game: ticks "), nullptr, 10);
}

// All ended normally, after their statistics, with one and the same line.
void expectInSync(const std::vector<e2e::Result>& results, long minticks) {
  std::set<std::string> lines;
  for (size_t i = 0; i < results.size(); ++i) {
    const e2e::Result& r = results[i];
    SCOPED_TRACE("station " + std::to_string(i));
    EXPECT_EQ(r.exitcode, 0) << r.describe();
    EXPECT_NE(r.out.find("\n                 connection complete\n"), std::string::npos) << r.describe();
    EXPECT_EQ(r.out.find("Sorry!"), std::string::npos) << "the game goes on";
    EXPECT_EQ(r.out.find("MULTI_lockstep()"), std::string::npos) << r.describe();
    const std::string line = summary(r.out);
    EXPECT_NE(r.out.find("Number of IRQ-overruns: "), std::string::npos);
    EXPECT_LT(r.out.find("Number of IRQ-overruns: "), r.out.find(line)) << "after the frame statistics";
    EXPECT_GE(ticks(line), minticks) << r.describe();
    // "Network game: ticks N, state checksum XXXXXXXX"
    EXPECT_NE(line.find(", state checksum "), std::string::npos) << line;
    EXPECT_EQ(line.size() - line.find(", state checksum ") - 17, 8u) << line;
    lines.insert(line);
    const size_t waits = r.out.find("Network game: ", r.out.find(line) + line.size());
    if (waits != std::string::npos)
      std::printf("station %zu: %s\n", i, r.out.substr(waits, r.out.find('\n', waits) - waits).c_str());
  }
  EXPECT_EQ(lines.size(), 1u) << "every station printed the same line";
  for (const std::string& l : lines) std::printf("%s\n", l.c_str());
}

TEST(Netplay, TwoStationsPlayThousandsOfTicksInLockstep) {
  const uint16_t port = udptest::freePort();
  const auto results = e2e::runTogether(
      {station({"2"}, port, script(101, 2500, false)), station({"2"}, port, script(202, 2400, false), 0.5)});
  expectInSync(results, 2000);
}

TEST(Netplay, FourStationsPlayInLockstep) {
  const uint16_t port = udptest::freePort();
  const auto results = e2e::runTogether({station({"4"}, port, script(11, 2200, false)),
                                         station({"4"}, port, script(12, 2300, false), 0.3),
                                         station({"4"}, port, script(13, 2200, false), 0.6),
                                         station({"4"}, port, script(14, 2100, false), 0.9)});
  expectInSync(results, 1800);
}

TEST(Netplay, AStationWithTwoLocalPlayersPlaysInLockstep) {
  const uint16_t port = udptest::freePort();
  const auto results = e2e::runTogether({station({"4", "2"}, port, script(21, 2200, true)),
                                         station({"4"}, port, script(22, 2300, false), 0.4),
                                         station({"4"}, port, script(23, 2250, false), 0.8)});
  expectInSync(results, 1800);
}

TEST(Netplay, OneDatagramInFiveLostStillInSync) {
  const uint16_t port = udptest::freePort();
  std::vector<e2e::Run> runs = {station({"3"}, port, script(31, 1800, false)),
                                station({"3"}, port, script(32, 1900, false), 0.4),
                                station({"3"}, port, script(33, 1700, false), 0.8)};
  for (auto& r : runs) r.env.push_back({"FUSEBRAT_NET_DROP", "5"});
  expectInSync(e2e::runTogether(runs), 1400);
}

TEST(Netplay, AStationKilledMidGameEndsTheOthersWithinSixSeconds) {
  const uint16_t port = udptest::freePort();
  std::vector<e2e::Run> runs = {station({"3"}, port, script(41, 3000, false)),
                                station({"3"}, port, script(42, 3000, false)),
                                station({"3"}, port, script(43, 3000, false))};
  runs[1].killafter = 10;
  const auto results = e2e::runTogether(runs);
  EXPECT_EQ(results[1].exitcode, -1) << "killed";
  for (size_t i : {size_t(0), size_t(2)}) {
    const e2e::Result& r = results[i];
    SCOPED_TRACE("station " + std::to_string(i));
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    EXPECT_NE(r.out.find("MULTI_lockstep(): nothing heard from station "), std::string::npos) << r.describe();
    EXPECT_NE(r.out.find(" for 5 seconds, at tick "), std::string::npos) << r.describe();
    EXPECT_GT(r.seconds, 10.0);
    EXPECT_LT(r.seconds, 10.0 + 6.0) << "ended within six seconds of the kill";
  }
  // Both name the station that went silent, by the same number.
  auto named = [](const std::string& out) {
    const size_t at = out.find("nothing heard from station ");
    return at == std::string::npos ? std::string() : out.substr(at, 60);
  };
  EXPECT_EQ(named(results[0].out), named(results[2].out));
}

TEST(Netplay, StationsWhoseGamesDifferEndNamingTheTick) {
  // Two builds that start their players differently: the states differ from
  // the first tick on, and every station says so.
  const uint16_t port = udptest::freePort();
  std::vector<e2e::Run> runs = {station({"2"}, port, script(71, 600, false)),
                                station({"2"}, port, script(72, 600, false), 0.3)};
  runs[1].program = "game-standard";
  const auto results = e2e::runTogether(runs);
  for (const auto& r : results) {
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    EXPECT_NE(r.out.find("MULTI_lockstep(): out of sync at tick 0: station "), std::string::npos) << r.describe();
    EXPECT_EQ(r.out.find("Network game: ticks"), std::string::npos);
  }
}

TEST(Netplay, AStateThatDiffersMidGameEndsEveryStationNamingATick) {
  // The builds with and without dark mode play alike until it rains: only
  // dark mode makes splashes (decor objects), so the states part at the
  // first splash, well into the game.
  const uint16_t port = udptest::freePort();
  const std::string keys = "10 tap Enter\n300 tap R\n1500 tap Escape\n1600 tap Escape\n1700 tap Escape\n";
  std::vector<e2e::Run> runs = {station({"2"}, port, keys), station({"2"}, port, keys, 0.3)};
  runs[1].program = "game-nodark";
  const auto results = e2e::runTogether(runs);
  for (const auto& r : results) {
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    const size_t at = r.out.find("MULTI_lockstep(): out of sync at tick ");
    ASSERT_NE(at, std::string::npos) << r.describe();
    EXPECT_GT(std::strtol(r.out.c_str() + at + std::strlen("MULTI_lockstep(): out of sync at tick "), nullptr, 10), 50)
        << "after the rain began, not at the start";
    EXPECT_EQ(r.out.find("nothing heard"), std::string::npos) << r.describe();
    EXPECT_EQ(r.out.find("Network game: ticks"), std::string::npos);
  }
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
      {station({"2"}, port, script(51, 1500, false)), station({"2"}, port, script(52, 1450, false), 0.5)});
  kill(spoofer, SIGKILL);
  waitpid(spoofer, nullptr, 0);
  // A packet taken in another station's name would have moved its player on
  // one station only, and the checksums would differ.
  expectInSync(results, 1200);
}

// ---- Two network namespaces --------------------------------------------------

bool sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

TEST(Netplay, TwoStationsInTwoNamespacesPlayInLockstep) {
  const std::string id = std::to_string(getpid() % 100000);
  const std::string a = "fbplay" + id + "a", b = "fbplay" + id + "b", va = "fbpa" + id, vb = "fbpb" + id;
  const std::string net = "10.78." + std::to_string(getpid() % 250) + ".";
  if (!sh("ip netns add " + a)) GTEST_SKIP() << "network namespaces cannot be made here, so this test is skipped";
  const bool made = sh("ip netns add " + b) && sh("ip link add " + va + " type veth peer name " + vb) &&
                    sh("ip link set " + va + " netns " + a) && sh("ip link set " + vb + " netns " + b) &&
                    sh("ip -n " + a + " addr add " + net + "1/24 broadcast " + net + "255 dev " + va) &&
                    sh("ip -n " + b + " addr add " + net + "2/24 broadcast " + net + "255 dev " + vb) &&
                    sh("ip -n " + a + " link set " + va + " up") && sh("ip -n " + b + " link set " + vb + " up") &&
                    sh("ip -n " + a + " link set lo up") && sh("ip -n " + b + " link set lo up");
  std::vector<e2e::Result> results;
  if (made) {
    const uint16_t port = udptest::freePort();
    std::vector<e2e::Run> runs = {station({"2"}, port, script(61, 1500, false)),
                                  station({"2"}, port, script(62, 1400, false), 0.5)};
    runs[0].wrapper = {"ip", "netns", "exec", a};
    runs[1].wrapper = {"ip", "netns", "exec", b};
    for (auto& r : runs) r.env.push_back({"FUSEBRAT_NET_BROADCAST", net + "255"});
    results = e2e::runTogether(runs);
  }
  sh("ip netns del " + a);
  sh("ip netns del " + b);
  ASSERT_TRUE(made) << "the veth pair could not be set up";
  expectInSync(results, 1200);
  EXPECT_NE(results[0].out.find("node address: 0x0a4e"), std::string::npos) << results[0].describe();
}

}  // namespace
