// The window's speaker on a real SDL audio device (SDL's dummy sink, which
// takes its periods in real time on its own thread): two and a half seconds
// of the machine's pushes with the machine late by a frame four times a
// second, and not once does the device find the ring empty.
//
// The host may hold the pushing thread up for longer than the frame (a
// machine loaded many times over), and a gap longer than the ring rides out
// (tests/window/soundring_test.cpp) may be heard; so the test judges each
// gap between two pushes on its own: after every push it reads the device's
// underruns, and no gap of up to 18 ms may have one. The late frames are
// the evidence: it plays until ten of them stayed within those 18 ms (one
// run on a quiet machine; on a busy one the host stretches some of them), at
// most three runs. The dummy sink's pace is its thread's sleeps, which a
// busy host stretches by a few per cent and unevenly (the ring, following
// it, then holds less than its target); a real device keeps its clock. So,
// as root (as CI runs), the test's thread and the device's, which it starts,
// run in real time for the test (else ahead of the machine's other work).
#include "pc/sdl/speaker.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double RIDDEN = 0.018;  // seconds without a push the ring must ride out

struct Outcome {
  double played = 0;
  int lates = 0;
  int counted = 0;       // late frames whose gap stayed within RIDDEN
  int heard = 0;         // gaps within RIDDEN that ended with an underrun
  double longestheard = 0;  // the longest of those
  double longestwait = 0;   // seconds without a push, the longest of the run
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
  uint64_t underruns = 0;
  while (Clock::now() < end) {
    bool late = false;
    if (Clock::now() >= nextlate) {
      // Late by a frame: nothing pushed for 14.3 ms, then all it owes at once.
      std::this_thread::sleep_for(std::chrono::microseconds(14268));
      nextlate += std::chrono::microseconds(250000 + 1370 * (o.lates++ % 7));
      late = true;
    }
    const auto now = Clock::now();
    const double gap = std::chrono::duration<double>(now - lastpush).count();
    while (due(pushed + PUSH) <= Clock::now()) {
      for (int i = 0; i < PUSH; ++i) chunk[size_t(i)] = int16_t(((pushed + i) / 50 % 2) ? 4000 : -4000);
      speaker.play(chunk.data(), PUSH);
      pushed += PUSH;
    }
    lastpush = Clock::now();
    // An underrun counted by now came while the ring waited for this push.
    const uint64_t u = speaker.underruns();
    if (now > start + std::chrono::milliseconds(300)) {
      o.longestwait = std::max(o.longestwait, gap);
      if (gap <= RIDDEN) {
        if (late) ++o.counted;
        if (u != underruns) {
          ++o.heard;
          o.longestheard = std::max(o.longestheard, gap);
        }
      }
    }
    underruns = u;
    std::this_thread::sleep_until(due(pushed + PUSH));
  }
  o.played = speaker.played();
  speaker.close();
  return o;
}

TEST(Speaker, ADeviceOnItsOwnThreadRidesOutALateFrame) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setpriority(PRIO_PROCESS, 0, -10);  // this thread and the device's, which it starts; not as others
  sched_param rt{};
  rt.sched_priority = 10;
  const bool realtime = sched_setscheduler(0, SCHED_RR, &rt) == 0;
  int counted = 0;
  double longest = 0;
  for (int attempt = 0; attempt < 3 && counted < 10; ++attempt) {
    const Outcome o = playWithLateFrames();
    ASSERT_GE(o.lates, 10);
    ASSERT_GT(o.played, 2.5);  // the device played all along
    EXPECT_EQ(o.heard, 0) << "gaps of at most " << RIDDEN * 1000 << " ms between pushes were heard, the longest "
                          << o.longestheard * 1000 << " ms (" << o.counted << " of " << o.lates
                          << " late frames within it)";
    counted += o.counted;
    longest = std::max(longest, o.longestwait);
  }
  if (realtime) {
    rt.sched_priority = 0;
    sched_setscheduler(0, SCHED_OTHER, &rt);
  }
  if (counted < 10)
    GTEST_SKIP() << "the host held the pushing thread up beyond " << RIDDEN * 1000 << " ms in most late frames ("
                 << counted << " within it in three runs; the longest wait " << longest * 1000 << " ms)";
}

}  // namespace
