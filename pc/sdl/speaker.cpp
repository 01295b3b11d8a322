#include "pc/sdl/speaker.h"

#include <algorithm>
#include <cstring>

namespace pc {

bool Speaker::open(int rate, std::string& why) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
    return false;
  }
  audioup = true;
  SDL_AudioSpec want{}, have{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = Uint16(DEVICE_SAMPLES);
  want.callback = callback;
  want.userdata = this;
  // SDL converts to whatever the device takes.
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    why = SDL_GetError();
    close();
    return false;
  }
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void Speaker::close() {
  if (device) SDL_CloseAudioDevice(device);
  device = 0;
  if (audioup) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioup = false;
}

void Speaker::play(const int16_t* samples, size_t count) {
  size_t h = head.load(std::memory_order_relaxed);
  for (size_t i = 0; i < count; ++i) ring[(h + i) % CAPACITY] = samples[i];
  h += count;
  // Far ahead of the device (it stalled, or its clock is slower than the
  // machine's): the oldest sound goes, so the delay stays short. The
  // callback may take some meanwhile; it only ever moves the tail forward.
  size_t t = tail.load(std::memory_order_acquire);
  while (h - t > MAXFILL && !tail.compare_exchange_weak(t, h - PREFILL, std::memory_order_acq_rel)) {
  }
  head.store(h, std::memory_order_release);
}

void Speaker::callback(void* self, Uint8* stream, int bytes) {
  static_cast<Speaker*>(self)->fill(reinterpret_cast<int16_t*>(stream), size_t(bytes) / 2);
}

void Speaker::fill(int16_t* out, size_t count) {
  const size_t h = head.load(std::memory_order_acquire);
  size_t t = tail.load(std::memory_order_acquire);
  size_t have = h - t;
  if (!started.load()) {
    if (have < PREFILL) {
      std::memset(out, 0, count * 2);
      return;
    }
    started.store(true);
  }
  const size_t n = std::min(have, count);
  for (size_t i = 0; i < n; ++i) out[i] = ring[(t + i) % CAPACITY];
  if (n < count) {
    std::memset(out + n, 0, (count - n) * 2);
    underrun.fetch_add(1);
    started.store(false);  // gather a little ahead again
  }
  // Only moves forward; play may have dropped past it meanwhile.
  size_t expected = t;
  tail.compare_exchange_strong(expected, t + n, std::memory_order_acq_rel);
  taken.fetch_add(count);
}

}  // namespace pc
