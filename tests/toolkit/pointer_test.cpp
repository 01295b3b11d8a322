// The pointer: drawn into the screen over a saved background that comes back
// exactly, cut at the screen's edges, hidden and shown with nesting, and the
// timer stepping the busy pointer's frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc/pc.h"
#include "tests/toolkit/toolkit_test.h"
#include "toolkit/pointer.h"
#include "toolkit/screen.h"
#include "toolkit/timer.h"

namespace {

using tktest::TestScreen;

// A screen whose every pixel differs from its neighbours, so a pixel put
// back in the wrong place shows.
void pattern(TestScreen& s) {
  for (int y = 0; y < s.height; y++)
    for (int x = 0; x < s.width; x++) s.at(x, y) = uint8_t(10 + (x * 7 + y * 13) % 200);
}

// A fresh machine and pointer: hidden, the arrow, at (x, y).
void freshPointer(int16_t x, int16_t y) {
  tktest::freshMachine();
  pointershown = 0;
  initMouse();
  mouseEvent(0x01, x, y);
}

// What the screen should show with pointer p's hot spot at (x, y) over `under`.
std::vector<uint8_t> expectedWith(const std::vector<uint8_t>& under, int w, int h, const POINTER* p, int x,
                                  int y) {
  std::vector<uint8_t> out = under;
  for (int row = 0; row < p->height; row++)
    for (int col = 0; col < p->width; col++) {
      const int sx = x - p->hotx + col, sy = y - p->hoty + row;
      const uint8_t v = p->image[row * p->width + col];
      if (sx < 0 || sy < 0 || sx >= w || sy >= h || v == 0) continue;
      out[size_t(sy) * w + sx] = v == 9 ? COL_DARK : v;
    }
  return out;
}

TEST(Pointer, NestedHidesNeedAsManyShows) {
  TestScreen screen(64, 48);
  pattern(screen);
  const std::vector<uint8_t> under = screen.pixels();
  freshPointer(20, 10);
  EXPECT_EQ(screen.pixels(), under) << "hidden at the start: a move draws nothing";

  showPointer();
  const std::vector<uint8_t> shown = expectedWith(under, 64, 48, &arrowpointer, 20, 10);
  EXPECT_EQ(screen.pixels(), shown);
  hidePointer();
  hidePointer();
  EXPECT_EQ(screen.pixels(), under);
  showPointer();
  EXPECT_EQ(pointershown, 0);
  EXPECT_EQ(screen.pixels(), under) << "two hides, one show: still hidden";
  mouseEvent(0x01, 30, 20);
  EXPECT_EQ(screen.pixels(), under) << "a move while hidden draws nothing";
  showPointer();
  EXPECT_EQ(screen.pixels(), expectedWith(under, 64, 48, &arrowpointer, 30, 20)) << "drawn where the mouse is now";
  mouseEvent(0x01, 31, 21);
  EXPECT_EQ(screen.pixels(), expectedWith(under, 64, 48, &arrowpointer, 31, 21));
  hidePointer();
  EXPECT_EQ(screen.pixels(), under);
}

// Near an edge the pointer is cut; what comes back is exactly what was there,
// and nothing outside the screen is touched.
TEST(Pointer, CutAtTheEdgesAndRestoredExactly) {
  struct Case {
    const POINTER* p;
    int16_t x, y;
  };
  const Case cases[] = {
      {&arrowpointer, 60, 40}, {&arrowpointer, 63, 47}, {&arrowpointer, 0, 0},
      {&textpointer, 0, 0},    {&textpointer, 63, 47},  {&textpointer, 1, 46},
      {busypointer, 50, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.p->width));
    TestScreen screen(64, 48, 80);
    pattern(screen);
    const std::vector<uint8_t> under = screen.pixels();
    freshPointer(c.x, c.y);
    showPointer();
    setPointer(c.p);
    EXPECT_EQ(screen.pixels(), expectedWith(under, 64, 48, c.p, c.x, c.y));
    hidePointer();
    EXPECT_EQ(screen.pixels(), under);
    EXPECT_TRUE(screen.outsideUntouched());
  }
}

// The I-beam's hot spot is (2, 7): at (0, 0) only its lower right part shows.
TEST(Pointer, TextPointerAtTheCornerShowsItsLowerRightPart) {
  TestScreen screen(32, 32);
  freshPointer(0, 0);
  showPointer();
  setTextPointer();
  EXPECT_EQ(currentPointer(), &textpointer);
  // Image column 2 is the beam; rows 7 to 13 of it land on rows 0 to 6.
  for (int y = 0; y < 7; y++) EXPECT_EQ(screen.at(0, y), COL_DARK) << y;
  // Row 14 of the image, 9 9 0 9 9, lands on row 7 from its column 2 on.
  EXPECT_EQ(screen.at(0, 7), 0);
  EXPECT_EQ(screen.at(1, 7), COL_DARK);
  EXPECT_EQ(screen.at(2, 7), COL_DARK);
  EXPECT_EQ(screen.at(3, 7), 0) << "right of the image";
  EXPECT_EQ(screen.count(COL_DARK), 7 + 2);
  clearTextPointer();
  EXPECT_EQ(currentPointer(), &arrowpointer);
  hidePointer();
  EXPECT_EQ(screen.count(0), 32 * 32);
}

// Each busy frame stands 7 ticks; after frame 15 it starts again at frame 0.
// While hidden the frames still change, but nothing is drawn.
TEST(Pointer, BusyFramesStepEverySevenTicks) {
  TestScreen screen(64, 48);
  pattern(screen);
  const std::vector<uint8_t> under = screen.pixels();
  freshPointer(10, 10);
  showPointer();
  setBusyPointer();
  ASSERT_EQ(currentPointer(), &busypointer[0]);
  for (int frame = 0; frame < 16; frame++) {
    for (int t = 0; t < 7; t++) {
      EXPECT_EQ(currentPointer(), &busypointer[frame]) << frame << " tick " << t;
      pointerTick();
    }
    EXPECT_EQ(screen.pixels(), expectedWith(under, 64, 48, &busypointer[(frame + 1) % 16], 10, 10)) << frame;
  }
  EXPECT_EQ(currentPointer(), &busypointer[0]);

  hidePointer();
  for (int t = 0; t < 7 * 3; t++) pointerTick();
  EXPECT_EQ(currentPointer(), &busypointer[3]);
  EXPECT_EQ(screen.pixels(), under);
  showPointer();
  EXPECT_EQ(screen.pixels(), expectedWith(under, 64, 48, &busypointer[3], 10, 10));

  // The text pointer does not replace the busy pointer; clearing the busy
  // pointer brings back the arrow.
  setTextPointer();
  EXPECT_EQ(currentPointer(), &busypointer[3]);
  clearBusyPointer();
  EXPECT_EQ(currentPointer(), &arrowpointer);
  hidePointer();
  EXPECT_EQ(screen.pixels(), under);
}

// The busy frames: frame 0 has no sector, frame 8 the whole face, and the
// sector grows to frame 8 and shrinks after it.
TEST(Pointer, BusySectorGrowsThenShrinks) {
  auto sector = [](int k) {
    int n = 0;
    for (int i = 0; i < 19 * 19; i++) n += busypointer[k].image[i] == 4;
    return n;
  };
  EXPECT_EQ(sector(0), 0);
  for (int k = 1; k <= 8; k++) EXPECT_GT(sector(k), sector(k - 1)) << k;
  for (int k = 9; k <= 15; k++) EXPECT_LT(sector(k), sector(k - 1)) << k;
  for (int k = 0; k < 16; k++) {
    EXPECT_EQ(busypointer[k].delay, 7);
    EXPECT_EQ(busypointer[k].next, k == 15 ? nullptr : &busypointer[k + 1]);
    EXPECT_EQ(busypointer[k].image[9 * 19 + 9], 2) << "the hand starts at the centre";
    EXPECT_EQ(busypointer[k].image[9], 9) << "the outline's top";
  }
}

// On the machine's timer: 76.4 ticks a second while installed, the old
// handler still called on every tick, and the standard rate back after.
TEST(Pointer, TimerRunsAtDivisor3D00AndRemovesItself) {
  TestScreen screen(64, 48);
  freshPointer(5, 5);
  showPointer();
  setBusyPointer();
  auto biosTicks = [] {
    uint32_t n;
    std::memcpy(&n, pc::lowmem() + 0x46C, 4);
    return n;
  };
  const pc::Handler bios = pc::getVector(8);
  installTimer();
  installTimer();  // a second install changes nothing
  EXPECT_TRUE(tr.timerinstalled);
  const uint32_t before = biosTicks();
  const uint64_t start = pc::clock();
  // 7 ticks of 15616 clocks: the second frame, and the BIOS count went on.
  while (pc::clock() < start + 7 * 15616 + 100) pc::idle();
  EXPECT_EQ(currentPointer(), &busypointer[1]);
  EXPECT_EQ(biosTicks() - before, 7u);
  removeTimer();
  EXPECT_FALSE(tr.timerinstalled);
  EXPECT_EQ(pc::getVector(8), bios);
  const uint32_t after = biosTicks();
  const uint64_t second = pc::clock();
  while (pc::clock() < second + pc::TIMER_HZ) pc::idle();
  EXPECT_EQ(biosTicks() - after, 18u) << "65536 clocks a tick again";
  EXPECT_EQ(currentPointer(), &busypointer[1]) << "no more steps";
  hidePointer();
}

// An unbalanced save says so once on the text screen, and the program goes on.
// Each unbalanced call switches to text mode and prints its line, and the
// program carries on.
TEST(Pointer, DiagnosticsPrintOnEveryUnbalancedCallAndCarryOn) {
  TestScreen screen(64, 48);
  freshPointer(5, 5);
  showPointer();
  testing::internal::CaptureStdout();
  mouseSaveBackground();
  mouseSaveBackground();
  mouseRestoreBackground();
  mouseDrawPointer();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(pc::videoMode(), 3);
  auto times = [&](const std::string& line) {
    int n = 0;
    for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) n++;
    return n;
  };
  EXPECT_EQ(times("mouseSaveBackground: Background already saved\n"), 2) << out;
  EXPECT_EQ(times("mouseDrawPointer: Background not saved\n"), 1) << out;
  std::string text;
  for (int i = 0; i < pc::TEXT_COLUMNS * pc::TEXT_ROWS; i++) text += char(pc::textMemory()[i * 2]);
  EXPECT_NE(text.find("mouseDrawPointer: Background not saved"), std::string::npos) << "on the text screen";
  hidePointer();
}

}  // namespace
