// The speaker of a window through the whole machine, on a made-up host clock:
// a program's DSP writes pushed by the machine as its clock follows the
// host's, into the window's ring (pc/sdl/soundring.h), taken by a device
// that plays 240-sample periods at 48000 Hz. A write is heard within about
// 30 ms; a program late by a frame (it works on without letting the machine
// run, while the host's clock and the device go on) is not heard, one late by
// two frames is, once, and the delay is what it was after.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "pc/machine.h"
#include "pc/script.h"
#include "pc/sdl/soundring.h"
#include "pc/soundcard.h"

namespace {

constexpr int DEVICE_RATE = 48000;
constexpr size_t PERIOD = 240;
constexpr double FRAME = 1.0 / 70.086;

struct Device {
  pc::SoundRing ring;
  uint64_t clock = 0;        // the host's clock
  double nextpull = 0;       // in seconds of the host's clock
  int16_t level = 0;         // what the device played last
  double levelat = -1;       // when it first played a level `wanted` asks for
  int16_t wanted = 0;
  std::vector<int16_t> out = std::vector<int16_t>(PERIOD);

  void reset() {  // the ring starts afresh when the machine opens the speaker
    clock = 0, nextpull = 0, level = 0, levelat = -1, wanted = 0;
  }

  static double seconds(uint64_t clock) { return double(clock) / pc::TIMER_HZ; }
  // The host's clock moves on to `to`; the device takes its periods meanwhile.
  void advance(uint64_t to) {
    while (nextpull <= seconds(to)) {
      clock = std::max(clock, uint64_t(nextpull * pc::TIMER_HZ));
      ring.pull(out.data(), PERIOD);
      for (size_t j = 0; j < PERIOD; ++j)
        if (levelat < 0 && wanted != 0 && std::abs(out[j] - wanted) < std::abs(wanted) / 4)
          levelat = nextpull + double(j) / DEVICE_RATE;
      level = out[PERIOD - 1];
      nextpull += double(PERIOD) / DEVICE_RATE;
    }
    clock = std::max(clock, to);
  }
};

class DeviceBackend final : public pc::Backend {
 public:
  explicit DeviceBackend(Device& device) : device_(device) {}
  bool realtime() const override { return true; }
  uint64_t hostClock() override { return device_.clock; }
  void waitUntil(uint64_t clock, pc::InputSink&) override {
    if (clock > device_.clock) device_.advance(clock);
  }
  void present(const pc::Monitor&) override {}
  void close() override {}
  bool audioOpen(int rate, std::string&) override {
    device_.ring.start(rate, DEVICE_RATE, PERIOD);
    return true;
  }
  void audioPlay(const int16_t* samples, size_t count) override { device_.ring.push(samples, count); }
  uint64_t audioUnderruns() override { return device_.ring.underruns(); }
  double audioPlayed() override { return double(device_.ring.taken()) / DEVICE_RATE; }

 private:
  Device& device_;
};

Device device;

void dsp(uint8_t byte) { pc::outp(0x22C, byte); }

// The program idles (the machine following the host) for `seconds`.
void idleFor(double seconds) {
  const uint64_t end = device.clock + uint64_t(seconds * pc::TIMER_HZ);
  while (device.clock < end) pc::idle();
}

// The program writes a level to the DSP and idles until the device plays
// it: the seconds from the write to the speaker.
double delayOfAWrite(uint8_t value) {
  device.wanted = int16_t((int(value) - 128) * 256);
  device.levelat = -1;
  const double at = Device::seconds(device.clock);
  dsp(0x10), dsp(value);
  idleFor(0.1);
  return device.levelat < 0 ? 1.0 : device.levelat - at;
}

struct Result {
  uint64_t underruns;
  double worstdelay;
};

// Eight seconds: a write every 250 ms, and after each a stall of `stall`
// seconds (0: none) at a phase that moves against the device's periods.
Result play(double stall) {
  device.reset();
  pc::Settings settings;
  settings.sound = true;
  settings.effectsvolume = 10;
  pc::machine::start(settings, std::make_unique<DeviceBackend>(device), {});
  dsp(0xD1);  // the speaker on
  idleFor(2);  // the ring gathered and settled
  Result r{0, 0};
  for (int i = 0; i < 24; ++i) {
    r.worstdelay = std::max(r.worstdelay, delayOfAWrite(i % 2 ? 0xC0 : 0x40));
    idleFor(0.1 + 0.0013 * (i % 5));
    if (stall > 0) device.advance(device.clock + uint64_t(stall * pc::TIMER_HZ));
    idleFor(0.05);
  }
  r.underruns = device.ring.underruns();
  pc::audio::finish();
  return r;
}

TEST(Speaker, AWriteIsHeardWithinAbout30MsAndALateFrameIsNot) {
  struct Case {
    double stall;
    bool heard;
  };
  for (const Case c : {Case{0, false}, Case{FRAME, false}, Case{1.3 * FRAME, false}, Case{2 * FRAME, true}}) {
    SCOPED_TRACE("the program late by " + std::to_string(c.stall * 1000) + " ms");
    const Result r = play(c.stall);
    EXPECT_LE(r.worstdelay, 0.032);
    EXPECT_GT(r.worstdelay, 0.010);  // the level was found at all, and not before its time
    if (c.heard) {
      EXPECT_GE(r.underruns, 1u);
      EXPECT_LE(r.underruns, 24u);  // once a stall at most
    } else {
      EXPECT_EQ(r.underruns, 0u);
    }
  }
}

}  // namespace
