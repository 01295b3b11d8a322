// The FM chip: an AdLib-compatible OPL2 at 0x388 (index) and 0x389 (data),
// its sound made by the DOSBox OPL emulator of libadplug (its OPLChipClass,
// which the library's CWemuopl wraps).
//
// Why that one of the library's emulators: it plays the chip's registers
// faithfully (pitch, envelopes, waveforms, rhythm mode, and OPL3 if ever
// wanted), its output for the same writes is the same every run, and it
// skips the channels that are silent, so a chip with no note playing costs
// next to nothing; Nuked OPL3, the most exact of them, emulates every slot of
// the chip at 49716 Hz whatever plays and costs about 25 times as much for a
// tune of a few voices (see docs/sound.md for the figures).
//
// What it costs is the emulator's, per voice and sample, so two things keep
// it down, both measured against the plain way (the chip at the machine's
// rate, run all the time) in tests/pc/sound_unit_test.cpp:
// - The chip runs at CHIP_RATE, half the machine's, and its sound is doubled
//   back by a half-band filter. The tunes have little above 11 kHz (40 dB
//   under the rest), the DSP's effects nothing; the cost halves.
// - While every operator of the chip is off, it is not run: its output is
//   nothing, and only its vibrato and tremolo positions move, which are
//   moved here as the chip moves them. Exact.
//
// The status register's two timers (registers 2, 3 and 4: 80 and 320
// microsecond steps) run on the machine clock, as a program that detects the
// chip by them expects.
#include <adplug/wemuopl.h>

#include <algorithm>
#include <array>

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

// The half-band filter: the sample between two of the chip's, x(0) and x(1),
// is sum(TAP[k] * (x(-k) + x(1 + k))) / 32768 for k < TAPS; the taps are the
// sinc sin(pi u) / (pi u) at u = k + 1/2 under the Hann window
// 0.5 + 0.5 cos(pi u / 8.5), scaled to add up to 16384 (so that a level
// stays that level), rounded. Flat to 9 kHz (-1.4 dB at 10 kHz), 40 dB down
// from 13 kHz: the chip's own images stay 75 dB under its sound.
constexpr int TAPS = 8;
constexpr std::array<int32_t, TAPS> TAP = {20684, -6433, 3343, -1898, 1052, -526, 209, -47};

struct State {
  std::unique_ptr<OPLChipClass> chip;
  uint8_t index = 0;
  bool used = false;
  Timer timers[2];
  int chiprate = 0;
  uint64_t produced = 0;      // samples given at the machine's rate
  uint64_t made = 0;          // samples the chip has made
  uint64_t skipped = 0;       // of them, made without running it
  std::vector<int16_t> made_;  // the chip's last 2 * TAPS samples, then this render's
  std::vector<int32_t> between, doubled;
};
State s;
bool fullrate = false, neverskip = false;  // the plain way, for tests

// Every operator off and no rhythm section: the chip's output is nothing.
bool silent(const OPLChipClass& c) {
  if (c.adlibreg[ARC_PERC_MODE] & 0x20) return false;
  for (const op_type& op : c.op)
    if (op.op_state != OF_TYPE_OFF) return false;
  return true;
}

// `count` samples of the chip into `out`; a silent chip is not run, only
// its vibrato and tremolo positions move on as each sample would move them.
void make(int16_t* out, size_t count) {
  OPLChipClass& c = *s.chip;
  if (!neverskip && silent(c)) {
    std::fill(out, out + count, 0);
    constexpr uint64_t VIB = uint64_t(VIBTAB_SIZE) * FIXEDPT_LFO, TREM = uint64_t(TREMTAB_SIZE) * FIXEDPT_LFO;
    c.vibtab_pos = Bit32u((c.vibtab_pos + uint64_t(c.vibtab_add) * count) % VIB);
    c.tremtab_pos = Bit32u((c.tremtab_pos + uint64_t(c.tremtab_add) * count) % TREM);
    s.skipped += count;
    return;
  }
  c.adlib_getsample(out, Bits(count));
}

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
  s.chiprate = fullrate ? rate : rate / 2;
  s.chip = std::make_unique<OPLChipClass>();
  s.chip->adlib_init(Bit32u(s.chiprate), 1, 2);
  s.made_.assign(2 * TAPS, 0);
  s.timers[0].step = TIMER_HZ * 80 / 1000000;
  s.timers[1].step = TIMER_HZ * 320 / 1000000;
}

void setPlain(bool full, bool noskip) {
  fullrate = full;
  neverskip = noskip;
}

bool used() { return s.used; }
uint64_t skipped() { return s.skipped; }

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
  s.chip->adlib_write(s.index, value);
}

void render(int32_t* out, size_t count, int volume) {
  if (!s.chip || count == 0) return;
  // Unheard, the chip still runs, so that what follows sounds as it would.
  if (fullrate) {
    s.made_.resize(count);
    make(s.made_.data(), count);
    if (volume > 0)
      for (size_t i = 0; i < count; ++i) out[i] += int32_t(s.made_[i]) * volume / 10;
    s.produced += count;
    return;
  }
  // Output sample 2i is the chip's sample i - TAPS, 2i + 1 lies between
  // it and the next: up to output m the chip has made its samples up to m / 2.
  const uint64_t first = s.produced, last = s.produced + count - 1;
  const size_t fresh = size_t(last / 2 + 1 - s.made);
  constexpr size_t KEEP = 2 * TAPS;
  s.made_.resize(KEEP + fresh);
  make(s.made_.data() + KEEP, fresh);
  s.made += fresh;
  // All the filter would see is silence (a chip not run, mostly): nothing to add.
  const bool quiet = std::all_of(s.made_.begin(), s.made_.end(), [](int16_t v) { return v == 0; });
  if (volume > 0 && !quiet) {
    // x[j] is the chip's sample j; made_ holds the 2 * TAPS before this
    // render's (silence before the first), all the filter reaches back to.
    const int16_t* x = s.made_.data() + KEEP - int64_t(s.made - fresh);
    // The samples between, b[i] for i from first / 2 to last / 2: between x[i - TAPS] and x[i - TAPS + 1].
    const uint64_t i0 = first / 2, i1 = last / 2;
    const size_t n = size_t(i1 - i0 + 1);
    s.between.assign(n, 16384);  // rounding
    int32_t* b = s.between.data();
    for (int k = 0; k < TAPS; ++k) {
      const int32_t tap = TAP[size_t(k)];
      const int16_t* lo = x + int64_t(i0) - TAPS - k;
      const int16_t* hi = x + int64_t(i0) - TAPS + 1 + k;
      size_t j = 0;
      for (; j + 16 <= n; j += 16)
        for (size_t l = 0; l < 16; ++l) b[j + l] += tap * (int32_t(lo[j + l]) + int32_t(hi[j + l]));
      for (; j < n; ++j) b[j] += tap * (int32_t(lo[j]) + int32_t(hi[j]));
    }
    // Interleaved: the chip's own samples, and those between.
    s.doubled.resize(count);
    int32_t* y = s.doubled.data();
    const int16_t* own = x - TAPS;
    for (size_t i = 0; i < count; ++i) {
      const uint64_t m = first + i, j = m / 2;
      y[i] = m % 2 == 0 ? int32_t(own[j]) : b[j - i0] >> 15;
    }
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
      for (size_t l = 0; l < 16; ++l) out[i + l] += y[i + l] * volume / 10;
    for (; i < count; ++i) out[i] += y[i] * volume / 10;
  }
  s.produced += count;
  // The last 2 * TAPS of the chip's samples stay for the next render.
  std::copy(s.made_.end() - KEEP, s.made_.end(), s.made_.begin());
  s.made_.resize(KEEP);
}

}  // namespace pc::fm
