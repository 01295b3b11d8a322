// The mouse driver (interrupt 33h): reset, position and buttons, column and
// row ranges, the wheel (the wheel API of function 11h), and the user event handler of function 0Ch, which is called at
// delivery points with the events its mask asks for.
#include <algorithm>
#include <deque>

#include "pc/machine.h"

namespace pc::mouse {
namespace {

struct Event {
  uint16_t condition;
  uint16_t buttons;
  int16_t x, y;
};

constexpr size_t EVENT_LIMIT = 64;

struct State {
  int x = 0, y = 0;  // driver coordinates
  int minx = 0, maxx = 639, miny = 0, maxy = 199;
  uint16_t buttons = 0;
  uint16_t mask = 0;
  int wheel = 0;          // notches since function 3 last told them
  bool wheelapi = false;  // function 11h was called: function 3 tells the wheel in BH
  // The host's pointer as last reported: picture pixel (hostx, hosty) of a
  // hostw x hosth picture. The host mouse is absolute, so a mode change or a
  // reset puts the driver's position where the host pointer is, not where
  // the driver last had it.
  bool hostknown = false;
  bool warped = false;  // function 4 put the pointer elsewhere since the host's last report
  int hostx = 0, hosty = 0, hostw = 640, hosth = 400;
  MouseHandler handler = nullptr;
  std::deque<Event> events;
};
State s;

// The driver's virtual screen: 640 x 200 in text mode and mode 13h, the
// mode's own size in the VESA mode.
void virtualSize(int* width, int* height) {
  if (vga::mode() == 0x101) {
    *width = 640;
    *height = 480;
  } else {
    *width = 640;
    *height = 200;
  }
}

void defaultRanges() {
  int w, h;
  virtualSize(&w, &h);
  s.minx = 0;
  s.maxx = w - 1;
  s.miny = 0;
  s.maxy = h - 1;
}

void clampPosition() {
  s.x = std::clamp(s.x, s.minx, s.maxx);
  s.y = std::clamp(s.y, s.miny, s.maxy);
}

// The size of the picture the host sees in the current mode (text mode is
// shown 640 x 400).
void pictureSize(int* width, int* height) {
  *width = 640, *height = 400;
  if (vga::mode() == 0x13) *width = 320, *height = 200;
  else if (vga::mode() == 0x101) *width = 640, *height = 480;
}

// Puts the driver's position under the host pointer, in the current mode's
// driver coordinates.
void followHost() {
  int w, h;
  virtualSize(&w, &h);
  s.x = s.hostx * w / s.hostw;
  s.y = s.hosty * h / s.hosth;
  clampPosition();
}

// The driver's position is the host pointer's, unless function 4 moved it
// since the host last reported.
bool hostLeads() { return s.hostknown && !s.warped; }

void post(uint16_t condition) {
  if (!s.handler || !(condition & s.mask)) return;
  // a move joins a move still waiting, so that a fast mouse cannot fill the queue
  if (condition == 1 && !s.events.empty() && s.events.back().condition == 1) s.events.pop_back();
  if (s.events.size() >= EVENT_LIMIT) s.events.pop_front();
  s.events.push_back({condition, s.buttons, int16_t(s.x), int16_t(s.y)});
}

}  // namespace

void reset() { s = State{}; }

void setHandler(uint16_t mask, MouseHandler handler) {
  s.handler = handler;
  s.mask = mask;
  s.events.clear();
}

void modeChanged() {
  defaultRanges();
  if (hostLeads()) followHost();
  else clampPosition();
}

void moveTo(int px, int py) {
  // host positions come in picture pixels of the current mode
  int pw, ph;
  pictureSize(&pw, &ph);
  s.hostknown = true;
  s.warped = false;
  s.hostx = std::clamp(px, 0, pw - 1);
  s.hosty = std::clamp(py, 0, ph - 1);
  s.hostw = pw, s.hosth = ph;
  const int oldx = s.x, oldy = s.y;
  followHost();
  if (s.x != oldx || s.y != oldy) post(1);
}

void button(int which, bool down) {
  if (which < 0 || which > 1) return;
  const uint16_t bit = uint16_t(1u << which);
  if (bool(s.buttons & bit) == down) return;
  if (down) s.buttons |= bit;
  else s.buttons &= uint16_t(~bit);
  post(uint16_t(which == 0 ? (down ? 2 : 4) : (down ? 8 : 16)));
}

void wheel(int steps) { s.wheel = std::clamp(s.wheel + steps, -128, 127); }

void int33(REGS& r) {
  const uint16_t ax = uint16_t(r.eax);
  auto set16 = [](uint32_t& reg, int value) { reg = (reg & 0xFFFF0000u) | uint16_t(value); };
  switch (ax) {
    case 0x0000:
      defaultRanges();
      // a driver centres its pointer; with the host's pointer known, the
      // pointer is where the host's is
      if (hostLeads()) {
        followHost();
      } else {
        s.x = (s.maxx + 1) / 2;
        s.y = (s.maxy + 1) / 2;
      }
      s.buttons = 0;
      s.handler = nullptr;
      s.mask = 0;
      s.events.clear();
      s.wheel = 0;
      s.wheelapi = false;
      set16(r.eax, 0xFFFF);
      set16(r.ebx, 2);
      break;
    case 0x0003:
      set16(r.ebx, s.wheelapi ? (uint8_t(int8_t(s.wheel)) << 8) | s.buttons : s.buttons);
      if (s.wheelapi) s.wheel = 0;
      set16(r.ecx, s.x);
      set16(r.edx, s.y);
      break;
    case 0x0004:
      s.x = int16_t(r.ecx);
      s.y = int16_t(r.edx);
      s.warped = true;
      clampPosition();
      break;
    case 0x0007:
    case 0x0008: {
      int a = int16_t(r.ecx), b = int16_t(r.edx);
      if (a > b) std::swap(a, b);
      if (ax == 0x0007) s.minx = a, s.maxx = b;
      else s.miny = a, s.maxy = b;
      if (hostLeads()) {
        // Widened again, the range lets the pointer back to where the host's
        // is; the program hears of it as of a move.
        const int oldx = s.x, oldy = s.y;
        followHost();
        if (s.x != oldx || s.y != oldy) post(1);
      } else {
        clampPosition();
      }
      break;
    }
    case 0x0011:  // the wheel API: "WM", one wheel
      s.wheelapi = true;
      s.wheel = 0;
      set16(r.eax, 0x574D);
      set16(r.ecx, 1);
      break;
    default: break;
  }
}

bool deliver() {
  while (!s.events.empty()) {
    const Event e = s.events.front();
    s.events.pop_front();
    if (s.handler && (e.condition & s.mask)) {
      s.handler(uint16_t(e.condition & s.mask), e.buttons, e.x, e.y);
      return true;
    }
  }
  return false;
}

}  // namespace pc::mouse

namespace pc {
void mouseSetHandler(uint16_t mask, MouseHandler handler) {
  mouse::setHandler(mask, handler);
}
}  // namespace pc
