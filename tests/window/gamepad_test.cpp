// Gamepads as SDL's virtual joysticks (no hardware): the scancode bytes their
// buttons, d-pad and left stick send to the emulated keyboard, the dead zone,
// unplugging and plugging while keys are held, and two pads for the two
// control sets.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "pc/sdl/gamepads.h"

namespace {

struct Keyboard : pc::InputSink {
  std::vector<uint8_t> bytes;
  void keyByte(uint8_t byte) override { bytes.push_back(byte); }
  void mouseTo(int, int) override {}
  void mouseButton(int, bool) override {}
  void quit() override {}
  std::vector<uint8_t> take() { return std::exchange(bytes, {}); }
};

using Bytes = std::vector<uint8_t>;

class Gamepad : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the virtual pads of this test, none of the machine's own.
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_RAWINPUT, "0");
    ASSERT_TRUE(pads.open(pc::defaultPads())) << SDL_GetError();
    pump();
    keys.take();
    if (pads.pad(0)) GTEST_SKIP() << "a real pad is plugged in; these cases need the virtual ones alone";
  }
  void TearDown() override {
    for (int index = SDL_NumJoysticks() - 1; index >= 0; index--)
      if (SDL_JoystickIsVirtual(index)) SDL_JoystickDetachVirtual(index);
    pads.close();
  }

  // Plugs in a virtual pad; returns its joystick (device index in `index`).
  SDL_Joystick* plug() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    pump();
    // The test's own handle, to move its buttons and sticks.
    return SDL_JoystickOpen(index);
  }
  void unplug(SDL_Joystick* joystick) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    for (int index = 0; index < SDL_NumJoysticks(); index++)
      if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
    pump();
  }

  // Passes SDL's events to the pads until none come.
  void pump() {
    SDL_Event event;
    for (int quiet = 0; quiet < 3;) {
      SDL_PumpEvents();
      if (!SDL_PollEvent(&event)) {
        quiet++;
        continue;
      }
      quiet = 0;
      pads.handle(event, keys);
    }
  }
  Bytes button(SDL_Joystick* joystick, int b, bool down) {
    SDL_JoystickSetVirtualButton(joystick, b, down);
    pump();
    return keys.take();
  }
  Bytes axis(SDL_Joystick* joystick, int a, int value) {
    SDL_JoystickSetVirtualAxis(joystick, a, Sint16(value));
    pump();
    return keys.take();
  }

  pc::Gamepads pads;
  Keyboard keys;
};

TEST_F(Gamepad, ButtonsOfBothPadsSendTheirControlSets) {
  SDL_Joystick* first = plug();
  SDL_Joystick* second = plug();
  ASSERT_TRUE(first && second);
  ASSERT_NE(pads.pad(0), nullptr);
  ASSERT_NE(pads.pad(1), nullptr);
  keys.take();
  struct Case {
    int button;
    Bytes first, second;  // make codes of pad 1 and pad 2; the break codes follow from them
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, {0xE0, 0x48}, {0x48}},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {0xE0, 0x50}, {0x50}},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {0xE0, 0x4B}, {0x4B}},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {0xE0, 0x4D}, {0x4D}},
      {SDL_CONTROLLER_BUTTON_A, {0x1D}, {0xE0, 0x1D}},  // lay a bomb: Left / Right Ctrl
      {SDL_CONTROLLER_BUTTON_B, {0x38}, {0xE0, 0x38}},  // set one off: Left / Right Alt
      {SDL_CONTROLLER_BUTTON_START, {0x1C}, {0x1C}},    // Enter, for the prompts
      {SDL_CONTROLLER_BUTTON_BACK, {0x01}, {0x01}},     // Escape
      {SDL_CONTROLLER_BUTTON_X, {}, {}},
      {SDL_CONTROLLER_BUTTON_GUIDE, {}, {}},
  };
  auto breaks = [](Bytes make) {
    make.back() |= 0x80;
    return make;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(SDL_GameControllerButton(c.button)));
    EXPECT_EQ(button(first, c.button, true), c.first);
    EXPECT_EQ(button(first, c.button, false), c.first.empty() ? Bytes{} : breaks(c.first));
    EXPECT_EQ(button(second, c.button, true), c.second);
    EXPECT_EQ(button(second, c.button, false), c.second.empty() ? Bytes{} : breaks(c.second));
  }
  // Escape held on both pads goes up when the second lets go.
  EXPECT_EQ(button(first, SDL_CONTROLLER_BUTTON_BACK, true), (Bytes{0x01}));
  EXPECT_EQ(button(second, SDL_CONTROLLER_BUTTON_BACK, true), Bytes{});
  EXPECT_EQ(button(first, SDL_CONTROLLER_BUTTON_BACK, false), Bytes{});
  EXPECT_EQ(button(second, SDL_CONTROLLER_BUTTON_BACK, false), (Bytes{0x81}));
}

TEST_F(Gamepad, StickDirectionsDeadZoneAndDiagonals) {
  SDL_Joystick* pad = plug();
  ASSERT_TRUE(pad);
  keys.take();
  const int X = SDL_CONTROLLER_AXIS_LEFTX, Y = SDL_CONTROLLER_AXIS_LEFTY;
  struct Step {
    int axis, value;
    Bytes bytes;
  };
  const Step steps[] = {
      {X, 12000, {}},              // in the dead zone
      {X, -16000, {}},
      {X, 16384, {0xE0, 0x4D}},    // Right
      {X, 32767, {}},              // further: still the one key
      {X, 13000, {}},              // back to three eighths: still held
      {X, 12000, {0xE0, 0xCD}},    // below: let go
      {X, -32768, {0xE0, 0x4B}},   // Left
      {X, 32767, {0xE0, 0xCB, 0xE0, 0x4D}},  // straight across: Left up, Right down
      {X, 0, {0xE0, 0xCD}},
      {Y, -20000, {0xE0, 0x48}},   // Up
      {X, -20000, {0xE0, 0x4B}},   // and Left: two keys down at once
      {Y, 0, {0xE0, 0xC8}},
      {X, 0, {0xE0, 0xCB}},
      {Y, 20000, {0xE0, 0x50}},    // Down
      {Y, 0, {0xE0, 0xD0}},
      {SDL_CONTROLLER_AXIS_RIGHTX, 32767, {}},  // the other stick and the triggers do nothing
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.axis) + " at " + std::to_string(s.value));
    EXPECT_EQ(axis(pad, s.axis, s.value), s.bytes);
  }
  // The d-pad and the stick pushing the same way make one key, held until both let go.
  EXPECT_EQ(button(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true), (Bytes{0xE0, 0x4B}));
  EXPECT_EQ(axis(pad, X, -32768), Bytes{});
  EXPECT_EQ(button(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false), Bytes{});
  EXPECT_EQ(axis(pad, X, 0), (Bytes{0xE0, 0xCB}));
}

TEST_F(Gamepad, PlugAndUnplugWhilePlaying) {
  SDL_Joystick* first = plug();
  ASSERT_TRUE(first);
  EXPECT_EQ(button(first, SDL_CONTROLLER_BUTTON_A, true), (Bytes{0x1D}));
  EXPECT_EQ(axis(first, SDL_CONTROLLER_AXIS_LEFTY, 32767), (Bytes{0xE0, 0x50}));
  // Unplugged with a button and the stick held: both keys go up.
  unplug(first);
  Bytes up = keys.take();
  std::sort(up.begin(), up.end());
  EXPECT_EQ(up, (Bytes{0x9D, 0xD0, 0xE0}));
  EXPECT_EQ(pads.pad(0), nullptr);

  // The second pad drives player 2's set, and keeps it when the first goes.
  SDL_Joystick* a = plug();
  SDL_Joystick* b = plug();
  ASSERT_TRUE(a && b);
  unplug(a);
  EXPECT_EQ(pads.pad(0), nullptr);
  EXPECT_EQ(button(b, SDL_CONTROLLER_BUTTON_A, true), (Bytes{0xE0, 0x1D}));
  EXPECT_EQ(button(b, SDL_CONTROLLER_BUTTON_A, false), (Bytes{0xE0, 0x9D}));
  // A pad plugged in now takes player 1's set.
  SDL_Joystick* c = plug();
  ASSERT_TRUE(c);
  EXPECT_EQ(button(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true), (Bytes{0xE0, 0x4D}));
  EXPECT_EQ(button(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false), (Bytes{0xE0, 0xCD}));
  // A third pad waits, and takes over the set of one that goes.
  SDL_Joystick* d = plug();
  ASSERT_TRUE(d);
  EXPECT_EQ(button(d, SDL_CONTROLLER_BUTTON_A, true), Bytes{});
  EXPECT_EQ(button(d, SDL_CONTROLLER_BUTTON_A, false), Bytes{});
  unplug(c);
  EXPECT_EQ(button(d, SDL_CONTROLLER_BUTTON_A, true), (Bytes{0x1D}));
  // Focus lost: every held key goes up.
  pads.releaseAll(keys);
  EXPECT_EQ(keys.take(), (Bytes{0x9D}));
}

TEST_F(Gamepad, RemappedButtons) {
  pads.close();
  auto maps = pc::defaultPads();
  maps[0][pc::PAD_X] = 0x39;  // Space
  maps[0][pc::PAD_A] = 0;     // none
  ASSERT_TRUE(pads.open(maps));
  SDL_Joystick* pad = plug();
  ASSERT_TRUE(pad);
  keys.take();
  EXPECT_EQ(button(pad, SDL_CONTROLLER_BUTTON_X, true), (Bytes{0x39}));
  EXPECT_EQ(button(pad, SDL_CONTROLLER_BUTTON_X, false), (Bytes{0xB9}));
  EXPECT_EQ(button(pad, SDL_CONTROLLER_BUTTON_A, true), Bytes{});
}

// fusebrat's four players with two keyboard sets and two pads (pad3, pad4):
// the pads plugged in play players 3 and 4 and send their control sets,
// the third and fourth; a third pad waits.
TEST_F(Gamepad, PadsThreeAndFourForFusebratsPlayersThreeAndFour) {
  pads.close();
  ASSERT_TRUE(pads.open(pc::defaultPads(), {2, 3, -1, -1}));
  SDL_Joystick* third = plug();
  SDL_Joystick* fourth = plug();
  ASSERT_TRUE(third && fourth);
  EXPECT_EQ(pads.pad(0), nullptr);
  EXPECT_EQ(pads.pad(1), nullptr);
  ASSERT_NE(pads.pad(2), nullptr);
  ASSERT_NE(pads.pad(3), nullptr);
  keys.take();
  struct Case {
    int button;
    Bytes third, fourth;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, {0x15}, {0xE0, 0x47}},     // Y, Home
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {0x23}, {0xE0, 0x4F}},   // H, End
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {0x22}, {0xE0, 0x53}},   // G, Delete
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {0x24}, {0xE0, 0x51}},  // J, Page Down
      {SDL_CONTROLLER_BUTTON_A, {0x16}, {0xE0, 0x52}},           // U, Insert: a bomb
      {SDL_CONTROLLER_BUTTON_B, {0x17}, {0xE0, 0x49}},           // I, Page Up: set one off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(SDL_GameControllerButton(c.button)));
    EXPECT_EQ(button(third, c.button, true), c.third);
    button(third, c.button, false);
    EXPECT_EQ(button(fourth, c.button, true), c.fourth);
    button(fourth, c.button, false);
  }
  SDL_Joystick* fifth = plug();
  ASSERT_TRUE(fifth);
  EXPECT_EQ(button(fifth, SDL_CONTROLLER_BUTTON_A, true), Bytes{}) << "no player of its own: it waits";
  button(fifth, SDL_CONTROLLER_BUTTON_A, false);
  unplug(third);
  EXPECT_EQ(button(fifth, SDL_CONTROLLER_BUTTON_A, true), (Bytes{0x16})) << "it plays player 3 now";
}

// A new pad order while the controllers are plugged in (fusebrat's menu
// starts a match): a controller keeps its pad while it stays in the order,
// one on a pad left out lets go of its keys and waits, the waiting ones
// take the order's free pads.
TEST_F(Gamepad, ANewOrderSeatsTheControllersAnew) {
  pads.close();
  ASSERT_TRUE(pads.open(pc::defaultPads(), {0, 1, 2, 3}));
  SDL_Joystick* first = plug();
  SDL_Joystick* second = plug();
  SDL_Joystick* third = plug();
  ASSERT_TRUE(first && second && third);
  keys.take();
  // The second holds its A (Right Ctrl) as the order changes, the first
  // its A (Left Ctrl): only the second's goes up.
  EXPECT_EQ(button(second, SDL_CONTROLLER_BUTTON_A, true), (Bytes{0xE0, 0x1D}));
  EXPECT_EQ(button(first, SDL_CONTROLLER_BUTTON_A, true), (Bytes{0x1D}));
  ASSERT_TRUE(pads.open(pc::defaultPads(), {2, 0, -1, -1}));
  pads.reseat(keys);
  EXPECT_EQ(keys.take(), (Bytes{0xE0, 0x9D})) << "the second's A let go, nothing else";
  EXPECT_NE(pads.pad(0), nullptr);
  EXPECT_EQ(pads.pad(1), nullptr);
  EXPECT_NE(pads.pad(2), nullptr);
  EXPECT_EQ(button(first, SDL_CONTROLLER_BUTTON_A, false), (Bytes{0x9D})) << "the first still held its A";
  button(second, SDL_CONTROLLER_BUTTON_A, false);
  keys.take();
  EXPECT_EQ(button(third, SDL_CONTROLLER_BUTTON_A, true), (Bytes{0x16})) << "the third keeps pad 3 (U)";
  button(third, SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_EQ(button(first, SDL_CONTROLLER_BUTTON_A, true), (Bytes{0x1D})) << "the first keeps pad 1";
  button(first, SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_EQ(button(second, SDL_CONTROLLER_BUTTON_A, true), Bytes{}) << "the second, on pad 2, waits";
  button(second, SDL_CONTROLLER_BUTTON_A, false);
  // The order grows again: the waiting one takes a free pad.
  ASSERT_TRUE(pads.open(pc::defaultPads(), {0, 1, 2, 3}));
  pads.reseat(keys);
  EXPECT_EQ(button(second, SDL_CONTROLLER_BUTTON_A, true), (Bytes{0xE0, 0x1D})) << "the second on pad 2 again";
  button(second, SDL_CONTROLLER_BUTTON_A, false);
}

}  // namespace
