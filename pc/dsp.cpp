// The Sound Blaster 2.0's DSP (version 2.01) at 0x220: reset at 0x226, data
// read at 0x22A, command and data write at 0x22C (bit 7 of a read: busy, here
// never), read-buffer status at 0x22E (bit 7: data waiting; reading it
// acknowledges the interrupt). 8-bit playback through DMA channel 1, single
// cycle (14h) or auto-init (1Ch with the block size of 48h), at the rate of
// the time constant (40h: 1000000 / (256 - tc) Hz); IRQ 7 at the end of each
// block. Samples are fetched at the machine time they play, one period apart.
#include <algorithm>
#include <deque>
#include <vector>

#include "pc/machine.h"
#include "pc/soundcard.h"

namespace pc::dsp {
namespace {

constexpr int IRQ = 7, DMA_CHANNEL = 1;
constexpr uint64_t MICRO = 1000000;  // micro-clocks a clock
constexpr uint8_t VERSION_MAJOR = 2, VERSION_MINOR = 1;

enum class Playing : uint8_t { no, single, autoinit };

struct State {
  bool resetting = false;
  std::deque<uint8_t> data;  // bytes waiting at 0x22A
  uint8_t lastread = 0xFF;
  uint8_t command = 0;       // the command whose parameters are coming
  int parameters = 0;        // parameter bytes still to come
  uint8_t params[2] = {};
  int nparams = 0;
  bool speaker = false;
  uint8_t timeconstant = 0;
  uint16_t blocksize = 0x7FF;  // bytes - 1
  Playing playing = Playing::no;
  bool paused = false;
  bool exitautoinit = false;
  uint32_t blockleft = 0;       // bytes of the block still to play
  uint64_t nextbyte = 0;        // micro-clock of the next fetch
  bool irqline = false;         // raised and not yet acknowledged
  int32_t previous = 0, current = 0;  // the last two samples, -128..127
  uint64_t currenttime = 0;     // micro-clock of `current`
};
State s;

uint64_t period() { return uint64_t(256 - s.timeconstant) * TIMER_HZ; }
uint64_t micro(uint64_t clock) { return clock * MICRO; }

void raiseIrq() {
  if (s.irqline) return;  // the line is still high: the controller sees no new edge
  s.irqline = true;
  pic::raise(IRQ);
}

void startDma(Playing how, uint32_t bytes) {
  s.playing = how;
  s.paused = false;
  s.exitautoinit = false;
  s.blockleft = bytes;
  s.nextbyte = micro(machine::now());
}

int parameterCount(uint8_t command) {
  switch (command) {
    case 0x10: case 0x40: case 0xE0: return 1;
    case 0x14: case 0x48: return 2;
    default: return 0;
  }
}

void run(uint8_t command) {
  const uint16_t word = uint16_t(s.params[0] | s.params[1] << 8);
  switch (command) {
    case 0x10:  // direct output of one sample
      s.previous = s.current = int32_t(s.params[0]) - 128;
      s.currenttime = micro(machine::now());
      break;
    case 0x14: startDma(Playing::single, uint32_t(word) + 1); break;
    case 0x1C: startDma(Playing::autoinit, uint32_t(s.blocksize) + 1); break;
    case 0x20: s.data.push_back(0x80); break;  // direct input: nothing is plugged in
    case 0x40: s.timeconstant = s.params[0]; break;
    case 0x48: s.blocksize = word; break;
    case 0xD0: s.paused = true; break;
    case 0xD1: s.speaker = true; break;
    case 0xD3: s.speaker = false; break;
    case 0xD4:
      if (s.paused) {
        s.paused = false;
        s.nextbyte = std::max(s.nextbyte, micro(machine::now()));
      }
      break;
    case 0xD8: s.data.push_back(s.speaker ? 0xFF : 0x00); break;
    case 0xDA: if (s.playing == Playing::autoinit) s.exitautoinit = true; break;
    case 0xE0: s.data.push_back(uint8_t(~s.params[0])); break;
    case 0xE1:
      s.data.push_back(VERSION_MAJOR);
      s.data.push_back(VERSION_MINOR);
      break;
    case 0xF2: raiseIrq(); break;
    default: break;  // commands of later cards
  }
}

}  // namespace

void reset() { s = State{}; }

double rate() { return 1e6 / (256 - s.timeconstant); }
bool speaker() { return s.speaker; }

uint64_t next() {
  if (s.playing == Playing::no || s.paused || s.blockleft == 0) return NEVER;
  const uint64_t last = s.nextbyte + uint64_t(s.blockleft - 1) * period();
  return (last + MICRO - 1) / MICRO;
}

void event() { audio::catchUp(next()); }

namespace {
bool plain = false;  // advance sample by sample, for tests
size_t fetchUntil(uint64_t until, uint64_t& first);

// Sample by sample: the way the card plays, kept as the measure of the runs.
void advancePlain(uint64_t microclock) {
  while (s.playing != Playing::no && !s.paused && s.nextbyte <= microclock) {
    uint8_t byte;
    const uint64_t at = s.nextbyte;
    s.nextbyte += period();
    // A masked channel makes the DSP wait: the time passes, no sample plays.
    if (!dma::fetch(DMA_CHANNEL, byte)) continue;
    s.previous = s.current;
    s.current = int32_t(byte) - 128;
    s.currenttime = at;
    if (--s.blockleft > 0) continue;
    raiseIrq();
    if (s.playing == Playing::autoinit && !s.exitautoinit) {
      s.blockleft = uint32_t(s.blocksize) + 1;
    } else {
      s.playing = Playing::no;
    }
  }
}
}  // namespace

void setPlain(bool on) { plain = on; }

void advance(uint64_t microclock) {
  // With nothing listening this is all the card does between its ports: the
  // due bytes taken in runs, only the last two kept for the line.
  if (plain) {
    advancePlain(microclock);
    return;
  }
  uint64_t first;
  fetchUntil(microclock, first);
}

int32_t level(uint64_t microclock) {
  if (!s.speaker) return 0;
  // Between the last two samples, one period behind: a straight line from
  // one to the next resamples the DSP's rate to the speaker's.
  const uint64_t p = period();
  const uint64_t since = std::min<uint64_t>(microclock >= s.currenttime ? microclock - s.currenttime : 0, p);
  return int32_t(s.previous * 256 + int64_t(s.current - s.previous) * 256 * int64_t(since) / int64_t(p));
}

namespace {
std::vector<uint8_t> fetched;  // render's samples of a stretch, the DMA's bytes

// What advance(until) does, in runs of bytes: returns the samples fetched,
// in `fetched`, the first at `first` and each a period after the other.
size_t fetchUntil(uint64_t until, uint64_t& first) {
  first = s.nextbyte;
  if (s.playing == Playing::no || s.paused || s.nextbyte > until) return 0;
  const uint64_t p = period();
  uint64_t due = (until - s.nextbyte) / p + 1;
  if (fetched.size() < due) fetched.resize(size_t(due));
  size_t got = 0;
  while (due > 0 && s.playing != Playing::no) {
    const uint32_t want = uint32_t(std::min<uint64_t>(due, s.blockleft));
    const uint32_t n = dma::fetchRun(DMA_CHANNEL, fetched.data() + got, want);
    got += n;
    if (n < want) {
      // A masked channel makes the DSP wait: the time passes, no sample
      // plays, until a port is written (which ends the stretch). The bytes
      // it gave before it stopped were played.
      s.nextbyte += due * p;
      s.blockleft -= n;
      break;
    }
    s.nextbyte += uint64_t(n) * p;
    due -= n;
    s.blockleft -= n;
    if (s.blockleft > 0) continue;
    raiseIrq();
    if (s.playing == Playing::autoinit && !s.exitautoinit) s.blockleft = uint32_t(s.blocksize) + 1;
    else s.playing = Playing::no;
  }
  if (got > 0) {
    s.previous = got >= 2 ? int32_t(fetched[got - 2]) - 128 : s.current;
    s.current = int32_t(fetched[got - 1]) - 128;
    s.currenttime = first + uint64_t(got - 1) * p;
  }
  return got;
}
}  // namespace

void render(int32_t* out, size_t count, audio::SampleClock& clock, int volume) {
  if (count == 0) return;
  // The line runs from one sample to the next, one period behind: the two
  // samples before each speaker sample, as the fetches left them.
  int32_t previous = s.previous, current = s.current;
  uint64_t from = s.currenttime;
  uint64_t first = 0;
  const size_t got = fetchUntil(audio::SampleClock::of(clock.n + count - 1).micro, first);
  if (!s.speaker) {
    std::fill(out, out + count, 0);
    clock = audio::SampleClock::of(clock.n + count);
    return;
  }
  const uint64_t p = period();
  // d * since / p, rounded toward zero, by a multiplication: |d| / p
  // rounded, times since (a whole number below 2^29), rounded, is within
  // 2^-35 of the quotient (below 2^16), and a quotient that is no whole
  // number lies at least 1 / p (over 2^-29) from one: 2^-32 further from
  // zero, the conversion's truncation gives the exact quotient.
  const double invp = 1.0 / double(p);
  size_t k = 0, i = 0;
  uint64_t next = first;  // the time of fetched[k]
  while (i < count) {
    for (; k < got && next <= clock.micro; ++k, next += p) {
      previous = current;
      current = int32_t(fetched[k]) - 128;
      from = next;
    }
    // The samples up to the next fetch, on one line.
    const uint64_t until = k < got ? next : UINT64_MAX;
    const int32_t d = (current - previous) * 256, base = previous * 256;
    if (d == 0) {
      const int32_t level = base * volume / 10;
      for (; i < count && clock.micro < until; ++i, clock.step()) out[i] = level;
      continue;
    }
    const double slope = double(d < 0 ? -d : d) * invp * (d < 0 ? -1 : 1), away = d < 0 ? -0x1p-32 : 0x1p-32;
    for (; i < count && clock.micro < until; ++i, clock.step()) {
      const uint64_t t = clock.micro;
      const uint64_t since = std::min(t > from ? t - from : 0, p);
      out[i] = (base + int32_t(slope * double(since) + away)) * volume / 10;
    }
  }
}

uint8_t read(uint16_t port) {
  switch (port & 0x0F) {
    case 0x0A:
      if (!s.data.empty()) {
        s.lastread = s.data.front();
        s.data.pop_front();
      }
      return s.lastread;
    case 0x0C: return 0x7F;  // always ready for a byte
    case 0x0E:
      s.irqline = false;
      return s.data.empty() ? 0x7F : 0xFF;
    default: return 0xFF;
  }
}

void write(uint16_t port, uint8_t value) {
  audio::catchUp(machine::now());
  switch (port & 0x0F) {
    case 0x06:
      if (value & 1) {
        const bool irqline = s.irqline;
        s = State{};
        s.irqline = irqline;
        s.resetting = true;
      } else if (s.resetting) {
        s.resetting = false;
        s.data.push_back(0xAA);
      }
      break;
    case 0x0C:
      if (s.resetting) break;
      if (s.parameters > 0) {
        s.params[s.nparams++] = value;
        if (--s.parameters == 0) run(s.command);
        break;
      }
      s.command = value;
      s.nparams = 0;
      s.params[0] = s.params[1] = 0;
      s.parameters = parameterCount(value);
      if (s.parameters == 0) run(value);
      break;
    default: break;
  }
}

}  // namespace pc::dsp
