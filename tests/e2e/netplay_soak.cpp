// The network game's long run: three stations, one of them with two local
// players, one datagram in five lost, each under its own storm of keys for
// thousands of ticks in host time (2500 frames, about 40 seconds), ending
// in lockstep with the same "Network game:" line. ./dev soak and ./dev test
// run it; the suite's network games are short.
//   netplay_soak [FRAMES] [gtest options]
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/netplay.h"
#include "support/udppeer/udppeer.h"

namespace {

uint32_t frames = 2500;

TEST(NetplaySoak, ThreeStationsFourPlayersAndLostDatagramsStayInLockstepForThousandsOfTicks) {
  const uint16_t port = udptest::freePort();
  std::vector<e2e::Run> runs = {netplay::station({"4", "2"}, port, netplay::script(21, frames, true)),
                                netplay::station({"4"}, port, netplay::script(101, frames + 100, false), 0.4),
                                netplay::station({"4"}, port, netplay::script(202, frames + 50, false), 0.8)};
  for (auto& r : runs) {
    r.env.push_back({"FUSEBRAT_NET_DROP", "5"});
    r.timeoutseconds = 60 + frames / 35.0;  // twice the game's length in host time
  }
  netplay::expectInSync(e2e::runTogether(runs), long(frames) - 300);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc > 1) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(argv[1], &end, 10);
    if (*end || n < 300 || n > 1000000) {
      std::fprintf(stderr, "netplay_soak: FRAMES is a number from 300 to 1000000, not \"%s\"\n", argv[1]);
      return 2;
    }
    frames = uint32_t(n);
  }
  return RUN_ALL_TESTS();
}
