// The keyboard controller and the BIOS keyboard. Scancode bytes from the host
// (or the input script) reach port 0x60 one at a time, a millisecond apart as
// on the keyboard's serial line, each raising IRQ 1; the next one waits until
// the program has read the last. The BIOS handler on vector 9 turns them
// into (ASCII, scan code) pairs in the buffer at 0040:001E.
#include <algorithm>
#include <cstring>
#include <deque>

#include "pc/machine.h"
#include "pc/script.h"

namespace pc::keyboard {
namespace {

// A held script key repeats as a keyboard's typematic does: after half a
// second, then about eleven times a second.
constexpr uint64_t REPEAT_DELAY = 500 * MS;
constexpr uint64_t REPEAT_RATE = TIMER_HZ * 10 / 109;
constexpr size_t QUEUE_LIMIT = 256;
constexpr uint64_t REFRESH_CLOCKS = 18;  // 15.1 us  // bytes the keyboard holds back before it drops keys

struct State {
  std::deque<uint8_t> queue;
  bool full = false;  // the output buffer holds a byte not read yet
  uint8_t data = 0;
  uint8_t port61 = 0;
  uint64_t sendat = NEVER;    // the next byte of the queue
  uint64_t lastsent = 0;
  int repeatcode = -1;
  uint64_t repeatat = NEVER;
  // BIOS handler
  bool prefix = false;
};
State k;

// BIOS data area
constexpr uint32_t SHIFTFLAGS = 0x417;
constexpr uint32_t HEAD = 0x41A, TAIL = 0x41C;
constexpr uint16_t BUFFER_START = 0x1E, BUFFER_END = 0x3E;
constexpr uint8_t KEYPAD_SCAN = 0xE0;  // keypad Enter and '/' in the buffer

// What the old functions 00h and 01h make of a buffered key: no E0h in
// either byte, as an 84-key keyboard would have given.
void plainKey(uint8_t* ascii, uint8_t* scan) {
  if (*ascii == 0xE0) *ascii = 0;
  if (*scan == KEYPAD_SCAN) *scan = *ascii == '\r' ? 0x1C : 0x35;
}

uint16_t get16(uint32_t at) {
  uint16_t v;
  std::memcpy(&v, lowmem() + at, 2);
  return v;
}
void set16(uint32_t at, uint16_t v) { std::memcpy(lowmem() + at, &v, 2); }

void schedule() {
  if (k.full || k.queue.empty()) {
    k.sendat = NEVER;
    return;
  }
  const uint64_t earliest = k.lastsent + MS;
  k.sendat = std::max(machine::now(), earliest);
}

void push(uint8_t byte) {
  if (k.queue.size() >= QUEUE_LIMIT) return;
  k.queue.push_back(byte);
  if (k.sendat == NEVER) schedule();
}

// A key goes into the queue whole or not at all: a prefix without its code
// would make the next key's code an extended one.
void pushKey(uint8_t code, bool down) {
  uint8_t bytes[2];
  const int n = scancodeBytes(code, down, bytes);
  if (k.queue.size() + size_t(n) > QUEUE_LIMIT) return;
  for (int i = 0; i < n; ++i) push(bytes[i]);
}

bool bufferPut(uint8_t ascii, uint8_t scan) {
  const uint16_t tail = get16(TAIL);
  uint16_t next = uint16_t(tail + 2);
  if (next >= BUFFER_END) next = BUFFER_START;
  if (next == get16(HEAD)) return false;  // full: the BIOS beeps and drops it
  lowmem()[0x400 + tail] = ascii;
  lowmem()[0x400 + tail + 1] = scan;
  set16(TAIL, next);
  return true;
}

bool bufferPeek(uint8_t* ascii, uint8_t* scan) {
  const uint16_t head = get16(HEAD);
  if (head == get16(TAIL)) return false;
  *ascii = lowmem()[0x400 + head];
  *scan = lowmem()[0x400 + head + 1];
  return true;
}

void bufferDrop() {
  uint16_t head = uint16_t(get16(HEAD) + 2);
  if (head >= BUFFER_END) head = BUFFER_START;
  set16(HEAD, head);
}

// US layout, scan codes 0x00..0x39
constexpr char PLAIN[] =
    "\0\x1b" "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
constexpr char SHIFTED[] =
    "\0\x1b" "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";

}  // namespace

void reset() {
  k = State{};
  set16(HEAD, BUFFER_START);
  set16(TAIL, BUFFER_START);
  lowmem()[SHIFTFLAGS] = 0;
}

uint64_t next() { return std::min(k.sendat, k.repeatat); }

void event() {
  const uint64_t now = machine::now();
  if (k.repeatat <= now && k.repeatat <= k.sendat) {
    k.repeatat += REPEAT_RATE;
    pushKey(uint8_t(k.repeatcode), true);
    return;
  }
  if (k.sendat <= now && !k.queue.empty()) {
    k.data = k.queue.front();
    k.queue.pop_front();
    k.full = true;
    k.lastsent = k.sendat;
    k.sendat = NEVER;
    pic::raise(1);
  } else {
    k.sendat = NEVER;
  }
}

uint8_t read(uint16_t port) {
  switch (port) {
    case 0x60:
      if (k.full) {
        k.full = false;
        schedule();
      }
      return k.data;
    case 0x61: {
      // bit 4 toggles with every memory refresh, 15 us apart; delay loops count it
      const uint8_t refresh = ((machine::now() / REFRESH_CLOCKS) & 1) ? 0x10 : 0x00;
      return uint8_t((k.port61 & 0x0F) | refresh);
    }
    case 0x64: return k.full ? 0x1D : 0x1C;
    default: return 0xFF;
  }
}

void write(uint16_t port, uint8_t value) {
  if (port == 0x61) k.port61 = value;
}

void hostByte(uint8_t byte) { push(byte); }

void keyDown(uint8_t code) {
  pushKey(code, true);
  k.repeatcode = code;
  k.repeatat = machine::now() + REPEAT_DELAY;
}

void keyUp(uint8_t code) {
  pushKey(code, false);
  if (k.repeatcode == code) {
    k.repeatcode = -1;
    k.repeatat = NEVER;
  }
}

void biosHandler() {
  const uint8_t byte = inp(0x60);
  uint8_t& flags = lowmem()[SHIFTFLAGS];
  if (byte == 0xE0 || byte == 0xE1) {
    k.prefix = true;
    outp(0x20, 0x20);
    return;
  }
  const bool extended = k.prefix;
  k.prefix = false;
  const bool up = byte & 0x80;
  const uint8_t scan = byte & 0x7F;
  auto shift = [&](uint8_t bit) {
    if (up) flags &= uint8_t(~bit);
    else flags |= bit;
  };
  switch (scan) {
    case 0x2A: if (!extended) shift(0x02); break;  // left Shift (E0 2A is a fake shift)
    case 0x36: if (!extended) shift(0x01); break;
    case 0x1D: shift(0x04); break;
    case 0x38: shift(0x08); break;
    case 0x3A: if (!up) flags ^= 0x40; break;
    case 0x45: if (!up) flags ^= 0x20; break;
    default: {
      if (up) break;
      uint8_t ascii = 0;
      uint8_t code = scan;
      if (extended) {
        // the cursor block and the other grey keys; the keypad's Enter and
        // '/' keep their character and are told apart by scan code E0h
        if (scan == 0x1C || scan == 0x35) {
          ascii = scan == 0x1C ? '\r' : '/';
          code = KEYPAD_SCAN;
        } else {
          ascii = 0xE0;
        }
      } else if (scan < sizeof PLAIN - 1) {
        const bool shifted = (flags & 0x03) != 0;
        ascii = uint8_t(shifted ? SHIFTED[scan] : PLAIN[scan]);
        if ((flags & 0x40) && ascii >= 'a' && ascii <= 'z' && !shifted) ascii = uint8_t(ascii - 32);
        else if ((flags & 0x40) && ascii >= 'A' && ascii <= 'Z' && shifted) ascii = uint8_t(ascii + 32);
        if (flags & 0x04) ascii = (ascii >= 'a' && ascii <= 'z') ? uint8_t(ascii - 'a' + 1)
                                  : (ascii >= 'A' && ascii <= 'Z') ? uint8_t(ascii - 'A' + 1)
                                                                   : 0;
        if (flags & 0x08) ascii = 0;
      }
      bufferPut(ascii, code);
      break;
    }
  }
  outp(0x20, 0x20);
}

void int16(REGS& r) {
  const uint8_t ah = uint8_t(r.eax >> 8);
  uint8_t ascii = 0, scan = 0;
  // The BIOS takes keys with interrupts on, whatever the caller had; its
  // interrupt return gives the caller's flag back.
  const bool wasenabled = interruptsEnabled();
  if (!wasenabled) enable();
  switch (ah) {
    case 0x00:
    case 0x10:
      while (!bufferPeek(&ascii, &scan)) idle();
      bufferDrop();
      if (ah == 0x00) plainKey(&ascii, &scan);
      r.eax = (r.eax & 0xFFFF0000u) | uint32_t(scan) << 8 | ascii;
      break;
    case 0x01:
    case 0x11:
      if (bufferPeek(&ascii, &scan)) {
        if (ah == 0x01) plainKey(&ascii, &scan);
        r.eax = (r.eax & 0xFFFF0000u) | uint32_t(scan) << 8 | ascii;
        r.cflag = false;
      } else {
        r.cflag = true;
      }
      break;
    case 0x02:
      r.eax = (r.eax & 0xFFFFFF00u) | lowmem()[SHIFTFLAGS];
      break;
    default: break;
  }
  if (!wasenabled) disable();
}

}  // namespace pc::keyboard
