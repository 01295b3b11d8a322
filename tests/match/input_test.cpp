// A match's input bits: the four control sets, and every bomb press counted
// even when several players press in the same tick (the described one new
// key a tick keeps only the last).
#include <gtest/gtest.h>

#include <initializer_list>

#include "game/match/input.h"
#include "game/platform/keyboard.h"
#include "game/world/player.h"
#include "pc/script.h"

namespace {

class MatchInput : public testing::Test {
 protected:
  void SetUp() override {
    for (auto& k : keytable) k = 0;
    repeatkey = -1;
    newkey = 0;
    KEY_clearPresses();
    initKeyboard();
    MATCH_initControlSets();
  }
  void TearDown() override { KEY_restoreHandler(); }
  static void down(uint8_t code) { feed(code, true); }
  static void up(uint8_t code) { feed(code, false); }
  static void feed(uint8_t code, bool isdown) {
    uint8_t bytes[2];
    const int n = pc::scancodeBytes(code, isdown, bytes);
    for (int i = 0; i < n; ++i) KEY_handleByte(bytes[i]);
  }
  static uint8_t key(const char* name) { return uint8_t(pc::keyByName(name)); }
};

TEST_F(MatchInput, EveryControlSetReadsItsKeys) {
  struct Case {
    int16_t set;
    const char *left, *right, *up, *down, *bomb, *ignite;
  };
  const Case cases[] = {
      {0, "Left", "Right", "Up", "Down", "Left Ctrl", "Left Alt"},
      {1, "Keypad 4", "Keypad 6", "Keypad 8", "Keypad 2", "Right Ctrl", "Right Alt"},
      {2, "G", "J", "Y", "H", "U", "I"},
      {3, "Delete", "Page Down", "Home", "End", "Insert", "Page Up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(MATCH_keyInput(c.set), 0);
    down(key(c.left));
    down(key(c.up));
    EXPECT_EQ(MATCH_keyInput(c.set), DIR_LEFT | DIR_UP);
    up(key(c.left));
    up(key(c.up));
    down(key(c.right));
    down(key(c.down));
    down(key(c.bomb));
    EXPECT_EQ(MATCH_keyInput(c.set), DIR_RIGHT | DIR_DOWN | INPUT_BOMB);
    // The bomb key held: one bomb, not one a tick.
    EXPECT_EQ(MATCH_keyInput(c.set), DIR_RIGHT | DIR_DOWN);
    up(key(c.right));
    up(key(c.down));
    up(key(c.bomb));
    down(key(c.ignite));
    up(key(c.ignite));  // released before the tick looks: the press still counts
    EXPECT_EQ(MATCH_keyInput(c.set), INPUT_IGNITE);
    EXPECT_EQ(MATCH_keyInput(c.set), 0);
    // No other set reacts to this one's keys.
    for (int16_t other = 0; other < MATCH_CONTROLSETS; ++other) {
      if (other == c.set) continue;
      down(key(c.bomb));
      EXPECT_EQ(MATCH_keyInput(other) & INPUT_BOMB, 0) << other;
      up(key(c.bomb));
      KEY_clearPresses();
    }
  }
}

TEST_F(MatchInput, TwoBombPressesInOneTickBothCount) {
  down(key("Left Ctrl"));
  down(key("Right Ctrl"));
  down(key("U"));
  down(key("Insert"));
  // The described way keeps the last key only.
  EXPECT_EQ(KEY_getNewKey(), key("Insert"));
  for (int16_t set = 0; set < MATCH_CONTROLSETS; ++set) EXPECT_EQ(MATCH_keyInput(set), INPUT_BOMB) << set;
}

TEST_F(MatchInput, AnAutoRepeatIsNoNewPress) {
  down(key("Left Ctrl"));
  EXPECT_EQ(MATCH_keyInput(0), INPUT_BOMB);
  down(key("Left Ctrl"));  // the keyboard's typematic repeat
  down(key("Left Ctrl"));
  EXPECT_EQ(MATCH_keyInput(0), 0);
  up(key("Left Ctrl"));
  down(key("Left Ctrl"));
  EXPECT_EQ(MATCH_keyInput(0), INPUT_BOMB);
}

TEST_F(MatchInput, UnknownSetsReadNothing) {
  down(key("Left Ctrl"));
  EXPECT_EQ(MATCH_keyInput(-1), 0);
  EXPECT_EQ(MATCH_keyInput(4), 0);
}

}  // namespace
