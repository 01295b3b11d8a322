// Presenting on a display slower than the machine: ten seconds of 70.09 Hz
// frames on a 60 Hz display with vsync, where a present waits for the next
// vertical blank. One present a refresh, each short of waiting, and the
// machine's frames never held back by more than that wait.
#include "pc/sdl/pacing.h"

#include <gtest/gtest.h>

#include "pc/pc.h"

namespace {

TEST(Pacing, OnePresentARefreshWithLittleWaiting) {
  for (const int hz : {60, 50, 70}) {
    SCOPED_TRACE(std::to_string(hz) + " Hz");
    const uint64_t refresh = pc::TIMER_HZ / uint64_t(hz);
    const double frame = pc::TIMER_HZ / 70.09;  // the machine's retrace period
    const uint64_t phase = refresh / 3;         // where the display's blanks fall
    auto nextBlank = [&](uint64_t t) { return t < phase ? phase : phase + ((t - phase) / refresh + 1) * refresh; };

    uint64_t now = 0, presentedat = 0, longestwait = 0, longestlag = 0;
    int presents = 0, shown = -1, newest = -1;
    bool pending = false;
    auto present = [&] {
      const uint64_t blank = nextBlank(now);
      // The first present waits for a blank of unknown phase; from then on
      // the last present's return tells where the blanks are.
      if (presents > 0) longestwait = std::max(longestwait, blank - now);
      now = presentedat = blank;
      pending = false;
      presents++;
      EXPECT_GT(newest, shown) << "a frame shown twice";
      shown = newest;
    };
    const int frames = int(70.09 * 10);
    for (int k = 1; k <= frames; k++) {
      const uint64_t retrace = uint64_t(k * frame);
      // Waiting for the retrace, the window presents a waiting picture when it is due.
      while (pending && now < retrace) {
        const uint64_t due = pc::presentTime(now, presentedat, refresh);
        if (due > retrace) break;
        now = due;
        if (pc::presentDue(now, presentedat, refresh)) present();
      }
      if (k > 2) longestlag = std::max(longestlag, now > retrace ? now - retrace : 0);
      now = std::max(now, retrace);
      newest = k;
      pending = true;
      if (pc::presentDue(now, presentedat, refresh)) present();
    }
    const int blanks = int(frames * frame / refresh);
    EXPECT_GE(presents, blanks - 2);
    EXPECT_LE(presents, blanks + 1);
    // The present waits at most an eighth of a refresh (and a clock for rounding).
    EXPECT_LE(longestwait, refresh / 8 + 1);
    EXPECT_LE(longestlag, refresh / 8 + 1);
  }
}

}  // namespace
