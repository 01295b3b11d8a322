// The window's speaker on a real SDL audio device (SDL's dummy sink, which
// takes its periods in real time on its own thread): two and a half seconds
// of the machine's pushes with the machine late by a frame four times a
// second, and not once does the device find the ring empty.
#include "pc/sdl/speaker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

TEST(Speaker, ADeviceOnItsOwnThreadRidesOutALateFrame) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  pc::Speaker speaker;
  std::string why;
  ASSERT_TRUE(speaker.open(44100, why)) << why;
  constexpr int RATE = 44100, PUSH = 128;
  std::vector<int16_t> chunk(PUSH);
  const auto start = Clock::now();
  auto due = [&](long pushed) { return start + std::chrono::microseconds(pushed * 1000000 / RATE); };
  long pushed = 0;
  int lates = 0;
  // Half a second for the start to gather, then late again and again.
  const auto end = start + std::chrono::seconds(3);
  auto nextlate = start + std::chrono::milliseconds(500);
  while (Clock::now() < end) {
    if (Clock::now() >= nextlate) {
      // Late by a frame: nothing pushed for 14.3 ms, then all it owes at once.
      std::this_thread::sleep_for(std::chrono::microseconds(14268));
      nextlate += std::chrono::microseconds(250000 + 1370 * (lates++ % 7));
    }
    while (due(pushed + PUSH) <= Clock::now()) {
      for (int i = 0; i < PUSH; ++i) chunk[size_t(i)] = int16_t(((pushed + i) / 50 % 2) ? 4000 : -4000);
      speaker.play(chunk.data(), PUSH);
      pushed += PUSH;
    }
    std::this_thread::sleep_until(due(pushed + PUSH));
  }
  const uint64_t underruns = speaker.underruns();
  const double played = speaker.played();
  speaker.close();
  EXPECT_GE(lates, 10);
  EXPECT_GT(played, 2.5);  // the device played all along
  EXPECT_EQ(underruns, 0u);
}

}  // namespace
