// The VGA and its BIOS: 80 x 25 text, mode 13h, the DAC, the retrace bit, and
// VBE 2.0 with mode 0x101 (640 x 480 x 256, linear frame buffer).
//
// Frame timing follows the CRT timings of each mode: text and mode 13h show
// 449 lines of 800 (or 900) dots a frame, about 70.09 Hz; the 640 x 480 mode
// 525 lines of 800 dots at 25.175 MHz, 59.94 Hz. The retrace bit is set for
// the two lines of vertical sync at the start of each frame; the visible lines
// follow the back porch (mode 13h scans each of its 200 rows twice). A DAC
// change shows from the next row scanned on, as on a VGA: the picture of a
// frame is put together band by band from the DAC of each row's time.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "pc/machine.h"

namespace pc::vga {
namespace {

struct Timing {
  uint64_t dots;       // dots a frame (total width x total lines)
  uint64_t linedots;   // dots a line
  uint64_t dotclock;   // Hz
  uint64_t firstline;  // the first visible line, after sync and back porch
  uint64_t rowlines;   // lines a picture row is scanned for
};
constexpr Timing TEXT_TIMING{900 * 449, 900, 28322000, 2 + 35, 1};
constexpr Timing MODE13_TIMING{800 * 449, 800, 25175000, 2 + 35, 2};
constexpr Timing VESA_TIMING{800 * 525, 800, 25175000, 2 + 33, 1};
constexpr uint64_t SYNC_LINES = 2;

constexpr int VESA_WIDTH = 640, VESA_HEIGHT = 480;
// Where a VBE 1.x caller finds the strings and the mode list: the video BIOS.
constexpr uint16_t VIDEO_BIOS = 0xC000, BIOS_DATA = 0x7F00;

struct State {
  int mode = 3;
  Timing timing = TEXT_TIMING;
  uint64_t framestart = 0;  // start of the current frame's retrace
  uint64_t nextstart = 0;
  uint64_t remainder = 0;   // of the frame length, in 1/dotclock clocks
  bool inretraceevent = false;  // the end of the current retrace is still to come
  uint8_t dac[768] = {};
  uint8_t writeindex = 0, readindex = 0;
  int writecomponent = 0, readcomponent = 0;
  bool dacreading = false;  // the last index written was the read index
  int cursorcolumn = 0, cursorrow = 0;
  int cursorstart = 13, cursorend = 14;
  bool cursorhidden = false;
  bool brightbackgrounds = false;
};
State s;
struct Free {
  void operator()(uint8_t* p) const { std::free(p); }
};
std::unique_ptr<uint8_t[], Free> lfb;

// The DAC changes of the frame being scanned, in row order; kept apart from
// State so that their room stays allocated from frame to frame.
std::vector<DacBand> bands;
int nbands = 0;

// Mode 13h's picture while it stays in the program's plane (showPlane):
// video memory holds it only once someone looks there.
constexpr size_t PLANE_BYTES = 320 * 200;
const uint8_t* shownplane = nullptr;

void settlePlane() {
  if (!shownplane) return;
  std::memcpy(lowmem() + 0xA0000, shownplane, PLANE_BYTES);
  shownplane = nullptr;
}

int pictureHeight() { return s.mode == 0x13 ? 200 : s.mode == 0x101 ? VESA_HEIGHT : 0; }

// The first picture row whose scan starts at `now` or later; 0 before the
// first visible line, the picture's height after the last.
int rowAt(uint64_t now) {
  const uint64_t dots = (now - s.framestart) * s.timing.dotclock / TIMER_HZ;
  const uint64_t first = s.timing.firstline * s.timing.linedots;
  if (dots <= first) return 0;
  const uint64_t rowdots = s.timing.rowlines * s.timing.linedots;
  const uint64_t row = (dots - first + rowdots - 1) / rowdots;
  return int(std::min<uint64_t>(row, uint64_t(pictureHeight())));
}

// Before the DAC changes: the rows already scanned keep the DAC they were
// shown through. Changes before the first visible row need no band.
void beforeDacChange() {
  if (s.mode == 3) return;
  const int row = rowAt(machine::now());
  if (row == 0 || (nbands > 0 && bands[size_t(nbands) - 1].row == row)) return;
  if (size_t(nbands) == bands.size()) bands.emplace_back();
  DacBand& band = bands[size_t(nbands++)];
  band.row = row;
  std::memcpy(band.dac, s.dac, sizeof band.dac);
}

uint64_t retraceLength() { return SYNC_LINES * s.timing.linedots * TIMER_HZ / s.timing.dotclock; }

void scheduleNext() {
  const uint64_t clocks = s.timing.dots * TIMER_HZ + s.remainder;
  s.nextstart = s.framestart + clocks / s.timing.dotclock;
  s.remainder = clocks % s.timing.dotclock;
}

bool inRetrace() {
  const uint64_t now = machine::now();
  return now >= s.framestart && now < s.framestart + retraceLength();
}

// The DAC as the BIOS loads it at a mode set: the 16 EGA colours, a grey
// ramp, then hues at three brightnesses; the last 8 black.
void defaultDac() {
  static const uint8_t ega[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
  };
  std::memset(s.dac, 0, sizeof s.dac);
  for (int i = 0; i < 16; ++i) std::memcpy(s.dac + i * 3, ega[i], 3);
  static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) std::memset(s.dac + (16 + i) * 3, greys[i], 3);
  // 24 hues around the colour wheel, for each of 9 brightness/saturation steps
  static const uint8_t levels[3][2] = {{63, 0}, {28, 0}, {16, 0}};
  int index = 32;
  for (int band = 0; band < 9 && index < 248; ++band) {
    const uint8_t high = levels[band / 3][0];
    const uint8_t low = uint8_t(high * (band % 3) / 3);
    for (int hue = 0; hue < 24 && index < 248; ++hue, ++index) {
      const int sector = hue / 4, step = hue % 4;
      const uint8_t up = uint8_t(low + (high - low) * step / 4);
      const uint8_t down = uint8_t(high - (high - low) * step / 4);
      uint8_t r = low, g = low, b = low;
      switch (sector) {
        case 0: b = high; r = up; break;       // blue to magenta
        case 1: r = high; b = down; break;     // magenta to red
        case 2: r = high; g = up; break;       // red to yellow
        case 3: g = high; r = down; break;     // yellow to green
        case 4: g = high; b = up; break;       // green to cyan
        default: b = high; g = down; break;    // cyan to blue
      }
      s.dac[index * 3] = r;
      s.dac[index * 3 + 1] = g;
      s.dac[index * 3 + 2] = b;
    }
  }
}

void clearText() {
  uint8_t* text = textMemory();
  for (int i = 0; i < TEXT_COLUMNS * TEXT_ROWS; ++i) {
    text[i * 2] = ' ';
    text[i * 2 + 1] = 0x07;
  }
}

// Moves the rows of a window `lines` up (down < 0: down), blanking what is
// left behind with `attribute`; 0 lines or more than the window blanks it all.
void scroll(int top, int left, int bottom, int right, int lines, uint8_t attribute, bool down) {
  uint8_t* text = textMemory();
  const int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  for (int i = 0; i < height; ++i) {
    const int row = down ? bottom - i : top + i;
    const int from = down ? row - lines : row + lines;
    for (int col = left; col <= right; ++col) {
      uint8_t* cell = text + (row * TEXT_COLUMNS + col) * 2;
      if (from >= top && from <= bottom) {
        const uint8_t* src = text + (from * TEXT_COLUMNS + col) * 2;
        cell[0] = src[0];
        cell[1] = src[1];
      } else {
        cell[0] = ' ';
        cell[1] = attribute;
      }
    }
  }
}

uint8_t* real(uint16_t segment, uint32_t offset) {
  return lowmem() + ((uint32_t(segment) * 16 + (offset & 0xFFFF)) & 0xFFFFF);
}

void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

bool setMode(int mode, bool keep) {
  settlePlane();
  const int plain = mode & 0x3FFF;
  if (plain == 3) {
    s.mode = 3;
    s.timing = TEXT_TIMING;
    if (!keep) clearText();
    s.cursorcolumn = s.cursorrow = 0;
    s.cursorstart = 13;
    s.cursorend = 14;
    s.cursorhidden = false;
    s.brightbackgrounds = false;
  } else if (plain == 0x13) {
    s.mode = 0x13;
    s.timing = MODE13_TIMING;
    if (!keep) std::memset(vgaMemory(), 0, 0x10000);
  } else if (plain == 0x101) {
    s.mode = 0x101;
    s.timing = VESA_TIMING;
    if (!keep) std::memset(lfb.get(), 0, LFB_SIZE);
  } else {
    return false;
  }
  defaultDac();
  nbands = 0;  // a new mode starts its picture afresh
  s.writeindex = s.readindex = 0;
  s.writecomponent = s.readcomponent = 0;
  mouse::modeChanged();
  console::modeSet();
  return true;
}

void vbe(REGS& r) {
  const uint8_t function = uint8_t(r.eax);
  auto ok = [&] { r.eax = (r.eax & 0xFFFF0000u) | 0x004F; };
  auto failed = [&] { r.eax = (r.eax & 0xFFFF0000u) | 0x014F; };
  switch (function) {
    case 0x00: {  // controller information
      uint8_t* info = real(r.es, r.edi);
      // A caller that asks with "VBE2" gets the 512-byte block with the
      // strings and the mode list in its own OEM area; any other gets the
      // 256 bytes of VBE 1.x, pointing into the video BIOS.
      const bool vbe2 = std::memcmp(info, "VBE2", 4) == 0;
      std::memset(info, 0, vbe2 ? 512 : 256);
      std::memcpy(info, "VESA", 4);
      put16(info + 4, 0x0200);
      uint8_t* data = vbe2 ? info + 0x100 : lowmem() + VIDEO_BIOS * 16 + BIOS_DATA;
      const uint16_t seg = vbe2 ? r.es : VIDEO_BIOS;
      const uint16_t off = vbe2 ? uint16_t(uint16_t(r.edi) + 0x100) : BIOS_DATA;
      std::memset(data, 0, 0x40);
      std::strcpy(reinterpret_cast<char*>(data), "Fuse-Brat emulated VGA");
      put16(info + 6, off);
      put16(info + 8, seg);
      put32(info + 10, 0);  // capabilities: a fixed 6-bit DAC
      put16(data + 0x20, 0x101);
      put16(data + 0x22, 0xFFFF);
      put16(info + 14, uint16_t(off + 0x20));
      put16(info + 16, seg);
      put16(info + 18, uint16_t(LFB_SIZE >> 16));  // in 64 KB blocks
      if (vbe2) {
        put16(info + 20, 0x0100);
        for (int field : {22, 26, 30}) {
          put16(info + field, off);
          put16(info + field + 2, seg);
        }
      }
      ok();
      break;
    }
    case 0x01: {  // mode information
      if ((r.ecx & 0x1FF) != 0x101) {
        failed();
        break;
      }
      uint8_t* info = real(r.es, r.edi);
      std::memset(info, 0, 256);
      // supported, colour, graphics, no banked window, linear frame buffer
      put16(info + 0, 0x00DB);
      put16(info + 16, VESA_WIDTH);
      put16(info + 18, VESA_WIDTH);
      put16(info + 20, VESA_HEIGHT);
      info[22] = 8;
      info[23] = 16;
      info[24] = 1;
      info[25] = 8;
      info[26] = 1;
      info[27] = 4;  // packed pixel
      info[29] = uint8_t(LFB_SIZE / (VESA_WIDTH * VESA_HEIGHT) - 1);
      info[30] = 1;
      put32(info + 40, LFB_PHYSICAL);
      ok();
      break;
    }
    case 0x02:
      // mode 0x101 is offered through its linear frame buffer only
      if ((r.ebx & 0x1FF) == 0x101 && !(r.ebx & 0x4000)) failed();
      else if (setMode(int(r.ebx & 0x3FFF), (r.ebx & 0x8000) != 0)) ok();
      else failed();
      break;
    case 0x03:
      r.ebx = (r.ebx & 0xFFFF0000u) | uint16_t(s.mode);
      ok();
      break;
    case 0x09: {  // palette data: entries of blue, green, red, alignment
      const uint8_t sub = uint8_t(r.ebx) & 0x7F;
      const uint32_t count = r.ecx & 0xFFFF, first = r.edx & 0xFFFF;
      if ((sub != 0 && sub != 1) || first + count > 256) {
        failed();
        break;
      }
      uint8_t* table = real(r.es, r.edi);
      if (sub == 0 && count > 0) beforeDacChange();
      for (uint32_t i = 0; i < count; ++i) {
        uint8_t* dac = s.dac + (first + i) * 3;
        uint8_t* entry = table + i * 4;
        if (sub == 0) {
          dac[0] = entry[2] & 63;
          dac[1] = entry[1] & 63;
          dac[2] = entry[0] & 63;
        } else {
          entry[0] = dac[2];
          entry[1] = dac[1];
          entry[2] = dac[0];
          entry[3] = 0;
        }
      }
      ok();
      break;
    }
    default:
      failed();
      break;
  }
}

}  // namespace

void reset() {
  s = State{};
  nbands = 0;
  shownplane = nullptr;
  // The first time from pages the system hands over zeroed, untouched until
  // a mode uses them (a start-up that writes 4 MB costs a thousand faults).
  if (!lfb) lfb.reset(static_cast<uint8_t*>(std::calloc(LFB_SIZE, 1)));
  else std::memset(lfb.get(), 0, LFB_SIZE);
  s.framestart = 0;
  s.inretraceevent = true;
  scheduleNext();
  defaultDac();
  clearText();
}

uint64_t next() { return s.inretraceevent ? s.framestart + retraceLength() : s.nextstart; }

void event() {
  if (s.inretraceevent) {
    s.inretraceevent = false;
    return;
  }
  s.framestart = s.nextstart;
  s.inretraceevent = true;
  scheduleNext();
  machine::retraceStarted();
  nbands = 0;  // the frame just shown; the next starts without changes
}

uint8_t read(uint16_t port) {
  switch (port) {
    case 0x3DA: return inRetrace() ? 0x09 : 0x00;
    case 0x3C7: return s.dacreading ? 0x03 : 0x00;  // DAC state
    case 0x3C8: return s.writeindex;
    case 0x3C9: {
      const uint8_t value = s.dac[s.readindex * 3 + s.readcomponent];
      if (++s.readcomponent == 3) {
        s.readcomponent = 0;
        ++s.readindex;
      }
      return value;
    }
    default: return 0xFF;
  }
}

void write(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C7:
      s.readindex = value;
      s.readcomponent = 0;
      s.dacreading = true;
      break;
    case 0x3C8:
      s.writeindex = value;
      s.writecomponent = 0;
      s.dacreading = false;
      break;
    case 0x3C9: {
      uint8_t& component = s.dac[s.writeindex * 3 + s.writecomponent];
      if (component != (value & 63)) {
        beforeDacChange();
        component = value & 63;
      }
      if (++s.writecomponent == 3) {
        s.writecomponent = 0;
        ++s.writeindex;
      }
      break;
    }
    default: break;
  }
}

void int10mode(int mode) { setMode(mode & 0x7F, (mode & 0x80) != 0); }

int mode() { return s.mode; }

void teletype(uint8_t c, int attribute) {
  if (s.mode != 3) return;  // the graphics modes show nothing of the console here
  uint8_t* text = textMemory();
  switch (c) {
    case 7: return;
    case 8:
      if (s.cursorcolumn > 0) --s.cursorcolumn;
      return;
    case 10: ++s.cursorrow; break;
    case 13: s.cursorcolumn = 0; return;
    default: {
      uint8_t* cell = text + (s.cursorrow * TEXT_COLUMNS + s.cursorcolumn) * 2;
      cell[0] = c;
      if (attribute >= 0) cell[1] = uint8_t(attribute);
      if (++s.cursorcolumn == TEXT_COLUMNS) {
        s.cursorcolumn = 0;
        ++s.cursorrow;
      }
      break;
    }
  }
  if (s.cursorrow == TEXT_ROWS) {
    // The BIOS fills the new bottom row with the attribute of the cell the
    // cursor is on there.
    s.cursorrow = TEXT_ROWS - 1;
    const uint8_t fill = text[(s.cursorrow * TEXT_COLUMNS + s.cursorcolumn) * 2 + 1];
    scroll(0, 0, TEXT_ROWS - 1, TEXT_COLUMNS - 1, 1, fill, false);
  }
}

void int10(REGS& r) {
  const uint8_t ah = uint8_t(r.eax >> 8), al = uint8_t(r.eax);
  const uint8_t bl = uint8_t(r.ebx), bh = uint8_t(r.ebx >> 8);
  const uint8_t cl = uint8_t(r.ecx), ch = uint8_t(r.ecx >> 8);
  const uint8_t dl = uint8_t(r.edx), dh = uint8_t(r.edx >> 8);
  switch (ah) {
    case 0x00: int10mode(al); break;
    case 0x01:
      s.cursorhidden = (ch & 0x20) != 0;
      s.cursorstart = ch & 0x1F;
      s.cursorend = cl & 0x1F;
      break;
    case 0x02:
      s.cursorrow = std::min<int>(dh, TEXT_ROWS - 1);
      s.cursorcolumn = std::min<int>(dl, TEXT_COLUMNS - 1);
      break;
    case 0x03:
      r.edx = (r.edx & 0xFFFF0000u) | uint32_t(s.cursorrow) << 8 | uint32_t(s.cursorcolumn);
      r.ecx = (r.ecx & 0xFFFF0000u) | uint32_t(s.cursorstart | (s.cursorhidden ? 0x20 : 0)) << 8 |
              uint32_t(s.cursorend);
      break;
    case 0x06:
    case 0x07: {
      const int top = std::min<int>(ch, TEXT_ROWS - 1), left = std::min<int>(cl, TEXT_COLUMNS - 1);
      const int bottom = std::min<int>(dh, TEXT_ROWS - 1), right = std::min<int>(dl, TEXT_COLUMNS - 1);
      if (s.mode == 3 && top <= bottom && left <= right) {
        scroll(top, left, bottom, right, al, bh, ah == 0x07);
      }
      break;
    }
    case 0x08: {
      const uint8_t* cell = textMemory() + (s.cursorrow * TEXT_COLUMNS + s.cursorcolumn) * 2;
      r.eax = (r.eax & 0xFFFF0000u) | uint32_t(cell[1]) << 8 | cell[0];
      break;
    }
    case 0x09:
    case 0x0A: {
      if (s.mode != 3) break;
      uint8_t* text = textMemory();
      int at = s.cursorrow * TEXT_COLUMNS + s.cursorcolumn;
      for (uint32_t n = r.ecx & 0xFFFF; n > 0 && at < TEXT_COLUMNS * TEXT_ROWS; --n, ++at) {
        text[at * 2] = al;
        if (ah == 0x09) text[at * 2 + 1] = bl;
      }
      break;
    }
    case 0x0E: teletype(al, -1); break;
    case 0x0F:
      r.eax = (r.eax & 0xFFFF0000u) | uint32_t(TEXT_COLUMNS) << 8 | uint8_t(s.mode);
      r.ebx &= 0xFFFF00FFu;
      break;
    case 0x10:
      if (al == 0x03) s.brightbackgrounds = bl == 0;
      break;
    case 0x4F: vbe(r); break;
    default: break;
  }
}

Monitor monitor() {
  Monitor m;
  if (s.mode == 3) {
    m.kind = Monitor::Kind::text;
    m.cells = textMemory();
    m.cursorcolumn = s.cursorcolumn;
    m.cursorrow = s.cursorrow;
    m.cursorstart = s.cursorstart;
    m.cursorend = s.cursorend;
    m.cursorvisible = !s.cursorhidden;
    m.brightbackgrounds = s.brightbackgrounds;
  } else {
    m.kind = Monitor::Kind::graphics;
    m.dac = s.dac;
    m.bands = bands.data();
    m.nbands = nbands;
    if (s.mode == 0x13) {
      m.width = 320;
      m.height = 200;
      m.pitch = 320;
      m.pixels = shownplane ? shownplane : lowmem() + 0xA0000;
    } else {
      m.width = VESA_WIDTH;
      m.height = VESA_HEIGHT;
      m.pitch = VESA_WIDTH;
      m.pixels = lfb.get();
    }
  }
  return m;
}

const uint8_t* dacEntries() { return s.dac; }

uint8_t* linearFrameBuffer() { return lfb.get(); }

}  // namespace pc::vga

namespace pc {

uint8_t* vgaMemory() {
  vga::settlePlane();
  return lowmem() + 0xA0000;
}

void putPicture(const uint8_t* picture) {
  vga::shownplane = nullptr;
  std::memcpy(lowmem() + 0xA0000, picture, vga::PLANE_BYTES);
}

void showPlane(const uint8_t* plane) {
  if (vga::s.mode != 0x13) {  // another mode shows other memory: only the copy
    putPicture(plane);
    return;
  }
  vga::shownplane = plane;
}

}  // namespace pc
