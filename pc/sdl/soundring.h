// The sound on its way from the machine to the audio device: a ring the
// machine fills as its clock moves and the device's thread empties a period
// at a time. Plain code with no device of its own, so that it can be driven
// on a made-up clock (tests/window/soundring_test.cpp).
//
// How much it holds decides two things at once. A write by the program is
// heard after the sound ahead of it in the ring has played; and when the
// machine's thread is late (the host busy, a frame that took long), the
// device plays on from what the ring holds. The ring is kept near TARGET_MS
// of sound: a program's write reaches the speaker in about 28 ms (at most
// about 31), and a machine late by a frame, or by 19 ms at whatever phase
// against the device's periods, is not heard. What else the delay holds is
// kept small, so that the ring's part is margin: the device takes 5 ms at a
// time (240 samples at 48000 Hz, whole milliseconds, so that SDL's dummy and
// disk sinks keep their rate), and the machine pushes every 2.9 ms.
//
// The ring is in the device's samples: the machine's are converted to the
// device's rate on the way in, stretched or squeezed by up to MAXSTRETCH, for
// the device's clock is never quite the machine's. The device's rate is found
// from the samples taken and pushed over a few seconds (a late machine pushes
// nothing, then everything at once, so only a long view tells), and the
// fill's error corrects it slowly, so that the pitch holds still.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace pc {

class SoundRing {
 public:
  static constexpr double TARGET_MS = 22;    // fill wanted when the machine pushes
  static constexpr double FIRST_MS = 46;     // gathered before the first start (programs load their files)
  static constexpr double MAXFILL_MS = 90;   // beyond this the oldest sound is dropped
  static constexpr double MAXSTRETCH = 0.08;
  static constexpr size_t CAPACITY = 16384;  // a power of two, well above MAXFILL at 96000 Hz

  // Afresh, for the machine's rate and the device's rate and period.
  void start(int machinerate, int devicerate, size_t period);

  // The machine's side: `count` samples at the machine's rate. Returns the
  // device samples they became.
  size_t push(const int16_t* samples, size_t count);

  // The device's side: `count` samples into `out`; silence where the ring
  // has none (an underrun) and until a start has gathered enough.
  void pull(int16_t* out, size_t count);

  // Times the device wanted sound the ring did not have, after playing began.
  uint64_t underruns() const { return underrun.load(); }
  // Device samples taken since start (silence included).
  uint64_t taken() const { return took.load(); }
  // Device samples waiting (either side).
  size_t fill() const { return head.load() - tail.load(); }
  size_t target() const { return targetfill; }
  size_t period() const { return deviceperiod; }
  int deviceRate() const { return devicerate; }
  // The conversion's present rate: device samples a machine sample (machine side).
  double ratio() const { return nominal * stretch; }

 private:
  size_t samples(double ms) const { return size_t(ms * devicerate / 1000.0); }

  std::array<int16_t, CAPACITY> ring{};
  std::atomic<size_t> head{0}, tail{0};  // moved by push / by pull (and push's drop)
  std::atomic<bool> started{false};
  std::atomic<uint64_t> underrun{0}, took{0};
  bool everstarted = false;  // the device side's own

  // Set by start; the machine side's own after.
  int inrate = 44100;
  int devicerate = 48000;
  size_t deviceperiod = 240;
  size_t targetfill = 0, firstfill = 0, maxfill = 0;  // read by both sides, set before the device starts
  double nominal = 1;    // device samples a machine sample, by the rates
  double stretch = 1;    // the controller's correction
  double takenrecent = 0, pushedrecent = 0;  // the two counts, the older the less
  uint64_t takenbefore = 0;
  double error = 0;      // the fill's error, smoothed
  double phase = 0;      // where the next device sample falls, in machine samples since the last push
  int16_t last = 0;      // the last machine sample of the push before
};

}  // namespace pc
