// Channel 0 of the 8253/8254 timer, the one wired to IRQ 0. Modes 0 (one
// shot: IRQ 0 when the count runs out, then it keeps counting down from
// 0xFFFF), 2 and 3 (a rate: IRQ 0 every `count` clocks). A count of 0 means
// 65536. Counts are written and read low byte, then high byte.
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
  uint64_t loaded = 0;     // when the count was loaded
  uint64_t due = NEVER;    // the next IRQ 0
  bool latched = false;
  uint16_t latch = 0;
};
Channel ch;

uint16_t current() {
  if (!ch.counting) return uint16_t(ch.count);
  const uint64_t elapsed = machine::now() - ch.loaded;
  if (ch.mode == 0) return uint16_t(ch.count - elapsed);  // wraps past 0 as the chip does
  return uint16_t(ch.count - elapsed % ch.count);
}

void load(uint32_t count) {
  ch.count = count ? count : 65536;
  ch.counting = true;
  ch.loaded = machine::now();
  ch.due = ch.loaded + ch.count;
}

}  // namespace

void reset() {
  ch = Channel{};
  load(0);  // the BIOS's 18.2 Hz
}

uint64_t next() { return ch.due; }

void event() {
  pic::raise(0);
  if (ch.mode == 0) ch.due = NEVER;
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
    ch.access = access;
    ch.mode = (value >> 1) & 7;
    if (ch.mode > 5) ch.mode -= 4;
    ch.writehigh = ch.readhigh = false;
    ch.latched = false;
    if (ch.mode == 0) {  // the output goes low and waits for a count
      ch.counting = false;
      ch.due = NEVER;
    }
    return;
  }
  if (port != 0x40) return;
  if (ch.access == 1) {
    load(value);
  } else if (ch.access == 2) {
    load(uint32_t(value) << 8);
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
    load(uint32_t(value) << 8 | ch.lowbyte);
  }
}

}  // namespace pc::timer
