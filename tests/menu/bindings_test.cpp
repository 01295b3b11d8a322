// The rules of binding a key in the menu's Settings (game/menu/bindings.cpp):
// the key map after it, the settings file's lines it changes, the conflict
// it names, an action left with no key, and the keys that cannot be bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/match/input.h"
#include "game/menu/bindings.h"
#include "game/platform/keyboard.h"
#include "pc/script.h"

namespace {

uint8_t key(const char* name) {
  const int code = pc::keyByName(name);
  EXPECT_GE(code, 0) << name;
  return uint8_t(code);
}

// A key map from the settings file's `key HOST = PC` pairs over the default.
pc::KeyMap mapOf(const std::vector<std::pair<const char*, const char*>>& lines) {
  pc::KeyMap map = pc::defaultKeyMap();
  for (const auto& [host, pc] : lines) map[key(host)] = pc[0] ? key(pc) : 0;
  return map;
}

// The lines in the order of their text (the file takes them in any order).
std::string linesOf(const std::vector<pc::SettingChange>& changes) {
  std::vector<std::string> lines;
  for (const pc::SettingChange& c : changes) lines.push_back(c.name + " = " + c.value + "\n");
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l;
  return out;
}

class Bindings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The control sets as the game and fusebrat set them up.
    keysets[0] = {KEYSET_KEYBOARD, KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN};
    keysets[1] = {KEYSET_KEYBOARD, KEY_RIGHTCTRL, KEY_RIGHTALT, KEY_KEYPAD4, KEY_KEYPAD6, KEY_KEYPAD8, KEY_KEYPAD2};
    MATCH_initControlSets();
  }
};

TEST_F(Bindings, TheKeyMapTheLinesAndTheConflict) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> before;  // the file's key lines
    int16_t set;
    BINDACTION action;
    const char* host;
    std::vector<std::pair<const char*, const char*>> after;  // host -> PC key ("" none) that must hold
    const char* lines;     // the settings file's lines that change
    const char* conflict;  // "" when nothing loses a key
  };
  const Case cases[] = {
      {"a free key", {}, 0, BIND_BOMB, "Q", {{"Q", "Left Ctrl"}, {"Left Ctrl", ""}},
       "key Left Ctrl = none\nkey Q = Left Ctrl\n", ""},
      {"another set's key", {}, 0, BIND_BOMB, "Right Ctrl", {{"Right Ctrl", "Left Ctrl"}, {"Left Ctrl", ""}},
       "key Left Ctrl = none\nkey Right Ctrl = Left Ctrl\n", "Right Ctrl was keys 2 bomb: that has no key now"},
      {"another set's key it also has elsewhere", {{"P", "Right Ctrl"}}, 0, BIND_BOMB, "Right Ctrl",
       {{"Right Ctrl", "Left Ctrl"}, {"P", "Right Ctrl"}, {"Left Ctrl", ""}},
       "key Left Ctrl = none\nkey Right Ctrl = Left Ctrl\n", "Right Ctrl was keys 2 bomb"},
      {"one of the game's own keys", {}, 2, BIND_UP, "S", {{"S", "Y"}, {"Y", ""}}, "key S = Y\nkey Y = none\n",
       "S no longer sets snow"},
      {"the pause", {}, 3, BIND_BOMB, "Space", {{"Space", "Insert"}, {"Insert", ""}},
       "key Insert = none\nkey Space = Insert\n", "Space no longer pauses"},
      {"the key it has already", {}, 0, BIND_BOMB, "Left Ctrl", {{"Left Ctrl", "Left Ctrl"}}, "", ""},
      {"every key that sent it lets go", {{"Q", "Left Ctrl"}, {"W", "Left Ctrl"}}, 0, BIND_BOMB, "E",
       {{"E", "Left Ctrl"}, {"Q", ""}, {"W", ""}, {"Left Ctrl", ""}},
       "key E = Left Ctrl\nkey Left Ctrl = none\nkey Q = none\nkey W = none\n", ""},
      {"back to its own key: that line goes", {{"Q", "Left Ctrl"}, {"Left Ctrl", ""}}, 0, BIND_BOMB, "Left Ctrl",
       {{"Left Ctrl", "Left Ctrl"}, {"Q", ""}}, "key Left Ctrl = \nkey Q = none\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pc::KeyMap before = mapOf(c.before);
    const BINDRESULT r = BIND_bind(before, c.set, c.action, key(c.host));
    EXPECT_EQ(r.refused, "");
    for (const auto& [host, pc] : c.after)
      EXPECT_EQ(r.map[key(host)], pc[0] ? key(pc) : 0) << host << " should send " << (pc[0] ? pc : "nothing");
    // Nothing else changes.
    for (int h = 1; h < 256; ++h) {
      bool named = false;
      for (const auto& [host, pc] : c.after) named |= key(host) == h;
      if (!named) {
        EXPECT_EQ(r.map[size_t(h)], before[size_t(h)]) << "host key " << h;
      }
    }
    EXPECT_EQ(linesOf(r.changes), c.lines);
    EXPECT_EQ(r.conflict, c.conflict);
  }
}

// An action whose key went to another shows no key (the menu's red none);
// one whose key was moved shows the key that sends it now.
TEST_F(Bindings, AnActionLeftWithNoKeyHasNone) {
  const BINDRESULT r = BIND_bind(pc::defaultKeyMap(), 0, BIND_BOMB, key("Right Ctrl"));
  EXPECT_EQ(BIND_hostKeyOf(r.map, BIND_pcKey(1, BIND_BOMB)), 0) << "keys 2 bomb has no key";
  EXPECT_EQ(BIND_hostKeyOf(r.map, BIND_pcKey(0, BIND_BOMB)), key("Right Ctrl"));
  EXPECT_EQ(BIND_hostKeyOf(pc::defaultKeyMap(), BIND_pcKey(1, BIND_BOMB)), key("Right Ctrl"));
  int16_t set = -1;
  BINDACTION action = NROFBINDACTIONS;
  ASSERT_TRUE(BIND_actionOf(key("Keypad 8"), set, action));
  EXPECT_EQ(set, 1);
  EXPECT_EQ(action, BIND_UP);
  EXPECT_FALSE(BIND_actionOf(key("Q"), set, action));
  EXPECT_FALSE(BIND_actionOf(0, set, action)) << "none is no action";
}

// Enter, Keypad Enter and Escape steer the menu: bound elsewhere, the menu
// could not be left. They are refused and nothing changes.
TEST_F(Bindings, TheMenusOwnKeysCannotBeBound) {
  for (const char* host : {"Enter", "Keypad Enter", "Escape"}) {
    SCOPED_TRACE(host);
    const pc::KeyMap before = mapOf({{"Q", "Left Ctrl"}});
    const BINDRESULT r = BIND_bind(before, 0, BIND_IGNITE, key(host));
    EXPECT_EQ(r.refused, std::string(host) + " is the menu's: choose another key");
    EXPECT_EQ(r.map, before);
    EXPECT_TRUE(r.changes.empty());
    EXPECT_EQ(r.conflict, "");
  }
}

TEST_F(Bindings, EveryKeyAsAtFirstTakesTheLinesOut) {
  const BINDRESULT r = BIND_defaults(mapOf({{"Q", "Left Ctrl"}, {"Left Ctrl", ""}, {"Keypad 4", "Y"}}));
  EXPECT_EQ(r.map, pc::defaultKeyMap());
  EXPECT_EQ(linesOf(r.changes), "key Keypad 4 = \nkey Left Ctrl = \nkey Q = \n");
  EXPECT_TRUE(BIND_defaults(pc::defaultKeyMap()).changes.empty());
}

TEST_F(Bindings, KeyNames) {
  EXPECT_EQ(BIND_keyName(key("Left Ctrl")), "Left Ctrl");
  EXPECT_EQ(BIND_keyName(key("Keypad 8")), "Keypad 8");
  EXPECT_EQ(BIND_keyName(0x7F), "0x7F") << "a key without a name";
}

}  // namespace
