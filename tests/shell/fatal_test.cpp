// fatalError: text mode, the message, the timer and keyboard handlers
// released, exit code 1; and the shutdown that releases them in order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "game/game.h"
#include "game/platform/keyboard.h"
#include "game/tick.h"
#include "pc/pc.h"
#include "tests/shell/shell_test.h"

namespace {

// What the machine looks like as the process ends.
void reportMachineAtExit() {
  // Both vectors are compared with the game's own handlers, so a vector holding something else is
  // printed as "bios". The line goes to stderr because the death test matches its pattern there.
  std::fprintf(stderr, "[at exit: mode %d, timer %s, keyboard %s]\n", pc::videoMode(),
               pc::getVector(8) == gameTick ? "game" : "bios",
               pc::getVector(9) == KEY_interrupt ? "game" : "bios");
}

// Widening the mode into eax leaves AH at 0, the video BIOS's set-mode function; 0x13 gives AH 0,
// AL 0x13.
void setMode(uint8_t mode) {
  pc::REGS regs;
  regs.eax = mode;
  pc::int386(0x10, regs);
}

// The threadsafe style runs the test binary again for the child, which repeats the machine start
// and the reset before it enters the block. atexit functions run last registered first, so the
// report precedes those registered before it.
TEST(FatalErrorDeathTest, TextModeMessageHandlersReleasedExitCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  shelltest::freshMachine();
  shelltest::resetShellState();
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the console's standard output, where the death test reads
        initKeyboard();
        setMode(0x13);
        startGameTick();
        shelltest::waitFrames(3);
        std::atexit(reportMachineAtExit);
        fatalError("allocNewObject(): Out of free objects.\nobj: %d\n", 42);
      },
      testing::ExitedWithCode(1),
      "allocNewObject\\(\\): Out of free objects\\.\nobj: 42\n.*\\[at exit: mode 3, timer bios, keyboard bios\\]");
}

TEST(FatalErrorDeathTest, FromInsideTheTick) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  shelltest::freshMachine();
  shelltest::resetShellState();
  EXPECT_EXIT(
      {
        dup2(2, 1);
        initKeyboard();
        setMode(0x13);
        std::atexit(reportMachineAtExit);
        TIMER_init(+[] {
          // TIMER_sync flips tickphase, which the reset left at 1, so the first interrupt already
          // reads 0 below and calls fatalError from within the handler.
          TIMER_sync();
          pc::enable();
          if (tickphase == 0) fatalError("processObjectList(): snapshot in the list.\n");
        });
        shelltest::waitFrames(5);
        std::exit(7);  // not reached
      },
      testing::ExitedWithCode(1),
      "processObjectList\\(\\): snapshot in the list\\.\n.*\\[at exit: mode 3, timer bios, keyboard bios\\]");
}

TEST(ShutDown, ReleasesTheTimerAndTheKeyboardAndKeepsTheMode) {
  shelltest::freshMachine();
  shelltest::resetShellState();
  pc::Handler timer = pc::getVector(8), keyboard = pc::getVector(9);
  initKeyboard();
  setMode(0x13);
  startGameTick();
  shelltest::waitFrames(3);
  // Unlike fatalError, which ends in mode 3, this leaves mode 0x13 on.
  shutDown();
  EXPECT_EQ(pc::getVector(8), timer);
  EXPECT_EQ(pc::getVector(9), keyboard);
  EXPECT_EQ(timerinstalled, 0);
  EXPECT_EQ(keyboardinstalled, 0);
  EXPECT_EQ(pc::videoMode(), 0x13);
  shutDown();  // twice is harmless
  EXPECT_EQ(pc::getVector(8), timer);
}

}  // namespace
