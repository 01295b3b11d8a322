// The timer locked to the retrace: the first count, the two interrupt phases,
// the +1 / -7 adjustment of tickperiod, and the way back to 18.2 Hz.
#include <gtest/gtest.h>

#include "game/tick.h"
#include "pc/pc.h"
#include "tests/shell/shell_test.h"

namespace {

// One timer interrupt as TIMER_sync saw it.
struct Interrupt {
  uint16_t phase;  // tickphase at entry
  uint16_t periodin, periodout;
  uint64_t entry, exit;  // machine clock at entry and after TIMER_sync
  uint64_t frameentry, frameexit;
  uint8_t copyallowed;  // after TIMER_sync
};

constexpr int MAXRECORDS = 1200;
Interrupt records[MAXRECORDS];
int nrecords = 0;

// A timer handler that does the phase bookkeeping and no game work.
void recordingTick() {
  Interrupt r{};
  r.phase = tickphase;
  r.periodin = tickperiod;
  r.entry = pc::clock();
  r.frameentry = pc::frames();
  TIMER_sync();
  r.periodout = tickperiod;
  r.exit = pc::clock();
  r.frameexit = pc::frames();
  r.copyallowed = copyallowed;
  if (nrecords < MAXRECORDS) records[nrecords++] = r;
  tickbusy = 0;
}

int16_t delta(const Interrupt& r) { return int16_t(uint16_t(r.periodout - r.periodin)); }

// Clocks of one displayed frame, measured from retrace start to retrace start.
uint64_t measureFrame() {
  while (shelltest::inRetrace()) pc::idle();
  while (!shelltest::inRetrace()) pc::idle();
  uint64_t start = pc::clock();
  while (shelltest::inRetrace()) pc::idle();
  while (!shelltest::inRetrace()) pc::idle();
  return pc::clock() - start;
}

class TimerTest : public testing::Test {
 protected:
  void SetUp() override {
    shelltest::freshMachine();
    shelltest::resetShellState();
    nrecords = 0;
  }
  void TearDown() override { TIMER_shutDown(); }

  // Waits until `count` interrupts are recorded (bounded by frames).
  static bool waitRecords(int count) {
    return shelltest::waitUntil([&] { return nrecords >= count; }, uint64_t(count) + 20);
  }
};

TEST_F(TimerTest, LockMeasuresOneFrameLessTheLead) {
  uint64_t frame = measureFrame();
  TIMER_init(recordingTick);
  EXPECT_EQ(timerinstalled, 1);
  EXPECT_EQ(pc::getVector(8), recordingTick);
  // One frame of clocks less 0xC0; the count is read a port access or two late.
  EXPECT_NEAR(double(tickperiod), double(frame) - RETRACE_LEAD, 8.0);
  EXPECT_TRUE(pc::interruptsEnabled());
}

TEST_F(TimerTest, FirstInterruptIsPreRetraceThenPhasesAlternate) {
  TIMER_init(recordingTick);
  ASSERT_TRUE(waitRecords(200));
  // The first one does the pre-retrace work: it adjusts the period, waits for
  // the retrace and re-arms; the copy is not allowed yet.
  EXPECT_EQ(records[0].phase, 1);
  EXPECT_TRUE(delta(records[0]) == 1 || delta(records[0]) == -7) << delta(records[0]);
  EXPECT_EQ(records[0].copyallowed, 0);
  for (int i = 1; i < nrecords; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].phase, i % 2 == 0 ? 1 : 0);
    if (records[i].phase == 0) {
      EXPECT_EQ(records[i].copyallowed, 1);
      EXPECT_EQ(delta(records[i]), 0);
      // The copy signal comes MIDFRAME_COUNT clocks before the next tick.
      if (i + 1 < nrecords) {
        EXPECT_GE(records[i + 1].entry - records[i].exit, MIDFRAME_COUNT - 8u);
        EXPECT_LE(records[i + 1].entry - records[i].exit, MIDFRAME_COUNT + 8u);
      }
    } else {
      EXPECT_EQ(records[i].copyallowed, 0);
    }
  }
  // One pre-retrace interrupt for every displayed frame.
  EXPECT_EQ(records[nrecords - 1].frameexit - records[0].frameexit, uint64_t(nrecords - 1) / 2);
}

// Frames the lock takes to settle: the first interrupt comes 0xC0 clocks
// before the end of a retrace, and each early one moves the next 1 clock on.
constexpr int SETTLED = 250;

TEST_F(TimerTest, PeriodGrowsByOneOrShrinksBySevenAndSettlesBeforeTheRetrace) {
  TIMER_init(recordingTick);
  ASSERT_TRUE(waitRecords(2 * 400));
  int grew = 0, shrank = 0;
  for (int i = 0; i < 2 * 400; i += 2) {
    SCOPED_TRACE(i / 2);
    int16_t d = delta(records[i]);
    EXPECT_TRUE(d == 1 || d == -7) << d;  // never unchanged
    bool early = records[i].frameexit == records[i].frameentry + 1;
    // Late ones found the retrace begun and did not wait for it.
    if (d == -7) {
      EXPECT_LE(records[i].exit - records[i].entry, 4u);
    }
    if (i < 2 * SETTLED) continue;
    grew += d == 1;
    shrank += d == -7;
    // Settled, an early interrupt waits only a few clocks for the retrace.
    if (early) {
      EXPECT_LE(records[i].exit - records[i].entry, 16u);
    }
  }
  // It hovers at the retrace's start: mostly +1, now and then -7.
  EXPECT_GT(grew, shrank);
  EXPECT_GT(shrank, 0);
}

TEST_F(TimerTest, LateInterruptsShrinkThePeriodUntilTheyAreEarlyAgain) {
  TIMER_init(recordingTick);
  ASSERT_TRUE(waitRecords(2 * SETTLED));
  // Lengthen the period by 21 clocks. A late interrupt re-arms the timer as
  // it comes, so the lateness adds up (21, 35, 42, 42, 35, 21 clocks) while
  // the period shrinks; it stays inside the retrace, which lasts two lines
  // (about 75 clocks).
  pc::disable();
  int pushed = nrecords;
  tickperiod = uint16_t(tickperiod + 21);
  pc::enable();
  ASSERT_TRUE(waitRecords(pushed + 2 * 42));
  int first = pushed + (pushed % 2);  // first pre-retrace record after the push
  // The next one re-arms with the pushed period; from then on each late
  // interrupt takes 7 off until the lead is back.
  for (int i = first + 2; i < first + 2 * 6; i += 2) {
    SCOPED_TRACE((i - first) / 2);
    ASSERT_EQ(records[i].phase, 1);
    EXPECT_EQ(delta(records[i]), -7);
    EXPECT_LE(records[i].exit - records[i].entry, 4u);  // no wait: in the retrace already
  }
  // ... and then it settles again, without losing a frame.
  int grew = 0;
  for (int i = first + 2 * 12; i < first + 2 * 40; i += 2) grew += delta(records[i]) == 1;
  EXPECT_GT(grew, 10);
  EXPECT_EQ(records[first + 2 * 40].frameexit - records[first].frameexit, 40u);
}

TEST_F(TimerTest, EarlyInterruptsGrowThePeriodByOne) {
  TIMER_init(recordingTick);
  ASSERT_TRUE(waitRecords(2 * SETTLED));
  pc::disable();
  int pushed = nrecords;
  tickperiod = uint16_t(tickperiod - 200);
  pc::enable();
  ASSERT_TRUE(waitRecords(pushed + 2 * 180));
  int first = pushed + (pushed % 2);
  for (int i = first + 2; i < first + 2 * 150; i += 2) {
    SCOPED_TRACE(i - first);
    EXPECT_EQ(delta(records[i]), 1);
    EXPECT_EQ(records[i].frameexit, records[i].frameentry + 1);  // waited for the retrace
  }
}

TEST_F(TimerTest, InitTwiceKeepsTheFirstHandlerAndShutDownRestoresTheBiosTimer) {
  pc::Handler bios = pc::getVector(8);
  TIMER_init(recordingTick);
  TIMER_init(+[] {});
  EXPECT_EQ(pc::getVector(8), recordingTick);
  TIMER_shutDown();
  EXPECT_EQ(timerinstalled, 0);
  EXPECT_EQ(pc::getVector(8), bios);
  TIMER_shutDown();  // harmless
  EXPECT_EQ(pc::getVector(8), bios);

  // Mode 3 with count 65536 again: the BIOS tick count at 0040:006C runs at 18.2 Hz.
  auto ticks = [] { return *reinterpret_cast<uint32_t*>(pc::realPtr(0x40, 0x6C)); };
  uint32_t before = ticks();
  uint64_t start = pc::clock();
  shelltest::waitUntil([&] { return pc::clock() - start >= 2 * pc::TIMER_HZ; }, 400);
  EXPECT_NEAR(double(ticks() - before), 2 * 18.2065, 1.0);
}

}  // namespace
