// The window backend: the monitor's picture in an SDL window, host keys as
// scancode set 1 bytes, the host mouse as the driver's mouse, and waits that
// sleep until the next host event.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/backend.h"
#include "pc/pc.h"
#include "pc/sdl/keys.h"
#include "pc/sdl/letterbox.h"
#include "pc/picture.h"
#include "pc/vgafont.h"

namespace pc {
namespace {

constexpr int DEFAULT_SCALE = 3;  // 960 x 720

// What was last drawn into the texture, so that an unchanged frame costs a
// comparison instead of a redraw.
struct Shown {
  bool valid = false;
  Monitor::Kind kind = Monitor::Kind::text;
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // graphics: width x height, packed
  uint8_t dac[256 * 3] = {};
  uint8_t cells[TEXT_COLUMNS * TEXT_ROWS * 2] = {};
  int cursorcolumn = 0, cursorrow = 0, cursorstart = 0, cursorend = 0;
  bool cursorlit = false, charlit = false, brightbackgrounds = false;
};

class SdlBackend final : public Backend {
 public:
  ~SdlBackend() override { close(); }

  bool open(const char* title, int scale, bool fullscreen);

  bool realtime() const override { return true; }
  uint64_t hostClock() override;
  void waitUntil(uint64_t clock, InputSink& sink) override;
  void present(const Monitor& monitor) override;
  void close() override;

 private:
  void handle(const SDL_Event& event, InputSink& sink);
  void key(const SDL_KeyboardEvent& event, InputSink& sink);
  void releaseKeys(InputSink& sink);
  void mouseAt(int x, int y, InputSink* sink);
  void updatePointer();
  bool changed(const Monitor& m) const;
  void remember(const Monitor& m);
  void show();

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texturew = 0, textureh = 0;
  Shown shown;

  uint64_t start = 0, frequency = 1;

  bool held[SDL_NUM_SCANCODES] = {};  // keys whose make code was sent
  int mousex = -1, mousey = -1;       // host pointer in window coordinates
  int lastpx = -1, lastpy = -1;       // its picture pixel, as last sent
  // The picture changed size (a mode change, or the first picture): the
  // host pointer's place is sent again in the new picture's pixels, so the
  // driver knows it before the pointer next moves.
  bool resendmouse = false;
  bool pointerhidden = false;
  bool videoup = false;  // the SDL video subsystem is ours to quit
};

bool SdlBackend::open(const char* title, int scale, bool fullscreen) {
  // Ctrl+C in the terminal should stop the program as it does headless.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const bool nodisplay = !std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") &&
                           !std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "cannot open a window: %s%s; set FUSEBRAT_DISPLAY=headless to run without one\n",
                 SDL_GetError(), nodisplay ? " (neither DISPLAY nor WAYLAND_DISPLAY is set)" : "");
    return false;
  }
  videoup = true;
  if (scale < 1) scale = DEFAULT_SCALE;
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  int w = 320 * scale, h = 240 * scale;
  if (fullscreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // The screen's own size, so that the window covers it even where no
    // window manager makes it full screen.
    SDL_Rect screen;
    if (SDL_GetDisplayBounds(0, &screen) == 0) w = screen.w, h = screen.h;
  }
  window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, flags);
  if (window) {
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer) {
    std::fprintf(stderr, "cannot open a window (video driver %s): %s; set FUSEBRAT_DISPLAY=headless to run without one\n",
                 SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none", SDL_GetError());
    close();
    return false;
  }
  SDL_SetWindowMinimumSize(window, 320, 240);
  // Keys are read as scancodes; no text input or on-screen keyboard.
  SDL_StopTextInput();
  start = SDL_GetPerformanceCounter();
  frequency = std::max<uint64_t>(SDL_GetPerformanceFrequency(), 1);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  return true;
}

uint64_t SdlBackend::hostClock() {
  const uint64_t t = SDL_GetPerformanceCounter() - start;
  return t / frequency * TIMER_HZ + t % frequency * TIMER_HZ / frequency;
}

void SdlBackend::waitUntil(uint64_t clock, InputSink& sink) {
  if (!window) return;
  if (resendmouse) {
    resendmouse = false;
    // The pointer may have come over the window before any picture was
    // shown (its motion then had no picture to be placed in).
    if (mousex < 0 && SDL_GetMouseFocus() == window) SDL_GetMouseState(&mousex, &mousey);
    if (mousex >= 0) mouseAt(mousex, mousey, &sink);
  }
  SDL_Event event;
  for (;;) {
    bool got = SDL_PollEvent(&event);
    if (!got) {
      const uint64_t now = hostClock();
      if (now >= clock) return;
      // Round up, so that the wait never ends before `clock`; at most a second
      // at a time.
      const uint64_t left = std::min<uint64_t>(clock - now, TIMER_HZ);
      const int ms = int((left * 1000 + TIMER_HZ - 1) / TIMER_HZ);
      got = SDL_WaitEventTimeout(&event, ms);
    }
    if (got) {
      do handle(event, sink);
      while (window && SDL_PollEvent(&event));
      return;
    }
  }
}

void SdlBackend::handle(const SDL_Event& event, InputSink& sink) {
  switch (event.type) {
    case SDL_QUIT:
      sink.quit();
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(event.key, sink);
      break;
    case SDL_MOUSEMOTION:
      mouseAt(event.motion.x, event.motion.y, &sink);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      mouseAt(event.button.x, event.button.y, &sink);
      const int button = event.button.button == SDL_BUTTON_LEFT    ? 0
                         : event.button.button == SDL_BUTTON_RIGHT ? 1
                                                                   : -1;
      if (button >= 0) sink.mouseButton(button, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
          show();
          updatePointer();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // The keyboard goes elsewhere: the program must not see keys stuck down.
          releaseKeys(sink);
          break;
        case SDL_WINDOWEVENT_LEAVE:
          mousex = mousey = -1;
          updatePointer();
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      // The texture is gone with the device: make it again at the next frame.
      if (texture) SDL_DestroyTexture(texture);
      texture = nullptr;
      shown.valid = false;
      break;
    case SDL_RENDER_TARGETS_RESET:
      shown.valid = false;
      break;
    default:
      break;
  }
}

void SdlBackend::key(const SDL_KeyboardEvent& event, InputSink& sink) {
  const SDL_Scancode code = event.keysym.scancode;
  if (code < 0 || code >= SDL_NUM_SCANCODES) return;
  const bool down = event.type == SDL_KEYDOWN;
  // A release without a press the program saw (the key went down before the
  // window had the keyboard) sends nothing.
  if (!down && !held[code]) return;
  held[code] = down;
  uint8_t bytes[KEY_MAXBYTES];
  const int n = keyBytes(code, down, (event.keysym.mod & KMOD_CTRL) != 0, bytes);
  for (int i = 0; i < n; i++) sink.keyByte(bytes[i]);
}

void SdlBackend::releaseKeys(InputSink& sink) {
  for (int code = 0; code < SDL_NUM_SCANCODES; code++) {
    if (!held[code]) continue;
    held[code] = false;
    uint8_t bytes[KEY_MAXBYTES];
    const int n = keyBytes(SDL_Scancode(code), false, false, bytes);
    for (int i = 0; i < n; i++) sink.keyByte(bytes[i]);
  }
}

void SdlBackend::mouseAt(int x, int y, InputSink* sink) {
  mousex = x, mousey = y;
  updatePointer();
  if (!sink || texturew <= 0) return;
  int w, h;
  SDL_GetWindowSize(window, &w, &h);
  int px, py;
  pictureAt(letterbox(w, h), texturew, textureh, x, y, &px, &py);
  if (px == lastpx && py == lastpy) return;
  lastpx = px, lastpy = py;
  sink->mouseTo(px, py);
}

void SdlBackend::updatePointer() {
  // Over the picture the program's own pointer (if any) is the one to see.
  bool hide = false;
  if (window && texturew > 0 && mousex >= 0) {
    int w, h, px, py;
    SDL_GetWindowSize(window, &w, &h);
    hide = pictureAt(letterbox(w, h), texturew, textureh, mousex, mousey, &px, &py);
  }
  if (hide != pointerhidden) {
    SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
    pointerhidden = hide;
  }
}

bool SdlBackend::changed(const Monitor& m) const {
  if (!shown.valid || m.kind != shown.kind) return true;
  if (m.kind == Monitor::Kind::text) {
    const bool cursorlit = m.cursorvisible && cursorPhase(m.frame);
    const bool charlit = !m.brightbackgrounds && charPhase(m.frame);
    return std::memcmp(m.cells, shown.cells, sizeof shown.cells) != 0 ||
           cursorlit != shown.cursorlit || charlit != shown.charlit ||
           m.brightbackgrounds != shown.brightbackgrounds ||
           (cursorlit && (m.cursorcolumn != shown.cursorcolumn || m.cursorrow != shown.cursorrow ||
                          m.cursorstart != shown.cursorstart || m.cursorend != shown.cursorend));
  }
  if (m.width != shown.width || m.height != shown.height ||
      std::memcmp(m.dac, shown.dac, sizeof shown.dac) != 0)
    return true;
  for (int y = 0; y < m.height; y++) {
    if (std::memcmp(m.pixels + y * m.pitch, shown.pixels.data() + y * m.width, m.width) != 0)
      return true;
  }
  return false;
}

void SdlBackend::remember(const Monitor& m) {
  shown.valid = true;
  shown.kind = m.kind;
  shown.width = m.width, shown.height = m.height;
  if (m.kind == Monitor::Kind::text) {
    std::memcpy(shown.cells, m.cells, sizeof shown.cells);
    shown.cursorlit = m.cursorvisible && cursorPhase(m.frame);
    shown.charlit = !m.brightbackgrounds && charPhase(m.frame);
    shown.brightbackgrounds = m.brightbackgrounds;
    shown.cursorcolumn = m.cursorcolumn, shown.cursorrow = m.cursorrow;
    shown.cursorstart = m.cursorstart, shown.cursorend = m.cursorend;
  } else {
    std::memcpy(shown.dac, m.dac, sizeof shown.dac);
    shown.pixels.resize(size_t(m.width) * m.height);
    for (int y = 0; y < m.height; y++)
      std::memcpy(shown.pixels.data() + y * m.width, m.pixels + y * m.pitch, m.width);
  }
}

void SdlBackend::present(const Monitor& monitor) {
  if (!renderer) return;
  int w, h;
  pictureSize(monitor, &w, &h);
  if (w <= 0 || h <= 0) return;
  const bool readable = monitor.kind == Monitor::Kind::text ? monitor.cells != nullptr
                                                            : monitor.pixels && monitor.dac;
  if (!texture || w != texturew || h != textureh) {
    if (texture) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture) return;
    texturew = w, textureh = h;
    shown.valid = false;
    lastpx = lastpy = -1;
    resendmouse = true;
  } else if (readable && !changed(monitor)) {
    return;
  }
  updatePointer();
  void* pixels;
  int pitch;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
  drawPicture(monitor, vgafont, static_cast<uint32_t*>(pixels), pitch / 4);
  SDL_UnlockTexture(texture);
  if (readable) remember(monitor);
  else shown.valid = false;
  show();
}

void SdlBackend::show() {
  if (!renderer) return;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (texture) {
    int w, h;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    const LetterBox box = letterbox(w, h);
    const SDL_Rect to{box.x, box.y, box.w, box.h};
    SDL_RenderCopy(renderer, texture, nullptr, &to);
  }
  SDL_RenderPresent(renderer);
}

void SdlBackend::close() {
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  texture = nullptr, renderer = nullptr, window = nullptr;
  if (videoup) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoup = false;
}

}  // namespace

std::unique_ptr<Backend> makeSdlBackend(const char* title, int scale, bool fullscreen) {
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->open(title, scale, fullscreen)) return nullptr;
  return backend;
}

}  // namespace pc
