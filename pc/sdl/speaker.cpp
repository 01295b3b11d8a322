#include "pc/sdl/speaker.h"

#include <algorithm>
#include <cmath>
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
  if (count == 0) return;
  size_t h = head.load(std::memory_order_relaxed);
  // The device's clock is not the machine's: a little faster or slower, or,
  // with SDL's disk and dummy sinks, some per cent. The sound is stretched or
  // squeezed (by at most MAXSTRETCH) toward a fill of TARGET.
  const double fill = double(h - tail.load(std::memory_order_acquire));
  const double target = double(PREFILL + DEVICE_SAMPLES);
  const double ratio = std::clamp(1.0 + 0.2 * (target - fill) / target, 1.0 - MAXSTRETCH, 1.0 + MAXSTRETCH);
  const double step = 1.0 / ratio;
  // Position 0 is the last sample of the call before, k the samples[k - 1].
  auto at = [&](size_t k) { return k == 0 ? double(last) : double(samples[k - 1]); };
  size_t n = 0;
  for (; phase < double(count); phase += step, ++n) {
    const size_t i = size_t(phase);
    const double a = at(i), b = at(i + 1);
    ring[(h + n) % CAPACITY] = int16_t(std::lround(a + (b - a) * (phase - double(i))));
  }
  phase -= double(count);
  last = samples[count - 1];
  h += n;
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
    if (have < (everstarted ? PREFILL : FIRSTFILL)) {
      std::memset(out, 0, count * 2);
      return;
    }
    started.store(true);
    everstarted = true;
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
