/*
 * Checks the bytes that a host key sends to the emulated keyboard when it is pressed and released.
 * Nearly all the checks go through one helper that turns an SDL key into a byte vector. The first
 * tests compare this with literal codes: selected keys with prefixes, then runs of consecutive
 * codes. The next walks the SDL key numbers of a whole board to find gaps and duplicates, and the
 * last holds the host keys against the script's own key table. No window or event loop is used and
 * the tests share no state, so they can run in any order.
 */
#include "pc/sdl/keys.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <vector>

#include "pc/script.h"

namespace {

// Wraps the buffer-and-count call in a vector, so that results compare whole, length included. A
// count of 0 gives an empty vector, which is how the tests see a key that sends nothing. The ctrl
// flag changes the answer for Pause but not for A.
std::vector<uint8_t> bytesOf(SDL_Scancode key, bool down, bool ctrl = false) {
  uint8_t bytes[pc::KEY_MAXBYTES];
  const int n = pc::keyBytes(key, down, ctrl, bytes);
  return {bytes, bytes + n};
}

// An empty brk means that the release sends nothing, as for Pause.
struct KeyCase {
  SDL_Scancode key;
  std::vector<uint8_t> make, brk;
};

// The keys where a fault would hide: left and right twins, the cursor block
// against the keypad, the extended keys and the odd ones out.
TEST(KeyBytes, MakeAndBreakCodesWithPrefixes) {
  // Most rows follow one pattern, the break being the make with bit 7 set on the last byte: right
  // Ctrl goes from E0 1D to E0 9D. Print Screen and Pause do not, so their sequences are written
  // out in full. Print Screen's break also releases its two codes in reverse order, 37 before 2A.
  const KeyCase cases[] = {
      {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
      {SDL_SCANCODE_LCTRL, {0x1D}, {0x9D}},
      {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
      {SDL_SCANCODE_LALT, {0x38}, {0xB8}},
      {SDL_SCANCODE_RALT, {0xE0, 0x38}, {0xE0, 0xB8}},
      {SDL_SCANCODE_LSHIFT, {0x2A}, {0xAA}},
      {SDL_SCANCODE_RSHIFT, {0x36}, {0xB6}},
      {SDL_SCANCODE_LEFT, {0xE0, 0x4B}, {0xE0, 0xCB}},
      {SDL_SCANCODE_KP_4, {0x4B}, {0xCB}},
      {SDL_SCANCODE_RIGHT, {0xE0, 0x4D}, {0xE0, 0xCD}},
      {SDL_SCANCODE_KP_6, {0x4D}, {0xCD}},
      {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
      {SDL_SCANCODE_KP_8, {0x48}, {0xC8}},
      {SDL_SCANCODE_DOWN, {0xE0, 0x50}, {0xE0, 0xD0}},
      {SDL_SCANCODE_KP_2, {0x50}, {0xD0}},
      {SDL_SCANCODE_HOME, {0xE0, 0x47}, {0xE0, 0xC7}},
      {SDL_SCANCODE_KP_7, {0x47}, {0xC7}},
      {SDL_SCANCODE_END, {0xE0, 0x4F}, {0xE0, 0xCF}},
      {SDL_SCANCODE_PAGEUP, {0xE0, 0x49}, {0xE0, 0xC9}},
      {SDL_SCANCODE_PAGEDOWN, {0xE0, 0x51}, {0xE0, 0xD1}},
      {SDL_SCANCODE_INSERT, {0xE0, 0x52}, {0xE0, 0xD2}},
      {SDL_SCANCODE_KP_0, {0x52}, {0xD2}},
      {SDL_SCANCODE_DELETE, {0xE0, 0x53}, {0xE0, 0xD3}},
      {SDL_SCANCODE_KP_PERIOD, {0x53}, {0xD3}},
      {SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
      {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {SDL_SCANCODE_SLASH, {0x35}, {0xB5}},
      {SDL_SCANCODE_KP_DIVIDE, {0xE0, 0x35}, {0xE0, 0xB5}},
      {SDL_SCANCODE_KP_MULTIPLY, {0x37}, {0xB7}},
      {SDL_SCANCODE_LGUI, {0xE0, 0x5B}, {0xE0, 0xDB}},
      {SDL_SCANCODE_RGUI, {0xE0, 0x5C}, {0xE0, 0xDC}},
      {SDL_SCANCODE_APPLICATION, {0xE0, 0x5D}, {0xE0, 0xDD}},
      {SDL_SCANCODE_F1, {0x3B}, {0xBB}},
      {SDL_SCANCODE_F10, {0x44}, {0xC4}},
      {SDL_SCANCODE_F11, {0x57}, {0xD7}},
      {SDL_SCANCODE_F12, {0x58}, {0xD8}},
      {SDL_SCANCODE_NONUSBACKSLASH, {0x56}, {0xD6}},
      {SDL_SCANCODE_PRINTSCREEN, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
      {SDL_SCANCODE_PAUSE, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(bytesOf(c.key, true), c.make) << SDL_GetScancodeName(c.key);
    EXPECT_EQ(bytesOf(c.key, false), c.brk) << SDL_GetScancodeName(c.key);
  }
  // Ctrl+Pause is Break; keys a PC keyboard lacks send nothing.
  EXPECT_EQ(bytesOf(SDL_SCANCODE_PAUSE, true, true), (std::vector<uint8_t>{0xE0, 0x46, 0xE0, 0xC6}));
  // With Ctrl held an ordinary key keeps its plain code. The braces make a vector of one byte;
  // parentheses would make one of 30 zeros.
  EXPECT_EQ(bytesOf(SDL_SCANCODE_A, true, true), std::vector<uint8_t>{0x1E});
  EXPECT_TRUE(bytesOf(SDL_SCANCODE_MUTE, true).empty());
  EXPECT_TRUE(bytesOf(SDL_SCANCODE_UNKNOWN, false).empty());
}

// The main block row by row, as the keyboard numbers it.
TEST(KeyBytes, MainBlockRows) {
  // The key at index i must send the single byte first + i, so the order of the keys in a row
  // matters and a key left out would shift all those after it.
  struct Row {
    std::vector<SDL_Scancode> keys;
    uint8_t first;
  };
  // The runs follow the code numbers, which is why they continue past the end of a printed row.
  // From A at 0x1E, index 12 is left Shift at 0x2A and index 13 is Backslash at 0x2B; from Z at
  // 0x2C, index 15 is F1 at 0x3B.
  const Row rows[] = {
      {{SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5,
        SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9, SDL_SCANCODE_0,
        SDL_SCANCODE_MINUS, SDL_SCANCODE_EQUALS, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_TAB},
       0x02},
      {{SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T,
        SDL_SCANCODE_Y, SDL_SCANCODE_U, SDL_SCANCODE_I, SDL_SCANCODE_O, SDL_SCANCODE_P,
        SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET},
       0x10},
      {{SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_G,
        SDL_SCANCODE_H, SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L, SDL_SCANCODE_SEMICOLON,
        SDL_SCANCODE_APOSTROPHE, SDL_SCANCODE_GRAVE, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_BACKSLASH},
       0x1E},
      {{SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V, SDL_SCANCODE_B,
        SDL_SCANCODE_N, SDL_SCANCODE_M, SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD,
        SDL_SCANCODE_SLASH, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_KP_MULTIPLY, SDL_SCANCODE_LALT,
        SDL_SCANCODE_SPACE, SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_F1},
       0x2C},
      {{SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_SCROLLLOCK, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8,
        SDL_SCANCODE_KP_9, SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_5,
        SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2,
        SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_PERIOD},
       0x45},
  };
  for (const Row& row : rows) {
    for (size_t i = 0; i < row.keys.size(); i++) {
      const SDL_Scancode key = row.keys[i];
      EXPECT_EQ(bytesOf(key, true), std::vector<uint8_t>{uint8_t(row.first + i)})
          << SDL_GetScancodeName(key);
    }
  }
}

// Every key of a 102-key keyboard sends something, and no two keys send the
// same thing (the 102-key board's extra key left of Enter shares the code of
// the US backslash key, as on the real board).
TEST(KeyBytes, EveryKeyOfThe102KeyBoardIsDistinct) {
  std::vector<SDL_Scancode> keys;
  // SDL numbers these keys without a gap from A (4) to the keypad period (99). That is 96 keys, or
  // 95 without the one skipped here, which would fail the duplicate check below.
  for (int k = SDL_SCANCODE_A; k <= SDL_SCANCODE_KP_PERIOD; k++)
    if (k != SDL_SCANCODE_NONUSHASH) keys.push_back(SDL_Scancode(k));
  // The eight modifiers form a second run, bringing the list to 103; the two keys added next make
  // 105.
  for (int k = SDL_SCANCODE_LCTRL; k <= SDL_SCANCODE_RGUI; k++) keys.push_back(SDL_Scancode(k));
  keys.push_back(SDL_SCANCODE_NONUSBACKSLASH);
  keys.push_back(SDL_SCANCODE_APPLICATION);
  ASSERT_EQ(keys.size(), 105u);  // 101 + the 102nd key + Windows keys and Menu
  std::set<std::vector<uint8_t>> makes;
  for (SDL_Scancode key : keys) {
    const auto make = bytesOf(key, true);
    ASSERT_FALSE(make.empty()) << SDL_GetScancodeName(key);
    // The whole sequence is compared, so Left (E0 4B) and keypad 4 (4B) count as different.
    EXPECT_TRUE(makes.insert(make).second) << SDL_GetScancodeName(key) << " repeats a code";
    // Pause has no break and Print Screen's reverses its order, so the bit 7 rule below fits
    // neither.
    if (key == SDL_SCANCODE_PAUSE || key == SDL_SCANCODE_PRINTSCREEN) continue;
    // Break: the same prefix, the last byte with bit 7 set.
    auto expected = make;
    expected.back() |= 0x80;
    EXPECT_EQ(bytesOf(key, false), expected) << SDL_GetScancodeName(key);
    // Bit 7 must be clear in the make, or setting it would leave the break equal to the make.
    EXPECT_LT(make.back(), 0x80) << SDL_GetScancodeName(key);
  }
  EXPECT_EQ(bytesOf(SDL_SCANCODE_NONUSHASH, true), bytesOf(SDL_SCANCODE_BACKSLASH, true));
}

}  // namespace

namespace {

// A script's "Left Ctrl" and the host's left Ctrl must reach the program as
// the same bytes; SDL names most keys as the script does.
TEST(KeyBytes, HostKeysMatchTheScriptKeyNames) {
  struct Alias {
    const char* name;
    SDL_Scancode key;
  };
  const Alias aliases[] = {
      {"Enter", SDL_SCANCODE_RETURN},
      {"Caps Lock", SDL_SCANCODE_CAPSLOCK},
      {"Num Lock", SDL_SCANCODE_NUMLOCKCLEAR},
      {"Scroll Lock", SDL_SCANCODE_SCROLLLOCK},
      {"Page Up", SDL_SCANCODE_PAGEUP},
      {"Page Down", SDL_SCANCODE_PAGEDOWN},
      {"Minus", SDL_SCANCODE_MINUS},
      {"Equals", SDL_SCANCODE_EQUALS},
      {"Left Bracket", SDL_SCANCODE_LEFTBRACKET},
      {"Right Bracket", SDL_SCANCODE_RIGHTBRACKET},
      {"Semicolon", SDL_SCANCODE_SEMICOLON},
      {"Apostrophe", SDL_SCANCODE_APOSTROPHE},
      {"Grave", SDL_SCANCODE_GRAVE},
      {"Backslash", SDL_SCANCODE_BACKSLASH},
      {"Comma", SDL_SCANCODE_COMMA},
      {"Period", SDL_SCANCODE_PERIOD},
      {"Slash", SDL_SCANCODE_SLASH},
      {"Keypad Multiply", SDL_SCANCODE_KP_MULTIPLY},
      {"Keypad Minus", SDL_SCANCODE_KP_MINUS},
      {"Keypad Plus", SDL_SCANCODE_KP_PLUS},
      {"Keypad Period", SDL_SCANCODE_KP_PERIOD},
      {"Keypad Divide", SDL_SCANCODE_KP_DIVIDE},
  };
  int count = 0;
  const pc::KeyName* names = pc::keyNames(&count);
  // An empty table would skip the loop and pass without comparing anything.
  ASSERT_GT(count, 0);
  for (int i = 0; i < count; i++) {
    // SDL returns SDL_SCANCODE_UNKNOWN for a name it does not have. The alias search then replaces
    // the result, and an alias wins even where SDL knows the name.
    SDL_Scancode key = SDL_GetScancodeFromName(names[i].name);
    for (const Alias& a : aliases)
      if (std::string_view(a.name) == names[i].name) key = a.key;
    // A name added to the script's table needs either SDL's spelling or a row in the aliases, or
    // the test stops here.
    ASSERT_NE(key, SDL_SCANCODE_UNKNOWN) << names[i].name;
    for (bool down : {true, false}) {
      // Room for an E0 prefix and one code.
      uint8_t script[2];
      const int n = pc::scancodeBytes(names[i].code, down, script);
      EXPECT_EQ(bytesOf(key, down), std::vector<uint8_t>(script, script + n))
          << names[i].name << (down ? " down" : " up");
    }
  }
}

}  // namespace
