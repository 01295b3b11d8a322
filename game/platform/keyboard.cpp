#include "game/platform/keyboard.h"

#include "pc/pc.h"

volatile uint8_t keytable[256];
volatile int32_t lastkey = 0;
volatile int32_t newkey = 0;
// No byte equals -1, so the very first key always counts as a new press.
volatile int32_t repeatkey = -1;
volatile uint8_t extendedkey = 0;
volatile uint8_t keyhit = 0;
volatile uint8_t keypressed[256];
uint8_t keyboardinstalled = 0;

KEYSET keysets[2];

// A variable added above gets its start value here too.
void KEY_reset() {
  for (auto& key : keytable) key = 0;
  lastkey = 0;
  newkey = 0;
  repeatkey = -1;
  extendedkey = 0;
  keyhit = 0;
}

namespace {
constexpr int KEYBOARD_VECTOR = 9;
constexpr uint16_t KEYBOARD_DATA = 0x60;
constexpr uint16_t KEYBOARD_ACK = 0x61;
constexpr uint16_t PIC_COMMAND = 0x20;
constexpr uint8_t END_OF_INTERRUPT = 0x20;
constexpr uint8_t PREFIX_EXTENDED = 0xE0;
// The prefixed left Shift that the keyboard sends around cursor-block keys.
constexpr int32_t ARTIFICIAL_SHIFT = 0xAA;

pc::Handler oldkeyboardhandler = nullptr;
}  // namespace

void KEY_handleByte(uint8_t byte) {
  if (byte == PREFIX_EXTENDED) {
    extendedkey = 1;
    return;
  }
  if (byte & 0x80) {
    // Break code: the key was released.
    int32_t code = byte & 0x7F;
    if (extendedkey) {
      code |= 0x80;
      extendedkey = 0;
    }
    if (code == lastkey) {
      repeatkey = 0;
      lastkey = 0;
    }
    keytable[code] = 0;
    return;
  }
  // Make code: the key went down, or repeats.
  int32_t code = byte;
  if (extendedkey) {
    code |= 0x80;
    extendedkey = 0;
  }
  if (code == ARTIFICIAL_SHIFT) {
    repeatkey = 0;
    newkey = 0;
    lastkey = 0;
    return;
  }
  if (code != repeatkey) {
    repeatkey = code;
    newkey = code;
    lastkey = code;
    keyhit = 1;
    keypressed[code] = 1;
  } else {
    lastkey = code;  // auto-repeat of the key last pressed anew
  }
  keytable[code] = 1;
}

void KEY_interrupt() {
  KEY_handleByte(pc::inp(KEYBOARD_DATA));
  // Acknowledge the byte to the keyboard controller, then end the interrupt.
  uint8_t ack = pc::inp(KEYBOARD_ACK);
  pc::outp(KEYBOARD_ACK, ack | 0x80);
  pc::outp(KEYBOARD_ACK, ack);
  pc::outp(PIC_COMMAND, END_OF_INTERRUPT);
}

void KEY_installHandler() {
  if (keyboardinstalled) return;
  oldkeyboardhandler = pc::getVector(KEYBOARD_VECTOR);
  pc::setVector(KEYBOARD_VECTOR, KEY_interrupt);
  for (auto& key : keytable) key = 0;
  keyboardinstalled = 1;
}

void KEY_restoreHandler() {
  if (!keyboardinstalled) return;
  pc::setVector(KEYBOARD_VECTOR, oldkeyboardhandler);
  keyboardinstalled = 0;
}

void initKeyboard() {
  pc::printf("initKeyboard()");
  pc::flush();
  KEY_installHandler();
  keysets[0] = {KEYSET_KEYBOARD, KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN};
  keysets[1] = {KEYSET_KEYBOARD, KEY_RIGHTCTRL, KEY_RIGHTALT, KEY_KEYPAD4, KEY_KEYPAD6, KEY_KEYPAD8,
                KEY_KEYPAD2};
  pc::printf(": OK\n");
}

uint8_t KEY_getNewKey() {
  // Read and clear as one step: a press between the two must not be lost.
  bool enabled = pc::interruptsEnabled();
  pc::disable();
  uint8_t key = uint8_t(newkey);
  newkey = 0;
  if (enabled) pc::enable();
  return key;
}

bool KEY_takePress(uint8_t scancode) {
  bool enabled = pc::interruptsEnabled();
  pc::disable();
  const bool pressed = keypressed[scancode] != 0;
  keypressed[scancode] = 0;
  if (enabled) pc::enable();
  return pressed;
}

void KEY_clearPresses() {
  bool enabled = pc::interruptsEnabled();
  pc::disable();
  for (auto& k : keypressed) k = 0;
  if (enabled) pc::enable();
}

uint8_t KEY_waitForKey() {
  if (!keyboardinstalled) return 0;
  keyhit = 0;
  while (!keyhit) pc::idle();
  return uint8_t(lastkey);
}
