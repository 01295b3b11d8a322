// The 8237 DMA controller's four 8-bit channels (ports 0x00..0x0F) and their
// page registers (0x87, 0x83, 0x81, 0x82). A transfer reads the conventional
// memory at page << 16 | address; the address wraps inside its 64 KB page, as
// the chip's 16-bit counter does. At the terminal count an auto-init channel
// starts again from its base registers, another masks itself.
#include <algorithm>
#include <cstring>

#include "pc/machine.h"
#include "pc/soundcard.h"

namespace pc::dma {
namespace {

struct Channel {
  uint16_t baseaddress = 0, basecount = 0;
  uint16_t address = 0, count = 0;
  uint8_t page = 0;
  uint8_t mode = 0;
  bool masked = true;
};
Channel channels[4];
bool flipflop = false;  // the next byte of an address or count is the high one
uint8_t status = 0;     // terminal counts reached (bits 0..3), cleared by reading

constexpr uint16_t PAGE_PORTS[4] = {0x87, 0x83, 0x81, 0x82};
constexpr uint8_t MODE_AUTOINIT = 0x10, MODE_DECREMENT = 0x20;
constexpr uint8_t TRANSFER_MASK = 0x0C, TRANSFER_READ = 0x08;  // memory to device
constexpr uint32_t MEMORY_SIZE = 0x110000;

int pageChannel(uint16_t port) {
  for (int i = 0; i < 4; ++i)
    if (PAGE_PORTS[i] == port) return i;
  return -1;
}

// One byte of a 16-bit register through the flip-flop.
void writeHalf(uint16_t& reg, uint8_t value) {
  reg = flipflop ? uint16_t((reg & 0x00FF) | value << 8) : uint16_t((reg & 0xFF00) | value);
  flipflop = !flipflop;
}
uint8_t readHalf(uint16_t reg) {
  const uint8_t byte = flipflop ? uint8_t(reg >> 8) : uint8_t(reg);
  flipflop = !flipflop;
  return byte;
}

}  // namespace

void reset() {
  for (Channel& c : channels) c = Channel{};
  flipflop = false;
  status = 0;
}

bool isPort(uint16_t port) { return port <= 0x0F || pageChannel(port) >= 0; }

uint8_t read(uint16_t port) {
  audio::catchUp(machine::now());
  if (port < 8) {
    const Channel& c = channels[port / 2];
    return readHalf(port % 2 ? c.count : c.address);
  }
  if (port == 0x08) {
    const uint8_t s = status;
    status = 0;
    return s;
  }
  if (const int ch = pageChannel(port); ch >= 0) return channels[ch].page;
  return 0xFF;
}

void write(uint16_t port, uint8_t value) {
  audio::catchUp(machine::now());
  if (port < 8) {
    Channel& c = channels[port / 2];
    // Writing a base register writes the current one too.
    if (port % 2) {
      writeHalf(c.basecount, value);
      c.count = c.basecount;
    } else {
      writeHalf(c.baseaddress, value);
      c.address = c.baseaddress;
    }
    return;
  }
  if (const int ch = pageChannel(port); ch >= 0) {
    channels[ch].page = value;
    return;
  }
  switch (port) {
    case 0x0A: channels[value & 3].masked = (value & 4) != 0; break;
    case 0x0B: channels[value & 3].mode = value; break;
    case 0x0C: flipflop = false; break;
    case 0x0D: reset(); break;  // master clear: all masked
    case 0x0E: for (Channel& c : channels) c.masked = false; break;
    case 0x0F: for (int i = 0; i < 4; ++i) channels[i].masked = (value >> i) & 1; break;
    default: break;  // command and request registers: nothing here uses them
  }
}

namespace {
// The channel's terminal count: its status bit, then the base values again
// (auto-initialize) or the channel masked.
void terminalCount(int channel) {
  Channel& c = channels[channel & 3];
  status |= uint8_t(1u << (channel & 3));
  if (c.mode & MODE_AUTOINIT) {
    c.address = c.baseaddress;
    c.count = c.basecount;
  } else {
    c.masked = true;
  }
}
}  // namespace

bool fetch(int channel, uint8_t& byte) {
  Channel& c = channels[channel & 3];
  if (c.masked || (c.mode & TRANSFER_MASK) != TRANSFER_READ) return false;
  const uint32_t physical = uint32_t(c.page) << 16 | c.address;
  byte = physical < MEMORY_SIZE ? lowmem()[physical] : 0xFF;
  c.address = uint16_t(c.mode & MODE_DECREMENT ? c.address - 1 : c.address + 1);
  if (c.count-- == 0) terminalCount(channel);  // that was the last byte
  return true;
}

uint32_t fetchRun(int channel, uint8_t* out, uint32_t count) {
  Channel& c = channels[channel & 3];
  const uint8_t* memory = lowmem();
  uint32_t done = 0;
  while (done < count) {
    if (c.masked || (c.mode & TRANSFER_MASK) != TRANSFER_READ) break;
    // A stretch without the terminal count and without the address's wrap.
    const bool down = (c.mode & MODE_DECREMENT) != 0;
    const uint32_t toterminal = uint32_t(c.count) + 1, towrap = down ? uint32_t(c.address) + 1 : 0x10000u - c.address;
    const uint32_t n = std::min({count - done, toterminal, towrap});
    const uint32_t base = uint32_t(c.page) << 16;
    if (!down && base + c.address + n <= MEMORY_SIZE) {
      std::memcpy(out + done, memory + base + c.address, n);
    } else {
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t physical = base | uint16_t(down ? c.address - i : c.address + i);
        out[done + i] = physical < MEMORY_SIZE ? memory[physical] : 0xFF;
      }
    }
    c.address = uint16_t(down ? c.address - n : c.address + n);
    c.count = uint16_t(c.count - n);
    done += n;
    if (n == toterminal) terminalCount(channel);  // that was the last byte
  }
  return done;
}

uint32_t remaining(int channel) { return uint32_t(channels[channel & 3].count) + 1; }

}  // namespace pc::dma
