// The FM chip: an AdLib-compatible OPL2 at 0x388 (index) and 0x389 (data),
// its sound made by the DOSBox OPL emulator of libadplug (CWemuopl, behind
// the library's Copl interface).
//
// Why that one of the library's emulators: it plays the chip's registers
// faithfully (pitch, envelopes, waveforms, rhythm mode, and OPL3 if ever
// wanted), its output for the same writes is the same every run, and it
// skips the channels that are silent, so a chip with no note playing costs
// next to nothing; Nuked OPL3, the most exact of them, emulates every slot of
// the chip at 49716 Hz whatever plays and costs about 25 times as much for a
// tune of a few voices (see docs/sound.md for the figures).
//
// The status register's two timers (registers 2, 3 and 4: 80 and 320
// microsecond steps) run on the machine clock, as a program that detects the
// chip by them expects.
#include <adplug/wemuopl.h>

#include <memory>
#include <vector>

#include "pc/machine.h"
#include "pc/soundcard.h"

namespace pc::fm {
namespace {

struct Timer {
  uint8_t value = 0;
  bool running = false;
  bool masked = false;
  bool expired = false;
  uint64_t started = 0;
  uint64_t step = 0;  // clocks a count
};

struct State {
  std::unique_ptr<Copl> chip;
  uint8_t index = 0;
  bool used = false;
  Timer timers[2];
  std::vector<short> buffer;
};
State s;

void updateTimers() {
  const uint64_t now = machine::now();
  for (Timer& t : s.timers)
    if (t.running && !t.masked && !t.expired && now >= t.started + uint64_t(256 - t.value) * t.step)
      t.expired = true;
}

void control(uint8_t value) {
  if (value & 0x80) {  // resets the flags, nothing else
    for (Timer& t : s.timers) t.expired = false;
    return;
  }
  const uint64_t now = machine::now();
  for (int i = 0; i < 2; ++i) {
    Timer& t = s.timers[i];
    t.masked = (value & (i == 0 ? 0x40 : 0x20)) != 0;
    const bool start = (value & (1 << i)) != 0;
    if (start && !t.running) t.started = now;
    t.running = start;
  }
}

}  // namespace

void reset(int rate) {
  s = State{};
  s.chip = std::make_unique<CWemuopl>(rate, true, false);
  s.chip->init();
  s.timers[0].step = TIMER_HZ * 80 / 1000000;
  s.timers[1].step = TIMER_HZ * 320 / 1000000;
}

bool used() { return s.used; }

uint8_t read(uint16_t port) {
  if ((port & 1) != 0) return 0xFF;
  updateTimers();
  uint8_t status = 0;
  if (s.timers[0].expired) status |= 0x40;
  if (s.timers[1].expired) status |= 0x20;
  if (status) status |= 0x80;
  return status;
}

void write(uint16_t port, uint8_t value) {
  if ((port & 1) == 0) {
    s.index = value;
    return;
  }
  if (!s.chip) return;
  audio::catchUp(machine::now());
  switch (s.index) {
    case 0x02: updateTimers(); s.timers[0].value = value; break;
    case 0x03: updateTimers(); s.timers[1].value = value; break;
    case 0x04: updateTimers(); control(value); return;  // the timers' register makes no sound
    default: break;
  }
  // A key-on (B0..B8 bit 5) or a rhythm drum (BD bits 0..4) starts the sound.
  if ((s.index >= 0xB0 && s.index <= 0xB8 && (value & 0x20)) || (s.index == 0xBD && (value & 0x1F)))
    s.used = true;
  s.chip->write(s.index, value);
}

void render(int32_t* out, size_t count, int volume) {
  if (!s.used || !s.chip || volume <= 0) {
    // Silent or unheard: the chip still runs, so that what follows sounds as it would.
    if (s.used && s.chip) {
      s.buffer.resize(count);
      s.chip->update(s.buffer.data(), int(count));
    }
    return;
  }
  s.buffer.resize(count);
  s.chip->update(s.buffer.data(), int(count));
  for (size_t i = 0; i < count; ++i) out[i] += int32_t(s.buffer[i]) * volume / 10;
}

}  // namespace pc::fm
