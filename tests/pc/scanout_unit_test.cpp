// The monitor scans the picture row by row: a DAC change shows from the row
// scanned after it, and a frame without one is shown as a whole.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "pc/machine.h"
#include "pc/picture.h"
#include "pc/script.h"
#include "pc/vgafont.h"

namespace {

using pc::machine::now;

// Keeps every picture the monitor shows, drawn as a window would draw it.
struct Shown {
  std::vector<uint32_t> argb;
  int width = 0, height = 0, nbands = 0;
  uint32_t at(int x, int y) const { return argb[size_t(y) * size_t(width) + size_t(x)]; }
};
std::vector<Shown> shown;

class KeepingBackend final : public pc::Backend {
 public:
  bool realtime() const override { return false; }
  uint64_t hostClock() override { return 0; }
  void waitUntil(uint64_t, pc::InputSink&) override {}
  void present(const pc::Monitor& m) override {
    Shown s;
    pc::pictureSize(m, &s.width, &s.height);
    s.nbands = m.nbands;
    s.argb.resize(size_t(s.width) * size_t(s.height));
    pc::drawPicture(m, pc::vgafont, s.argb.data(), s.width);
    shown.push_back(std::move(s));
  }
  void close() override {}
};

void freshMachine() {
  shown.clear();
  pc::Settings settings;
  settings.headless = true;
  pc::machine::start(settings, std::make_unique<KeepingBackend>(), {});
}

void setMode(uint32_t ax, uint32_t bx = 0) {
  pc::REGS r;
  r.eax = ax;
  r.ebx = bx;
  pc::int386(0x10, r);
}

void setColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  pc::outp(0x3C8, index);
  pc::outp(0x3C9, red);
  pc::outp(0x3C9, green);
  pc::outp(0x3C9, blue);
}

// Polls the retrace bit up to the start of the next retrace, as a program
// does; returns that moment.
uint64_t retraceStart() {
  while (pc::inp(0x3DA) & 8) {
  }
  while (!(pc::inp(0x3DA) & 8)) {
  }
  return now();
}

// The first timer clock at which `line` of a frame (0: the first line of
// vertical sync) is being scanned, for `linedots` dots a line at 25.175 MHz.
uint64_t lineTime(uint64_t line, uint64_t linedots = 800) {
  const uint64_t dots = line * linedots;
  return (dots * pc::TIMER_HZ + 25175000 - 1) / 25175000;
}

void pollUntil(uint64_t t) {
  while (now() < t) pc::inp(0x3DA);
}

constexpr uint32_t BLACK = pc::dacColour(0, 0, 0), RED = pc::dacColour(63, 0, 0),
                   BLUE = pc::dacColour(0, 0, 63);

// Rows of the picture whose first pixel is `colour`.
int rowsOf(const Shown& s, uint32_t colour) {
  int n = 0;
  for (int y = 0; y < s.height; ++y) n += s.at(0, y) == colour;
  return n;
}

// Mode 13h, every pixel colour 1, colour 1 black; stops at a retrace start.
uint64_t mode13OfColourOne() {
  setMode(0x13);
  std::memset(pc::vgaMemory(), 1, 320 * 200);
  setColour(1, 0, 0, 0);
  return retraceStart();
}

TEST(Scanout, ADacChangeShowsFromTheRowScannedAfterIt) {
  // Mode 13h: 2 lines of sync and 35 of back porch, then each of the 200
  // rows is scanned on two lines; 12 lines of front porch end the frame.
  struct Case {
    const char* what;
    uint64_t line;   // the line being scanned when colour 1 turns red
    int blackrows;   // rows above the change, still shown black
  };
  const Case cases[] = {
      {"in the vertical sync", 1, 0},
      {"in the back porch", 30, 0},
      {"on the first row's first line", 37, 1},
      {"on row 100's second line", 37 + 2 * 100 + 1, 101},
      {"on row 199's second line", 37 + 2 * 199 + 1, 200},
      {"in the front porch", 440, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshMachine();
    const uint64_t start = mode13OfColourOne();
    const size_t before = shown.size();
    pollUntil(start + lineTime(c.line));
    setColour(1, 63, 0, 0);
    retraceStart();
    retraceStart();
    ASSERT_EQ(shown.size(), before + 2);
    const Shown& changed = shown[before];
    EXPECT_EQ(rowsOf(changed, BLACK), c.blackrows);
    EXPECT_EQ(rowsOf(changed, RED), 200 - c.blackrows);
    for (int y = 0; y < 200; ++y) {
      const uint32_t expected = y < c.blackrows ? BLACK : RED;
      ASSERT_EQ(changed.at(0, y), expected) << "row " << y;
      ASSERT_EQ(changed.at(319, y), expected) << "row " << y;
    }
    // The next frame is shown through the new DAC alone.
    const Shown& next = shown[before + 1];
    EXPECT_EQ(next.nbands, 0);
    EXPECT_EQ(rowsOf(next, RED), 200);
  }
}

TEST(Scanout, SeveralChangesInOneFrameMakeBands) {
  freshMachine();
  const uint64_t start = mode13OfColourOne();
  const size_t before = shown.size();
  // On the second lines of rows 49 and 149.
  pollUntil(start + lineTime(37 + 2 * 49 + 1));
  setColour(1, 63, 0, 0);
  pollUntil(start + lineTime(37 + 2 * 149 + 1));
  setColour(1, 0, 0, 63);
  retraceStart();
  ASSERT_EQ(shown.size(), before + 1);
  const Shown& s = shown[before];
  EXPECT_EQ(s.nbands, 2);
  for (int y = 0; y < 200; ++y) {
    const uint32_t expected = y < 50 ? BLACK : y < 150 ? RED : BLUE;
    ASSERT_EQ(s.at(160, y), expected) << "row " << y;
  }
}

TEST(Scanout, AFrameWithoutChangesIsOneBand) {
  freshMachine();
  const uint64_t start = mode13OfColourOne();
  const size_t before = shown.size();
  // Changes in the vertical blank, and a mid-frame write of the value the
  // DAC already holds, change nothing that was scanned.
  setColour(1, 0, 63, 0);
  pollUntil(start + lineTime(37 + 2 * 120));
  setColour(1, 0, 63, 0);
  retraceStart();
  ASSERT_EQ(shown.size(), before + 1);
  EXPECT_EQ(shown[before].nbands, 0);
  EXPECT_EQ(rowsOf(shown[before], pc::dacColour(0, 63, 0)), 200);
}

TEST(Scanout, AModeSetStartsThePictureAfresh) {
  freshMachine();
  const uint64_t start = mode13OfColourOne();
  const size_t before = shown.size();
  pollUntil(start + lineTime(37 + 2 * 80));
  setColour(1, 63, 0, 0);
  // The mode set loads the BIOS colours: nothing of the old DAC remains.
  setMode(0x13);
  std::memset(pc::vgaMemory(), 1, 320 * 200);
  retraceStart();
  ASSERT_EQ(shown.size(), before + 1);
  EXPECT_EQ(shown[before].nbands, 0);
  EXPECT_EQ(rowsOf(shown[before], pc::dacColour(0, 0, 42)), 200) << "BIOS colour 1, blue";
}

TEST(Scanout, The640x480ModeScansEachRowOnceAndVbePaletteCallsCount) {
  freshMachine();
  setMode(0x4F02, 0x4101);
  std::memset(pc::vga::linearFrameBuffer(), 1, 640 * 480);
  setColour(1, 0, 0, 0);
  const uint64_t start = retraceStart();
  const size_t before = shown.size();
  // 2 lines of sync, 33 of back porch: row 300 is line 335. The change comes
  // while it is scanned and shows from row 301 on.
  pollUntil(start + lineTime(35 + 300) + 5);
  uint8_t* entry = pc::lowmem() + 0x9000;  // blue, green, red, alignment
  entry[0] = 63, entry[1] = 0, entry[2] = 0, entry[3] = 0;
  pc::REGS r;
  r.eax = 0x4F09;
  r.ebx = 0;
  r.ecx = 1;
  r.edx = 1;
  r.es = 0x900;
  r.edi = 0;
  pc::int386(0x10, r);
  ASSERT_EQ(r.eax & 0xFFFF, 0x004Fu);
  retraceStart();
  ASSERT_EQ(shown.size(), before + 1);
  const Shown& s = shown[before];
  ASSERT_EQ(s.height, 480);
  for (int y = 0; y < 480; ++y) ASSERT_EQ(s.at(639, y), y <= 300 ? BLACK : BLUE) << "row " << y;
}

}  // namespace
