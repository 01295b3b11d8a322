// What the emulated PC needs of the host: a way to show the monitor's picture,
// a host clock, and a way to wait for host events. The SDL backend shows a
// window; the headless one has no window and no real time.
#pragma once

#include <array>
#include <cstdint>
#include <cstddef>
#include <memory>
#include <string>

namespace pc {

// A DAC change while a frame was scanned: the rows above `row` (from the
// previous band's row on) were shown through `dac`, the DAC as it was before
// the change.
struct DacBand {
  int row = 0;
  uint8_t dac[256 * 3] = {};
};

// What the monitor shows at one vertical retrace.
struct Monitor {
  enum class Kind { text, graphics };
  Kind kind = Kind::text;
  uint64_t frame = 0;  // displayed frames since boot

  // Graphics modes: width x height bytes, `pitch` bytes a row, shown through `dac`.
  int width = 0, height = 0, pitch = 0;
  const uint8_t* pixels = nullptr;
  const uint8_t* dac = nullptr;  // 256 x (red, green, blue), 6 bits each
  // The DAC changes of the frame, by row; rows from the last band's row on
  // (all rows when there is none) show through `dac`.
  const DacBand* bands = nullptr;
  int nbands = 0;

  // Text mode: 80 x 25 cells of (character, attribute).
  const uint8_t* cells = nullptr;
  int cursorcolumn = 0, cursorrow = 0;
  int cursorstart = 13, cursorend = 14;  // scan lines of the cursor, 0..15
  bool cursorvisible = true;
  bool brightbackgrounds = false;  // attribute bit 7: bright background, else blink
};

// The machine side that a backend feeds with host input.
struct InputSink {
  virtual ~InputSink() = default;
  virtual void keyByte(uint8_t byte) = 0;                   // a scancode set 1 byte
  virtual void mouseTo(int x, int y) = 0;                   // in picture pixels of the current mode
  virtual void mouseButton(int button, bool down) = 0;      // 0 left, 1 right
  virtual void mouseWheel(int /*steps*/) {}                 // + towards the user (down), - away
  virtual void quit() = 0;                                  // the window was closed
};

// How the picture fills the window's 4:3 box.
enum class Scaling : uint8_t {
  sharp,    // a whole-number scale up, then smoothly to the box: rows and columns all alike
  nearest,  // each window pixel shows the nearest picture pixel: rows of 3 and 4 pixels
  integer,  // the largest whole multiple, the same across and down, black bars around it
};

// Game-controller buttons, in SDL's order; the four directions are the d-pad's,
// and the left stick acts as the d-pad.
enum PadButton : uint8_t {
  PAD_A, PAD_B, PAD_X, PAD_Y, PAD_BACK, PAD_GUIDE, PAD_START, PAD_LEFTSTICK, PAD_RIGHTSTICK,
  PAD_LEFTSHOULDER, PAD_RIGHTSHOULDER, PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT, PAD_BUTTONS
};
constexpr int MAX_PADS = 4;

// PC keys as extended scancodes (make code, 0x80 added for the keys sent
// after E0), 0 for none.
using KeyMap = std::array<uint8_t, 256>;
using PadMap = std::array<uint8_t, PAD_BUTTONS>;

// The host keys as they are.
constexpr KeyMap defaultKeyMap() {
  KeyMap map{};
  for (int i = 0; i < 256; i++) map[i] = uint8_t(i);
  map[0] = map[0x80] = 0;
  return map;
}

// The pads: pad N sends the keys of control set N.
constexpr std::array<PadMap, MAX_PADS> defaultPads() {
  std::array<PadMap, MAX_PADS> pads{};
  // Player 1's set: the cursor keys, Left Ctrl lays a bomb, Left Alt sets one off.
  pads[0][PAD_UP] = 0xC8, pads[0][PAD_DOWN] = 0xD0, pads[0][PAD_LEFT] = 0xCB, pads[0][PAD_RIGHT] = 0xCD;
  pads[0][PAD_A] = 0x1D, pads[0][PAD_B] = 0x38;
  // Player 2's: keypad 8 2 4 6, Right Ctrl, Right Alt.
  pads[1][PAD_UP] = 0x48, pads[1][PAD_DOWN] = 0x50, pads[1][PAD_LEFT] = 0x4B, pads[1][PAD_RIGHT] = 0x4D;
  pads[1][PAD_A] = 0x9D, pads[1][PAD_B] = 0xB8;
  // fusebrat's third and fourth sets, on keys the game does not use: Y H G J
  // with U and I; Home End Delete Page Down with Insert and Page Up.
  pads[2][PAD_UP] = 0x15, pads[2][PAD_DOWN] = 0x23, pads[2][PAD_LEFT] = 0x22, pads[2][PAD_RIGHT] = 0x24;
  pads[2][PAD_A] = 0x16, pads[2][PAD_B] = 0x17;
  pads[3][PAD_UP] = 0xC7, pads[3][PAD_DOWN] = 0xCF, pads[3][PAD_LEFT] = 0xD3, pads[3][PAD_RIGHT] = 0xD1;
  pads[3][PAD_A] = 0xD2, pads[3][PAD_B] = 0xC9;
  // Start is a key for the prompts (Enter, which the game itself ignores); Back is Escape.
  for (PadMap& pad : pads) pad[PAD_START] = 0x1C, pad[PAD_BACK] = 0x01;
  return pads;
}

// What the window backend is asked for.
// How the window's picture reaches the screen.
enum class Presentation : uint8_t {
  automatic,  // the renderer, unless its presents turn out dear (a software rasteriser): then the surface
  renderer,   // SDL's renderer scales and presents (a GPU's work where there is one)
  surface,    // scaled on the processor into the window's own surface
};

struct WindowSettings {
  int scale = 0;  // 0: the backend's default size
  bool fullscreen = false;
  Scaling scaling = Scaling::sharp;
  Presentation presentation = Presentation::automatic;
  bool gamepads = true;
  std::string windowclass = "fusebrat";  // compared by its text, not by where a literal lies
  KeyMap keymap = defaultKeyMap();  // host key (by the PC key at its place) -> the PC key it sends
  std::array<PadMap, MAX_PADS> pads = defaultPads();  // the first pad ... the fourth
  // The pads a pad plugged in becomes, first free first; -1 ends the list.
  // The game plays with two; fusebrat names those of its players.
  std::array<int8_t, MAX_PADS> padorder = {0, 1, -1, -1};

  bool operator==(const WindowSettings&) const = default;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // True when the machine runs in real time (a window); false when the clock
  // only moves as the machine says (headless).
  virtual bool realtime() const = 0;

  // Host time in timer clocks since the backend started (realtime only).
  virtual uint64_t hostClock() = 0;

  // Sleeps until the host clock reaches `clock` or a host event arrives,
  // whichever is first, and passes host events to `sink`. Headless: passes
  // nothing and returns at once.
  virtual void waitUntil(uint64_t clock, InputSink& sink) = 0;

  // Called at the start of every vertical retrace with what the monitor shows.
  virtual void present(const Monitor& monitor) = 0;

  // The program ends; the backend closes its window.
  virtual void close() = 0;

  // Sound: opens the speaker for `rate` Hz, 16-bit mono. False, with the
  // reason in `why`, when there is none (then the machine plays in silence).
  virtual bool audioOpen(int rate, std::string& why) {
    (void)rate;
    why = "this backend has no speaker";
    return false;
  }
  // The samples rendered since the last call, in time order.
  virtual void audioPlay(const int16_t* samples, size_t count) { (void)samples, (void)count; }
  // Times the speaker wanted sound that was not there yet.
  virtual uint64_t audioUnderruns() { return 0; }
  // Seconds the speaker has played.
  virtual double audioPlayed() { return 0; }

  // The window's settings changed while the machine runs (the program saved
  // new ones): size, full screen, scaling, the key map, the pads.
  virtual void changeWindow(const WindowSettings& settings) { (void)settings; }
};

std::unique_ptr<Backend> makeHeadlessBackend();
// Returns nullptr (with a message on standard error) when no window can be opened.
std::unique_ptr<Backend> makeSdlBackend(const char* title, const WindowSettings& settings);

}  // namespace pc
