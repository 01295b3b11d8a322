// Channel 0 of the 8253/8254 timer, the one wired to IRQ 0. Modes 0 and 4
// (one shot: IRQ 0 when the count runs out, then it keeps counting down from
// 0xFFFF), 2 and 3 (a rate: IRQ 0 every `count` clocks; mode 3 counts down
// by two, once for each half of its square wave). A count of 0 means 65536.
// Counts are written and read low byte, then high byte. After a mode byte
// the counter waits for its count; a count written while mode 2 or 3 runs
// takes over where the chip reloads: at the end of the period (mode 2) or
// of the current half of the wave (mode 3). Modes 1 and 5 wait for a gate
// pulse that channel 0's gate, tied high, never gives.
#include "pc/machine.h"

namespace pc::timer {
namespace {

struct Channel {
  int mode = 3;
  int access = 3;         // 1 low byte only, 2 high only, 3 low then high
  bool writehigh = false;  // the next count byte written is the high one
  bool readhigh = false;
  uint8_t lowbyte = 0;
  uint32_t count = 65536;
  bool counting = false;
  uint64_t loaded = 0;     // when the count was loaded (modulo 2^64)
  uint64_t due = NEVER;    // the next IRQ 0
  bool latched = false;
  uint16_t latch = 0;
  // Until `switchat` the count written before this one still runs.
  uint64_t switchat = 0;
  uint32_t prevcount = 0;
  uint64_t prevloaded = 0, prevdue = 0;
};
Channel ch;

// Mode 3's high half: the longer one for an odd count.
uint32_t highHalf(uint32_t n) { return (n + 1) / 2; }

uint16_t value(uint32_t n, uint64_t loaded) {
  const uint64_t elapsed = machine::now() - loaded;
  if (ch.mode == 0 || ch.mode == 4) return uint16_t(n - elapsed);  // wraps past 0 as the chip does
  const uint32_t e = uint32_t(elapsed % n);
  if (ch.mode != 3) return uint16_t(n - e);
  // Mode 3 reloads at each half: an even count runs n, n-2, ... 2 twice; an
  // odd one takes 1 then 2s in its high half, 3 then 2s in its low half.
  if (n % 2 == 0) return uint16_t(n - 2 * (e % (n / 2)));
  const uint32_t high = highHalf(n);
  if (e < high) return uint16_t(e == 0 ? n : n - 1 - 2 * (e - 1));
  const uint32_t low = e - high;
  return uint16_t(low == 0 ? n : n - 3 - 2 * (low - 1));
}

uint16_t current() {
  if (!ch.counting) return uint16_t(ch.count);
  if (machine::now() < ch.switchat) return value(ch.prevcount, ch.prevloaded);
  return value(ch.count, ch.loaded);
}

void load(uint32_t count) {
  ch.count = count ? count : 65536;
  ch.counting = true;
  ch.loaded = machine::now();
  ch.due = ch.loaded + ch.count;
  ch.switchat = 0;
}

void written(uint32_t count) {
  if (ch.mode == 1 || ch.mode == 5) {
    // these start on a rising edge of the gate, which channel 0 never sees
    ch.count = count ? count : 65536;
    return;
  }
  if (!ch.counting || (ch.mode != 2 && ch.mode != 3)) {
    load(count);
    return;
  }
  const uint64_t now = machine::now();
  if (now < ch.switchat) {  // a count still waiting is replaced
    ch.count = ch.prevcount;
    ch.loaded = ch.prevloaded;
    ch.due = ch.prevdue;
  }
  const uint32_t n = count ? count : 65536;
  ch.prevcount = ch.count;
  ch.prevloaded = ch.loaded;
  ch.prevdue = ch.due;
  uint64_t at = ch.due;
  if (ch.mode == 3 && (now - ch.loaded) % ch.count < highHalf(ch.count)) {
    // the new count starts with the low half; its rising edge is the next IRQ
    at = ch.loaded + (now - ch.loaded) / ch.count * ch.count + highHalf(ch.count);
    ch.loaded = at - highHalf(n);
    ch.due = ch.loaded + n;
  } else {
    ch.loaded = at;  // the next period is the new count's; the IRQ due stays
  }
  ch.count = n;
  ch.switchat = at;
}

}  // namespace

void reset() {
  ch = Channel{};
  load(0);  // the BIOS's 18.2 Hz
}

uint64_t next() { return ch.due; }

void event() {
  pic::raise(0);
  if (ch.mode == 0 || ch.mode == 4) ch.due = NEVER;  // one shot, one strobe
  else ch.due += ch.count;
}

uint8_t read(uint16_t port) {
  if (port != 0x40) return 0xFF;
  uint16_t value = ch.latched ? ch.latch : current();
  uint8_t byte;
  if (ch.access == 1) byte = uint8_t(value);
  else if (ch.access == 2) byte = uint8_t(value >> 8);
  else {
    byte = ch.readhigh ? uint8_t(value >> 8) : uint8_t(value);
    ch.readhigh = !ch.readhigh;
  }
  if (ch.latched && (ch.access != 3 || !ch.readhigh)) ch.latched = false;
  return byte;
}

void write(uint16_t port, uint8_t value) {
  if (port == 0x43) {
    if ((value >> 6) != 0) return;  // channels 1 and 2 are not wired to anything here
    const int access = (value >> 4) & 3;
    if (access == 0) {  // counter latch
      if (!ch.latched) {
        ch.latch = current();
        ch.latched = true;
        ch.readhigh = false;
      }
      return;
    }
    // the counter stops where it is and waits for a count
    const uint16_t stopped = current();
    ch.count = stopped ? stopped : 65536;
    ch.counting = false;
    ch.due = NEVER;
    ch.switchat = 0;
    ch.access = access;
    ch.mode = (value >> 1) & 7;
    if (ch.mode > 5) ch.mode -= 4;
    ch.writehigh = ch.readhigh = false;
    ch.latched = false;
    return;
  }
  if (port != 0x40) return;
  if (ch.access == 1) {
    written(value);
  } else if (ch.access == 2) {
    written(uint32_t(value) << 8);
  } else if (!ch.writehigh) {
    ch.lowbyte = value;
    ch.writehigh = true;
    if (ch.mode == 0) {  // writing the first byte stops the count in mode 0
      ch.count = uint32_t(current());
      ch.counting = false;
      ch.due = NEVER;
    }
  } else {
    ch.writehigh = false;
    written(uint32_t(value) << 8 | ch.lowbyte);
  }
}

}  // namespace pc::timer
