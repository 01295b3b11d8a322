// The window's speaker: SDL audio fed from a SoundRing that the machine
// fills as its clock moves. The device is asked for 48000 Hz in periods of
// 240 samples (5 ms); what it gives is what the ring converts to.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/sdl/soundring.h"

namespace pc {

class Speaker {
 public:
  static constexpr int DEVICE_RATE = 48000;
  static constexpr size_t DEVICE_PERIOD = 240;

  ~Speaker() { close(); }
  bool open(int rate, std::string& why);
  void play(const int16_t* samples, size_t count) {
    if (device) ring.push(samples, count);
  }
  void close();
  uint64_t underruns() const { return ring.underruns(); }
  // Seconds the device has played since it opened.
  double played() const { return double(ring.taken()) / ring.deviceRate(); }

 private:
  static void callback(void* self, Uint8* stream, int bytes);

  SDL_AudioDeviceID device = 0;
  bool audioup = false;
  SoundRing ring;
};

}  // namespace pc
