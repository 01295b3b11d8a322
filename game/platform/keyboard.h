// The game's own keyboard handler on IRQ 1: a table of the keys held right
// now, the most recent key press, and the two control sets of the local
// players. Keys are extended scancodes: a set 1 make code, plus 0x80 for the
// keys the keyboard sends after the 0xE0 prefix.
#pragma once

#include <cstdint>

// Key state, written only by KEY_interrupt.
extern volatile uint8_t keytable[256];  // 1 while the key is held
extern volatile int32_t lastkey;        // latest press or auto-repeat; 0 once released
extern volatile int32_t newkey;         // latest key that went down anew; 0 once read
extern volatile int32_t repeatkey;      // a make code equal to it is an auto-repeat
extern volatile uint8_t extendedkey;    // the previous byte was 0xE0
extern volatile uint8_t keyhit;         // set on every new press
// Per key: 1 once it went down anew (as newkey counts a press), until
// KEY_takePress reads it. Every press is kept, however many keys go down
// between two reads.
extern volatile uint8_t keypressed[256];
extern uint8_t keyboardinstalled;

// A local player's controls.
constexpr int16_t KEYSET_KEYBOARD = 1;

struct KEYSET {
  int16_t type;  // KEYSET_KEYBOARD, else no keyboard input
  int16_t bombkey;
  int16_t ignitekey;
  int16_t leftkey;
  int16_t rightkey;
  int16_t upkey;
  int16_t downkey;
};

extern KEYSET keysets[2];

// Keys the game itself tests.
constexpr uint8_t KEY_ESCAPE = 0x01;
constexpr uint8_t KEY_1 = 0x02;
constexpr uint8_t KEY_2 = 0x03;
constexpr uint8_t KEY_3 = 0x04;
constexpr uint8_t KEY_TAB = 0x0F;
constexpr uint8_t KEY_R = 0x13;
constexpr uint8_t KEY_T = 0x14;
constexpr uint8_t KEY_A = 0x1E;
constexpr uint8_t KEY_S = 0x1F;
constexpr uint8_t KEY_LEFTCTRL = 0x1D;
constexpr uint8_t KEY_Z = 0x2C;
constexpr uint8_t KEY_B = 0x30;
constexpr uint8_t KEY_N = 0x31;
constexpr uint8_t KEY_LEFTALT = 0x38;
constexpr uint8_t KEY_SPACE = 0x39;
constexpr uint8_t KEY_CAPSLOCK = 0x3A;
constexpr uint8_t KEY_F10 = 0x44;
constexpr uint8_t KEY_KEYPAD8 = 0x48;
constexpr uint8_t KEY_KEYPAD4 = 0x4B;
constexpr uint8_t KEY_KEYPAD6 = 0x4D;
constexpr uint8_t KEY_KEYPAD2 = 0x50;
constexpr uint8_t KEY_F11 = 0x57;
constexpr uint8_t KEY_F12 = 0x58;
constexpr uint8_t KEY_RIGHTCTRL = 0x9D;
constexpr uint8_t KEY_RIGHTALT = 0xB8;
constexpr uint8_t KEY_UP = 0xC8;
constexpr uint8_t KEY_LEFT = 0xCB;
constexpr uint8_t KEY_RIGHT = 0xCD;
constexpr uint8_t KEY_DOWN = 0xD0;

// Start-up step: installs the handler and fills the control sets.
void initKeyboard();
// The keys as the program starts with them: none held, none new. The handler
// (keyboardinstalled) and the control sets stay as they are.
void KEY_reset();

void KEY_installHandler();
void KEY_restoreHandler();

// The IRQ 1 handler: one byte from port 0x60, then the acknowledge.
void KEY_interrupt();
// Its work on one received byte, without the hardware around it.
void KEY_handleByte(uint8_t byte);

inline uint8_t KEY_isDown(uint8_t scancode) { return keytable[scancode]; }

// The key that went down anew since the last call, or 0.
uint8_t KEY_getNewKey();

// Did `scancode` go down anew since the last call for it? Reads and clears
// its keypressed entry.
bool KEY_takePress(uint8_t scancode);
// Forgets every press not yet taken.
void KEY_clearPresses();

// Waits for a new key press and returns the latest key; 0 at once when the
// handler is not installed.
uint8_t KEY_waitForKey();
