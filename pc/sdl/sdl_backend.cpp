// The window backend: the monitor's picture in an SDL window, host keys as
// scancode set 1 bytes, the host mouse as the driver's mouse, and waits that
// sleep until the next host event.
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "pc/backend.h"
#include "pc/pc.h"
#include "pc/sdl/gamepads.h"
#include "pc/sdl/keys.h"
#include "pc/sdl/letterbox.h"
#include "pc/sdl/pacing.h"
#include "pc/sdl/presenter.h"
#include "pc/sdl/scaler.h"
#include "pc/sdl/speaker.h"
#include "pc/picture.h"
#include "pc/script.h"
#include "pc/vgafont.h"

namespace pc {
namespace {

constexpr int DEFAULT_SCALE = 3;  // 960 x 720

// Displays faster than the machine's 70.09 frames a second show every frame
// in step with their refresh; slower ones, 70 Hz among them, get one frame a
// refresh, the newest (see pace()).
constexpr int UNPACED_MIN_HZ = 71;

// CPU time a present may take before the automatic choice leaves the
// renderer for the window's surface (seconds): a GPU's presents cost a
// tenth of this, a software rasteriser's several times it.
constexpr double RENDERER_BUDGET = 1.0e-3;

// The shortest click the program is shown (timer clocks): more than two
// frames of the slowest mode (59.94 Hz). A program that looks at its button
// flag once a frame, as the toolkit does, would miss a press and release
// that both come between two looks, and a touchpad's tap or a quick hand
// sends them so.
constexpr uint64_t MIN_CLICK = TIMER_HZ / 25;

// How often host events are read at most while the machine waits (timer
// clocks): two milliseconds, a seventh of a frame (the programs look at
// their keys once a frame).
constexpr uint64_t PUMP_CLOCKS = TIMER_HZ / 500;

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

  bool open(const char* title, const WindowSettings& settings);

  bool realtime() const override { return true; }
  uint64_t hostClock() override;
  void waitUntil(uint64_t clock, InputSink& sink) override;
  void present(const Monitor& monitor) override;
  void close() override;
  bool audioOpen(int rate, std::string& why) override { return speaker.open(rate, why); }
  void audioPlay(const int16_t* samples, size_t count) override { speaker.play(samples, count); }
  uint64_t audioUnderruns() override { return speaker.underruns(); }
  double audioPlayed() override { return speaker.played(); }
  void changeWindow(const WindowSettings& wanted) override;

 private:
  void handle(const SDL_Event& event, InputSink& sink);
  void key(const SDL_KeyboardEvent& event, InputSink& sink);
  void releaseKeys(InputSink& sink);
  void mouseButton(int button, bool down, InputSink& sink);
  void sendHeldButtons(InputSink& sink, bool all);
  void openRenderer();
  void openInput();
  static bool gpuPresent();
  bool softwareRenderer();
  void useSurface();
  void toggleFullscreen();
  LetterBox box();
  void showSharp(const LetterBox& to);
  bool pace();
  void presentNow();
  void mouseAt(int x, int y, InputSink* sink);
  void updatePointer();
  bool changed(const Monitor& m) const;
  void remember(const Monitor& m);
  void show();
  void presentRenderer(const Monitor& monitor, int w, int h, bool readable);

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texturew = 0, textureh = 0;  // the picture's size
  Shown shown;
  WindowSettings settings;
  Gamepads gamepads;
  bool gamepadsup = false;
  bool padsclosing = false;  // gamepads were turned off: their held keys go up first
  bool padsreseat = false;   // the pad order changed: the controllers take their pads anew

  // Sharp scaling: the picture drawn here, then scaled to the window's box.
  std::vector<uint32_t> picture;
  std::vector<uint8_t> rowchanged;  // a flag for each row of the picture: it differs from the one shown
  SharpScaler scaler;
  SDL_Texture* sharp = nullptr;
  int sharpw = 0, sharph = 0;
  bool sharpdone = false;  // `sharp` holds the scaled `picture`

  // Presentation in step with the display (refresh below UNPACED_MIN_HZ).
  bool paced = false;
  uint64_t refresh = 0;          // the display's refresh period in timer clocks
  uint64_t presentedat = 0;      // host clock when the last present returned
  bool pending = false;          // a shown picture still waits for its present
  bool visible = false;          // the window is shown (after the first picture)
  SDL_Rect windowed{0, 0, 0, 0};  // the window's place before full screen

  // Without a renderer: the picture scaled into the window's surface. With
  // the automatic choice, the renderer's first presents are measured and the
  // surface taken over when they are dear (presenter.h).
  SurfacePresenter surfaces;
  PresentMeter meter;
  bool measuring = false;

  uint64_t start = 0, frequency = 1;
  uint64_t pumpedat = 0;  // host clock when host events were last read

  bool held[SDL_NUM_SCANCODES] = {};  // keys whose make code was sent
  uint8_t sent[SDL_NUM_SCANCODES] = {};  // the PC key each held host key sent
  bool swallowed[SDL_NUM_SCANCODES] = {};  // Enter of Alt+Enter, until it goes up
  int mousex = -1, mousey = -1;       // host pointer in window coordinates
  int lastpx = -1, lastpy = -1;       // its picture pixel, as last sent
  // Button events held back for MIN_CLICK, in their order; pressedat is when
  // each button's last press was (or will be) sent.
  struct ButtonEvent {
    uint64_t due;
    int button;
    bool down;
  };
  std::deque<ButtonEvent> buttonqueue;
  uint64_t pressedat[2] = {};
  // The picture changed size (a mode change, or the first picture): the
  // host pointer's place is sent again in the new picture's pixels, so the
  // driver knows it before the pointer next moves.
  bool resendmouse = false;
  bool pointerhidden = false;
  bool videoup = false;  // the SDL video subsystem is ours to quit
  Speaker speaker;
};

// SDL wakes its own wait for events by sending the window an event over a
// second connection. One sent as the window goes (the program ends) comes
// back as BadWindow when SDL closes that connection, and Xlib's default
// handler would then end the process with exit code 1 after a clean end.
// That error alone is let pass; every other goes to the handler that was
// there (Xlib's).
XErrorHandler earlierxhandler = nullptr;

int xError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return earlierxhandler ? earlierxhandler(display, error) : 0;
}

void keepXErrorsOfGoneWindows() {
  static bool set = false;
  if (set) return;
  set = true;
  earlierxhandler = XSetErrorHandler(xError);
}

bool SdlBackend::open(const char* title, const WindowSettings& wanted) {
  settings = wanted;
  // Ctrl+C in the terminal should stop the program as it does headless.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The window's class names the program (desktop entries match on it).
  if (!settings.windowclass.empty()) {
    setenv("SDL_VIDEO_X11_WMCLASS", settings.windowclass.c_str(), 1);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", settings.windowclass.c_str(), 1);
  }
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  const bool nodisplay = !set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
  // Before SDL's X11 driver starts: it puts back the handler it found when
  // it ends, which is when that error comes.
  keepXErrorsOfGoneWindows();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "cannot open a window: %s%s; set FUSEBRAT_DISPLAY=headless to run without one\n",
                 SDL_GetError(), nodisplay ? " (neither DISPLAY nor WAYLAND_DISPLAY is set)" : "");
    return false;
  }
  // Without a display SDL falls back to a driver without a screen: a window
  // nobody sees, waiting for keys nobody can press. Only asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!set("SDL_VIDEODRIVER") && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    std::fprintf(stderr, "cannot open a window: no display (video driver %s)%s; set FUSEBRAT_DISPLAY=headless "
                 "to run without one\n",
                 driver, nodisplay ? ", neither DISPLAY nor WAYLAND_DISPLAY is set" : "");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  videoup = true;
  SDL_Rect desk{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &desk) != 0) desk = SDL_Rect{0, 0, 0, 0};
  int w, h;
  openingSize(settings.scale < 1 ? DEFAULT_SCALE : settings.scale, desk.w, desk.h, &w, &h);
  // Hidden until the first picture: a program that ends before it shows
  // anything (a refused command line) opens no window.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
  if (settings.fullscreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Alt+Enter gives a window of the usual size, in the middle.
    windowed = SDL_Rect{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), w, h};
    // The screen's own size, so that the window covers it even where no
    // window manager makes it full screen.
    SDL_Rect screen;
    if (SDL_GetDisplayBounds(0, &screen) == 0) w = screen.w, h = screen.h;
  }
  window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, flags);
  // Without a GPU the renderer would be a software rasteriser: the surface
  // from the start, without loading the graphics driver to find that out.
  const bool straight = settings.presentation == Presentation::surface ||
                        (settings.presentation == Presentation::automatic && !gpuPresent());
  if (window && straight && surfaces.open(window)) {
    measuring = false;
    openInput();
    return true;
  }
  if (window) openRenderer();
  if (!renderer) {
    std::fprintf(stderr, "cannot open a window (video driver %s): %s; set FUSEBRAT_DISPLAY=headless to run without one\n",
                 SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none", SDL_GetError());
    close();
    return false;
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (settings.presentation == Presentation::surface) useSurface();
  measuring = settings.presentation == Presentation::automatic;
  // A renderer that says it rasterises in software: the surface at once.
  if (measuring && softwareRenderer()) {
    measuring = false;
    useSurface();
  }
  openInput();
  return true;
}

// The rest of opening, whichever way the picture goes.
void SdlBackend::openInput() {
  int w, h;
  SDL_GetWindowSize(window, &w, &h);
  SDL_SetWindowMinimumSize(window, std::min(MIN_WINDOW_W, w), std::min(MIN_WINDOW_H, h));
  // Keys are read as scancodes; no text input or on-screen keyboard.
  SDL_StopTextInput();
  start = SDL_GetPerformanceCounter();
  frequency = std::max<uint64_t>(SDL_GetPerformanceFrequency(), 1);
  // Without pads the game plays on: they are a comfort, not a need.
  if (settings.gamepads) {
    gamepadsup = gamepads.open(settings.pads, settings.padorder);
    if (!gamepadsup) std::fprintf(stderr, "fusebrat: no gamepads: %s\n", SDL_GetError());
  }
}

// Whether the machine has a GPU the window system could render with: a
// DRM render node (Linux's /dev/dri/renderD128 on). A remote display
// (DISPLAY with a host) may have one where this machine has none: there the
// renderer is tried and measured.
bool SdlBackend::gpuPresent() {
  const char* display = std::getenv("DISPLAY");
  if (display && *display && display[0] != ':') return true;
  for (int node = 128; node < 136; ++node) {
    const std::string path = "/dev/dri/renderD" + std::to_string(node);
    if (access(path.c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

// SDL's own software renderer, or an OpenGL one whose driver names a
// software rasteriser (Mesa's llvmpipe, softpipe, swrast).
bool SdlBackend::softwareRenderer() {
  SDL_RendererInfo info;
  if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  const auto glGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned GL_RENDERER = 0x1F01;
  const unsigned char* name = glGetString ? glGetString(GL_RENDERER) : nullptr;
  if (!name) return false;
  const std::string text(reinterpret_cast<const char*>(name));
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (text.find(soft) != std::string::npos) return true;
  return false;
}

// Vsync wherever the display's rate is known. A display that keeps up with
// the machine's 70.09 frames a second presents every frame; slower ones get
// one present a refresh (pace): presenting every frame would hold the
// machine to the display's rate.
void SdlBackend::openRenderer() {
  SDL_DisplayMode mode;
  const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
  const int hz = SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
  const Uint32 vsync = hz > 0 ? SDL_RENDERER_PRESENTVSYNC : 0;
  renderer = SDL_CreateRenderer(window, -1, vsync);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_RendererInfo info;
  const bool synced = renderer && SDL_GetRendererInfo(renderer, &info) == 0 &&
                      (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  paced = synced && hz < UNPACED_MIN_HZ;
  refresh = hz > 0 ? TIMER_HZ / uint64_t(hz) : 0;
}

// The surface instead of the renderer; the renderer stays when the surface
// cannot be used.
void SdlBackend::useSurface() {
  if (sharp) SDL_DestroyTexture(sharp);
  if (texture) SDL_DestroyTexture(texture);
  sharp = texture = nullptr;
  SDL_DestroyRenderer(renderer);
  renderer = nullptr;
  if (!surfaces.open(window)) {
    openRenderer();
    return;
  }
  paced = false;
  shown.valid = false;
  sharpdone = false;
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
  if (padsclosing) {
    padsclosing = false;
    gamepads.releaseAll(sink);
    gamepads.close();
    gamepadsup = false;
  }
  if (padsreseat) {
    padsreseat = false;
    if (gamepadsup) gamepads.reseat(sink);
  }
  // The machine waits many times a frame, mostly for less than a
  // millisecond (its timer, the retrace, the sound card). Reading the window
  // system's events is a round of system calls: they are read at most every
  // PUMP_CLOCKS, and a short wait right after a read sleeps to its time.
  SDL_Event event;
  for (;;) {
    sendHeldButtons(sink, false);
    uint64_t now = hostClock();
    const bool read = now - pumpedat >= PUMP_CLOCKS || pending;
    bool got = false;
    if (read) {
      got = SDL_PollEvent(&event);
      pumpedat = now;
    }
    if (!got) {
      if (pending && pace()) presentNow();
      now = hostClock();
      if (now >= clock) return;
      // A picture waiting for its present wakes the wait at its time, and so
      // does a release held back.
      if (pending) clock = std::min(clock, presentTime(now, presentedat, refresh));
      if (!buttonqueue.empty()) clock = std::min(clock, std::max(now + 1, buttonqueue.front().due));
      const uint64_t left = std::min<uint64_t>(clock - now, TIMER_HZ);
      if (left < 2 * PUMP_CLOCKS && !read) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(left * 1000000000 / TIMER_HZ));
        return;
      }
      // Round up, so that the wait never ends before `clock`; at most a second
      // at a time.
      const int ms = int((left * 1000 + TIMER_HZ - 1) / TIMER_HZ);
      got = SDL_WaitEventTimeout(&event, ms);
      pumpedat = hostClock();
    }
    if (got) {
      do handle(event, sink);
      while (window && SDL_PollEvent(&event));
      return;
    }
  }
}

void SdlBackend::handle(const SDL_Event& event, InputSink& sink) {
  if (gamepadsup && gamepads.handle(event, sink)) return;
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
      if (button >= 0) mouseButton(button, event.type == SDL_MOUSEBUTTONDOWN, sink);
      break;
    }
    case SDL_MOUSEWHEEL: {
      // SDL's y is + away from the user; a flipped wheel reports it the other way.
      const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? event.wheel.y : -event.wheel.y;
      if (notches) sink.mouseWheel(notches);
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
          surfaces.exposed();
          show();
          updatePointer();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // The keyboard goes elsewhere: the program must not see keys stuck down.
          releaseKeys(sink);
          sendHeldButtons(sink, true);
          if (gamepadsup) gamepads.releaseAll(sink);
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
      // The textures are gone with the device: make them again at the next frame.
      if (texture) SDL_DestroyTexture(texture);
      if (sharp) SDL_DestroyTexture(sharp);
      texture = nullptr, sharp = nullptr;
      shown.valid = false;
      break;
    case SDL_RENDER_TARGETS_RESET:
      shown.valid = false;
      sharpdone = false;
      break;
    default:
      break;
  }
}

void SdlBackend::key(const SDL_KeyboardEvent& event, InputSink& sink) {
  const SDL_Scancode code = event.keysym.scancode;
  if (code < 0 || code >= SDL_NUM_SCANCODES) return;
  const bool down = event.type == SDL_KEYDOWN;
  // Alt+Enter is the window's own: the Enter never reaches the program.
  if (down && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) &&
      (event.keysym.mod & KMOD_ALT) && !held[code]) {
    if (!event.repeat) toggleFullscreen();
    swallowed[code] = true;
    return;
  }
  if (swallowed[code]) {
    if (!down) swallowed[code] = false;
    return;
  }
  // A release without a press the program saw (the key went down before the
  // window had the keyboard) sends nothing.
  if (!down && !held[code]) return;
  held[code] = down;
  uint8_t bytes[KEY_MAXBYTES];
  int n;
  if (const uint8_t pckey = keyCode(code)) {
    // The settings file may give the key at this place another PC key.
    if (down) sent[code] = settings.keymap[pckey];
    if (!sent[code]) return;
    uint8_t two[2];
    n = scancodeBytes(sent[code], down, two);
    std::copy(two, two + n, bytes);
  } else {
    n = keyBytes(code, down, (event.keysym.mod & KMOD_CTRL) != 0, bytes);
  }
  for (int i = 0; i < n; i++) sink.keyByte(bytes[i]);
}

void SdlBackend::releaseKeys(InputSink& sink) {
  for (int code = 0; code < SDL_NUM_SCANCODES; code++) {
    if (!held[code]) continue;
    held[code] = false;
    uint8_t bytes[KEY_MAXBYTES];
    int n;
    if (keyCode(SDL_Scancode(code))) {
      uint8_t two[2];
      n = sent[code] ? scancodeBytes(sent[code], false, two) : 0;
      std::copy(two, two + n, bytes);
    } else {
      n = keyBytes(SDL_Scancode(code), false, false, bytes);
    }
    for (int i = 0; i < n; i++) sink.keyByte(bytes[i]);
  }
}

// A release that comes sooner than MIN_CLICK after its press waits, and the
// button events after it wait behind it, so that their order stays.
void SdlBackend::mouseButton(int button, bool down, InputSink& sink) {
  const uint64_t now = hostClock();
  uint64_t due = buttonqueue.empty() ? now : std::max(now, buttonqueue.back().due);
  if (down) pressedat[button] = due;
  else due = std::max(due, pressedat[button] + MIN_CLICK);
  if (buttonqueue.empty() && due <= now) {
    sink.mouseButton(button, down);
    return;
  }
  // A clicking machine must not leave the buttons ever further behind.
  if (buttonqueue.size() >= 64) sendHeldButtons(sink, true);
  buttonqueue.push_back({due, button, down});
}

// Sends the waiting button events whose time has come (all of them with `all`).
void SdlBackend::sendHeldButtons(InputSink& sink, bool all) {
  if (buttonqueue.empty()) return;
  const uint64_t now = hostClock();
  while (!buttonqueue.empty() && (all || buttonqueue.front().due <= now)) {
    sink.mouseButton(buttonqueue.front().button, buttonqueue.front().down);
    buttonqueue.pop_front();
  }
}

// Full screen is asked of the window manager, and the window also covers the
// screen itself, so that it fills the screen where no window manager does it
// either; back in a window it gets its size and place again.
void SdlBackend::toggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  if (!full) {
    SDL_Rect screen;
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &screen) != 0) return;
    SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
    SDL_GetWindowSize(window, &windowed.w, &windowed.h);
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, screen.x, screen.y);
    SDL_SetWindowSize(window, screen.w, screen.h);
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowBordered(window, SDL_TRUE);
    if (windowed.w > 0) {
      SDL_SetWindowSize(window, windowed.w, windowed.h);
      SDL_SetWindowPosition(window, windowed.x, windowed.y);
    }
  }
  show();
}

// New settings from the program: the keys and pads at once, the scaling
// from the next picture, full screen and the size as the window can.
void SdlBackend::changeWindow(const WindowSettings& wanted) {
  const WindowSettings was = settings;
  settings.keymap = wanted.keymap;
  settings.pads = wanted.pads;
  settings.scaling = wanted.scaling;
  settings.gamepads = wanted.gamepads;
  settings.scale = wanted.scale;
  settings.fullscreen = wanted.fullscreen;
  settings.padorder = wanted.padorder;
  if (!window) return;
  if (wanted.gamepads && !gamepadsup) {
    gamepadsup = gamepads.open(settings.pads, settings.padorder);
    if (!gamepadsup) std::fprintf(stderr, "fusebrat: no gamepads: %s\n", SDL_GetError());
  } else if (wanted.gamepads && gamepadsup) {
    gamepads.open(settings.pads, settings.padorder);  // the new maps and order
    if (wanted.padorder != was.padorder) padsreseat = true;
  } else if (!wanted.gamepads && gamepadsup) {
    padsclosing = true;
  }
  const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  if (wanted.fullscreen != full) toggleFullscreen();
  if (!wanted.fullscreen && wanted.scale != was.scale) {
    SDL_Rect desk{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &desk) != 0) desk = SDL_Rect{0, 0, 0, 0};
    int w, h;
    openingSize(wanted.scale < 1 ? DEFAULT_SCALE : wanted.scale, desk.w, desk.h, &w, &h);
    SDL_SetWindowSize(window, w, h);
  }
  sharpdone = false;
  if (visible) show();
}

LetterBox SdlBackend::box() {
  int w, h;
  if (surfaces.active())
    SDL_GetWindowSize(window, &w, &h);
  else
    SDL_GetRendererOutputSize(renderer, &w, &h);
  return pictureBox(settings.scaling, w, h, texturew, textureh);
}

void SdlBackend::mouseAt(int x, int y, InputSink* sink) {
  mousex = x, mousey = y;
  updatePointer();
  if (!sink || texturew <= 0) return;
  int w, h;
  SDL_GetWindowSize(window, &w, &h);
  int px, py;
  pictureAt(pictureBox(settings.scaling, w, h, texturew, textureh), texturew, textureh, x, y, &px, &py);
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
    hide = pictureAt(pictureBox(settings.scaling, w, h, texturew, textureh), texturew, textureh, mousex,
                     mousey, &px, &py);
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
  if (!renderer && !surfaces.active()) return;
  int w, h;
  pictureSize(monitor, &w, &h);
  if (w <= 0 || h <= 0) return;
  const bool readable = monitor.kind == Monitor::Kind::text ? monitor.cells != nullptr
                                                            : monitor.pixels && monitor.dac;
  if (surfaces.active()) {
    if (w != texturew || h != textureh) {
      texturew = w, textureh = h;
      shown.valid = false;
      lastpx = lastpy = -1;
      resendmouse = true;
    } else if (readable && monitor.nbands == 0 && !changed(monitor)) {
      return;
    }
    updatePointer();
    if (settings.scaling == Scaling::sharp && monitor.kind == Monitor::Kind::graphics && readable &&
        monitor.nbands == 0) {
      // Scaled from the monitor's own pixels; only the rows that changed,
      // when the last picture was drawn so through the same DAC.
      const bool rows = shown.valid && shown.kind == Monitor::Kind::graphics && shown.width == w &&
                        shown.height == h && std::memcmp(monitor.dac, shown.dac, sizeof shown.dac) == 0;
      rowchanged.assign(size_t(h), 1);
      if (rows)
        for (int y = 0; y < h; y++)
          rowchanged[size_t(y)] =
              std::memcmp(monitor.pixels + y * monitor.pitch, shown.pixels.data() + size_t(y) * w, size_t(w)) != 0;
      surfaces.drawIndexed(monitor.pixels, monitor.pitch, monitor.dac, w, h, rows ? rowchanged.data() : nullptr);
    } else {
      picture.resize(size_t(w) * h);
      drawPicture(monitor, vgafont, picture.data(), w);
      surfaces.draw(picture.data(), w, h, settings.scaling);
    }
    if (readable && monitor.nbands == 0) remember(monitor);
    else shown.valid = false;
    show();
    return;
  }
  if (measuring) meter.begin();
  presentRenderer(monitor, w, h, readable);
  if (measuring) {
    meter.end();
    // Dear presents (a software rasteriser): the surface from now on.
    if (meter.done()) {
      measuring = false;
      if (meter.perPresent() > RENDERER_BUDGET) {
        useSurface();
        if (surfaces.active()) present(monitor);
      }
    }
  }
}

void SdlBackend::presentRenderer(const Monitor& monitor, int w, int h, bool readable) {
  if (!texture || w != texturew || h != textureh) {
    if (texture) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture) return;
    texturew = w, textureh = h;
    shown.valid = false;
    lastpx = lastpy = -1;
    resendmouse = true;
  } else if (readable && monitor.nbands == 0 && !changed(monitor)) {
    return;
  }
  updatePointer();
  if (settings.scaling == Scaling::sharp) {
    picture.resize(size_t(w) * h);
    drawPicture(monitor, vgafont, picture.data(), w);
    sharpdone = false;
  } else {
    void* pixels;
    int pitch;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
    drawPicture(monitor, vgafont, static_cast<uint32_t*>(pixels), pitch / 4);
    SDL_UnlockTexture(texture);
  }
  // A picture of DAC bands is drawn afresh, and so is the one after it.
  if (readable && monitor.nbands == 0) remember(monitor);
  else shown.valid = false;
  show();
}

void SdlBackend::show() {
  if (surfaces.active()) {
    surfaces.refresh();
    if (!visible) {
      SDL_ShowWindow(window);
      visible = true;
    }
    presentNow();
    return;
  }
  if (!renderer) return;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (texture) {
    const LetterBox to = box();
    if (settings.scaling == Scaling::sharp) {
      showSharp(to);
    } else {
      const SDL_Rect rect{to.x, to.y, to.w, to.h};
      SDL_RenderCopy(renderer, texture, nullptr, &rect);
    }
  }
  if (!visible) {
    SDL_ShowWindow(window);
    visible = true;
  }
  pending = true;
  if (pace()) presentNow();
}

// The picture scaled on the processor into a texture of the box's size, then
// copied into the box; scaled again only when the picture or the box changes.
// Along a side the box holds a whole number of times, the renderer's plain
// nearest-pixel copy gives the same result for less: the texture keeps the
// picture's own size there (mode 13h in 960 x 720 is scaled here down its
// columns only, to 320 x 720).
void SdlBackend::showSharp(const LetterBox& to) {
  if (to.w <= 0 || to.h <= 0 || picture.size() != size_t(texturew) * textureh) return;
  const int w = to.w % texturew == 0 ? texturew : to.w, h = to.h % textureh == 0 ? textureh : to.h;
  if (!sharp || sharpw != w || sharph != h) {
    if (sharp) SDL_DestroyTexture(sharp);
    sharp = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!sharp) return;
    sharpw = w, sharph = h;
    sharpdone = false;
  }
  if (!sharpdone) {
    void* pixels;
    int pitch;
    if (SDL_LockTexture(sharp, nullptr, &pixels, &pitch) != 0) return;
    scaler.scale(picture.data(), texturew, textureh, texturew, static_cast<uint32_t*>(pixels), w, h, pitch / 4);
    SDL_UnlockTexture(sharp);
    sharpdone = true;
  }
  const SDL_Rect rect{to.x, to.y, to.w, to.h};
  SDL_RenderCopy(renderer, sharp, nullptr, &rect);
}

// May the drawn picture be presented now? Always, unless presents are paced
// to a display slower than the machine: then one a refresh, a little before
// the next one is due, so that the present waits little for it.
bool SdlBackend::pace() {
  if (!paced) return true;
  return presentDue(hostClock(), presentedat, refresh);
}

void SdlBackend::presentNow() {
  if (surfaces.active()) {
    surfaces.present();
  } else {
    if (measuring) meter.begin();
    SDL_RenderPresent(renderer);
    if (measuring) {
      meter.end();
      meter.presented();
    }
  }
  pending = false;
  presentedat = hostClock();
}

void SdlBackend::close() {
  speaker.close();
  surfaces.close();
  if (gamepadsup) gamepads.close();
  gamepadsup = false;
  if (sharp) SDL_DestroyTexture(sharp);
  sharp = nullptr;
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  texture = nullptr, renderer = nullptr, window = nullptr;
  if (videoup) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoup = false;
}

}  // namespace

// The module's one entry point (pc/window.cpp loads it): the backend, or
// null with a message on standard error when no window can be opened.
extern "C" __attribute__((visibility("default"))) Backend* fusebrat_openWindow(const char* title,
                                                                              const WindowSettings* settings) {
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->open(title, *settings)) return nullptr;
  return backend.release();
}

}  // namespace pc
