// The window's speaker on a real SDL audio device (SDL's dummy sink, which
// takes its periods in real time on its own thread): two and a half seconds
// of the machine's pushes with the machine late by a frame four times a
// second, and not once does the device find the ring empty.
//
// The host may hold the pushing thread up for longer than the frame (a
// machine loaded many times over): the test notes the longest the pushes
// really waited, and counts a run only when that stayed within what the
// ring rides out (tests/window/soundring_test.cpp); it tries three times.
// As root (as CI runs) its threads run ahead of the machine's other work, as
// the network tests' stations do: a wake-up late by more than the 3.7 ms
// between the late frame and what the ring rides out spoils a run.
#include "pc/sdl/speaker.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Outcome {
  uint64_t underruns = 0;
  double played = 0;
  int lates = 0;
  double longestwait = 0;  // seconds without a push
};

Outcome playWithLateFrames() {
  pc::Speaker speaker;
  std::string why;
  EXPECT_TRUE(speaker.open(44100, why)) << why;
  constexpr int RATE = 44100, PUSH = 128;
  std::vector<int16_t> chunk(PUSH);
  const auto start = Clock::now();
  auto due = [&](long pushed) { return start + std::chrono::microseconds(pushed * 1000000 / RATE); };
  long pushed = 0;
  Outcome o;
  // Half a second for the start to gather, then late again and again.
  const auto end = start + std::chrono::seconds(3);
  auto nextlate = start + std::chrono::milliseconds(500);
  auto lastpush = start;
  while (Clock::now() < end) {
    if (Clock::now() >= nextlate) {
      // Late by a frame: nothing pushed for 14.3 ms, then all it owes at once.
      std::this_thread::sleep_for(std::chrono::microseconds(14268));
      nextlate += std::chrono::microseconds(250000 + 1370 * (o.lates++ % 7));
    }
    const auto now = Clock::now();
    if (now >= nextlate - std::chrono::milliseconds(250) && now > start + std::chrono::milliseconds(300))
      o.longestwait = std::max(o.longestwait, std::chrono::duration<double>(now - lastpush).count());
    while (due(pushed + PUSH) <= Clock::now()) {
      for (int i = 0; i < PUSH; ++i) chunk[size_t(i)] = int16_t(((pushed + i) / 50 % 2) ? 4000 : -4000);
      speaker.play(chunk.data(), PUSH);
      pushed += PUSH;
    }
    lastpush = Clock::now();
    std::this_thread::sleep_until(due(pushed + PUSH));
  }
  o.underruns = speaker.underruns();
  o.played = speaker.played();
  speaker.close();
  return o;
}

TEST(Speaker, ADeviceOnItsOwnThreadRidesOutALateFrame) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setpriority(PRIO_PROCESS, 0, -10);  // this thread and the device's, which it starts; not as others
  double longest = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const Outcome o = playWithLateFrames();
    ASSERT_GE(o.lates, 10);
    ASSERT_GT(o.played, 2.5);  // the device played all along
    longest = std::max(longest, o.longestwait);
    if (o.longestwait > 0.018) continue;  // held up beyond the frame: this run proves nothing
    EXPECT_EQ(o.underruns, 0u) << "the longest wait for a push was " << o.longestwait * 1000 << " ms";
    return;
  }
  GTEST_SKIP() << "the host held the pushing thread up for " << longest * 1000 << " ms in every run";
}

}  // namespace
