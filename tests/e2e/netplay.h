// What the network game's tests share (netplay_test.cpp, and the long run
// of netplay_soak.cpp): stations driven by seeded storms of keys, and the
// check that they ended in lockstep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/runner.h"

namespace netplay {

// The soak storm for one station up to `frames`, ending with Escapes (more
// than the storm brings, for the help screen after a game another station
// ended).
std::string script(uint32_t seed, uint32_t frames, bool twoplayers);

// The stations keep host time, and the tests look at their pace, their
// measured round trips and the input delay those give: what a busy machine
// (builds and other suites beside this one) would add to them is not the
// game's. As root the stations and the relays get this nice value, so that
// they run when their time comes.
constexpr int STATION_NICE = -10;

// A station of a network game on `port` (FUSEBRAT_NETPLAY=1), started
// `delay` seconds after the first, served ahead of the machine's other work
// (STATION_NICE).
e2e::Run station(std::vector<std::string> args, uint16_t port, std::string keys, double delay = 0);

// The "Network game: ticks N, state checksum XXXXXXXX" line, or "".
std::string summary(const std::string& out);
// Its N, or -1.
long ticks(const std::string& line);

// All ended normally, after their statistics, with one and the same
// "Network game:" line, after at least `minticks` ticks.
void expectInSync(const std::vector<e2e::Result>& results, long minticks);

}  // namespace netplay
