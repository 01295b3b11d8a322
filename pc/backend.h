// What the emulated PC needs of the host: a way to show the monitor's picture,
// a host clock, and a way to wait for host events. The SDL backend shows a
// window; the headless one has no window and no real time.
#pragma once

#include <cstdint>
#include <memory>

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
  virtual void quit() = 0;                                  // the window was closed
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
};

std::unique_ptr<Backend> makeHeadlessBackend();
// Returns nullptr (with a message on standard error) when no window can be opened.
std::unique_ptr<Backend> makeSdlBackend(const char* title, int scale, bool fullscreen);

}  // namespace pc
