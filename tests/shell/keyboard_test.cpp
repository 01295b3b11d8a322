// The keyboard handler: the byte rules (prefix, break codes, auto-repeat, the
// artificial Shift), the new-key and wait operations, and key bytes coming
// through the machine's keyboard controller, port 0x60 and IRQ 1.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "game/platform/keyboard.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/shell/shell_test.h"

namespace {

using shelltest::waitUntil;

// Each test begins with no handler installed, and TearDown also runs after a failed ASSERT, so
// vector 9 never stays hooked for the next test.
class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override { start(""); }
  void TearDown() override { KEY_restoreHandler(); }

  static void start(std::string_view script) {
    // The handler goes first, because resetShellState needs handlers removed. Tests with a script
    // call start again after SetUp, and their script's frames count from that second start.
    KEY_restoreHandler();
    shelltest::freshMachine(script);
    shelltest::resetShellState();
  }
  // Bytes go straight to the byte rules, past vector 9 and port 0x60, so no handler has to be
  // installed.
  static void feed(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) KEY_handleByte(b);
  }
};

// What the handler's state should be after a run of bytes.
struct ByteCase {
  const char* what;
  std::vector<uint8_t> bytes;
  // A release of the last key sets lastkey and repeatkey to 0, but leaves newkey until it is read.
  int32_t lastkey, newkey, repeatkey;
  uint8_t keyhit;
  // Codes as the key table numbers them: a key sent with the E0 prefix has 0x80 added, so E0 48 is
  // 0xC8.
  std::vector<uint8_t> held, notheld;
};

// In the extended row, E0 48 presses 0xC8. In E0 C8 the top bit marks the break, which leaves
// 0x48, and the prefix makes it 0xC8 again: that entry is cleared, lastkey becomes 0 and newkey
// stays 0xC8.
const ByteCase bytecases[] = {
    {"first key counts as new, whatever its code", {0x10}, 0x10, 0x10, 0x10, 1, {0x10}, {}},
    {"first key counts as new even with code 0", {0x00}, 0, 0, 0, 1, {0x00}, {}},
    {"released key", {0x1E, 0x9E}, 0, 0x1E, 0, 1, {}, {0x1E}},
    {"extended make and break", {0xE0, 0x48, 0xE0, 0xC8}, 0, 0xC8, 0, 1, {}, {0xC8, 0x48}},
    {"right Ctrl and right Alt", {0xE0, 0x1D, 0xE0, 0x38}, 0xB8, 0xB8, 0xB8, 1, {0x9D, 0xB8},
     {0x1D, 0x38}},
    {"A then B, B released: A's repeat is new", {0x1E, 0x30, 0xB0, 0x1E}, 0x1E, 0x1E, 0x1E, 1,
     {0x1E}, {0x30}},
    {"releasing a key other than the last only clears it", {0x1E, 0x30, 0x9E}, 0x30, 0x30, 0x30, 1,
     {0x30}, {0x1E}},
    {"artificial Shift around a cursor key", {0xE0, 0x2A, 0xE0, 0x4B}, 0xCB, 0xCB, 0xCB, 1, {0xCB},
     {0xAA, 0x2A, 0x4B}},
    {"artificial Shift drops a new key not yet read", {0x1E, 0xE0, 0x2A}, 0, 0, 0, 1, {0x1E},
     {0xAA}},
    {"artificial Shift's release after the cursor key", {0xE0, 0x2A, 0xE0, 0x4B, 0xE0, 0xCB, 0xE0, 0xAA},
     0, 0xCB, 0, 1, {}, {0xCB, 0xAA}},
    {"Pause's E1 is the break of 0x61, the rest plain codes", {0xE1, 0x1D, 0x45}, 0x45, 0x45, 0x45,
     1, {0x1D, 0x45}, {0x61}},
    {"a left Shift is an ordinary key", {0x2A}, 0x2A, 0x2A, 0x2A, 1, {0x2A}, {0xAA}},
};

TEST_F(KeyboardTest, ByteRules) {
  for (const ByteCase& c : bytecases) {
    SCOPED_TRACE(c.what);
    // Without this, held keys and keyhit from one row would show up in the next.
    shelltest::resetShellState();
    for (uint8_t b : c.bytes) KEY_handleByte(b);
    EXPECT_EQ(lastkey, c.lastkey);
    EXPECT_EQ(newkey, c.newkey);
    EXPECT_EQ(repeatkey, c.repeatkey);
    EXPECT_EQ(keyhit, c.keyhit);
    // Each prefix in the table is followed by its code, which must use it up.
    EXPECT_EQ(extendedkey, 0);
    for (uint8_t k : c.held) EXPECT_EQ(KEY_isDown(k), 1) << int(k);
    for (uint8_t k : c.notheld) EXPECT_EQ(KEY_isDown(k), 0) << int(k);
  }
}

TEST_F(KeyboardTest, AutoRepeatIsReportedOnce) {
  feed({0x1E});
  EXPECT_EQ(KEY_getNewKey(), 0x1E);
  // The handler only sets keyhit; the reader clears it. Cleared here, it shows whether the repeats
  // below count as a new key.
  keyhit = 0;
  feed({0x1E, 0x1E, 0x1E});
  EXPECT_EQ(KEY_isDown(0x1E), 1);
  EXPECT_EQ(lastkey, 0x1E);
  EXPECT_EQ(keyhit, 0);
  EXPECT_EQ(KEY_getNewKey(), 0);
  // Released and pressed again: new.
  feed({0x9E, 0x1E});
  EXPECT_EQ(keyhit, 1);
  EXPECT_EQ(KEY_getNewKey(), 0x1E);
  EXPECT_EQ(KEY_getNewKey(), 0);
}

TEST_F(KeyboardTest, ReleaseOfTheLastKeyLetsTheHeldKeysRepeatCountAgain) {
  feed({0x1E, 0x30});
  EXPECT_EQ(KEY_getNewKey(), 0x30);
  feed({0xB0});  // B up: lastkey and repeatkey 0
  EXPECT_EQ(lastkey, 0);
  EXPECT_EQ(repeatkey, 0);
  keyhit = 0;
  // repeatkey is 0 after B's release, so 0x1E differs from it and counts as new although A was
  // never released.
  feed({0x1E});  // A's next repeat
  EXPECT_EQ(keyhit, 1);
  EXPECT_EQ(KEY_getNewKey(), 0x1E);
}

TEST_F(KeyboardTest, GetNewKeyKeepsTheInterruptFlag) {
  feed({0x2C});
  // Called with interrupts off, the function must leave them off; one that simply enabled them at
  // its end would fail here.
  pc::disable();
  EXPECT_EQ(KEY_getNewKey(), 0x2C);
  EXPECT_FALSE(pc::interruptsEnabled());
  pc::enable();
  EXPECT_EQ(KEY_getNewKey(), 0);
  EXPECT_TRUE(pc::interruptsEnabled());
}

TEST_F(KeyboardTest, InitKeyboardInstallsOnceAndFillsTheControlSets) {
  pc::Handler bios = pc::getVector(9);
  feed({0x1E});   // held before installation
  // Differs from the 0x1E just fed, so the check below can tell a kept lastkey from one set by the
  // key.
  lastkey = 0x30;  // kept across it
  initKeyboard();
  EXPECT_EQ(keyboardinstalled, 1);
  EXPECT_EQ(pc::getVector(9), KEY_interrupt);
  // Installing empties the key table but keeps lastkey, newkey and repeatkey.
  EXPECT_EQ(KEY_isDown(0x1E), 0);
  EXPECT_EQ(lastkey, 0x30);
  EXPECT_EQ(newkey, 0x1E);
  EXPECT_EQ(repeatkey, 0x1E);

  // The first set is left Ctrl, left Alt and the cursor block, the second right Ctrl, right Alt
  // and the keypad. Only the 0x80 of the extended codes separates them, as in 0xCB and 0x4B for
  // left.
  const KEYSET expected[2] = {{KEYSET_KEYBOARD, 0x1D, 0x38, 0xCB, 0xCD, 0xC8, 0xD0},
                              {KEYSET_KEYBOARD, 0x9D, 0xB8, 0x4B, 0x4D, 0x48, 0x50}};
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(keysets[s].type, expected[s].type);
    EXPECT_EQ(keysets[s].bombkey, expected[s].bombkey);
    EXPECT_EQ(keysets[s].ignitekey, expected[s].ignitekey);
    EXPECT_EQ(keysets[s].leftkey, expected[s].leftkey);
    EXPECT_EQ(keysets[s].rightkey, expected[s].rightkey);
    EXPECT_EQ(keysets[s].upkey, expected[s].upkey);
    EXPECT_EQ(keysets[s].downkey, expected[s].downkey);
  }

  // Were the current vector saved again here, the restore below would put KEY_interrupt back
  // instead of the BIOS handler.
  KEY_installHandler();  // a second install changes nothing
  KEY_restoreHandler();
  EXPECT_EQ(keyboardinstalled, 0);
  EXPECT_EQ(pc::getVector(9), bios);
  KEY_restoreHandler();
  EXPECT_EQ(pc::getVector(9), bios);
}

TEST_F(KeyboardTest, WaitForKeyWithoutTheHandlerReturnsAtOnce) {
  // The clock must not move at all: with no handler to report a key, a wait could not end.
  uint64_t start = pc::clock();
  EXPECT_EQ(KEY_waitForKey(), 0);
  EXPECT_EQ(pc::clock(), start);
}

TEST_F(KeyboardTest, WaitForKeyReturnsEscapeFromTheKeyboard) {
  start("5 tap Escape\n");
  KEY_installHandler();
  EXPECT_EQ(KEY_waitForKey(), 1);
  EXPECT_GE(pc::frames(), 5u);
  EXPECT_LE(pc::frames(), 6u);
}

TEST_F(KeyboardTest, WaitForKeyIgnoresAKeyPressedBeforeTheWait) {
  start("1 down A\n6 up A\n20 tap B\n");
  KEY_installHandler();
  // By frame 3 A is down and has set keyhit. The wait must drop that, and A's release at frame 6
  // must not end it either; only B at frame 20 does.
  shelltest::waitFrames(3);
  EXPECT_EQ(keyhit, 1);
  EXPECT_EQ(KEY_waitForKey(), 0x30);
  EXPECT_GE(pc::frames(), 20u);
}

// Counts the make codes of A that reach the handler.
int amakes = 0;
// Peeks at the byte and then chains to KEY_interrupt, so the key table is kept up as usual.
void countingHandler() {
  if (pc::inp(0x60) == 0x1E) ++amakes;
  KEY_interrupt();
}

TEST_F(KeyboardTest, HeldKeyThroughTheControllerRepeatsButIsNewOnce) {
  // Held for two seconds: the keyboard's own auto-repeat sends make codes.
  start("2 down A\n142 up A\n");
  KEY_installHandler();
  // Has to follow KEY_installHandler, which would put KEY_interrupt over it.
  pc::setVector(9, countingHandler);
  amakes = 0;
  int news = 0;
  uint8_t reported = 0;
  // Stops a frame before the release at 142, so the checks after the loop still see A held.
  while (pc::frames() < 141) {
    pc::idle();
    if (keyhit) {
      keyhit = 0;
      ++news;
    }
    if (uint8_t k = KEY_getNewKey()) {
      EXPECT_EQ(reported, 0) << "reported twice";
      reported = k;
    }
  }
  EXPECT_GT(amakes, 5);  // it did repeat
  EXPECT_EQ(news, 1);
  EXPECT_EQ(reported, 0x1E);
  EXPECT_EQ(KEY_isDown(0x1E), 1);
  EXPECT_EQ(lastkey, 0x1E);
  EXPECT_EQ(repeatkey, 0x1E);
  ASSERT_TRUE(waitUntil([] { return KEY_isDown(0x1E) == 0; }, 4));
  EXPECT_EQ(lastkey, 0);
  EXPECT_EQ(KEY_getNewKey(), 0);
}

TEST_F(KeyboardTest, PrefixedBytesThroughPort0x60) {
  KEY_installHandler();
  // The cursor-block Left as a keyboard sends it with the artificial Shift.
  for (uint8_t b : {0xE0, 0x2A, 0xE0, 0x4B}) pc::machine::input().keyByte(b);
  // The bytes arrive by interrupt, not within keyByte, so the test has to let the machine run.
  ASSERT_TRUE(waitUntil([] { return KEY_isDown(0xCB) != 0; }, 10));
  EXPECT_EQ(newkey, 0xCB);
  EXPECT_EQ(KEY_isDown(0xAA), 0);
  EXPECT_EQ(KEY_isDown(0x4B), 0);
  for (uint8_t b : {0xE0, 0xCB, 0xE0, 0xAA}) pc::machine::input().keyByte(b);
  ASSERT_TRUE(waitUntil([] { return KEY_isDown(0xCB) == 0; }, 10));
  // 0xCB is up after the second of the four bytes; the extra frames let E0 AA arrive as well,
  // before the prefix state is checked.
  shelltest::waitFrames(2);
  EXPECT_EQ(extendedkey, 0);
  EXPECT_EQ(lastkey, 0);
}

TEST_F(KeyboardTest, ScriptKeysReachTheTableByTheirExtendedCodes) {
  start("1 down Left\n1 down Right Ctrl\n1 down Keypad 4\n1 down Left Alt\n");
  KEY_installHandler();
  // Left Alt comes last in the script, so once it is down the three keys before it have arrived
  // too.
  ASSERT_TRUE(waitUntil([] { return KEY_isDown(0x38) != 0; }, 10));
  for (uint8_t k : {0xCB, 0x9D, 0x4B, 0x38}) EXPECT_EQ(KEY_isDown(k), 1) << int(k);
  // The counterparts of the pressed keys, such as left Ctrl for right Ctrl, must stay up.
  for (uint8_t k : {0x1D, 0xB8, 0xCD}) EXPECT_EQ(KEY_isDown(k), 0) << int(k);
}

TEST_F(KeyboardTest, AfterRestoringTheBiosBuffersKeysAgain) {
  start("3 tap Escape\n10 tap A\n");
  KEY_installHandler();
  // 1 is Escape's code. The tap has then gone through the game's handler, so an empty BIOS buffer
  // means something.
  ASSERT_TRUE(waitUntil([] { return newkey == 1; }, 8));
  EXPECT_FALSE(pc::kbhit());  // the game's handler passes nothing on
  KEY_restoreHandler();
  ASSERT_TRUE(waitUntil([] { return pc::kbhit(); }, 12));
  EXPECT_EQ(pc::getch(), 'a');
}

}  // namespace
