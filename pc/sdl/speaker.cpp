#include "pc/sdl/speaker.h"

namespace pc {

bool Speaker::open(int rate, std::string& why) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
    return false;
  }
  audioup = true;
  SDL_AudioSpec want{}, have{};
  want.freq = DEVICE_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = Uint16(DEVICE_PERIOD);
  want.callback = callback;
  want.userdata = this;
  // SDL converts rate, format and period to what the device takes (asked to
  // let the period change, SDL 2.26's dummy sink writes past its buffer).
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    why = SDL_GetError();
    close();
    return false;
  }
  ring.start(rate, DEVICE_RATE, have.samples ? have.samples : DEVICE_PERIOD);
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void Speaker::close() {
  if (device) SDL_CloseAudioDevice(device);
  device = 0;
  if (audioup) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioup = false;
}

void Speaker::callback(void* self, Uint8* stream, int bytes) {
  static_cast<Speaker*>(self)->ring.pull(reinterpret_cast<int16_t*>(stream), size_t(bytes) / 2);
}

}  // namespace pc
