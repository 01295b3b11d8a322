// The window's speaker: SDL audio fed from a ring that the machine fills as
// its clock moves. The ring holds a little sound ahead (PREFILL) so that the
// machine's pushes, every few milliseconds, keep ahead of the device; with
// the device's own buffer that is under 30 ms from a write by the program to
// the speaker.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

class Speaker {
 public:
  static constexpr size_t DEVICE_SAMPLES = 512;  // the device's buffer
  static constexpr size_t PREFILL = 512;         // sound held ahead before playing starts again
  // The first start waits for more: a program loads its files meanwhile,
  // while the machine's clock stands; the fill comes down to TARGET after.
  static constexpr size_t FIRSTFILL = 2048;
  static constexpr size_t MAXFILL = 4096;        // beyond this the oldest sound is dropped
  static constexpr size_t CAPACITY = 8192;
  static constexpr double MAXSTRETCH = 0.08;

  ~Speaker() { close(); }
  bool open(int rate, std::string& why);
  void play(const int16_t* samples, size_t count);
  void close();
  // Times the device wanted sound the ring did not have (after playing began).
  uint64_t underruns() const { return underrun.load(); }
  // Samples the device has taken since it opened (tests).
  uint64_t consumed() const { return taken.load(); }

 private:
  static void callback(void* self, Uint8* stream, int bytes);
  void fill(int16_t* out, size_t count);

  SDL_AudioDeviceID device = 0;
  bool audioup = false;
  std::array<int16_t, CAPACITY> ring{};
  std::atomic<size_t> head{0}, tail{0};  // written by play / by the callback
  std::atomic<bool> started{false};
  bool everstarted = false;  // the callback's own
  std::atomic<uint64_t> underrun{0}, taken{0};
  double phase = 0;   // where the next sample is taken, in the samples of play (machine thread)
  int16_t last = 0;
};

}  // namespace pc
