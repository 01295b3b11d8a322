// gameTick's rules: one tick per displayed frame, the hand-over of the draw
// list only when main has finished drawing, the snapshot ring, pause, the
// palette request, Caps Lock's timing colours, overruns, waitForRetrace.
#include <gtest/gtest.h>

#include <cstring>

#include "game/game.h"
#include "game/platform/keyboard.h"
#include "game/render/images.h"
#include "game/render/palette.h"
#include "game/tick.h"
#include "pc/pc.h"
#include "tests/shell/shell_test.h"

namespace {

using shelltest::readDac;
using shelltest::Rgb;
using shelltest::waitUntil;

class TickTest : public testing::Test {
 protected:
  void SetUp() override {
    shelltest::freshMachine();
    shelltest::resetShellState();
  }
  void TearDown() override {
    TIMER_shutDown();
    KEY_restoreHandler();
  }

  // Waits for the end of the next tick that did its work or was paused.
  static bool nextTick() {
    tickdone = 0;
    return waitUntil([] { return tickdone != 0; }, 4);
  }
};

TEST_F(TickTest, OneTickPerDisplayedFrame) {
  startGameTick();
  ASSERT_TRUE(nextTick());
  uint32_t ticks = nrofframes;
  uint64_t frames = pc::frames();
  shelltest::waitFrames(500);
  ASSERT_TRUE(nextTick());
  EXPECT_EQ(int64_t(nrofframes - ticks), int64_t(pc::frames() - frames));
  EXPECT_EQ(nrofoverruns, 0u);
}

TEST_F(TickTest, NoHandOverWhileMainDraws) {
  startGameTick();
  ASSERT_TRUE(nextTick());
  // main is still drawing: every tick sorts into the same list again.
  int16_t build = buildlist, show = showlist;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(nextTick());
    EXPECT_EQ(buildlist, build);
    EXPECT_EQ(showlist, show);
    EXPECT_EQ(drawlistvalid[build], 1);
  }
  // main is done: the next tick hands over once, and the lists swap roles.
  frameready = 1;
  ASSERT_TRUE(nextTick());
  EXPECT_EQ(frameready, 0);
  EXPECT_EQ(showlist, build);
  EXPECT_EQ(buildlist, show);
  EXPECT_EQ(drawlistvalid[show], 1);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(nextTick());
    EXPECT_EQ(showlist, build);
    EXPECT_EQ(buildlist, show);
  }
}

// 1000 live objects in the build list, as the sort leaves them.
IMAGE testimages[4];

void fillBuildList(int count) {
  for (int n = 0; n < count; ++n) {
    OBJECT& obj = objects[n];
    obj.nr = int16_t(n);
    obj.type = int16_t(n % 8);
    obj.flags = 0;
    obj.x = int16_t(n);
    obj.y = int16_t(-n);
    obj.depth = uint16_t(n * 3);
    obj.image = &testimages[n % 4];
    obj.anim = nullptr;
    objlist[n] = &obj;
    drawlist[buildlist][n] = &obj;
  }
  drawlist[buildlist][count] = nullptr;
  nrofobjects = int16_t(count);
  highestobjnr = int16_t(count - 1);
  sortedcount = count;
}

TEST_F(TickTest, HandOverWith1000ObjectsWrapsTheRingToTheSamePlaces) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    fillBuildList(MAXOBJECTS);
    int16_t build = buildlist;
    // What the ring slot held stays where the snapshot copies nothing.
    for (auto& snapshot : snapshots) snapshot.nr = 4321;
    snapshotnr = 0;
    frameready = 1;
    handOverDrawList();
    EXPECT_EQ(snapshotnr, 0);  // all the way round
    EXPECT_EQ(showcount, MAXOBJECTS);
    EXPECT_EQ(showlist, build);
    EXPECT_EQ(buildlist, 1 - build);
    EXPECT_EQ(frameready, 0);
    for (int i = 0; i < MAXOBJECTS; ++i) {
      const OBJECT* s = drawlist[showlist][i];
      ASSERT_EQ(s, &snapshots[i]) << i;
      EXPECT_EQ(s->source, &objects[i]);
      EXPECT_EQ(s->flags, OBJ_SNAPSHOT);
      EXPECT_EQ(s->type, objects[i].type);
      EXPECT_EQ(s->x, objects[i].x);
      EXPECT_EQ(s->y, objects[i].y);
      EXPECT_EQ(s->depth, objects[i].depth);
      EXPECT_EQ(s->image, objects[i].image);
      EXPECT_EQ(s->nr, 4321);
    }
    EXPECT_EQ(drawlist[showlist][MAXOBJECTS], nullptr);
    // The live objects are untouched.
    EXPECT_EQ(objects[999].flags, 0);
  }
}

TEST_F(TickTest, HandOverContinuesTheRingAndWrapsFrom999ToZero) {
  fillBuildList(20);
  snapshotnr = 990;
  handOverDrawList();
  EXPECT_EQ(snapshotnr, 10);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(drawlist[showlist][i], &snapshots[(990 + i) % 1000]) << i;
  EXPECT_EQ(showcount, 20);
}

TEST_F(TickTest, DepthAndMovesAreRenewedEveryTick) {
  testimages[0].height = 11;
  // nrofobjects stays 0: no sorter yet lists them, only the per-object walk sees them.
  objects[0] = OBJECT{};
  objects[0].y = 20;
  objects[0].image = &testimages[0];
  objects[0].moved = DIR_LEFT;
  objects[1] = OBJECT{};
  objects[1].y = 30;
  objects[1].depth = 77;  // no image: keeps its depth
  objects[1].moved = DIR_UP;
  objects[2] = OBJECT{};
  objects[2].flags = OBJF_REMOVED;
  objects[2].y = 40;
  objects[2].image = &testimages[0];
  objects[2].depth = 5;
  objects[2].moved = DIR_DOWN;
  highestobjnr = 2;
  startGameTick();
  ASSERT_TRUE(nextTick());
  EXPECT_EQ(objects[0].depth, 30);
  EXPECT_EQ(objects[0].moved, 0);
  EXPECT_EQ(objects[1].depth, 77);
  EXPECT_EQ(objects[1].moved, 0);
  EXPECT_EQ(objects[2].depth, 5);  // removed: skipped
  EXPECT_EQ(objects[2].moved, DIR_DOWN);
}

TEST_F(TickTest, PauseOnlyCountsFramesServesThePaletteAndFinishes) {
  testimages[0].height = 11;
  objects[0] = OBJECT{};
  objects[0].y = 20;
  objects[0].image = &testimages[0];
  highestobjnr = 0;
  KEY_handleByte(KEY_A);  // a new key waits for the tick
  paused = 1;
  frameready = 1;
  startGameTick();
  ASSERT_TRUE(nextTick());
  int16_t build = buildlist;
  paletterequest = 1;
  uint32_t frames = nrofframes;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(nextTick());
  EXPECT_EQ(nrofframes, frames + 10);  // paused ticks count
  EXPECT_EQ(paletterequest, 0);        // frameready is set: served
  EXPECT_EQ(buildlist, build);         // no hand-over
  EXPECT_EQ(frameready, 1);
  EXPECT_EQ(objects[0].depth, 0);  // no game work
  EXPECT_EQ(newkey, KEY_A);        // the new key is not taken
  EXPECT_EQ(ticknewkey, 0);

  paused = 0;
  ASSERT_TRUE(nextTick());
  EXPECT_EQ(objects[0].depth, 30);
  EXPECT_EQ(ticknewkey, KEY_A);
  EXPECT_EQ(newkey, 0);
  EXPECT_EQ(buildlist, 1 - build);  // the hand-over that waited
  ASSERT_TRUE(nextTick());
  EXPECT_EQ(ticknewkey, 0);  // one new key, one tick
}

TEST_F(TickTest, PaletteRequestWaitsUntilMainIsBetweenFrames) {
  for (int i = 0; i < PALETTE_BYTES; ++i) curpalette[i] = uint8_t((i * 7 + 1) % 64);
  const Rgb before = readDac(200);
  ASSERT_NE(before, (Rgb{curpalette[600], curpalette[601], curpalette[602]}));
  startGameTick();
  paletterequest = 1;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(nextTick());
  EXPECT_EQ(paletterequest, 1);
  EXPECT_EQ(readDac(200), before);
  frameready = 1;
  ASSERT_TRUE(nextTick());
  EXPECT_EQ(paletterequest, 0);
  // The whole range went out, from colour palstart on.
  for (int c : {0, 1, 127, 200, 255})
    EXPECT_EQ(readDac(uint8_t(c)), (Rgb{curpalette[3 * c], curpalette[3 * c + 1], curpalette[3 * c + 2]}))
        << c;
}

TEST_F(TickTest, F11RebuildsAndF10ClearsTheDarkHalfForTheNextSend) {
  for (int i = 0; i < PALETTE_BYTES; ++i) palette[i] = uint8_t(i % 64);
  uint8_t dark[PALETTE_BYTES / 2];
  makeDarkHalf(palette, dark, darkmask, 128);
  ASSERT_NE(0, std::memcmp(dark, palette, sizeof dark));
  std::memset(curpalette, 0, PALETTE_BYTES);
  startGameTick();
  ASSERT_TRUE(nextTick());
  EXPECT_EQ(curpalette[384 + 3 * 10], 0);  // nothing held: nothing rebuilt

  keytable[KEY_F11] = 1;
  ASSERT_TRUE(nextTick());
  keytable[KEY_F11] = 0;
  EXPECT_EQ(0, std::memcmp(curpalette + 384, dark, sizeof dark));
  EXPECT_EQ(curpalette[3 * 10], 0);  // the first half is left alone

  keytable[KEY_F10] = 1;
  ASSERT_TRUE(nextTick());
  keytable[KEY_F10] = 0;
  EXPECT_EQ(0, std::memcmp(curpalette + 384, palette, 384));

  // The plain half shows with the next send.
  paletterequest = 1;
  frameready = 1;
  ASSERT_TRUE(nextTick());
  EXPECT_EQ(readDac(128 + 10), (Rgb{palette[30], palette[31], palette[32]}));
}

TEST_F(TickTest, CapsLockShowsTheTickInRedAndTheRestOfTheFrameInBlue) {
  const Rgb black{0, 0, 0}, red{63, 0, 0}, blue{0, 0, 63};
  startGameTick();
  ASSERT_TRUE(nextTick());
  EXPECT_EQ(readDac(0), black);
  keytable[KEY_CAPSLOCK] = 1;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(nextTick());
    EXPECT_EQ(readDac(0), red);
    copyallowed = 0;
    ASSERT_TRUE(waitUntil([] { return copyallowed != 0; }, 2));  // the mid-frame interrupt
    EXPECT_EQ(readDac(0), blue);
  }
  keytable[KEY_CAPSLOCK] = 0;
  ASSERT_TRUE(nextTick());
  EXPECT_EQ(readDac(0), blue);  // stays until Tab
  clearBorderColour();
  EXPECT_EQ(readDac(0), black);
}

TEST_F(TickTest, CopyIsAllowedFromTheMidFrameInterruptUntilTheNextTick) {
  startGameTick();
  ASSERT_TRUE(nextTick());
  EXPECT_EQ(copyallowed, 0);
  ASSERT_TRUE(waitUntil([] { return copyallowed != 0; }, 2));
  EXPECT_FALSE(shelltest::inRetrace());
  ASSERT_TRUE(nextTick());
  EXPECT_EQ(copyallowed, 0);
}

TEST_F(TickTest, InterruptsDuringABusyTickOnlyCountOverruns) {
  startGameTick();
  ASSERT_TRUE(nextTick());
  ASSERT_TRUE(waitUntil([] { return copyallowed != 0; }, 2));
  EXPECT_EQ(nrofoverruns, 0u);
  // A tick that runs on for three frames, with interrupts enabled as gameTick
  // has them: here the test is that tick.
  tickbusy = 1;
  uint32_t frames = nrofframes;
  uint16_t period = tickperiod;
  int midframes = 0;
  for (int guard = 0; midframes < 3 && guard < 100000; ++guard) {
    copyallowed = 0;
    pc::idle();
    midframes += copyallowed;
  }
  // Three pre-retrace and three mid-frame interrupts came, and did no work;
  // the timer still followed the retrace.
  EXPECT_EQ(nrofoverruns, 6u);
  EXPECT_EQ(nrofframes, frames);
  EXPECT_EQ(midframes, 3);
  EXPECT_NE(tickperiod, period);
  // The long tick ends: the next pre-retrace interrupt ticks again.
  tickbusy = 0;
  frames = nrofframes;
  uint64_t displayed = pc::frames();
  shelltest::waitFrames(100);
  ASSERT_TRUE(nextTick());
  EXPECT_EQ(nrofoverruns, 6u);
  EXPECT_EQ(int64_t(nrofframes - frames), int64_t(pc::frames() - displayed));
}

TEST_F(TickTest, WaitForRetraceEndsAtTheNextRetraceOrWhenATickIsDone) {
  // No tick: the start of the next retrace, also when called inside one.
  for (int inside = 0; inside < 2; ++inside) {
    SCOPED_TRACE(inside);
    if (inside)
      while (!shelltest::inRetrace()) pc::idle();
    else
      while (shelltest::inRetrace()) pc::idle();
    uint64_t frame = pc::frames();
    waitForRetrace();
    EXPECT_EQ(pc::frames(), frame + 1);
    EXPECT_TRUE(shelltest::inRetrace());
  }
  // A finished tick ends the wait at once.
  while (shelltest::inRetrace()) pc::idle();
  tickdone = 1;
  uint64_t start = pc::clock();
  waitForRetrace();
  EXPECT_EQ(tickdone, 0);
  EXPECT_LT(pc::clock() - start, 100u);
}

}  // namespace
