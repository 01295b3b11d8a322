// Host keys as the PC keyboard sends them: scancode set 1 bytes, make codes on
// press, break codes (make | 0x80) on release, 0xE0 before the extended keys.
// Keys are SDL scancodes (physical positions), so the host's layout and NumLock
// do not change what the program sees.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>

namespace pc {

// Longest sequence one key event makes (Pause: E1 1D 45 E1 9D C5).
constexpr int KEY_MAXBYTES = 6;

// The bytes the keyboard sends when `key` goes down (or repeats) or up. `ctrl`
// is whether a Ctrl key is held: Ctrl+Pause is Break. Returns the number of
// bytes written to `bytes`; 0 for keys a PC keyboard does not have, and for
// the release of Pause, which sends nothing.
int keyBytes(SDL_Scancode key, bool down, bool ctrl, uint8_t (&bytes)[KEY_MAXBYTES]);

// The extended scancode (make code, 0x80 added for the keys after E0) of a
// host key, as the input scripts name keys; 0 for Pause, Print Screen and the
// keys a PC keyboard does not have.
uint8_t keyCode(SDL_Scancode key);

}  // namespace pc
