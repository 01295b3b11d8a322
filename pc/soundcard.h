// Inside the emulated PC: the sound card's parts and the sound the machine
// plays. Only pc/ and its tests include this.
//
// The card is a Sound Blaster 2.0 (DSP version 2.01) at 0x220, IRQ 7, 8-bit
// DMA channel 1, with an AdLib-compatible FM chip at 0x388 (also at 0x228).
// Its timing is the machine clock's: the DSP fetches each sample from DMA
// memory at the time the sample plays, and the block-end interrupt comes at
// the time of the block's last sample, so a headless run plays the same every
// time. What the card plays is rendered lazily: every write to a port of the
// card or the DMA controller first renders the sound up to the moment of the
// write, so each stretch of sound comes from the registers as they stood then.
// The card's ports answer at once: reading them takes no machine time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/pc.h"

namespace pc {

// The 8237 DMA controller's channels 0 to 3 (8-bit) and their page registers.
namespace dma {
void reset();
uint8_t read(uint16_t port);
void write(uint16_t port, uint8_t value);
bool isPort(uint16_t port);
// The device side of a memory-to-device transfer on `channel`: the next byte,
// or false when the channel cannot give one now (masked, or not programmed
// to read memory, or a single transfer that has reached its terminal count).
bool fetch(int channel, uint8_t& byte);
// Up to `count` bytes at once into `out`, as that many fetch() calls would
// give them: fewer when the channel cannot give more (then it can give none
// until a port is written).
uint32_t fetchRun(int channel, uint8_t* out, uint32_t count);
// Bytes left before the terminal count (the current count + 1).
uint32_t remaining(int channel);
}  // namespace dma

// The Sound Blaster DSP at 0x220..0x22F.
namespace dsp {
void reset();
uint64_t next();   // the next block end, in clocks
void event();
uint8_t read(uint16_t port);
void write(uint16_t port, uint8_t value);
// Fetches every sample due up to `microclock` (machine clocks times 1e6).
void advance(uint64_t microclock);
// The DSP's output at `microclock` (after advance): a signed level, -128..127
// scaled by 256, 0 while the speaker is off.
int32_t level(uint64_t microclock);
// For tests, the plain way: advance fetches sample by sample (the render too,
// through audio::setPlainDsp).
void setPlain(bool plain);
// The sample rate its time constant gives, in Hz (tests).
double rate();
bool speaker();
}  // namespace dsp

// The FM chip (OPL2 registers) at 0x388/0x389, its sound made by the emulator library.
namespace fm {
void reset(int rate);
uint8_t read(uint16_t port);
void write(uint16_t port, uint8_t value);
// Adds `count` samples of the chip's sound, scaled by `volume` / 10, to `out`.
void render(int32_t* out, size_t count, int volume);
// Has a note been started since reset?
bool used();
// The chip's samples made without running it, silent (tests).
uint64_t skipped();
// For tests, the plain way: the chip at the output's rate (`full`), and run
// while it is silent too (`noskip`); from the next reset on.
void setPlain(bool full, bool noskip);
}  // namespace fm

// What the machine plays: the DSP and the FM chip mixed at RATE, sent to the
// backend (a window's speaker) and to the WAV file FUSEBRAT_AUDIO_OUT names.
namespace audio {
constexpr int RATE = 44100;
// The times of the speaker's samples: sample n plays at the micro-clock
// n * TIMER_HZ * 10^6 / RATE, rounded down, stepped by its quotient and remainder.
struct SampleClock {
  static constexpr uint64_t K = uint64_t(TIMER_HZ) * 1000000, STEP = K / RATE, REST = K % RATE;
  uint64_t n = 0;      // the next sample
  uint64_t micro = 0;  // its time
  uint64_t rest = 0;   // the remainder of its product, < RATE
  static SampleClock of(uint64_t n) {
    return {n, uint64_t((unsigned __int128)n * K / RATE), uint64_t((unsigned __int128)n * K % RATE)};
  }
  void step() {  // without a branch: the carry comes at no steady beat
    ++n;
    rest += REST;
    const uint64_t carry = rest >= RATE;
    micro += STEP + carry;
    rest -= carry * RATE;
  }
};
// The speaker in a window is fed whenever the machine renders anyway (at
// the card's ports, and at its block ends: every 5.76 ms while the game
// plays its 128-byte blocks at 22222 Hz); it wakes the machine itself only
// when this many samples (5.8 ms) have gone by without that. The shorter,
// the sooner a write is heard; the longer, the fewer wakes of its own.
constexpr uint64_t PUSH_SAMPLES = 256;
void reset();  // machine start: the card afresh, a window's speaker opened
// Writes what the machine plays from now on into the WAV file at `path`.
bool openWav(const std::string& path, std::string& error);
uint64_t next();
void event();
// Renders everything due up to `clock`.
void catchUp(uint64_t clock);
// The end of the program: renders up to now and closes the WAV file.
void finish();
// The WAV file could not be written whole (said on standard error).
bool wavFailed();
// Samples rendered since start (tests).
uint64_t rendered();
// For tests, the plain way: the DSP's advance and level sample by sample
// instead of its render.
void setPlainDsp(bool plain);
// A hook for tests: the rendered samples go here too (null: nowhere).
using Tap = void (*)(const int16_t* samples, size_t count);
void setTap(Tap tap);
void setVolumes(int dsp, int fm);
int dspVolume();
int fmVolume();
}  // namespace audio

namespace dsp {
// The DSP's output for `count` speaker samples from `clock` on, each scaled
// by `volume` / 10, into `out` (which it sets); `clock` is left at the next
// sample. The same as advance(t) and level(t) sample by sample, in one pass.
void render(int32_t* out, size_t count, audio::SampleClock& clock, int volume);
}  // namespace dsp

// Is the card there (the `sound` setting)?
bool soundCardPresent();

}  // namespace pc
