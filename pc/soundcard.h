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
// Passes over n bytes as n fetches would, none of them reaching the terminal
// count (n at most the current count); false, with nothing changed, when
// the channel cannot give them.
bool skip(int channel, uint32_t n);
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
// Has a note been started since reset? Until then the chip is silent and
// costs nothing.
bool used();
}  // namespace fm

// What the machine plays: the DSP and the FM chip mixed at RATE, sent to the
// backend (a window's speaker) and to the WAV file FUSEBRAT_AUDIO_OUT names.
namespace audio {
constexpr int RATE = 44100;
// Clocks between the pushes to the speaker in a window (256 samples).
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
// Samples rendered since start (tests).
uint64_t rendered();
// A hook for tests: the rendered samples go here too (null: nowhere).
using Tap = void (*)(const int16_t* samples, size_t count);
void setTap(Tap tap);
void setVolumes(int dsp, int fm);
int dspVolume();
int fmVolume();
}  // namespace audio

// Is the card there (the `sound` setting)?
bool soundCardPresent();

}  // namespace pc
