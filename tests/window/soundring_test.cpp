// The speaker's ring on a made-up clock: the machine pushing its 128-sample
// chunks at 44100 Hz, a device taking 240-sample periods at 48000 Hz (its
// clock off by some per cent, a little late each time as a thread is), and
// the machine stopped now and then for as long as a late frame takes. What
// a write costs in delay, when the device runs dry, and that it recovers.
#include "pc/sdl/soundring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int MACHINE_RATE = 44100, DEVICE_RATE = 48000;
constexpr size_t PUSH = 128, PERIOD = 240;
constexpr double FRAME = 1.0 / 70.086;  // the machine's frame, in seconds

struct Playing {
  double seconds = 8;
  double deviceoffset = 0;  // the device's clock against the machine's: 0.05 is 5 % fast
  double stall = 0;         // the machine stops this long...
  double every = 0.5;       // ...this often (seconds), at a varying phase
  double jitter = 0.0004;   // the device's thread late by up to this much each period
};

struct Result {
  uint64_t underruns = 0;
  double worstdelay = 0;    // from the machine's time of a sample to its playing, steady and unstalled
  double meandelay = 0;
  double ratio = 0;         // device samples a machine sample over the steady part
  double wobble = 0;        // the largest change of the conversion's rate between two pushes, steady part
  size_t lowestfill = SIZE_MAX;  // the fill at a pull, steady part
};

// Pushes where each machine sample's index can be found again: for the
// delay, the device samples of a push are mapped back to its machine samples.
struct Push {
  uint64_t devicestart, deviceend, machinestart, machineend;
  bool late;  // rendered after a stall: its delay is the stall's, not the ring's
};

Result simulate(const Playing& run) {
  pc::SoundRing ring;
  ring.start(MACHINE_RATE, DEVICE_RATE, PERIOD);
  Result r;
  std::vector<Push> pushes;
  std::vector<int16_t> chunk(PUSH, 0), out(PERIOD);
  uint64_t pushed = 0, devicehead = 0;  // machine samples pushed, device samples written
  double nextpull = 0, stalluntil = -1, nextstall = run.every;
  uint32_t noise = 12345;
  const double steady = 3;  // seconds: the start gathered and the controller settled
  double sumdelay = 0, lastratio = 0;
  uint64_t delays = 0, steadypushed = 0, steadydevice = 0;
  const double period = double(PERIOD) / (DEVICE_RATE * (1 + run.deviceoffset));
  int stalls = 0;

  while (nextpull < run.seconds) {
    // The machine's next push is due when its clock reaches the chunk's end.
    const double due = double(pushed + PUSH) / MACHINE_RATE;
    if (run.stall > 0 && due >= nextstall && stalluntil < nextstall) {
      // The machine stops at `nextstall` (its phase against the device's
      // periods moving on each time) and takes up again after `stall`.
      stalluntil = nextstall + run.stall;
      nextstall += run.every + 0.00137 * (++stalls % 7);
    }
    const double pushtime = std::max(due, stalluntil);
    if (pushtime <= nextpull) {
      const size_t n = ring.push(chunk.data(), PUSH);
      pushes.push_back({devicehead, devicehead + n, pushed, pushed + PUSH, pushtime > due + 1e-9});
      devicehead += n;
      pushed += PUSH;
      if (due >= steady) {
        steadypushed += PUSH;
        steadydevice += n;
        if (lastratio > 0) r.wobble = std::max(r.wobble, std::abs(ring.ratio() - lastratio) / lastratio);
      }
      lastratio = ring.ratio();
      continue;
    }
    // A period taken: it plays from now on, one sample after the other.
    const size_t fill = ring.fill();
    const uint64_t first = devicehead - fill;  // the first device sample this pull takes
    const uint64_t before = ring.underruns();
    ring.pull(out.data(), PERIOD);
    if (nextpull >= steady) {
      r.lowestfill = std::min(r.lowestfill, fill);
      if (ring.underruns() == before) {
        for (size_t j = 0; j < PERIOD; j += 16) {
          const uint64_t q = first + j;
          auto p = std::upper_bound(pushes.begin(), pushes.end(), q,
                                    [](uint64_t v, const Push& push) { return v < push.deviceend; });
          if (p == pushes.end() || p->late) continue;
          const double m = double(p->machinestart) + double(q - p->devicestart) * double(p->machineend - p->machinestart) /
                                                         double(std::max<uint64_t>(1, p->deviceend - p->devicestart));
          const double delay = nextpull + double(j) * period / PERIOD - m / MACHINE_RATE;
          r.worstdelay = std::max(r.worstdelay, delay);
          sumdelay += delay;
          ++delays;
        }
      }
    }
    noise = noise * 1103515245u + 12345u;
    nextpull += period + run.jitter * double(noise >> 16 & 0x7FFF) / 32768.0;
  }
  r.underruns = ring.underruns();
  r.meandelay = delays ? sumdelay / double(delays) : 0;
  r.ratio = steadypushed ? double(steadydevice) / double(steadypushed) : 0;
  return r;
}

// A device whose clock is the machine's, or some per cent off (SDL's dummy
// sink is; a sound card by far less): the fill settles, the device never
// runs dry, a write is heard within 30 ms, and the pitch holds still.
TEST(SoundRing, KeepsItsFillAndDelayWhateverTheDevicesClock) {
  for (const double offset : {0.0, 0.05, -0.03, 0.0001}) {
    SCOPED_TRACE("device clock off by " + std::to_string(offset * 100) + " %");
    Playing run;
    run.deviceoffset = offset;
    const Result r = simulate(run);
    EXPECT_EQ(r.underruns, 0u);
    EXPECT_LE(r.worstdelay, 0.032);
    EXPECT_LE(r.meandelay, 0.030);
    EXPECT_GT(r.meandelay, 0.020);  // not empty: the margin is there
    // The device's rate, its thread's lateness (half the jitter, on average) included.
    const double period = double(PERIOD) / (DEVICE_RATE * (1 + offset)) + run.jitter / 2;
    EXPECT_NEAR(r.ratio, double(PERIOD) / period / MACHINE_RATE, 0.001);
    EXPECT_LT(r.wobble, 0.0005);
  }
}

// The machine late by a frame, or by half as much again, at every phase
// against the device's periods: not heard. Late by two frames: the device
// runs dry once each time (the margin is bought with delay, and the delay
// is held near 30 ms), and after each the ring is back to its target, so
// that the delay and the margin are what they were.
TEST(SoundRing, RidesOutAMachineLateByAFrame) {
  struct Case {
    double stall;
    bool heard;
  };
  for (const Case c : {Case{FRAME, false}, Case{1.3 * FRAME, false}, Case{2 * FRAME, true}}) {
    for (const double offset : {0.0, 0.05}) {
      SCOPED_TRACE("late by " + std::to_string(c.stall * 1000) + " ms, device off by " + std::to_string(offset * 100) + " %");
      Playing run;
      run.stall = c.stall;
      run.deviceoffset = offset;
      run.seconds = 12;
      const Result r = simulate(run);
      if (c.heard) {
        EXPECT_GT(r.underruns, 0u);
        EXPECT_LE(r.underruns, uint64_t(run.seconds / run.every) + 1);
      } else {
        EXPECT_EQ(r.underruns, 0u);
      }
      EXPECT_LE(r.worstdelay, 0.032);
    }
  }
}

// What a push writes is the machine's sound at the device's rate: a tone
// keeps its pitch (its zero crossings a second, counted in each).
TEST(SoundRing, ConvertsWithoutChangingThePitch) {
  pc::SoundRing ring;
  ring.start(MACHINE_RATE, DEVICE_RATE, PERIOD);
  constexpr double HZ = 441;
  std::vector<int16_t> in(PUSH), out(PERIOD), played;
  uint64_t n = 0;
  double pulled = 0;
  for (int push = 0; push < 4 * MACHINE_RATE / int(PUSH); ++push) {
    for (size_t i = 0; i < PUSH; ++i, ++n) in[i] = int16_t(std::lround(12000 * std::sin(2 * M_PI * HZ * double(n) / MACHINE_RATE)));
    ring.push(in.data(), PUSH);
    for (pulled += double(PUSH) * DEVICE_RATE / MACHINE_RATE; pulled >= PERIOD; pulled -= PERIOD) {
      ring.pull(out.data(), PERIOD);
      played.insert(played.end(), out.begin(), out.end());
    }
  }
  ASSERT_EQ(ring.underruns(), 0u);
  // The last two seconds: rising zero crossings.
  const size_t from = played.size() - 2 * DEVICE_RATE;
  int crossings = 0;
  for (size_t i = from + 1; i < played.size(); ++i) crossings += played[i - 1] < 0 && played[i] >= 0;
  EXPECT_NEAR(crossings, 2 * HZ, 2);
  EXPECT_GT(*std::max_element(played.begin() + long(from), played.end()), 11800);
}

// A device that stops taking (its thread held up) makes the ring fill; past
// its bound the oldest sound is dropped, so that the delay does not grow
// without end.
TEST(SoundRing, DropsTheOldestWhenTheDeviceStops) {
  pc::SoundRing ring;
  ring.start(MACHINE_RATE, DEVICE_RATE, PERIOD);
  std::vector<int16_t> in(PUSH, 100), out(PERIOD);
  for (int i = 0; i < MACHINE_RATE / int(PUSH); ++i) ring.push(in.data(), PUSH);  // a second, nothing taken
  EXPECT_LE(ring.fill(), size_t(pc::SoundRing::MAXFILL_MS * DEVICE_RATE / 1000) + PUSH * 2);
  EXPECT_GE(ring.fill(), ring.target());
  ring.pull(out.data(), PERIOD);
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(ring.underruns(), 0u);
}

}  // namespace
