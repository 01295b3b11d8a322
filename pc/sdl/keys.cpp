#include "pc/sdl/keys.h"

#include <array>

namespace pc {
namespace {

// Table entry: the make code, with KEY_E0 when it comes after an 0xE0 prefix.
constexpr uint16_t KEY_E0 = 0x100;

constexpr std::array<uint16_t, SDL_NUM_SCANCODES> makeTable() {
  std::array<uint16_t, SDL_NUM_SCANCODES> t{};
  // Letters, in the order of the keyboard rows.
  constexpr uint8_t letters[26] = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A..M
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N..Z
  };
  for (int i = 0; i < 26; i++) t[SDL_SCANCODE_A + i] = letters[i];
  for (int i = 0; i < 10; i++) t[SDL_SCANCODE_1 + i] = uint16_t(0x02 + i);  // 1..9, 0
  t[SDL_SCANCODE_ESCAPE] = 0x01;
  t[SDL_SCANCODE_MINUS] = 0x0C;
  t[SDL_SCANCODE_EQUALS] = 0x0D;
  t[SDL_SCANCODE_BACKSPACE] = 0x0E;
  t[SDL_SCANCODE_TAB] = 0x0F;
  t[SDL_SCANCODE_LEFTBRACKET] = 0x1A;
  t[SDL_SCANCODE_RIGHTBRACKET] = 0x1B;
  t[SDL_SCANCODE_RETURN] = 0x1C;
  t[SDL_SCANCODE_LCTRL] = 0x1D;
  t[SDL_SCANCODE_SEMICOLON] = 0x27;
  t[SDL_SCANCODE_APOSTROPHE] = 0x28;
  t[SDL_SCANCODE_GRAVE] = 0x29;
  t[SDL_SCANCODE_LSHIFT] = 0x2A;
  t[SDL_SCANCODE_BACKSLASH] = 0x2B;
  t[SDL_SCANCODE_NONUSHASH] = 0x2B;  // the 102-key board's key left of Enter
  t[SDL_SCANCODE_COMMA] = 0x33;
  t[SDL_SCANCODE_PERIOD] = 0x34;
  t[SDL_SCANCODE_SLASH] = 0x35;
  t[SDL_SCANCODE_RSHIFT] = 0x36;
  t[SDL_SCANCODE_KP_MULTIPLY] = 0x37;
  t[SDL_SCANCODE_LALT] = 0x38;
  t[SDL_SCANCODE_SPACE] = 0x39;
  t[SDL_SCANCODE_CAPSLOCK] = 0x3A;
  for (int i = 0; i < 10; i++) t[SDL_SCANCODE_F1 + i] = uint16_t(0x3B + i);
  t[SDL_SCANCODE_NUMLOCKCLEAR] = 0x45;
  t[SDL_SCANCODE_SCROLLLOCK] = 0x46;
  t[SDL_SCANCODE_KP_7] = 0x47;
  t[SDL_SCANCODE_KP_8] = 0x48;
  t[SDL_SCANCODE_KP_9] = 0x49;
  t[SDL_SCANCODE_KP_MINUS] = 0x4A;
  t[SDL_SCANCODE_KP_4] = 0x4B;
  t[SDL_SCANCODE_KP_5] = 0x4C;
  t[SDL_SCANCODE_KP_6] = 0x4D;
  t[SDL_SCANCODE_KP_PLUS] = 0x4E;
  t[SDL_SCANCODE_KP_1] = 0x4F;
  t[SDL_SCANCODE_KP_2] = 0x50;
  t[SDL_SCANCODE_KP_3] = 0x51;
  t[SDL_SCANCODE_KP_0] = 0x52;
  t[SDL_SCANCODE_KP_PERIOD] = 0x53;
  t[SDL_SCANCODE_NONUSBACKSLASH] = 0x56;  // the 102-key board's key left of Z
  t[SDL_SCANCODE_F11] = 0x57;
  t[SDL_SCANCODE_F12] = 0x58;
  // Japanese and Brazilian keys.
  t[SDL_SCANCODE_INTERNATIONAL2] = 0x70;
  t[SDL_SCANCODE_INTERNATIONAL1] = 0x73;
  t[SDL_SCANCODE_INTERNATIONAL4] = 0x79;
  t[SDL_SCANCODE_INTERNATIONAL5] = 0x7B;
  t[SDL_SCANCODE_INTERNATIONAL3] = 0x7D;
  // The keys the 101-key board added, behind 0xE0.
  t[SDL_SCANCODE_KP_ENTER] = KEY_E0 | 0x1C;
  t[SDL_SCANCODE_RCTRL] = KEY_E0 | 0x1D;
  t[SDL_SCANCODE_KP_DIVIDE] = KEY_E0 | 0x35;
  t[SDL_SCANCODE_RALT] = KEY_E0 | 0x38;
  t[SDL_SCANCODE_HOME] = KEY_E0 | 0x47;
  t[SDL_SCANCODE_UP] = KEY_E0 | 0x48;
  t[SDL_SCANCODE_PAGEUP] = KEY_E0 | 0x49;
  t[SDL_SCANCODE_LEFT] = KEY_E0 | 0x4B;
  t[SDL_SCANCODE_RIGHT] = KEY_E0 | 0x4D;
  t[SDL_SCANCODE_END] = KEY_E0 | 0x4F;
  t[SDL_SCANCODE_DOWN] = KEY_E0 | 0x50;
  t[SDL_SCANCODE_PAGEDOWN] = KEY_E0 | 0x51;
  t[SDL_SCANCODE_INSERT] = KEY_E0 | 0x52;
  t[SDL_SCANCODE_DELETE] = KEY_E0 | 0x53;
  t[SDL_SCANCODE_LGUI] = KEY_E0 | 0x5B;
  t[SDL_SCANCODE_RGUI] = KEY_E0 | 0x5C;
  t[SDL_SCANCODE_APPLICATION] = KEY_E0 | 0x5D;
  return t;
}

constexpr auto keytable = makeTable();

}  // namespace

uint8_t keyCode(SDL_Scancode key) {
  if (key < 0 || key >= SDL_NUM_SCANCODES) return 0;
  const uint16_t entry = keytable[key];
  return uint8_t((entry & 0x7F) | (entry & KEY_E0 ? 0x80 : 0));
}

int keyBytes(SDL_Scancode key, bool down, bool ctrl, uint8_t (&bytes)[KEY_MAXBYTES]) {
  const uint8_t up = down ? 0x00 : 0x80;
  switch (key) {
    case SDL_SCANCODE_PAUSE: {
      // Pause makes one sequence on press and nothing on release; with Ctrl
      // held it is Break, sent as make and break at once.
      if (!down) return 0;
      static constexpr uint8_t pause[6] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
      static constexpr uint8_t brk[4] = {0xE0, 0x46, 0xE0, 0xC6};
      const uint8_t* from = ctrl ? brk : pause;
      const int n = ctrl ? 4 : 6;
      for (int i = 0; i < n; i++) bytes[i] = from[i];
      return n;
    }
    case SDL_SCANCODE_PRINTSCREEN:
      // Print Screen comes wrapped in a fake left Shift press and release.
      if (down) {
        bytes[0] = 0xE0, bytes[1] = 0x2A, bytes[2] = 0xE0, bytes[3] = 0x37;
      } else {
        bytes[0] = 0xE0, bytes[1] = 0xB7, bytes[2] = 0xE0, bytes[3] = 0xAA;
      }
      return 4;
    default:
      break;
  }
  if (key < 0 || key >= SDL_NUM_SCANCODES) return 0;
  const uint16_t entry = keytable[key];
  if (entry == 0) return 0;
  int n = 0;
  if (entry & KEY_E0) bytes[n++] = 0xE0;
  bytes[n++] = uint8_t(entry | up);
  return n;
}

}  // namespace pc
